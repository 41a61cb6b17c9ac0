// Built-in commands that need no scene.
#include "mel/impl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>

namespace host::mel {

namespace {

// Used only by deg_to_rad and rad_to_deg below.
constexpr double kPi = 3.14159265358979323846;

// Throws the interpreter's usual arity error when the count falls outside [lo, hi], both ends
// included. Every fixed-arity command calls it before reading c.arg, so an out-of-range argument
// index is never reached.
void argCount(CommandContext& c, std::size_t lo, std::size_t hi) {
    if (c.argCount() < lo || c.argCount() > hi)
        throw CommandError("Wrong number of arguments on call to " + c.name() + ".");
}
// Exact count: argCount(c, 2) accepts two arguments and nothing else.
void argCount(CommandContext& c, std::size_t n) { argCount(c, n, n); }

// Joins the arguments from index from onward, each through asString, with one space between them.
// A from at or past the end gives "". Example: args "x", "a", 3 with from 1 give "a 3".
std::string joinWords(const std::vector<Value>& args, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (i > from) s += ' ';
        s += args[i].asString();
    }
    return s;
}

}  // namespace

// Glob match with * ? [set] and backslash escapes.
bool globMatch(const char* p, const char* s) {
    // p and s advance together, one pattern element per character. A bracket set leaves p on its
    // closing ']', so the loop's ++p steps past it.
    for (; *p; ++p, ++s) {
        switch (*p) {
        // A star tries every remaining suffix of s, from the shortest skip upward, by matching the
        // rest of the pattern recursively.
        case '*':
            while (p[1] == '*') ++p;
            // A trailing star matches whatever is left of s, including nothing, without scanning
            // it.
            if (!p[1]) return true;
            for (; *s; ++s)
                if (globMatch(p + 1, s)) return true;
            // s is at its end here, so this asks whether the rest of the pattern matches "". For
            // example, "*b" against "" fails.
            return globMatch(p + 1, s);
        case '?':
            // '?' takes any one character, but cannot match past the end of s.
            if (!*s) return false;
            break;
        // A set may start with '!' or '^' to negate it. A ']' right after the opening (or after
        // the negation) is a member rather than the close. "a-z" ranges compare raw char values.
        case '[': {
            if (!*s) return false;
            const char* q = p + 1;
            bool neg = *q == '!' || *q == '^';
            if (neg) ++q;
            bool hit = false;
            const char* start = q;
            // The q == start test is what lets a leading ']' count as a member.
            while (*q && (*q != ']' || q == start)) {
                // '-' forms a range only when a character other than ']' follows it, so "[a-]"
                // holds both 'a' and '-'.
                if (q[1] == '-' && q[2] && q[2] != ']') {
                    if (*s >= q[0] && *s <= q[2]) hit = true;
                    q += 3;
                } else {
                    if (*s == *q) hit = true;
                    ++q;
                }
            }
            // When the closing ']' is missing, the '[' is taken as a literal bracket and matching
            // goes on after it.
            if (!*q) return *s == '[' && globMatch(p + 1, s + 1);  // no closing ']': literal
            // hit == neg covers two failures at once: a plain set that missed, or a negated set
            // that hit.
            if (hit == neg) return false;
            p = q;
            break;
        }
        // A backslash makes the next pattern character literal. A backslash at the very end of the
        // pattern matches a literal backslash.
        case '\\':
            if (p[1]) ++p;
            [[fallthrough]];
        default:
            if (*s != *p) return false;
        }
    }
    // Succeeds only when s is used up as well, so "ab" does not match "abc".
    return !*s;
}

namespace {

// Compiles with POSIX extended syntax. A malformed pattern becomes this command's error, naming
// the pattern, instead of a std::regex_error escaping.
std::regex makeRegex(CommandContext& c, const std::string& re) {
    try {
        return std::regex(re, std::regex::extended);
    } catch (const std::regex_error&) {
        throw CommandError(c.name() + ": Invalid regular expression \"" + re + "\".");
    }
}

}  // namespace

