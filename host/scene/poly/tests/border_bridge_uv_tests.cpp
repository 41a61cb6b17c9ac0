// Modelling nodes checked against small meshes worked out by hand: the new
// components' numbers and places, and a node downstream naming them.
#include "poly_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Modelling : public Poly {
protected:
    // `node` (already made and set) fed by `from`.out and feeding shape.inMesh.
    void chain(const std::string& from, const std::string& node, const std::string& shape) {
        ok("connectAttr -f " + from + " " + node + ".ip; connectAttr -f " + node + ".out " + shape + ".inMesh;");
    }
    void deleteFaces(const std::string& from, const std::string& faces, const std::string& shape) {
        ok("createNode deleteComponent -n dc; setAttr dc.dc -type componentList 1 \"" + faces + "\"; connectAttr -f " +
           from + " dc.inputGeometry; connectAttr -f dc.outputGeometry " + shape + ".inMesh;");
    }
    bool warned(const std::string& what) {
        for (const auto& w : warnings)
            if (w.find(what) != std::string::npos) return true;
        return false;
    }
};

// A cube without its top and bottom: the first node closes the loop through
// edge 1 (the front's top edge), the second every border left.
TEST_F(Modelling, CloseBorderFillsEachLoopOnce) {
    ok("polyCube -n c; createNode deleteComponent -n open; setAttr open.dc -type componentList 2 \"f[1]\" \"f[3]\";"
       "connectAttr -f polyCube1.output open.inputGeometry;"
       "createNode polyCloseBorder -n cbTop; setAttr cbTop.ics -type componentList 1 \"e[1]\";"
       "createNode polyCloseBorder -n cbRest; connectAttr open.outputGeometry cbTop.ip; connectAttr cbTop.out cbRest.ip;"
       "connectAttr -f cbRest.out cShape.inMesh;");
    const Mesh& m = mesh("cShape");
    EXPECT_EQ(m.numVertices(), 8);
    EXPECT_EQ(m.numEdges(), 12);
    ASSERT_EQ(m.numFaces(), 6);
    // The front walks 3 -> 2 along edge 1, so the new face starts at 2 and
    // goes 2 3 5 4; the bottom starts at the end of edge 0 (0 -> 1).
    EXPECT_EQ(faceVerts(m, 4), (std::vector<int>{2, 3, 5, 4}));
    EXPECT_EQ(faceVerts(m, 5), (std::vector<int>{1, 0, 6, 7}));
    EXPECT_NEAR(m.faceNormal(4).y, 1, 1e-9);
    EXPECT_NEAR(m.faceNormal(5).y, -1, 1e-9);
    // Each new corner shares the UV of the face across its outgoing edge:
    // the top 2 (front), 3 (right), 5 (back), 4 (left: the cube's 13, across
    // its seam); the bottom 1 (front), 0 (left), 6 (back), 7 (right: the
    // cube's 10). The deletion dropped the bottom's own UVs 8 and 9, so 10
    // and 13 are now 8 and 11; no UV is added.
    EXPECT_EQ(faceUVs(m, 4), (std::vector<int>{2, 3, 5, 11}));
    EXPECT_EQ(faceUVs(m, 5), (std::vector<int>{1, 0, 6, 8}));
    EXPECT_EQ(m.uvSet(0).u.size(), 12u);
    expectOutward(m, "closed cube");
    // A node downstream naming f[4] takes the top away again.
    deleteFaces("cbRest.out", "f[4]", "cShape");
    const Mesh& d = mesh("cShape");
    ASSERT_EQ(d.numFaces(), 5);
    for (int f = 0; f < d.numFaces(); ++f) EXPECT_LT(d.faceNormal(f).y, 0.5) << f;
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Modelling, CloseBorderBadInput) {
    struct Case {
        const char* components;
        int faces;
        const char* warning;
    };
    const Case cases[] = {
        {"1 \"e[40]\"", 4, "past the end"},  // nothing left to close
        // Overlapping ranges far past the 12 edges are counted, not expanded.
        {"3 \"e[40:39999999]\" \"e[12:50]\" \"e[39999990:39999999]\"", 4,
         "39999988 of its e components (first e[12]) are past the end of the mesh (12)"},
        // A range longer than any list taken on trust still closes what it
        // names on the mesh (both holes) and is counted whole.
        {"1 \"e[0:2000000011]\"", 6, "2000000000 of its e components (first e[12]) are past the end of the mesh (12)"},
        {"1 \"e[0]\"", 5, ""},              // an edge of the bottom loop closes it only
        {"1 \"e[4]\"", 4, ""},              // an inner edge: no border through it
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok("polyCube -n c; createNode deleteComponent -n open; setAttr open.dc -type componentList 2 \"f[1]\" \"f[3]\";"
           "connectAttr -f polyCube1.output open.inputGeometry; createNode polyCloseBorder -n cb;"
           "setAttr cb.ics -type componentList " +
           std::string(c.components) + ";");
        chain("open.outputGeometry", "cb", "cShape");
        EXPECT_EQ(mesh("cShape").numFaces(), c.faces) << c.components;
        if (*c.warning) {
            EXPECT_TRUE(warned(c.warning)) << c.components;
        }
    }
}

