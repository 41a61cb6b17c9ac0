/*
 * Turns a command's words into flags with typed arguments and positional objects, following a
 * table of flag specs built by chaining flag, queryFlag and objects. parse walks the words once,
 * converts each flag's arguments into one flat vector and records each use as an offset and a
 * count into it. ParsedArgs answers later lookups by name by asking its parser for the flag index
 * again, so the parser must outlive it. Its vectors are recycled through a pool owned by the first
 * thread that parses. CommandContext carries the words and routes messages and array write-back.
 */
#include "mel/command.h"

#include "mel/interpreter.h"

#include <pthread.h>

#include <atomic>
#include <cctype>

namespace host::mel {

namespace {

// "-abc" is a flag while "-5" and "-.5" are not, so negative numbers stay objects. ASCII letters
// are tested by folding case with |0x20; for '5' the subtraction wraps to a large unsigned value
// and fails. Bytes from 0x80 up are passed to std::isalpha, whose answer depends on the C locale.
bool flagWord(const Value& v) {
    if (!v.isString()) return false;
    const std::string& s = v.stringRef();
    if (s.size() < 2 || s[0] != '-') return false;
    const unsigned char c = static_cast<unsigned char>(s[1]);
    if (c < 0x80) return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    return std::isalpha(c) != 0;
}

// Flag names are short: compared in line rather than through memcmp.
inline bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

std::string stripDash(const std::string& n) { return !n.empty() && n[0] == '-' ? n.substr(1) : n; }

// Numeric words typed in command syntax arrive as numbers; strings that hold a
// number (function syntax "1.5") are accepted too, as the host does.
bool looksNumeric(const std::string& s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digit = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !dot) dot = true;
        else if ((c == 'e' || c == 'E') && digit) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (i >= s.size()) return false;
            for (; i < s.size(); ++i)
                if (s[i] < '0' || s[i] > '9') return false;
            return true;
        } else return false;
    }
    return digit;
}

}  // namespace

bool CommandContext::isFlag(std::size_t i) const { return i < args_.size() && flagWord(args_[i]); }

void CommandContext::print(const std::string& text) { interp_.print(text); }
void CommandContext::warning(const std::string& msg) { interp_.warning(msg); }
void CommandContext::error(const std::string& msg) { interp_.error(msg); }

void CommandContext::setArgBack(std::size_t i, Value v) {
    // Does nothing when enablePassBack was never called or i is past the writable words; passBack_
    // lets passesBack() report afterwards that a value was written.
    if (!writable_ || i >= writable_->size()) return;
    (*writable_)[i] = std::move(v);
    passBack_ = true;
}

bool parseBoolWord(const Value& v, bool& out) {
    // Any number is a boolean: zero is false and anything else is true. Words are compared
    // case-sensitively, so "On" returns false, and on failure out is left unchanged.
    if (v.isNumber()) {
        out = v.asFloat() != 0.0;
        return true;
    }
    if (!v.isString()) return false;
    const std::string& s = v.stringRef();
    if (sameName(s, "on") || sameName(s, "true") || sameName(s, "yes")) out = true;
    else if (sameName(s, "off") || sameName(s, "false") || sameName(s, "no")) out = false;
    else if (looksNumeric(s)) out = parseLeadingFloat(s) != 0.0;
    else return false;
    return true;
}

ArgParser& ArgParser::flag(const std::string& shortName, const std::string& longName,
                           std::initializer_list<ArgType> args, bool multiUse, bool queryArgs) {
    flags_.push_back(FlagSpec{stripDash(shortName), stripDash(longName), std::vector<ArgType>(args),
                              multiUse, queryArgs});
    return *this;
}

ArgParser& ArgParser::queryFlag(const std::string& shortName, const std::string& longName) {
    // An already declared flag becomes the query flag; otherwise a no-argument flag is added. Only
    // one index is kept, so a second call replaces the first.
    int i = find("-" + stripDash(shortName));
    if (i < 0) {
        flag(shortName, longName);
        i = static_cast<int>(flags_.size()) - 1;
    }
    queryIndex_ = i;
    return *this;
}

ArgParser& ArgParser::objects(int minCount, int maxCount) {
    minObjects_ = minCount;
    maxObjects_ = maxCount;
    return *this;
}

int ArgParser::find(const std::string& word) const {
    if (word.size() < 2 || word[0] != '-') return -1;
    return findName(std::string_view(word.data() + 1, word.size() - 1));
}

int ArgParser::findName(std::string_view n) const {
    if (n.empty()) return -1;
    for (std::size_t i = 0; i < flags_.size(); ++i)
        if (sameName(flags_[i].shortName, n) || sameName(flags_[i].longName, n)) return static_cast<int>(i);
    return -1;
}

// Every command of a scene file parses its words: the vectors of one parse
// are kept (emptied) for the next instead of being freed. The pool belongs
// to the first thread that parses (the interpreter's); other threads simply
// allocate, so the pool needs no lock. Never destroyed, so a ParsedArgs that
// outlives static destruction still has somewhere to go.
struct ParsedArgs::Pool {
    static constexpr std::size_t kKeep = 8;
    std::vector<std::vector<Value>> values;
    std::vector<std::vector<Use>> uses;

