/*
 * Turns MEL source text into tokens, and command arguments into values. Lexer::next gives the
 * parser one token at a time and turns lexing errors into an Error token. Lexer::word and
 * Lexer::plainCommand read command-syntax arguments straight into values, with fast paths for
 * short decimals and escape-free strings and a pool of spare string buffers (spare_) reused
 * between words. Decimal text goes through scanNumber and numberValue in both tokens and words.
 * Token text is a view into the source or into strbuf_, and the latter is valid only until the
 * next string with escapes is lexed.
 */
#include "mel/impl.h"

#include <charconv>
#include <cstdint>

namespace host::mel {

std::string formatLocation(const std::string& file, int line) {
    if (file.empty()) return "line " + std::to_string(line) + ": ";
    return "file: " + file + " line " + std::to_string(line) + ": ";
}

namespace {

// Only ASCII letters and '_' start names; other bytes do not.
inline bool identStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
inline bool digit(char c) { return c >= '0' && c <= '9'; }

// Characters that end a bare command word.
struct WordBreaks {
    // The tables are built at compile time and indexed by unsigned char, so every byte is in
    // range. '(' and '{' do not end a word, but ')' and '}' do, so a command inside a group or
    // block stops at its closer.
    bool t[256] = {};
    constexpr WordBreaks() {
        for (unsigned char c : {' ', '\t', '\n', '\r', ';', '`', '"', '}', ')'}) t[c] = true;
    }
};
constexpr WordBreaks kWordBreak;

// Blanks other than the newline, which counts lines.
struct Blanks {
    bool t[256] = {};
    constexpr Blanks() {
        for (unsigned char c : {' ', '\t', '\r', '\f', '\v'}) t[c] = true;
    }
};
constexpr Blanks kBlank;

// Blanks and newlines between the words of a statement.
struct WordSpace {
    bool t[256] = {};
    constexpr WordSpace() {
        for (unsigned char c : {' ', '\t', '\r', '\f', '\v', '\n'}) t[c] = true;
    }
};
constexpr WordSpace kWordSpace;

// Past blanks and newlines, counting the lines.
inline const char* skipWordSpace(const char* p, const char* end, int& line) {
    while (p < end && kWordSpace.t[static_cast<unsigned char>(*p)]) {
        line += *p == '\n';
        ++p;
    }
    return p;
}

// Where the plain run of a string's contents ends.
struct StringStops {
    bool t[256] = {};
    constexpr StringStops() {
        for (unsigned char c : {'"', '\\', '\n'}) t[c] = true;
    }
};
constexpr StringStops kStringStop;
inline bool wordBreak(char c) { return kWordBreak.t[static_cast<unsigned char>(c)]; }

// Exact powers of ten, indexed by the number of fraction digits, at most 15.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                             1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Scans a decimal number at s[i]; returns its length and whether it is a float.
std::size_t scanNumber(std::string_view s, std::size_t i, bool& isFloat) {
    // Examples: "12" gives 2 and an int; "1." gives 2 and a float; ".5" gives 2 and a float; "."
    // gives 0; "1e5" gives 3 and a float; "1e" gives 1 and an int, since an exponent counts only
    // with digits after it.
    std::size_t b = i;
    isFloat = false;
    std::size_t nd = 0;
    while (i < s.size() && digit(s[i])) ++i, ++nd;
    if (i < s.size() && s[i] == '.') {
        std::size_t j = i + 1, fd = 0;
        while (j < s.size() && digit(s[j])) ++j, ++fd;
        if (nd + fd == 0) return 0;
        isFloat = true;
        i = j;
        nd += fd;
    }
    if (nd == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && digit(s[j])) {
            while (j < s.size() && digit(s[j])) ++j;
            isFloat = true;
            i = j;
        }
    }
    return i - b;
}

// Numeric text to a Value: ints that do not fit become floats.
Value numberValue(std::string_view t, bool isFloat, bool negative) {
    // t carries no sign; the sign comes through negative. Ints go through int64 and stay Int only
    // if they fit in 32 bits after the sign: "3000000000" becomes a float, and "2147483648" with
    // negative set becomes INT32_MIN.
    if (!isFloat) {
        std::int64_t v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
            if (negative) v = -v;
            if (v >= INT32_MIN && v <= INT32_MAX) return Value(static_cast<int>(v));
        }
    }
    // Short decimals ("0.375", "-12.5") are most of a scene file's numbers. With
    // at most 15 digits and no exponent, mantissa and power of ten are exact
    // doubles, so one division rounds correctly, as from_chars would.
    if (t.size() <= 16) {
        // Example: "0.375" gives mant 375 and frac 3, so 375 / 1e3 = 0.375. "12." gives frac 0 and
        // the float 12. Any 'e' clears plain.
        std::int64_t mant = 0;
        int digits = 0, frac = -1;
        bool plain = true;
        for (char c : t) {
            if (c >= '0' && c <= '9') {
                mant = mant * 10 + (c - '0');
                ++digits;
                if (frac >= 0) ++frac;
            } else if (c == '.' && frac < 0) {
                frac = 0;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && digits <= 15) {
            double d = static_cast<double>(mant) / kPow10[frac < 0 ? 0 : frac];
            return Value(negative ? -d : d);
        }
    }
    double d = 0;
    // Exponents and longer mantissas go to from_chars.
    std::from_chars(t.data(), t.data() + t.size(), d);
    return Value(negative ? -d : d);
}

}  // namespace

