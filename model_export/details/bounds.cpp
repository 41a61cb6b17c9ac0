/*
 * Builds and writes a bounds record per mesh: its position and normal tables with per-corner
 * indices, its box and bounding sphere, and a uniform grid listing, for each cell, the triangles
 * that touch it. The grid is shaped by halving the longest cell side until there are about ten
 * triangles per cell. Triangles are then assigned to cells with an exact box-triangle overlap
 * test, either cell by cell or triangle by triangle, with both paths producing identical lists.
 * Refinement continues while non-empty cells average more than ten triangles, and stops early if
 * the total entries would exceed a limit. writeBoundsRecord validates everything before writing
 * any chunk, so a refused record leaves the output untouched.
 */
#include "bounds.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <algorithm>
#include <cmath>

namespace vl2 {

namespace {

// Target triangles per cell, used both for the first split count and as the refinement threshold
// on the average of non-empty cells.
constexpr int kTrianglesPerCell = 10;
// Upper bound on refinement passes after the first grid; each pass doubles one axis, so the cell
// count grows at most eightfold.
constexpr int kRefinements = 3;
// Each cell is tested 1 % larger than it is, so a triangle lying on a cell
// face belongs to both cells it touches.
constexpr double kEnlarge = 1.01;
// Largest table or triangle count a 16-bit index can address: numbers 0 to 65535.
constexpr std::size_t kMaxEntries16 = 65536;
// Relative allowance for rounding in the overlap test (see there).
constexpr double kTouch = 1e-9;

// Grid being shaped: the origin, the size of one cell and the number of cells per axis; size times
// count always equals the mesh box.
struct GridShape {
    double minimum[3] = {0, 0, 0};
    double size[3] = {0, 0, 0};
    int count[3] = {1, 1, 1};

