// polyCBoolOp and polyBoolOp: two unit cubes, the second moved half a unit
// along each axis, so they share the cube from (0 0 0) to (0.5 0.5 0.5).
#include "poly_fixture.h"

#include <map>

namespace {

// Volume by the divergence theorem (fan of each face from its first corner).
double volume(const Mesh& m) {
    double v = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        Vec3 a = m.points()[size_t(m.faceVertex(f, 0))].d();
        for (int i = 1; i + 1 < m.faceCount(f); ++i) {
            Vec3 b = m.points()[size_t(m.faceVertex(f, i))].d(), c = m.points()[size_t(m.faceVertex(f, i + 1))].d();
            v += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
        }
    }
    return v / 6;
}

// Closed and consistently wound: every edge walked once each way.
bool closedAndOriented(const Mesh& m) {
    std::map<std::pair<int, int>, int> walked;
    for (int f = 0; f < m.numFaces(); ++f)
        for (int i = 0; i < m.faceCount(f); ++i) ++walked[{m.faceVertex(f, i), m.faceVertex(f, (i + 1) % m.faceCount(f))}];
    for (const auto& [e, c] : walked)
        if (c != 1 || walked.count({e.second, e.first}) == 0 || walked.at({e.second, e.first}) != 1) return false;
    return true;
}

const char* kTwoCubes = R"(polyCube -n a -ch 0; polyCube -n b -ch 0; setAttr b.t 0.5 0.5 0.5;
createNode polyCBoolOp -n bool1;
connectAttr aShape.outMesh bool1.ip[0]; connectAttr a.wm[0] bool1.im[0];
connectAttr bShape.outMesh bool1.ip[1]; connectAttr b.wm[0] bool1.im[1];
createNode transform -n r; createNode mesh -n rShape -p r;
connectAttr bool1.output rShape.inMesh;
)";

