// loft through section curves, tessellated to a mesh by nurbsTessellate.
#include "poly_fixture.h"

namespace {

bool hasPoint(const Mesh& m, double x, double y, double z) {
    for (const Vec3f& p : m.points())
        if ((p.d() - Vec3(x, y, z)).length() < 1e-5) return true;
    return false;
}

// Sections c1, c2 (and c3) lofted into the mesh meshShape.
std::string lofted(const std::string& curves, int sections, const std::string& settings) {
    std::string mel = curves + "createNode loft -n loft1; createNode nurbsTessellate -n tess1;";
    for (int i = 0; i < sections; ++i) {
        std::string c = "c" + std::to_string(i + 1);
        mel += "{ string $s[] = `listRelatives -s " + c + "`; connectAttr ($s[0] + \".worldSpace[0]\") loft1.ic[" +
               std::to_string(i) + "]; }";
    }
    return mel + "connectAttr loft1.os tess1.is; createNode transform -n m; createNode mesh -n meshShape -p m;"
                 "connectAttr tess1.op meshShape.inMesh;" + settings;
}

TEST_F(Poly, LoftOfTwoLinesAtTheirCVs) {
    // The second line has one span, the first two: lofting gives it the
    // first one's knot at its middle, so the CV grid is 2 by 3 and the
    // tessellation at the CVs two quads.
    ok(lofted("curve -d 1 -p 0 0 0 -p 1 0 0 -p 2 0 0 -n c1; curve -d 1 -p 0 0 1 -p 2 0 1 -n c2;", 2,
              "setAttr loft1.degree 1; setAttr tess1.format 3; setAttr tess1.polygonType 1;"));
    const Mesh& m = mesh("meshShape");
    ASSERT_EQ(m.numVertices(), 6);
    ASSERT_EQ(m.numFaces(), 2);
    for (double x : {0.0, 1.0, 2.0})
        for (double z : {0.0, 1.0}) EXPECT_TRUE(hasPoint(m, x, 0, z)) << x << " 0 " << z;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, LoftInterpolatesItsSections) {
    // Three sections at z 0, 1, 2, the middle one raised to y 1: a cubic
    // loft of three sections is quadratic across them, through all three:
    // y = 2t - t^2 and z = t at t = 0 .. 2. Four cuts of its one span give
    // the rows t = 0, 0.5, 1, 1.5, 2.
    ok(lofted("curve -d 1 -p 0 0 0 -p 2 0 0 -n c1; curve -d 1 -p 0 1 1 -p 2 1 1 -n c2;"
              "curve -d 1 -p 0 0 2 -p 2 0 2 -n c3;",
              3,
              "setAttr loft1.degree 3; setAttr loft1.uniform 1; setAttr tess1.format 2; setAttr tess1.polygonType 1;"
              "setAttr tess1.ut 3; setAttr tess1.un 4; setAttr tess1.vt 3; setAttr tess1.vn 1;"));
    const Mesh& m = mesh("meshShape");
    ASSERT_EQ(m.numVertices(), 10);
    ASSERT_EQ(m.numFaces(), 4);
    for (double x : {0.0, 2.0}) {
        EXPECT_TRUE(hasPoint(m, x, 1, 1)) << "middle section at x " << x;
        EXPECT_TRUE(hasPoint(m, x, 0.75, 0.5)) << "between sections at x " << x;
        EXPECT_TRUE(hasPoint(m, x, 0, 2)) << "last section at x " << x;
    }
}

TEST_F(Poly, LoftOfBadSectionsWarns) {
    // A line of degree 1 and a curve of degree 3 cannot be lined up; one
    // section is not enough.
    struct Case {
        const char* curves;
        int sections;
        const char* says;
    } cases[] = {
        {"curve -d 1 -p 0 0 0 -p 2 0 0 -n c1; curve -d 3 -p 0 0 1 -p 1 0 1 -p 2 0 1 -p 3 0 1 -n c2;", 2,
         "different degrees"},
        {"curve -d 1 -p 0 0 0 -p 2 0 0 -n c1;", 1, "two section curves"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(lofted(c.curves, c.sections, ""));
        host::scene::Node* n = host::scene::scene().find("meshShape");
        ASSERT_NE(n, nullptr);
        auto g = host::scene::shapeGeometry(n);
        EXPECT_TRUE(!g || g->mesh.numVertices() == 0) << c.says;
        bool named = false;
        for (const std::string& w : warnings)
            named = named || (w.find("loft1 (loft)") != std::string::npos && w.find(c.says) != std::string::npos);
        EXPECT_TRUE(named) << c.says << (warnings.empty() ? std::string(" (no warning)") : "\n  " + warnings.front());
    }
}

}  // namespace