    // Halves the cell along its longest side, preferring x and then y on ties. Sides 4, 2, 1 split
    // x to 2, 2, 1, then x again to 1, 2, 1, then y.
    void split() {
        int axis = 2;
        if (size[0] >= size[1] && size[0] >= size[2]) axis = 0;
        else if (size[1] >= size[0] && size[1] >= size[2]) axis = 1;
        size[axis] /= 2;
        count[axis] *= 2;
    }
    std::size_t cellCount() const { return std::size_t(count[0]) * std::size_t(count[1]) * std::size_t(count[2]); }
    // The enlarged box of one cell as centre and half sizes.
    void cellBox(const int index[3], double centre[3], double half[3]) const {
        for (int a = 0; a < 3; ++a) {
            // Cell i spans [minimum + i*size, minimum + (i+1)*size]; with minimum 0, size 2 and
            // index 1 the centre is 3 and the enlarged half size is 1.01.
            centre[a] = minimum[a] + index[a] * size[a] + size[a] / 2;
            half[a] = size[a] / 2 * kEnlarge;
        }
    }
};

// Corners as doubles, three per triangle, so both assignments test exactly
// the same numbers.
struct Corners {
    std::vector<double> xyz;  // 9 per triangle
    std::size_t triangles = 0;
    // Corner k (0 to 2) of triangle t, as a pointer to its x, y and z.
    const double* corner(std::size_t t, int k) const { return &xyz[9 * t + 3 * std::size_t(k)]; }
};

// Copies each triangle's corner positions out of the shared table; every index must lie within
// positions, and a trailing count short of three indices is dropped.
Corners cornersOf(const std::vector<std::array<float, 3>>& positions, const std::vector<std::uint32_t>& indices) {
    Corners c;
    c.triangles = indices.size() / 3;
    c.xyz.resize(9 * c.triangles);
    for (std::size_t i = 0; i < 3 * c.triangles; ++i)
        for (int a = 0; a < 3; ++a) c.xyz[3 * i + std::size_t(a)] = positions[indices[i]][std::size_t(a)];
    return c;
}

GridShape initialShape(const std::vector<std::array<float, 3>>& positions, std::size_t triangles) {
    float lo[3], hi[3];
    positionBounds(positions, lo, hi);
    GridShape g;
    for (int a = 0; a < 3; ++a) {
        g.minimum[a] = lo[a];
        g.size[a] = double(hi[a]) - double(lo[a]);
    }
    // Splits double the cell count until it reaches the target: 100 triangles give a target of 10,
    // and k runs 1, 2, 4, 8, so four splits make 16 cells.
    const std::size_t target = triangles / kTrianglesPerCell;
    for (std::size_t k = 1; k < target; k *= 2) g.split();
    return g;
}

// Mean list length over non-empty cells only, so empty space does not hide crowded cells; zero
// when every cell is empty.
double score(const CellGrid& grid) {
    std::size_t entries = 0, filled = 0;
    for (const auto& cell : grid.cells) {
        entries += cell.size();
        if (!cell.empty()) ++filled;
    }
    return filled == 0 ? 0.0 : double(entries) / double(filled);
}

using AssignFn = CellGrid (*)(const GridShape&, const Corners&, std::size_t maxEntries);

CellGrid emptyGrid(const GridShape& g) {
    CellGrid grid;
    grid.nx = g.count[0];
    grid.ny = g.count[1];
    grid.nz = g.count[2];
    grid.cells.resize(g.cellCount());
    return grid;
}

// Reference assignment: every cell against every triangle. Cells are walked x fastest, so `at`
// equals z*nx*ny + y*nx + x, matching the fast path. On passing the limit it returns the partial
// grid marked too large.
CellGrid assignLiteral(const GridShape& g, const Corners& corners, std::size_t maxEntries) {
    CellGrid grid = emptyGrid(g);
    std::size_t entries = 0;
    std::size_t at = 0;
    int index[3];
    for (index[2] = 0; index[2] < g.count[2]; ++index[2])
        for (index[1] = 0; index[1] < g.count[1]; ++index[1])
            for (index[0] = 0; index[0] < g.count[0]; ++index[0], ++at) {
                double centre[3], half[3];
                g.cellBox(index, centre, half);
                for (std::size_t t = 0; t < corners.triangles; ++t)
                    if (triangleOverlapsBox(centre, half, corners.corner(t, 0), corners.corner(t, 1),
                                            corners.corner(t, 2))) {
                        if (++entries > maxEntries) {
                            grid.tooLarge = true;
                            return grid;
                        }
                        grid.cells[at].push_back(std::uint32_t(t));
                    }
            }
    return grid;
}

// First and last cell on one axis whose enlarged box can reach [lo, hi]. The
// range errs on the wide side; the exact test decides.
void cellRange(const GridShape& g, int axis, double lo, double hi, int& first, int& last) {
    const int n = g.count[axis];
    first = 0;
    last = n - 1;
    const double s = g.size[axis];
    if (!(s > 0) || !std::isfinite(s)) return;  // flat axis: every cell sits on the same plane
    const double slack = (kEnlarge - 1) / 2 + 1e-3;  // wider than the test's touch allowance
    const double from = std::ceil((lo - g.minimum[axis]) / s - 1 - slack);
    const double to = std::floor((hi - g.minimum[axis]) / s + slack);
    // Clamped so a triangle entirely past either end gives first > last and the loops below visit
    // nothing.
    if (from > first) first = from >= n ? n : int(from);
    if (to < last) last = to < -1 ? -1 : int(to);
}

// Fast assignment: each triangle is tested only within the cell range its own box reaches, using
// the same overlap test and enlarged boxes as the literal path.
CellGrid assignByReach(const GridShape& g, const Corners& corners, std::size_t maxEntries) {
    CellGrid grid = emptyGrid(g);
    std::size_t entries = 0;
    const std::size_t nx = std::size_t(g.count[0]), nxy = nx * std::size_t(g.count[1]);
    for (std::size_t t = 0; t < corners.triangles; ++t) {
        const double* a = corners.corner(t, 0);
        const double* b = corners.corner(t, 1);
        const double* c = corners.corner(t, 2);
        int first[3], last[3];
        for (int k = 0; k < 3; ++k) {
            const double lo = std::min({a[k], b[k], c[k]}), hi = std::max({a[k], b[k], c[k]});
            cellRange(g, k, lo, hi, first[k], last[k]);
        }
        // Triangles are visited in order, so every cell's list stays in
        // triangle order as the literal assignment builds it.
        int index[3];
        for (index[2] = first[2]; index[2] <= last[2]; ++index[2])
            for (index[1] = first[1]; index[1] <= last[1]; ++index[1])
                for (index[0] = first[0]; index[0] <= last[0]; ++index[0]) {
                    double centre[3], half[3];
                    g.cellBox(index, centre, half);
                    if (!triangleOverlapsBox(centre, half, a, b, c)) continue;
                    if (++entries > maxEntries) {
                        grid.tooLarge = true;
                        return grid;
                    }
                    // Same x-fastest layout as CellGrid and assignLiteral.
                    grid.cells[std::size_t(index[2]) * nxy + std::size_t(index[1]) * nx + std::size_t(index[0])]
                        .push_back(std::uint32_t(t));
                }
    }
    return grid;
}

// An initial grid that is already too large is returned as is, with tooLarge set for the caller.
CellGrid subdivide(const std::vector<std::array<float, 3>>& positions, const std::vector<std::uint32_t>& indices,
                   AssignFn assign, std::size_t maxEntries) {
    const Corners corners = cornersOf(positions, indices);
    GridShape shape = initialShape(positions, corners.triangles);
    CellGrid grid = assign(shape, corners, maxEntries);
    for (int pass = 0; pass < kRefinements && !grid.tooLarge && score(grid) > kTrianglesPerCell; ++pass) {
        // Each pass halves one axis only, doubling the cell count once.
        shape.split();
        CellGrid finer = assign(shape, corners, maxEntries);
        if (finer.tooLarge) {
            // Finer cells would only repeat the same large triangles more
            // often; the coarser grid is complete and is kept.
            logMessage(1, "spatial subdivision stops at %d x %d x %d cells: finer cells would list too many triangles\n",
                       grid.nx, grid.ny, grid.nz);
            break;
        }
        // A finer grid within the limit replaces the coarser one even if its average is still
        // above the target; the loop condition then decides on another pass.
        grid = std::move(finer);
    }
    return grid;
}

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double a[3], const double b[3], double r[3]) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

bool writeFloats(ChunkWriter& out, const float* values, int n) {
    bool ok = true;
    // The write comes first in the expression, so a failed write does not skip the remaining
    // values.
    for (int i = 0; i < n; ++i) ok = out.writeFloat(values[i]) && ok;
    return ok;
}

void writeIndices(ChunkWriter& out, const std::vector<std::uint32_t>& indices) {
    // Narrowed to 16 bits, then written as a 32-bit count followed by the values.
    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    out.writeUInt32(std::uint32_t(narrow.size()));
    if (!narrow.empty()) out.writeBytes(narrow.data(), sizeof(std::uint16_t), narrow.size());
}

void writeTable(ChunkWriter& out, const std::vector<std::array<float, 3>>& table) {
    out.writeUInt32(std::uint32_t(table.size()));
    for (const auto& v : table) writeFloats(out, v.data(), 3);
}

}  // namespace

