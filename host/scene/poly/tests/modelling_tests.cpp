// Modelling nodes (extrude, bevel, chip-off, mirror) on small meshes worked
// out by hand, and on real scenes against what the modelling application
// exported from them.
#include "modelling_fixture.h"
#include "poly_fixture.h"

#include <array>

namespace {

using modelling_test::expectMatchesObj;

const std::string kPairs = std::string(VL2_SAMPLES_DIR) + "/pairs/";

class Modelling : public Poly {};

constexpr double kPiTest = 3.14159265358979323846;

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
        if (m.numFaces() > 0)
            for (int i = 0; i < m.faceCount(0); ++i) EXPECT_NEAR(m.points()[size_t(m.faceVertex(0, i))].y, c.topY, 1e-5) << c.settings;
        if (c.down >= 0 && c.down < m.numFaces()) {
            EXPECT_LT(m.faceNormal(c.down).y, -0.99) << c.settings;
            EXPECT_NEAR(m.faceCenter(c.down).y, 0, 1e-6) << c.settings;
        }
        for (int e = 0; e < m.numEdges() && c.down >= 0; ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << c.settings << " edge " << e;
    }
    // A division count past any model is refused by name, not allocated.
    warnings.clear();
    ok("setAttr mod.d 2000000000;");
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr);
    bool named = false;
    for (const auto& w : warnings) named = named || w.find("divisions") != std::string::npos;
    EXPECT_TRUE(named);
}

// How new edges are numbered, worked out by hand on two small planes. The
// chosen faces are walked in order, each along its own edges: a border
// edge adds its wall's rising edge at the walk's start (once), at its end
// (once), then its top, running the way the old edge does; an edge inside
// the group is made again between the top copies. An old inner edge left
// with no face goes and the numbers above close up; on a slab (the whole
// open shell extruded) it stays on the faces left behind, turned over with
// their first edge kept first. Deleting the new inner edge downstream must
// merge the two top faces.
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
        // 10 11 of 2 5. Old edge 3 (1-4) stays under the turned faces 2 and 3.
        {"slab", "polyPlane -sx 2 -sy 1 -w 2 -h 1 -n p; createNode polyExtrudeFace -n mod;"
                 "setAttr mod.ics -type componentList 1 \"f[0:1]\";",
         12, 10,
         {{3, 1, 4}, {7, 0, 6}, {8, 1, 7}, {9, 6, 7}, {10, 7, 8}, {11, 4, 8}, {12, 3, 9}, {13, 9, 8}, {14, 6, 9},
          {15, 2, 10}, {16, 7, 10}, {17, 5, 11}, {18, 10, 11}, {19, 8, 11}},
         {{0, 6, 7, 8, 9}, {1, 7, 10, 11, 8}, {2, 1, 0, 3, 4}, {3, 2, 1, 4, 5}, {4, 0, 1, 7, 6}, {9, 5, 4, 8, 11}},
         10},
        // The front row of a 2x2 plane: border vertices 0 1 3 4 2 5 get
        // 9 10 11 12 13 14; old edge 3 (1-4) goes, so edges 4-11 become 3-10.
        {"inside a mesh", "polyPlane -sx 2 -sy 2 -w 2 -h 2 -n p; createNode polyExtrudeFace -n mod;"
                          "setAttr mod.ics -type componentList 1 \"f[0:1]\";",
         15, 10,
         {{3, 2, 5}, {10, 7, 8}, {11, 0, 9}, {12, 1, 10}, {13, 9, 10}, {14, 10, 12}, {15, 4, 12}, {16, 3, 11}, {17, 11, 12},
          {18, 9, 11}, {19, 2, 13}, {20, 10, 13}, {21, 5, 14}, {22, 13, 14}, {23, 12, 14}},
         {{0, 9, 10, 12, 11}, {1, 10, 13, 14, 12}, {2, 3, 4, 7, 6}, {4, 0, 1, 10, 9}, {9, 5, 4, 12, 14}},
         14},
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

// ------------------------------------------------------------ bevel

