#pragma once
// Blending a span of a layer's pixels into the composite, the arithmetic
// only (the composite decides which spans need it). Every build of these
// bodies (plain, or for wider vector units) gives the same bits: each step
// is exact in whole numbers.
#include "layered_image/WholeNumbers.h"

#include <algorithm>
#include <cstdint>

namespace vl2::blend {

// Blending in whole numbers. With d, s the 8-bit values over 255 and a the
// source alpha times the opacity (A = alpha x opacity, over 255 x 255), every
// mode is d (1 - a) + t a for a per-mode t: s (normal), s d (multiply),
// 1 - (1 - s)(1 - d) (screen), overlay's two halves. T = t x 255^2 is whole,
// so the blend times 255, rounded down as the 8-bit result is, is
// floor((T A + 255 D (65025 - A)) / (255 x 65025)), exactly.
enum class Mode { Normal, Multiply, Screen, Overlay };


// A span of `count` pixels, every pixel worked out.
template <Mode M>
[[gnu::always_inline]] inline void blendSpanBody(std::uint32_t* dst, const std::uint8_t* alpha,
                                                 const std::uint8_t* const* colour, int count, std::uint32_t opacity)
{
    if constexpr (M == Mode::Normal) {
        // T = 255 s: the 255 cancels and 32 bits hold it all; no branches,
        // so the loop vectorises (a = 0 leaves the pixel as it is anyway).
        for (int i = 0; i < count; ++i) {
            const std::uint32_t a = std::uint32_t(alpha[i]) * opacity, p = dst[i];
            std::uint32_t out = std::min<std::uint32_t>(255, (p >> 24) + divide255(a)) << 24;
            const float over = float(std::int32_t(a)), under = float(std::int32_t(65025 - a));
            for (int c = 0; c < 3; ++c) {
                const std::int32_t d = std::int32_t(p >> (8 * c)) & 0xff;
                out |= divide65025(float(std::int32_t(colour[c][i])) * over + float(d) * under) << (8 * c);
            }
            dst[i] = out;
        }
        return;
    }
    // The other modes as D + A (T - 255 D) / (255 x 65025), regrouped per
    // mode into base + floor(f g / (255 x 65025)) with f an 8-bit value and
    // g below 2 x 255 x 65025, so the quotient is at most 255 (see
    // divide16581375). All in 32-bit lanes, so eight pixels go at once.
    constexpr std::int32_t K = 16581375;
    for (int i = 0; i < count; ++i) {
        const std::int32_t a = std::int32_t(alpha[i] * opacity);
        const std::uint32_t p = dst[i];
        std::uint32_t out = p & 0xff000000u;  // only normal adds to the alpha
        for (int c = 0; c < 3; ++c) {
            const std::int32_t d = std::int32_t(p >> (8 * c)) & 0xff, s = colour[c][i];
            std::int32_t base = 0, f, g;
            if constexpr (M == Mode::Multiply) {
                // 255 D 65025 - A D (255 - s) = D (K - A (255 - s))
                f = d;
                g = K - a * (255 - s);
            } else if constexpr (M == Mode::Screen) {
                // T - 255 D = s (255 - d)
                base = d;
                f = 255 - d;
                g = a * s;
            } else {
                // Both halves share K + A (2s - 255): below 128 the sum is
                // d times it; above, with e = 255 - d, K (255 - 2e) + e times it.
                const bool high = d >= 128;
                f = high ? 255 - d : d;
                base = high ? 255 - 2 * f : 0;
                g = K + a * (2 * s - 255);
            }
            out |= std::uint32_t(base + divide16581375(f, g)) << (8 * c);
        }
        dst[i] = out;
    }
}

// The same blend where A = 255 o: a span solid throughout (o the opacity)
// or a layer at full opacity (o the pixel's alpha, PerPixel). The 255
// cancels against the divisor's: normal is floor((s o + d (255 - o)) / 255)
// in whole numbers below 2^16, the other modes floor(x / 65025) with x a
// product of whole numbers below 2^24, exact in floats, so no quotient
// needs a remainder check.
template <Mode M, bool PerPixel>
[[gnu::always_inline]] inline void blendReducedBody(std::uint32_t* dst, const std::uint8_t* alpha,
                                                    const std::uint8_t* const* colour, int count,
                                                    std::uint32_t opacity)
{
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = dst[i];
        const std::uint32_t o = PerPixel ? alpha[i] : opacity;
        if constexpr (M == Mode::Normal) {
            std::uint32_t out = std::min<std::uint32_t>(255, (p >> 24) + o) << 24;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t d = (p >> (8 * c)) & 0xff, s = colour[c][i];
                out |= divide255(s * o + d * (255 - o)) << (8 * c);
            }
            dst[i] = out;
            continue;
        }
        const float of = float(std::int32_t(o));
        std::uint32_t out = p & 0xff000000u;  // only normal adds to the alpha
        for (int c = 0; c < 3; ++c) {
            const std::int32_t d = std::int32_t(p >> (8 * c)) & 0xff, s = colour[c][i];
            std::int32_t base = 0;
            float x;
            if constexpr (M == Mode::Multiply) {
                // d (65025 - o (255 - s)), at most 255^3
                x = float(d) * (65025.0f - float(255 - s) * of);
            } else if constexpr (M == Mode::Screen) {
                // d + (255 - d) s o / 65025, the product at most 255^3
                base = d;
                x = float(255 - d) * float(s) * of;
            } else {
                // f (65025 + o (2s - 255)) with f below 128: at most 127 x 130050
                const bool high = d >= 128;
                const std::int32_t f = high ? 255 - d : d;
                base = high ? 255 - 2 * f : 0;
                x = float(f) * (65025.0f + of * float(2 * s - 255));
            }
            out |= std::uint32_t(base + std::int32_t(divide65025(x))) << (8 * c);
        }
        dst[i] = out;
    }
}

}  // namespace vl2::blend