void positionBounds(const std::vector<std::array<float, 3>>& positions, float minimum[3], float maximum[3]) {
    // Seeded from the first position rather than from infinities, so an empty list yields an
    // all-zero box.
    for (int a = 0; a < 3; ++a) minimum[a] = maximum[a] = 0.0f;
    if (positions.empty()) return;
    for (int a = 0; a < 3; ++a) minimum[a] = maximum[a] = positions[0][std::size_t(a)];
    for (const auto& p : positions)
        for (int a = 0; a < 3; ++a) {
            minimum[a] = std::min(minimum[a], p[std::size_t(a)]);
            maximum[a] = std::max(maximum[a], p[std::size_t(a)]);
        }
}

bool triangleOverlapsBox(const double centre[3], const double half[3], const double a[3], const double b[3],
                         const double c[3]) {
    // Corners are shifted so the box centre is the origin; extent is the largest coordinate
    // magnitude per axis and scales the rounding allowance.
    double v[3][3], extent[3];
    for (int k = 0; k < 3; ++k) {
        v[0][k] = a[k] - centre[k];
        v[1][k] = b[k] - centre[k];
        v[2][k] = c[k] - centre[k];
        extent[k] = std::max({std::fabs(v[0][k]), std::fabs(v[1][k]), std::fabs(v[2][k])});
    }
    // Touching counts as overlapping: a triangle that meets a cell only at its
    // boundary is kept, whatever way rounding would have gone, so no triangle
    // that reaches a cell is ever left out of it.
    auto beyond = [](double lo, double hi, double r, double scale) {
        // The interval [lo, hi] must miss [-r, r] by more than a relative allowance: r 1 and scale
        // 3 give limit 1 + 4e-9. A zero axis, from a zero-length edge or a flat triangle, projects
        // everything to 0 and so never rejects.
        const double limit = r + kTouch * (r + scale);
        return lo > limit || hi < -limit;
    };
    // The box's own axes first: they reject nearly every pair cheaply.
    for (int k = 0; k < 3; ++k)
        if (beyond(std::min({v[0][k], v[1][k], v[2][k]}), std::max({v[0][k], v[1][k], v[2][k]}), half[k], extent[k]))
            return false;
    double edge[3][3];
    for (int k = 0; k < 3; ++k) {
        edge[0][k] = v[1][k] - v[0][k];
        edge[1][k] = v[2][k] - v[1][k];
        edge[2][k] = v[0][k] - v[2][k];
    }
    auto radius = [&](const double axis[3]) {
        return half[0] * std::fabs(axis[0]) + half[1] * std::fabs(axis[1]) + half[2] * std::fabs(axis[2]);
    };
    auto scale = [&](const double axis[3]) {
        return extent[0] * std::fabs(axis[0]) + extent[1] * std::fabs(axis[1]) + extent[2] * std::fabs(axis[2]);
    };
    // Cross products of the edges with the box's axes.
    for (const auto& e : edge)
        for (int axisIndex = 0; axisIndex < 3; ++axisIndex) {
            double unit[3] = {0, 0, 0};
            unit[axisIndex] = 1;
            double axis[3];
            cross(unit, e, axis);
            const double p0 = dot(axis, v[0]), p1 = dot(axis, v[1]), p2 = dot(axis, v[2]);
            if (beyond(std::min({p0, p1, p2}), std::max({p0, p1, p2}), radius(axis), scale(axis))) return false;
        }
    // The triangle's plane against the box: the box's projection on the
    // normal must reach the plane.
    double normal[3];
    cross(edge[0], edge[1], normal);
    const double d = dot(normal, v[0]);
    // Both ends of the triangle's interval on its own normal are d, since all three corners lie in
    // the plane.
    return !beyond(d, d, radius(normal), scale(normal));
}

