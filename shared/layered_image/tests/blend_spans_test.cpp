// The reduced blends (a solid span, or a layer at full opacity) against the
// general one they stand in for, over every destination, source and
// opacity or alpha: the same bits.
#include "layered_image/BlendSpans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using vl2::blend::Mode;

template <Mode M>
void checkReducedAgainstGeneral(const char* name)
{
    // One span per destination value d, every source value s along it: red
    // pairs d with s, green and blue pair other values, and the destination
    // alpha varies so that normal's sum reaches its cap.
    constexpr int n = 256;
    std::vector<std::uint8_t> colour[3], solid(n, 255), varying(n);
    for (auto& c : colour)
        c.resize(n);
    std::vector<std::uint32_t> dst(n), general(n), reduced(n);
    std::size_t wrong = 0;
    for (int o = 0; o < 256; ++o)
        for (int d = 0; d < 256; ++d) {
            for (int s = 0; s < n; ++s) {
                colour[0][s] = std::uint8_t(s);
                colour[1][s] = std::uint8_t(s ^ 0x5a);
                colour[2][s] = std::uint8_t(255 - s);
                varying[s] = std::uint8_t(o);
                dst[s] = std::uint32_t(d) | std::uint32_t(255 - d) << 8 | std::uint32_t(d ^ 0xa5) << 16 |
                         std::uint32_t((d * 7 + s) & 255) << 24;
            }
            const std::uint8_t* planes[3] = {colour[0].data(), colour[1].data(), colour[2].data()};
            // Solid source at opacity o.
            general = dst;
            reduced = dst;
            vl2::blend::blendSpanBody<M>(general.data(), solid.data(), planes, n, std::uint32_t(o));
            vl2::blend::blendReducedBody<M, false>(reduced.data(), solid.data(), planes, n, std::uint32_t(o));
            wrong += general != reduced;
            // Source alpha o at full opacity.
            general = dst;
            reduced = dst;
            vl2::blend::blendSpanBody<M>(general.data(), varying.data(), planes, n, 255);
            vl2::blend::blendReducedBody<M, true>(reduced.data(), varying.data(), planes, n, 255);
            wrong += general != reduced;
        }
    EXPECT_EQ(wrong, 0u) << name;
}

}  // namespace

TEST(BlendSpans, ReducedBlendsGiveTheGeneralBlendsBitsForEveryValue)
{
    checkReducedAgainstGeneral<Mode::Normal>("normal");
    checkReducedAgainstGeneral<Mode::Multiply>("multiply");
    checkReducedAgainstGeneral<Mode::Screen>("screen");
    checkReducedAgainstGeneral<Mode::Overlay>("overlay");
}