TEST_F(Poly, BooleanOfTwoCubesByOperation) {
    // Union: each cube keeps 7 corners, the cut adds 6 vertices; 3 faces of
    // each cube are whole, 3 lose a corner square and become L-shaped
    // hexagons (the first cube's front, top and right; the second's back,
    // bottom and left, its last face). Difference: the first cube's 7 corners, the 6 cut vertices
    // and the second cube's corner inside it; the second cube gives the
    // three squares lining the notch. Intersection: the shared cube, its
    // faces the first cube's front, top and right, then the second cube's
    // back, bottom and left, each still one quad.
    struct Case {
        int op, verts, faces;
        double vol;
        int sides[3];  // corner counts of faces 0, 1 and last
    } cases[] = {
        {1, 20, 12, 1.875, {6, 6, 6}},
        {2, 14, 9, 0.875, {6, 6, 4}},
        {3, 8, 6, 0.125, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(kTwoCubes);
        ok("setAttr bool1.operation " + std::to_string(c.op));
        const Mesh& m = mesh("rShape");
        const std::string what = "operation " + std::to_string(c.op);
        ASSERT_EQ(m.numVertices(), c.verts) << what;
        ASSERT_EQ(m.numFaces(), c.faces) << what;
        EXPECT_NEAR(volume(m), c.vol, 1e-9) << what;
        EXPECT_TRUE(closedAndOriented(m)) << what;
        EXPECT_EQ(m.faceCount(0), c.sides[0]) << what;
        EXPECT_EQ(m.faceCount(1), c.sides[1]) << what;
        EXPECT_EQ(m.faceCount(m.numFaces() - 1), c.sides[2]) << what;
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, BooleanIntersectionKeepsFaceOrderAndUVs) {
    ok(kTwoCubes);
    ok("setAttr bool1.operation 3");
    const Mesh& m = mesh("rShape");
    ASSERT_EQ(m.numFaces(), 6);
    // Faces in the first cube's order (front, top, right), then the
    // second's (back, bottom, left), as a shading assignment f[0:2] expects.
    const double normals[6][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f) {
        Vec3 n = m.faceNormal(f);
        EXPECT_NEAR(n.x, normals[f][0], 1e-9) << "face " << f;
        EXPECT_NEAR(n.y, normals[f][1], 1e-9) << "face " << f;
        EXPECT_NEAR(n.z, normals[f][2], 1e-9) << "face " << f;
    }
    // The front face keeps the front's UVs (0.375..0.625 by 0..0.25 over
    // -0.5..0.5): its corner at the first cube's corner (0.5 0.5 0.5) has
    // (0.625 0.25), the one made at the middle (0 0 0.5) has (0.5 0.125).
    ASSERT_GT(m.numUVSets(), 0);
    EXPECT_EQ(m.uvSet(0).name, "map1");
    int seen = 0;
    for (int i = 0; i < m.faceCount(0); ++i) {
        Vec3 p = m.points()[size_t(m.faceVertex(0, i))].d();
        int id = m.uvId(0, m.faceOffset(0) + i);
        float u = m.uvSet(0).u[size_t(id)], v = m.uvSet(0).v[size_t(id)];
        if ((p - Vec3(0.5, 0.5, 0.5)).length() < 1e-9) {
            EXPECT_NEAR(u, 0.625, 1e-6);
            EXPECT_NEAR(v, 0.25, 1e-6);
            ++seen;
        }
        if ((p - Vec3(0, 0, 0.5)).length() < 1e-9) {
            EXPECT_NEAR(u, 0.5, 1e-6);
            EXPECT_NEAR(v, 0.125, 1e-6);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
    // The older node works the same way.
    ok("createNode polyBoolOp -n bool2; setAttr bool2.op 3;"
       "connectAttr aShape.outMesh bool2.ip[0]; connectAttr a.wm[0] bool2.im[0];"
       "connectAttr bShape.outMesh bool2.ip[1]; connectAttr b.wm[0] bool2.im[1];"
       "createNode transform -n r2; createNode mesh -n r2Shape -p r2; connectAttr bool2.output r2Shape.inMesh;");
    EXPECT_EQ(mesh("r2Shape").numFaces(), 6);
}

// Vertices no face uses (points merged into a mesh, left by a deletion) are
// no part of the surface: the union is the one of the two cubes alone.
TEST_F(Poly, BooleanLeavesOutVerticesNoFaceUses) {
    ok(kTwoCubes);
    ok(R"(createNode transform -n "dots"; createNode mesh -n "dotsShape" -p "dots";
setAttr -s 2 ".vt[0:1]" 5 5 5 6 6 6;
createNode polyUnite -n u;
connectAttr aShape.outMesh u.ip[0]; connectAttr dotsShape.outMesh u.ip[1];
disconnectAttr a.wm[0] bool1.im[0]; connectAttr -f u.output bool1.ip[0]; setAttr bool1.operation 1;)");
    ok("createNode transform -n uo; createNode mesh -n uoShape -p uo; connectAttr u.output uoShape.inMesh;");
    ASSERT_EQ(mesh("uoShape").numVertices(), 10) << "the loose points reach the boolean";
    const Mesh& m = mesh("rShape");
    EXPECT_EQ(m.numVertices(), 20);
    EXPECT_EQ(m.numFaces(), 12);
    EXPECT_NEAR(volume(m), 1.875, 1e-9);
    EXPECT_TRUE(closedAndOriented(m));
}

TEST_F(Poly, BooleanOfBadInputWarnsAndGivesNoGeometry) {
    struct Case {
        const char* change;
        const char* says;
    } cases[] = {
        {"polyPlane -n p -ch 0; connectAttr -f pShape.outMesh bool1.ip[1];", "inputPoly[1] is not closed"},
        {"setAttr bool1.operation 4;", "operation 4"},
        // A placement that takes a corner past double's range (the cube's
        // vertex 1 sits at x 0.5): the exact arithmetic cannot take it.
        {"disconnectAttr b.wm[0] bool1.im[1]; setAttr bool1.im[1] -type matrix 1e308 0 0 0 0 1 0 0 0 0 1 0 1.7e308 0 0 1;",
         "inputPoly[1] vertex 1 is not at a finite position"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(kTwoCubes);
        ok(c.change);
        host::scene::Node* n = host::scene::scene().find("rShape");
        ASSERT_NE(n, nullptr);
        auto g = host::scene::shapeGeometry(n);
        EXPECT_TRUE(!g || g->mesh.numVertices() == 0) << c.change;
        bool named = false;
        for (const std::string& w : warnings)
            named = named || (w.find("bool1 (polyCBoolOp)") != std::string::npos && w.find(c.says) != std::string::npos);
        EXPECT_TRUE(named) << c.change << (warnings.empty() ? std::string(" (no warning)") : "\n  " + warnings.front());
    }
}

}  // namespace
