// Running text: the top-level command stream, sourcing scripts, the guard
// around each API entry and the deferred commands run after it.
#include <platform/platform.h>
#include "mel/interp_shared.h"
#include "mel/parser.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace host::mel {

using namespace interp;

namespace {

// Upper bound on the commands one flushDeferred call will run. Past it, the rest of the queue is
// cleared and an error is reported, so a deferred command that keeps queueing more cannot hold the
// loop forever.
constexpr std::size_t kMaxDeferredPerFlush = 100000;

}  // namespace

// ---------------------------------------------------------------- running text

Value Interpreter::Impl::runText(std::string_view text, const std::string& file) {
    // Runs text one top-level statement at a time, without building a tree for the whole text.
    // Commands whose words are all literal go through Lexer::plainCommand. Other commands have
    // their words evaluated as they are read. Everything else is parsed with Parser::statement and
    // run with exec. The result is whatever lastValue holds when the text ends, or the value of a
    // top-level return.
    Lexer lx(text, file);
    Parser p(lx, *this);
    // The Text frame starts a new frame base with topFrame set, so declScope sends this text's
    // outermost declarations to the session scope 0. The guard's destructor also restores the
    // caller's curFile and curLine.
    ScopeGuard g(*this, Frame::Text);
    // Only the address is kept, so file must outlive this call. The guard puts the previous
    // pointer back on exit.
    curFile = &file;
    // The caller's lastValue is set aside so that nested runs (a sourced script, a deferred
    // command) start from an empty value and cannot overwrite it.
    Value savedLast = std::move(lastValue);
    lastValue = Value();
    struct Restore {
        Value& slot;
        Value& saved;
        ~Restore() { std::swap(slot, saved); }
    };
    Value result;
    {
        // Declared inside this block so that its swap runs after result has taken lastValue, and
        // also when an exception leaves the block.
        Restore r{lastValue, savedLast};  // on exit lastValue is the caller's again, savedLast ours
        std::vector<Value> words;  // reused by every top-level command of this text
        std::vector<std::pair<std::size_t, NodePtr>> refs;  // words that named a variable
        std::string name;
        lx.next();
        while (lx.tok.kind != Tok::End) {
            Token& t = lx.tok;
            if (t.kind == Tok::Op && t.op == ';') {
                lx.next();
                continue;
            }
            // The name of the previous top-level command needs no keyword check.
            if (t.kind == Tok::Ident && (sameText(t.text, name) || (!isKeyword(t.text) && !specialForm(t.text)))) {
                std::size_t n = 0;
                const std::string_view cmd = t.text;  // a view of the text: outlives the token
                const int line = t.line;
                // plainCommand only moves pos_ and the token when every word is literal. If it
                // returns false, the lexer still stands after the name, and the general path below
                // refills words from scratch. On success the next token is already read, so the
                // loop goes on without lx.next().
                if (gPlainScan && lx.plainCommand(words, n)) {
                    // Literal words only: straight from the text to the command.
                    if (!sameText(name, cmd)) name.assign(cmd.data(), cmd.size());
                    // This counter is what plainScanCount reports.
                    ++gPlainScanned;
                    curLine = line;
                    lastValue = invoke(name, words);
                    continue;
                }
            }
            // An identifier followed by '(' is command syntax only when callSyntaxAhead says the
            // group is not a call's argument list. For example, "foo (1) bar" stays a command,
            // while "foo(1) + 2" goes to the statement parser.
            if (t.kind == Tok::Ident && !isKeyword(t.text) && !specialForm(t.text) &&
                (lx.peekChar() != '(' || !lx.callSyntaxAhead())) {
                // Top-level command: words are evaluated as they are read, with
                // no tree, so that scene files stream at lexing speed.
                int line = t.line;
                // The name is reassigned only when it changes, which keeps its buffer across runs
                // of the same command.
                if (name != t.text) name.assign(t.text.data(), t.text.size());
                std::size_t n = 0;
                for (;;) {
                    if (n == words.size()) words.emplace_back();
                    // For a literal, word() writes into words[n] in place, reusing the string
                    // buffer a previous command left there.
                    Lexer::Word w = lx.word(words[n], false);
                    if (w == Lexer::Word::End) break;
                    // The lexer moves to the expression's first token, wordExpr parses it, and the
                    // lexer is then rewound to the token the parser stopped on, so word() reads on
                    // from there as raw text.
                    if (w == Lexer::Word::Expr) {
                        lx.next();
                        NodePtr e = p.wordExpr();
                        lx.rewind(lx.tok);
                        words[n] = eval(e.get());
                        // A word that is a bare variable keeps its node and position so that, once
                        // the command has run, passBack receives that variable together with the
                        // word's value after the call.
                        if (e->kind == NK::Var) refs.emplace_back(n, std::move(e));
                    }
                    ++n;
                }
                // word() returns End without consuming ';', '}' or ')'. Reading it as a token here
                // skips a ';'; at top level anything other than ';' or the end is a syntax error.
                lx.next();
                if (lx.tok.kind == Tok::Op && lx.tok.op == ';') lx.next();
                else if (lx.tok.kind != Tok::End) p.syntaxError();
                // Words left over from a longer earlier command hand their string buffers back to
                // the lexer before the vector is trimmed.
                for (std::size_t i = n; i < words.size(); ++i) lx.releaseString(words[i]);
                words.resize(n);
                // Set just before invoke, so errors from the command cite the line where it began,
                // not where the lexer now stands.
                curLine = line;
                lastValue = invoke(name, words);
                for (auto& [i, e] : refs) passBack(e.get(), words[i]);
                refs.clear();
                continue;
            }
            // Keywords, special forms, call syntax and expressions are parsed as full statements.
            NodePtr s = p.statement();
            Flow f = exec(s.get());
            // A top-level return ends the text, and its value becomes the text's result.
            if (f == Flow::Return) {
                lastValue = std::move(retVal);
                retVal = Value();
                break;
            }
        }
        result = std::move(lastValue);
    }
    return result;
}