// As a fraction, one width holds for the whole bevel: the largest that
// slides no corner further along any edge than the fraction of half that
// edge. On a 2 x 4 x 1 box with right angles everywhere every corner slides
// as far as the faces draw back, so the 1-long depth edges set it at
// 0.5 * 1 / 2 = 0.25, for one bevelled edge as for all of them.
TEST_F(Modelling, BevelFractionIsHeldByTheEdgesCornersSlideAlong) {
    struct Case {
        const char* edges;
        int verts;
        int piece;  // a piece of vertex 0 (at -1 -2 0.5), after the vertices the bevel leaves
        double x, y, z;
    };
    const Case cases[] = {
        // e[0] runs along x at the bottom front: its pieces go up the front
        // and back along the bottom, after the six vertices it leaves.
        {"e[0]", 10, 6, -1, -1.75, 0.5},
        {"e[0]", 10, 7, -1, -2, 0.25},
        // Every edge: vertex 0's three pieces, one in each of its faces,
        // turning from the face after its highest-numbered edge (10, down
        // the back-left): the bottom, the front, the left side.
        {"e[*]", 24, 0, -0.75, -2, 0.25},
        {"e[*]", 24, 1, -0.75, -1.75, 0.5},
        {"e[*]", 24, 2, -1, -1.75, 0.25},
    };
    for (const Case& c : cases) {
        ok("file -f -new; polyCube -w 2 -h 4 -d 1 -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"" +
           std::string(c.edges) +
           "\"; setAttr mod.oaf 1; setAttr mod.f 0.5; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.edges;
        expectNear(m.points()[size_t(c.piece)], c.x, c.y, c.z, std::string(c.edges) + " piece " + std::to_string(c.piece));
    }
}

// The faces draw back from a bevelled edge by the width over the sine of
// half the angle between them, so each new face has one width across. A
// 2 x 2 plane of unit quads in x-z, every inner edge bevelled at fraction
// 1: flat, every corner slides 0.5; with its far row lifted to stand
// upright along the middle line, the edges along that fold draw back
// sqrt(2) times as far as the flat ones, and the fold's slides (0.5) hold
// the width, so the flat edges draw back only 0.5 * sqrt(0.5).
TEST_F(Modelling, BevelWidthFollowsTheAngleBetweenTheFaces) {
    struct Case {
        const char* lift;  // move of the far row (vertices 6-8, at z = -1)
        Vec3 piece;        // the middle vertex's piece in the near left face
    };
    const double s = 0.5 * std::sqrt(0.5);
    const Case cases[] = {{"0 0 0", Vec3(-0.5, 0, 0.5)}, {"0 1 1", Vec3(-s, 0, 0.5)}};
    for (const Case& c : cases) {
        std::string tweak;
        for (int v = 6; v <= 8; ++v) tweak += "setAttr tw.tk[" + std::to_string(v) + "] -type float3 " + c.lift + ";";
        ok("file -f -new; polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p; createNode polyTweak -n tw;" + tweak +
           "connectAttr polyPlane1.output tw.ip; createNode polyBevel3 -n mod; setAttr mod.oaf 1; setAttr mod.f 1;"
           "connectAttr tw.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        // Four edge faces, the four quads, the middle vertex's face.
        ASSERT_EQ(m.numFaces(), 9) << c.lift;
        double best = 1e9;
        for (const Vec3f& q : m.points()) best = std::min(best, (Vec3(q.x, q.y, q.z) - c.piece).length());
        EXPECT_LT(best, 1e-5) << "lift " << c.lift << ": no piece at " << c.piece.x << " " << c.piece.y << " " << c.piece.z;
    }
}

// One cube edge bevelled by 0.1: the ends of the bevelled edge come first,
// each as two pieces that slide along the edges beside it (vertex 0 up the
// front, then back along the bottom); the other six vertices follow in
// their order. The bevel's face comes first, then the old faces: the two
// side faces become pentagons and the mesh stays closed.
TEST_F(Modelling, BevelOneEdgeOfACube) {
    ok("polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[0]\";"
       "setAttr mod.o 0.1; connectAttr polyCube1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 10);
    ASSERT_EQ(m.numEdges(), 15);
    ASSERT_EQ(m.numFaces(), 7);
    // Old vertices 2..7 keep their order from 0; the pieces follow.
    expectNear(m.points()[0], -0.5, 0.5, 0.5, "old vertex 2 first");
    expectNear(m.points()[5], 0.5, -0.5, -0.5, "old vertex 7 before the pieces");
    expectNear(m.points()[6], -0.5, -0.4, 0.5, "vertex 0 up the front");
    expectNear(m.points()[7], -0.5, -0.5, 0.4, "vertex 0 back along the bottom");
    expectNear(m.points()[8], 0.5, -0.5, 0.4, "vertex 1 back along the bottom");
    expectNear(m.points()[9], 0.5, -0.4, 0.5, "vertex 1 up the front");
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{6, 9, 1, 0}));  // the front, drawn back from the edge
    // Edges between the vertices the bevel leaves keep their order (cube
    // edges 1..3 and 6..9, here 0..6); those it makes or moves follow.
    const int keptEdges[][2] = {{0, 1}, {2, 3}, {4, 5}, {0, 2}, {1, 3}, {2, 4}, {3, 5}};
    for (int e = 0; e < 7; ++e) {
        EXPECT_EQ(std::min(m.edge(e).v0, m.edge(e).v1), std::min(keptEdges[e][0], keptEdges[e][1])) << "edge " << e;
        EXPECT_EQ(std::max(m.edge(e).v0, m.edge(e).v1), std::max(keptEdges[e][0], keptEdges[e][1])) << "edge " << e;
    }
    EXPECT_EQ(m.faceCount(5), 5);
    EXPECT_EQ(m.faceCount(6), 5);
    Vec3 n = m.faceNormal(0);
    EXPECT_NEAR(n.y, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-6);
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "cube with one bevelled edge");
}

