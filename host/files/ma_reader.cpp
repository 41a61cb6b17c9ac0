#include <platform/huge_pages.h>
#include <platform/platform.h>
#include "files/ma_reader.h"

#include "files/ma_bulk.h"
#include "files/ma_chars.h"
#include "files/ma_dag_names.h"
#include "files/ma_writer.h"
#include "mel/impl.h"
#include "mel/interpreter.h"
#include "scene/commands/cmd_common.h"
#include "scene/commands/file_records.h"
#include "scene/commands/scene_commands.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace host::files {

namespace {

using host::mel::Value;

constexpr int kMaxNesting = 64;
// Bounds on the MEL one scene file may run.
constexpr unsigned long long kMaxStatementsPerFile = 200000;
constexpr std::size_t kMaxMelString = std::size_t(1) << 24;
constexpr long long kMaxMelArrayIndex = 1LL << 20;

// Text the reader cannot split into statements: ends the read.
struct ReadError {
    int line;
    std::string msg;
};
// One statement that failed: reported, and the read goes on.
struct StatementError {
    int line;
    std::string msg;
};
// Errors printed in full; past this many they are only counted, so a file
// of nothing but bad statements does not flood the log.
constexpr int kMaxErrorsShown = 100;

using Word = MaWord;

class Reader {
public:
    Reader(std::string_view src, const std::string& name) : src_(src), name_(name) {}

    MaReadResult run();

private:
    // ---- scanning
    char peek(std::size_t k = 0) const { return pos_ + k < src_.size() ? src_[pos_ + k] : '\0'; }
    bool atEnd() const { return pos_ >= src_.size(); }
    void skipSpaceAndComments();
    std::string_view quotedString(int startLine);
    bool concatenation(std::string_view& out);
    void statementWords(int startLine);
    void plainRun();
    // Fields written in place: a word built aside and copied in costs a
    // stalled load per word on long value lists.
    void addWord(std::string_view text, bool quoted) {
        Word& w = words_.emplace_back();
        w.text = text;
        w.quoted = quoted;
    }
    void fallback(std::size_t begin, int startLine);

    // ---- running
    void dispatch(const std::string& name, int line);
    [[noreturn]] void fail(int line, const std::string& msg) { throw ReadError{line, msg}; }
    [[noreturn]] void statementFail(int line, const std::string& msg) { throw StatementError{line, msg}; }
    // Past the next ';' (or to the end): where reading picks up again after
    // a statement it could not make sense of.
    void skipToStatementEnd() {
        while (pos_ < src_.size() && src_[pos_] != ';') line_ += src_[pos_++] == '\n';
        if (pos_ < src_.size()) ++pos_;
    }
    void reportStatementError(MaReadResult& result, const std::string& command, const StatementError& e);

    std::string_view src_;
    std::string name_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int stmtLine_ = 1;

