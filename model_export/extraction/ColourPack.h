#pragma once
// A face-corner colour as the model file stores it, kept apart so that its
// conversions can be checked on their own.
#include <cstdint>

namespace vl2 {

// 0xAARRGGBB with each channel clamped to 0..1; NaN counts as 0 (a plain
// cast of it is undefined). Corners without a colour come from the host with
// negative components and are opaque white.
inline std::uint32_t packColour(float r, float g, float b, float a) {
    if (r < 0 || g < 0 || b < 0 || a < 0) return 0xFFFFFFFFu;
    auto byte = [](float f) -> std::uint32_t {
        if (!(f > 0.0f)) return 0;
        if (f >= 1.0f) return 255;
        return static_cast<std::uint32_t>(f * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace vl2
