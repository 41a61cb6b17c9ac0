/*
 * Converts a dynamically typed script value between none, int, float, string, 3-vector and the
 * four array kinds. It also formats and parses the text forms those conversions need. Each scalar
 * accessor switches on the held type: numbers convert directly, strings are read for a leading
 * number or vector, a vector collapses to its length, and an array defers to its first element. An
 * empty array gives the zero value. The array accessors build on the scalar ones element by
 * element. convertedTo dispatches to the matching accessor, and convertTo adds the rule that array
 * and non-array types never convert into each other.
 */
#include "mel/value.h"

#include <platform/number_casts.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace host::mel {

// Display names for the types; the final fallback is reached only for a value outside the listed
// enumerators.
const char* typeName(Type t) {
    switch (t) {
    case Type::None: return "none";
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::String: return "string";
    case Type::Vector: return "vector";
    case Type::IntArray: return "int[]";
    case Type::FloatArray: return "float[]";
    case Type::StringArray: return "string[]";
    case Type::VectorArray: return "vector[]";
    }
    return "?";
}

bool isArrayType(Type t) {
    return t == Type::IntArray || t == Type::FloatArray || t == Type::StringArray ||
           t == Type::VectorArray;
}

// Maps an array type to its element type and returns any other type unchanged, so Int gives Int
// and None gives None.
Type elementType(Type t) {
    switch (t) {
    case Type::IntArray: return Type::Int;
    case Type::FloatArray: return Type::Float;
    case Type::StringArray: return Type::String;
    case Type::VectorArray: return Type::Vector;
    default: return t;
    }
}

// The inverse of elementType: scalar types go to their array types, and array types and None come
// back as they are.
Type arrayTypeOf(Type t) {
    switch (t) {
    case Type::Int: return Type::IntArray;
    case Type::Float: return Type::FloatArray;
    case Type::String: return Type::StringArray;
    case Type::Vector: return Type::VectorArray;
    default: return t;
    }
}

std::string formatFloat(double v) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Sixteen bytes hold any 32-bit int with its sign; the longest, -2147483648, needs 11.
std::string formatInt(int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Components are joined by single spaces, a form that parseVector reads back.
std::string formatVector(const Vec3& v) {
    return formatFloat(v.x) + " " + formatFloat(v.y) + " " + formatFloat(v.z);
}

namespace {

// Length of the leading decimal number of s (after `start`), 0 if none.
std::size_t numberSpan(std::string_view s, std::size_t start) {
    std::size_t i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // A sign or a dot with no digits around it is not a number, so "+", "." and "-.e5" all give a
    // span of 0.
    if (digits == 0) return 0;
    // The exponent counts only when digits follow it. For "3e+", the span stops before the 'e' and
    // has length 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    return i - start;
}

// Skips leading whitespace, then reads the number that numberSpan finds and advances pos past it.
// When there is no number, it returns 0.0 and leaves pos on the first non-space character, so
// callers get a zero rather than an error.
double parseNumberAt(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r'))
        ++pos;
    std::size_t n = numberSpan(s, pos);
    if (n == 0) return 0.0;
    std::size_t b = pos;
    // std::from_chars rejects a leading '+' but accepts '-', so only the plus sign is stepped
    // over.
    if (s[b] == '+') ++b;
    double v = 0;
    // Parsing is bounded by the span: " 12.5abc" gives 12.5 with pos ending at 5. An out-of-range
    // number leaves v at 0, because from_chars does not write on failure.
    std::from_chars(s.data() + b, s.data() + pos + n, v);
    pos += n;
    return v;
}

using vl2platform::truncToInt;

// Euclidean length, used whenever a vector has to become a single number.
double length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Reads the whole leading number as a double, fraction and exponent included, before handing it to
// truncToInt. Text with no leading number gives 0.
int parseLeadingInt(std::string_view s) {
    std::size_t pos = 0;
    return truncToInt(parseNumberAt(s, pos));
}

double parseLeadingFloat(std::string_view s) {
    std::size_t pos = 0;
    return parseNumberAt(s, pos);
}

// Reads three numbers, skipping commas and angle brackets before each one and spaces, commas and
// '>' after it. So "<1, 2, 3>" and "1 2 3" both give (1,2,3). A missing or non-numeric component
// reads as 0 without advancing, so "5" gives (5,0,0).
Vec3 parseVector(std::string_view s) {
    Vec3 v;
    std::size_t pos = 0;
    double* c[3] = {&v.x, &v.y, &v.z};
    for (double* p : c) {
        while (pos < s.size() && (s[pos] == ',' || s[pos] == '<' || s[pos] == '>')) ++pos;
        *p = parseNumberAt(s, pos);
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',' || s[pos] == '>')) ++pos;
    }
    return v;
}