    std::vector<Word> words_;
    std::deque<std::string> owned_;  // unescaped strings of the current statement
    std::size_t ownedUsed_ = 0;
    std::vector<Value> values_;
    std::vector<double> numbers_;
    std::size_t sizeFlagsEnd_ = 0;  // past the statement's last unquoted word starting with "-s"
};

void Reader::skipSpaceAndComments() {
    const std::size_t n = src_.size();
    while (pos_ < n) {
        char c = src_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (space(c)) {
            ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_[pos_ + 1] == '/') {
            while (pos_ < n && src_[pos_] != '\n') ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_[pos_ + 1] == '*') {
            int start = line_;
            pos_ += 2;
            while (pos_ + 1 < n && !(src_[pos_] == '*' && src_[pos_ + 1] == '/')) {
                if (src_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (pos_ + 1 >= n) fail(start, "Unterminated comment.");
            pos_ += 2;
        } else {
            return;
        }
    }
}

// After the opening quote. Views the source when there are no escapes.
std::string_view Reader::quotedString(int startLine) {
    const std::size_t n = src_.size();
    std::size_t b = pos_;
    while (pos_ < n && src_[pos_] != '"' && src_[pos_] != '\\' && src_[pos_] != '\n') ++pos_;
    if (pos_ < n && src_[pos_] == '"') return src_.substr(b, pos_++ - b);
    if (ownedUsed_ == owned_.size()) owned_.emplace_back();
    std::string& s = owned_[ownedUsed_++];
    s.assign(src_.data() + b, pos_ - b);
    for (;;) {
        if (pos_ >= n || src_[pos_] == '\n') fail(startLine, "Unterminated string.");
        char c = src_[pos_++];
        if (c == '"') break;
        if (c != '\\') {
            s += c;
            continue;
        }
        if (pos_ >= n) fail(startLine, "Unterminated string.");
        char e = src_[pos_++];
        switch (e) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case '\n': ++line_; break;  // line continuation
        default: s += e; break;
        }
    }
    return s;
}

// ( "a" + "b" ... ): how long strings are written. False (position
// unchanged) when the parentheses hold anything else.
bool Reader::concatenation(std::string_view& out) {
    std::size_t savePos = pos_;
    int saveLine = line_;
    std::size_t saveOwned = ownedUsed_;
    ++pos_;  // '('
    std::string joined;
    bool first = true;
    for (;;) {
        skipSpaceAndComments();
        if (!first) {
            if (peek() == ')') {
                ++pos_;
                break;
            }
            if (peek() != '+') break;
            ++pos_;
            skipSpaceAndComments();
        }
        if (peek() != '"') {
            first = true;  // marks failure below
            joined.clear();
            pos_ = savePos;
            line_ = saveLine;
            ownedUsed_ = saveOwned;
            return false;
        }
        int l = line_;
        ++pos_;
        std::string_view piece = quotedString(l);
        joined.append(piece.data(), piece.size());
        first = false;
    }
    if (pos_ == savePos || src_[pos_ - 1] != ')') {
        pos_ = savePos;
        line_ = saveLine;
        ownedUsed_ = saveOwned;
        return false;
    }
    ownedUsed_ = saveOwned;
    if (ownedUsed_ == owned_.size()) owned_.emplace_back();
    std::string& s = owned_[ownedUsed_++];
    s = std::move(joined);
    out = s;
    return true;
}

struct NeedsMel {};

// Unquoted words from pos_, then more while plain ones follow one space
// apart: the run of a value list, with the position kept in a local, which
// the stores of the words would otherwise have reloaded from the reader
// each time.
void Reader::plainRun() {
    const char* const base = src_.data();
    const char* const end = base + src_.size();
    const char* p = base + pos_;
    std::size_t flagsEnd = sizeFlagsEnd_;
    auto add = [&](const char* b, const char* e) {
        Word& w = words_.emplace_back();
        w.text = std::string_view(b, static_cast<std::size_t>(e - b));
        if (e - b >= 2 && b[0] == '-' && b[1] == 's') flagsEnd = words_.size();  // "-s", "-size": the size check stops after the last
    };
#if defined(__SSE2__)
    // Blocks of 64 while a block and the character after it are in the text.
    // The run stops at the first character that is neither in a word nor a
    // single space before a plain word.
    while (end - p > 64) {
        const CharMasks m = classify64(p);
        const std::uint64_t nextStarts = (m.start >> 1) | (std::uint64_t(kPlainStart[static_cast<unsigned char>(p[64])]) << 63);
        const std::uint64_t between = m.space & nextStarts;
        const std::uint64_t stop = ~m.word & ~between;
        const int at = stop ? __builtin_ctzll(stop) : 64;
        std::uint64_t gaps = at == 64 ? between : between & ((std::uint64_t(1) << at) - 1);
        const char* b = p;
        for (; gaps; gaps &= gaps - 1) {
            const char* e = p + __builtin_ctzll(gaps);
            add(b, e);
            b = e + 1;
        }
        if (at < 64) {
            const char* e = p + at;
            if (kWordChar[static_cast<unsigned char>(*e)] == kBinary) {
                pos_ = static_cast<std::size_t>(e - base);
                fail(line_, "Not a scene file: unexpected binary data.");
            }
            add(b, e);
            p = e + (*e == ' ');
            pos_ = static_cast<std::size_t>(p - base);
            sizeFlagsEnd_ = flagsEnd;
            return;
        }
        if (b == p) break;  // a word as long as the block: the loop below takes the rest
        p = b;
    }
#endif
    for (;;) {
        const char* const b = p;
        while (p < end && kWordChar[static_cast<unsigned char>(*p)] == kInWord) ++p;
        if (p < end && kWordChar[static_cast<unsigned char>(*p)] == kBinary) {
            pos_ = static_cast<std::size_t>(p - base);
            fail(line_, "Not a scene file: unexpected binary data.");
        }
        add(b, p);
        if (p < end && *p == ' ') ++p;
        if (!(p < end && kPlainStart[static_cast<unsigned char>(*p)])) break;
    }
    pos_ = static_cast<std::size_t>(p - base);
    sizeFlagsEnd_ = flagsEnd;
}

// Words up to the ';' that ends the statement.
void Reader::statementWords(int startLine) {
    const std::size_t n = src_.size();
    for (;;) {
        if (pos_ < n && src_[pos_] == ' ') ++pos_;
        if (pos_ < n && kPlainStart[static_cast<unsigned char>(src_[pos_])]) {
            plainRun();
            continue;
        }
        skipSpaceAndComments();
        if (pos_ >= n) statementFail(startLine, "Unexpected end of file: the statement has no ';'.");
        char c = src_[pos_];
        if (c == ';') {
            ++pos_;
            return;
        }
        if (c == '"') {
            int l = line_;
            ++pos_;
            addWord(quotedString(l), true);
            continue;
        }
        if (c == '(') {
            std::string_view s;
            if (!concatenation(s)) throw NeedsMel{};
            addWord(s, true);
            continue;
        }
        if (c == '$' || c == '`' || c == '{' || (c == '<' && pos_ + 1 < n && src_[pos_ + 1] == '<')) throw NeedsMel{};
        if (c == '}' || c == ')') {
            const int at = line_;
            skipToStatementEnd();
            statementFail(at, std::string("Syntax error: unexpected '") + c + "'.");
        }
        plainRun();
    }
}

// A statement that is real MEL: its text up to the ';' (or block end) at
// nesting level 0 runs through the interpreter.
void Reader::fallback(std::size_t begin, int startLine) {
    pos_ = begin;
    line_ = startLine;
    const std::size_t n = src_.size();
    int depth = 0;
    std::size_t end = std::string::npos;
    while (pos_ < n) {
        char c = src_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
            continue;
        }
        if (c == '/' && pos_ + 1 < n && (src_[pos_ + 1] == '/' || src_[pos_ + 1] == '*')) {
            skipSpaceAndComments();
            continue;
        }
        if (c == '"') {
            int l = line_;
            ++pos_;
            quotedString(l);
            continue;
        }
        ++pos_;
        if (c == '(' || c == '{' || c == '[') {
            if (++depth > kMaxNesting) fail(line_, "Statement nested too deeply.");
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth < 0) {
                const int at = line_;
                skipToStatementEnd();
                statementFail(at, std::string("Syntax error: unexpected '") + c + "'.");
            }
            if (c == '}' && depth == 0) {
                // A block ends the statement unless "else" follows.
                std::size_t save = pos_;
                int saveLine = line_;
                skipSpaceAndComments();
                bool elseFollows = src_.substr(pos_, 4) == "else" && (pos_ + 4 >= n || !identChar(src_[pos_ + 4]));
                if (!elseFollows) {
                    pos_ = save;
                    line_ = saveLine;
                    end = pos_;
                    break;
                }
            }
        } else if (c == ';' && depth == 0) {
            end = pos_;
            break;
        }
    }
    if (end == std::string::npos) {
        if (depth > 0) statementFail(startLine, "Unexpected end of file: unbalanced brackets or braces.");
        statementFail(startLine, "Unexpected end of file: the statement has no ';'.");
    }
    std::string_view text = src_.substr(begin, end - begin);
    host::mel::ExecResult r = host::mel::interpreter().execute(text, std::string(), false);
    if (!r.ok) {
        std::string msg = r.error;
        // The interpreter numbers lines within the statement.
        if (msg.rfind("line ", 0) == 0) {
            std::size_t colon = msg.find(": ");
            if (colon != std::string::npos) msg = msg.substr(colon + 2);
        }
        statementFail(startLine, msg);
    }
}