// The whole word must be a number. "0x" with hex digits is read as unsigned and stored as int.
// Otherwise an optional sign is followed by a decimal number. Examples: "-1.5" gives a float, "+3"
// gives an int, while "1x", "-" and "0x" alone fail.
bool numericWord(std::string_view w, Value& out) {
    if (w.empty()) return false;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        unsigned v = 0;
        auto r = std::from_chars(w.data() + 2, w.data() + w.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
        out = Value(static_cast<int>(v));
        return true;
    }
    std::size_t i = 0;
    bool neg = false;
    if (w[0] == '-' || w[0] == '+') {
        neg = w[0] == '-';
        i = 1;
    }
    bool isFloat = false;
    std::size_t n = scanNumber(w, i, isFloat);
    // The check also fails on trailing characters, so "12ab" is not numeric.
    if (n == 0 || i + n != w.size()) return false;
    out = numberValue(w.substr(i), isFloat, neg);
    return true;
}

void Lexer::fail(int line, const std::string& msg) const {
    throw MelError{formatLocation(file_, line) + msg};
}

void Lexer::skipSpace() {
    const std::size_t n = src_.size();
    while (pos_ < n) {
        char c = src_[pos_];
        if (kBlank.t[static_cast<unsigned char>(c)]) {
            ++pos_;
        } else if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_[pos_ + 1] == '/') {
            pos_ += 2;
            while (pos_ < n && src_[pos_] != '\n') ++pos_;
        } else if (c == '/' && pos_ + 1 < n && src_[pos_ + 1] == '*') {
            int start = line_;
            pos_ += 2;
            for (;;) {
                if (pos_ + 1 >= n) fail(start, "Unterminated comment.");
                if (src_[pos_] == '*' && src_[pos_ + 1] == '/') {
                    pos_ += 2;
                    break;
                }
                if (src_[pos_] == '\n') ++line_;
                ++pos_;
            }
        } else {
            break;
        }
    }
}

// Moves pos_ past space only, never past a token. A lexing error gives '\0', so the caller's
// normal path meets and reports it.
char Lexer::peekChar() {
    try {
        skipSpace();
    } catch (const MelError&) {
        return '\0';
    }
    return pos_ < src_.size() ? src_[pos_] : '\0';
}

