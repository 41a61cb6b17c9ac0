#pragma once
// Level-0 meshes for the progressive mesh's tests and benchmark.
#include "mesh_types.h"

#include <cstdint>

namespace vl2::testmesh {

struct GridOptions {
    int nx = 4, ny = 4;          // quads across and down, two triangles each
    float wave = 0;              // height of a sine wave over the grid (0: flat)
    bool faceted = false;        // every corner gets its face's own normal
    std::int32_t material = 1;
};

// A rectangular grid; shared positions, one normal and uv per grid point
// (unless faceted).
RawMesh grid(const GridOptions& options);

// A grid with random heights, several materials, random seams and hard
// edges and a few repeated positions: exercises every branch of the cost.
RawMesh randomMesh(std::uint32_t seed, int nx, int ny);

// Triangles picked at random among few points: non-manifold fans, slivers
// and shared edges of many faces.
RawMesh randomSoup(std::uint32_t seed, int points, int triangles);

} // namespace vl2::testmesh
