// Bounds records and their spatial grid: records written to a file and read
// back with the inspector's reader, and the grid held against a brute-force
// assignment that clips every triangle against every cell.
#include "bounds.h"

#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>
#include <runlog/RunLog.h>
#include <vl2test/run_log_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vl2::BoundsGeometry;
using vl2::CellGrid;
using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using P = std::array<float, 3>;

using vl2test::channel;

using vl2test::numbers;

// Turns the SSUB "cells" field into one index list per cell, in file order, so whole grids can be
// compared with EXPECT_EQ.
std::vector<std::vector<std::uint32_t>> cellsOf(const Chunk& ssub) {
    std::vector<std::vector<std::uint32_t>> r;
    for (const Value& cell : ssub.field("cells")->items()) {
        r.emplace_back();
        for (const Value& t : cell.items()) r.back().push_back(std::uint32_t(t.asInt()));
    }
    return r;
}

// Small triangles (one normal each) with their first corners at the points.
BoundsGeometry smallTriangles(const std::vector<P>& at, float size = 0.1f) {
    // Each point p adds positions p, p + size on x and p + size on y and one normal, so triangle t
    // uses positions 3t to 3t+2 and normal t; two points give 6 positions, 2 normals and 6 entries
    // in each index list.
    BoundsGeometry g;
    for (const P& p : at) {
        const std::uint32_t base = std::uint32_t(g.positions.size());
        g.positions.push_back(p);
        g.positions.push_back({p[0] + size, p[1], p[2]});
        g.positions.push_back({p[0], p[1] + size, p[2]});
        g.normals.push_back({0, 0, 1});
        for (std::uint32_t k = 0; k < 3; ++k) {
            g.positionIndices.push_back(base + k);
            g.normalIndices.push_back(std::uint32_t(g.normals.size() - 1));
        }
    }
    return g;
}

// Each test writes a DTRM form into a temporary file named after the process id and reads it back
// with readChunkFile. SetUp clears the log and silences its echo so channel() sees only this
// test's messages; TearDown removes the file and restores the echo to stdout.
class BoundsRecord : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing::TempDir() + "bounds_" + std::to_string(getpid()) + ".vlm";
        vl2::resetLog();
        vl2::runLog().setEchoStream(nullptr);
    }
    void TearDown() override {
        std::remove(path.c_str());
        vl2::runLog().setEchoStream(stdout);
    }
    // Open and close failures are EXPECTs, not ASSERTs, so the file is still read back and its
    // problems reported.
    ChunkFile write(const std::function<void(vl2::ChunkWriter&)>& body) {
        vl2::ChunkWriter w;
        EXPECT_TRUE(w.openFile(path));
        w.beginForm(vl2::fourCC("DTRM"));
        body(w);
        w.endChunk();
        EXPECT_TRUE(w.closeFile());
        return vl2::chunkread::readChunkFile(path);
    }
    // Keeps writeBoundsRecord's result in written, so a refused mesh can be told from one written
    // and then lost.
    ChunkFile record(const BoundsGeometry& g, std::int32_t value = 1) {
        return write([&](vl2::ChunkWriter& w) { written = vl2::writeBoundsRecord(w, "hull_mesh", "Root", g, value); });
    }
    std::string path;
    bool written = false;
};

