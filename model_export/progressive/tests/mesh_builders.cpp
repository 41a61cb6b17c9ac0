/*
 * Builds level-0 RawMesh inputs for the tests: a regular grid, a seeded random grid with seams,
 * hard edges, extra materials and a repeated point, and a seeded random triangle soup. Each
 * builder first fills the positions, normals, uvs and colours tables. It then appends
 * RawTriangles, through addTriangle, whose corners index into those tables. The random builders
 * draw every value from a std::mt19937 seeded by the caller, so within one build the same seed and
 * sizes rebuild the same mesh.
 */
#include "mesh_builders.h"

#include <array>
#include <cmath>
#include <random>

namespace vl2::testmesh {

namespace {

// colour defaults to entry 0 for all three corners.
void addTriangle(RawMesh& raw, std::int32_t material, std::array<std::uint32_t, 3> p, std::array<std::uint32_t, 3> n,
                 std::array<std::uint32_t, 3> uv, std::array<std::uint32_t, 3> colour = {0, 0, 0})
{
    RawTriangle t;
    t.material = material;
    t.position = p;
    t.normal = n;
    t.uv = uv;
    t.colour = colour;
    raw.triangles.push_back(t);
}

} // namespace

// There are (nx + 1) * (ny + 1) points, with point (x, y) at index y * (nx + 1) + x; with nx = 4,
// point (2, 1) is 7. Each quad is split along its (x, y)–(x + 1, y + 1) diagonal. z is wave *
// sin(0.7x) * cos(0.5y), so wave 0 gives a flat grid.
RawMesh grid(const GridOptions& o)
{
    RawMesh raw;
    // A single colour entry, which every corner's default index 0 refers to.
    raw.colours = {0xFFFFFFFFu};
    for (int y = 0; y <= o.ny; ++y)
        for (int x = 0; x <= o.nx; ++x) {
            const float z = o.wave * std::sin(0.7f * x) * std::cos(0.5f * y);
            raw.positions.push_back({float(x), float(y), z});
            raw.uvs.push_back({float(x) / float(o.nx), float(y) / float(o.ny)});
            raw.normals.push_back({0, 0, 1});
        }
    auto at = [&](int x, int y) { return std::uint32_t(y * (o.nx + 1) + x); };
    for (int y = 0; y < o.ny; ++y)
        for (int x = 0; x < o.nx; ++x)
            for (auto t : {std::array<std::uint32_t, 3>{at(x, y), at(x + 1, y), at(x + 1, y + 1)},
                           std::array<std::uint32_t, 3>{at(x, y), at(x + 1, y + 1), at(x, y + 1)}}) {
                std::array<std::uint32_t, 3> n = t;
                // The triangle's normal is the normalised cross product of its two edges, appended
                // as a new entry and shared by all three corners. For (0,0), (1,0), (1,1) on a
                // flat grid, e1 = (1,0,0) and e2 = (1,1,0), giving (0,0,1).
                if (o.faceted) {
                    const auto& a = raw.positions[t[0]];
                    const auto& b = raw.positions[t[1]];
                    const auto& c = raw.positions[t[2]];
                    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                    float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                          nz = e1[0] * e2[1] - e1[1] * e2[0];
                    const float l = std::sqrt(nx * nx + ny * ny + nz * nz);
                    raw.normals.push_back({nx / l, ny / l, nz / l});
                    const auto i = std::uint32_t(raw.normals.size() - 1);
                    n = {i, i, i};
                }
                // The uv indices equal the position indices, so each corner takes its grid point's
                // uv.
                addTriangle(raw, o.material, t, n, t);
            }
    return raw;
}

// Heights are int(unit * 3) * 0.25. Since unit lies in [0, 1), the only heights are 0, 0.25 and
// 0.5.
RawMesh randomMesh(std::uint32_t seed, int nx, int ny)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    RawMesh raw;
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) {
            // Heights on a coarse lattice so that equal costs are common.
            raw.positions.push_back({float(x), float(y), float(int(unit(rng) * 3)) * 0.25f});
            raw.uvs.push_back({float(x) / float(nx), float(y) / float(ny)});
            raw.normals.push_back({0, 0, 1});
        }
    raw.normals.push_back({0, 0.0174f, 0.99985f}); // about one degree off
    raw.normals.push_back({0, 0.7071f, 0.7071f});  // a hard edge
    raw.uvs.push_back({0.5f, 0.5f});               // a seam
    raw.colours = {0xFFFFFFFFu, 0xFF0000FFu};
    // odd is the first of the two extra normals; odd + int(unit * 2) picks either one.
    const std::uint32_t odd = std::uint32_t(raw.normals.size() - 2);
    const std::uint32_t seamUv = std::uint32_t(raw.uvs.size() - 1);
    auto at = [&](int x, int y) { return std::uint32_t(y * (nx + 1) + x); };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            // About 15% of quads get material 2 or 3, since int(unit * 2) is 0 or 1; the rest get
            // 1.
            const std::int32_t material = unit(rng) < 0.15f ? 2 + std::int32_t(unit(rng) * 2) : 1;
            // flip chooses which diagonal splits the quad.
            const bool flip = unit(rng) < 0.5f;
            const std::array<std::array<std::uint32_t, 3>, 2> tris =
                flip ? std::array<std::array<std::uint32_t, 3>, 2>{{{at(x, y), at(x + 1, y), at(x, y + 1)},
                                                                    {at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}}}
                     : std::array<std::array<std::uint32_t, 3>, 2>{{{at(x, y), at(x + 1, y), at(x + 1, y + 1)},
                                                                    {at(x, y), at(x + 1, y + 1), at(x, y + 1)}}};
            for (const auto& t : tris) {
                std::array<std::uint32_t, 3> n = t, uv = t, col = {0, 0, 0};
                // Each corner changes at most one attribute. r < 0.05 picks an off normal,
                // 0.05–0.10 the seam uv, and 0.10–0.12 colour 1; otherwise the corner keeps its
                // grid point's values.
                for (int c = 0; c < 3; ++c) {
                    const float r = unit(rng);
                    if (r < 0.05f)
                        n[c] = odd + std::uint32_t(unit(rng) * 2);
                    else if (r < 0.10f)
                        uv[c] = seamUv;
                    else if (r < 0.12f)
                        col[c] = 1;
                }
                addTriangle(raw, material, t, n, uv, col);
            }
        }
    // A repeated position: the same point entered twice joins one vertex.
    raw.positions.push_back(raw.positions[at(nx / 2, ny / 2)]);
    addTriangle(raw, 1, {std::uint32_t(raw.positions.size() - 1), at(nx / 2 + 1, ny / 2), at(nx / 2, ny / 2 + 1)},
                {0, 0, 0}, {0, 0, 0});
    return raw;
}