BoundsGeometry boundsGeometryOf(const RawMesh& raw) {
    BoundsGeometry g;
    g.positions = raw.positions;
    g.normals = raw.normals;
    // Three corners per triangle, flattened into parallel position and normal index lists.
    g.positionIndices.reserve(3 * raw.triangles.size());
    g.normalIndices.reserve(3 * raw.triangles.size());
    for (const RawTriangle& t : raw.triangles)
        for (int k = 0; k < 3; ++k) {
            g.positionIndices.push_back(t.position[std::size_t(k)]);
            g.normalIndices.push_back(t.normal[std::size_t(k)]);
        }
    return g;
}

CellGrid subdivideTriangles(const std::vector<std::array<float, 3>>& positions,
                            const std::vector<std::uint32_t>& positionIndices, std::size_t maxEntries) {
    return subdivide(positions, positionIndices, assignByReach, maxEntries);
}

CellGrid subdivideTrianglesLiteral(const std::vector<std::array<float, 3>>& positions,
                                   const std::vector<std::uint32_t>& positionIndices, std::size_t maxEntries) {
    return subdivide(positions, positionIndices, assignLiteral, maxEntries);
}

bool writeBoundsRecord(ChunkWriter& out, const std::string& name, const std::string& parentName,
                       const BoundsGeometry& geometry, std::int32_t value) {
    const std::size_t triangles = geometry.positionIndices.size() / 3;
    // The record stores 16-bit indices and triangle numbers; wrapped numbers
    // would point the game at the wrong triangles.
    if (geometry.positions.size() > kMaxEntries16 || geometry.normals.size() > kMaxEntries16 ||
        triangles > kMaxEntries16) {
        logMessage(2, "bounds of %s not written: %zu positions, %zu normals and %zu triangles exceed the 65536 a bounds record can index\n",
                   name.c_str(), geometry.positions.size(), geometry.normals.size(), triangles);
        return false;
    }
    // Lists must pair one normal with each position index and hold whole triangles; every index
    // must fall inside its table.
    bool consistent = geometry.normalIndices.size() == geometry.positionIndices.size() &&
                      geometry.positionIndices.size() % 3 == 0;
    for (std::uint32_t i : geometry.positionIndices) consistent = consistent && i < geometry.positions.size();
    for (std::uint32_t i : geometry.normalIndices) consistent = consistent && i < geometry.normals.size();
    if (!consistent) {
        logMessage(2, "bounds of %s not written: its triangles refer outside its tables\n", name.c_str());
        return false;
    }
    for (const auto& p : geometry.positions)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            // No box or grid can be built around it.
            logMessage(2, "bounds of %s not written: a position is not a finite number\n", name.c_str());
            return false;
        }
    // Built only after the checks, because the grid reads positions through the indices and needs
    // finite coordinates.
    const CellGrid grid = subdivideTriangles(geometry.positions, geometry.positionIndices);
    if (grid.tooLarge) {
        logMessage(2, "bounds of %s not written: its triangles span too many cells of the spatial subdivision\n",
                   name.c_str());
        return false;
    }

    float minimum[3], maximum[3];
    positionBounds(geometry.positions, minimum, maximum);
    float sphere[4];
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        sphere[a] = (minimum[a] + maximum[a]) / 2;
        // The sphere is centred on the box, with radius half its diagonal: min (0,0,0) and max
        // (2,4,4) give centre (1,2,2) and radius 3.
        const double half = (double(maximum[a]) - double(minimum[a])) / 2;
        squared += half * half;
    }
    sphere[3] = float(std::sqrt(squared));

    // Chunk order within the form: names and value, box, sphere, positions, normals, then the
    // grid.
    out.beginForm(fourCC("BSRM"));
    out.beginNrml(fourCC("DESC"), 1000);
    out.writeString(name);
    out.writeString(parentName);
    out.writeInt32(value);
    out.endChunk();

    out.beginNrml(fourCC("BBOX"), 1000);
    writeFloats(out, minimum, 3);
    writeFloats(out, maximum, 3);
    out.endChunk();

    out.beginNrml(fourCC("BSPH"), 1000);
    writeFloats(out, sphere, 4);
    out.endChunk();

    out.beginNrml(fourCC("TRIS"), 1000);
    writeTable(out, geometry.positions);
    writeIndices(out, geometry.positionIndices);
    out.endChunk();

    out.beginNrml(fourCC("VNRM"), 1000);
    writeTable(out, geometry.normals);
    writeIndices(out, geometry.normalIndices);
    out.endChunk();

    out.beginNrml(fourCC("SSUB"), 1000);
    out.writeUInt32(std::uint32_t(grid.nx));
    out.writeUInt32(std::uint32_t(grid.ny));
    out.writeUInt32(std::uint32_t(grid.nz));
    // Each cell is written as a count followed by its triangle numbers, in x-fastest cell order.
    for (const auto& cell : grid.cells) writeIndices(out, cell);
    out.endChunk();
    out.endChunk();  // BSRM
    return true;
}

void writeMeshBounds(ChunkWriter& out, const std::vector<OutputMeshPtr>& meshes) {
    for (const OutputMeshPtr& mesh : meshes) {
        if (!mesh || mesh->levels.empty() || !mesh->levels[0]) continue;  // level 0 was not built
        // A refused record is logged inside writeBoundsRecord; the loop goes on with the next
        // mesh.
        writeBoundsRecord(out, mesh->name, mesh->parentName, boundsGeometryOf(*mesh->levels[0]), 1);
    }
}

}  // namespace vl2
