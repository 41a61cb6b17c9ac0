// Modelling nodes that cut and separate faces, on a unit cube worked out by
// hand. The cube (polyCube) has vertices 0 (-,-,+) 1 (+,-,+) 2 (-,+,+)
// 3 (+,+,+) 4 (-,+,-) 5 (+,+,-) 6 (-,-,-) 7 (+,-,-) at +-0.5; edges 0..3
// run along +x: 0 (0,1) 1 (2,3) 2 (4,5) 3 (6,7); faces 0 front 0 1 3 2,
// 1 top 2 3 5 4, 2 back 4 5 7 6, 3 bottom 6 7 1 0, 4 right 1 7 5 3,
// 5 left 6 0 2 4.
#include "poly_fixture.h"

#include <set>

namespace {

class Modelling : public Poly {
protected:
    // polyCube "cube" feeding node `node` of `type`, shown by shape "outShape".
    void chain(const std::string& type, const std::string& node, const std::string& settings) {
        ok("polyCube -n cube -ch 1; createNode " + type + " -n " + node + "; connectAttr cubeShape.outMesh " + node +
           ".inputPolymesh;" + settings +
           "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr " + node +
           ".output outShape.inMesh;");
    }
    std::set<int> faceSet(const Mesh& m, int f) {
        auto v = faceVerts(m, f);
        return std::set<int>(v.begin(), v.end());
    }
    int faceWith(const Mesh& m, const std::set<int>& vs) {
        for (int f = 0; f < m.numFaces(); ++f)
            if (faceSet(m, f) == vs) return f;
        return -1;
    }
};

TEST_F(Modelling, SplitRingCutsTheRingInWalkingOrder) {
    chain("polySplitRing", "ring1",
          "setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.re 2; setAttr ring1.wt 0.25;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 12);
    ASSERT_EQ(m.numEdges(), 20);
    ASSERT_EQ(m.numFaces(), 10);
    // From the root (edge 2) into the back face, which runs it 4 to 5, then
    // round: edges 2, 3, 0, 1; each point a quarter along from -x.
    expectNear(m.points()[8], -0.25, 0.5, -0.5, "on edge 2");
    expectNear(m.points()[9], -0.25, -0.5, -0.5, "on edge 3");
    expectNear(m.points()[10], -0.25, -0.5, 0.5, "on edge 0");
    expectNear(m.points()[11], -0.25, 0.5, 0.5, "on edge 1");
    // Split halves and cuts interleave: half, (cut back to the edge before).
    const std::vector<std::pair<int, int>> want{{8, 5}, {9, 7}, {8, 9}, {10, 1}, {9, 10}, {11, 3}, {10, 11}, {11, 8}};
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(m.edge(12 + int(k)).v0, want[k].first) << "edge " << 12 + k;
        EXPECT_EQ(m.edge(12 + int(k)).v1, want[k].second) << "edge " << 12 + k;
    }
    EXPECT_EQ(m.edge(2).v1, 8) << "a split edge keeps its half at its first vertex";
    // Cut faces keep the part whose outline runs the cut the way of the
    // walk (on this cube the part with their first corner); the rest come
    // after.
    EXPECT_EQ(faceVerts(m, 2), (std::vector<int>{4, 8, 9, 6}));
    EXPECT_EQ(faceSet(m, 6), (std::set<int>{8, 5, 7, 9}));
    EXPECT_EQ(faceSet(m, 7), (std::set<int>{9, 7, 1, 10}));
    EXPECT_EQ(faceSet(m, 8), (std::set<int>{10, 1, 3, 11}));
    EXPECT_EQ(faceSet(m, 9), (std::set<int>{11, 3, 5, 8}));
    // The root's face (back, 4 5 7 6) keeps both parts' corners in their
    // places, a cut point standing in for the corner lost along its edge:
    // 8 for 4, 9 for 6. The other appended parts start with their cut,
    // from its far end: the bottom face's part is cut 9 -> 10, so it runs
    // 10 9 7 1. (The modelling application numbers this ring so.)
    const std::vector<std::vector<int>> appended{{8, 5, 7, 9}, {10, 9, 7, 1}, {11, 10, 1, 3}, {8, 11, 3, 5}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(faceVerts(m, 6 + k), appended[size_t(k)]) << "face " << 6 + k;
    // UVs of the new corners sit between their neighbours' UVs.
    EXPECT_TRUE(m.faceHasUVs(0, 6));

    // Downstream, f[6] is the +x part of the back face.
    ok("createNode deleteComponent -n del1; setAttr del1.dc -type componentList 1 \"f[6]\";"
       "connectAttr -f ring1.output del1.inputGeometry; connectAttr -f del1.outputGeometry outShape.inMesh;");
    const Mesh& d = mesh("outShape");
    EXPECT_EQ(d.numFaces(), 9);
    for (int f = 0; f < d.numFaces(); ++f) {
        Vec3 c = d.faceCenter(f);
        EXPECT_FALSE(c.z < -0.49 && c.x > 0) << "face " << f << " should have gone";
    }
}

// The part a cut face keeps is the one whose outline runs the cut the way
// of the walk, whichever holds the face's first corner. A 1x2 plane
// (vertices 0 1 / 2 3 / 4 5 from +z to -z, faces 0: 0 1 3 2 and 1: 2 3 5 4)
// split along x from its end edge 6 (4-5), which no face runs from 4 to 5:
// the walk goes face 1, edge 3, face 0, edge 0, each point a quarter from
// the -x side. The cuts run 6 -> 7 and 7 -> 8, so both faces keep their
// +x parts, which lack their first corners: those parts keep their corners
// in their places, a cut point standing in for the corner lost along its
// edge. The appended -x parts start at the old first corner they hold.
TEST_F(Modelling, SplitRingKeepsThePartAlongTheWalk) {
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 2 -n p; createNode polySplitRing -n ring1;"
       "connectAttr polyPlane1.output ring1.inputPolymesh; setAttr ring1.ics -type componentList 3 \"e[0]\" \"e[3]\" \"e[6]\";"
       "setAttr ring1.re 6; setAttr ring1.wt 0.25;"
       "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr ring1.output outShape.inMesh;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 9);
    ASSERT_EQ(m.numFaces(), 4);
    expectNear(m.points()[6], -0.25, 0, -0.5, "on edge 6");
    expectNear(m.points()[7], -0.25, 0, 0, "on edge 3");
    expectNear(m.points()[8], -0.25, 0, 0.5, "on edge 0");
    const std::vector<std::vector<int>> faces{{8, 1, 3, 7}, {7, 3, 5, 6}, {2, 7, 6, 4}, {0, 8, 7, 2}};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(faceVerts(m, f), faces[size_t(f)]) << "face " << f;
    EXPECT_EQ(m.edge(9).v0, 6);
    EXPECT_EQ(m.edge(9).v1, 7);
    EXPECT_EQ(m.edge(11).v0, 7);
    EXPECT_EQ(m.edge(11).v1, 8);

    // Downstream, f[2:3] are the -x parts: deleting them frees the -x
    // column (0, 2, 4) and keeps the cut points.
    ok("createNode deleteComponent -n del1; setAttr del1.dc -type componentList 1 \"f[2:3]\";"
       "connectAttr -f ring1.output del1.inputGeometry; connectAttr -f del1.outputGeometry outShape.inMesh;");
    const Mesh& d = mesh("outShape");
    ASSERT_EQ(d.numFaces(), 2);
    ASSERT_EQ(d.numVertices(), 6);
    for (const auto& p : d.points()) EXPECT_GT(p.x, -0.3) << "a -x corner survived";
}

// An open ring ending at a triangle cuts the triangle to its far corner,
// and only there: the 1x2 plane with its face 1 cut from 3 to 4 (faces
// 1: 3 4 2 and 2: 3 5 4), split across edges 0 and 3 from edge 0.
TEST_F(Modelling, SplitRingEndsAtATriangleCorner) {
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 2 -n p; createNode polySplit -n cut1; setAttr -s 2 cut1.e[0:1] 0 0;"
       "setAttr -s 2 cut1.d[0:1] -2147483643 -2147483642; connectAttr polyPlane1.output cut1.inputPolymesh;"
       "createNode polySplitRing -n ring1; connectAttr cut1.output ring1.inputPolymesh;"
       "setAttr ring1.ics -type componentList 2 \"e[0]\" \"e[3]\"; setAttr ring1.re 0; setAttr ring1.wt 0.25;"
       "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr ring1.output outShape.inMesh;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 8);
    ASSERT_EQ(m.numFaces(), 5);
    expectNear(m.points()[6], -0.25, 0, 0.5, "on edge 0");
    expectNear(m.points()[7], -0.25, 0, 0, "on edge 3");
    EXPECT_EQ(faceSet(m, 0), (std::set<int>{0, 6, 7, 2}));
    EXPECT_EQ(faceSet(m, 2), (std::set<int>{3, 5, 4}));
    EXPECT_EQ(faceSet(m, 3), (std::set<int>{7, 6, 1, 3}));
    // The triangle's two parts, both triangles, meet along the cut 7 -> 4.
    EXPECT_EQ(faceSet(m, 1).size() + faceSet(m, 4).size(), 6u);
    EXPECT_NE(faceWith(m, {4, 2, 7}), -1);
    EXPECT_NE(faceWith(m, {4, 7, 3}), -1);
    ASSERT_EQ(m.numEdges(), 12);
    EXPECT_EQ(m.edge(11).v0, 7);
    EXPECT_EQ(m.edge(11).v1, 4);
}

TEST_F(Modelling, SplitRingWeightTypes) {
    struct Case {
        const char* settings;
        int vertices, faces;
        std::vector<double> xs;  // x of the new vertices on edge 2 (in order)
    };
    const std::vector<Case> cases{
        // Relative splits measure from the root's first vertex whatever the direction.
        {"setAttr ring1.wt 0.25; setAttr ring1.dr 0;", 12, 10, {-0.25}},
        // Absolute ones from its second against the direction.
        {"setAttr ring1.stp 0; setAttr ring1.wt 0.25; setAttr ring1.dr 0;", 12, 10, {0.25}},
        {"setAttr ring1.stp 0; setAttr ring1.wt 0.25;", 12, 10, {-0.25}},
        // Multi: evenly spaced loops.
        {"setAttr ring1.stp 2; setAttr ring1.div 2;", 16, 14, {-1.0 / 6, 1.0 / 6}},
    };
    for (const Case& c : cases) {
        SetUp();
        chain("polySplitRing", "ring1",
              std::string("setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.re 2;") + c.settings);
        const Mesh& m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), c.vertices) << c.settings;
        EXPECT_EQ(m.numFaces(), c.faces) << c.settings;
        for (size_t k = 0; k < c.xs.size(); ++k)
            expectNear(m.points()[8 + k], c.xs[k], 0.5, -0.5, c.settings);
        std::string err;
        EXPECT_TRUE(m.validate(&err)) << err;
    }
}

