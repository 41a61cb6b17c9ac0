// UVs of the corners modelling nodes make: a UV belongs to one vertex, so
// new vertices get new UVs, numbered after the old ones in the order the
// faces first use them; their values follow from the old UVs around them.
#include "poly_fixture.h"

#include <utility>

namespace {

class ModellingUV : public Poly {
protected:
    std::pair<double, double> uvOf(const Mesh& m, int f, int i) {
        const int id = m.uvId(0, m.faceOffset(f) + i);
        if (id < 0) return {-1e9, -1e9};
        return {m.uvSet(0).u[size_t(id)], m.uvSet(0).v[size_t(id)]};
    }
    // Twice the signed area a face spans in UV space.
    double uvArea(const Mesh& m, int f) {
        double a = 0;
        for (int i = 0, k = m.faceCount(f); i < k; ++i) {
            auto p = uvOf(m, f, i), q = uvOf(m, f, (i + 1) % k);
            a += p.first * q.second - q.first * p.second;
        }
        return a;
    }
    // Every UV id is used at one vertex only.
    void expectUVsOwnedByOneVertex(const Mesh& m) {
        std::vector<int> owner(m.uvSet(0).u.size(), -1);
        for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
            const int id = m.uvId(0, fv);
            if (id < 0) continue;
            const int v = m.faceVertexList()[size_t(fv)];
            if (owner[size_t(id)] < 0) owner[size_t(id)] = v;
            EXPECT_EQ(owner[size_t(id)], v) << "UV " << id << " is used at two vertices";
        }
    }
};

// The cube's top (f[1]: vertices 2 3 5 4, UVs 2 3 5 4) lifted: the moved
// top takes UVs 14..17, copies of its old ones in its corner order; its
// walls run from the old UVs (still the neighbours') to the new ones, so
// they lie flat along the old border as the application leaves them. A UV
// tweak of map[14] then moves the top's corner only, not the front's.
TEST_F(ModellingUV, ExtrudedFaceTakesNewUVsOnItsNewVertices) {
    ok("polyCube -n c; createNode polyExtrudeFace -n ex; setAttr ex.ics -type componentList 1 \"f[1]\";"
       "setAttr ex.lt 0 0 1; connectAttr polyCube1.output ex.ip;"
       "createNode polyTweakUV -n tw; setAttr tw.uvtk[14] -type float2 0.25 0; connectAttr ex.out tw.ip;"
       "connectAttr -f tw.out cShape.inMesh;");
    const Mesh& m = mesh("cShape");
    ASSERT_EQ(m.numFaces(), 10);
    ASSERT_EQ(m.uvSet(0).u.size(), 18u);
    EXPECT_EQ(faceUVs(m, 1), (std::vector<int>{14, 15, 16, 17}));
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 3, 2}));
    // Old top UVs: 2 (0.375, 0.25), 3 (0.625, 0.25), 5 (0.625, 0.5), 4 (0.375, 0.5).
    const double want[4][2] = {{0.375 + 0.25, 0.25}, {0.625, 0.25}, {0.625, 0.5}, {0.375, 0.5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(uvOf(m, 1, i).first, want[i][0], 1e-6) << i;
        EXPECT_NEAR(uvOf(m, 1, i).second, want[i][1], 1e-6) << i;
    }
    EXPECT_NEAR(uvOf(m, 0, 3).first, 0.375, 1e-6);  // the front's corner at vertex 2 stays
    for (int f = 6; f < 10; ++f)
        for (int i = 0; i < 4; ++i) {
            const int v = m.faceVertex(f, i), id = m.uvId(0, m.faceOffset(f) + i);
            EXPECT_EQ(id < 14, v < 8) << "wall " << f << " corner " << i;
        }
    expectUVsOwnedByOneVertex(m);
}

// Divisions: each row of new vertices has its own copies, made as the
// walls first reach them (after the top's).
TEST_F(ModellingUV, ExtrudeDivisionsCopyPerRow) {
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n p; createNode polyExtrudeFace -n ex; setAttr ex.ics -type componentList 1 \"f[0]\";"
       "setAttr ex.lt 0 0 1; setAttr ex.divisions 2; connectAttr polyPlane1.output ex.ip; connectAttr -f ex.out pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numVertices(), 12);
    ASSERT_EQ(m.uvSet(0).u.size(), 12u);  // 4 old, 4 on the top, 4 on the middle row
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{4, 5, 6, 7}));
    const int was[4] = {0, 1, 3, 2};  // the face's old UVs, corner by corner
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uvOf(m, 0, i), (std::pair<double, double>{m.uvSet(0).u[size_t(was[i])], m.uvSet(0).v[size_t(was[i])]}));
    expectUVsOwnedByOneVertex(m);
}

// An extruded border edge: the new face is mapped on the whole unit square,
// corner by corner, with four new UVs (the old corners keep theirs).
TEST_F(ModellingUV, ExtrudedEdgeIsMappedOnTheUnitSquare) {
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n p; createNode polyExtrudeEdge -n ex; setAttr ex.ics -type componentList 1 \"e[0]\";"
       "setAttr ex.lt 0 0 1; connectAttr polyPlane1.output ex.ip; connectAttr -f ex.out pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numFaces(), 2);
    ASSERT_EQ(m.uvSet(0).u.size(), 8u);
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(faceUVs(m, 1), (std::vector<int>{4, 5, 6, 7}));
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(uvOf(m, 1, i).first, square[i][0], 1e-6) << i;
        EXPECT_NEAR(uvOf(m, 1, i).second, square[i][1], 1e-6) << i;
    }
    // Unmapped input: the new face has no UVs either.
    ok("createNode polyMapDel -n del; connectAttr -f polyPlane1.output del.ip; connectAttr -f del.out ex.ip;");
    const Mesh& d = mesh("pShape");
    ASSERT_EQ(d.numFaces(), 2);
    EXPECT_FALSE(d.faceHasUVs(0, 1));
}

// A 2 x 1 plane (u = x / 2 + 0.5) bevelled along its middle edge by 0.2:
// the new points sit at x = -0.2 and 0.2 on the border, so their UVs are
// u = 0.4 and 0.6 and the bevel's face spans the strip between them.
TEST_F(ModellingUV, BevelledPointsTakeUVsFromWhereTheyLie) {
    ok("polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polyBevel3 -n bv; setAttr bv.ics -type componentList 1 \"e[3]\";"
       "setAttr bv.o 0.2; connectAttr polyPlane1.output bv.ip; connectAttr -f bv.out pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    ASSERT_EQ(m.numVertices(), 8);
    ASSERT_EQ(m.numFaces(), 3);
    int checked = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        EXPECT_GT(std::fabs(uvArea(m, f)), 0.1) << "face " << f << " is flat in UV space";
        for (int i = 0; i < m.faceCount(f); ++i) {
            const Vec3f& p = m.points()[size_t(m.faceVertex(f, i))];
            auto uv = uvOf(m, f, i);
            EXPECT_NEAR(uv.first, p.x / 2 + 0.5, 1e-5) << "face " << f << " corner " << i;
            EXPECT_NEAR(uv.second, std::fabs(p.z + 0.5) < 1e-5 ? 1.0 : 0.0, 1e-5) << "face " << f << " corner " << i;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12);
    // The four new points, one UV each after the six old ones.
    EXPECT_EQ(m.uvSet(0).u.size(), 10u);
    expectUVsOwnedByOneVertex(m);
}

}  // namespace
