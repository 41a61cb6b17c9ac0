// Face-corner colours packed for the model file: channels beyond 0..1,
// infinite or NaN end at a byte's bounds. This file is built with the
// float-to-int overflow check, so an undefined conversion fails it.
#include "ColourPack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ColourPack, ChannelsEndAtAByteBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float r, g, b, a;
        std::uint32_t want;
    };
    const Case cases[] = {
        {1, 0, 0.5f, 1, 0xFFFF0080u},
        {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699u},
        {2, 1e30f, inf, 1, 0xFFFFFFFFu},
        {nan, 1, 0, 1, 0xFF00FF00u},
        {0, nan, nan, nan, 0x00000000u},
        {1e-30f, 0.999f, 0.001f, 1, 0xFF00FF00u},
        // A negative component marks a corner without a colour.
        {0.5f, -1, 0.5f, 1, 0xFFFFFFFFu},
        {0.5f, 0.5f, -inf, 1, 0xFFFFFFFFu},
        {nan, 0.5f, 0.5f, -0.0001f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vl2::packColour(c.r, c.g, c.b, c.a), c.want) << c.r << " " << c.g << " " << c.b << " " << c.a;
}

}  // namespace
