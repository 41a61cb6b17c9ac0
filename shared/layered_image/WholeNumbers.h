#pragma once
// Exact divisions the composite makes per pixel, in forms that vectorise at
// the project's baseline flags (32-bit division by a constant does not:
// compilers widen it to 64-bit multiplies).
#include <cstdint>

namespace vl2 {

// x / 65025 rounded down, for whole x up to 255 x 65025 held in a float:
// below 2^24 such x (and the products and sums of whole numbers that make
// it) are exact, and over that range the product by the rounded reciprocal
// truncates to the exact quotient (a test checks every x). Floats multiply
// four at a time at the baseline flags, where 32-bit integers do not.
inline std::uint32_t divide65025(float x)
{
    return std::uint32_t(std::int32_t(x * (1.0f / 65025.0f)));
}

// f g / (255 x 65025) rounded down, for f up to 255 and g from 0 to
// 2 x 255 x 65025 whose product is at most 255 x 255 x 65025 (the quotient is
// at most 255, the product fits 32 bits). Floats estimate it to within one
// (a few roundings of 2^-24 on a value below 256), and the remainder, exact
// in wrapping 32-bit arithmetic, puts it right: it vectorises eight lanes
// wide, where doubles go four and 64-bit products do not vectorise at all.
inline std::uint32_t divide16581375(std::int32_t f, std::int32_t g)
{
    constexpr std::int32_t kDivisor = 16581375;
    std::int32_t q = std::int32_t((float(f) * float(g)) * (1.0f / float(kDivisor)));
    const std::int32_t r =
        std::int32_t(std::uint32_t(f) * std::uint32_t(g) - std::uint32_t(q) * std::uint32_t(kDivisor));
    q += std::int32_t(r >= kDivisor) - std::int32_t(r < 0);
    return std::uint32_t(q);
}

// x / 255 rounded down, for x up to 65025 (a test checks every x).
inline std::uint32_t divide255(std::uint32_t x)
{
    return (x + (x >> 8) + 1) >> 8;
}

}  // namespace vl2