// Called with an identifier as the current token and '(' next. It scans to the matching ')', and
// the character after decides. For example, "foo(1);" is a call, "foo(1) + 2" is a call, "foo (1)
// bar" is a command, "foo(1) (2)" is a command, "foo(1) -x" is a command, and "foo(1) - x" is a
// call. The token, position and line are all restored. strbuf_ is restored too when the current
// token's text lives there, since lexing later strings would overwrite it.
bool Lexer::callSyntaxAhead() {
    const Token saved = tok;
    const std::size_t pos0 = pos_;
    const int line0 = line_;
    std::string savedStr;
    if (!saved.text.empty() && saved.text.data() == strbuf_.data()) savedStr = strbuf_;
    bool call = true;
    int depth = 0;
    for (;;) {
        next();
        if (tok.kind == Tok::End || tok.kind == Tok::Error) break;  // the call path reports it
        if (tok.kind != Tok::Op) continue;
        // The first next() consumes the '(' itself, so depth reaches 1 there.
        if (tok.op == '(') {
            ++depth;
        } else if (tok.op == ')' && --depth == 0) {
            // What follows the group decides: a word means command syntax; an
            // operator, ';' or the end means the group was the call's arguments.
            const std::size_t after = pos_;
            const int lineAfter = line_;
            try {
                skipSpace();
            } catch (const MelError&) {
                break;
            }
            // spaced is true when any blank or comment separates ')' from what follows. It keeps
            // "f(1)(2)" a call while "f(1) (2)" becomes a command.
            const bool spaced = pos_ > after;
            line_ = lineAfter;
            if (pos_ >= src_.size()) break;
            char c = src_[pos_];
            char d = pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0';
            if (identStart(c) || digit(c) || c == '"' || c == '$' || c == '`' || c == '{')
                call = false;
            else if (c == '(' && spaced)
                call = false;
            else if ((c == '-' || c == '.') && spaced && (identStart(d) || digit(d) || d == '.'))
                call = false;
            break;
        }
    }
    tok = saved;
    if (!savedStr.empty()) {
        strbuf_ = std::move(savedStr);
        tok.text = strbuf_;
    }
    pos_ = pos0;
    line_ = line0;
    return call;
}

std::string_view Lexer::lexString(int startLine) {
    // Fast path: no escapes, the contents are a view of the source.
    const std::size_t n = src_.size();
    std::size_t b = pos_;
    while (pos_ < n && !kStringStop.t[static_cast<unsigned char>(src_[pos_])]) ++pos_;
    if (pos_ < n && src_[pos_] == '"') {
        return src_.substr(b, pos_++ - b);
    }
    strbuf_.assign(src_.data() + b, pos_ - b);
    for (;;) {
        if (pos_ >= n || src_[pos_] == '\n') fail(startLine, "Unterminated string.");
        char c = src_[pos_++];
        if (c == '"') break;
        if (c == '\\') {
            if (pos_ >= n) fail(startLine, "Unterminated string.");
            char e = src_[pos_++];
            switch (e) {
            case 'n': strbuf_ += '\n'; break;
            case 't': strbuf_ += '\t'; break;
            case 'r': strbuf_ += '\r'; break;
            case '\n': ++line_; break;  // line continuation
            default: strbuf_ += e; break;
            }
        } else {
            strbuf_ += c;
        }
    }
    return strbuf_;
}

void Lexer::next() {
    try {
        lexToken();
    } catch (MelError& e) {
        errbuf_ = std::move(e.msg);
        tok.kind = Tok::Error;
        tok.text = errbuf_;
        // With pos_ at the end, later calls give End, so one error is reported once.
        pos_ = src_.size();
    }
}