// A 3 x 1 plane (width 3) without its middle face: edges 2 (1-5) and 4 (2-6)
// face each other across the gap.
const char* kGap = "polyPlane -w 3 -h 1 -sx 3 -sy 1 -n p; createNode deleteComponent -n gap;"
                   "setAttr gap.dc -type componentList 1 \"f[1]\"; connectAttr -f polyPlane1.output gap.inputGeometry;";

TEST_F(Modelling, BridgeJoinsTwoEdgesWithDivisions) {
    ok(kGap);
    ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 2 \"e[2]\" \"e[4]\"; setAttr br.dv 1;");
    chain("gap.outputGeometry", "br", "pShape");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numVertices(), 10);
    ASSERT_EQ(m.numFaces(), 4);
    EXPECT_EQ(m.numEdges(), 13);
    // Row of one division: 8 between 1 and 2, 9 between 5 and 6.
    expectNear(m.points()[8], 0, 0, 0.5, "vertex 8");
    expectNear(m.points()[9], 0, 0, -0.5, "vertex 9");
    EXPECT_EQ(faceVerts(m, 2), (std::vector<int>{5, 1, 8, 9}));
    EXPECT_EQ(faceVerts(m, 3), (std::vector<int>{9, 8, 2, 6}));
    // UVs: the chains' own (UV = vertex on the plane), and between them
    // one new UV per new vertex, half way: 8 (0.5, 0) and 9 (0.5, 1).
    EXPECT_EQ(faceUVs(m, 2), (std::vector<int>{5, 1, 8, 9}));
    EXPECT_EQ(faceUVs(m, 3), (std::vector<int>{9, 8, 2, 6}));
    ASSERT_EQ(m.uvSet(0).u.size(), 10u);
    EXPECT_NEAR(m.uvSet(0).u[8], 0.5, 1e-6);
    EXPECT_NEAR(m.uvSet(0).v[8], 0, 1e-6);
    EXPECT_NEAR(m.uvSet(0).u[9], 0.5, 1e-6);
    EXPECT_NEAR(m.uvSet(0).v[9], 1, 1e-6);
    EXPECT_NEAR(m.faceNormal(2).y, 1, 1e-9);
    // New edges in the order the faces first use them: 1-8, 8-9, 9-5, 8-2, 6-9.
    EXPECT_EQ(m.edge(8).v0 + m.edge(8).v1, 9);
    EXPECT_EQ(m.edge(9).v0 + m.edge(9).v1, 17);
    EXPECT_EQ(m.edge(12).v0 + m.edge(12).v1, 15);
    // Flat: the joins are under the smoothing angle.
    EXPECT_TRUE(m.edge(9).smooth);
    EXPECT_TRUE(m.edge(2).smooth);
    deleteFaces("br.out", "f[3]", "pShape");
    const Mesh& d = mesh("pShape");
    EXPECT_EQ(d.numFaces(), 3);
    EXPECT_EQ(d.numVertices(), 10);  // 2 and 6 still belong to face 1, 8 and 9 to face 2
    EXPECT_EQ(d.numEdges(), 11);
    EXPECT_TRUE(warnings.empty());
}

