// Collision meshes and the bounding volume from shape tables built by hand,
// written to a file and read back with the inspector's reader.
#include "collision.h"

#include "MeshList.h"
#include "SceneExtraction.h"

#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>
#include <runlog/RunLog.h>
#include <vl2test/run_log_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vl2::ShapeEntry;
using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using P = std::array<float, 3>;

using vl2test::channel;

using vl2test::numbers;

// Positions of a decoded TRIS, three numbers each.
std::vector<P> positions(const Chunk& tris) {
    // Each item is an x, y, z triple read as doubles and narrowed back to float, so the result
    // compares exactly against the float points the cases are built from.
    std::vector<P> r;
    for (const Value& v : tris.field("vertices")->items())
        r.push_back({float(v[0].asDouble()), float(v[1].asDouble()), float(v[2].asDouble())});
    return r;
}

// Reads the flat index list, three entries per written triangle, in file order.
std::vector<int> indices(const Chunk& tris) {
    std::vector<int> r;
    for (const Value& v : tris.field("indices")->items()) r.push_back(int(v.asInt()));
    return r;
}

struct Polygons {
    std::vector<std::vector<int>> faces;
};

// A shape entry: name, parent index, local matrix (identity unless given),
// positions and one group of polygons (none when `groups` is 0).
ShapeEntry shapeEntry(const std::string& name, int parent, const std::vector<P>& points,
                      const std::vector<std::vector<int>>& faces, int groups = 1) {
    // The returned entry keeps ShapeEntry's default local matrix, which the matrix test treats as
    // identity.
    ShapeEntry e;
    e.name = name;
    e.parent = parent;
    // Positions are stored flat as x, y, z runs, so point i starts at element 3 * i.
    for (const P& p : points) e.positions.insert(e.positions.end(), p.begin(), p.end());
    // Each group gets the same faces, so groups = 2 builds two identical groups and groups = 0
    // builds none; both are rejected cases below.
    for (int g = 0; g < groups; ++g) {
        vl2::ShapeGroup group;
        for (const auto& f : faces) {
            group.positionIndices.insert(group.positionIndices.end(), f.begin(), f.end());
            // A -1 after each face's indices marks where that face ends; an empty face therefore
            // becomes a lone -1.
            group.positionIndices.push_back(-1);
        }
        e.groups.push_back(group);
    }
    return e;
}

// A joint carries no points or groups; only elements 12 to 14 of the local matrix, its last row,
// hold the translation.
ShapeEntry jointEntry(const std::string& name, int parent, P translation = {0, 0, 0}) {
    ShapeEntry e;
    e.name = name;
    e.parent = parent;
    e.isGroup = true;
    e.localMatrix[12] = translation[0];
    e.localMatrix[13] = translation[1];
    e.localMatrix[14] = translation[2];
    return e;
}

class CollisionFile : public ::testing::Test {
protected:
    // Echo is switched off so messages only reach the log that channel() reads, and the process id
    // in the path keeps runs in parallel processes from sharing one file.
    void SetUp() override {
        vl2::resetLog();
        vl2::runLog().setEchoStream(nullptr);
        path = testing::TempDir() + "collision_" + std::to_string(getpid()) + ".vlm";
    }
    // Restores the echo and empties the shape table so the next test starts from a fresh log and
    // no leftover shapes.
    void TearDown() override {
        vl2::runLog().setEchoStream(stdout);
        vl2::resetLog();
        std::remove(path.c_str());
        scene.shapes().clear();
    }
    // The writer's output inside a DTRM form, read back.
    ChunkFile write(const std::function<void(vl2::ChunkWriter&)>& body) {
        vl2::ChunkWriter w;
        EXPECT_TRUE(w.openFile(path));
        w.beginForm(vl2::fourCC("DTRM"));
        body(w);
        w.endChunk();
        EXPECT_TRUE(w.closeFile());
        return vl2::chunkread::readChunkFile(path);
    }
    ChunkFile writeAll() {
        return write([&](vl2::ChunkWriter& w) { vl2::writeCollisionMeshes(scene, w); });
    }
    // Every COLD form directly under the DTRM, in the order they appear in the file.
    std::vector<const Chunk*> forms(const ChunkFile& f) { return f.findAll("DTRM/COLD"); }