// Node names with the root namespace (":defaultRenderGlobals") are the
// host's default nodes. Those this host does not have get a stand-in, so
// the file's settings and connections of them are kept.
void implicitDefaults(const std::vector<Word>& words) {
    for (const Word& w : words) {
        if (w.text.size() < 2 || w.text[0] != ':' || !identStart(w.text[1])) continue;
        std::string node(w.text.substr(1, w.text.find('.') == std::string_view::npos ? std::string_view::npos : w.text.find('.') - 1));
        if (node.find_first_of(":|[") != std::string::npos || host::scene::cmds::tryFindNode(node)) continue;
        std::string err;
        if (host::scene::Node* n = host::scene::scene().createNode("unknown", node, nullptr, &err, true)) {
            n->isShared = true;
            host::scene::records::markImplicitDefault(n);
        }
    }
}

// Statements a scene file has no business running: they reach outside the
// scene (plug-ins, scripts, the environment, other files).
void refuseOutsideEffects(const std::string& name, const std::vector<Word>& words, int line,
                          const std::function<void(int, const std::string&)>& fail) {
    static const std::set<std::string> refused = {"loadPlugin", "unloadPlugin", "source", "putenv", "evalDeferred"};
    if (refused.count(name))
        fail(line, "A scene file cannot run '" + name + "'" +
                       (name == "loadPlugin" ? "; plug-ins are named by 'requires'." : "."));
    if (name != "file") return;
    for (const Word& w : words)
        if (!w.quoted && (w.text == "-r" || w.text == "-reference" || w.text == "-rdi" || w.text == "-referenceDepthInfo"))
            return;
    fail(line, "A scene file uses 'file' only to name its references (-r, -rdi).");
}

