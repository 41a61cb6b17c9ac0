// Numbers in command words: the short-decimal shortcut must give exactly the
// double the general conversion gives, and everything else must fall through.
#include "mel/impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

using namespace host::mel;

namespace {

// strtod over the whole word is the general conversion that the shortcut must match exactly.
double reference(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// The table mixes signed zero, leading and trailing dots, exponents, and words of 16 or more
// digits that must take the general path.
TEST(NumberWords, DecimalsConvertExactlyAsTheGeneralConversion) {
    const char* table[] = {"0.1", "0.3", "0.375", "-0.5", "+2.25", ".5", "5.", "-0.0", "123456789012.345",
                           "99999999999999.9", "0.000000000000001", "1.000000000000001",  // 16 digits: general path
                           "9007199254740993.0", "1e300", "-2.5e-3", "3.4028235e38", "0.1000000000000000055511"};
    for (const char* w : table) {
        Value v;
        ASSERT_TRUE(numericWord(w, v)) << w;
        double want = reference(w);
        EXPECT_EQ(v.asFloat(), want) << w;
        // EXPECT_EQ counts -0.0 equal to 0.0, so the sign bit is compared separately to catch
        // "-0.0" losing its minus.
        EXPECT_EQ(std::signbit(v.asFloat()), std::signbit(want)) << w;
    }
    // Random short decimals, the kind scene files are full of.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Up to 7 integer digits and 1 to 9 fraction digits, with an optional minus; seed 7 makes
        // the 20000 words repeatable.
        int intDigits = static_cast<int>(rng() % 8), fracDigits = 1 + static_cast<int>(rng() % 9);
        std::string w = (rng() & 1) ? "-" : "";
        for (int k = 0; k < intDigits; ++k) w += static_cast<char>('0' + rng() % 10);
        w += '.';
        for (int k = 0; k < fracDigits; ++k) w += static_cast<char>('0' + rng() % 10);
        Value v;
        ASSERT_TRUE(numericWord(w, v)) << w;
        ASSERT_EQ(v.asFloat(), reference(w)) << w;
    }
}

TEST(NumberWords, NonNumbersAndIntegersKeepTheirKind) {
    struct Case { const char* w; bool numeric; bool isInt; };
    // "3000000000" is still numeric but exceeds the int range, so it must not become an Int.
    const Case cases[] = {{"12", true, true},     {"-7", true, true},        {"0x1F", true, true},
                          {"3000000000", true, false}, {"1.2.3", false, false}, {"1.5x", false, false},
                          {"-", false, false},     {".", false, false},       {"e5", false, false}};
    for (const Case& c : cases) {
        Value v;
        EXPECT_EQ(numericWord(c.w, v), c.numeric) << c.w;
        if (c.numeric) {
            EXPECT_EQ(v.type() == Type::Int, c.isInt) << c.w;
        }
    }
}

}  // namespace