    vl2::SceneExtraction scene;
    std::string path;
};

TEST_F(CollisionFile, FacesBecomeCleanTrianglesOrderedBySize) {
    struct Case {
        const char* what;
        std::vector<P> points;
        std::vector<std::vector<int>> faces;
        std::vector<P> vertices;  // expected, in file order
        std::vector<int> indices;
    };
    // With a as the fan's hub, (b-a) x (c-a) = (0,0,9) and (c-a) x (d-a) = (0,0,3), so "size" here
    // is the cross-product length, twice the triangle's area.
    const P a{0, 0, 0}, b{3, 0, 0}, c{3, 3, 0}, d{0, 1, 0};
    // In the pentagon the fan's cross products are 16, 16 and 8; "sorted by size" has 6, 2 and 4,
    // so its triangles come out as the second, third and first.
    const std::vector<Case> cases = {
        // (a,b,c) spans 9, (a,c,d) spans 3: split as a fan, then the smaller first.
        {"quad", {a, b, c, d}, {{0, 1, 2, 3}}, {a, b, c, d}, {0, 2, 3, 0, 1, 2}},
        {"pentagon fan", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 6, 0}, {0, 4, 0}}, {{0, 1, 2, 3, 4}},
         // sizes 16, 16 and 8: the last comes first, equal ones keep the fan's order
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 6, 0}, {0, 4, 0}}, {0, 3, 4, 0, 1, 2, 0, 2, 3}},
        {"short first edge (0.05 apart)",
         {{0, 0, 0}, {0.05f, 0, 0}, {0, 1, 0}, {10, 0, 0}, {12, 0, 0}, {10, 2, 0}}, {{0, 1, 2}, {3, 4, 5}},
         {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}}, {0, 1, 2}},
        {"edges of 0.1 at right angles: area too small",
         {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {10, 0, 0}, {12, 0, 0}, {10, 2, 0}}, {{0, 1, 2}, {3, 4, 5}},
         {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}}, {0, 1, 2}},
        {"long edges in a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}, {}, {}},
        {"two equal corners", {{1, 1, 1}, {1, 1, 1}, {3, 0, 0}, {3, 0, 0}}, {{0, 1, 2}, {0, 2, 3}}, {}, {}},
        // Two faces with separate vertices at one position share it in the file.
        {"shared corner position", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, -2, 0}, {-3, 0, 0}},
         {{0, 1, 2}, {3, 4, 5}}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {-3, 0, 0}}, {0, 1, 2, 0, 3, 4}},
        {"minus zero equals zero", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {-0.0f, 0, 0}, {0, -2, 0}, {-3, 0, 0}},
         {{0, 1, 2}, {3, 4, 5}}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {-3, 0, 0}}, {0, 1, 2, 0, 3, 4}},
        {"unused vertices disappear", {{9, 9, 9}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{1, 2, 3}},
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}},
        {"not a number", {{0, 0, 0}, {NAN, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, {}, {}},
        // Sizes 6, 2 and 4 come out as 2, 4, 6.
        {"sorted by size", {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}, {20, 0, 0}, {22, 0, 0}, {20, 2, 0}},
         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}},
         {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}, {20, 0, 0}, {22, 0, 0}, {20, 2, 0}},
         {3, 4, 5, 6, 7, 8, 0, 1, 2}},
    };
    // Each case rebuilds the table and the file, and the log is reset first so channel() holds
    // only this case's messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vl2::resetLog();
        // The joint sits at index 0 and the mesh points to it as its parent.
        scene.shapes() = {jointEntry("Root", -1), shapeEntry("CM_part", 0, c.points, c.faces)};
        const ChunkFile f = writeAll();
        ASSERT_TRUE(f.ok()) << f.problemText();
        ASSERT_EQ(forms(f).size(), 1u);
        const Chunk& cold = *forms(f)[0];
        // The COLD form names its mesh's parent joint.
        EXPECT_EQ(cold.field("joint")->asString(), "Root");
        const Chunk* tris = cold.child("TRIS");
        ASSERT_NE(tris, nullptr);
        EXPECT_EQ(positions(*tris), c.vertices);
        EXPECT_EQ(indices(*tris), c.indices);
        // Cases whose triangles are all dropped (a line, repeated corners, a NaN) still write a
        // COLD with an empty TRIS.
        if (c.vertices.empty()) {
            // Nothing left: a zero box and a zero sphere.
            EXPECT_EQ(numbers(cold.child("BBOX")->field("min")), (std::vector<double>{0, 0, 0}));
            EXPECT_EQ(numbers(cold.child("BBOX")->field("max")), (std::vector<double>{0, 0, 0}));
            EXPECT_EQ(numbers(cold.child("BSPH")->field("centre")), (std::vector<double>{0, 0, 0}));
            EXPECT_EQ(cold.child("BSPH")->field("radius")->asDouble(), 0.0);
            // An empty volume is said (its messages are tested with the other dropped data).
            EXPECT_NE(channel(1).find("Collision mesh CM_part: clean-up removed all"), std::string::npos) << channel(1);
        } else {
            // Channel 1 holds warnings and channel 2 errors; dropping some faces while others
            // remain is silent.
            EXPECT_EQ(channel(1) + channel(2), "");
        }
    }
}

