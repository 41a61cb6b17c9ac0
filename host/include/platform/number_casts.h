#pragma once
// Narrowing of numbers that come from files, commands and options. A plain
// cast of a value outside the target's range is undefined behaviour, and a
// hostile file can hold 1e300 or nan anywhere: these saturate instead.
// Values inside the range convert exactly as a cast would.
#include <cmath>
#include <limits>

namespace vl2platform {

// Finite values beyond float's range become its largest finite value of
// that sign; infinities and NaN stay what they are.
inline float toFloat(double v) {
    constexpr double most = std::numeric_limits<float>::max();
    if (v > most) return std::isinf(v) ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    if (v < -most) return std::isinf(v) ? -std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::max();
    return static_cast<float>(v);
}

// Toward zero within [lo, hi]; NaN becomes 0 (or lo when 0 is outside).
template <class Int>
Int truncTo(double v, Int lo = std::numeric_limits<Int>::min(), Int hi = std::numeric_limits<Int>::max()) {
    if (std::isnan(v)) return lo > 0 ? lo : hi < 0 ? hi : 0;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<Int>(v);
}

// To the nearest whole number (halves away from zero) within [lo, hi];
// NaN as truncTo.
template <class Int>
Int roundTo(double v, Int lo = std::numeric_limits<Int>::min(), Int hi = std::numeric_limits<Int>::max()) {
    return truncTo<Int>(std::isnan(v) ? v : std::round(v), lo, hi);
}

inline int truncToInt(double v) { return truncTo<int>(v); }

}  // namespace vl2platform