// Without divisions the bridge face shares the UVs of the faces along the
// two chains (the plane's UV at each vertex is the vertex's number); a
// UV tweak downstream naming UV 2 moves the bridge's corner at 2 too.
TEST_F(Modelling, BridgeSharesTheChainsUVs) {
    ok(kGap);
    ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 2 \"e[2]\" \"e[4]\"; setAttr br.dv 0;"
       "createNode polyTweakUV -n tw; setAttr tw.uvtk[2] -type float2 0 0.5; connectAttr br.out tw.ip;");
    chain("gap.outputGeometry", "br", "pShape");
    ok("connectAttr -f tw.out pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numFaces(), 3);
    EXPECT_EQ(faceVerts(m, 2), (std::vector<int>{5, 1, 2, 6}));
    EXPECT_EQ(faceUVs(m, 2), (std::vector<int>{5, 1, 2, 6}));
    EXPECT_EQ(m.uvSet(0).u.size(), 8u);
    EXPECT_NEAR(m.uvSet(0).v[2], 0.5, 1e-6);
}

TEST_F(Modelling, BridgeShapesItsRows) {
    struct Case {
        const char* set;
        Vec3 v8;
    };
    const Case cases[] = {
        {"", {0, 0, 0.5}},
        {"setAttr br.tp 0.5;", {0, 0, 0.25}},    // drawn half-way in towards the line between the chains
        {"setAttr br.twt 180;", {0, -0.5, 0}},  // a quarter turn about +X half-way along
    };
    for (const Case& cs : cases) {
        host::scene::scene().newScene();
        ok(kGap);
        ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 2 \"e[2]\" \"e[4]\"; setAttr br.dv 1;" +
           std::string(cs.set));
        chain("gap.outputGeometry", "br", "pShape");
        const Mesh& m = mesh("pShape");
        ASSERT_EQ(m.numVertices(), 10) << cs.set;
        expectNear(m.points()[8], cs.v8.x, cs.v8.y, cs.v8.z, cs.set);
    }
    // Twist 90 degrees over three rows: the middle row (t = 1/2) turns 45
    // degrees about +X.
    const double s = std::sin(kPi / 4);
    host::scene::scene().newScene();
    ok(kGap);
    ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 2 \"e[2]\" \"e[4]\"; setAttr br.dv 3;"
       "setAttr br.twt 90;");
    chain("gap.outputGeometry", "br", "pShape");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numVertices(), 14);
    // Rows of two from A: row 2 (t = 1/2) is vertices 10 (from 1) and 11 (from 5).
    expectNear(m.points()[10], 0, -0.5 * s, 0.5 * s, "twisted row");
}

// A taper's curve is not built: the stored flat curve passes quietly, a
// shaped one is named when there is a taper to shape.
TEST_F(Modelling, BridgeNamesATaperCurveItDoesNotApply) {
    struct Case {
        const char* set;
        bool named;
    };
    const Case cases[] = {
        {"setAttr br.tp 0.5; setAttr br.c[0] 0 1 1;", false},
        {"setAttr br.tp 0.5; setAttr br.c[0] 0 1 1; setAttr br.c[1] 1 0.2 1;", true},
        {"setAttr br.c[0] 0 1 1; setAttr br.c[1] 1 0.2 1;", false},
    };
    for (const Case& cs : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(kGap);
        ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 2 \"e[2]\" \"e[4]\"; setAttr br.dv 1;" +
           std::string(cs.set));
        chain("gap.outputGeometry", "br", "pShape");
        EXPECT_EQ(mesh("pShape").numVertices(), 10) << cs.set;
        bool named = false;
        for (const auto& w : warnings) named = named || w.find("br (polyBridgeEdge): the taper curve") != std::string::npos;
        EXPECT_EQ(named, cs.named) << cs.set;
    }
}