// The box comes only from vertices used by the two kept triangles: x from -1 to 4, y from -2 to 5,
// z from -3 to 6.
TEST_F(CollisionFile, BoxAndSphereOfTheCleanVertices) {
    // The stray vertex far away is used by no triangle and must not widen anything.
    scene.shapes() = {jointEntry("Root", -1),
                      shapeEntry("CM_box", 0, {{-1, -2, -3}, {4, -2, -3}, {4, 5, -3}, {-1, 5, 6}, {100, 100, 100}},
                                 {{0, 1, 2}, {0, 2, 3}})};
    const ChunkFile f = writeAll();
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(forms(f).size(), 1u);
    const Chunk& cold = *forms(f)[0];
    // The three children come in a fixed order: box, then sphere, then triangles.
    ASSERT_EQ(cold.children.size(), 3u);
    EXPECT_EQ(cold.children[0].name, "BBOX");
    EXPECT_EQ(cold.children[1].name, "BSPH");
    EXPECT_EQ(cold.children[2].name, "TRIS");
    EXPECT_EQ(numbers(cold.child("BBOX")->field("min")), (std::vector<double>{-1, -2, -3}));
    EXPECT_EQ(numbers(cold.child("BBOX")->field("max")), (std::vector<double>{4, 5, 6}));
    const auto centre = numbers(cold.child("BSPH")->field("centre"));
    const double radius = cold.child("BSPH")->field("radius")->asDouble();
    // The relative allowance of 1e-6 covers float rounding in the written centre and radius.
    for (const P& p : positions(*cold.child("TRIS"))) {
        const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), radius * (1 + 1e-6));
    }
    // A sphere that held (100,100,100) would need at least half its distance from (-1,-2,-3),
    // about 88, so this bound shows the stray vertex was left out.
    EXPECT_LT(radius, 50.0);
}