// Edge flow on a bump: a 3x1 plane (columns at x -1.5 -0.5 0.5 1.5) with
// its middle columns raised to y 1, its middle face split half way across
// edges 1 (1-2) and 8 (5-6). Edge 1's line carries on to vertices 0 and 3
// (y 0), so the Catmull-Rom curve through y 0 1 1 0 gives 1.125 at the
// middle, blended with the straight edge by adjustEdgeFlow. On the cube the
// ring edges end at corners where no edge carries their line on, and the
// points stay on their edges.
TEST_F(Modelling, SplitRingEdgeFlowFollowsTheCurve) {
    struct Case {
        const char* settings;
        double y;
    };
    const Case cases[] = {
        {"", 1.0},
        {"setAttr ring1.ief 1;", 1.125},
        {"setAttr ring1.ief 1; setAttr ring1.aef 0.5;", 1.0625},
        {"setAttr ring1.ief 1; setAttr ring1.aef 0;", 1.0},
    };
    for (const Case& c : cases) {
        SetUp();
        ok(std::string("polyPlane -sx 3 -sy 1 -w 3 -h 1 -n p; createNode polyTweak -n tw;"
                       "setAttr tw.tk[1] -type float3 0 1 0; setAttr tw.tk[2] -type float3 0 1 0;"
                       "setAttr tw.tk[5] -type float3 0 1 0; setAttr tw.tk[6] -type float3 0 1 0;"
                       "connectAttr polyPlane1.output tw.inputPolymesh; createNode polySplitRing -n ring1;"
                       "connectAttr tw.output ring1.inputPolymesh; setAttr ring1.ics -type componentList 2 \"e[2]\" \"e[8]\";"
                       "setAttr ring1.ws 0;") +
           c.settings + "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr ring1.output outShape.inMesh;");
        const Mesh& m = mesh("outShape");
        ASSERT_EQ(m.numVertices(), 10) << c.settings;
        ASSERT_EQ(m.numFaces(), 4) << c.settings;
        expectNear(m.points()[8], 0, c.y, 0.5, c.settings);
        expectNear(m.points()[9], 0, c.y, -0.5, c.settings);
    }
    SetUp();
    chain("polySplitRing", "ring1", "setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.re 2; setAttr ring1.ief 1;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 12);
    expectNear(m.points()[8], 0, 0.5, -0.5, "cube ring with edge flow");
}

// A multiple split's profile curve is not built: a flat one (the stored
// default) passes quietly, one that would lift the loops is named.
TEST_F(Modelling, SplitRingNamesAProfileItDoesNotApply) {
    for (const char* value : {"0", "0.5"}) {
        SetUp();
        warnings.clear();
        chain("polySplitRing", "ring1",
              std::string("setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.stp 2; setAttr ring1.div 2;"
                          "setAttr ring1.p[0] 0 ") + value + " 1;");
        EXPECT_EQ(mesh("outShape").numVertices(), 16) << value;
        bool named = false;
        for (const auto& w : warnings) named = named || w.find("ring1 (polySplitRing): the profile curve") != std::string::npos;
        EXPECT_EQ(named, std::string(value) != "0") << value;
    }
}

TEST_F(Modelling, SplitRingWarnsOfEdgesPastTheMesh) {
    chain("polySplitRing", "ring1", "setAttr ring1.ics -type componentList 2 \"e[0:3]\" \"e[40]\"; setAttr ring1.re 2;");
    EXPECT_EQ(mesh("outShape").numVertices(), 12);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("ring1 (polySplitRing): 1 of its e components (first e[40])"), std::string::npos)
        << warnings.back();
}

