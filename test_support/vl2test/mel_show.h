#pragma once
// Text of a MEL result for table-driven tests: arrays joined by single spaces,
// floats rounded to 4 places (and -0 shown as 0).
#include "mel/value.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace vl2test {

inline std::string show(const host::mel::Value& v) {
    auto num = [](double d) {
        char buf[64];
        if (std::fabs(d) < 5e-5) d = 0;
        std::snprintf(buf, sizeof buf, "%.4f", d);
        std::string s = buf;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    switch (v.type()) {
    case host::mel::Type::Float: return num(v.asFloat());
    case host::mel::Type::FloatArray:
        for (double d : v.floats()) add(num(d));
        return out;
    case host::mel::Type::IntArray:
    case host::mel::Type::StringArray:
        for (const std::string& s : v.asStringArray()) add(s);
        return out;
    default: return v.asString();
    }
}

}  // namespace vl2test
