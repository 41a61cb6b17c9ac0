// Modelling nodes (extrude, chip-off, mirror) on small meshes worked out by
// hand, and on real scenes against what the modelling application exported
// from them.
#include "modelling_fixture.h"
#include "poly_fixture.h"

#include <algorithm>
#include <array>

namespace {

using modelling_test::expectMatchesObj;

const std::string kPairs = std::string(VL2_SAMPLES_DIR) + "/pairs/";

class Modelling : public Poly {};

// ------------------------------------------------------------ extrude

// The top face of a unit cube extruded up by 1: it keeps its number on four
// new vertices; the walls follow as faces 6-9, one per edge of the face in
// its order, their new edges numbered rising edge, rising edge, top edge.
TEST_F(Modelling, ExtrudeFaceKeepsTheFaceAndAppendsWalls) {
    ok("polyCube -n c; createNode polyExtrudeFace -n mod; setAttr mod.ics -type componentList 1 \"f[1]\";"
       "setAttr mod.lt 0 0 1; connectAttr polyCube1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 12);
    ASSERT_EQ(m.numEdges(), 20);
    ASSERT_EQ(m.numFaces(), 10);
    // Face 1 ran 2 3 5 4 at y = 0.5; it now runs over 8 9 10 11 at y = 1.5.
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{8, 9, 10, 11}));
    expectNear(m.points()[8], -0.5, 1.5, 0.5, "copy of vertex 2");
    expectNear(m.points()[10], 0.5, 1.5, -0.5, "copy of vertex 5");
    expectNear(m.points()[2], -0.5, 0.5, 0.5, "vertex 2 stays");
    const std::vector<std::vector<int>> walls{{2, 3, 9, 8}, {3, 5, 10, 9}, {5, 4, 11, 10}, {4, 2, 8, 11}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(faceVerts(m, 6 + k), walls[size_t(k)]) << "wall " << k;
    const std::vector<std::pair<int, int>> newEdges{{2, 8}, {3, 9}, {8, 9}, {5, 10}, {9, 10}, {4, 11}, {10, 11}, {11, 8}};
    for (size_t k = 0; k < newEdges.size(); ++k) {
        auto [a, b] = newEdges[k];
        const auto& e = m.edge(12 + int(k));
        EXPECT_TRUE((e.v0 == a && e.v1 == b) || (e.v0 == b && e.v1 == a)) << "edge " << 12 + k << ": " << e.v0 << " " << e.v1;
    }
    // Each top runs the way its old edge does: edge 2 runs 4 -> 5 and edge
    // 6 runs 2 -> 4, against the face's walk.
    const std::vector<std::pair<int, int>> tops{{14, 8}, {16, 9}, {18, 11}, {19, 8}};
    const std::vector<int> topEnd{9, 10, 10, 11};
    for (size_t k = 0; k < tops.size(); ++k) {
        EXPECT_EQ(m.edge(tops[k].first).v0, tops[k].second) << "top edge " << tops[k].first;
        EXPECT_EQ(m.edge(tops[k].first).v1, topEnd[k]) << "top edge " << tops[k].first;
    }
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_GT(m.faceNormal(f).dot(m.faceCenter(f) - Vec3(0, 0.5, 0)), 0) << "face " << f;
    // A later deletion of f[6:9] takes the walls and leaves the lifted top apart.
    ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[6:9]\"; connectAttr -f mod.out del.ig;"
       "connectAttr -f del.og outShape.inMesh;");
    Mesh d = mesh("outShape");
    EXPECT_EQ(d.numFaces(), 6);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.points()[size_t(d.faceVertex(1, i))].y, 1.5, 1e-6);
}

