#pragma once
// PNG writing for the inspector's image outputs.
#include <cstdint>
#include <string>
#include <vector>

namespace vl2::inspect {

// w x h pixels, red in the low byte, row 0 at the top, as a compressed PNG
// file image. Empty when libpng fails.
std::vector<std::uint8_t> encodePngRgba(int w, int h, const std::vector<std::uint32_t>& px);

// The same written to a file. False (no file left behind) when the file
// cannot be written.
bool writePngRgba(const std::string& path, int w, int h, const std::vector<std::uint32_t>& px);

} // namespace vl2::inspect