TEST_F(Modelling, BridgeRefusesUnevenChains) {
    ok(kGap);
    ok("createNode polyBridgeEdge -n br; setAttr br.ics -type componentList 3 \"e[3]\" \"e[4]\" \"e[1]\";");
    chain("gap.outputGeometry", "br", "pShape");
    host::scene::Node* n = host::scene::scene().find("pShape");
    auto d = host::scene::shapeGeometry(n);
    EXPECT_TRUE(!d || d->mesh.numFaces() == 0);
    EXPECT_TRUE(warned("br (polyBridgeEdge)"));
}

// A 2 x 1 plane cut along its middle edge (3: 1-4); the cut side's UVs
// (6 and 7) are moved right by 0.1 and sewn back.
TEST_F(Modelling, MapSewJoinsAtTheMiddle) {
    ok("polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 \"e[3]\";"
       "connectAttr polyPlane1.output cut.ip; createNode polyTweakUV -n tw; connectAttr cut.out tw.ip;"
       "setAttr tw.uvtk[6] -type float2 0.1 0; setAttr tw.uvtk[7] -type float2 0.1 0;"
       "createNode polyMapSew -n sew; setAttr sew.ics -type componentList 1 \"e[3]\";");
    chain("tw.out", "sew", "pShape");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.uvSet(0).u.size(), 6u);
    EXPECT_EQ(faceUVs(m, 0), faceVerts(m, 0));
    EXPECT_EQ(faceUVs(m, 1), faceVerts(m, 1));
    EXPECT_NEAR(m.uvSet(0).u[1], 0.55, 1e-6);
    EXPECT_NEAR(m.uvSet(0).u[4], 0.55, 1e-6);
    EXPECT_NEAR(m.uvSet(0).v[4], 1, 1e-6);
    EXPECT_NEAR(m.uvSet(0).u[2], 1, 1e-6);
}

// A 3 x 1 plane (UV i at vertex i) cut along edge 5 (2-6): face 2 takes
// the new UV 8 at vertex 2 and face 1 the new UV 9 at vertex 6. Tweaks
// then turn face 2's piece a quarter turn clockwise at half size, away
// from the rest; sewing edge 5 moves that smaller piece (4 UVs against 6)
// back by the turn and scale that lays its side of the edge on the other:
// the plane's own UVs again, the lower of each joined pair kept.
TEST_F(Modelling, MapSewMoveLaysTheSmallerPieceOnTheOther) {
    ok("polyPlane -w 3 -h 1 -sx 3 -sy 1 -n p; createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 \"e[5]\";"
       "connectAttr polyPlane1.output cut.ip; createNode polyTweakUV -n tw; connectAttr cut.out tw.ip;"
       "setAttr tw.uvtk[8] -type float2 1.3333333 0; setAttr tw.uvtk[3] -type float2 1 -0.16666667;"
       "setAttr tw.uvtk[7] -type float2 1.5 -1.1666667; setAttr tw.uvtk[6] -type float2 1.8333333 -1;"
       "createNode polyMapSewMove -n sew; setAttr sew.ics -type componentList 1 \"e[5]\";");
    chain("tw.out", "sew", "pShape");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.edge(5).v0, 2);
    ASSERT_EQ(m.uvSet(0).u.size(), 8u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(faceUVs(m, f), faceVerts(m, f)) << "face " << f;
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(m.uvSet(0).u[size_t(i)], (i % 4) / 3.0, 1e-5) << "UV " << i;
        EXPECT_NEAR(m.uvSet(0).v[size_t(i)], i < 4 ? 0 : 1, 1e-5) << "UV " << i;
    }
}