// Faces apart, two divisions, a world move and bad components. Both faces
// of the 2x1 plane are its whole open shell: kept together they leave
// themselves behind turned over (faces 2 and 3, facing down), and the walls
// close the slab.
TEST_F(Modelling, ExtrudeFaceOptionsAndBadComponents) {
    struct Case {
        const char* settings;
        int verts, faces;
        double topY;  // of face 0's vertices, -1 to skip
        int down;     // a face that faces down, -1 for none
    };
    const Case cases[] = {
        // Kept together: 6 + 6 new vertices, 2 + 2 turned over + 6 walls.
        {"setAttr mod.ics -type componentList 1 \"f[0:1]\"; setAttr mod.lt 0 0 2;", 12, 10, 2, 2},
        // Apart: each face its own walls, 4 + 4 new, nothing left behind.
        {"setAttr mod.ics -type componentList 1 \"f[0:1]\"; setAttr mod.kft 0; setAttr mod.lt 0 0 2;", 14, 10, 2, -1},
        // Two divisions: a ring of 6 at half height and the top.
        {"setAttr mod.ics -type componentList 1 \"f[0:1]\"; setAttr mod.d 2; setAttr mod.lt 0 0 2;", 18, 16, 2, 3},
        // World translate about the pivot instead of the local one.
        {"setAttr mod.ics -type componentList 1 \"f[0:1]\"; setAttr mod.t 0 3 0;", 12, 10, 3, 2},
        // One face of the two: the other holds the shell open, no slab.
        {"setAttr mod.ics -type componentList 1 \"f[1]\"; setAttr mod.lt 0 0 2;", 10, 6, 0, -1},
        // Components beyond the mesh are ignored; nothing is extruded.
        {"setAttr mod.ics -type componentList 1 \"f[7:9]\"; setAttr mod.lt 0 0 2;", 6, 2, 0, -1},
    };
    for (const Case& c : cases) {
        run("file -f -new;");
        ok(std::string("polyPlane -sx 2 -sy 1 -w 2 -h 1 -n p; createNode polyExtrudeFace -n mod; connectAttr polyPlane1.out mod.ip;") +
           c.settings + "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        EXPECT_EQ(m.numVertices(), c.verts) << c.settings;
        EXPECT_EQ(m.numFaces(), c.faces) << c.settings;
        if (m.numFaces() > 0) {
            for (int i = 0; i < m.faceCount(0); ++i) {
                EXPECT_NEAR(m.points()[size_t(m.faceVertex(0, i))].y, c.topY, 1e-5) << c.settings;
            }
        }
        if (c.down >= 0 && c.down < m.numFaces()) {
            EXPECT_LT(m.faceNormal(c.down).y, -0.99) << c.settings;
            EXPECT_NEAR(m.faceCenter(c.down).y, 0, 1e-6) << c.settings;
        }
        for (int e = 0; e < m.numEdges() && c.down >= 0; ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << c.settings << " edge " << e;
    }
    // A division count past any model is refused by name, not allocated;
    // so is one that only the number of faces makes too large (a chain of
    // such extrusions would multiply past what memory holds).
    for (const char* settings : {"setAttr mod.d 2000000000;",
                                 "setAttr polyPlane1.sw 300; setAttr polyPlane1.sh 300; setAttr mod.ics -type componentList 1 \"f[*]\";"
                                 "setAttr mod.kft 0; setAttr mod.d 10000;"}) {
        warnings.clear();
        ok(settings);
        EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr) << settings;
        bool named = false;
        for (const auto& w : warnings) named = named || w.find("divisions") != std::string::npos;
        EXPECT_TRUE(named) << settings;
    }
    // The same divisions on a few faces stay within reach.
    ok("setAttr mod.ics -type componentList 1 \"f[0]\";");
    EXPECT_EQ(mesh("outShape").numFaces(), 300 * 300 + 4 * 10000);
}

// Each node that would add more points or faces than one node may refuses
// before making any, in one message naming the node and what asked for them.
TEST_F(Modelling, TooManyNewElementsRefusedByName) {
    struct Case {
        const char *source, *type, *settings, *message;
    };
    const Case cases[] = {
        {"polyCube", "polySplitRing", "setAttr mod.ics -type componentList 1 \"e[0:3]\"; setAttr mod.stp 2; setAttr mod.div 2000000000;",
         "mod (polySplitRing): divisions 2000000000 across 4 edges would make 8000000000 new points, more than the 4000000 "
         "one node may add"},
        // 101 x 101 faces apart, four sides each, 100 rows of walls.
        {"polyPlane -sx 101 -sy 101", "polyExtrudeFace",
         "setAttr mod.ics -type componentList 1 \"f[*]\"; setAttr mod.kft 0; setAttr mod.d 100;",
         "mod (polyExtrudeFace): divisions 100 along 40804 sides would make 4080400 new faces, more than the 4000000 "
         "one node may add"},
        // The 20200 inner edges of the same plane, each a strip of 1000.
        {"polyPlane -sx 101 -sy 101", "polyBevel3", "setAttr mod.ics -type componentList 1 \"e[*]\"; setAttr mod.sg 1000;",
         "mod (polyBevel3): 20200 edges in 1000 segments would make 20200000 new faces, more than the 20000000 one node may add"},
        // Eight corners where three edges meet, each filled with 1000^2 / 4 points per edge.
        {"polyCube", "polyBevel3", "setAttr mod.ics -type componentList 1 \"e[*]\"; setAttr mod.sg 1000;",
         "mod (polyBevel3): corners in 1000 segments would make 6000000 new points, more than the 2000000 one node may add"},
    };
    for (const Case& c : cases) {
        SetUp();
        warnings.clear();
        ok(std::string(c.source) + " -n src; createNode " + c.type + " -n mod; connectAttr srcShape.outMesh mod.ip; " + c.settings +
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr) << c.message;
        bool named = false;
        for (const auto& w : warnings) named = named || w.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << c.message << "\n" << testing::PrintToString(warnings);
    }
}

// Counts and indices from a hostile file (nan, 1e300) reach a node as the
// nearest whole number its attribute holds: past the node's range they are
// refused by name; below it, or an index naming nothing, the node does what
// it does for a small or unknown value.
TEST_F(Modelling, HostileCountsAndIndicesRefusedOrHarmless) {
    const std::string cube = "polyCube -n src; connectAttr srcShape.outMesh mod.ip;";
    // A 3 x 1 plane without its middle face: edges 2 and 4 face each other.
    const std::string gap = "polyPlane -w 3 -h 1 -sx 3 -sy 1 -n src; createNode deleteComponent -n gap;"
                            "setAttr gap.dc -type componentList 1 \"f[1]\"; connectAttr srcShape.outMesh gap.ig;"
                            "connectAttr gap.og mod.ip; setAttr mod.ics -type componentList 2 \"e[2]\" \"e[4]\";";
    struct Case {
        const char* type;
        const std::string& source;
        const char* settings;
        int faces;            // of the result, or -1 for a refusal
        const char* message;  // the refusal
    };
    const Case cases[] = {
        {"polyExtrudeFace", cube, "setAttr mod.ics -type componentList 1 \"f[1]\"; setAttr mod.d 1e300;", -1,
         "mod (polyExtrudeFace): divisions 2147483647 is more than 10000"},
        {"polyExtrudeFace", cube, "setAttr mod.ics -type componentList 1 \"f[1]\"; setAttr mod.d -1e300;", 10, ""},
        {"polyExtrudeFace", cube, "setAttr mod.ics -type componentList 1 \"f[1]\"; setAttr mod.d nan;", 10, ""},
        {"polyExtrudeEdge", cube, "setAttr mod.ics -type componentList 1 \"e[0]\"; setAttr mod.d 1e300;", -1,
         "mod (polyExtrudeEdge): divisions 2147483647 is more than 10000"},
        {"polySplitRing", cube, "setAttr mod.ics -type componentList 1 \"e[0:3]\"; setAttr mod.stp 2; setAttr mod.div 1e300;", -1,
         "mod (polySplitRing): divisions 2147483647 across 4 edges would make"},
        {"polySplitRing", cube, "setAttr mod.ics -type componentList 1 \"e[0:3]\"; setAttr mod.re 1e300;", 10, ""},
        {"polySplitRing", cube, "setAttr mod.ics -type componentList 1 \"e[0:3]\"; setAttr mod.re -1e300;", 10, ""},
        {"polyBridgeEdge", gap, "setAttr mod.dv 1e300;", -1, "mod (polyBridgeEdge): divisions 2147483647 is more than 10000"},
        {"polyBridgeEdge", gap, "setAttr mod.dv -1e300;", -1, "mod (polyBridgeEdge): divisions -2147483648 is less than 0"},
        {"polyBridgeEdge", gap, "setAttr mod.dv nan;", 3, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        warnings.clear();
        ok("createNode " + std::string(c.type) + " -n mod;" + c.source + c.settings +
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        auto out = host::scene::shapeGeometry(host::scene::scene().find("outShape"));
        if (c.faces < 0) {
            EXPECT_EQ(out, nullptr) << c.type << " " << c.settings;
            bool named = false;
            for (const auto& w : warnings) named = named || w.find(c.message) != std::string::npos;
            EXPECT_TRUE(named) << c.message << "\n" << testing::PrintToString(warnings);
        } else {
            ASSERT_NE(out, nullptr) << c.type << " " << c.settings << testing::PrintToString(warnings);
            EXPECT_EQ(out->mesh.numFaces(), c.faces) << c.type << " " << c.settings;
        }
    }
}

// How new edges are numbered, worked out by hand on two small planes. The
// chosen faces are walked in order, each along its own edges from its
// first corner: every edge first adds the rising edges at its start and at
// its end (each once, and only where a wall rises), then its top; a border
// edge's top runs the way the old edge does, an edge inside the group is
// made again between the top copies. (Each leg of bm_SkiiBall's lane, two
// faces, numbers its rising edges 1st, 2nd, 4th, 6th, 9th and 11th of its
// 13, as the split rings round the legs name them, and its front wall's
// outline and its side seams where the UV cuts downstream name them.) An
// old inner edge left with no face goes and the numbers above close up; on
// a slab (the whole open shell extruded) it stays on the faces left
// behind, turned over: each keeps its first corner and walks the others
// back, as the OBJ exported from that lane lists them. The walls follow
// each face from its first corner. Deleting the new inner edge downstream
// must merge the two top faces.
TEST_F(Modelling, ExtrudeFaceNumbersNewEdgesAlongTheFaceWalk) {
    struct Case {
        const char* what;
        const char* mel;
        int verts, faces;
        std::vector<std::array<int, 3>> edges;  // id, v0, v1
        std::vector<std::vector<int>> faceList;  // {face, vertices...}
        int innerCopy;                           // the top's new inner edge
    };
    const Case cases[] = {
        // Slab: 0 1 2 / 3 4 5 at y 0 (z 0.5 / -0.5); copies 6 7 8 9 of 0 1 4 3,
        // 10 11 of 2 5. Face 0 (0 1 4 3) is walked from 0-1: risers at 0
        // and 1 and the top 6-7, the inner edge 1-4 (riser at 4, its copy
        // 7-8), 4-3 (riser at 3, top 9-8 the way old edge 3-4 runs), 3-0
        // (top 6-9); face 1 (1 2 5 4) from 1-2. Old edge 3 (1-4) stays under
        // the turned faces 2 and 3.
        {"slab", "polyPlane -sx 2 -sy 1 -w 2 -h 1 -n p; createNode polyExtrudeFace -n mod;"
                 "setAttr mod.ics -type componentList 1 \"f[0:1]\";",
         12, 10,
         {{3, 1, 4}, {7, 0, 6}, {8, 1, 7}, {9, 6, 7}, {10, 4, 8}, {11, 7, 8}, {12, 3, 9}, {13, 9, 8}, {14, 6, 9},
          {15, 2, 10}, {16, 7, 10}, {17, 5, 11}, {18, 10, 11}, {19, 8, 11}},
         {{0, 6, 7, 8, 9}, {1, 7, 10, 11, 8}, {2, 0, 3, 4, 1}, {3, 1, 4, 5, 2}, {4, 0, 1, 7, 6}, {5, 4, 3, 9, 8},
          {9, 5, 4, 8, 11}},
         11},
        // The front row of a 2x2 plane: border vertices 0 1 3 4 2 5 get
        // 9 10 11 12 13 14 (as the border edges 0-1, 3-4, 0-3 of face 0 and
        // 1-2, 2-5 of face 1 name them, each from its start), each wall's
        // corners the way the face walks them; face 0 (0 1 4 3) is walked
        // from 0-1, face 1 (1 2 5 4) from 1-2. Old edge 3 (1-4) goes, so
        // edges 4-11 become 3-10 and the new ones start at 11: 0-9, 1-10,
        // 9-10, then the inner edge's riser 4-12 and copy 10-12, and so on.
        {"inside a mesh", "polyPlane -sx 2 -sy 2 -w 2 -h 2 -n p; createNode polyExtrudeFace -n mod;"
                          "setAttr mod.ics -type componentList 1 \"f[0:1]\";",
         15, 10,
         {{3, 2, 5}, {10, 7, 8}, {11, 0, 9}, {12, 1, 10}, {13, 9, 10}, {14, 4, 12}, {15, 10, 12}, {16, 3, 11},
          {17, 11, 12}, {18, 9, 11}, {19, 2, 13}, {20, 10, 13}, {21, 5, 14}, {22, 13, 14}, {23, 12, 14}},
         {{0, 9, 10, 12, 11}, {1, 10, 13, 14, 12}, {2, 3, 4, 7, 6}, {4, 0, 1, 10, 9}, {5, 4, 3, 11, 12}, {9, 5, 4, 12, 14}},
         15},
    };
    for (const Case& c : cases) {
        run("file -f -new;");
        ok(std::string(c.mel) + "setAttr mod.lt 0 0 1; connectAttr polyPlane1.out mod.ip;"
                                "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.what;
        ASSERT_EQ(m.numFaces(), c.faces) << c.what;
        ASSERT_EQ(m.numEdges(), int(c.edges.back()[0]) + 1) << c.what;
        for (const auto& [id, a, b] : c.edges)
            EXPECT_TRUE(m.edge(id).v0 == a && m.edge(id).v1 == b)
                << c.what << ": edge " << id << " runs " << m.edge(id).v0 << " " << m.edge(id).v1 << ", not " << a << " " << b;
        for (const auto& fl : c.faceList)
            EXPECT_EQ(faceVerts(m, fl[0]), std::vector<int>(fl.begin() + 1, fl.end())) << c.what << ": face " << fl[0];
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.points()[size_t(m.faceVertex(0, i))].y, 1, 1e-6) << c.what;
        expectNear(m.points()[9], -1, 1, c.verts == 12 ? -0.5 : 1, std::string(c.what) + ": copy at the walk's fourth or first corner");
        ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"e[" + std::to_string(c.innerCopy) +
           "]\"; connectAttr -f mod.out del.ig; connectAttr -f del.og outShape.inMesh;");
        Mesh d = mesh("outShape");
        EXPECT_EQ(d.numFaces(), c.faces - 1) << c.what;
        EXPECT_EQ(d.faceCount(0), 6) << c.what;
        for (int i = 0; i < d.faceCount(0); ++i) EXPECT_NEAR(d.points()[size_t(d.faceVertex(0, i))].y, 1, 1e-6) << c.what;
    }
}

// Two groups whose faces interleave (the left column f[0], f[3] and the
// right one f[2], f[5] of a 3 x 2 plane, chosen as f[0] f[2] f[3] f[5]):
// each group takes a run of numbers, in the order of its lowest face. The
// left column's six new points (12..17), its 13 new edges (15..27) and its
// six walls (faces 6..11) all come before the right column's, so f[6:11]
// downstream deletes exactly the left column's walls.
TEST_F(Modelling, ExtrudeFaceNumbersEachGroupInARun) {
    ok("polyPlane -sx 3 -sy 2 -w 3 -h 2 -n p; createNode polyExtrudeFace -n mod;"
       "setAttr mod.ics -type componentList 4 \"f[0]\" \"f[2]\" \"f[3]\" \"f[5]\"; setAttr mod.lt 0 0 1;"
       "connectAttr polyPlane1.out mod.ip; createNode transform -n o; createNode mesh -n outShape -p o;"
       "connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 24);
    ASSERT_EQ(m.numEdges(), 41);  // 17 old less the two inside the groups, 13 new per group
    ASSERT_EQ(m.numFaces(), 18);
    auto left = [&](int v) { return m.points()[size_t(v)].x < 0; };
    for (int v = 12; v < 24; ++v) {
        EXPECT_EQ(left(v), v < 18) << "vertex " << v;
        EXPECT_NEAR(m.points()[size_t(v)].y, 1, 1e-6) << "vertex " << v;
    }
    for (int e = 15; e < 41; ++e) {
        EXPECT_EQ(left(m.edge(e).v0), e < 28) << "edge " << e;
        EXPECT_EQ(left(m.edge(e).v1), e < 28) << "edge " << e;
    }
    for (int f = 6; f < 18; ++f)
        for (int v : faceVerts(m, f)) EXPECT_EQ(left(v), f < 12) << "wall " << f << " vertex " << v;
    ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[6:11]\"; connectAttr mod.out del.ig;"
       "connectAttr -f del.og outShape.inMesh;");
    Mesh d = mesh("outShape");
    ASSERT_EQ(d.numFaces(), 12);
    for (int f = 6; f < 12; ++f)
        for (int v : faceVerts(d, f)) EXPECT_GT(d.points()[size_t(v)].x, 0) << "wall " << f << " after the deletion";
}

// A 3 x 1 plane made a slab, then the two ends of its top (f[0], f[2])
// extruded apart. The slab's top face 0 is 8 9 10 11 and walks its back
// edge 10 -> 11, which runs 11 -> 10 (edge 16): that back wall is made
// after the other group's walls, just before the last one, with its own top
// and the rising edge at 10 (running down); face 0's wall on 9-10 leaves
// that riser to it. By hand: new points 16..19 are 8..11's, 20..23 are
// 12 14 15 13's; face 0's walls from its first corner, then face 2's; new
// edges per wall: risers (up) then top, the last wall's edges after the
// back wall's. The back wall's riser is third of face 0's border points
// (8 9 10 11), so face 2's edges open with the riser at its own third
// (12 14 15 13: at 15), before the walk reaches it.
TEST_F(Modelling, ExtrudeFaceMakesABackwardsLowToHighWallLate) {
    ok("polyPlane -w 3 -h 1 -sx 3 -sy 1 -n p; createNode polyExtrudeFace -n slab;"
       "setAttr slab.ics -type componentList 1 \"f[0:2]\"; setAttr slab.lt 0 0 1; connectAttr polyPlane1.out slab.ip;"
       "createNode polyExtrudeFace -n ends; setAttr ends.ics -type componentList 2 \"f[0]\" \"f[2]\";"
       "setAttr ends.lt 0 0 1; connectAttr slab.out ends.ip;"
       "createNode transform -n s; createNode mesh -n sShape -p s; connectAttr slab.out sShape.inMesh;"
       "createNode transform -n o; createNode mesh -n oShape -p o; connectAttr ends.out oShape.inMesh;");
    {
        const Mesh& in = mesh("sShape");
        ASSERT_EQ(faceVerts(in, 0), (std::vector<int>{8, 9, 10, 11}));
        ASSERT_EQ(in.faceEdge(0, 2), 16);
        ASSERT_EQ(in.edge(16).v0, 11);
        ASSERT_EQ(in.edge(16).v1, 10);
    }
    const Mesh& m = mesh("oShape");
    ASSERT_EQ(m.numVertices(), 24);
    ASSERT_EQ(m.numEdges(), 44);
    ASSERT_EQ(m.numFaces(), 22);
    const std::vector<std::vector<int>> walls = {{8, 9, 17, 16},  {9, 10, 18, 17},  {11, 8, 16, 19},  {12, 14, 21, 20},
                                                 {14, 15, 22, 21}, {15, 13, 23, 22}, {10, 11, 19, 18}, {13, 12, 20, 23}};
    for (size_t k = 0; k < walls.size(); ++k) EXPECT_EQ(faceVerts(m, 14 + int(k)), walls[k]) << "wall " << 14 + k;
    const std::vector<std::pair<int, int>> edges = {{8, 16},  {9, 17},  {16, 17}, {17, 18}, {11, 19}, {16, 19},
                                                    {15, 22}, {12, 20}, {14, 21}, {20, 21}, {21, 22}, {13, 23},
                                                    {23, 22}, {19, 18}, {18, 10}, {20, 23}};
    for (size_t k = 0; k < edges.size(); ++k) {
        const int e = 28 + int(k);
        EXPECT_TRUE(m.edge(e).v0 == edges[k].first && m.edge(e).v1 == edges[k].second)
            << "edge " << e << " runs " << m.edge(e).v0 << " " << m.edge(e).v1 << ", not " << edges[k].first << " "
            << edges[k].second;
    }
    // Downstream, e[34] is that riser at 15: deleting it joins the two
    // walls beside it into one face round 14 15 13 23 22 21.
    ok("createNode deleteComponent -n cut; setAttr cut.dc -type componentList 1 \"e[34]\"; connectAttr ends.out cut.ig;"
       "connectAttr -f cut.og oShape.inMesh;");
    {
        const Mesh& j = mesh("oShape");
        ASSERT_EQ(j.numFaces(), 21);
        int joined = 0;
        for (int f = 0; f < j.numFaces(); ++f) {
            std::vector<int> vs = faceVerts(j, f);
            for (size_t i = 0; i < vs.size(); ++i)
                EXPECT_FALSE(std::min(vs[i], vs[(i + 1) % vs.size()]) == 15 && std::max(vs[i], vs[(i + 1) % vs.size()]) == 22)
                    << "face " << f << " still runs along 15-22";
            std::sort(vs.begin(), vs.end());
            joined += vs == std::vector<int>{13, 14, 15, 21, 22, 23};
        }
        EXPECT_EQ(joined, 1);
    }
    // Downstream, f[20] is that back wall: deleting it leaves face 2's last
    // wall in its place and no face on 10 11 19 18.
    ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[20]\"; connectAttr ends.out del.ig;"
       "connectAttr -f del.og oShape.inMesh;");
    const Mesh& d = mesh("oShape");
    ASSERT_EQ(d.numFaces(), 21);
    EXPECT_EQ(faceVerts(d, 20), (std::vector<int>{13, 12, 20, 23}));
    for (int f = 0; f < d.numFaces(); ++f) EXPECT_NE(faceVerts(d, f), (std::vector<int>{10, 11, 19, 18})) << "face " << f;
}

// A face walked 1 0 2 3 whose edges run 0-1, 0-2, 2-3, 1-3 (the first and
// the last against its walk, like mj_Leaf's extruded face): its new points
// come as its edges name them, each from its own start (0 1, then 2, then
// 3), so copies 4..7 are of 0..3; not round the face from its first corner
// (1 0 2 3) nor from its lowest (0 2 3 1). Its walls follow its corners
// from the first, so the first wall (face 2, after the top and the
// turned-over slab face, which keeps its first corner) stands on 1-0.
TEST_F(Modelling, ExtrudeFaceTakesPointsAsItsEdgesNameThemAndWallsFromItsFirstCorner) {
    ok("createNode transform -n q; createNode mesh -n qShape -p q;"
       "setAttr -s 4 \".vt[0:3]\" 1 0 0 0 0 0 1 0 -1 0 0 -1; setAttr -s 4 \".ed[0:3]\" 0 1 0 0 2 0 2 3 0 1 3 0;"
       "setAttr -s 1 -ch 4 \".fc[0]\" -type \"polyFaces\" f 4 -1 1 2 -4;"
       "createNode polyExtrudeFace -n ex; setAttr ex.ics -type componentList 1 \"f[0]\"; setAttr ex.lt 0 0 1;"
       "connectAttr qShape.outMesh ex.ip; createNode transform -n o; createNode mesh -n oShape -p o;"
       "connectAttr ex.out oShape.inMesh;");
    Mesh m = mesh("oShape");
    ASSERT_EQ(m.numVertices(), 8);
    ASSERT_EQ(m.numFaces(), 6);
    for (int v = 0; v < 4; ++v)
        expectNear(m.points()[size_t(v + 4)], m.points()[size_t(v)].x, 1, m.points()[size_t(v)].z, "copy of " + std::to_string(v));
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{5, 4, 6, 7}));
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(faceVerts(m, 2), (std::vector<int>{1, 0, 4, 5}));
    EXPECT_EQ(faceVerts(m, 5), (std::vector<int>{3, 1, 5, 7}));
}

