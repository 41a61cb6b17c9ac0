// polyReduce on a flat plane of 2 by 2 quads (8 triangles once cut), as
// its corners and border edges let it be counted by hand.
#include "poly_fixture.h"

namespace {

double area(const Mesh& m) {
    double a = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        Vec3 p0 = m.points()[size_t(m.faceVertex(f, 0))].d();
        for (int i = 1; i + 1 < m.faceCount(f); ++i) {
            Vec3 e1 = m.points()[size_t(m.faceVertex(f, i))].d() - p0, e2 = m.points()[size_t(m.faceVertex(f, i + 1))].d() - p0;
            a += 0.5 * std::sqrt(std::pow(e1.y * e2.z - e1.z * e2.y, 2) + std::pow(e1.z * e2.x - e1.x * e2.z, 2) +
                                 std::pow(e1.x * e2.y - e1.y * e2.x, 2));
        }
    }
    return a;
}

TEST_F(Poly, ReduceCountsAndBorders) {
    struct Case {
        const char* settings;
        int verts;
    } cases[] = {
        // The border kept: only the middle vertex can go, into a border
        // neighbour; its four triangles become two.
        {"setAttr red.percentage 50;", 8},
        // Border free to move along itself: down to the four corners and
        // one more, the outline unchanged.
        {"setAttr red.keepBorder 0; setAttr red.termination 1; setAttr red.vertexCount 5;", 5},
        // About four triangles: two vertices go.
        {"setAttr red.keepBorder 0; setAttr red.termination 2; setAttr red.triangleCount 4;", 7},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok("polyPlane -n p -sx 2 -sy 2 -ch 0; createNode polyReduce -n red;"
           "connectAttr pShape.outMesh red.inputPolymesh; createNode transform -n r; createNode mesh -n rShape -p r;"
           "connectAttr red.output rShape.inMesh;");
        const Mesh in = mesh("pShape");
        ok(c.settings);
        const Mesh& m = mesh("rShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.settings;
        // A triangulated disc: faces = 2 vertices - outline vertices - 2.
        int outline = 0;
        for (const Vec3f& p : m.points())
            if (std::fabs(std::fabs(p.x) - 0.5) < 1e-9 || std::fabs(std::fabs(p.z) - 0.5) < 1e-9) ++outline;
        EXPECT_EQ(m.numFaces(), 2 * c.verts - outline - 2) << c.settings;
        for (int f = 0; f < m.numFaces(); ++f) EXPECT_EQ(m.faceCount(f), 3);
        EXPECT_NEAR(area(m), 1.0, 1e-9) << c.settings;
        for (const Vec3f& p : m.points()) EXPECT_NEAR(p.y, 0, 1e-9) << c.settings;
        // The corners stay, and stay in their order.
        std::vector<int> corners;
        for (int v = 0; v < m.numVertices(); ++v)
            if (std::fabs(std::fabs(m.points()[size_t(v)].x) - 0.5) < 1e-9 && std::fabs(std::fabs(m.points()[size_t(v)].z) - 0.5) < 1e-9)
                corners.push_back(v);
        EXPECT_EQ(corners.size(), 4u) << c.settings;
        if (c.verts == 8) {
            // Every vertex but the middle one, in its place and order.
            for (int v = 0, w = 0; v < 9; ++v) {
                if (v == 4) continue;
                expectNear(m.points()[size_t(w++)], in.points()[size_t(v)].x, 0, in.points()[size_t(v)].z, "vertex " + std::to_string(v));
            }
        }
        ASSERT_EQ(warnings.size(), 1u) << c.settings;
        EXPECT_NE(warnings[0].find("red (polyReduce)"), std::string::npos) << warnings[0];
    }
}

// On a sphere the cheapest place for a collapse is mostly a new point;
// keepOriginalVertices keeps every vertex where it was. Settings this host
// does not follow are named.
TEST_F(Poly, ReduceKeepsOriginalVerticesAndNamesWhatItIgnores) {
    struct Case {
        const char* settings;
        bool allOriginal;
        const char* named;  // a warning to find, "" for none beyond the usual one
    };
    const Case cases[] = {
        {"", false, ""},
        {"setAttr red.keepOriginalVertices 1;", true, ""},
        {"setAttr red.useVirtualSymmetry 1;", false, "virtual symmetry is not followed"},
        {"setAttr red.triangulate 0;", false, "the result is triangles"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(std::string("polySphere -n s -sx 12 -sy 8 -ch 0; createNode polyReduce -n red; setAttr red.percentage 50;") + c.settings +
           "connectAttr sShape.outMesh red.inputPolymesh; createNode transform -n r; createNode mesh -n rShape -p r;"
           "connectAttr red.output rShape.inMesh;");
        const Mesh in = mesh("sShape");
        const Mesh& m = mesh("rShape");
        ASSERT_GT(m.numVertices(), 0) << c.settings;
        EXPECT_LT(m.numVertices(), in.numVertices()) << c.settings;
        int moved = 0;
        for (const Vec3f& p : m.points()) {
            bool found = false;
            for (const Vec3f& q : in.points()) found = found || p == q;
            moved += found ? 0 : 1;
        }
        if (c.allOriginal) EXPECT_EQ(moved, 0) << c.settings;
        else EXPECT_GT(moved, 0) << c.settings;
        bool named = !*c.named;
        for (const auto& w : warnings) named = named || w.find(c.named) != std::string::npos;
        EXPECT_TRUE(named) << c.settings;
    }
}

}  // namespace