// UV cuts on a 2 x 2 plane (vertex v has UV v at ((v % 3) / 2, (v / 3) / 2);
// edges 3: 1-4, 5: 3-4, 6: 4-5, 8: 4-7), then a UV tweak moving one new UV
// by number, as scenes do. Round a vertex the faces are visited from the
// one its highest edge runs into (8 runs 7 -> 4 in face 3; at a border the
// visit starts at the fan's first face); the first group met keeps the old
// UV, the others get new ones as they are met. Groups part at cut edges and
// at edges that already border UVs.
TEST_F(Modelling, MapCutNumbersNewUVsAsLaterTweaksExpect) {
    struct Case {
        const char* cuts;  // polyMapCut nodes from polyPlane1, the last one named "last"
        int tweaked;
        std::vector<std::vector<int>> faces;
    };
    const Case cases[] = {
        // 3 (1-4) and 7 (4-5) part face 1 from faces 0, 2, 3 round vertex 4:
        // the visit starts in face 3, face 1 takes 9. Then vertex 5 (fan 1, 3:
        // face 3 gets 10) and vertex 1 (fan 0, 1: face 1 gets 11).
        {"createNode polyMapCut -n last; setAttr last.ics -type componentList 2 e[3] e[7];"
         "connectAttr polyPlane1.output last.ip;",
         9, {{0, 1, 4, 3}, {11, 2, 5, 9}, {3, 4, 7, 6}, {4, 10, 8, 7}}},
        // 5 (3-4) alone splits border vertex 3 only (fan 2, 0: face 0 gets 9).
        {"createNode polyMapCut -n last; setAttr last.ics -type componentList 1 e[5];"
         "connectAttr polyPlane1.output last.ip;",
         9, {{0, 1, 4, 9}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}},
        // Then 7 with the UV border 5 (cut again, adding nothing) parts
        // faces 0, 1 from 2, 3 round vertex 4: faces 0 and 1 take 10.
        {"createNode polyMapCut -n c1; setAttr c1.ics -type componentList 1 e[5]; connectAttr polyPlane1.output c1.ip;"
         "createNode polyMapCut -n last; setAttr last.ics -type componentList 2 e[5] e[7]; connectAttr c1.out last.ip;",
         10, {{0, 1, 10, 9}, {1, 2, 5, 10}, {3, 4, 7, 6}, {4, 11, 8, 7}}},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok("polyPlane -n p -sx 2 -sy 2;" + std::string(c.cuts) +
           "createNode polyTweakUV -n tw; connectAttr last.out tw.ip; connectAttr -f tw.out pShape.inMesh;"
           "setAttr tw.uvtk[" + std::to_string(c.tweaked) + "] -type float2 0.25 0;");
        const Mesh& m = mesh("pShape");
        ASSERT_EQ(m.edge(8).v1, 7) << c.cuts;
        size_t most = 0;
        for (const auto& f : c.faces) most = std::max(most, size_t(*std::max_element(f.begin(), f.end())) + 1);
        EXPECT_EQ(m.uvSet(0).u.size(), most) << c.cuts;
        for (int f = 0; f < 4; ++f) {
            ASSERT_EQ(faceUVs(m, f), c.faces[size_t(f)]) << c.cuts << " face " << f;
            // Only the corners holding the tweaked UV moved.
            for (int i = 0; i < 4; ++i) {
                const int vert = m.faceVertex(f, i), id = m.uvId(0, m.faceOffset(f) + i);
                const double du = id == c.tweaked ? 0.25 : 0;
                EXPECT_NEAR(m.uvSet(0).u[size_t(id)], (vert % 3) / 2.0 + du, 1e-6) << c.cuts << " face " << f;
                EXPECT_NEAR(m.uvSet(0).v[size_t(id)], (vert / 3) / 2.0, 1e-6) << c.cuts << " face " << f;
            }
        }
    }
}

