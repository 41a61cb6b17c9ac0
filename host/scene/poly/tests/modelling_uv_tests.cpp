// UVs of the corners modelling nodes make: a UV belongs to one vertex, so
// new vertices get new UVs, numbered after the old ones in the order the
// faces first use them; their values follow from the old UVs around them.
#include "poly_fixture.h"

#include <cmath>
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

// The cube's top chipped off as a copy: the copy (face 6, on new vertices
// 8..11) takes new UVs 14..17 holding the top's values; the top keeps its own.
TEST_F(ModellingUV, ChippedCopyTakesNewUVs) {
    ok("polyCube -n c; createNode polyChipOff -n ch; setAttr ch.ics -type componentList 1 \"f[1]\";"
       "setAttr ch.lt 0 0 1; connectAttr polyCube1.output ch.ip; connectAttr -f ch.out cShape.inMesh;");
    const Mesh& m = mesh("cShape");
    ASSERT_EQ(m.numFaces(), 7);
    ASSERT_EQ(m.uvSet(0).u.size(), 18u);
    EXPECT_EQ(faceUVs(m, 1), (std::vector<int>{2, 3, 5, 4}));
    EXPECT_EQ(faceUVs(m, 6), (std::vector<int>{14, 15, 16, 17}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(uvOf(m, 6, i), uvOf(m, 1, i)) << i;
    expectUVsOwnedByOneVertex(m);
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
    // The middle's UVs (1 and 4) go with its vertices; the other four close
    // up (0 2 3 5 become 0..3) and the four new points follow, one UV each.
    EXPECT_EQ(m.uvSet(0).u.size(), 8u);
    for (int f = 0; f < m.numFaces(); ++f)
        for (int i = 0; i < m.faceCount(f); ++i)
            EXPECT_EQ(m.uvId(0, m.faceOffset(f) + i) >= 4, m.faceVertex(f, i) >= 4) << "face " << f << " corner " << i;
    expectUVsOwnedByOneVertex(m);
}

// The same bevel across a UV seam: the middle edge is cut and face 1's side
// of it moved right by 0.1. The bevel's face keeps to face 0's UVs, carried
// over the edge (u = x / 2 + 1/2), not half in each piece; with face 1
// unmapped it does the same, and face 1 stays unmapped.
TEST_F(ModellingUV, BevelAcrossASeamKeepsToTheLowerFacesUVs) {
    for (bool cut : {true, false}) {
        host::scene::scene().newScene();
        if (cut) {
            ok("polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 \"e[3]\";"
               "connectAttr polyPlane1.output cut.ip; connectAttr -f cut.out pShape.inMesh;");
            // Face 1 runs 1 2 5 4: its UVs at 1 and 4 are its side of the cut.
            const std::vector<int> side = faceUVs(mesh("pShape"), 1);
            ok("createNode polyTweakUV -n tw; connectAttr cut.out tw.ip; setAttr tw.uvtk[" + std::to_string(side[0]) +
               "] -type float2 0.1 0; setAttr tw.uvtk[" + std::to_string(side[3]) + "] -type float2 0.1 0;");
        } else {
            ok("polyPlane -w 2 -h 1 -sx 2 -sy 1 -n p; createNode polyMapDel -n tw; setAttr tw.ics -type componentList 1 \"f[1]\";"
               "connectAttr polyPlane1.output tw.ip;");
        }
        ok("createNode polyBevel3 -n bv; setAttr bv.ics -type componentList 1 \"e[3]\"; setAttr bv.o 0.2;"
           "connectAttr tw.out bv.ip; connectAttr -f bv.out pShape.inMesh;");
        const Mesh& m = mesh("pShape");
        ASSERT_EQ(m.numFaces(), 3) << cut;
        // The bevel's face: the one whose corners all lie near the middle.
        int bevel = -1;
        for (int f = 0; f < m.numFaces(); ++f) {
            bool strip = true;
            for (int i = 0; i < m.faceCount(f); ++i) strip = strip && std::fabs(m.points()[size_t(m.faceVertex(f, i))].x) < 0.5;
            if (strip) bevel = f;
        }
        ASSERT_EQ(bevel, 0) << cut;  // the bevel's face first, then the old faces
        ASSERT_TRUE(m.faceHasUVs(0, bevel)) << cut;
        for (int i = 0; i < m.faceCount(bevel); ++i) {
            const Vec3f& p = m.points()[size_t(m.faceVertex(bevel, i))];
            EXPECT_NEAR(uvOf(m, bevel, i).first, p.x / 2 + 0.5, 1e-5) << cut << " corner " << i;
        }
        EXPECT_GT(std::fabs(uvArea(m, bevel)), 0.1) << cut;
        EXPECT_EQ(m.faceHasUVs(0, 2), cut);  // the old face 1
        expectUVsOwnedByOneVertex(m);
    }
}

// A 2 x 2 plane bevelled along its four inner edges: the middle vertex
// becomes a face of its own. With face 0 unmapped that face keeps to the
// lowest mapped face's UVs (here one plane map: u = x / 2 + 0.5).
TEST_F(ModellingUV, BevelCornerBesideAnUnmappedFace) {
    // Inner edges: 3 (1-4), 5 (3-4), 6 (4-5), 8 (4-7).
    ok("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p; createNode polyMapDel -n del; setAttr del.ics -type componentList 1 \"f[0]\";"
       "connectAttr polyPlane1.output del.ip; createNode polyBevel3 -n bv;"
       "setAttr bv.ics -type componentList 4 \"e[3]\" \"e[5]\" \"e[6]\" \"e[8]\"; setAttr bv.o 0.2;"
       "connectAttr del.out bv.ip; connectAttr -f bv.out pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    int mapped = 0, corner = -1;
    for (int f = 0; f < m.numFaces(); ++f) {
        bool inner = true;
        for (int i = 0; i < m.faceCount(f); ++i) {
            const Vec3f& p = m.points()[size_t(m.faceVertex(f, i))];
            inner = inner && std::fabs(p.x) < 0.5 && std::fabs(p.z) < 0.5;
        }
        if (inner) corner = f;
        if (!m.faceHasUVs(0, f)) continue;
        ++mapped;
        for (int i = 0; i < m.faceCount(f); ++i)
            EXPECT_NEAR(uvOf(m, f, i).first, m.points()[size_t(m.faceVertex(f, i))].x / 2 + 0.5, 1e-5) << "face " << f;
    }
    ASSERT_GE(corner, 0);
    EXPECT_TRUE(m.faceHasUVs(0, corner));
    EXPECT_EQ(mapped, m.numFaces() - 1);  // all but the old face 0
}

// Two quads side by side with a UV seam along their shared edge 5, which
// runs from 4 down to 1: face 0 (0 1 4 3, UVs 0..3) runs it from 1 to 4,
// face 1 (1 2 5 4, UVs 4..7) from 4 to 1. A split ring across edges 4, 5, 6
// from edge 6 splits them from 6 to 4, each at its middle: 6 gives UV 8
// (face 1 only), 5 gives two, and the face running it from its first vertex,
// face 1, takes the first (9, at u 0.6) and face 0 the second (10, at u
// 0.4); 4 gives 11. A UV tweak of map[9] then moves face 1's side only.
TEST_F(ModellingUV, SplitAlongASeamNumbersTheForwardFaceFirst) {
    ok(R"(createNode transform -n "pair";
createNode mesh -n "pairShape" -p "pair";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr ".uvst[0].uvsp[0:7]" -type "float2" 0 0 0.4 0 0.4 1 0 1 0.6 0 1 0 1 1 0.6 1;
	setAttr -s 6 ".vt[0:5]"  0 0 0  1 0 0  2 0 0  0 1 0  1 1 0  2 1 0;
	setAttr -s 7 ".ed[0:6]"  0 1 0  1 2 0  3 4 0  4 5 0  0 3 0  4 1 0  2 5 0;
	setAttr -s 2 -ch 8 ".fc[0:1]" -type "polyFaces"
		f 4 0 -6 -3 -5
		mu 0 4 0 1 2 3
		f 4 1 6 -4 5
		mu 0 4 4 5 6 7;
createNode polySplitRing -n "ring1";
	setAttr ".ics" -type "componentList" 1 "e[4:6]";
	setAttr ".re" 6;
	setAttr ".wt" 0.5;
connectAttr "pairShape.o" "ring1.ip";
createNode polyTweakUV -n "tw";
	setAttr ".uvtk[9]" -type "float2" 0.1 0;
connectAttr "ring1.out" "tw.ip";
createNode transform -n "out";
createNode mesh -n "outShape" -p "out";
connectAttr "tw.out" "outShape.i";)");
    const Mesh& m = mesh("outShape");
    ASSERT_EQ(m.numVertices(), 9);
    ASSERT_EQ(m.numFaces(), 4);
    ASSERT_EQ(m.uvSet(0).u.size(), 12u);
    // The new point on edge 5 is vertex 7, at (1, 0.5); its corners on the
    // +x side carry UV 9, tweaked to u 0.7, those on the -x side UV 10.
    expectNear(m.points()[7], 1, 0.5, 0, "the point on edge 5");
    int seen = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        double cx = 0;
        for (int i = 0; i < m.faceCount(f); ++i) cx += m.points()[size_t(m.faceVertex(f, i))].x / m.faceCount(f);
        for (int i = 0; i < m.faceCount(f); ++i) {
            if (m.faceVertex(f, i) != 7) continue;
            ++seen;
            const bool right = cx > 1;
            EXPECT_EQ(m.uvId(0, m.faceOffset(f) + i), right ? 9 : 10) << "face " << f;
            EXPECT_NEAR(uvOf(m, f, i).first, right ? 0.7 : 0.4, 1e-6) << "face " << f;
            EXPECT_NEAR(uvOf(m, f, i).second, 0.5, 1e-6) << "face " << f;
        }
    }
    EXPECT_EQ(seen, 4);
    EXPECT_NEAR(m.uvSet(0).u[8], 1, 1e-6);   // edge 6's point, at face 1's right side
    EXPECT_NEAR(m.uvSet(0).u[11], 0, 1e-6);  // edge 4's, at face 0's left side
    expectUVsOwnedByOneVertex(m);
}

}  // namespace
