// libFuzzer target: the tile import's goblin block decoder and vl2inspect's
// summary of the same bytes. Whatever the bytes, the decoder either refuses
// them or gives goblins whose every index names a vertex, and encoding the
// result gives back exactly the input; the summary then agrees with it.
#include "GoblinLayout.h"
#include "goblin_geometry_view.h"

#include <cstdlib>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so any over-read hits the sanitizer.
    std::vector<std::uint8_t> bytes(data, data + size);
    vl2tile::GoblinBlock block;
    std::string error;
    std::size_t consumed = 0;
    const bool ok = vl2tile::decodeLayoutB(bytes.data(), bytes.size(), block, error, &consumed);
    std::ostringstream summary;
    vl2::inspect::describeGoblinGeometry(bytes, "", summary);
    if (consumed > size) std::abort();
    if (!ok) {
        if (error.empty() || !block.vertices.empty() || !block.goblins.empty()) std::abort();
        return 0;
    }
    if (block.vertices.empty() || consumed != size) std::abort();
    for (const auto& g : block.goblins)
        for (const auto& p : g.polygons) {
            if (p.size() < 3) std::abort();
            for (std::uint32_t i : p)
                if (i >= block.vertices.size()) std::abort();
        }
    if (vl2tile::encodeLayoutB(block) != bytes) std::abort();
    const std::string head = "goblin geometry (translator layout): " + std::to_string(block.vertices.size()) +
                             " vertices, " + std::to_string(block.goblins.size()) + " goblins\n";
    if (summary.str().compare(0, head.size(), head) != 0) std::abort();
    return 0;
}
