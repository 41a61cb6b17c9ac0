// polyBevel on small meshes worked out by hand (widths, segments, corners,
// merging, numbering); bevel_pair_tests.cpp holds its numbering against
// what the modelling application exported from real scenes.
#include "poly_fixture.h"

#include <algorithm>
#include <array>

namespace {

class Bevelling : public Poly {};

constexpr double kPiTest = 3.14159265358979323846;

// ------------------------------------------------------------ bevel

// As a fraction, one width holds for the whole bevel: the largest that
// slides no corner further along any edge than the fraction of half that
// edge. On a 2 x 4 x 1 box with right angles everywhere every corner slides
// as far as the faces draw back, so the 1-long depth edges set it at
// 0.5 * 1 / 2 = 0.25, for one bevelled edge as for all of them.
TEST_F(Bevelling, BevelFractionIsHeldByTheEdgesCornersSlideAlong) {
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
TEST_F(Bevelling, BevelWidthFollowsTheAngleBetweenTheFaces) {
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

// The angle a face draws back by is taken at each end of the edge, between
// the planes of the faces' corners there, not between the faces' mean
// planes. A 2 x 1 plane of two quads in x-z, its middle edge (1-4) bevelled
// by offset 0.2 (w = 0.2 * sqrt(0.5)); its pieces slide along the border
// edges beside it. Lifting vertex 3 by 1 twists the left quad: at vertex 1
// its corner is still flat (draws back w), at vertex 4 it leans 45 degrees,
// so both faces draw back w / cos(22.5 deg) there, the left one along 4-3
// (unit (-1, 1, 0) / sqrt 2). Folding the left quad over the right one
// (its far edge at x = 1, y = 0.15: 171.5 degrees between the faces) bevels
// as if flat, each piece w along its border edge, not 13 times as far.
TEST_F(Bevelling, BevelDrawsBackByTheFacesCornersAtEachEnd) {
    const double w = 0.2 * std::sqrt(0.5), lean = w / std::cos(22.5 * kPiTest / 180);
    const double fold = w / std::sqrt(1 + 0.15 * 0.15);
    struct Case {
        const char* tweak;
        std::array<Vec3, 4> pieces;
    };
    const Case cases[] = {
        {"setAttr tw.tk[3] -type float3 0 1 0;",
         {Vec3(-w, 0, 0.5), Vec3(w, 0, 0.5), Vec3(-lean * std::sqrt(0.5), lean * std::sqrt(0.5), -0.5), Vec3(lean, 0, -0.5)}},
        {"setAttr tw.tk[0] -type float3 2 0.15 0; setAttr tw.tk[3] -type float3 2 0.15 0;",
         {Vec3(fold, 0.15 * fold, 0.5), Vec3(w, 0, 0.5), Vec3(fold, 0.15 * fold, -0.5), Vec3(w, 0, -0.5)}},
    };
    for (const Case& c : cases) {
        ok(std::string("file -f -new; polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polyTweak -n tw;") + c.tweak +
           "connectAttr polyPlane1.output tw.ip; createNode polyBevel3 -n mod; setAttr mod.o 0.2;"
           "setAttr mod.ics -type componentList 1 \"e[*]\"; connectAttr tw.out mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh m = mesh("outShape");
        // The four border vertices stay; the middle edge's ends become two pieces each.
        ASSERT_EQ(m.numVertices(), 8) << c.tweak;
        ASSERT_EQ(m.numFaces(), 3) << c.tweak;
        for (const Vec3& want : c.pieces) {
            double best = 1e9;
            for (int i = 4; i < 8; ++i) {
                const Vec3f& q = m.points()[size_t(i)];
                best = std::min(best, (Vec3(q.x, q.y, q.z) - want).length());
            }
            EXPECT_LT(best, 1e-5) << c.tweak << " no piece at " << want.x << " " << want.y << " " << want.z;
        }
    }
}

// A reflex corner of a flat face takes the face's side: an L-shaped floor
// (y = 0) whose inner corner R = (1 0 1) is reflex, and a ramp rising at 45
// degrees from its edge R-D towards +x. Only R-D lies between two faces;
// bevelled by 0.2 (w = 0.2 * sqrt(0.5)) it draws both faces back by
// w / cos(22.5 deg) at both ends, the floor along its borders R-C and D-F,
// the ramp along R-R' and D-D' (unit (1 1 0) / sqrt 2). Measured from the
// reflex corner's own turn, the floor would face down there and draw back
// 2.4 times as far.
TEST_F(Bevelling, BevelAtAReflexCornerTakesTheFacesSide) {
    ok(R"(createNode transform -n "floor";
createNode mesh -n "floorShape" -p "floor";
	setAttr -s 8 ".vt[0:7]"  0 0 0  2 0 0  2 0 1  1 0 1  1 0 2  0 0 2  2 1 2  2 1 1;
	setAttr -s 9 ".ed[0:8]"  0 5 0  5 4 0  4 3 0  3 2 0  2 1 0  1 0 0  4 6 0  6 7 0  7 3 0;
	setAttr -s 2 -ch 10 ".fc[0:1]" -type "polyFaces"
		f 6 0 1 2 3 4 5
		f 4 -3 6 7 8;
)");
    ok("createNode polyBevel3 -n mod; setAttr mod.o 0.2; setAttr mod.ics -type componentList 1 \"e[*]\";"
       "connectAttr floorShape.o mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    // Six vertices stay; R and D become two pieces each.
    ASSERT_EQ(m.numVertices(), 10);
    const double a = 0.2 * std::sqrt(0.5) / std::cos(22.5 * kPiTest / 180), r = a * std::sqrt(0.5);
    for (const Vec3& want : {Vec3(1 + a, 0, 1), Vec3(1 + r, r, 1), Vec3(1 - a, 0, 2), Vec3(1 + r, r, 2)}) {
        double best = 1e9;
        for (int i = 6; i < 10; ++i) {
            const Vec3f& q = m.points()[size_t(i)];
            best = std::min(best, (Vec3(q.x, q.y, q.z) - want).length());
        }
        EXPECT_LT(best, 1e-5) << "no piece at " << want.x << " " << want.y << " " << want.z;
    }
}

// One cube edge bevelled by 0.1: the ends of the bevelled edge come first,
// each as two pieces that slide along the edges beside it (vertex 0 up the
// front, then back along the bottom); the other six vertices follow in
// their order. The old faces the bevel does not draw back from come first
// (top, back and the two sides, which become pentagons), then the bevel's
// face, then the front and bottom; the mesh stays closed.
TEST_F(Bevelling, BevelOneEdgeOfACube) {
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
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{0, 1, 3, 2}));  // the top, untouched
    EXPECT_EQ(faceVerts(m, 4), (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(faceVerts(m, 5), (std::vector<int>{6, 9, 1, 0}));  // the front, drawn back from the edge
    // Every old edge but the bevelled one keeps its order and direction
    // (cube edges 1..11, here 0..10), an end of the bevel moved onto the
    // piece on that edge; the edges between new points follow as the faces
    // meet them.
    const int keptEdges[][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 0}, {9, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 7}, {5, 8}};
    for (int e = 0; e < 11; ++e) {
        EXPECT_EQ(m.edge(e).v0, keptEdges[e][0]) << "edge " << e;
        EXPECT_EQ(m.edge(e).v1, keptEdges[e][1]) << "edge " << e;
    }
    EXPECT_EQ(m.faceCount(2), 5);
    EXPECT_EQ(m.faceCount(3), 5);
    Vec3 n = m.faceNormal(4);
    EXPECT_NEAR(n.y, -std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(n.z, std::sqrt(0.5), 1e-6);
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "cube with one bevelled edge");
}

// One cube edge bevelled by 0.1 in 2 and 3 segments: the untouched
// vertices keep their order from 0, then come vertex 0's two pieces and
// the points between segments round its end, then vertex 1's the same way. The bevel is faces 4..n+3
// (after the four faces it does not draw back from), one per segment from the front to the bottom; the side faces take the
// round between their two pieces. Depth 1 bends the points onto the
// quarter circle about (y, z) = (-0.4, 0.4), depth 0 leaves them on the
// chord. Deleting f[4:n+3] takes exactly the bevel away.
TEST_F(Bevelling, BevelCubeEdgeInSegments) {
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
        EXPECT_EQ(faceVerts(m, 4), (std::vector<int>{6, 8, 2 * n + 7, n + 8})) << what;
        EXPECT_EQ(faceVerts(m, n + 4), (std::vector<int>{6, n + 8, 1, 0})) << what;  // the front
        EXPECT_EQ(m.faceCount(3), 4 + n) << what;  // the left side
        for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << what << ": edge " << e;
        expectOutward(m, what);
        ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[4:" + std::to_string(n + 3) +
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
TEST_F(Bevelling, BevelChainInSegmentsSharesTheRoundAtItsCorner) {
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
    // Old edges keep their order and direction first, but for the bevelled
    // ones and cube edge 10 at vertex 0, which the bevel runs through: cube
    // edges 1..3, 5..9 and 11, those at vertices 1 and 2 (where the bevels
    // end) moved onto the piece on them.
    const int keptEdges[][2] = {{11, 0}, {1, 2}, {3, 4}, {9, 0}, {12, 1}, {0, 2}, {1, 3}, {2, 4}, {4, 8}};
    for (int e = 0; e < 9; ++e) {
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
TEST_F(Bevelling, BevelOfAFlatMeshKeepsItsArea) {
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
TEST_F(Bevelling, BevelOverAnEdgeOfNoLengthStaysFinite) {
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
TEST_F(Bevelling, BevelRefusesBadSegments) {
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
TEST_F(Bevelling, BevelAllEdges) {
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
TEST_F(Bevelling, BevelMergesVerticesThatMeet) {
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
TEST_F(Bevelling, BevelWithoutChamferKeepsTheShape) {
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
TEST_F(Bevelling, BevelCornerInSegmentsAmongWholeFaces) {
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
        for (const Vec3f& q : m.points()) {
            if (q.y > 0.5) {
                EXPECT_NEAR(q.y, 1, 1e-6) << what;
            }
        }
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
TEST_F(Bevelling, BevelCubeCornersInSegments) {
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

// One spoke (e[22], rim vertex 7 to the middle 11) of a five-sided
// cylinder's top cap, bevelled by offset 0.2: the cap is flat, so each
// side draws back w = 0.2 * sqrt(0.5). In the middle the bevel ends among
// five faces: the spokes beside it take its two pieces (w / sin 72 out),
// the other two spokes a point each, slid 1.5 w out, numbered round the
// turn from the one on the highest-numbered spoke (e24, to rim vertex 9).
// At the rim among four faces the vertex keeps its place between the
// pieces on the two rim edges (w / sin 54 along them). With subdivideNgons
// the bevel's face is a quad, and the points of each end close their hole
// with a face (the rim's triangle, then the middle's quad, after the old
// faces); without, the bevel's face runs through them all.
TEST_F(Bevelling, BevelEndingAmongManyFacesSplitsItsEnd) {
    const double w = 0.2 * std::sqrt(0.5), ab = w / std::sin(0.4 * kPiTest), rim = w / std::sin(0.3 * kPiTest), m = 1.5 * w;
    const double c72 = std::cos(0.4 * kPiTest), s72 = std::sin(0.4 * kPiTest), c36 = std::cos(0.2 * kPiTest), s36 = std::sin(0.2 * kPiTest);
    struct Case {
        const char* sn;
        int edges, faces, bevelCorners;
    };
    for (const Case& c : {Case{"1", 33, 18, 4}, Case{"0", 31, 16, 7}}) {
        const std::string what = std::string("subdivideNgons ") + c.sn;
        ok(std::string("file -f -new; polyCylinder -sx 5 -sy 1 -sc 1 -n cyl; createNode polyBevel3 -n mod;"
                       "setAttr mod.ics -type componentList 1 \"e[22]\"; setAttr mod.o 0.2; setAttr mod.sn ") + c.sn +
           "; connectAttr polyCylinder1.output mod.ip;"
           "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh b = mesh("outShape");
        // Ten vertices stay (0-6, 8-10), vertex 7 gives three points, 11 four.
        ASSERT_EQ(b.numVertices(), 17) << what;
        ASSERT_EQ(b.numEdges(), c.edges) << what;
        ASSERT_EQ(b.numFaces(), c.faces) << what;
        expectNear(b.points()[7], 0.309017, 1, 0.951057, what + ": old vertex 8 after 0-6");
        // Vertex 7's points follow its edges as the cylinder numbers them
        // (rings, then verticals, then spokes).
        expectNear(b.points()[10], -0.809017, 1, 0.587785, what + ": the rim vertex kept");
        expectNear(b.points()[11], -0.809017 + rim * s72, 1, 0.587785 + rim * c72, what + ": rim piece towards vertex 8");
        expectNear(b.points()[12], -0.809017, 1, 0.587785 - rim, what + ": rim piece towards vertex 6");
        expectNear(b.points()[13], m, 1, 0, what + ": middle point on the spoke to vertex 9");
        expectNear(b.points()[14], m * c72, 1, -m * s72, what + ": middle point on the spoke to vertex 5");
        expectNear(b.points()[15], -ab * c36, 1, -ab * s36, what + ": piece on the spoke to vertex 6");
        expectNear(b.points()[16], ab * c72, 1, ab * s72, what + ": piece on the spoke to vertex 8");
        // The 13 faces away from e[22] keep their order ahead of the bevel's face.
        EXPECT_EQ(b.faceCount(13), c.bevelCorners) << what;
        for (int e = 0; e < b.numEdges(); ++e) EXPECT_EQ(b.edgeFaces(e).size(), 2u) << what << ": edge " << e;
        expectOutward(b, what);
        double cap = 0;
        for (int f = 0; f < b.numFaces(); ++f)
            if (b.faceCenter(f).y > 0.999) cap += b.faceArea(f);
        EXPECT_NEAR(cap, 2.5 * s72, 1e-6) << what << ": the top stays whole";
        if (*c.sn == '0') continue;
        auto sorted = [&](int f) {
            std::vector<int> v = faceVerts(b, f);
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(16), (std::vector<int>{10, 11, 12})) << "the rim's face";
        EXPECT_EQ(sorted(17), (std::vector<int>{13, 14, 15, 16})) << "the middle's face";
        // Deleting f[17] opens a hole bordered by the four middle points alone.
        ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[17]\"; connectAttr mod.out del.ig;"
           "createNode transform -n d; createNode mesh -n delShape -p d; connectAttr del.og delShape.inMesh;");
        Mesh cut = mesh("delShape");
        int open = 0;
        for (int e = 0; e < cut.numEdges(); ++e)
            if (cut.edgeFaces(e).size() == 1) {
                ++open;
                for (int v : {cut.edge(e).v0, cut.edge(e).v1}) EXPECT_TRUE(v >= 13 && v <= 16) << "border vertex " << v;
            }
        EXPECT_EQ(open, 4);
    }
    // In more segments the bevel's round closes the middle's face on its
    // way back; the mesh stays closed, facing out, its top whole.
    for (const char* sg : {"2", "3"}) {
        ok(std::string("file -f -new; polyCylinder -sx 5 -sy 1 -sc 1 -n cyl; createNode polyBevel3 -n mod;"
                       "setAttr mod.ics -type componentList 1 \"e[22]\"; setAttr mod.o 0.2; setAttr mod.sn 1; setAttr mod.c 0; setAttr mod.sg ") +
           sg + "; connectAttr polyCylinder1.output mod.ip;"
                "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
        Mesh b = mesh("outShape");
        ASSERT_GT(b.numFaces(), 16) << sg;
        for (int e = 0; e < b.numEdges(); ++e) EXPECT_EQ(b.edgeFaces(e).size(), 2u) << sg << " segments: edge " << e;
        expectOutward(b, std::string(sg) + " segments");
        double cap = 0;
        for (int f = 0; f < b.numFaces(); ++f)
            if (b.faceCenter(f).y > 0.999) cap += b.faceArea(f);
        EXPECT_NEAR(cap, 2.5 * s72, 1e-6) << sg << " segments";
    }
}

// Two flat fans of five triangles round vertices 0 and 1, joined by edge
// 0-1, each with one spoke bevelled away from the other (e4 and e10) at
// fraction 1: the points both ends slide along 0-1 may each take only half
// of it, so they meet in its middle and merge there, and no face folds
// over or shrinks to nothing.
TEST_F(Bevelling, BevelEndPointsFromBothEndsOfAnEdgeMeetInItsMiddle) {
    ok("createNode transform -n fans; createNode mesh -n fansShape -p fans;"
       "setAttr -s 8 \".vt[0:7]\" 0 0 0 1 0 0 0.5 1 0 0.5 -1 0 -1 0 0 -0.7 -0.8 0 2 0 0 1.7 -0.8 0;"
       "setAttr -s 15 \".ed[0:14]\" 0 1 0 1 2 0 2 0 0 2 4 0 4 0 0 4 5 0 5 0 0 5 3 0 3 0 0 3 1 0 1 6 0 6 2 0 1 7 0 7 6 0 3 7 0;"
       "setAttr -s 8 -ch 24 \".fc[0:7]\" -type \"polyFaces\" f 3 0 1 2 f 3 -3 3 4 f 3 -5 5 6 f 3 -7 7 8 f 3 -9 9 -1"
       " f 3 10 11 -2 f 3 12 13 -11 f 3 -10 14 -13;");
    ASSERT_EQ(mesh("fansShape").numFaces(), 8);
    ok("createNode polyBevel3 -n mod; setAttr mod.ics -type componentList 2 \"e[4]\" \"e[10]\"; setAttr mod.oaf 1; setAttr mod.f 1;"
       "setAttr mod.sn 1; setAttr mod.mv 1; setAttr mod.mvt 0.0001; connectAttr fansShape.outMesh mod.ip;"
       "createNode transform -n o; createNode mesh -n outShape -p o; connectAttr mod.out outShape.inMesh;");
    Mesh m = mesh("outShape");
    int middle = 0;
    for (const Vec3f& q : m.points()) middle += (q.d() - Vec3(0.5, 0, 0)).length() < 1e-6;
    EXPECT_EQ(middle, 1) << "one point in the middle of edge 0-1";
    // Two fans' points less the one merged, the border's four pieces and
    // the four vertices the bevel leaves.
    EXPECT_EQ(m.numVertices(), 15);
    for (int f = 0; f < m.numFaces(); ++f) {
        EXPECT_GT(m.faceNormal(f).z, 0.99) << "face " << f;
        EXPECT_GT(m.faceArea(f), 0.1) << "face " << f;
    }
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_LE(m.edgeFaces(e).size(), 2u) << "edge " << e;
}
}  // namespace