void Lexer::lexToken() {
    // Blanks and newlines in line (the usual gap between statements); the
    // general skip for comments.
    pos_ = static_cast<std::size_t>(skipWordSpace(src_.data() + pos_, src_.data() + src_.size(), line_) - src_.data());
    // Only '/' can start a comment here. A '/' that does not start one is left for the operator
    // switch below.
    if (pos_ < src_.size() && src_[pos_] == '/') skipSpace();
    tok.begin = pos_;
    tok.line = line_;
    const std::size_t n = src_.size();
    if (pos_ >= n) {
        tok.kind = Tok::End;
        tok.op = 0;
        return;
    }
    char c = src_[pos_];
    if (identStart(c)) {
        std::size_t b = pos_;
        while (pos_ < n && identChar(src_[pos_])) ++pos_;
        tok.kind = Tok::Ident;
        tok.text = src_.substr(b, pos_ - b);
        return;
    }
    // "$name" gives a Var token whose text leaves out '$'. A '$' not followed by a name falls
    // through to an Op.
    if (c == '$' && pos_ + 1 < n && identStart(src_[pos_ + 1])) {
        std::size_t b = ++pos_;
        while (pos_ < n && identChar(src_[pos_])) ++pos_;
        tok.kind = Tok::Var;
        tok.text = src_.substr(b, pos_ - b);
        return;
    }
    if (digit(c) || (c == '.' && pos_ + 1 < n && digit(src_[pos_ + 1]))) {
        // Example: "0x1F" gives Int 31. A "0x" with no hex digits after it falls through to
        // decimal, which reads just the "0".
        if (c == '0' && pos_ + 2 < n && (src_[pos_ + 1] == 'x' || src_[pos_ + 1] == 'X')) {
            std::size_t b = pos_ + 2, e = b;
            unsigned v = 0;
            auto r = std::from_chars(src_.data() + b, src_.data() + n, v, 16);
            e = static_cast<std::size_t>(r.ptr - src_.data());
            if (e > b) {
                pos_ = e;
                tok.kind = Tok::Int;
                tok.ival = static_cast<int>(v);
                return;
            }
        }
        bool isFloat = false;
        // len is never 0 here: c is a digit, or a '.' followed by a digit.
        std::size_t len = scanNumber(src_, pos_, isFloat);
        Value v = numberValue(src_.substr(pos_, len), isFloat, false);
        pos_ += len;
        if (v.type() == Type::Int) {
            tok.kind = Tok::Int;
            tok.ival = v.intRef();
        } else {
            tok.kind = Tok::Float;
            tok.fval = v.floatRef();
        }
        return;
    }
    if (c == '"') {
        ++pos_;
        // The text may be a view of strbuf_, so the next escaped string replaces it.
        tok.text = lexString(tok.line);
        tok.kind = Tok::Str;
        return;
    }
    if (c == '`') {
        ++pos_;
        tok.kind = Tok::Backquote;
        return;
    }
    // Listed pairs become one operator, and anything else is a single-byte operator: "+=" gives
    // OpAddAssign, "+" gives '+', and "<<" and ">>" bracket vectors.
    tok.kind = Tok::Op;
    char d = pos_ + 1 < n ? src_[pos_ + 1] : '\0';
    int op = 0;
    switch (c) {
    case '=': op = d == '=' ? OpEq : 0; break;
    case '!': op = d == '=' ? OpNe : 0; break;
    case '<': op = d == '=' ? OpLe : d == '<' ? OpVecOpen : 0; break;
    case '>': op = d == '=' ? OpGe : d == '>' ? OpVecClose : 0; break;
    case '&': op = d == '&' ? OpAnd : 0; break;
    case '|': op = d == '|' ? OpOr : 0; break;
    case '+': op = d == '=' ? OpAddAssign : d == '+' ? OpInc : 0; break;
    case '-': op = d == '=' ? OpSubAssign : d == '-' ? OpDec : 0; break;
    case '*': op = d == '=' ? OpMulAssign : 0; break;
    case '/': op = d == '=' ? OpDivAssign : 0; break;
    default: break;
    }
    if (op) {
        pos_ += 2;
        tok.op = op;
    } else {
        ++pos_;
        // The unsigned char cast keeps bytes of 128 and above positive.
        tok.op = static_cast<unsigned char>(c);
    }
}