// Names containing '/' are used as given. Otherwise each non-empty directory of the
// colon-separated MAYA_SCRIPT_PATH is tried in order, first with the name and then with ".mel"
// added unless the name already ends in ".mel". Last come the bare name and the name plus ".mel".
// For path "a::b/" and name "x", the order is a/x, a/x.mel, b/x, b/x.mel, x, x.mel. An empty
// string means nothing was found.
std::string Interpreter::findScript(const std::string& name) const {
    auto exists = [](const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return f.good();
    };
    if (name.find('/') != std::string::npos) return exists(name) ? name : std::string();
    const char* env = std::getenv("MAYA_SCRIPT_PATH");
    std::string path = env ? env : "";
    std::size_t b = 0;
    // "<=" lets the entry after the last colon be tried. An unset or empty path makes one pass
    // with an empty dir, and that pass is skipped.
    while (b <= path.size()) {
        std::size_t e = path.find(':', b);
        if (e == std::string::npos) e = path.size();
        std::string dir = path.substr(b, e - b);
        if (!dir.empty()) {
            std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
            if (exists(full)) return full;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".mel") != 0)
                if (exists(full + ".mel")) return full + ".mel";
        }
        b = e + 1;
    }
    if (exists(name)) return name;
    if (exists(name + ".mel")) return name + ".mel";
    return std::string();
}

// The whole file is read in binary and run under its resolved path, so error locations name it.
// path is a local that lives through runText, which keeps only its address.
Value Interpreter::Impl::sourceScript(const std::string& nameOrPath) {
    std::string path = self.findScript(nameOrPath);
    if (path.empty()) fail("Cannot find file \"" + nameOrPath + "\" for source statement.");
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    // A stream that failed without reaching end of file is treated as a read error.
    if (!f.good() && !f.eof()) fail("Cannot read file \"" + path + "\".");
    vl2platform::noteRead(path);
    std::string text = ss.str();
    return runText(text, path);
}

// Every public entry that runs code goes through here. Only the outermost call (apiDepth 0) marks
// stackBase for checkStack and, once fn is done, runs the deferred queue. Calls nested from inside
// a command do neither.
ExecResult Interpreter::Impl::guarded(const std::function<Value()>& fn, bool reportErrors) {
    ExecResult r;
    char probe;
    bool outer = apiDepth == 0;
    // The address of a local in this frame is the base from which checkStack measures nesting.
    if (outer) stackBase = &probe;
    ++apiDepth;
    try {
        r.value = fn();
    } catch (const MelError& e) {
        r.ok = false;
        r.error = e.msg;
    } catch (const CommandError& e) {
        r.ok = false;
        r.error = e.what();
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives, so that it gets a fixed
        // message.
        r.ok = false;
        r.error = "Out of memory.";
    } catch (const std::exception& e) {
        r.ok = false;
        r.error = e.what();
    }
    // The depth drops before flushing, so each deferred command's own guarded call is again
    // outermost and sets its own stack base.
    --apiDepth;
    if (!r.ok && reportErrors) self.error(r.error);
    if (outer) {
        flushDeferred();
        stackBase = nullptr;
    }
    return r;
}

// Runs queued texts first in, first out, each in its own guarded call with errors reported, so one
// failing command does not stop the rest. Commands queued while flushing join the same loop. The
// flag makes the flush that each inner guarded call starts return at once.
void Interpreter::Impl::flushDeferred() {
    static thread_local bool flushing = false;
    if (flushing) return;
    flushing = true;
    std::size_t ran = 0;
    while (!deferred.empty()) {
        if (++ran > kMaxDeferredPerFlush) {
            deferred.clear();
            self.error("evalDeferred: too many deferred commands; the rest were dropped.");
            break;
        }
        // The text is moved out and popped before it runs, so anything it queues goes behind the
        // remaining entries.
        std::string text = std::move(deferred.front());
        deferred.pop_front();
        // A static empty name keeps curFile valid for the whole run and makes locations read "line
        // N: ".
        static const std::string none;
        guarded([&] { return runText(text, none); }, true);
    }
    flushing = false;
}

}  // namespace host::mel
