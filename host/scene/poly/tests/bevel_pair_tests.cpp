// polyBevel's numbering against what the modelling application exported
// from real scenes: the pine tree's bevel of every edge and the ski-ball
// lane's chain of eight.
#include "modelling_fixture.h"
#include "poly_fixture.h"

#include <algorithm>

namespace {

const std::string kPairs = std::string(VL2_SAMPLES_DIR) + "/pairs/";

class BevellingPairs : public Poly {};

// The numbering of a real bevel of every edge (the pine tree's trunk and
// crown, open at the border) against the OBJ the modelling application
// exported, which lists vertices and faces in the mesh's order: each face
// on the same vertices in the same order, each vertex at its own place
// (10 on twisted quads or at the border still land up to 0.011 off, see
// the sample pairs).
TEST_F(BevellingPairs, BevelNumberingMatchesTheApplication) {
    ok("file -f -o \"" + kPairs + "mj_PineTree.ma\";");
    Mesh m = mesh("Tree1Shape");
    std::vector<Vec3> pts;
    std::vector<std::vector<int>> faces;
    int count = 0;
    ASSERT_TRUE(modelling_test::objVertices(kPairs + "mj_PineTree.obj", "Tree1", pts, count, &faces));
    ASSERT_EQ(int(pts.size()), m.numVertices());
    ASSERT_EQ(int(faces.size()), m.numFaces());
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_EQ(faceVerts(m, f), faces[size_t(f)]) << "face " << f;
    host::scene::Matrix4 w = host::scene::cmds::worldMatrix(host::scene::scene().find("Tree1"));
    int close = 0;
    for (int v = 0; v < m.numVertices(); ++v) {
        double d = (host::scene::histeval::apply(w, m.points()[size_t(v)].d()) - pts[size_t(v)]).length();
        EXPECT_LT(d, 0.02) << "vertex " << v;
        close += d < 2e-3;
    }
    EXPECT_GE(close, m.numVertices() - 10);
}

// The lane's bevel in the ski-ball scene: a straight chain of 8 edges whose
// ends each touch five faces. The application's mesh after it has 323
// vertices, 639 edges and 318 faces (the nodes after it say so). The OBJ
// the application exported lists vertices and faces in the mesh's order;
// the nodes after the bevel only append to both, but for a deletion that
// took vertices 1 and 9 (so OBJ vertex k is ours k + 1 below 8, k + 2
// from 8 on) and tweaks. So: the old faces away from the bevel keep their
// numbers from 0 (the first 91 are the OBJ's first 91, corner for corner);
// the extrusions' new points come group by group, each face's from its
// lowest-numbered vertex round (less the tweaks made since, where the OBJ
// has them); the first
// chain end's four points sit where the OBJ puts them (one up the rail,
// the two pieces, one along the slab's back edge); and the 9 edges the
// later split cuts at their middles (623, 620, ..., 602, 600) run across
// the bevel's faces, from its top rail to its bottom one. Round the second
// chain end, polySplit1 (from the start of e599 to the end of e597) must
// cut 319 to 321, and the deletion of e597 and then of the edge after it
// must take point 320: so e597 runs 320 to 321 and e599 319 to 320. The
// later deletion of e594 (595 before two edges below it went) must join
// the front face by 303 to the triangle polySplit3 cuts off, so e595 is
// 303-304; and polySplit6 cuts from 232 to the start of e594 once that
// went, so e596 starts at 319: each end's two edges beside the bevel's
// face come first, end by end, then each end's far edge.
TEST_F(BevellingPairs, BevelChainEndsMatchTheApplication) {
    ok("file -f -o \"" + kPairs + "bm_SkiiBall.ma\";");
    ok("createNode transform -n b; createNode mesh -n bvShape -p b; connectAttr polyBevel1.out bvShape.inMesh;");
    Mesh m = mesh("bvShape");
    ASSERT_EQ(m.numVertices(), 323);
    EXPECT_EQ(m.numEdges(), 639);
    EXPECT_EQ(m.numFaces(), 318);
    std::vector<Vec3> obj;
    std::vector<std::vector<int>> objFaces;
    int objCount = 0;
    ASSERT_TRUE(modelling_test::objVertices(kPairs + "bm_SkiiBall.obj", "pPlane1", obj, objCount, &objFaces));
    ASSERT_GT(obj.size(), 302u);
    ASSERT_GT(objFaces.size(), 91u);
    auto ours = [](int k) { return k == 0 ? 0 : k < 8 ? k + 1 : k + 2; };
    for (int f = 0; f < 91; ++f) {
        std::vector<int> want;
        for (int k : objFaces[size_t(f)]) want.push_back(ours(k));
        EXPECT_EQ(faceVerts(m, f), want) << "face " << f;
    }
    const host::scene::Matrix4 w = host::scene::cmds::worldMatrix(host::scene::scene().find("pPlane1"));
    auto tweak = [&](const std::string& plug) {
        auto r = run("getAttr " + plug + ";");
        EXPECT_TRUE(r.ok) << plug << ": " << r.error;
        auto v = r.value.asFloatArray();
        return v.size() == 3 ? host::scene::histeval::apply(w, Vec3(v[0], v[1], v[2])) - host::scene::histeval::apply(w, Vec3(0, 0, 0)) : Vec3();
    };
    struct Point {
        int ours;
        std::vector<std::string> tweaks;  // moves since the bevel
    };
    std::vector<Point> points = {{301, {"polyTweak8.tk[301]"}},
                                 {302, {"polyTweak8.tk[302]", "polyTweak3.tk[302]"}},
                                 {303, {"polyTweak8.tk[303]", "polyTweak3.tk[303]"}},
                                 {304, {"polyTweak8.tk[304]"}}};
    // The second extrusion's four feet (233..256), each face's points from
    // its lowest-numbered vertex round; the third's columns: x -0.5 side
    // first (257..278), then +0.5 (279..300).
    const std::vector<int> moved8 = {234, 235, 237, 240, 241, 243, 245, 246, 247, 248, 249, 250,
                                     251, 252, 253, 254, 255, 256, 277, 278, 299, 300};
    for (int v = 233; v <= 300; ++v) {
        const bool moved = std::find(moved8.begin(), moved8.end(), v) != moved8.end();
        points.push_back(Point{v, moved ? std::vector<std::string>{"polyTweak8.tk[" + std::to_string(v) + "]"} : std::vector<std::string>{}});
    }
    for (const Point& p : points) {
        Vec3 want = obj[size_t(p.ours - 2)];
        for (const std::string& t : p.tweaks) want = want - tweak(t);
        const Vec3 got = host::scene::histeval::apply(w, m.points()[size_t(p.ours)].d());
        EXPECT_LT((got - want).length(), 2e-3) << "vertex " << p.ours << " at " << got.x << " " << got.y << " " << got.z << ", not "
                                              << want.x << " " << want.y << " " << want.z;
    }
    EXPECT_TRUE(m.edge(597).v0 == 320 && m.edge(597).v1 == 321) << m.edge(597).v0 << " " << m.edge(597).v1;
    EXPECT_TRUE(m.edge(599).v0 == 319 && m.edge(599).v1 == 320) << m.edge(599).v0 << " " << m.edge(599).v1;
    EXPECT_EQ(std::min(m.edge(595).v0, m.edge(595).v1), 303);
    EXPECT_EQ(std::max(m.edge(595).v0, m.edge(595).v1), 304);
    EXPECT_EQ(m.edge(596).v0, 319);
    for (int e : {600, 602, 605, 608, 611, 614, 617, 620, 623}) {
        const double y0 = m.points()[size_t(m.edge(e).v0)].y, y1 = m.points()[size_t(m.edge(e).v1)].y;
        EXPECT_NEAR(std::max(y0, y1), 37.6657, 1e-3) << "edge " << e;
        EXPECT_NEAR(std::min(y0, y1), 26.8450, 0.1) << "edge " << e;
        EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    }
}

}  // namespace
