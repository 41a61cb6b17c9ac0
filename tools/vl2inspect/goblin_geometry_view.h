#pragma once
// The tile tools' hidden "GoblinGeometry" block, summarised: which of its two
// layouts it has, its vertices and each goblin's triangles. Read here on its
// own, apart from the tools that write it.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vl2::inspect {

// The block's geometry: eight floats a vertex (position, normal, u, v, the
// position in tile units) and triangles (polygons fanned) over all goblins.
struct GoblinGeometry {
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    // The translator's layout keeps z as it is; the command's stores 1 - z,
    // which is the tile picture's v.
    bool translatorLayout = false;
};

// Reads either layout; false when the block fits neither or an index lies
// past the vertices.
bool readGoblinGeometry(const std::vector<std::uint8_t>& block, GoblinGeometry& out);

// Writes the summary lines (each starting with `indent`); a block that fits
// neither layout is reported as such.
void describeGoblinGeometry(const std::vector<std::uint8_t>& block, const std::string& indent, std::ostream& out);

}  // namespace vl2::inspect