// A border edge of a one-face plane pulled out along the plane: the new
// face runs the edge the other way round and its far vertices are new.
TEST_F(Modelling, ExtrudeEdgeAddsAFaceOnTheBorder) {
    ok("polyPlane -sx 1 -sy 1 -n p; createNode polyExtrudeEdge -n mod; setAttr mod.ics -type componentList 1 \"e[0]\";"
       "setAttr mod.lt 0 1 0; connectAttr polyPlane1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 6);
    ASSERT_EQ(m.numFaces(), 2);
    ASSERT_EQ(m.numEdges(), 7);
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{1, 0, 4, 5}));
    expectNear(m.points()[4], -0.5, 0, 1.5, "vertex 0 pulled out");
    expectNear(m.points()[5], 0.5, 0, 1.5, "vertex 1 pulled out");
    EXPECT_GT(m.faceNormal(1).y, 0.99);
}

// The plane's edge 3 runs 2 -> 3 but its face walks it 3 -> 2: the new
// vertices still follow the edge (4 from 2, 5 from 3), and so do the new
// edges: rising at 2, rising at 3, then the top 4 -> 5. A bridge or border
// fill downstream names them by these numbers.
TEST_F(Modelling, ExtrudeEdgeNumbersByTheEdgeNotTheFaceWalk) {
    ok("polyPlane -sx 1 -sy 1 -n p; createNode polyExtrudeEdge -n mod; setAttr mod.ics -type componentList 1 \"e[3]\";"
       "setAttr mod.lt 0 1 0; connectAttr polyPlane1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 6);
    ASSERT_EQ(m.numEdges(), 7);
    ASSERT_EQ(m.numFaces(), 2);
    expectNear(m.points()[4], -0.5, 0, -1.5, "copy of vertex 2");
    expectNear(m.points()[5], 0.5, 0, -1.5, "copy of vertex 3");
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{2, 3, 5, 4}));
    const std::vector<std::pair<int, int>> newEdges{{2, 4}, {3, 5}, {4, 5}};
    for (size_t k = 0; k < newEdges.size(); ++k) {
        EXPECT_EQ(m.edge(4 + int(k)).v0, newEdges[k].first) << "edge " << 4 + k;
        EXPECT_EQ(m.edge(4 + int(k)).v1, newEdges[k].second) << "edge " << 4 + k;
    }
}