// A division count past reason (a scene typo or a hostile file) is refused
// with a message naming the node, before memory is taken for it; a large
// but sane one still splits.
TEST_F(Modelling, SplitRingRefusesDivisionsPastReason) {
    chain("polySplitRing", "ring1",
          "setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.stp 2; setAttr ring1.div 2000000000;");
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr);
    bool named = false;
    for (const auto& w : warnings)
        named |= w.find("ring1 (polySplitRing): divisions 2000000000 across 4 edges") != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(warnings);

    SetUp();
    chain("polySplitRing", "ring1", "setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.stp 2; setAttr ring1.div 500;");
    const Mesh& m = mesh("outShape");
    EXPECT_EQ(m.numVertices(), 8 + 4 * 500);
    EXPECT_EQ(m.numFaces(), 6 + 4 * 500);
}

TEST_F(Modelling, SplitNodeCutsThroughItsEdgePoints) {
    // Edge points: the top bit set, the edge number below it.
    chain("polySplit", "split1",
          "setAttr -s 2 split1.e[0:1] 0.5 0.25; setAttr -s 2 split1.d[0:1] -2147483648 -2147483647;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 10);
    EXPECT_EQ(m.numEdges(), 15);
    ASSERT_EQ(m.numFaces(), 7);
    expectNear(m.points()[8], 0, -0.5, 0.5, "middle of edge 0");
    expectNear(m.points()[9], -0.25, 0.5, 0.5, "quarter of edge 1");
    // Face 0 keeps the side past the cut's end (9 to 8), the new face
    // takes the side from the cut's start to its end.
    EXPECT_EQ(faceSet(m, 0), (std::set<int>{9, 2, 0, 8}));
    EXPECT_EQ(faceSet(m, 6), (std::set<int>{8, 1, 3, 9}));

    // One point only splits its edge.
    SetUp();
    chain("polySplit", "split1", "setAttr split1.e[0] 0.5; setAttr split1.d[0] -2147483646;");
    const Mesh& one = mesh("outShape");
    EXPECT_EQ(one.numVertices(), 9);
    EXPECT_EQ(one.numEdges(), 13);
    EXPECT_EQ(one.numFaces(), 6);
    expectNear(one.points()[8], 0, 0.5, -0.5, "middle of edge 2");
}

// A cut across a 2 x 1 plane through the middles of edges 1 (0-3), 3
// (1-4) and 4 (2-5), worked out by hand: face 0 runs 0 1 7 4 3 6 with the
// new points in, cut from 6 to 7; it keeps 6 7 4 3 (the cut's start, then
// on from its end) and the new face 2 takes 0 1 7 6 (its own order from
// its first corner). Face 1 (1 2 8 5 4 7, cut 7 to 8) keeps 7 8 5 4 and
// gives 1 2 8 7 to face 3. So f[2:3] downstream names the front half.
TEST_F(Modelling, SplitNodeLeavesEachFaceThePartPastTheCut) {
    ok("polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polySplit -n cut1; setAttr -s 3 cut1.e[0:2] 0.5 0.5 0.5;"
       "setAttr -s 3 cut1.d[0:2] -2147483647 -2147483645 -2147483644; connectAttr polyPlane1.output cut1.inputPolymesh;"
       "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr cut1.output outShape.inMesh;");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 9);
    ASSERT_EQ(m.numFaces(), 4);
    expectNear(m.points()[6], -1, 0, 0, "middle of edge 1");
    expectNear(m.points()[8], 1, 0, 0, "middle of edge 4");
    const std::vector<std::vector<int>> faces = {{6, 7, 4, 3}, {7, 8, 5, 4}, {0, 1, 7, 6}, {1, 2, 8, 7}};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(faceVerts(m, f), faces[size_t(f)]) << "face " << f;
    ok("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"f[2:3]\";"
       "connectAttr -f cut1.output del.ig; connectAttr -f del.og outShape.inMesh;");
    const Mesh& d = mesh("outShape");
    ASSERT_EQ(d.numFaces(), 2);
    for (const auto& p : d.points()) EXPECT_LE(p.z, 1e-6) << "a front corner survived";
}