// One cube edge bevelled by 0.1 in 2 and 3 segments: the untouched
// vertices keep their order from 0, then come vertex 0's two pieces and
// the points between segments round its end, then vertex 1's the same way. The bevel is faces 0..n-1,
// one per segment from the front to the bottom; the side faces take the
// round between their two pieces. Depth 1 bends the points onto the
// quarter circle about (y, z) = (-0.4, 0.4), depth 0 leaves them on the
// chord. Deleting f[0:n-1] takes exactly the bevel away.
TEST_F(Modelling, BevelCubeEdgeInSegments) {
    struct Case {
        int segments;
        double depth;
        std::vector<std::array<double, 3>> between;  // points 2.. at vertex 0
    };
    const double c30 = 0.1 * (1 - std::cos(kPiTest / 6)), h = 0.1 * (1 - std::sqrt(0.5));
    const Case cases[] = {
        {2, 1, {{-0.5, -0.5 + h, 0.5 - h}}},
        {2, 0, {{-0.5, -0.45, 0.45}}},
        {3, 1, {{-0.5, -0.45, 0.5 - c30}, {-0.5, -0.5 + c30, 0.45}}},
    };
    for (const Case& c : cases) {
        const int n = c.segments;
        const std::string what = std::to_string(n) + " segments, depth " + std::to_string(c.depth);
        ok("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[0]\";"
           "setAttr mod.o 0.1; setAttr mod.sg " + std::to_string(n) + "; setAttr mod.d " + std::to_string(c.depth) +
           "; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), 6 + 2 * (n + 1)) << what;
        ASSERT_EQ(m.numFaces(), 6 + n) << what;
        expectNear(m.points()[0], -0.5, 0.5, 0.5, what + ": old vertex 2 first");
        expectNear(m.points()[6], -0.5, -0.4, 0.5, what + ": vertex 0 up the front");
        expectNear(m.points()[7], -0.5, -0.5, 0.4, what + ": vertex 0 back along the bottom");
        for (size_t k = 0; k < c.between.size(); ++k)
            expectNear(m.points()[8 + k], c.between[k][0], c.between[k][1], c.between[k][2], what + ": between " + std::to_string(k));
        expectNear(m.points()[size_t(n + 7)], 0.5, -0.5, 0.4, what + ": vertex 1 back along the bottom");
        // The first segment leaves the front at vertex 0's piece; vertex 1's
        // round runs from the bottom to the front, so its last point is next.
        EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{6, 8, 2 * n + 7, n + 8})) << what;
        EXPECT_EQ(faceVerts(m, n), (std::vector<int>{6, n + 8, 1, 0})) << what;  // the front
        EXPECT_EQ(m.faceCount(n + 5), 4 + n) << what;  // the left side
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << what << ": edge " << e;
        expectOutward(m, what);
        ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[0:" + std::to_string(n - 1) +
           "]\"; connectAttr -f mod.out del.ig; connectAttr -f del.og outShape.inMesh;");
        Mesh d = mesh("outShape");
        EXPECT_EQ(d.numFaces(), 6) << what;
        int open = 0;
        for (int e = 0; e < d.numEdges(); ++e) open += d.edgeFaces(e).size() == 1;
        EXPECT_EQ(open, 2 * n + 2) << what;
    }
}