// Positions lie on a small lattice: x and y in 0..3 and z in {0, 0.5, 1, 1.5}, so repeats are
// common. pick may choose one point twice, giving degenerate triangles. points must be at least 1,
// because pick's range is 0..points - 1.
RawMesh randomSoup(std::uint32_t seed, int points, int triangles)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, points - 1);
    std::uniform_int_distribution<int> coord(0, 3);
    RawMesh raw;
    for (int i = 0; i < points; ++i)
        raw.positions.push_back({float(coord(rng)), float(coord(rng)), float(coord(rng)) * 0.5f});
    raw.normals = {{0, 0, 1}, {1, 0, 0}};
    raw.uvs = {{0, 0}, {1, 0}};
    raw.colours = {0xFFFFFFFFu};
    for (int t = 0; t < triangles; ++t) {
        std::array<std::uint32_t, 3> p = {std::uint32_t(pick(rng)), std::uint32_t(pick(rng)), std::uint32_t(pick(rng))};
        std::array<std::uint32_t, 3> n = {std::uint32_t(coord(rng) & 1), std::uint32_t(coord(rng) & 1),
                                          std::uint32_t(coord(rng) & 1)};
        // coord / 3 is 1 only when coord is 3, one time in four; the middle corner always uses uv
        // 0.
        std::array<std::uint32_t, 3> uv = {std::uint32_t(coord(rng) / 3), 0, std::uint32_t(coord(rng) / 3)};
        // Material is 2 when coord draws 0, one time in four, and 1 otherwise.
        addTriangle(raw, 1 + (coord(rng) == 0), p, n, uv);
    }
    return raw;
}

} // namespace vl2::testmesh
