#pragma once
// The tile tools' hidden "GoblinGeometry" block, summarised: which of its two
// layouts it has, its vertices and each goblin's triangles. Read here on its
// own, apart from the tools that write it.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vl2::inspect {

// Writes the summary lines (each starting with `indent`); a block that fits
// neither layout is reported as such.
void describeGoblinGeometry(const std::vector<std::uint8_t>& block, const std::string& indent, std::ostream& out);

}  // namespace vl2::inspect