// Two cube edges meeting at vertex 0 (e[0] and e[4]) in 2 segments: both
// bevels end on the same round there (one point between the segments
// shared by both), so the mesh stays closed: the five other vertices come
// first, then vertex 0 gives two pieces and one point between, as do
// vertices 1 and 2.
TEST_F(Modelling, BevelChainInSegmentsSharesTheRoundAtItsCorner) {
    ok("polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 2 \"e[0]\" \"e[4]\";"
       "setAttr mod.o 0.1; setAttr mod.sg 2; connectAttr polyCube1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 14);
    ASSERT_EQ(m.numFaces(), 10);
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "two bevelled edges in 2 segments");
    // Vertex 0's pieces, turning from the face after its highest bevelled
    // edge (4, into the left side): the left side and bottom share one back
    // along their common edge; the front's lies clear of both edges.
    expectNear(m.points()[5], -0.5, -0.5, 0.4, "vertex 0's piece on the edge behind");
    expectNear(m.points()[6], -0.4, -0.4, 0.5, "vertex 0's piece in the front");
    // Old edges keep their order first, but for the bevelled ones and those
    // at vertices 1 and 2, where the bevels end: cube edges 2, 3 and 7..10,
    // the last moved from vertex 0 onto its piece behind.
    const int keptEdges[][2] = {{1, 2}, {3, 4}, {0, 2}, {1, 3}, {2, 4}, {3, 5}};
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(m.edge(e).v0, keptEdges[e][0]) << "edge " << e;
        EXPECT_EQ(m.edge(e).v1, keptEdges[e][1]) << "edge " << e;
    }
}

