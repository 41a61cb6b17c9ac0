// libFuzzer target: the bounds probe's model file walk. Whatever the bytes,
// the walk ends (a box or a problem) without reading outside them.
#include "BoundsReader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so any over-read hits the sanitizer.
    std::vector<std::uint8_t> bytes(data, data + size);
    vl2probe::BoundsBox box;
    std::string problem;
    const bool ok = vl2probe::readBoundsBox(bytes.data(), bytes.size(), box, &problem);
    if (ok == !problem.empty()) std::abort();
    if (!ok && box.found) std::abort();
    // Without a bounding volume the box stays zero.
    if (!box.found)
        for (int c = 0; c < 3; ++c)
            if (box.minimum[c] != 0 || box.maximum[c] != 0) std::abort();
    return 0;
}
