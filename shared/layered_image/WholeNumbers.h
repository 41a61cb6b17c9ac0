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

// x / (255 x 65025) rounded down, for whole x up to 65025^2 held in a
// double (exact there, as are the products and sums of whole numbers that
// make it). The reciprocal is nudged up by far less than the gap between
// quotients: rounded as it is, it falls short at the multiples of the divisor.
// The product is monotonic in x, so checking the ends of every quotient's
// range (as a test does) checks every x.
inline std::uint32_t divide16581375(double x)
{
    return std::uint32_t(std::int32_t(x * ((1.0 + 0x1p-36) / 16581375.0)));
}

// x / 255 rounded down, for x up to 65025 (a test checks every x).
inline std::uint32_t divide255(std::uint32_t x)
{
    return (x + (x >> 8) + 1) >> 8;
}

}  // namespace vl2