// The zero or empty value of each type; convertTo uses it when the source is None.
Value Value::defaultOf(Type t) {
    switch (t) {
    case Type::None: return Value();
    case Type::Int: return Value(0);
    case Type::Float: return Value(0.0);
    case Type::String: return Value(std::string());
    case Type::Vector: return Value(Vec3{});
    case Type::IntArray: return Value(std::vector<int>());
    case Type::FloatArray: return Value(std::vector<double>());
    case Type::StringArray: return Value(std::vector<std::string>());
    case Type::VectorArray: return Value(std::vector<Vec3>());
    }
    return Value();
}

// Arrays take the default branch and use their first element, so IntArray {4,5} gives 4 and an
// empty array gives 0.
int Value::asInt() const {
    switch (type()) {
    case Type::Int: return std::get<int>(v_);
    case Type::Float: return truncToInt(std::get<double>(v_));
    case Type::String: return parseLeadingInt(std::get<std::string>(v_));
    case Type::Vector: return truncToInt(length(std::get<Vec3>(v_)));
    case Type::None: return 0;
    default: return size() ? element(0).asInt() : 0;
    }
}

// A vector gives its length, e.g. (3,4,0) gives 5.0; a string gives its leading number, or 0.0 if
// it has none.
double Value::asFloat() const {
    switch (type()) {
    case Type::Int: return std::get<int>(v_);
    case Type::Float: return std::get<double>(v_);
    case Type::String: return parseLeadingFloat(std::get<std::string>(v_));
    case Type::Vector: return length(std::get<Vec3>(v_));
    case Type::None: return 0.0;
    default: return size() ? element(0).asFloat() : 0.0;
    }
}

// An array yields only its first element's text; printText is the one that lists every element.
std::string Value::asString() const {
    switch (type()) {
    case Type::Int: return formatInt(std::get<int>(v_));
    case Type::Float: return formatFloat(std::get<double>(v_));
    case Type::String: return std::get<std::string>(v_);
    case Type::Vector: return formatVector(std::get<Vec3>(v_));
    case Type::None: return std::string();
    default: return size() ? element(0).asString() : std::string();
    }
}

// A number is copied into all three components, so 2 gives (2,2,2).
Vec3 Value::asVector() const {
    switch (type()) {
    case Type::Int:
    case Type::Float: {
        double d = asFloat();
        return Vec3{d, d, d};
    }
    case Type::String: return parseVector(std::get<std::string>(v_));
    case Type::Vector: return std::get<Vec3>(v_);
    case Type::None: return Vec3{};
    default: return size() ? element(0).asVector() : Vec3{};
    }
}

// Strings are true whenever they are non-empty, so "0" is true. Arrays are true whenever they are
// non-empty, whatever their elements, so {0} is true.
bool Value::asBool() const {
    switch (type()) {
    case Type::Int: return std::get<int>(v_) != 0;
    case Type::Float: return std::get<double>(v_) != 0.0;
    case Type::String: return !std::get<std::string>(v_).empty();
    case Type::Vector: return std::get<Vec3>(v_) != Vec3{};
    case Type::None: return false;
    default: return size() != 0;
    }
}

// The same array type returns a copy of the stored vector. Another array type converts element by
// element. A scalar becomes a one-element array, and None becomes an empty one. The float, string
// and vector versions below follow the same three cases.
std::vector<int> Value::asIntArray() const {
    if (type() == Type::IntArray) return ints();
    std::vector<int> out;
    if (isArray()) {
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) out.push_back(element(i).asInt());
    } else if (!isNone()) {
        out.push_back(asInt());
    }
    return out;
}

std::vector<double> Value::asFloatArray() const {
    if (type() == Type::FloatArray) return floats();
    std::vector<double> out;
    if (isArray()) {
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) out.push_back(element(i).asFloat());
    } else if (!isNone()) {
        out.push_back(asFloat());
    }
    return out;
}