// "-dcb" from a parser's "...Invalid flag '-dcb'"; empty for other errors.
std::string unknownFlagOf(const std::string& error) {
    const std::string mark = "Invalid flag '";
    std::size_t at = error.find(mark);
    if (at == std::string::npos) return std::string();
    std::size_t b = at + mark.size(), e = error.find('\'', b);
    return e == std::string::npos ? std::string() : error.substr(b, e - b);
}

bool isFlagWord(std::string_view w) {
    return w.size() > 1 && w[0] == '-' && ((w[1] >= 'a' && w[1] <= 'z') || (w[1] >= 'A' && w[1] <= 'Z'));
}

void Reader::dispatch(const std::string& name, int line) {
    refuseOutsideEffects(name, words_, line, [this](int l, const std::string& m) { statementFail(l, m); });
    if (name == "select" || name == "connectAttr" || name == "relationship" || name == "disconnectAttr")
        implicitDefaults(words_);
    if (name == "setAttr") {
        // A size no file of this length can fill is refused before anything
        // is allocated for it.
        for (std::size_t i = 0; i < sizeFlagsEnd_ && i + 1 < words_.size(); ++i)
            if (!words_[i].quoted && (words_[i].text == "-s" || words_[i].text == "-size")) {
                double n = 0;
                std::string_view t = words_[i + 1].text;
                auto r = std::from_chars(t.data(), t.data() + t.size(), n);
                if (r.ec == std::errc() && n > static_cast<double>(src_.size()))
                    statementFail(line, "The size " + std::string(t) + " given with -s is more than this file can hold.");
            }
        // Long value lists of numbers skip the per-word values.
        int r = bulkSetAttr(words_, numbers_);
        if (r == kBulkDone) return;
        if (r < 0) statementFail(line, bulkError());
    }
    values_.resize(words_.size());
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const Word& w = words_[i];
        Value& v = values_[i];
        if (!w.quoted) {
            char f = w.text.empty() ? '\0' : w.text[0];
            if (((f >= '0' && f <= '9') || f == '-' || f == '+' || f == '.') && host::mel::numericWord(w.text, v)) continue;
        }
        if (v.isString()) v.stringRef().assign(w.text.data(), w.text.size());
        else v = Value(std::string(w.text));
    }
    host::mel::Interpreter& interp = host::mel::interpreter();
    host::mel::ExecResult r = interp.call(name, values_, false);
    if (r.ok) return;
    // Files of other versions and pipelines use commands and flags this host
    // does not know. An unknown command is kept and saved again; an unknown
    // flag is skipped (with its value, when one follows), both with a warning.
    if (!interp.hasCommand(name) && !interp.procExists(name)) {
        std::string text = name;
        for (const Word& w : words_) {
            text += ' ';
            if (w.quoted) text += melQuote(std::string(w.text));
            else text.append(w.text.data(), w.text.size());
        }
        host::scene::records::keptStatements().push_back(std::move(text));
        interp.warning("Unknown command '" + name + "' is kept as it is and saved again.");
        return;
    }
    for (int tries = 0; !r.ok && tries < 8; ++tries) {
        const std::string flag = unknownFlagOf(r.error);
        std::size_t at = values_.size();
        for (std::size_t i = 0; i < words_.size() && !flag.empty(); ++i)
            if (!words_[i].quoted && words_[i].text == flag) {
                at = i;
                break;
            }
        if (at == values_.size()) break;
        // With the word after it as its value first, then alone.
        std::size_t drop = 1;
        host::mel::ExecResult r2;
        bool hasValue = at + 1 < words_.size() && !(!words_[at + 1].quoted && isFlagWord(words_[at + 1].text));
        if (hasValue) {
            std::vector<Value> withValue = values_;
            withValue.erase(withValue.begin() + static_cast<long>(at), withValue.begin() + static_cast<long>(at) + 2);
            r2 = interp.call(name, withValue, false);
            if (r2.ok || !unknownFlagOf(r2.error).empty()) drop = 2;
        }
        if (drop == 1) {
            std::vector<Value> without = values_;
            without.erase(without.begin() + static_cast<long>(at));
            r2 = interp.call(name, without, false);
        }
        interp.warning("Unknown flag '" + flag + "' of '" + name + "' is skipped.");
        words_.erase(words_.begin() + static_cast<long>(at), words_.begin() + static_cast<long>(at + drop));
        values_.erase(values_.begin() + static_cast<long>(at), values_.begin() + static_cast<long>(at + drop));
        r = r2;
    }
    if (r.ok) return;
    std::string msg = r.error;
    if (msg.rfind("line ", 0) == 0) {  // the interpreter's own location of a single call
        std::size_t colon = msg.find(": ");
        if (colon != std::string::npos) msg = msg.substr(colon + 2);
    }
    statementFail(line, msg);
}