// ------------------------------------------------------------ chip-off, mirror

// Chipping off the top of a cube: kept as a copy, the copy comes last on
// vertices of its own; without the copy the face leaves on new vertices
// and the cube keeps its others.
TEST_F(Modelling, ChipOffDuplicatesOrDetachesTheFace) {
    struct Case {
        const char* settings;
        int verts, faces, top;  // top: the face now on the lifted vertices
    };
    const Case cases[] = {{"setAttr mod.dup 1;", 12, 7, 6}, {"setAttr mod.dup 0;", 12, 6, 1}};
    for (const Case& c : cases) {
        run("file -f -new;");
        ok(std::string("polyCube -n c; createNode polyChipOff -n mod; setAttr mod.ics -type componentList 1 \"f[1]\";"
                       "setAttr mod.lt 0 0 1; connectAttr polyCube1.out mod.ip;") +
           c.settings + "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.settings;
        ASSERT_EQ(m.numFaces(), c.faces) << c.settings;
        EXPECT_EQ(faceVerts(m, c.top), (std::vector<int>{8, 9, 10, 11})) << c.settings;
        for (int v = 8; v < 12; ++v) EXPECT_NEAR(m.points()[size_t(v)].y, 1.5, 1e-6) << c.settings;
    }
}

// A one-face plane mirrored across x = 0.5 (its right border): the copy's
// two far vertices are new, the two on the plane are shared (merge mode 1)
// or copied (mode 0); the copy faces the same way up.
TEST_F(Modelling, MirrorJoinsOnThePlaneOrKeepsApart) {
    for (int mode : {1, 0}) {
        run("file -f -new;");
        ok("polyPlane -sx 1 -sy 1 -n p; createNode polyMirror -n mod; setAttr mod.ws 0; setAttr mod.a 0; setAttr mod.ma 1;"
           "setAttr mod.p 0.5 0 0; setAttr mod.mm " + std::to_string(mode) + "; connectAttr polyPlane1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numFaces(), 2) << mode;
        ASSERT_EQ(m.numVertices(), mode == 1 ? 6 : 8) << mode;
        EXPECT_EQ(m.numEdges(), mode == 1 ? 7 : 8) << mode;
        expectNear(m.points()[4], 1.5, 0, 0.5, "copy of vertex 0");
        EXPECT_GT(m.faceNormal(1).y, 0.99) << mode;
        EXPECT_NEAR(m.faceCenter(1).x, 1.0, 1e-6) << mode;
        // The copy runs 4 5 3 1 (joined) or 4 6 7 5 from the originals' corners
        // 0 2 3 1: its own vertices take new UVs (copies of 0, 2, 3, 1 as met),
        // the shared ones keep theirs.
        EXPECT_EQ(faceUVs(m, 1), mode == 1 ? (std::vector<int>{4, 5, 3, 1}) : (std::vector<int>{4, 5, 6, 7})) << mode;
        ASSERT_EQ(m.uvSet(0).u.size(), mode == 1 ? 6u : 8u) << mode;
        EXPECT_EQ(m.uvSet(0).v[5], m.uvSet(0).v[2]) << mode;
        EXPECT_EQ(m.uvSet(0).u[4], m.uvSet(0).u[0]) << mode;
    }
    ok("setAttr mod.a 5;");
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr);
}

// Cutting at the plane first: a 2x1 plane straddling x = 0 loses the half
// on the side the copy goes to (axisDirection), its crossing edges split
// at the plane, and the copy fills that side. A plane through existing
// vertices (two faces) cuts no edge. Face 0 is always the kept half and
// face 1 its copy, so a deletion of f[1] downstream leaves the cut half.
TEST_F(Modelling, MirrorCutsAtThePlaneFirst) {
    struct Case {
        const char* plane;  // polyPlane flags
        int direction, merge;
        int verts, edges;  // after the mirror
        double keptX;      // centre x of face 0 (the kept half); the copy is at -keptX
    };
    const Case cases[] = {
        {"-sx 1 -sy 1 -w 2 -h 1", 1, 1, 6, 7, -0.5},
        {"-sx 1 -sy 1 -w 2 -h 1", 0, 1, 6, 7, 0.5},
        {"-sx 1 -sy 1 -w 2 -h 1", 1, 0, 8, 8, -0.5},
        // Bridging: the cut border lies on the plane, so it joins as in mode 1.
        {"-sx 1 -sy 1 -w 2 -h 1", 1, 2, 6, 7, -0.5},
        {"-sx 2 -sy 1 -w 2 -h 1", 1, 1, 6, 7, -0.5},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.plane) + " direction " + std::to_string(c.direction) + " merge " + std::to_string(c.merge);
        run("file -f -new;");
        ok(std::string("polyPlane ") + c.plane + " -n p; createNode polyMirror -n mod; setAttr mod.ws 0; setAttr mod.a 0;"
           "setAttr mod.ma 1; setAttr mod.cm 1; setAttr mod.ad " + std::to_string(c.direction) + "; setAttr mod.mm " +
           std::to_string(c.merge) + "; connectAttr polyPlane1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numFaces(), 2) << what;
        EXPECT_EQ(m.numVertices(), c.verts) << what;
        EXPECT_EQ(m.numEdges(), c.edges) << what;
        EXPECT_NEAR(m.faceCenter(0).x, c.keptX, 1e-6) << what;
        EXPECT_NEAR(m.faceCenter(1).x, -c.keptX, 1e-6) << what;
        for (int f = 0; f < 2; ++f) {
            EXPECT_GT(m.faceNormal(f).y, 0.99) << what << " face " << f;
            for (int i = 0; i < m.faceCount(f); ++i) {
                const auto& p = m.points()[size_t(m.faceVertex(f, i))];
                EXPECT_LE(std::fabs(p.x), 1 + 1e-6) << what;
                // Each face holds one half: none of its corners on the far side.
                EXPECT_LE(p.x * (c.keptX > 0 ? -1 : 1) * (f == 0 ? 1 : -1), 1e-6) << what << " face " << f;
            }
        }
        // UVs follow the cut: the new corners on the plane sit half way.
        if (std::string(c.plane).find("-sx 1") != std::string::npos) {
            bool found = false;
            for (int i = 0; i < m.faceCount(0); ++i)
                if (std::fabs(m.points()[size_t(m.faceVertex(0, i))].x) < 1e-6) {
                    const int id = m.uvId(0, m.faceOffset(0) + i);
                    ASSERT_GE(id, 0) << what;
                    EXPECT_NEAR(m.uvSet(0).u[size_t(id)], 0.5, 1e-6) << what;
                    found = true;
                }
            EXPECT_TRUE(found) << what;
        }
    }
    ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[1]\"; connectAttr -f mod.out del.ig;"
       "connectAttr -f del.og outShape.inMesh;");
    Mesh d = mesh("outShape");
    ASSERT_EQ(d.numFaces(), 1);
    EXPECT_NEAR(d.faceCenter(0).x, -0.5, 1e-6);
}

