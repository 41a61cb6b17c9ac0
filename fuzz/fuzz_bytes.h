#pragma once
// A fuzz input read front to back. Past the end every byte reads as zero, so
// a short input is a small case rather than an error.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vl2fuzz {

class Bytes {
public:
    Bytes(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    unsigned byte() { return i_ < n_ ? d_[i_++] : 0u; }
    unsigned below(unsigned n) { return n ? byte() % n : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v = v << 8 | byte();
        return v;
    }
    // Any bit pattern: NaNs, infinities, denormals included.
    float rawFloat() {
        const std::uint32_t v = u32();
        float x;
        std::memcpy(&x, &v, sizeof x);
        return x;
    }
    double rawDouble() {
        const std::uint64_t hi = u32();  // read first, whatever the compiler's order of operands
        const std::uint64_t v = hi << 32 | u32();
        double x;
        std::memcpy(&x, &v, sizeof x);
        return x;
    }

private:
    const std::uint8_t* d_;
    std::size_t n_, i_ = 0;
};

}  // namespace vl2fuzz