std::vector<std::string> Value::asStringArray() const {
    if (type() == Type::StringArray) return strings();
    std::vector<std::string> out;
    if (isArray()) {
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) out.push_back(element(i).asString());
    } else if (!isNone()) {
        out.push_back(asString());
    }
    return out;
}

std::vector<Vec3> Value::asVectorArray() const {
    if (type() == Type::VectorArray) return vectors();
    std::vector<Vec3> out;
    if (isArray()) {
        out.reserve(size());
        for (std::size_t i = 0; i < size(); ++i) out.push_back(element(i).asVector());
    } else if (!isNone()) {
        out.push_back(asVector());
    }
    return out;
}

// Fails, leaving out untouched, only when exactly one of the two types is an array. None converts
// to any type as that type's default, so None to IntArray gives an empty IntArray rather than
// failing.
bool Value::convertTo(Type t, Value& out) const {
    if (type() == t) {
        out = *this;
        return true;
    }
    if (isNone()) {
        out = defaultOf(t);
        return true;
    }
    if (isArray() != isArrayType(t)) return false;
    out = convertedTo(t);
    return true;
}

// Unlike convertTo, this does no array check: a scalar converted to an array type gives a
// one-element array, and an array converted to a scalar gives its first element.
Value Value::convertedTo(Type t) const {
    if (type() == t) return *this;
    switch (t) {
    case Type::None: return Value();
    case Type::Int: return Value(asInt());
    case Type::Float: return Value(asFloat());
    case Type::String: return Value(asString());
    case Type::Vector: return Value(asVector());
    case Type::IntArray: return Value(asIntArray());
    case Type::FloatArray: return Value(asFloatArray());
    case Type::StringArray: return Value(asStringArray());
    case Type::VectorArray: return Value(asVectorArray());
    }
    return Value();
}

std::size_t Value::size() const {
    switch (type()) {
    case Type::IntArray: return ints().size();
    case Type::FloatArray: return floats().size();
    case Type::StringArray: return strings().size();
    case Type::VectorArray: return vectors().size();
    default: return 0;
    }
}

// An index past the end gives the element type's zero instead of failing. A non-array returns
// itself for every index, so element(0) of a scalar is the scalar.
Value Value::element(std::size_t i) const {
    switch (type()) {
    case Type::IntArray: return i < ints().size() ? Value(ints()[i]) : Value(0);
    case Type::FloatArray: return i < floats().size() ? Value(floats()[i]) : Value(0.0);
    case Type::StringArray: return i < strings().size() ? Value(strings()[i]) : Value(std::string());
    case Type::VectorArray: return i < vectors().size() ? Value(vectors()[i]) : Value(Vec3{});
    default: return *this;
    }
}

// Writing past the end grows the array with zero or empty elements, so setting index 3 of {1}
// gives {1,0,0,v}. On a non-array, i is ignored and the whole value becomes v converted to the
// current type.
void Value::setElement(std::size_t i, const Value& v) {
    auto put = [i](auto& vec, auto&& x) {
        if (i >= vec.size()) vec.resize(i + 1);
        vec[i] = x;
    };
    switch (type()) {
    case Type::IntArray: put(ints(), v.asInt()); break;
    case Type::FloatArray: put(floats(), v.asFloat()); break;
    case Type::StringArray: put(strings(), v.asString()); break;
    case Type::VectorArray: put(vectors(), v.asVector()); break;
    default: *this = v.convertedTo(type()); break;
    }
}

// Empties the stored array but keeps its type; a scalar is left unchanged.
void Value::clearArray() {
    switch (type()) {
    case Type::IntArray: ints().clear(); break;
    case Type::FloatArray: floats().clear(); break;
    case Type::StringArray: strings().clear(); break;
    case Type::VectorArray: vectors().clear(); break;
    default: break;
    }
}

// Arrays print one element per line, each followed by a newline, so {1,2} gives "1\n2\n" and an
// empty array gives "".
std::string Value::printText() const {
    if (!isArray()) return asString();
    std::string out;
    for (std::size_t i = 0; i < size(); ++i) {
        out += element(i).asString();
        out += '\n';
    }
    return out;
}

}  // namespace host::mel