// File and utility commands are registered before the ones below. Commands that need interpreter
// state capture I, a raw pointer to impl, so impl must stay alive as long as these commands can
// run.
void registerBuiltins(Interpreter& in, Interpreter::Impl& impl) {
    Interpreter::Impl* I = &impl;
    // reg holds in by reference and is used only during this registration.
    auto reg = [&in](const char* name, CommandFn fn) { in.registerCommand(name, std::move(fn)); };
    registerFileBuiltins(in);
    registerUtilityBuiltins(in);

    // ---- output and errors
    reg("print", [](CommandContext& c) {
        argCount(c, 1);
        // Prints the argument's printText form and adds no newline, unlike trace.
        c.print(c.arg(0).printText());
        return Value();
    });
    reg("trace", [](CommandContext& c) {
        // trace takes any number of arguments, joins them with spaces and appends a newline.
        c.print(joinWords(c.args(), 0) + "\n");
        return Value();
    });
    reg("error", [](CommandContext& c) -> Value {
        // -showLineNumber and -noContext are accepted but have no effect. The message comes only
        // from the object arguments, and error always throws, so a script's catch sees it.
        ArgParser p("error");
        p.flag("sl", "showLineNumber", {ArgType::Bool}).flag("n", "noContext");
        ParsedArgs a = p.parse(c);
        throw CommandError(joinWords(a.objects(), 0));
    });
    reg("warning", [I](CommandContext& c) {
        ArgParser p("warning");
        p.flag("sl", "showLineNumber", {ArgType::Bool}).flag("n", "noContext");
        ParsedArgs a = p.parse(c);
        // The warning text is prefixed with the interpreter's current location string.
        c.warning(I->location() + joinWords(a.objects(), 0));
        return Value();
    });

    // ---- evaluation
    reg("eval", [I](CommandContext& c) {
        // One empty string, reused as runText's second argument on every call.
        static const std::string none;
        // A single argument is run as it is. Several are joined with spaces first, so eval "print"
        // "1" runs "print 1".
        std::string text = c.argCount() == 1 ? c.arg(0).asString() : joinWords(c.args(), 0);
        return I->runText(text, none);
    });
    reg("evalDeferred", [](CommandContext& c) {
        std::size_t i = 0;
        // Only the lowestPriority and evaluateNext spellings are accepted. They are validated and
        // skipped, and only the command text is passed on.
        while (i < c.argCount() && c.isFlag(i)) {
            const std::string& f = c.arg(i).stringRef();
            if (f != "-lp" && f != "-lowestPriority" && f != "-en" && f != "-evaluateNext")
                throw CommandError("evalDeferred: Invalid flag '" + f + "'");
            ++i;
        }
        if (i >= c.argCount()) throw CommandError("evalDeferred: No command given.");
        // What follows the flags is the command: a lone argument is passed as it is, several are
        // joined with spaces.
        c.interpreter().evalDeferred(i + 1 == c.argCount() ? c.arg(i).asString() : joinWords(c.args(), i));
        return Value();
    });
    reg("source", [I](CommandContext& c) {
        argCount(c, 1);
        // The result is whatever sourceScript returns for that file.
        return I->sourceScript(c.arg(0).asString());
    });
    // Evaluated by the interpreter itself; these entries answer `exists` and
    // calls made with already evaluated arguments.
    reg("catch", [](CommandContext&) { return Value(0); });
    reg("catchQuiet", [](CommandContext&) { return Value(0); });
    // clear and tokenize only fail here, because a registered command receives values, not the
    // variables they came from.
    reg("clear", [](CommandContext&) -> Value { throw CommandError("clear: needs an array variable."); });
    reg("tokenize", [](CommandContext&) -> Value {
        throw CommandError("tokenize: needs a string array variable.");
    });
    reg("exists", [I](CommandContext& c) {
        argCount(c, 1);
        std::string n = c.arg(0).asString();
        // True for procedures and registered commands. Variables are not consulted here; whatIs
        // handles "$name".
        return Value(I->procs.count(n) || I->commands.count(n));
    });
    reg("whatIs", [I](CommandContext& c) {
        argCount(c, 1);
        std::string n = c.arg(0).asString();
        // "$name" asks about a variable. The current scope is tried through lookup first, then the
        // globals table by the name without '$'.
        if (!n.empty() && n[0] == '$') {
            Var* v = I->lookup(std::string_view(n).substr(1));
            if (!v) {
                auto g = I->globals.find(n.substr(1));
                if (g != I->globals.end()) v = &g->second;
            }
            // The answer is typeName of the variable's type followed by " variable", or "Unknown"
            // when neither lookup finds it.
            return Value(v ? std::string(typeName(v->type)) + " variable" : std::string("Unknown"));
        }
        auto p = I->procs.find(n);
        // A procedure with no recorded file counts as entered interactively.
        if (p != I->procs.end())
            return Value(p->second->file.empty() ? std::string("Mel procedure entered interactively.")
                                                 : "Mel procedure found in: " + p->second->file);
        if (I->commands.count(n)) return Value("Command");
        return Value("Unknown");
    });

    // ---- strings
    reg("size", [](CommandContext& c) {
        argCount(c, 1);
        const Value& v = c.arg(0);
        // Arrays give their element count. Anything else gives the length of its string form, so
        // an int 123 gives 3.
        if (v.isArray()) return Value(static_cast<int>(v.size()));
        return Value(static_cast<int>(v.asString().size()));
    });
    reg("strcmp", [](CommandContext& c) {
        argCount(c, 2);
        // std::string::compare is byte-wise. Its sign is normalised here to -1, 0 or 1.
        int r = c.arg(0).asString().compare(c.arg(1).asString());
        return Value(r < 0 ? -1 : r > 0 ? 1 : 0);
    });
    // Text as a MEL string literal's contents: quotes, backslashes and control characters escaped.
    reg("encodeString", [](CommandContext& c) {
        argCount(c, 1);
        std::string out;
        // Each character maps on its own, so the output is never shorter than the input.
        for (char ch : c.arg(0).asString()) {
            switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += ch;
            }
        }
        return Value(out);
    });
    reg("toupper", [](CommandContext& c) {
        argCount(c, 1);
        std::string s = c.arg(0).asString();
        // The unsigned char cast keeps toupper defined for bytes above 127. tolower below relies
        // on the same cast.
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return Value(s);
    });
    reg("tolower", [](CommandContext& c) {
        argCount(c, 1);
        std::string s = c.arg(0).asString();
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return Value(s);
    });
    reg("substring", [](CommandContext& c) {
        argCount(c, 3);
        std::string s = c.arg(0).asString();
        // Indices are 1-based and inclusive: substring "hello" 2 4 gives "ell". A start below 1 is
        // raised to 1, and an end past the length is cut to the length.
        long b = c.arg(1).asInt(), e = c.arg(2).asInt();
        if (b < 1) b = 1;
        if (e > static_cast<long>(s.size())) e = static_cast<long>(s.size());
        // A start past the end gives "" instead of reaching substr with a bad range. For example,
        // substring "abc" 5 9 trims e to 3, and 5 > 3.
        if (b > e) return Value(std::string());
        return Value(s.substr(b - 1, e - b + 1));
    });
    reg("strip", [](CommandContext& c) {
        argCount(c, 1);
        std::string s = c.arg(0).asString();
        // Whitespace here means space, tab, newline and carriage return. A string made only of
        // these strips to "".
        std::size_t b = s.find_first_not_of(" \t\n\r");
        if (b == std::string::npos) return Value(std::string());
        std::size_t e = s.find_last_not_of(" \t\n\r");
        return Value(s.substr(b, e - b + 1));
    });
    reg("startsWith", [](CommandContext& c) {
        argCount(c, 2);
        std::string s = c.arg(0).asString(), p = c.arg(1).asString();
        // compare clips the count to s's length, so the size check is what rejects a prefix longer
        // than s. Example: "ab" with "abc" compares equal over "ab", but the sizes fail.
        return Value(s.compare(0, p.size(), p) == 0 && s.size() >= p.size());
    });
    reg("endsWith", [](CommandContext& c) {
        argCount(c, 2);
        std::string s = c.arg(0).asString(), p = c.arg(1).asString();
        // The size check comes first so s.size() - p.size() cannot wrap around.
        return Value(s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0);
    });
    reg("substituteAllString", [](CommandContext& c) {
        argCount(c, 3);
        std::string s = c.arg(0).asString(), from = c.arg(1).asString(), to = c.arg(2).asString();
        // An empty search string would match at every position and never advance, so the text
        // comes back unchanged.
        if (from.empty()) return Value(s);
        std::string out;
        std::size_t i = 0;
        // The search resumes after each replaced occurrence, so replacement text is never
        // rescanned. Example: "aaa" with "aa" to "b" gives "ba".
        for (std::size_t j; (j = s.find(from, i)) != std::string::npos; i = j + from.size()) {
            out.append(s, i, j - i);
            out += to;
        }
        out.append(s, i, std::string::npos);
        return Value(out);
    });
    reg("match", [](CommandContext& c) {
        argCount(c, 2);
        std::regex re = makeRegex(c, c.arg(0).asString());
        std::string s = c.arg(1).asString();
        std::smatch m;
        // Returns the text of the first match found, or "" when nothing matches.
        if (std::regex_search(s, m, re)) return Value(m.str(0));
        return Value(std::string());
    });
    reg("substitute", [](CommandContext& c) {
        argCount(c, 3);
        std::regex re = makeRegex(c, c.arg(0).asString());
        std::string s = c.arg(1).asString();
        std::smatch m;
        if (!std::regex_search(s, m, re)) return Value(s);
        // Only the first match is replaced. The replacement is inserted literally between the
        // prefix and the suffix, so it cannot refer to groups.
        return Value(m.prefix().str() + c.arg(2).asString() + m.suffix().str());
    });
    reg("gmatch", [](CommandContext& c) {
        argCount(c, 2);
        std::string s = c.arg(0).asString(), p = c.arg(1).asString();
        // gmatch takes the string first and the pattern second, the reverse of globMatch's order.
        return Value(globMatch(p.c_str(), s.c_str()));
    });
    reg("format", [](CommandContext& c) {
        ArgParser p("format");
        // -s may be repeated. The n-th use supplies the text for ^ns.
        p.flag("s", "stringArg", {ArgType::String}, true).objects(1, 1);
        ParsedArgs a = p.parse(c);
        std::string f = a.objects()[0].asString(), out;
        std::size_t n = a.useCount("s");
        for (std::size_t i = 0; i < f.size(); ++i) {
            // '^', then digits, then 's' is replaced by the k-th -s value when 1 <= k <= n.
            // Anything else is copied as it is. Example: -s "a" -s "b" "^2s-^1s" gives "b-a",
            // while "^3s" with two values stays literal.
            if (f[i] == '^' && i + 2 < f.size() + 1 && std::isdigit(static_cast<unsigned char>(f[i + 1]))) {
                std::size_t j = i + 1;
                std::size_t k = 0;
                while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) k = k * 10 + (f[j++] - '0');
                if (j < f.size() && f[j] == 's' && k >= 1 && k <= n) {
                    out += a.flagString("s", 0, k - 1);
                    // i now sits on the 's', and the loop's ++i moves past it.
                    i = j;
                    continue;
                }
            }
            out += f[i];
        }
        return Value(out);
    });
    reg("stringArrayCount", [](CommandContext& c) {
        argCount(c, 2);
        std::string item = c.arg(0).asString();
        auto arr = c.arg(1).asStringArray();
        // Counts exact, case-sensitive string equality.
        return Value(static_cast<int>(std::count(arr.begin(), arr.end(), item)));
    });
    reg("stringArrayContains", [](CommandContext& c) {
        argCount(c, 2);
        std::string item = c.arg(0).asString();
        auto arr = c.arg(1).asStringArray();
        return Value(std::find(arr.begin(), arr.end(), item) != arr.end());
    });
    reg("stringArrayRemove", [](CommandContext& c) {
        argCount(c, 2);
        // Every element of the second array that appears anywhere in the first is dropped. The
        // others keep their order and their duplicates.
        auto rem = c.arg(0).asStringArray();
        auto arr = c.arg(1).asStringArray();
        std::vector<std::string> out;
        for (auto& s : arr)
            if (std::find(rem.begin(), rem.end(), s) == rem.end()) out.push_back(s);
        return Value(std::move(out));
    });
    reg("stringArrayCatenate", [](CommandContext& c) {
        argCount(c, 2);
        auto a = c.arg(0).asStringArray();
        auto b = c.arg(1).asStringArray();
        a.insert(a.end(), b.begin(), b.end());
        return Value(std::move(a));
    });
    reg("stringArrayToString", [](CommandContext& c) {
        argCount(c, 2);
        auto arr = c.arg(0).asStringArray();
        std::string sep = c.arg(1).asString(), out;
        // The separator goes only between elements, so one element gives no separator at all.
        for (std::size_t i = 0; i < arr.size(); ++i) out += (i ? sep : std::string()) + arr[i];
        return Value(out);
    });
    reg("stringToStringArray", [](CommandContext& c) {
        argCount(c, 2);
        std::string s = c.arg(0).asString(), seps = c.arg(1).asString();
        std::vector<std::string> out;
        std::size_t i = 0;
        // Runs of separator characters collapse into one, and leading or trailing separators add
        // no empty elements. Example: "a,,b," split on "," gives a and b.
        while (i < s.size()) {
            while (i < s.size() && seps.find(s[i]) != std::string::npos) ++i;
            std::size_t b = i;
            while (i < s.size() && seps.find(s[i]) == std::string::npos) ++i;
            if (i > b) out.push_back(s.substr(b, i - b));
        }
        return Value(std::move(out));
    });
    reg("sort", [](CommandContext& c) {
        argCount(c, 1);
        // Sorts a copy, so the argument variable is unchanged. The order is ascending, and strings
        // sort byte-wise.
        Value v = c.arg(0);
        switch (v.type()) {
        case Type::IntArray: std::sort(v.ints().begin(), v.ints().end()); break;
        case Type::FloatArray: std::sort(v.floats().begin(), v.floats().end()); break;
        case Type::StringArray: std::sort(v.strings().begin(), v.strings().end()); break;
        default: throw CommandError("sort: The argument must be an int, float or string array.");
        }
        return v;
    });

    // ---- math
    reg("abs", [](CommandContext& c) {
        argCount(c, 1);
        const Value& v = c.arg(0);
        // An int stays an int, and a vector is made absolute component by component. Anything else
        // goes through asFloat and returns a float.
        if (v.type() == Type::Int) return Value(v.asInt() < 0 ? -v.asInt() : v.asInt());
        if (v.type() == Type::Vector) {
            Vec3 x = v.asVector();
            return Value(Vec3{std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
        }
        return Value(std::fabs(v.asFloat()));
    });
    // Wraps a one-argument double function as a command. The captureless lambdas below convert to
    // plain function pointers, and the result is always a float, even for int input.
    auto unaryMath = [&](const char* name, double (*f)(double)) {
        reg(name, [f](CommandContext& c) {
            argCount(c, 1);
            return Value(f(c.arg(0).asFloat()));
        });
    };
    unaryMath("floor", [](double x) { return std::floor(x); });
    unaryMath("ceil", [](double x) { return std::ceil(x); });
    unaryMath("trunc", [](double x) { return std::trunc(x); });
    unaryMath("sqrt", [](double x) { return std::sqrt(x); });
    unaryMath("sin", [](double x) { return std::sin(x); });
    unaryMath("cos", [](double x) { return std::cos(x); });
    unaryMath("tan", [](double x) { return std::tan(x); });
    unaryMath("asin", [](double x) { return std::asin(x); });
    unaryMath("acos", [](double x) { return std::acos(x); });
    unaryMath("atan", [](double x) { return std::atan(x); });
    unaryMath("exp", [](double x) { return std::exp(x); });
    unaryMath("log", [](double x) { return std::log(x); });
    unaryMath("deg_to_rad", [](double x) { return x * kPi / 180.0; });
    unaryMath("rad_to_deg", [](double x) { return x * 180.0 / kPi; });
    reg("atan2", [](CommandContext& c) {
        argCount(c, 2);
        // Argument order is y first, then x, as in std::atan2.
        return Value(std::atan2(c.arg(0).asFloat(), c.arg(1).asFloat()));
    });
    reg("pow", [](CommandContext& c) {
        argCount(c, 2);
        return Value(std::pow(c.arg(0).asFloat(), c.arg(1).asFloat()));
    });
    reg("min", [](CommandContext& c) {
        argCount(c, 2);
        // The result is an int only when both arguments are ints. A mixed pair compares and
        // returns as float.
        if (c.arg(0).type() == Type::Int && c.arg(1).type() == Type::Int)
            return Value(std::min(c.arg(0).asInt(), c.arg(1).asInt()));
        return Value(std::min(c.arg(0).asFloat(), c.arg(1).asFloat()));
    });
    reg("max", [](CommandContext& c) {
        argCount(c, 2);
        if (c.arg(0).type() == Type::Int && c.arg(1).type() == Type::Int)
            return Value(std::max(c.arg(0).asInt(), c.arg(1).asInt()));
        return Value(std::max(c.arg(0).asFloat(), c.arg(1).asFloat()));
    });
    reg("clamp", [](CommandContext& c) {
        argCount(c, 3);
        // Argument order is low, high, value: clamp 0 10 12 gives 10.
        double lo = c.arg(0).asFloat(), hi = c.arg(1).asFloat(), v = c.arg(2).asFloat();
        double r = v < lo ? lo : v > hi ? hi : v;
        // The result is an int only when all three arguments are ints. Otherwise it is a float.
        bool ints = c.arg(0).type() == Type::Int && c.arg(1).type() == Type::Int && c.arg(2).type() == Type::Int;
        return ints ? Value(static_cast<int>(r)) : Value(r);
    });
    reg("rand", [I](CommandContext& c) {
        argCount(c, 1, 2);
        // Each call draws a fresh [0, 1) sample from the interpreter's shared generator and scales
        // it to [lo, hi). Example: rand 2 5 with a sample of 0.5 gives 3.5.
        auto uni = [I](double lo, double hi) {
            std::uniform_real_distribution<double> d(0.0, 1.0);
            return lo + (hi - lo) * d(I->rng);
        };
        // rand with one vector draws each component from [0, that component).
        if (c.argCount() == 1 && c.arg(0).type() == Type::Vector) {
            Vec3 m = c.arg(0).asVector();
            return Value(Vec3{uni(0, m.x), uni(0, m.y), uni(0, m.z)});
        }
        if (c.argCount() == 1) return Value(uni(0, c.arg(0).asFloat()));
        // If either of the two arguments is a vector, both are read as vectors and the range is
        // taken per component.
        if (c.arg(0).type() == Type::Vector || c.arg(1).type() == Type::Vector) {
            Vec3 a = c.arg(0).asVector(), b = c.arg(1).asVector();
            return Value(Vec3{uni(a.x, b.x), uni(a.y, b.y), uni(a.z, b.z)});
        }
        return Value(uni(c.arg(0).asFloat(), c.arg(1).asFloat()));
    });
    reg("seed", [](CommandContext& c) {
        argCount(c, 1);
        // asInt is converted to unsigned, so a negative seed wraps to a large value. The same seed
        // repeats the same rand sequence.
        c.interpreter().seedRandom(static_cast<unsigned>(c.arg(0).asInt()));
        return Value();
    });

    // ---- environment and host
    reg("getenv", [](CommandContext& c) {
        argCount(c, 1);
        // An unset variable gives "", which cannot be told apart from a variable set to "".
        const char* v = std::getenv(c.arg(0).asString().c_str());
        return Value(std::string(v ? v : ""));
    });
    reg("putenv", [](CommandContext& c) {
        argCount(c, 2);
        std::string n = c.arg(0).asString();
        // An empty name, or one containing '=', is rejected. An existing value is overwritten, as
        // the third argument to setenv is 1.
        if (n.empty() || n.find('=') != std::string::npos) throw CommandError("putenv: Invalid variable name \"" + n + "\".");
        ::setenv(n.c_str(), c.arg(1).asString().c_str(), 1);
        return Value();
    });
    reg("about", [](CommandContext& c) {
        ArgParser p("about");
        p.flag("b", "batch").flag("v", "version").flag("api", "apiVersion").flag("os", "operatingSystem")
            .flag("li", "linux").flag("nt", "windows").flag("win", "win64").flag("mac", "macOS")
            .flag("x64", "is64").flag("p", "product").objects(0, 0);
        ParsedArgs a = p.parse(c);
        // If several flags are given, the first one in this order decides the answer. All answers
        // are fixed values.
        if (a.isSet("batch")) return Value(1);
        if (a.isSet("version")) return Value("5.0");
        if (a.isSet("apiVersion")) return Value(500);
        if (a.isSet("operatingSystem")) return Value("linux64");
        if (a.isSet("linux")) return Value(1);
        if (a.isSet("windows") || a.isSet("win64") || a.isSet("macOS")) return Value(0);
        if (a.isSet("is64")) return Value(1);
        if (a.isSet("product")) return Value("vl2batch host 5.0");
        throw CommandError("about: No flag given.");
    });
    reg("confirmDialog", [](CommandContext& c) {
        ArgParser p("confirmDialog");
        p.flag("t", "title", {ArgType::String}).flag("m", "message", {ArgType::String})
            .flag("b", "button", {ArgType::String}, true).flag("db", "defaultButton", {ArgType::String})
            .flag("cb", "cancelButton", {ArgType::String}).flag("ds", "dismissString", {ArgType::String})
            .flag("ma", "messageAlign", {ArgType::String}).flag("p", "parent", {ArgType::String})
            .flag("icn", "icon", {ArgType::String}).objects(0, 0);
        ParsedArgs a = p.parse(c);
        // No dialog is shown: the title and message are printed. The result is the default button,
        // else a -button value, else -dismissString, else "".
        c.print("confirmDialog: " + a.flagStringOr("title", "Confirm") + ": " + a.flagStringOr("message", "") + "\n");
        if (a.isSet("defaultButton")) return Value(a.flagString("defaultButton"));
        if (a.isSet("button")) return Value(a.flagString("button"));
        return Value(a.flagStringOr("dismissString", ""));
    });
}

}  // namespace host::mel
