// The composite's divisions through floating point must give the
// whole-number quotients exactly, over every numerator a blend can make.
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

TEST(WholeNumbers, DivisionOfAProductBy255x65025IsExactAtTheEndsOfEveryQuotient)
{
    // For every f, the g at both ends of each quotient's range and one step
    // past them (where a float estimate one off and a wrong correction
    // show), then g spread over the whole range. Products stay within
    // 255 x 255 x 65025 and g within 2 x 255 x 65025, as blends make them.
    constexpr std::int64_t kDivisor = 255ll * 65025ll, kMaxProduct = 255 * kDivisor, kMaxG = 2 * kDivisor;
    std::uint64_t wrong = 0, checked = 0;
    std::int64_t firstF = -1, firstG = -1;
    const auto check = [&](std::int64_t f, std::int64_t g) {
        if (g < 0 || g > kMaxG || f * g > kMaxProduct)
            return;
        ++checked;
        if (vl2::divide16581375(std::int32_t(f), std::int32_t(g)) != std::uint32_t(f * g / kDivisor) && wrong++ == 0) {
            firstF = f;
            firstG = g;
        }
    };
    for (std::int64_t f = 0; f <= 255; ++f) {
        for (std::int64_t q = 0; q <= 256 && f > 0; ++q) {
            const std::int64_t start = (q * kDivisor + f - 1) / f;  // the least g giving quotient q
            for (std::int64_t g : {start - 2, start - 1, start, start + 1})
                check(f, g);
        }
        for (std::int64_t g = 0; g <= kMaxG; g += 9973)
            check(f, g);
        check(f, kMaxG);
    }
    EXPECT_GT(checked, 800000u);
    EXPECT_EQ(wrong, 0u) << "first at f " << firstF << ", g " << firstG;
}

TEST(WholeNumbers, DivisionBy255IsExactForEveryAlpha)
{
    for (std::uint32_t x = 0; x <= 65025u; ++x)
        ASSERT_EQ(vl2::divide255(x), x / 255u) << x;
}