TEST_F(Modelling, TorusLayout) {
    ok("polyTorus -r 2 -sr 0.5 -sx 4 -sy 3 -tw 0 -n t;");
    const Mesh& m = mesh("tShape");
    ASSERT_EQ(m.numVertices(), 12);
    ASSERT_EQ(m.numFaces(), 12);
    EXPECT_EQ(m.numEdges(), 24);
    EXPECT_EQ(m.uvSet(0).u.size(), 20u);
    // Ring j round the section, step i round the axis: vertex j * 4 + i.
    // Ring 0 is the inner equator; ring 1 is a third of a turn over the top.
    expectNear(m.points()[0], 0, 0, -1.5, "vertex 0");
    expectNear(m.points()[1], -1.5, 0, 0, "vertex 1");
    expectNear(m.points()[4], 0, 0.5 * std::sin(2 * kPi / 3), -2.25, "vertex 4");
    EXPECT_EQ(faceVerts(m, 5), (std::vector<int>{6, 5, 9, 10}));
    EXPECT_EQ(faceVerts(m, 11), (std::vector<int>{8, 11, 3, 0}));
    // UVs in the order the faces first use them: face 0 makes 0-3, face 1
    // adds the two at step 2, face 4 (ring 1) adds the two of ring 2 at steps 0, 1.
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(faceUVs(m, 1), (std::vector<int>{4, 0, 3, 5}));
    EXPECT_EQ(faceUVs(m, 4), (std::vector<int>{3, 2, 10, 11}));
    EXPECT_NEAR(m.uvSet(0).u[0], 0.25, 1e-6);
    EXPECT_NEAR(m.uvSet(0).v[2], 2.0 / 3.0, 1e-6);
    for (int f = 0; f < m.numFaces(); ++f) {
        // Outward from the tube's centre line (under each corner).
        Vec3 tube;
        for (int v : faceVerts(m, f)) tube += Vec3(m.points()[size_t(v)].x, 0, m.points()[size_t(v)].z).normal() * 0.5;
        EXPECT_GT(m.faceNormal(f).dot(m.faceCenter(f) - tube), 0) << f;
    }
    EXPECT_NEAR(run("polyTorus -q -sr t;").value.asFloat(), 0.5, 1e-9);
    deleteFaces("polyTorus1.output", "f[5]", "tShape");
    EXPECT_EQ(mesh("tShape").numFaces(), 11);
    EXPECT_EQ(mesh("tShape").numVertices(), 12);
    // Hostile counts fail with a message, not a crash.
    EXPECT_FALSE(run("polyTorus -sx 2 -sy 3;").ok && mesh("pTorusShape1").numFaces() > 0);
}