void Reader::reportStatementError(MaReadResult& result, const std::string& command, const StatementError& e) {
    ++result.errors;
    if (result.errors > kMaxErrorsShown) return;
    std::string msg = e.msg;
    // Commands name themselves in some messages ("connectAttr: ..."); once is enough.
    if (!(msg.size() > command.size() && msg.compare(0, command.size(), command) == 0 && msg[command.size()] == ':'))
        msg = command + ": " + msg;
    msg = host::mel::formatLocation(name_, e.line) + msg;
    if (result.errors == 1) result.firstError = msg;
    host::mel::interpreter().error(msg);
    if (result.errors == kMaxErrorsShown)
        host::mel::interpreter().error("file: " + name_ + ": further errors are counted but not shown.");
}

MaReadResult Reader::run() {
    MaReadResult result;
    host::mel::Interpreter& interp = host::mel::interpreter();

    // Leniency for other pipelines' files, and warnings with their place,
    // once per construct.
    const bool wasLenient = host::scene::createUnknownNodes();
    host::scene::setCreateUnknownNodes(true);
    auto outer = interp.warningSink();
    std::set<std::string> seen;
    interp.setWarningSink([&](const std::string& text) {
        if (!seen.insert(text).second) return;
        ++result.warnings;
        std::string located = text;
        const std::string head = "// Warning: ";
        if (located.rfind(head, 0) == 0)
            located.insert(head.size(), host::mel::formatLocation(name_, stmtLine_));
        if (outer) outer(located);
    });
    // The MEL a file carries (blocks, conditions) runs bounded: a loop that
    // never ends or a string that doubles forever fails the read instead.
    host::mel::RunLimits limits;
    limits.maxStatements = kMaxStatementsPerFile;
    limits.maxStringLength = kMaxMelString;
    limits.maxArrayIndex = kMaxMelArrayIndex;
    const host::mel::RunLimits outerLimits = host::mel::setRunLimits(limits);
    struct Restore {
        host::mel::Interpreter& interp;
        std::function<void(const std::string&)> sink;
        bool lenient;
        host::mel::RunLimits limits;
        std::function<host::scene::records::DagNameKind(std::string_view)> dagNames;
        ~Restore() {
            interp.setWarningSink(sink);
            host::scene::setCreateUnknownNodes(lenient);
            host::mel::setRunLimits(limits);
            host::scene::records::dagNameQuery() = std::move(dagNames);
        }
    } restore{interp, outer, wasLenient, outerLimits, host::scene::records::dagNameQuery()};
    host::scene::records::UnknownSummary summary;
    struct SummaryScope {
        host::scene::records::UnknownSummary* outer;
        ~SummaryScope() { host::scene::records::unknownSummary() = outer; }
    } summaryScope{host::scene::records::unknownSummary()};
    host::scene::records::unknownSummary() = &summary;
    std::map<std::string, bool, std::less<>> dagNames;
    bool scanned = false;
    host::scene::records::dagNameQuery() = [&](std::string_view name) {
        if (!scanned) collectDagParents(src_, dagNames);
        scanned = true;
        auto it = dagNames.find(name);
        using K = host::scene::records::DagNameKind;
        return it == dagNames.end() ? K::None : it->second ? K::Parent : K::Node;
    };

    std::string name;
    try {
        for (;;) {
            skipSpaceAndComments();
            if (atEnd()) break;
            const std::size_t begin = pos_;
            const int line = line_;
            stmtLine_ = line;
            summary.line = line;
            char c = src_[pos_];
            if (c == ';') {
                ++pos_;
                continue;
            }
            if (!identStart(c)) {
                if (c == '{' || c == '$') {
                    try {
                        fallback(begin, line);
                    } catch (const StatementError& e) {
                        reportStatementError(result, "MEL", e);
                    }
                    continue;
                }
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                    fail(line, "Not a scene file: unexpected binary data.");
                skipToStatementEnd();
                reportStatementError(result, "MEL",
                                     StatementError{line, std::string("Syntax error: a statement cannot begin with '") + c + "'."});
                continue;
            }
            std::size_t b = pos_;
            while (pos_ < src_.size() && identChar(src_[pos_])) ++pos_;
            name.assign(src_.data() + b, pos_ - b);
            static const std::set<std::string> keywords = {"if",     "for",    "while", "do",    "switch", "global",
                                                           "proc",   "return", "int",   "float", "string", "vector",
                                                           "matrix", "break",  "continue"};
            std::size_t after = pos_;
            while (after < src_.size() && (src_[after] == ' ' || src_[after] == '\t')) ++after;
            try {
                if (keywords.count(name) || (after < src_.size() && (src_[after] == '(' || src_[after] == '='))) {
                    fallback(begin, line);
                    continue;
                }
                words_.clear();
                sizeFlagsEnd_ = 0;
                ownedUsed_ = 0;
                try {
                    statementWords(line);
                } catch (const NeedsMel&) {
                    fallback(begin, line);
                    continue;
                }
                dispatch(name, line);
            } catch (const StatementError& e) {
                reportStatementError(result, name, e);
            }
        }
    } catch (const ReadError& e) {
        result.ok = false;
        result.error = host::mel::formatLocation(name_, e.line) + e.msg;
    } catch (const std::bad_alloc&) {
        result.ok = false;
        result.error = host::mel::formatLocation(name_, stmtLine_) + "Out of memory.";
    }
    host::scene::records::unknownSummary() = summaryScope.outer;
    for (const auto& l : summary.lines()) {
        stmtLine_ = l.first;
        interp.warning(l.second);
    }
    if (result.ok && result.errors > 0)
        interp.error("file: " + name_ + ": " + std::to_string(result.errors) +
                     (result.errors == 1 ? " error" : " errors") +
                     " while reading; the scene holds what could be read.");
    return result;
}

}  // namespace

