#pragma once
// Per-mesh bounds records (BSRM): a mesh's level 0 reduced to positions,
// normals and triangles, its box and sphere, and a uniform grid listing the
// triangles that touch each cell, so the game can pick triangles near a point
// without walking the whole mesh.
#include "mesh_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

class ChunkWriter;

// What a bounds record holds besides its names: three indices per triangle
// in both index lists.
struct BoundsGeometry {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::uint32_t> positionIndices;
    std::vector<std::uint32_t> normalIndices;
};

// Level 0's tables and the corners' position and normal indices.
BoundsGeometry boundsGeometryOf(const RawMesh& raw);

// Triangle numbers per cell, x varying fastest, then y, then z.
struct CellGrid {
    int nx = 1, ny = 1, nz = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    bool tooLarge = false;  // the lists would have exceeded the entry limit
};

// Every cell list together may hold at most this many entries: triangles that
// span most of the box land in nearly every cell, and the lists then grow
// with cells x triangles.
constexpr std::size_t kMaxCellEntries = std::size_t(1) << 25;

// Box of the positions; all zero without positions.
void positionBounds(const std::vector<std::array<float, 3>>& positions, float minimum[3], float maximum[3]);

// Whether the triangle touches the closed box (centre, half sizes): the
// separating-axis test over the box's three axes, the triangle's normal and
// the nine edge-axis cross products. Exact up to a relative 1e-9 that it
// allows in favour of touching.
bool triangleOverlapsBox(const double centre[3], const double half[3], const double a[3], const double b[3],
                         const double c[3]);

// The grid of a mesh: splits towards ten triangles per cell, assigns with
// the cells enlarged by 1 % about their centres, and refines while the
// average over non-empty cells stays above ten (at most three more passes).
// Each triangle is tested only against the cells its own box reaches.
// Every index must lie within the positions (the record writer checks).
CellGrid subdivideTriangles(const std::vector<std::array<float, 3>>& positions,
                            const std::vector<std::uint32_t>& positionIndices,
                            std::size_t maxEntries = kMaxCellEntries);

// The same grid by testing every cell against every triangle in every pass:
// the reference the fast assignment is held to.
CellGrid subdivideTrianglesLiteral(const std::vector<std::array<float, 3>>& positions,
                                   const std::vector<std::uint32_t>& positionIndices,
                                   std::size_t maxEntries = kMaxCellEntries);

// One BSRM form. `value` is 1 for a mesh, 0 for a goblin group. Returns
// false, writing nothing, when the geometry cannot be stored in 16-bit
// indices or its grid cannot be built (both logged on channel 2).
bool writeBoundsRecord(ChunkWriter& out, const std::string& name, const std::string& parentName,
                       const BoundsGeometry& geometry, std::int32_t value);

// One record per mesh of the list, in list order; meshes whose level 0 could
// not be built get none.
void writeMeshBounds(ChunkWriter& out, const std::vector<OutputMeshPtr>& meshes);

}  // namespace vl2