namespace {

// The common numeric words ("-0.5", "12", ".375") read in one pass, giving
// exactly what numericWord gives. Returns where the number ends, or nullptr
// when it is left to numericWord (hex, exponents, long mantissas, words that
// merely start like a number).
inline const char* plainNumber(const char* p, const char* end, bool& isInt, int& iv, double& dv) {
    // Examples: "-0.5" gives mant 5 and frac 1, so 5 / 10 * -1 = -0.5. "-7" gives Int -7, and
    // "12." gives the float 12.
    bool neg = false;
    if (*p == '-' || *p == '+') {
        neg = *p == '-';
        ++p;
    }
    std::int64_t mant = 0;
    int digits = 0, frac = -1;
    for (; p < end; ++p) {
        const char c = *p;
        if (digit(c)) {
            mant = mant * 10 + (c - '0');
            // Leading zeros count, so a 16-digit "0000000000000001" is left to numericWord; this
            // keeps the mantissa exact.
            if (++digits > 15) return nullptr;
            if (frac >= 0) ++frac;
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else {
            break;
        }
    }
    // A lone sign or dot has no digits. A number followed by a non-break character, as in "12abc",
    // is left for the general path.
    if (digits == 0 || (p < end && !wordBreak(*p))) return nullptr;
    if (frac < 0) {
        const std::int64_t x = neg ? -mant : mant;
        if (x >= INT32_MIN && x <= INT32_MAX) {
            isInt = true;
            iv = static_cast<int>(x);
            return p;
        }
    }
    // Signs alternate unpredictably in vertex lists: a multiply, not a branch.
    static constexpr double kSign[2] = {1.0, -1.0};
    isInt = false;
    // The sign is applied after the division, matching numberValue, which negates the quotient.
    dv = static_cast<double>(mant) / kPow10[frac < 0 ? 0 : frac] * kSign[neg];
    return p;
}

// A displaced string keeps its buffer for a later word.
inline void keepString(std::vector<std::string>& spare, Value& v) {
    // Up to 64 buffers are kept. The moved-from value is always overwritten or trimmed away by the
    // caller.
    if (v.isString() && spare.size() < 64) spare.push_back(std::move(v.stringRef()));
}

// The value's own string buffer is reused first, then a spare buffer, and only then a new string.
inline void putString(std::vector<std::string>& spare, Value& v, std::string_view s) {
    if (v.isString()) {
        // clear + append: a plain copy into the kept buffer (assign's general
        // replace costs more for these short words).
        std::string& t = v.stringRef();
        t.clear();
        t.append(s.data(), s.size());
    } else if (!spare.empty()) {
        std::string t = std::move(spare.back());
        spare.pop_back();
        t.assign(s.data(), s.size());
        v = Value(std::move(t));
    } else {
        v = Value(std::string(s));
    }
}

// A value of the same numeric type is written in place; otherwise its string buffer goes to the
// pool before it is replaced.
inline void putNumber(std::vector<std::string>& spare, Value& v, bool isInt, int iv, double dv) {
    if (isInt) {
        if (v.type() == Type::Int) {
            v.intRef() = iv;
            return;
        }
        keepString(spare, v);
        v = Value(iv);
    } else {
        if (v.type() == Type::Float) {
            v.floatRef() = dv;
            return;
        }
        keepString(spare, v);
        v = Value(dv);
    }
}

// First characters of a word that only the general path reads: variables,
// groups, backquotes, braces, the ends of an enclosing block, and (checked
// further) comments and vectors.
struct NotPlain {
    // '/' and '<' count only when they start a comment or "<<"; plainCommand checks the next
    // character.
    bool t[256] = {};
    constexpr NotPlain() {
        for (unsigned char c : {'$', '(', '{', '`', '}', ')', '/', '<'}) t[c] = true;
    }
};
constexpr NotPlain kNotPlain;

}  // namespace

void Lexer::releaseString(Value& v) { keepString(spare_, v); }

void Lexer::setString(Value& v, std::string_view s) { putString(spare_, v, s); }

// On success pos_ moves past the number; on failure nothing moves.
bool Lexer::fastNumber(Value& v) {
    bool isInt = false;
    int iv = 0;
    double dv = 0;
    const char* e = plainNumber(src_.data() + pos_, src_.data() + src_.size(), isInt, iv, dv);
    if (!e) return false;
    putNumber(spare_, v, isInt, iv, dv);
    pos_ = static_cast<std::size_t>(e - src_.data());
    return true;
}

// Reads the rest of a command, after its name, up to ';' or the end of the text; newlines separate
// words but do not end the command. All words must be literal: escape-free strings, numbers or
// bare words. Any other word returns false with pos_, line_ and tok untouched, though words may
// already be overwritten. On success, count holds the number of words, pos_ stands past the ';'
// and space, and tok is the next token.
bool Lexer::plainCommand(std::vector<Value>& words, std::size_t& count) {
    const char* const base = src_.data();
    const char* const end = base + src_.size();
    const char* p = base + pos_;
    int line = line_;
    std::size_t n = 0;
    for (;;) {
        p = skipWordSpace(p, end, line);
        if (p == end) break;
        const char c = *p;
        if (c == ';') {
            ++p;
            break;
        }
        if (kNotPlain.t[static_cast<unsigned char>(c)]) {
            const char d = p + 1 < end ? p[1] : '\0';
            // This keeps words such as "a/b" and "<x" on the plain path.
            if (c == '/' ? (d == '/' || d == '*') : c == '<' ? d == '<' : true) return false;
        }
        if (n == words.size()) words.emplace_back();
        Value& w = words[n++];
        if (c == '"') {
            const char* b = ++p;
            while (p < end && !kStringStop.t[static_cast<unsigned char>(*p)]) ++p;
            // A backslash, newline or end of text sends the whole command to the general path.
            if (p == end || *p != '"') return false;  // escapes, or unterminated
            putString(spare_, w, std::string_view(b, static_cast<std::size_t>(p - b)));
            ++p;
            continue;
        }
        // A sign or dot counts as numeric unless a letter follows, so "-x" is a flag word while
        // "-1" and "-.5" are numbers. A lone "-" at the end is a bare word.
        const bool numeric = digit(c) || ((c == '-' || c == '+' || c == '.') && p + 1 < end && !identStart(p[1]));
        if (numeric) {
            bool isInt = false;
            int iv = 0;
            double dv = 0;
            if (const char* e = plainNumber(p, end, isInt, iv, dv)) {
                putNumber(spare_, w, isInt, iv, dv);
                p = e;
                continue;
            }
        }
        const char* b = p;
        while (p < end && !wordBreak(*p)) ++p;
        const std::string_view text(b, static_cast<std::size_t>(p - b));
        Value num;
        // Hex, exponents and long mantissas reach numericWord here: "-1e3" becomes a float, while
        // "1abc" stays a string.
        if (numeric && numericWord(text, num)) {
            keepString(spare_, w);
            w = std::move(num);
        } else {
            putString(spare_, w, text);
        }
    }
    count = n;
    // Words left from a longer earlier command give their buffers back before the vector is
    // trimmed.
    for (std::size_t i = n; i < words.size(); ++i) keepString(spare_, words[i]);
    words.resize(n);
    // The next token, in line when it is the next command's name.
    p = skipWordSpace(p, end, line);
    pos_ = static_cast<std::size_t>(p - base);
    line_ = line;
    // An identifier is built here directly, the same token lexToken would produce, so runs of
    // commands stay on this path; anything else goes through next().
    if (p < end && identStart(*p)) {
        const char* b = p;
        while (p < end && identChar(*p)) ++p;
        tok.kind = Tok::Ident;
        tok.text = std::string_view(b, static_cast<std::size_t>(p - b));
        tok.line = line;
        tok.begin = pos_;
        pos_ = static_cast<std::size_t>(p - base);
        return true;
    }
    next();
    return true;
}

// Reads one command argument. It returns End at ';', '}', ')', the end of the text, or a closing
// backquote inside backquotes, without consuming it. It returns Expr at '$', '(', '{', '`' or "<<"
// for the caller to parse. Otherwise the word is a literal: a quoted string with escapes decoded,
// a number, or bare text up to a word break.
Lexer::Word Lexer::word(Value& literal, bool inBackquote) {
    skipSpace();
    const std::size_t n = src_.size();
    if (pos_ >= n) return Word::End;
    char c = src_[pos_];
    switch (c) {
    case ';':
    case '}':
    case ')':
        return Word::End;
    case '`':
        return inBackquote ? Word::End : Word::Expr;
    case '$':
    case '(':
    case '{':
        return Word::Expr;
    case '"': {
        int l = line_;
        ++pos_;
        setString(literal, lexString(l));
        return Word::Literal;
    }
    case '<':
        if (pos_ + 1 < n && src_[pos_ + 1] == '<') return Word::Expr;
        break;
    default:
        break;
    }
    // Unlike plainCommand, '-' before a letter also tries the number path. plainNumber finds no
    // digits there, and the word ends up as the same bare string.
    const bool numeric = digit(c) || c == '-' || c == '+' || c == '.';
    if (numeric && fastNumber(literal)) return Word::Literal;
    std::size_t b = pos_;
    while (pos_ < n && !wordBreak(src_[pos_])) ++pos_;
    std::string_view w = src_.substr(b, pos_ - b);
    if (numeric) {
        Value num;
        if (numericWord(w, num)) {
            // The old string buffer goes to the pool before the number replaces it.
            releaseString(literal);
            literal = std::move(num);
            return Word::Literal;
        }
    }
    setString(literal, w);
    return Word::Literal;
}

}  // namespace host::mel