// Matrices: the shape's own and each ancestor's that has a parent itself;
// never the top joint's. Row vectors, translation in the last row.
TEST_F(CollisionFile, MatrixChainStopsBelowTheTopJoint) {
    // The top joint's 100 along x is never applied, so the hull's points show no 100 offset.
    ShapeEntry root = jointEntry("Root", -1, {100, 0, 0});
    ShapeEntry child = jointEntry("Wing", 0, {0, 5, 0});
    // The wing joint turns a quarter about z: x goes to y, y to -x.
    child.localMatrix[0] = 0;
    child.localMatrix[1] = 1;
    child.localMatrix[4] = -1;
    child.localMatrix[5] = 0;
    const std::vector<P> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ShapeEntry underRoot = shapeEntry("CM_hull", 0, tri, {{0, 1, 2}});
    // The hull's own matrix only moves it by 1 along x, giving (1,0,0), (2,0,0), (1,1,0).
    underRoot.localMatrix[12] = 1;
    // The wing mesh gets its own matrix first, then the Wing joint's; the Root above Wing is
    // skipped.
    ShapeEntry underWing = shapeEntry("CM_wing", 1, tri, {{0, 1, 2}});
    underWing.localMatrix[0] = 2;  // scaled in x, then moved along z
    underWing.localMatrix[14] = 2;
    scene.shapes() = {root, child, underRoot, underWing};

    const ChunkFile f = writeAll();
    ASSERT_TRUE(f.ok()) << f.problemText();
    // One form per collision mesh, in shape-table order, each naming its direct parent joint.
    ASSERT_EQ(forms(f).size(), 2u);
    EXPECT_EQ(forms(f)[0]->field("joint")->asString(), "Root");
    EXPECT_EQ(positions(*forms(f)[0]->child("TRIS")), (std::vector<P>{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(forms(f)[1]->field("joint")->asString(), "Wing");
    // (x, y, z) -> (2x, y, z + 2) -> (-y, 2x, z + 2) + (0, 5, 0)
    EXPECT_EQ(positions(*forms(f)[1]->child("TRIS")), (std::vector<P>{{0, 5, 2}, {0, 7, 2}, {-1, 5, 2}}));
}

TEST_F(CollisionFile, RejectedMeshesAreSkippedAndTheOthersWritten) {
    struct Case {
        const char* what;
        ShapeEntry bad;
        std::string warnings, errors;
    };
    const std::vector<P> tri = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // Index 70000 also lies past the three vertices, yet the expected error is the 65535 one, so
    // that limit is checked before the vertex count.
    ShapeEntry bigIndex = shapeEntry("CM_bad", 0, tri, {{0, 1, 2}, {0, 70000, 2}});
    const std::string couldNot = "Could not extract collision mesh information";
    // "shape 2" in the messages is the bad entry's table index: Root is 0, CM_good 1, the bad mesh
    // 2.
    const std::vector<Case> cases = {
        {"no parent", shapeEntry("CM_bad", -1, tri, {{0, 1, 2}}), "", "Collision mesh not hooked to a joint"},
        {"parent outside the table", shapeEntry("CM_bad", 17, tri, {{0, 1, 2}}), "", "Collision mesh not hooked to a joint"},
        {"no vertices", shapeEntry("CM_bad", 0, {}, {{0, 1, 2}}), "Collision mesh has no vertices!" + couldNot, ""},
        {"two groups", shapeEntry("CM_bad", 0, tri, {{0, 1, 2}}, 2), couldNot,
         "Collision mesh: invalid number of groups (2)"},
        {"no group", shapeEntry("CM_bad", 0, tri, {}, 0), couldNot, "Collision mesh: invalid number of groups (0)"},
        {"face of two corners", shapeEntry("CM_bad", 0, tri, {{0, 1, 2}, {0, 1}}), couldNot,
         "Collision mesh: invalid number of vertices (2) in face 1, group 0, shape 2\n"},
        {"empty face", shapeEntry("CM_bad", 0, tri, {{}}), couldNot,
         "Collision mesh: invalid number of vertices (0) in face 0, group 0, shape 2\n"},
        {"index above 65535", bigIndex, couldNot, "Collision mesh: vertex index is above 65535\n"},
        {"index past the vertices", shapeEntry("CM_bad", 0, tri, {{0, 1, 3}}), couldNot,
         "Collision mesh: vertex index 3 in face 0 is outside the 3 vertices of shape 2\n"},
        {"negative index", shapeEntry("CM_bad", 0, tri, {{0, -4, 2}}), couldNot,
         "Collision mesh: vertex index -4 in face 0 is outside the 3 vertices of shape 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vl2::resetLog();
        // The bad mesh sits between two good ones, so each case also shows that a rejection does
        // not stop later meshes.
        scene.shapes() = {jointEntry("Root", -1), shapeEntry("CM_good", 0, tri, {{0, 1, 2}}), c.bad,
                          shapeEntry("CM_after", 0, tri, {{0, 2, 1}})};
        const ChunkFile f = writeAll();
        ASSERT_TRUE(f.ok()) << f.problemText();
        // The rejected mesh writes no form at all; only CM_good and CM_after remain.
        ASSERT_EQ(forms(f).size(), 2u);
        EXPECT_EQ(indices(*forms(f)[0]->child("TRIS")), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(indices(*forms(f)[1]->child("TRIS")), (std::vector<int>{0, 1, 2}));
        // CM_after's face (0,2,1) comes out as indices 0,1,2 with points in the order the triangle
        // first uses them, so vertices are renumbered by first use.
        EXPECT_EQ(positions(*forms(f)[1]->child("TRIS")), (std::vector<P>{{0, 0, 0}, {0, 2, 0}, {2, 0, 0}}));
        EXPECT_EQ(channel(1), c.warnings);
        EXPECT_EQ(channel(2), c.errors);
    }
}

// A table whose parent links run in a circle still ends: the chain is never
// followed further than the table is long.
TEST_F(CollisionFile, ParentLoopInAHandMadeTableEnds) {
    // A and B name each other as parent, and the mesh hangs under A.
    scene.shapes() = {jointEntry("A", 1), jointEntry("B", 0),
                      shapeEntry("CM_loop", 0, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}})};
    const ChunkFile f = writeAll();
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(forms(f).size(), 1u);
    // The joint written is the mesh's direct parent, whatever happens further up the loop.
    EXPECT_EQ(forms(f)[0]->field("joint")->asString(), "A");
}

TEST_F(CollisionFile, OnlyNamesStartingWithTheExactPrefixAreCollisionMeshes) {
    const std::vector<P> tri = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // The prefix test is case-sensitive and only at the start: "cm_lower", "hull_CM_" and "Hull"
    // are all skipped.
    scene.shapes() = {jointEntry("Root", -1), shapeEntry("cm_lower", 0, tri, {{0, 1, 2}}),
                      shapeEntry("hull_CM_", 0, tri, {{0, 1, 2}}), shapeEntry("Hull", 0, tri, {{0, 1, 2}})};
    ChunkFile f = writeAll();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_TRUE(forms(f).empty());
    // With shapes present but no collision mesh, no warning is given.
    EXPECT_EQ(channel(1), "") << "shapes but no collision mesh: no message";

    // Only an empty shape table gives the warning.
    scene.shapes().clear();
    f = writeAll();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_TRUE(forms(f).empty());
    EXPECT_EQ(channel(1), "No collision mesh found (CM_xxx)");
}

TEST_F(CollisionFile, BoundingVolumeHoldsTheExtentsAsCornersZeroAndSix) {
    vl2::SceneBounds extents;
    // After both calls the extents run from (-1,-2,-3) to (4,5,6).
    extents.extend(4, -2, 6);
    extents.extend(-1, 5, -3);
    const ChunkFile f = write([&](vl2::ChunkWriter& w) { vl2::writeBoundingVolume(w, extents); });
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* bndv = f.find("DTRM/BNDV");
    ASSERT_NE(bndv, nullptr);
    // BNDV is a plain chunk, not a form with children.
    EXPECT_EQ(bndv->kind, vl2::chunkread::ChunkKind::Plain);
    EXPECT_EQ(bndv->field("name")->asString(), "Whole");
    EXPECT_EQ(bndv->field("parent")->asString(), "Root");
    // Of the eight corner slots, only slot 0 (minimum) and slot 6 (maximum) are filled; the rest
    // stay zero.
    ASSERT_EQ(bndv->field("pointCount")->asInt(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto p = numbers(bndv->field("points." + std::to_string(i)));
        const std::vector<double> want = i == 0 ? std::vector<double>{-1, -2, -3}
                                         : i == 6 ? std::vector<double>{4, 5, 6}
                                                  : std::vector<double>{0, 0, 0};
        EXPECT_EQ(p, want);
    }
    EXPECT_EQ(bndv->field("recordCount")->asInt(), 0);
    // 4 + 5, 4 + 4, 4, 8 corners, the trailer
    EXPECT_EQ(bndv->dataSize, 9u + 8u + 4u + 96u + 4u);
    // Channel 0 carries the progress text, with the extents printed as plain numbers.
    EXPECT_EQ(channel(0), "  creating a bounding volume from mesh extents... min (-1 -2 -3), max (4 5 6)\n");
}

TEST(CollisionBounds, BoxOfPoints) {
    P lo, hi;
    // With no points the box is all zeros, not an inverted or infinite box.
    vl2::boxOfPoints({}, lo, hi);
    EXPECT_EQ(lo, (P{0, 0, 0}));
    EXPECT_EQ(hi, (P{0, 0, 0}));
    vl2::boxOfPoints({{1, 2, 3}}, lo, hi);
    EXPECT_EQ(lo, (P{1, 2, 3}));
    EXPECT_EQ(hi, (P{1, 2, 3}));
    vl2::boxOfPoints({{1, 2, 3}, {-1, 5, 3}, {0, -7, 9}}, lo, hi);
    EXPECT_EQ(lo, (P{-1, -7, 3}));
    EXPECT_EQ(hi, (P{1, 5, 9}));
}

TEST(CollisionBounds, RittersSphere) {
    P centre;
    float radius;
    // With no points the sphere also falls back to a zero centre and a zero radius.
    vl2::sphereOfPoints({}, centre, radius);
    EXPECT_EQ(centre, (P{0, 0, 0}));
    EXPECT_EQ(radius, 0.0f);

    // The x pair spans the start; every other point is already inside.
    vl2::sphereOfPoints({{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}, centre, radius);
    EXPECT_EQ(centre, (P{0, 0, 0}));
    EXPECT_FLOAT_EQ(radius, 1.0f);

    // The y pair (-1,0,0)-(0,3,0) is the widest start; (1,0,0) lies outside
    // and pulls the sphere: d = sqrt(4.5), r' = (d + sqrt(10)/2) / 2.
    vl2::sphereOfPoints({{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 3, 0}}, centre, radius);
    // The start sphere is centred at (-0.5,1.5,0) with r about 1.58; (1,0,0) is d about 2.12 from
    // it, so the radius grows to about 1.85.
    const double d = std::sqrt(4.5), r = std::sqrt(10.0) / 2, grown = (d + r) / 2;
    EXPECT_NEAR(radius, grown, 1e-5);
    // The new centre blends the old centre by grown / d and the outside point by (d - grown) / d,
    // shifting it toward (1,0,0) just enough to reach it.
    EXPECT_NEAR(centre[0], (grown * -0.5 + (d - grown) * 1) / d, 1e-5);
    EXPECT_NEAR(centre[1], (grown * 1.5) / d, 1e-5);
    EXPECT_NEAR(centre[2], 0, 1e-6);

    // Whatever the cloud, every point ends inside, and the sphere is no
    // larger than the one around the box.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-50, 50);
    for (int round = 0; round < 20; ++round) {
        // Between 1 and 200 points, so a single-point cloud can occur.
        std::vector<P> pts(1 + rng() % 200);
        // y is squeezed to a fifth of the range, giving flat clouds rather than cubes.
        for (P& p : pts) p = {u(rng), u(rng) * 0.2f, u(rng)};
        vl2::sphereOfPoints(pts, centre, radius);
        P lo, hi;
        vl2::boxOfPoints(pts, lo, hi);
        double half = 0;
        // half sums the squared box sides, so sqrt(half) / 2 is the radius of the sphere around
        // the box; the sphere may exceed it by at most 20 percent.
        for (int a = 0; a < 3; ++a) half += double(hi[a] - lo[a]) * (hi[a] - lo[a]);
        EXPECT_LE(radius, std::sqrt(half) / 2 * 1.2);
        for (const P& p : pts) {
            const double dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
            // Both a relative and an absolute allowance, so the check also holds near a zero
            // radius.
            ASSERT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), radius * (1 + 1e-5) + 1e-5);
        }
    }
}

}  // namespace