TEST_F(Modelling, CylindricalAndSphericalProjections) {
    struct Case {
        const char* node;
        const char* set;
        int vertex;
        double u, v;
        size_t uvs;
    };
    const Case cases[] = {
        // Vertex 0 (-0.5, -0.5, 0.5): 45 degrees short of +Z.
        {"polyCylProj", "setAttr pr.phs 360; setAttr pr.ph 1;", 0, 0.375, 0, 8},
        // The back, top and bottom faces cross the seam behind: their
        // corners on the -X side (0, 2, 4, 6) get a second UV.
        {"polyCylProj", "setAttr pr.phs 360; setAttr pr.ph 1; setAttr pr.sc 1;", 3, 0.625, 1, 12},
        // Vertex 3 (0.5, 0.5, 0.5): 45 degrees round, 35.26 up.
        {"polySphProj", "setAttr pr.phs 360; setAttr pr.pvs 180;", 3, 0.625, 0.5 + std::atan(1 / std::sqrt(2.0)) / kPi, 8},
        // Scene files set the sweeps (degrees) and the cylinder's height as
        // one pair; height 2 halves v's spread about 1/2.
        {"polyCylProj", "setAttr pr.ps -type double2 360 2;", 3, 0.625, 0.75, 8},
        {"polyCylProj", "setAttr pr.ps -type double2 360 2; setAttr pr.mp -type matrix 2 0 0 0 0 2 0 0 0 0 2 0 1 1 1 1;", 0, 0.375, 0.25, 8},
        {"polySphProj", "setAttr pr.ps -type double2 360 180;", 3, 0.625, 0.5 + std::atan(1 / std::sqrt(2.0)) / kPi, 8},
        // 90 degrees of sweep round and up: twice the spread of 180.
        {"polySphProj", "setAttr pr.ps -type double2 90 90;", 3, 0.5 + 0.5, 0.5 + 2 * std::atan(1 / std::sqrt(2.0)) / kPi, 8},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok("polyCube -n c; createNode " + std::string(c.node) + " -n pr;" + c.set);
        chain("polyCube1.output", "pr", "cShape");
        const Mesh& m = mesh("cShape");
        EXPECT_EQ(m.uvSet(0).u.size(), c.uvs) << c.set;
        int fv = m.vertexFaces(c.vertex).empty() ? -1 : m.findCorner(m.vertexFaces(c.vertex)[0], c.vertex);
        ASSERT_GE(fv, 0);
        int id = m.uvId(0, fv);
        EXPECT_NEAR(m.uvSet(0).u[size_t(id)], c.u, 1e-5) << c.set;
        EXPECT_NEAR(m.uvSet(0).v[size_t(id)], c.v, 1e-5) << c.set;
    }
}

TEST_F(Modelling, PackingNodesKeepGeometryAndSaySo) {
    for (const char* node : {"polyAutoProj", "polyLayoutUV"}) {
        host::scene::scene().newScene();
        warnings.clear();
        ok("polyCube -n c; createNode " + std::string(node) + " -n lay;");
        chain("polyCube1.output", "lay", "cShape");
        Mesh before;
        std::string err;
        ASSERT_TRUE(host::scene::primitives::makeCube({}, Vec3(0, 1, 0), true, before, &err));
        const Mesh& m = mesh("cShape");
        ASSERT_EQ(m.numVertices(), 8) << node;
        for (int v = 0; v < 8; ++v) EXPECT_TRUE(m.points()[size_t(v)] == before.points()[size_t(v)]) << node;
        EXPECT_EQ(m.faceVertexList(), before.faceVertexList()) << node;
        // Automatic: one piece per cube side.
        if (std::string(node) == "polyAutoProj") {
            EXPECT_EQ(m.uvSet(0).u.size(), 24u);
        }
        for (float u : m.uvSet(0).u) EXPECT_TRUE(u >= -1e-6 && u <= 1 + 1e-6) << node;
        int named = 0;
        for (const auto& w : warnings) named += w.find("lay (" + std::string(node) + ")") != std::string::npos;
        EXPECT_EQ(named, 1) << node;
    }
}

// One division of the unit cube: 8 + 12 edge points + 6 face points.
TEST_F(Modelling, SmoothAndSubdivideNumbering) {
    struct Case {
        const char* node;
        Vec3 corner, edgePoint, facePoint;
    };
    const double k = 5.0 / 18.0;
    const Case cases[] = {
        {"polySmoothFace", {-k, -k, k}, {0, -0.375, 0.375}, {0, 0, 0.5}},
        {"polySubdFace", {-0.5, -0.5, 0.5}, {0, -0.5, 0.5}, {0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok("polyCube -n c; createNode " + std::string(c.node) + " -n sm;");
        chain("polyCube1.output", "sm", "cShape");
        const Mesh& m = mesh("cShape");
        ASSERT_EQ(m.numVertices(), 26) << c.node;
        ASSERT_EQ(m.numFaces(), 24) << c.node;
        EXPECT_EQ(m.numEdges(), 48) << c.node;
        expectNear(m.points()[0], c.corner.x, c.corner.y, c.corner.z, c.node);
        expectNear(m.points()[8], c.edgePoint.x, c.edgePoint.y, c.edgePoint.z, c.node);  // on edge 0
        expectNear(m.points()[20], c.facePoint.x, c.facePoint.y, c.facePoint.z, c.node);  // of face 0
        // Face 0 becomes faces 0-3, the first from corner 0 along edge 0.
        EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{0, 8, 20, 12})) << c.node;
        // The cube's 14, one per edge and UV side (24 sides, 5 edges shared
        // inside the UV layout), one per face.
        EXPECT_EQ(m.uvSet(0).u.size(), 14u + 19u + 6u) << c.node;
        deleteFaces("sm.out", "f[0:3]", "cShape");
        const Mesh& d = mesh("cShape");
        ASSERT_EQ(d.numFaces(), 20);
        for (int f = 0; f < d.numFaces(); ++f) EXPECT_LT(d.faceNormal(f).z, 0.9) << c.node << " face " << f;
        EXPECT_TRUE(warnings.empty()) << c.node;
    }
}