// Merge mode 2 across a gap: the unit plane (x -0.5 to 0.5) mirrored about
// x = 1 keeps its copy apart (x 1.5 to 2.5); its border nearest the plane
// (the edge at x 0.5) is bridged to its copy by face 2, facing up like the
// halves. Nothing else of the border is bridged.
TEST_F(Modelling, MirrorBridgesTheBorderAcrossAGap) {
    for (int mode : {2, 0}) {
        run("file -f -new;");
        ok("polyPlane -sx 1 -sy 1 -n p; createNode polyMirror -n mod; setAttr mod.ws 0; setAttr mod.a 0; setAttr mod.ma 1;"
           "setAttr mod.p 1 0 0; setAttr mod.mm " + std::to_string(mode) + "; connectAttr polyPlane1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), 8) << mode;
        ASSERT_EQ(m.numFaces(), mode == 2 ? 3 : 2) << mode;
        EXPECT_EQ(m.numEdges(), mode == 2 ? 10 : 8) << mode;
        EXPECT_NEAR(m.faceCenter(1).x, 2.0, 1e-6) << mode;
        if (mode != 2) continue;
        EXPECT_NEAR(m.faceCenter(2).x, 1.0, 1e-6);
        EXPECT_NEAR(m.faceCenter(2).z, 0.0, 1e-6);
        for (int f = 0; f < 3; ++f) EXPECT_GT(m.faceNormal(f).y, 0.99) << "face " << f;
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_LE(m.edgeFaces(e).size(), 2u) << "edge " << e;
    }
}

// ------------------------------------------------------------ real scenes

// The cylinder's top inset by a face extrusion, its ring of faces deleted
// and the new border pulled down by an edge extrusion (edges named by the
// numbers the face extrusion gave them); and a stored ring extruded
// outwards. Counts show the numbering: a wrong one picks edges that do not
// close the ring.
TEST_F(Modelling, SkiiBallExtrudedMeshesHaveTheExportedCounts) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    const std::string obj = kPairs + "bm_SkiiBall.obj";
    expectMatchesObj("pCylinderShape1", "pCylinder1", obj, true);
    expectMatchesObj("pCylinderShape7", "pCylinder7", obj, true);
}

// World positions, order-free: the inset ring of a local scale (each face
// scaled about the middle of its outline, shared vertices taking the mean)
// and the ring pulled down from it.
TEST_F(Modelling, SkiiBallExtrudedCylinderMatchesTheExportedPositions) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    expectMatchesObj("pCylinderShape1", "pCylinder1", kPairs + "bm_SkiiBall.obj");
}

// The ends of an edge chain pulled sideways: each end's copy follows the
// edge's own ends, so the tweak downstream moves the vertices it names.
TEST_F(Modelling, SkiiBallEdgeChainEndsMatchTheExportedPositions) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    expectMatchesObj("pCylinderShape7", "pCylinder7", kPairs + "bm_SkiiBall.obj");
}

}  // namespace