// Nine triangles, fewer than ten per cell, make no split, so one cell holds all of them.
TEST_F(BoundsRecord, NineTrianglesShareOneCellAndTheRecordReadsBack) {
    std::vector<P> at;
    for (int i = 0; i < 9; ++i) at.push_back({float(i), float(i % 3), -float(i) / 2});
    const BoundsGeometry g = smallTriangles(at);
    const ChunkFile f = record(g, 0);
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_TRUE(written);
    const Chunk* bsrm = f.find("DTRM/BSRM");
    ASSERT_NE(bsrm, nullptr);
    std::vector<std::string> names;
    for (const Chunk& c : bsrm->children) {
        names.push_back(c.name);
        EXPECT_EQ(c.kind, vl2::chunkread::ChunkKind::Nrml);
        EXPECT_EQ(c.version, 1000u);
    }
    // Six Nrml children in this order, each version 1000.
    EXPECT_EQ(names, (std::vector<std::string>{"DESC", "BBOX", "BSPH", "TRIS", "VNRM", "SSUB"}));
    EXPECT_EQ(bsrm->child("DESC")->field("name")->asString(), "hull_mesh");
    EXPECT_EQ(bsrm->child("DESC")->field("parent")->asString(), "Root");
    EXPECT_EQ(bsrm->child("DESC")->field("value")->asInt(), 0);
    // The box runs x 0 to 8.1 (i = 8 plus the 0.1 of a triangle), y 0 to 2.1 and z -4 (i = 8) to
    // 0.
    EXPECT_EQ(numbers(bsrm->child("BBOX")->field("min")), (std::vector<double>{0, 0, -4}));
    EXPECT_NEAR(bsrm->child("BBOX")->field("max")->items()[0].asDouble(), 8.1, 1e-6);
    EXPECT_NEAR(bsrm->child("BBOX")->field("max")->items()[1].asDouble(), 2.1, 1e-6);
    EXPECT_EQ(bsrm->child("BBOX")->field("max")->items()[2].asDouble(), 0);
    // The sphere is the box's centre with half its diagonal as radius: half extents 4.05, 1.05 and
    // 2.
    const std::vector<double> sphere = {4.05, 1.05, -2, std::sqrt(4.05 * 4.05 + 1.05 * 1.05 + 4)};
    const std::vector<double> centre = numbers(bsrm->child("BSPH")->field("centre"));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[std::size_t(i)], sphere[std::size_t(i)], 1e-5);
    EXPECT_NEAR(bsrm->child("BSPH")->field("radius")->asDouble(), sphere[3], 1e-5);
    EXPECT_EQ(bsrm->child("TRIS")->field("positionCount")->asInt(), 27);
    EXPECT_EQ(bsrm->child("TRIS")->field("indexCount")->asInt(), 27);
    // Index 25 is corner 1 of triangle 8; its normal is that triangle's own, 8.
    EXPECT_EQ(bsrm->child("TRIS")->field("indices")->items()[25].asInt(), 25);
    EXPECT_EQ(bsrm->child("VNRM")->field("normalCount")->asInt(), 9);
    EXPECT_EQ(bsrm->child("VNRM")->field("indices")->items()[25].asInt(), 8);
    const Chunk* ssub = bsrm->child("SSUB");
    EXPECT_EQ(ssub->field("nx")->asInt() * ssub->field("ny")->asInt() * ssub->field("nz")->asInt(), 1);
    EXPECT_EQ(cellsOf(*ssub), (std::vector<std::vector<std::uint32_t>>{{0, 1, 2, 3, 4, 5, 6, 7, 8}}));
}

TEST_F(BoundsRecord, LongBoxSplitsAlongXFourTimes) {
    // 100 triangles along a box 16 or 32 times as long as it is wide: C = 10
    // gives four splits, all along x, and about ten per cell needs no
    // refinement. Two loose positions fix the box exactly.
    for (const float length : {16.0f, 32.0f}) {
        SCOPED_TRACE(length);
        std::vector<P> at;
        for (int i = 0; i < 100; ++i)
            at.push_back({(length - 0.2f) * float(i) / 100.0f, float(i % 2) * 0.8f, float(i % 3) * 0.45f});
        BoundsGeometry g = smallTriangles(at);
        // Triangle corners stay below x = length and reach only 0.9 in y and z; these two
        // positions, used by no triangle, set the box to exactly length by 1 by 1. Four halvings
        // of x leave cells 1 or 2 long, never shorter than y and z, so x is split every time.
        g.positions.push_back({0, 0, 0});
        g.positions.push_back({length, 1, 1});
        const ChunkFile f = record(g);
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Chunk* ssub = f.find("DTRM/BSRM/SSUB");
        ASSERT_NE(ssub, nullptr);
        EXPECT_EQ(ssub->field("nx")->asInt(), 16);
        EXPECT_EQ(ssub->field("ny")->asInt(), 1);
        EXPECT_EQ(ssub->field("nz")->asInt(), 1);
        // The triangles are spread along the whole length, so none of the 16 cells is left empty.
        EXPECT_EQ(ssub->field("emptyCells")->asInt(), 0);
    }
}