    // This thread's pool, or nullptr on any thread but the owner.
    static Pool* mine() {
        // The owner is fixed once. The first thread sets claiming, stores its id, then publishes
        // owned with release so that other threads' acquire loads see the id. A thread arriving
        // between those steps finds claiming set and gets nullptr, so it just allocates.
        static std::atomic<pthread_t> owner{};
        static std::atomic<bool> owned{false};
        static Pool* pool = new Pool;
        const pthread_t self = pthread_self();
        if (owned.load(std::memory_order_acquire)) return pthread_equal(owner.load(std::memory_order_relaxed), self) ? pool : nullptr;
        static std::atomic_flag claiming = ATOMIC_FLAG_INIT;
        if (claiming.test_and_set()) return nullptr;
        owner.store(self, std::memory_order_relaxed);
        owned.store(true, std::memory_order_release);
        return pool;
    }
    template <class T>
    static void takeFrom(std::vector<std::vector<T>>& from, std::vector<T>& v) {
        if (!from.empty()) {
            v = std::move(from.back());
            from.pop_back();
        }
    }
    template <class T>
    static void giveTo(std::vector<std::vector<T>>& to, std::vector<T>& v) {
        // Vectors that never allocated, grew past 256 elements, or arrive when 8 are already kept
        // are freed with their owner, which keeps the pool small.
        if (v.capacity() == 0 || v.capacity() > 256 || to.size() >= kKeep) return;
        v.clear();
        to.push_back(std::move(v));
    }
};

ParsedArgs::~ParsedArgs() {
    // Moved-from or never-filled objects have no buffers, so they skip the pool lookup and its
    // thread check.
    if (objects_.capacity() == 0 && flagArgs_.capacity() == 0 && uses_.capacity() == 0) return;
    if (Pool* pool = Pool::mine()) {
        Pool::giveTo(pool->values, objects_);
        Pool::giveTo(pool->values, flagArgs_);
        Pool::giveTo(pool->uses, uses_);
    }
}

namespace {

// A flag argument converted to its declared type and appended to out; false
// when the word does not convert (want: the type's name for the message).
bool convertFlagArg(ArgType t, const Value& v, std::vector<Value>& out, const char*& want) {
    // want is set before each check so the caller's message can name the expected type. Int and
    // Float accept numbers, or strings that pass looksNumeric, and convert them with asInt or
    // asFloat.
    switch (t) {
    case ArgType::Int:
        want = "int";
        if (!(v.isNumber() || (v.isString() && looksNumeric(v.stringRef())))) return false;
        out.emplace_back(v.asInt());
        return true;
    case ArgType::Float:
        want = "float";
        if (!(v.isNumber() || (v.isString() && looksNumeric(v.stringRef())))) return false;
        out.emplace_back(v.asFloat());
        return true;
    case ArgType::String:
        want = "string";
        // Only arrays and None values are refused; any other value is stored in its string form.
        if (v.isArray() || v.isNone()) return false;
        if (v.isString()) out.emplace_back(v.stringRef());
        else out.emplace_back(v.asString());
        return true;
    case ArgType::Bool: {
        want = "boolean";
        bool b = false;
        if (!parseBoolWord(v, b)) return false;
        // Stored as int 1 or 0, which flagBool reads back through asInt.
        out.emplace_back(b ? 1 : 0);
        return true;
    }
    case ArgType::Any: out.push_back(v); return true;
    }
    return false;
}

}  // namespace