// On a flat mesh a bevel moves area from the faces it draws back to its
// own faces and leaves no gap: the total area and the border's length
// stay (here both borders are 8 long, and straight wherever the bevel
// reaches them but at the missing face's corner, which the bevel keeps). The middle vertex of a
// 2 x 2 plane of unit quads where only edge 1-4 is bevelled keeps its
// place between the two faces away from it, and the bevel ends on it;
// with the plane's face 3 gone that vertex is on the border, with one
// face on one side of the bevel and two on the other. In more segments
// a face closes the bevel's end beside the kept vertex, and corners are
// filled without leaving the plane.
TEST_F(Modelling, BevelOfAFlatMeshKeepsItsArea) {
    struct Case {
        const char* cut;   // faces deleted first
        bool everyEdge;    // every edge, or only 1-4
        double area;
        const char* segments;
    };
    const Case cases[] = {{"", false, 4, "1"},     {"", true, 4, "1"},     {"f[3]", false, 3, "1"}, {"f[3]", true, 3, "1"},
                          {"", false, 4, "2"},     {"", true, 4, "2"},     {"f[3]", false, 3, "2"}, {"f[3]", true, 3, "2"},
                          {"f[3]", true, 3, "3"}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.cut) + (c.everyEdge ? " every edge" : " edge 1-4") + " in " + c.segments;
        std::string src = "polyPlane1.output";
        ok("file -f -new; polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p;");
        if (*c.cut) {
            ok(std::string("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"") + c.cut +
               "\"; connectAttr polyPlane1.output del.ig;");
            src = "del.og";
        }
        ok("createNode transform -n i; createNode mesh -n inShape -p i; connectAttr " + src + " inShape.inMesh;");
        Mesh in = mesh("inShape");
        int edge = -1;
        for (int e = 0; e < in.numEdges(); ++e)
            if (std::min(in.edge(e).v0, in.edge(e).v1) == 1 && std::max(in.edge(e).v0, in.edge(e).v1) == 4) edge = e;
        ASSERT_GE(edge, 0) << what;
        const std::string edges = c.everyEdge ? "e[*]" : "e[" + std::to_string(edge) + "]";
        ok("createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"" + edges + "\"; setAttr mod.o 0.2;"
           "setAttr mod.sg " + c.segments + "; connectAttr " + src + " mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_GT(m.numFaces(), in.numFaces()) << what;
        double area = 0;
        for (int f = 0; f < m.numFaces(); ++f) {
            area += m.faceArea(f);
            EXPECT_GT(m.faceNormal(f).y, 0.99) << what << ": face " << f;
        }
        EXPECT_NEAR(area, c.area, 1e-5) << what;
        double border = 0;
        for (int e = 0; e < m.numEdges(); ++e) {
            EXPECT_LE(m.edgeFaces(e).size(), 2u) << what << ": edge " << e;
            if (m.edgeFaces(e).size() == 1) border += (m.points()[size_t(m.edge(e).v0)].d() - m.points()[size_t(m.edge(e).v1)].d()).length();
        }
        EXPECT_NEAR(border, 8, 1e-5) << what;
    }
}

// A cube whose vertex 1 sits on vertex 0 (edge 0 has no length): every
// slide along that edge is held to nothing, so the bevel keeps no width,
// but it still hands on a closed mesh of finite points, for a fraction as
// for an offset.
TEST_F(Modelling, BevelOverAnEdgeOfNoLengthStaysFinite) {
    for (const char* width : {"setAttr mod.oaf 1; setAttr mod.f 0.5;", "setAttr mod.o 0.1;"}) {
        ok(std::string("file -f -new; polyCube -n c; createNode polyTweak -n tw; setAttr tw.tk[1] -type float3 -1 0 0;"
                       "connectAttr polyCube1.output tw.ip; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[*]\";") +
           width + "connectAttr tw.out mod.ip;"
                   "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        ok("createNode transform -n i; createNode mesh -n inShape -p i; connectAttr tw.out inShape.inMesh;");
        expectNear(mesh("inShape").points()[1], -0.5, -0.5, 0.5, "vertex 1 on vertex 0");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numFaces(), 26) << width;
        for (const Vec3f& q : m.points()) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << width;
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << width << ": edge " << e;
    }
}

// Settings no bevel can take: the node hands on nothing and says why.
TEST_F(Modelling, BevelRefusesBadSegments) {
    struct Case {
        const char *edges, *sg;
    };
    // Every edge of a cube in 1000 segments would fill its corners with
    // 6 million points.
    for (const Case& c : {Case{"e[0]", "0"}, Case{"e[0]", "-2"}, Case{"e[0]", "5000"}, Case{"e[*]", "1000"}}) {
        const char* sg = c.sg;
        warnings.clear();
        ok("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"" + std::string(c.edges) + "\";"
           "setAttr mod.sg " + std::string(sg) + "; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr) << sg;
        bool named = false;
        for (const auto& w : warnings) named = named || (w.find("mod") != std::string::npos && w.find("segments") != std::string::npos);
        EXPECT_TRUE(named) << sg;
    }
}

// Every edge of a cube as a fraction: the 12 edge faces first, met vertex
// by vertex, then the 6 shrunk faces (12-17), then 8 corner triangles;
// closed and facing out. A shading assignment of f[12:17] lands on the
// shrunk faces.
TEST_F(Modelling, BevelAllEdges) {
    ok("polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[*]\";"
       "setAttr mod.oaf 1; setAttr mod.f 0.5; connectAttr polyCube1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    EXPECT_EQ(m.numVertices(), 24);
    EXPECT_EQ(m.numFaces(), 26);
    EXPECT_EQ(m.numEdges(), 48);
    for (int f = 0; f < 12; ++f) EXPECT_NEAR(m.faceArea(f), 0.5 * std::sqrt(0.125), 1e-6) << "edge face " << f;
    for (int f = 12; f < 18; ++f) EXPECT_NEAR(m.faceArea(f), 0.25, 1e-6) << "face " << f;
    for (int f = 18; f < 26; ++f) EXPECT_EQ(m.faceCount(f), 3) << "corner face " << f;
    // Vertex 0 (-0.5 -0.5 0.5) gives 0-2, vertex 1 gives 3-5; vertex 0's
    // turn starts in the bottom face.
    auto near = [&](int v, double x, double y, double z) {
        const Vec3f& q = m.points()[size_t(v)];
        return (Vec3(q.x, q.y, q.z) - Vec3(x, y, z)).length() < 0.36;
    };
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(near(v, -0.5, -0.5, 0.5)) << v;
    for (int v = 3; v < 6; ++v) EXPECT_TRUE(near(v, 0.5, -0.5, 0.5)) << v;
    expectNear(m.points()[0], -0.25, -0.5, 0.25, "vertex 0's piece in the bottom face");
    expectNear(m.points()[1], -0.25, -0.25, 0.5, "vertex 0's piece in the front face");
    EXPECT_EQ(faceVerts(m, 18), (std::vector<int>{0, 1, 2}));
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "bevelled cube");
    ok("sets -e -fe initialShadingGroup o.f[12:17];");
}

// A cube with every edge bevelled at fraction 1: each face draws back to
// its middle, so its four pieces meet there. Merging the new vertices
// leaves an octahedron: the 6 face middles (bottom's first, as vertex 0's
// turn starts there) and 8 corner triangles, which a shading assignment
// then names f[0:7]. Without merging the 26 faces stay, shrunk to nothing.
TEST_F(Modelling, BevelMergesVerticesThatMeet) {
    struct Case {
        const char* merge;
        int vertices, faces;
    };
    for (const Case& c : {Case{"0", 24, 26}, Case{"1", 6, 8}}) {
        ok(std::string("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[*]\";"
                       "setAttr mod.oaf 1; setAttr mod.f 1; setAttr mod.mvt 0.0001; setAttr mod.mv ") + c.merge +
           "; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.vertices) << c.merge;
        ASSERT_EQ(m.numFaces(), c.faces) << c.merge;
        for (const Vec3f& q : m.points())
            EXPECT_NEAR(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), 0.5, 1e-6) << c.merge;
    }
    Mesh m = mesh("outShape");
    expectNear(m.points()[0], 0, -0.5, 0, "the bottom's middle");
    for (int f = 0; f < 8; ++f) EXPECT_NEAR(m.faceArea(f), std::sqrt(3.0) / 8, 1e-6) << "face " << f;
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "merged bevel");
    ok("sets -e -fe initialShadingGroup o.f[0:7];");
}

// Without chamfer the bevel keeps the cube's shape: every new point lies
// on the cube's faces, an even number of segments puts the middle of each
// round on the old edge (and a corner's middle on the old corner), so the
// faces keep the area 6; with 3 segments the middle segment still cuts
// across the edge.
TEST_F(Modelling, BevelWithoutChamferKeepsTheShape) {
    struct Case {
        const char* edges;
        int segments;
        double area;  // 0: less than the cube's
    };
    for (const Case& c : {Case{"e[0]", 2, 6}, Case{"e[*]", 2, 6}, Case{"e[*]", 4, 6}, Case{"e[*]", 3, 0}}) {
        const std::string what = std::string(c.edges) + " in " + std::to_string(c.segments);
        ok(std::string("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"") + c.edges +
           "\"; setAttr mod.oaf 1; setAttr mod.f 0.5; setAttr mod.c 0; setAttr mod.sg " + std::to_string(c.segments) +
           "; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_GT(m.numFaces(), 6) << what;
        for (int v = 0; v < m.numVertices(); ++v) {
            const Vec3 q = m.points()[size_t(v)].d();
            EXPECT_NEAR(std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}), 0.5, 1e-6) << what << ": vertex " << v;
        }
        double area = 0;
        for (int f = 0; f < m.numFaces(); ++f) area += m.faceArea(f);
        if (c.area > 0) EXPECT_NEAR(area, c.area, 1e-6) << what;
        else EXPECT_LT(area, 6 - 1e-3) << what;
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << what << ": edge " << e;
    }
    // Edge 0 (front bottom, vertex 0 to 1) in 2 segments: the point
    // between them at vertex 0 (after the six vertices left and its two
    // pieces) sits where vertex 0 was.
    ok("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[0]\";"
       "setAttr mod.o 0.1; setAttr mod.c 0; setAttr mod.sg 2; connectAttr polyCube1.out mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    expectNear(mesh("outShape").points()[8], -0.5, -0.5, 0.5, "the middle of the round at vertex 0");
}

// Three of the six spokes of a cylinder's top cap bevelled in 2 segments
// meet at its middle: every other spoke leaves one piece per face round
// the middle (a patch of quads), three side by side leave the three faces
// past them holding the middle (a fan round it). Either way the mesh
// stays closed and facing out, and the cap stays flat.
TEST_F(Modelling, BevelCornerInSegmentsAmongWholeFaces) {
    for (int step : {2, 1}) {
        const std::string what = step == 2 ? "every other spoke" : "three spokes side by side";
        ok("file -f -new; polyCylinder -sx 6 -sy 1 -sc 1 -n cyl;"
           "createNode transform -n i; createNode mesh -n inShape -p i; connectAttr polyCylinder1.output inShape.inMesh;");
        Mesh in = mesh("inShape");
        int mid = -1;
        for (int v = 0; v < in.numVertices(); ++v)
            if ((in.points()[size_t(v)].d() - Vec3(0, 1, 0)).length() < 1e-6) mid = v;
        ASSERT_GE(mid, 0);
        std::vector<std::pair<double, int>> spokes;
        for (int e = 0; e < in.numEdges(); ++e)
            if (in.edge(e).v0 == mid || in.edge(e).v1 == mid) {
                const Vec3 q = in.points()[size_t(in.edge(e).v0 == mid ? in.edge(e).v1 : in.edge(e).v0)].d();
                spokes.emplace_back(std::atan2(q.z, q.x), e);
            }
        ASSERT_EQ(spokes.size(), 6u);
        std::sort(spokes.begin(), spokes.end());
        std::string edges;
        for (int k = 0; k < 3; ++k) edges += " \"e[" + std::to_string(spokes[size_t(k * step)].second) + "]\"";
        ok("createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 3" + edges + "; setAttr mod.o 0.2; setAttr mod.sg 2;"
           "connectAttr polyCylinder1.output mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_GT(m.numFaces(), in.numFaces() + 6) << what;
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << what << ": edge " << e;
        expectOutward(m, what);
        for (const Vec3f& q : m.points())
            if (q.y > 0.5) EXPECT_NEAR(q.y, 1, 1e-6) << what;
        double cap = 0;
        for (int f = 0; f < m.numFaces(); ++f)
            if (m.faceCenter(f).y > 0.999) cap += m.faceArea(f);
        EXPECT_NEAR(cap, 1.5 * std::sqrt(3.0), 1e-5) << what;
    }
}

// Every edge of a cube at fraction 0.5 in s segments: each face draws back
// 0.25 from its edges, so every edge's round and every corner lie on the
// ball of radius 0.25 about the point 0.25 in from the corner on all three
// axes. Per corner: 3 pieces, 3 (s - 1) points between segments and the
// inside of the corner patch (one point for 2 segments, a triangle of
// three for 3). Faces: 12 s of the edges, the 6 old ones, then per corner
// 3 quads (s = 2) or 6 quads round a triangle (s = 3). Deleting the old
// faces f[12s:12s+5] leaves six square holes of side 0.5.
TEST_F(Modelling, BevelCubeCornersInSegments) {
    struct Case {
        int segments, vertices, faces, triangles, inner;
    };
    for (const Case& c : {Case{2, 56, 54, 0, 1}, Case{3, 96, 98, 8, 3}}) {
        const std::string s = std::to_string(c.segments), first = std::to_string(12 * c.segments);
        ok("file -f -new; polyCube -n c; createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 1 \"e[*]\";"
           "setAttr mod.oaf 1; setAttr mod.f 0.5; setAttr mod.sg " + s + "; connectAttr polyCube1.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.vertices) << s;
        ASSERT_EQ(m.numFaces(), c.faces) << s;
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << s << ": edge " << e;
        expectOutward(m, "cube bevelled in " + s + " segments");
        for (int v = 0; v < m.numVertices(); ++v) {
            const Vec3 q = m.points()[size_t(v)].d();
            const Vec3 centre(q.x < 0 ? -0.25 : 0.25, q.y < 0 ? -0.25 : 0.25, q.z < 0 ? -0.25 : 0.25);
            EXPECT_GE(std::min({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}), 0.25 - 1e-6) << s << ": vertex " << v;
            EXPECT_NEAR((q - centre).length(), 0.25, 1e-6) << s << ": vertex " << v;
        }
        // Vertex 0 (-0.5 -0.5 0.5) numbers its pieces, its points between
        // segments, then the inside of its corner, whose middle lies on the
        // ball's diagonal.
        const int inner0 = 3 * c.segments;
        const double d = 0.25 + 0.25 / std::sqrt(3.0);
        if (c.inner == 1) expectNear(m.points()[size_t(inner0)], -d, -d, d, "the middle of vertex 0's corner");
        for (int k = inner0; k < inner0 + c.inner; ++k) EXPECT_LT((m.points()[size_t(k)].d() - Vec3(-0.5, -0.5, 0.5)).length(), 0.4) << s << ": " << k;
        int triangles = 0;
        for (int f = 0; f < m.numFaces(); ++f) {
            triangles += m.faceCount(f) == 3;
            EXPECT_EQ(m.faceCount(f), f < 12 * c.segments + 6 || m.faceCount(f) == 4 ? 4 : 3) << s << ": face " << f;
        }
        EXPECT_EQ(triangles, c.triangles) << s;
        for (int f = 12 * c.segments; f < 12 * c.segments + 6; ++f) EXPECT_NEAR(m.faceArea(f), 0.25, 1e-6) << s << ": face " << f;
        ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[" + first + ":" +
           std::to_string(12 * c.segments + 5) + "]\"; connectAttr mod.out del.ig;"
           "createNode transform -n d; createNode mesh -n delShape -p d; connectAttr del.og delShape.inMesh;");
        Mesh cut = mesh("delShape");
        EXPECT_EQ(cut.numFaces(), c.faces - 6) << s;
        double open = 0;
        for (int e = 0; e < cut.numEdges(); ++e)
            if (cut.edgeFaces(e).size() == 1) open += (cut.points()[size_t(cut.edge(e).v0)].d() - cut.points()[size_t(cut.edge(e).v1)].d()).length();
        EXPECT_NEAR(open, 6 * 4 * 0.5, 1e-6) << s;
    }
}

// The numbering of a real bevel of every edge (the pine tree's trunk and
// crown, open at the border) against the OBJ the modelling application
// exported, which lists vertices and faces in the mesh's order: each face
// on the same vertices in the same order, each vertex at its own place
// (10 on twisted quads or at the border still land up to 0.011 off, see
// the sample pairs).
TEST_F(Modelling, BevelNumberingMatchesTheApplication) {
    ok("file -f -o \"" + kPairs + "mj_PineTree.ma\";");
    Mesh m = mesh("Tree1Shape");
    std::ifstream in(kPairs + "mj_PineTree.obj");
    ASSERT_TRUE(in.good());
    std::vector<Vec3> pts;
    std::vector<std::vector<int>> faces;
    int base = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v") {
            Vec3 p;
            ls >> p.x >> p.y >> p.z;
            pts.push_back(p);
        } else if (tag == "g" && line.find("Tree1") != std::string::npos) {
            base = int(pts.size()) - m.numVertices();
        } else if (tag == "f") {
            faces.emplace_back();
            for (std::string c; ls >> c;) faces.back().push_back(std::stoi(c) - 1 - base);
        }
    }
    ASSERT_EQ(int(pts.size()) - base, m.numVertices());
    ASSERT_EQ(int(faces.size()), m.numFaces());
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_EQ(faceVerts(m, f), faces[size_t(f)]) << "face " << f;
    host::scene::Matrix4 w = host::scene::cmds::worldMatrix(host::scene::scene().find("Tree1"));
    int close = 0;
    for (int v = 0; v < m.numVertices(); ++v) {
        double d = (host::scene::histeval::apply(w, m.points()[size_t(v)].d()) - pts[size_t(base + v)]).length();
        EXPECT_LT(d, 0.02) << "vertex " << v;
        close += d < 2e-3;
    }
    EXPECT_GE(close, m.numVertices() - 10);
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