TEST_F(BoundsRecord, TriangleOnACellFaceIsListedInBothCells) {
    // 22 triangles: C = 2, one split along x at x = 5.
    BoundsGeometry g;
    auto add = [&g](P a, P b, P c) {
        for (const P& p : {a, b, c}) {
            g.positionIndices.push_back(std::uint32_t(g.positions.size()));
            g.positions.push_back(p);
        }
        g.normals.push_back({1, 0, 0});
        for (int k = 0; k < 3; ++k) g.normalIndices.push_back(std::uint32_t(g.normals.size() - 1));
    };
    add({5, 0, 0}, {5, 1, 0}, {5, 0, 1});  // in the plane between the cells
    // Triangles 1 to 19: odd ones span x = 1 to 1.5, even ones x = 8 to 8.5, far from every face.
    for (int i = 1; i < 20; ++i) {
        const float x = i % 2 ? 1.0f : 8.0f;
        add({x, 0, 0}, {x + 0.5f, 0.5f, 0}, {x, 0.5f, 0.5f});
    }
    add({0, 0, 0}, {0, 0, 0}, {10, 1, 1});  // a needle from corner to corner: every cell
    add({5.01f, 0, 0}, {5.01f, 1, 0}, {5.01f, 0, 1});  // past the face by less than 0.5 % of a cell
    // Two cells average 12.5 triangles, so the grid refines once more along
    // x: cells [0, 2.5], [2.5, 5], [5, 7.5], [7.5, 10].
    const ChunkFile f = record(g);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* ssub = f.find("DTRM/BSRM/SSUB");
    ASSERT_NE(ssub, nullptr);
    ASSERT_EQ(ssub->field("nx")->asInt(), 4);
    const auto cells = cellsOf(*ssub);
    ASSERT_EQ(cells.size(), 4u);
    // Each cell's box is widened by 0.5 % of its size on each side, as in the brute force below:
    // cell 1 spans 2.4875 to 5.0125, so triangle 21 at x = 5.01 shares cells 1 and 2 with triangle
    // 0, and the needle 20 reaches all four.
    EXPECT_EQ(cells[0], (std::vector<std::uint32_t>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20}));
    EXPECT_EQ(cells[1], (std::vector<std::uint32_t>{0, 20, 21}));
    EXPECT_EQ(cells[2], (std::vector<std::uint32_t>{0, 20, 21}));
    EXPECT_EQ(cells[3], (std::vector<std::uint32_t>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
}

// An empty mesh still gets a full record: zero box and sphere, empty tables, and one cell with an
// empty list rather than no cell.
TEST_F(BoundsRecord, EmptyMeshHasZeroBoundsAndOneEmptyCell) {
    const ChunkFile f = record(BoundsGeometry{});
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* bsrm = f.find("DTRM/BSRM");
    ASSERT_NE(bsrm, nullptr);
    EXPECT_EQ(numbers(bsrm->child("BBOX")->field("min")), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(numbers(bsrm->child("BBOX")->field("max")), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(numbers(bsrm->child("BSPH")->field("centre")), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(bsrm->child("BSPH")->field("radius")->asDouble(), 0);
    EXPECT_EQ(bsrm->child("TRIS")->field("positionCount")->asInt(), 0);
    EXPECT_EQ(bsrm->child("VNRM")->field("indexCount")->asInt(), 0);
    EXPECT_EQ(cellsOf(*bsrm->child("SSUB")), (std::vector<std::vector<std::uint32_t>>{{}}));
}

TEST_F(BoundsRecord, MeshesThatCannotBeIndexedGetAnErrorAndNoRecord) {
    struct Case {
        const char* what;
        std::size_t positions, normals, triangles;
        std::uint32_t lastIndex;
        float x;
        const char* message;
    };
    // Each case breaks one rule: a table over 65536 entries, an index equal to the position count,
    // or a non-finite x in position 2, which every triangle uses as its last corner. Each must be
    // refused: writeBoundsRecord returns false, no BSRM appears, and channel 2 names the mesh and
    // the cause.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"positions", 65537, 1, 1, 2, 1, "65537 positions, 1 normals and 1 triangles exceed the 65536"},
        {"normals", 3, 65537, 1, 2, 1, "exceed the 65536"},
        {"triangles", 3, 1, 65537, 2, 1, "3 positions, 1 normals and 65537 triangles exceed"},
        {"index", 3, 1, 1, 3, 1, "its triangles refer outside its tables"},
        {"infinite", 3, 1, 1, 2, inf, "a position is not a finite number"},
        {"not a number", 3, 1, 1, 2, std::nanf(""), "a position is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so channel 2 holds this case's messages only; written is overwritten by
        // each record call.
        vl2::resetLog();
        BoundsGeometry g;
        g.positions.assign(c.positions, P{0, 0, 0});
        g.positions[2] = {c.x, 1, 1};
        g.normals.assign(c.normals, P{0, 0, 1});
        for (std::size_t t = 0; t < c.triangles; ++t)
            for (std::uint32_t k = 0; k < 3; ++k) {
                g.positionIndices.push_back(k == 2 ? c.lastIndex : k);
                g.normalIndices.push_back(0);
            }
        const ChunkFile f = record(g);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_FALSE(written);
        EXPECT_EQ(f.find("DTRM/BSRM"), nullptr);
        EXPECT_NE(channel(2).find("bounds of hull_mesh not written"), std::string::npos) << channel(2);
        EXPECT_NE(channel(2).find(c.message), std::string::npos) << channel(2);
    }
    // The largest mesh that fits is written, its last index intact.
    vl2::resetLog();
    // 65536 positions exactly fit; the triangle uses the three highest indices, and index 65535
    // must read back unchanged.
    BoundsGeometry g;
    for (int i = 0; i < 65536; ++i) g.positions.push_back({float(i % 256), float(i / 256), float(i % 7)});
    g.normals.push_back({0, 0, 1});
    for (std::uint32_t k : {65533u, 65534u, 65535u}) {
        g.positionIndices.push_back(k);
        g.normalIndices.push_back(0);
    }
    const ChunkFile f = record(g);
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_TRUE(written) << channel(2);
    EXPECT_EQ(f.find("DTRM/BSRM/TRIS")->field("indices")->items()[2].asInt(), 65535);
}

// writeMeshBounds writes a record only for meshes whose level 0 was built: B has level 1 alone, so
// only A and C appear, in list order and with value 1.
TEST_F(BoundsRecord, MeshesWithoutALevelZeroGetNoRecord) {
    auto built = std::make_shared<vl2::RawMesh>();
    built->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    built->normals = {{0, 0, 1}};
    vl2::RawTriangle t;
    t.position = {0, 1, 2};
    built->triangles.push_back(t);
    std::vector<vl2::OutputMeshPtr> list;
    for (const char* name : {"A_mesh", "B_mesh", "C_mesh"}) {
        auto m = std::make_shared<vl2::OutputMesh>();
        m->name = name;
        // The first letter of the mesh name: "A", "B" or "C".
        m->parentName = std::string(name, 1);
        list.push_back(m);
    }
    list[0]->levels = {built};
    list[1]->levels = {nullptr, built};  // level 0 failed
    list[2]->levels = {built};
    const ChunkFile f = write([&](vl2::ChunkWriter& w) { vl2::writeMeshBounds(w, list); });
    ASSERT_TRUE(f.ok()) << f.problemText();
    std::vector<std::string> names;
    for (const Chunk* c : f.findAll("DTRM/BSRM")) {
        names.push_back(c->child("DESC")->field("name")->asString());
        EXPECT_EQ(c->child("DESC")->field("value")->asInt(), 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A_mesh", "C_mesh"}));
}

// ---- the grid against a brute-force assignment

// Whether any point of the triangle lies in the closed box: the triangle is
// clipped against the box's six planes; something left means they touch.
bool clipsToSomething(const double lo[3], const double hi[3], const std::array<std::array<double, 3>, 3>& tri) {
    std::vector<std::array<double, 3>> poly(tri.begin(), tri.end());
    for (int axis = 0; axis < 3 && !poly.empty(); ++axis)
        for (int side = 0; side < 2 && !poly.empty(); ++side) {
            // Side 0 keeps points at or above lo, side 1 those at or below hi; both bounds count
            // as inside, so a triangle touching a face survives.
            const double bound = side == 0 ? lo[axis] : hi[axis];
            auto inside = [&](const std::array<double, 3>& p) {
                return side == 0 ? p[std::size_t(axis)] >= bound : p[std::size_t(axis)] <= bound;
            };
            std::vector<std::array<double, 3>> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const auto& a = poly[i];
                const auto& b = poly[(i + 1) % poly.size()];
                if (inside(a)) out.push_back(a);
                if (inside(a) != inside(b)) {
                    // Only reached when a and b lie on opposite sides of the bound, so their
                    // coordinates on this axis differ and the divisor is not zero.
                    const double s = (bound - a[std::size_t(axis)]) / (b[std::size_t(axis)] - a[std::size_t(axis)]);
                    std::array<double, 3> p;
                    for (int k = 0; k < 3; ++k) p[std::size_t(k)] = a[std::size_t(k)] + s * (b[std::size_t(k)] - a[std::size_t(k)]);
                    // Set exactly so rounding of s cannot put the cut point just outside this
                    // plane.
                    p[std::size_t(axis)] = bound;
                    out.push_back(p);
                }
            }
            poly = std::move(out);
        }
    // A needle or a point clips the same way, its repeated corners being just repeated polygon
    // points.
    return !poly.empty();
}

// Every cell against every triangle by clipping, for the given cell counts:
// per cell the triangles that reach its enlarged box, and those that reach it
// grown by a further millionth of a cell (touching cases may go either way
// with rounding; the grid must keep the first and may add only the second).
struct BruteCells {
    std::vector<std::vector<std::uint32_t>> strict, loose;
};

// Cells are numbered with x fastest, then y, then z. Each cell's box is centred on the cell with
// half-width 0.505 of a cell; the loose box adds a millionth of a cell plus 1e-30, the latter
// keeping a margin on an axis of zero extent, where every cell has size 0.
BruteCells bruteForce(const std::vector<P>& pos, const std::vector<std::uint32_t>& idx, const int n[3]) {
    float lo[3], hi[3];
    vl2::positionBounds(pos, lo, hi);
    double size[3];
    for (int a = 0; a < 3; ++a) size[a] = (double(hi[a]) - double(lo[a])) / n[a];
    BruteCells r;
    int i[3];
    for (i[2] = 0; i[2] < n[2]; ++i[2])
        for (i[1] = 0; i[1] < n[1]; ++i[1])
            for (i[0] = 0; i[0] < n[0]; ++i[0]) {
                double a[3], b[3], la[3], lb[3];
                for (int k = 0; k < 3; ++k) {
                    const double c = lo[k] + (i[k] + 0.5) * size[k];
                    a[k] = c - size[k] * 0.505;
                    b[k] = c + size[k] * 0.505;
                    la[k] = a[k] - size[k] * 1e-6 - 1e-30;
                    lb[k] = b[k] + size[k] * 1e-6 + 1e-30;
                }
                r.strict.emplace_back();
                r.loose.emplace_back();
                for (std::size_t t = 0; t < idx.size() / 3; ++t) {
                    std::array<std::array<double, 3>, 3> tri;
                    for (int k = 0; k < 3; ++k)
                        for (int d = 0; d < 3; ++d) tri[std::size_t(k)][std::size_t(d)] = pos[idx[3 * t + std::size_t(k)]][std::size_t(d)];
                    if (clipsToSomething(a, b, tri)) r.strict.back().push_back(std::uint32_t(t));
                    if (clipsToSomething(la, lb, tri)) r.loose.back().push_back(std::uint32_t(t));
                }
            }
    return r;
}

// The cell counts the rules give: splits towards ten per cell, then up to
// three refinements while the average over non-empty cells exceeds ten.
BruteCells bruteForceGrid(const std::vector<P>& pos, const std::vector<std::uint32_t>& idx, int n[3]) {
    float lo[3], hi[3];
    vl2::positionBounds(pos, lo, hi);
    double size[3];
    for (int a = 0; a < 3; ++a) {
        size[a] = double(hi[a]) - double(lo[a]);
        n[a] = 1;
    }
    auto split = [&] {
        const int axis = size[0] >= size[1] && size[0] >= size[2] ? 0 : size[1] >= size[0] && size[1] >= size[2] ? 1 : 2;
        size[axis] /= 2;
        n[axis] *= 2;
    };
    for (std::size_t k = 1; k < idx.size() / 3 / 10; k *= 2) split();
    BruteCells cells = bruteForce(pos, idx, n);
    for (int pass = 0; pass < 3; ++pass) {
        std::size_t entries = 0, filled = 0;
        for (const auto& c : cells.strict) {
            entries += c.size();
            filled += c.empty() ? 0 : 1;
        }
        if (filled == 0 || double(entries) / double(filled) <= 10) break;
        split();
        cells = bruteForce(pos, idx, n);
    }
    return cells;
}

TEST(SpatialGrid, MatchesBruteForceOnRandomMeshesWithCornersOnCellFaces) {
    // A fixed seed makes every round the same on each run.
    std::mt19937 rng(20261213);
    std::size_t touching = 0;  // exact touches the grid kept and clipping did not
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A box whose cells have exact sizes, so that snapped corners lie
        // exactly on cell faces, edges and corners.
        const float extent[3] = {float(1 << (rng() % 5)), float(1 << (rng() % 3)), float(1 << (rng() % 4))};
        const int triangles = 5 + int(rng() % 400);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // The two box corners are used by no triangle but set the box to 0 .. extent on each axis;
        // triangle positions start at index 2.
        std::vector<P> pos = {{0, 0, 0}, {extent[0], extent[1], extent[2]}};
        std::vector<std::uint32_t> idx;
        const float step = 1.0f / 64;  // finer than any cell
        for (int t = 0; t < triangles; ++t) {
            // Kind 0: free corners; 1: all corners snapped to the 1/64 lattice, then flattened
            // onto a plane; 2: snapped, with corner 1 equal to corner 0, a needle; 3: corner 0
            // snapped and the others within a sixteenth of the extent of it on each axis, a small
            // triangle.
            const int kind = int(rng() % 4);
            P first{};
            for (int k = 0; k < 3; ++k) {
                P p;
                for (int a = 0; a < 3; ++a) {
                    float v = unit(rng) * extent[a];
                    if (kind >= 1) v = std::round(v / step) * step;  // on the lattice of faces
                    if (kind == 3 && k > 0) v = std::min(extent[a], first[std::size_t(a)] + (unit(rng) - 0.5f) * extent[a] / 8);
                    p[std::size_t(a)] = std::clamp(v, 0.0f, extent[a]);
                }
                if (kind == 2 && k == 1) p = first;  // a needle
                if (k == 0) first = p;
                idx.push_back(std::uint32_t(pos.size()));
                pos.push_back(p);
            }
            if (kind == 1) {
                // Flat on a lattice plane: every corner shares one snapped coordinate.
                const std::size_t axis = rng() % 3;
                // pos.size() - 1 to - 3 are the three corners just pushed.
                for (int k = 1; k <= 3; ++k) pos[pos.size() - std::size_t(k)][axis] = first[axis];
            }
        }
        int n[3];
        const BruteCells expected = bruteForceGrid(pos, idx, n);
        const CellGrid fast = vl2::subdivideTriangles(pos, idx);
        // With the default entry limit no round may give up.
        ASSERT_FALSE(fast.tooLarge);
        EXPECT_EQ((std::vector<int>{fast.nx, fast.ny, fast.nz}), (std::vector<int>{n[0], n[1], n[2]}));
        ASSERT_EQ(fast.cells.size(), expected.strict.size());
        for (std::size_t c = 0; c < fast.cells.size(); ++c) {
            const auto& got = fast.cells[c];
            // The grid may add only touching cases: it must hold every strict entry and nothing
            // outside the loose ones. std::includes needs sorted lists; bruteForce builds its
            // lists in ascending order.
            EXPECT_TRUE(std::includes(got.begin(), got.end(), expected.strict[c].begin(), expected.strict[c].end()))
                << "cell " << c << " misses a triangle";
            EXPECT_TRUE(std::includes(expected.loose[c].begin(), expected.loose[c].end(), got.begin(), got.end()))
                << "cell " << c << " lists a triangle that does not reach it";
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
            // Counts the extra touching entries; recorded as a property, never asserted.
            touching += got.size() - expected.strict[c].size();
        }
        // The literal version must produce exactly the same cells as the fast one.
        const CellGrid literal = vl2::subdivideTrianglesLiteral(pos, idx);
        EXPECT_EQ(literal.cells, fast.cells);
    }
    RecordProperty("touching", int(touching));
}

TEST(SpatialGrid, FlatAndPointLikeMeshesStayBounded) {
    // Every corner at one point: all cells share that point and every
    // triangle touches every cell; the lists stay complete and bounded.
    std::vector<P> pos(300, P{2, 2, 2});
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < 300; ++i) idx.push_back(i);
    // 300 indices make 100 triangles, all at one point: every cell, in the fast and literal
    // versions, lists all 100.
    const CellGrid point = vl2::subdivideTriangles(pos, idx);
    EXPECT_FALSE(point.tooLarge);
    for (const auto& cell : point.cells) EXPECT_EQ(cell.size(), 100u);
    EXPECT_EQ(point.cells, vl2::subdivideTrianglesLiteral(pos, idx).cells);
}

TEST(SpatialGrid, TrianglesSpanningManyCellsHitTheEntryLimit) {
    // Triangles of a flat square, each half of it, land in half the cells or
    // more. 2000 of them: 256 cells after the first splits, about 290,000
    // entries; the refined grid would need about twice as many.
    std::vector<P> pos = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
    std::vector<std::uint32_t> idx;
    for (int t = 0; t < 2000; ++t)
        for (std::uint32_t k : {0u, 1u, 2u}) idx.push_back(t % 2 ? k + 1 : k);
    // This test has no fixture, so it clears the log and silences the echo itself before the
    // level-1 message is checked.
    vl2::resetLog();
    vl2::runLog().setEchoStream(nullptr);
    // 100000 is below the entries even the first 16 x 16 x 1 grid needs, so subdivision gives up;
    // with 400000 that grid fits but its refinement does not, so it is kept and the level-1
    // message names it.
    EXPECT_TRUE(vl2::subdivideTriangles(pos, idx, 100000).tooLarge);
    const CellGrid kept = vl2::subdivideTriangles(pos, idx, 400000);
    vl2::runLog().setEchoStream(stdout);
    EXPECT_FALSE(kept.tooLarge);
    EXPECT_EQ(kept.cells.size(), 256u);
    EXPECT_NE(channel(1).find("spatial subdivision stops at 16 x 16 x 1 cells"), std::string::npos) << channel(1);
    EXPECT_EQ(kept.cells, vl2::subdivideTrianglesLiteral(pos, idx, 400000).cells);
}

}  // namespace
