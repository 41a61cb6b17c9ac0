// Utility commands of batch scripts: date, timerX, optionVar, small math and
// array helpers.
#include "mel/impl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

namespace host::mel {

namespace {

// Both bounds are inclusive, so argCount(c, 2, 2) accepts exactly two words; the message names the
// command as it was called.
void argCount(CommandContext& c, std::size_t lo, std::size_t hi) {
    if (c.argCount() < lo || c.argCount() > hi)
        throw CommandError("Wrong number of arguments on call to " + c.name() + ".");
}

// Zero-pads to at least two digits: 5 gives "05" and 12 stays "12", while a wider value such as
// 123 is printed whole because the buffer has room for it.
std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Format words: YYYY YY MMM MM DD hh mm ss; anything else is kept as typed.
std::string formatDate(const std::string& f, const std::tm& t) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    // Words are tried longest first at each position, so "YYYY" is not read as two "YY" and "MMM"
    // wins over "MM". Case matters: "MM" is the month and "mm" the minute. A character that starts
    // no word is copied, and the scan moves on by one.
    for (std::size_t i = 0; i < f.size();) {
        auto at = [&](const char* w) { return f.compare(i, std::strlen(w), w) == 0; };
        // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 0 prints "01" for MM and
        // "Jan" for MMM.
        if (at("YYYY")) out += std::to_string(t.tm_year + 1900), i += 4;
        else if (at("YY")) out += two((t.tm_year + 1900) % 100), i += 2;
        else if (at("MMM")) out += months[t.tm_mon % 12], i += 3;
        else if (at("MM")) out += two(t.tm_mon + 1), i += 2;
        else if (at("DD")) out += two(t.tm_mday), i += 2;
        else if (at("hh")) out += two(t.tm_hour), i += 2;
        else if (at("mm")) out += two(t.tm_min), i += 2;
        else if (at("ss")) out += two(t.tm_sec), i += 2;
        else out += f[i++];
    }
    return out;
}

double secondsNow() {
    using namespace std::chrono;
    // The start point is taken on the first call only, so the first timerX returns about 0; only
    // the difference between two readings means anything.
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// optionVar values live for the process (this host keeps no preference file).
std::map<std::string, Value>& optionVars() {
    // A function-local static: the map is created on first use and shared by every optionVar call.
    static std::map<std::string, Value> vars;
    return vars;
}

}  // namespace

void registerUtilityBuiltins(Interpreter& in) {
    auto reg = [&in](const char* name, CommandFn fn) { in.registerCommand(name, std::move(fn)); };

    reg("date", [](CommandContext& c) {
        ArgParser p("date");
        p.flag("d", "date").flag("t", "time").flag("sd", "shortDate").flag("st", "shortTime")
            .flag("f", "format", {ArgType::String}).objects(0, 0);
        ParsedArgs a = p.parse(c);
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        std::string f = "YYYY/MM/DD hh:mm:ss";
        // Only one format applies, in this order of precedence: -format, then -date, -time,
        // -shortDate, -shortTime; with none of them the full date and time is printed.
        if (a.isSet("format")) f = a.flagString("format");
        else if (a.isSet("date")) f = "YYYY/MM/DD";
        else if (a.isSet("time")) f = "hh:mm:ss";
        else if (a.isSet("shortDate")) f = "MM/DD";
        else if (a.isSet("shortTime")) f = "hh:mm";
        return Value(formatDate(f, t));
    });
    // Seconds on a steady clock; with -st, the seconds since that start value.
    reg("timerX", [](CommandContext& c) {
        ArgParser p("timerX");
        p.flag("st", "startTime", {ArgType::Float}).objects(0, 0);
        ParsedArgs a = p.parse(c);
        double now = secondsNow();
        // The -st argument is a value returned by an earlier timerX, so the result is the time
        // elapsed since that reading.
        if (a.isSet("st")) return Value(now - a.flagFloat("st"));
        return Value(now);
    });

    reg("optionVar", [](CommandContext& c) {
        using T = ArgType;
        ArgParser p("optionVar");
        p.flag("iv", "intValue", {T::String, T::Int}, true)
            .flag("fv", "floatValue", {T::String, T::Float}, true)
            .flag("sv", "stringValue", {T::String, T::String}, true)
            .flag("iva", "intValueAppend", {T::String, T::Int}, true)
            .flag("fva", "floatValueAppend", {T::String, T::Float}, true)
            .flag("sva", "stringValueAppend", {T::String, T::String}, true)
            .flag("q", "query", {T::String})
            .flag("ex", "exists", {T::String})
            .flag("rm", "remove", {T::String}, true)
            .flag("ca", "clearArray", {T::String}, true)
            .flag("as", "arraySize", {T::String})
            .flag("l", "list")
            .objects(0, 0);
        ParsedArgs a = p.parse(c);
        auto& vars = optionVars();
        // The four query flags return at once, checked in the order -q, -ex, -as, -l, so setting
        // flags in the same call are ignored. A missing name queries as int 0.
        if (a.isSet("q")) {
            auto it = vars.find(a.flagString("q"));
            return it == vars.end() ? Value(0) : it->second;
        }
        if (a.isSet("ex")) return Value(vars.count(a.flagString("ex")) > 0);
        if (a.isSet("as")) {
            auto it = vars.find(a.flagString("as"));
            if (it == vars.end()) return Value(0);
            // A scalar counts as size 1, so after "-iv x 5" the array size of x is 1.
            return Value(static_cast<int>(it->second.isArray() ? it->second.size() : 1));
        }
        if (a.isSet("l")) {
            std::vector<std::string> names;
            for (const auto& kv : vars) names.push_back(kv.first);
            return Value(std::move(names));
        }
        // Names for setting and appending must be non-empty; -rm and -ca take any name.
        auto name = [&](const char* f, std::size_t use) {
            std::string n = a.flagString(f, 0, use);
            if (n.empty()) throw CommandError("optionVar: An option name cannot be empty.");
            return n;
        };
        // Removal and clearing run before the set and append loops, so "-rm x -iv x 1" leaves x
        // holding 1. -ca empties arrays only and leaves scalars and missing names alone.
        for (std::size_t i = 0; i < a.useCount("rm"); ++i) vars.erase(a.flagString("rm", 0, i));
        for (std::size_t i = 0; i < a.useCount("ca"); ++i) {
            auto it = vars.find(a.flagString("ca", 0, i));
            if (it != vars.end() && it->second.isArray()) it->second.clearArray();
        }
        for (std::size_t i = 0; i < a.useCount("iv"); ++i) vars[name("iv", i)] = Value(a.flagInt("iv", 1, i));
        for (std::size_t i = 0; i < a.useCount("fv"); ++i) vars[name("fv", i)] = Value(a.flagFloat("fv", 1, i));
        for (std::size_t i = 0; i < a.useCount("sv"); ++i) vars[name("sv", i)] = Value(a.flagString("sv", 1, i));
        // Appending to a value of another type starts a new array; a scalar of
        // the same type becomes the array's first element.
        auto append = [&](const char* f, Type elem) {
            for (std::size_t i = 0; i < a.useCount(f); ++i) {
                // operator[] creates a missing name, and unless the value already has the element
                // or array type it is reset to the array type's default. For x holding int 3,
                // "-iva x 4" first makes x an int array holding 3, then writes 4 at index size(),
                // which is 1.
                Value& v = vars[name(f, i)];
                Type arr = arrayTypeOf(elem);
                if (v.type() == elem) v = v.convertedTo(arr);
                else if (v.type() != arr) v = Value::defaultOf(arr);
                v.setElement(v.size(), a.flagArg(f, 1, i).convertedTo(elem));
            }
        };
        append("iva", Type::Int);
        append("fva", Type::Float);
        append("sva", Type::String);
        return Value();
    });

    // ---- math
    reg("fmod", [](CommandContext& c) {
        argCount(c, 2, 2);
        double y = c.arg(1).asFloat();
        // A zero divisor is reported as an error instead of producing the NaN that std::fmod
        // gives.
        if (y == 0) throw CommandError("fmod: Division by zero.");
        return Value(std::fmod(c.arg(0).asFloat(), y));
    });
    reg("sign", [](CommandContext& c) {
        argCount(c, 1, 1);
        double x = c.arg(0).asFloat();
        // The result is always a float; a NaN input fails both tests and gives 0.0.
        return Value(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0);
    });

    // ---- arrays
    // appendStringArray($to, $from, $count): the first $count items of $from go
    // onto the end of the variable $to.
    reg("appendStringArray", [](CommandContext& c) {
        argCount(c, 3, 3);
        // The first two words must have exactly the StringArray type.
        if (c.arg(0).type() != Type::StringArray || c.arg(1).type() != Type::StringArray)
            throw CommandError("appendStringArray: The first two arguments must be string arrays.");
        std::vector<std::string> to = c.arg(0).strings();
        const std::vector<std::string>& from = c.arg(1).strings();
        int count = c.arg(2).asInt();
        if (count < 0) throw CommandError("appendStringArray: The count cannot be negative.");
        // count is clamped to the size of from: with 3 items in from and a count of 10, all 3 are
        // appended, and a count of 0 appends nothing.
        std::size_t n = std::min(from.size(), static_cast<std::size_t>(count));
        to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
        // The result reaches the caller only through setArgBack; when word 0 cannot be written
        // back, the extended copy is dropped.
        c.setArgBack(0, Value(std::move(to)));
        return Value();
    });
    reg("stringArrayRemoveDuplicates", [](CommandContext& c) {
        argCount(c, 1, 1);
        std::vector<std::string> out;
        std::set<std::string> seen;
        // The set keeps the first of each repeated string in its original place: a, b, a, c gives
        // a, b, c.
        for (auto& s : c.arg(0).asStringArray())
            if (seen.insert(s).second) out.push_back(s);
        return Value(std::move(out));
    });
    reg("intArrayCount", [](CommandContext& c) {
        argCount(c, 2, 2);
        int item = c.arg(0).asInt();
        auto arr = c.arg(1).asIntArray();
        return Value(static_cast<int>(std::count(arr.begin(), arr.end(), item)));
    });
}

}  // namespace host::mel