namespace {
bool g_strictReads = false;
}

void setStrictReads(bool on) { g_strictReads = on; }
bool strictReads() { return g_strictReads; }

MaReadResult readMayaAsciiText(std::string_view text, const std::string& sourceName) {
    Reader r(text, sourceName);
    return r.run();
}

namespace {
// A big file's buffer on huge pages where the system gives them: in small
// pages, the faults of first touching it cost more than the read.
using vl2platform::kHugePageSize;
struct TextBufferFree {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(kHugePageSize)); }
};
char* textBuffer(std::size_t size) {
    char* p = static_cast<char*>(::operator new[](size, std::align_val_t(kHugePageSize)));
    vl2platform::adviseHugePages(p, size);
    return p;
}
}  // namespace

MaReadResult readMayaAsciiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MaReadResult r;
        r.ok = false;
        r.error = "Cannot open the file " + path + ".";
        return r;
    }
    vl2platform::noteRead(path);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // Left uninitialised: zeroing a large file's buffer first costs as much
    // as a pass of the reader.
    std::unique_ptr<char[], TextBufferFree> text;
    std::size_t got = 0;
    if (size > 0) {
        text.reset(textBuffer(static_cast<std::size_t>(size)));
        in.read(text.get(), size);
        got = static_cast<std::size_t>(in.gcount());
    }
    return readMayaAsciiText(std::string_view(text.get(), got), path);
}

}  // namespace host::files