TEST_F(Modelling, SplitNodeRejectsPointsItCannotPlace) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"setAttr -s 2 split1.e[0:1] 0.5 0.5; setAttr -s 2 split1.d[0:1] -2147483648 -2147483600;",
         "names edge 48 but the mesh has 12"},
        {"setAttr -s 2 split1.e[0:1] 0.5 0.5; setAttr -s 2 split1.d[0:1] 3 -2147483647;", "lies inside face 3"},
        {"setAttr -s 2 split1.e[0:1] 0.5 0.5; setAttr -s 2 split1.d[0:1] -2147483648 -2147483646;",
         "do not lie on one face"},
    };
    for (const auto& [settings, why] : cases) {
        SetUp();
        chain("polySplit", "split1", settings);
        EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("outShape")), nullptr) << settings;
        bool found = false;
        for (const auto& w : warnings) found |= w.find("split1 (polySplit)") != std::string::npos && w.find(why) != std::string::npos;
        EXPECT_TRUE(found) << why << "\n" << testing::PrintToString(warnings);
    }
}

TEST_F(Modelling, SplitVertAndSplitEdgeSeparateFaces) {
    // Vertex 0 (faces 0, 3, 5): face 0 keeps it, faces 3 and 5 get 8 and 9;
    // edges 0, 4 and 10 get copies for the faces that moved.
    chain("polySplitVert", "sv1", "setAttr sv1.ics -type componentList 1 \"vtx[0]\";");
    const Mesh& v = mesh("outShape");
    ASSERT_EQ(v.numVertices(), 10);
    EXPECT_EQ(v.numEdges(), 15);
    EXPECT_EQ(faceVerts(v, 0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(faceVerts(v, 3), (std::vector<int>{6, 7, 1, 8}));
    EXPECT_EQ(faceVerts(v, 5), (std::vector<int>{6, 9, 2, 4}));
    expectNear(v.points()[9], -0.5, -0.5, 0.5, "copies stay in place");
    EXPECT_EQ(v.edge(12).v0, 8);
    EXPECT_EQ(v.edge(12).v1, 1);

    // Edges 0 and 4 opened: the front face comes off along them; vertex 0
    // splits (faces 3 and 5 stay joined by edge 10), 1 and 2 do not.
    SetUp();
    chain("polySplitEdge", "se1", "setAttr se1.ics -type componentList 2 \"e[0]\" \"e[4]\";");
    const Mesh& e = mesh("outShape");
    ASSERT_EQ(e.numVertices(), 9);
    EXPECT_EQ(e.numEdges(), 14);
    EXPECT_EQ(faceVerts(e, 3), (std::vector<int>{6, 7, 1, 8}));
    EXPECT_EQ(faceVerts(e, 5), (std::vector<int>{6, 8, 2, 4}));
    EXPECT_EQ(e.edgeFaces(0).size(), 1u);
    EXPECT_EQ(e.edgeFaces(4).size(), 1u);
    std::string err;
    EXPECT_TRUE(e.validate(&err)) << err;
}

TEST_F(Modelling, DelEdgeJoinsFacesAndCleansVertices) {
    // A split ring then its four cuts deleted with cleanVertices: the cube again.
    ok("polyCube -n cube -ch 1; createNode polySplitRing -n ring1; connectAttr cubeShape.outMesh ring1.inputPolymesh;"
       "setAttr ring1.ics -type componentList 1 \"e[0:3]\"; setAttr ring1.re 2;"
       "createNode polyDelEdge -n del1; connectAttr ring1.output del1.inputPolymesh;"
       "setAttr del1.ics -type componentList 3 \"e[14]\" \"e[16]\" \"e[18:19]\"; setAttr del1.cv yes;"
       "createNode transform -n out; createNode mesh -n outShape -p out; connectAttr del1.output outShape.inMesh;");
    const Mesh& m = mesh("outShape");
    EXPECT_EQ(m.numVertices(), 8);
    EXPECT_EQ(m.numEdges(), 12);
    ASSERT_EQ(m.numFaces(), 6);
    EXPECT_EQ(faceSet(m, 2), (std::set<int>{4, 5, 7, 6}));
    EXPECT_EQ(m.edge(2).v0, 4);
    EXPECT_EQ(m.edge(2).v1, 5);
    // Without cleaning, the loop's vertices stay on the joined faces.
    ok("setAttr del1.cv no;");
    const Mesh& k = mesh("outShape");
    EXPECT_EQ(k.numVertices(), 12);
    EXPECT_EQ(k.numFaces(), 6);
    EXPECT_EQ(k.faceCount(2), 6);
    // A border edge cannot go: it stays, with a warning naming the node.
    ok("polyPlane -n pl -sx 1 -sy 1; createNode polyDelEdge -n del2; connectAttr plShape.outMesh del2.inputPolymesh;"
       "setAttr del2.ics -type componentList 1 \"e[0]\";"
       "createNode transform -n o2; createNode mesh -n o2Shape -p o2; connectAttr del2.output o2Shape.inMesh;");
    EXPECT_EQ(mesh("o2Shape").numFaces(), 1);
    bool found = false;
    for (const auto& w : warnings) found |= w.find("del2 (polyDelEdge): 1 of its edges") != std::string::npos;
    EXPECT_TRUE(found) << testing::PrintToString(warnings);
}

}  // namespace