// A four-sided cylinder (a square prism whose cap rims are hard and sides
// soft) smoothed once. With hard edges kept, the rim corner at (1, 1, 0)
// stays where it is and the points on the rim edges at their middles,
// instead of the Catmull-Clark (F + 2R) / 3 = (5/9, 5/9, 0).
// Propagated hardness keeps the 8 rim edges' 16 halves hard; without it
// every edge of the smoothed faces comes out soft.
TEST_F(Modelling, SmoothKeepsAndPropagatesHardEdges) {
    struct Case {
        int keepHard, propagate;
        Vec3 rimCorner;
        int hardEdges;
    };
    const double k = 5.0 / 9.0;
    const Case cases[] = {
        {0, 0, {k, k, 0}, 0},
        {1, 0, {1, 1, 0}, 0},
        {0, 1, {k, k, 0}, 16},
        {1, 1, {1, 1, 0}, 16},
    };
    for (const Case& c : cases) {
        const std::string what = "keepHardEdge " + std::to_string(c.keepHard) + " propagateEdgeHardness " + std::to_string(c.propagate);
        host::scene::scene().newScene();
        ok("polyCylinder -sx 4 -sy 1 -sz 0 -r 1 -h 2 -n c; createNode polySmoothFace -n sm; setAttr sm.khe " +
           std::to_string(c.keepHard) + "; setAttr sm.peh " + std::to_string(c.propagate) + ";");
        chain("polyCylinder1.output", "sm", "cShape");
        const Mesh& m = mesh("cShape");
        ASSERT_EQ(m.numFaces(), 24) << what;
        // The input's vertices keep their numbers: find the one that was at (1, 1, 0).
        host::scene::Mesh before;
        std::string err;
        ASSERT_TRUE(host::scene::primitives::makeCylinder({1, 2, 4, 1, 0}, Vec3(0, 1, 0), true, before, &err)) << err;
        int corner = -1;
        for (int v = 0; v < before.numVertices(); ++v)
            if ((before.points()[size_t(v)].d() - Vec3(1, 1, 0)).length() < 1e-6) corner = v;
        ASSERT_GE(corner, 0) << "the prism has no corner at (1, 1, 0)";
        expectNear(m.points()[size_t(corner)], c.rimCorner.x, c.rimCorner.y, c.rimCorner.z, what);
        int hard = 0;
        for (int e = 0; e < m.numEdges(); ++e) hard += m.edge(e).smooth ? 0 : 1;
        EXPECT_EQ(hard, c.hardEdges) << what;
        // Kept hard edges stay on the rims' planes.
        if (c.hardEdges && c.keepHard)
            for (int e = 0; e < m.numEdges(); ++e)
                if (!m.edge(e).smooth) {
                    EXPECT_NEAR(std::fabs(m.points()[size_t(m.edge(e).v0)].y), 1, 1e-6) << what << " edge " << e << " is hard off the rims";
                }
    }
}

}  // namespace