ParsedArgs ArgParser::parse(const std::vector<Value>& words) const {
    ParsedArgs out;
    out.parser_ = this;
    if (ParsedArgs::Pool* pool = ParsedArgs::Pool::mine()) {
        ParsedArgs::Pool::takeFrom(pool->values, out.objects_);
        ParsedArgs::Pool::takeFrom(pool->values, out.flagArgs_);
        ParsedArgs::Pool::takeFrom(pool->uses, out.uses_);
    }
    if (queryIndex_ >= 0) {
        // Query mode is found in a first pass over all words, so a -q anywhere, even after other
        // flags, stops every flag from taking arguments unless it is declared with queryArgs.
        for (const Value& w : words)
            if (flagWord(w) && find(w.stringRef()) == queryIndex_) out.query_ = true;
    }
    // Built only when a message needs it: parse runs once per command of a scene file.
    auto prefix = [this] { return command_.empty() ? std::string() : command_ + ": "; };
    out.objects_.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Value& w = words[i];
        // Any word that is not a flag, including numbers and arrays, is an object, so objects may
        // come before, between or after flags.
        if (!flagWord(w)) {
            out.objects_.push_back(w);
            continue;
        }
        int fi = find(w.stringRef());
        if (fi < 0) throw CommandError(prefix() + "Invalid flag '" + w.stringRef() + "'");
        const FlagSpec& spec = flags_[fi];
        if (!spec.multiUse && fi != queryIndex_) {
            for (const auto& u : out.uses_)
                if (u.flag == fi)
                    throw CommandError(prefix() + "Flag '-" + spec.longName + "' can only be used once");
        }
        // first is the offset in flagArgs_ where this use's arguments begin; count stays 0 when
        // the flag takes no arguments in query mode.
        ParsedArgs::Use use{fi, static_cast<unsigned>(out.flagArgs_.size()), 0};
        bool takesArgs = !(out.query_ && !spec.queryArgs);
        if (takesArgs) {
            // i is always below words.size(), so the subtraction cannot wrap. With 5 words and a
            // flag at index 3, one word is left, so a flag with two arguments fails here.
            if (words.size() - i - 1 < spec.args.size())
                throw CommandError(prefix() + "Flag '-" + spec.longName + "' needs " +
                                   std::to_string(spec.args.size()) + " argument(s)");
            for (std::size_t a = 0; a < spec.args.size(); ++a) {
                const Value& v = words[i + 1 + a];
                const char* want = "";
                if (!convertFlagArg(spec.args[a], v, out.flagArgs_, want))
                    throw CommandError(prefix() + "Invalid argument " + std::to_string(a + 1) +
                                       " for flag '-" + spec.longName + "'. Expected " + want +
                                       ", got " + (v.isString() ? "string \"" + v.stringRef() + "\"" : std::string(typeName(v.type()))));
            }
            use.count = static_cast<unsigned>(spec.args.size());
            // Together with the loop's ++i, this skips past the arguments, so a following word
            // that looks like "-x" is taken as an argument, not as a flag.
            i += spec.args.size();
        }
        out.uses_.push_back(use);
    }
    int n = static_cast<int>(out.objects_.size());
    if (n < minObjects_)
        throw CommandError(prefix() + "Not enough objects or values.");
    if (maxObjects_ >= 0 && n > maxObjects_)
        throw CommandError(prefix() + "Too many objects or values.");
    return out;
}

ParsedArgs ArgParser::parse(const CommandContext& ctx) const { return parse(ctx.args()); }

const ParsedArgs::Use* ParsedArgs::use(const std::string& name, std::size_t n) const {
    if (!parser_) return nullptr;
    // Asked once per flag per command: no string building on the way.
    std::string_view bare(name);
    // Unknown names throw here, while useCount, and so isSet, return 0 for them.
    if (!bare.empty() && bare[0] == '-') bare.remove_prefix(1);
    int fi = parser_->findName(bare);
    if (fi < 0) throw CommandError("Unknown flag '" + name + "' queried");
    // n counts down over that flag's uses in word order, so an n of 1 returns its second use;
    // nullptr means there are fewer uses.
    for (const auto& u : uses_)
        if (u.flag == fi && n-- == 0) return &u;
    return nullptr;
}

std::size_t ParsedArgs::useCount(const std::string& name) const {
    if (!parser_) return 0;
    int fi = parser_->find("-" + stripDash(name));
    std::size_t c = 0;
    for (const auto& u : uses_)
        if (u.flag == fi) ++c;
    // The query flag counts as set whenever query mode is on, even when no use is recorded.
    if (fi >= 0 && fi == parser_->queryIndex_ && query_ && c == 0) c = 1;
    return c;
}

const Value& ParsedArgs::flagArg(const std::string& name, std::size_t argIndex, std::size_t n) const {
    const Use* u = use(name, n);
    // A missing use and an index past the use's count give the same error, so in query mode,
    // reading an argument of a flag declared without queryArgs throws.
    if (!u || argIndex >= u->count)
        throw CommandError("Flag '-" + stripDash(name) + "' has no argument " + std::to_string(argIndex + 1));
    return flagArgs_[u->first + argIndex];
}

int ParsedArgs::flagInt(const std::string& name, std::size_t a, std::size_t n) const {
    return flagArg(name, a, n).asInt();
}
double ParsedArgs::flagFloat(const std::string& name, std::size_t a, std::size_t n) const {
    return flagArg(name, a, n).asFloat();
}
std::string ParsedArgs::flagString(const std::string& name, std::size_t a, std::size_t n) const {
    return flagArg(name, a, n).asString();
}
bool ParsedArgs::flagBool(const std::string& name, std::size_t a, std::size_t n) const {
    return flagArg(name, a, n).asInt() != 0;
}
std::string ParsedArgs::flagStringOr(const std::string& name, const std::string& def) const {
    const Use* u = use(name, 0);
    // def is also returned when the flag is present but took no arguments, as happens in query
    // mode; an unknown name still throws from use.
    return u && u->count ? flagArgs_[u->first].asString() : def;
}
int ParsedArgs::flagIntOr(const std::string& name, int def) const {
    const Use* u = use(name, 0);
    return u && u->count ? flagArgs_[u->first].asInt() : def;
}
double ParsedArgs::flagFloatOr(const std::string& name, double def) const {
    const Use* u = use(name, 0);
    return u && u->count ? flagArgs_[u->first].asFloat() : def;
}

}  // namespace host::mel
