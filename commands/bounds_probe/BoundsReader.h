#pragma once
// The bounding box a model file stores in its bounding-volume chunk (BNDV in
// the DTRM form): eight corners, of which the first is the minimum and the
// seventh the maximum.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl2probe {

struct BoundsBox {
    float centre[3] = {0, 0, 0};
    float halfExtents[3] = {0, 0, 0};
    float minimum[3] = {0, 0, 0};
    float maximum[3] = {0, 0, 0};
    float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool found = false;  // a BNDV chunk was read; otherwise all zero
};

// Reads the box from a whole model file's bytes. A model without the form or
// the chunk gives a zero box; false with *problem set when the file is
// malformed.
bool readBoundsBox(const std::uint8_t* data, std::size_t size, BoundsBox& box, std::string* problem);

}  // namespace vl2probe
