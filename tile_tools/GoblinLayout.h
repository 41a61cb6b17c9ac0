#pragma once
// The two byte layouts of the hidden "GoblinGeometry" layer: the command's
// (A, vertices flipped in z, no names) and the translator's (B, names and
// texture paths, read back by the import). All fields little-endian.
//
// The decoder checks every count and index against the bytes present before
// anything is built from them, so a damaged or hostile block is refused as a
// whole instead of half-building goblins.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2tile {

// Position, normal, texture coordinate: eight floats, 32 bytes in the file.
struct TileVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};

struct GoblinRecord {
    std::string name;                       // layout B only
    std::string texturePath;                // layout B only
    // Polygons as stored: corner count then that many indices into the whole
    // vertex list (the exporters always write 3 corners).
    std::vector<std::vector<std::uint32_t>> polygons;
};

struct GoblinBlock {
    std::vector<TileVertex> vertices;
    std::vector<GoblinRecord> goblins;
};

std::vector<std::uint8_t> encodeLayoutA(const GoblinBlock& block);
std::vector<std::uint8_t> encodeLayoutB(const GoblinBlock& block);
// Bytes a goblin adds to a layout B block.
std::size_t layoutBGoblinSize(const GoblinRecord& goblin, std::size_t vertexCount);

// Reads a layout B block. False with `error` set (and `out` emptied) when the
// block is shorter than its counts say, has bytes left over, names a vertex
// past the vertex list, holds a polygon of fewer than 3 corners or no
// vertices at all. `consumed` tells how far reading got.
bool decodeLayoutB(const std::uint8_t* data, std::size_t size, GoblinBlock& out, std::string& error,
                   std::size_t* consumed = nullptr);

}  // namespace vl2tile
