// The composite's divisions in floating point must give the whole-number
// quotients exactly, over every numerator a blend can make.
#include "layered_image/WholeNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(WholeNumbers, DivisionBy65025IsExactForEveryNumerator)
{
    std::uint32_t wrong = 0, first = 0;
    for (std::uint32_t x = 0; x <= 255u * 65025u; ++x)
        if (vl2::divide65025(float(std::int32_t(x))) != x / 65025u && wrong++ == 0)
            first = x;
    EXPECT_EQ(wrong, 0u) << "first at " << first;
}

TEST(WholeNumbers, DivisionBy255x65025IsExactAtTheEndsOfEveryQuotient)
{
    // The rounded product grows with x, so a quotient right at both ends of
    // its range is right between them; the ends are where a reciprocal that
    // is a little small or large shows.
    constexpr std::uint64_t kDivisor = 255ull * 65025ull, kMax = 65025ull * 65025ull;
    for (std::uint64_t q = 0; q <= 255; ++q)
        for (std::uint64_t x : {q * kDivisor, q * kDivisor + 1, q * kDivisor + kDivisor / 2, q * kDivisor + kDivisor - 2,
                                q * kDivisor + kDivisor - 1}) {
            if (x > kMax)
                continue;
            EXPECT_EQ(vl2::divide16581375(double(x)), x / kDivisor) << x;
        }
}

TEST(WholeNumbers, DivisionBy255IsExactForEveryAlpha)
{
    for (std::uint32_t x = 0; x <= 65025u; ++x)
        ASSERT_EQ(vl2::divide255(x), x / 255u) << x;
}
