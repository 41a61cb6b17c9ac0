// Small helpers shared by the progressive mesh's stages: float bits and
// hashing, vector arithmetic, and the little-endian writers of VARY.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vl2 {
namespace {

constexpr float kNoCost = 3.4028235e38f;

inline std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Equal floats hash alike: -0 and +0 compare equal, so both hash as +0.
inline std::uint32_t hashBits(float f) { return f == 0.0f ? 0u : bitsOf(f); }

inline std::size_t mix(std::size_t h, std::uint32_t v)
{
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

inline void crossOf(const float* a, const float* b, const float* c, float out[3])
{
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = e1[1] * e2[2] - e1[2] * e2[1];
    out[1] = e1[2] * e2[0] - e1[0] * e2[2];
    out[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

inline float lengthOf(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

inline float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline bool sameNormal(const float a[3], const float b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
inline bool sameUv(const float a[2], const float b[2]) { return a[0] == b[0] && a[1] == b[1]; }

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
inline void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void putF32(std::vector<std::uint8_t>& out, float f) { putU32(out, bitsOf(f)); }


} // namespace
} // namespace vl2
