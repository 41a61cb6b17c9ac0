// Polygon primitives, their creation commands and polyEvaluate.
#include "poly_fixture.h"

namespace {

// ------------------------------------------------------------ primitives

TEST_F(Poly, UnitCubeHasTheHostLayout) {
    EXPECT_EQ(strings("polyCube"), (std::vector<std::string>{"pCube1", "polyCube1"}));
    const Mesh& m = mesh("pCubeShape1");
    const double P[8][3] = {{-.5, -.5, .5}, {.5, -.5, .5}, {-.5, .5, .5}, {.5, .5, .5},
                            {-.5, .5, -.5}, {.5, .5, -.5}, {-.5, -.5, -.5}, {.5, -.5, -.5}};
    ASSERT_EQ(m.numVertices(), 8);
    for (int v = 0; v < 8; ++v) expectNear(m.points()[v], P[v][0], P[v][1], P[v][2], "vertex " + std::to_string(v));
    const int E[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 0}, {7, 1}};
    ASSERT_EQ(m.numEdges(), 12);
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(m.edge(e).v0, E[e][0]) << e;
        EXPECT_EQ(m.edge(e).v1, E[e][1]) << e;
        EXPECT_FALSE(m.edge(e).smooth) << e;
    }
    const std::vector<std::vector<int>> F = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                             {6, 7, 1, 0}, {1, 7, 5, 3}, {6, 0, 2, 4}};
    const std::vector<std::vector<int>> FE = {{0, 5, ~1, ~4}, {1, 7, ~2, ~6}, {2, 9, ~3, ~8},
                                              {3, 11, ~0, ~10}, {~11, ~9, ~7, ~5}, {10, 4, 6, 8}};
    const std::vector<std::vector<int>> FU = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                              {6, 7, 9, 8}, {1, 10, 11, 3}, {12, 0, 2, 13}};
    ASSERT_EQ(m.numFaces(), 6);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(faceVerts(m, f), F[f]) << "face " << f;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(m.faceEdgeRef(f, i), FE[f][i]) << "face " << f << " corner " << i;
        EXPECT_EQ(faceUVs(m, f), FU[f]) << "face " << f;
    }
    const float U[14][2] = {{.375f, 0},    {.625f, 0},    {.375f, .25f}, {.625f, .25f}, {.375f, .5f},
                            {.625f, .5f},  {.375f, .75f}, {.625f, .75f}, {.375f, 1},    {.625f, 1},
                            {.875f, 0},    {.875f, .25f}, {.125f, 0},    {.125f, .25f}};
    ASSERT_EQ(m.uvSet(0).u.size(), 14u);
    EXPECT_EQ(m.uvSet(0).name, "map1");
    for (int i = 0; i < 14; ++i) {
        EXPECT_FLOAT_EQ(m.uvSet(0).u[i], U[i][0]) << "uv " << i;
        EXPECT_FLOAT_EQ(m.uvSet(0).v[i], U[i][1]) << "uv " << i;
    }
    // Hard edges: every corner carries its face's normal.
    const double N[6][3] = {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i)
            expectNear(Vec3f(m.faceVertexNormal(m.faceOffset(f) + i)), N[f][0], N[f][1], N[f][2], "normal of face " + std::to_string(f));
}

TEST_F(Poly, PlaneSphereAndCylinderLayouts) {
    // A 1x1 plane: rows from +Z to -Z, facing +Y, UV = grid position.
    ok("polyPlane -sx 1 -sy 1 -w 2 -h 4");
    const Mesh& p = mesh("pPlaneShape1");
    ASSERT_EQ(p.numVertices(), 4);
    expectNear(p.points()[0], -1, 0, 2, "plane vertex 0");
    expectNear(p.points()[1], 1, 0, 2, "plane vertex 1");
    expectNear(p.points()[2], -1, 0, -2, "plane vertex 2");
    expectNear(p.points()[3], 1, 0, -2, "plane vertex 3");
    EXPECT_EQ(faceVerts(p, 0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(faceUVs(p, 0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_FLOAT_EQ(p.uvSet(0).u[3], 1);
    EXPECT_FLOAT_EQ(p.uvSet(0).v[3], 1);
    expectNear(Vec3f(p.faceNormal(0)), 0, 1, 0, "plane normal");
    const int PE[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(std::make_pair(p.edge(e).v0, p.edge(e).v1), std::make_pair(PE[e][0], PE[e][1]));

    // The default sphere: rings from the bottom, starting one step short of +X towards -Z.
    ok("polySphere");
    const Mesh& s = mesh("pSphereShape1");
    EXPECT_EQ(s.numVertices(), 382);
    EXPECT_EQ(s.numFaces(), 400);
    EXPECT_EQ(s.numEdges(), 780);
    EXPECT_EQ(s.uvSet(0).u.size(), 439u);
    expectNear(s.points()[0], 0.148778, -0.987688, -0.0483409, "sphere vertex 0");
    expectNear(s.points()[1], 0.126558, -0.987688, -0.0919499, "sphere vertex 1");
    expectNear(s.points()[380], 0, -1, 0, "bottom pole");
    expectNear(s.points()[381], 0, 1, 0, "top pole");
    expectOutward(s, "sphere");
    // Smooth edges: the shading normal of a unit sphere's vertex is close to its position.
    for (int fv : {0, 17, 1000, 1500}) {
        Vec3 n = s.faceVertexNormal(fv), pos = s.points()[s.faceVertexList()[fv]].d();
        EXPECT_GT(n.dot(pos.normal()), 0.99) << "face-vertex " << fv;
    }

    // Cylinder: side rings bottom to top; hard rims, so rim corners on the cap face straight down.
    ok("polyCylinder -sx 8 -h 4 -r 2");
    const Mesh& c = mesh("pCylinderShape1");
    EXPECT_EQ(c.numVertices(), 16);
    EXPECT_EQ(c.numFaces(), 10);
    EXPECT_EQ(c.numEdges(), 24);
    expectNear(c.points()[0], 2 * std::cos(-M_PI / 4), -2, 2 * std::sin(-M_PI / 4), "cylinder vertex 0");
    expectNear(c.points()[8], 2 * std::cos(-M_PI / 4), 2, 2 * std::sin(-M_PI / 4), "cylinder vertex 8");
    expectOutward(c, "cylinder");
    int bottomCap = 8;
    EXPECT_EQ(c.faceCount(bottomCap), 8);
    for (int i = 0; i < 8; ++i)
        expectNear(Vec3f(c.faceVertexNormal(c.faceOffset(bottomCap) + i)), 0, -1, 0, "bottom cap corner");
    Vec3 sideN = c.faceVertexNormal(0);  // side corner at vertex 0: horizontal
    EXPECT_NEAR(sideN.y, 0, 1e-6);

    ok("polyCylinder -sx 6 -sc 2 -n capped");
    const Mesh& cc = mesh("cappedShape");
    EXPECT_EQ(cc.numVertices(), 12 + 12 + 2);
    EXPECT_EQ(cc.numFaces(), 6 + 2 * (6 + 6));
    expectOutward(cc, "capped cylinder");
}

// Component lists in files name a cylinder's edges by number: every ring
// from the bottom up, then the side's verticals, then the caps' spokes.
TEST_F(Poly, CylinderEdgesAreNumberedRingsFirst) {
    ok("polyCylinder -sx 4 -sy 1 -sc 1");
    const Mesh& c = mesh("pCylinderShape1");
    ASSERT_EQ(c.numVertices(), 10);
    ASSERT_EQ(c.numEdges(), 20);
    const int E[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
                          {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(std::make_pair(c.edge(e).v0, c.edge(e).v1), std::make_pair(E[e][0], E[e][1])) << "edge " << e;
    // Spokes: each joins a rim vertex to a centre (8 below, 9 above).
    for (int e = 12; e < 20; ++e) {
        const int lo = std::min(c.edge(e).v0, c.edge(e).v1), hi = std::max(c.edge(e).v0, c.edge(e).v1);
        EXPECT_EQ(hi, e < 16 ? 8 : 9) << "edge " << e;
        EXPECT_EQ(lo / 4, e < 16 ? 0 : 1) << "edge " << e;
    }
    // A vertical lies between two side faces, a ring edge between a side
    // face and a cap's triangle (bottom 4-7, top 8-11, each from vertex i).
    EXPECT_EQ(c.edgeFaces(9), (std::vector<int>{0, 1}));
    EXPECT_EQ(c.edgeFaces(1), (std::vector<int>{1, 5}));
    EXPECT_EQ(c.edgeFaces(5), (std::vector<int>{1, 9}));
    // With more bands all rings still come first.
    ok("polyCylinder -sx 3 -sy 2 -sc 0 -n tall");
    const Mesh& t = mesh("tallShape");
    ASSERT_EQ(t.numEdges(), 15);
    for (int e = 0; e < 9; ++e) EXPECT_EQ(t.edge(e).v0 / 3, e / 3) << "ring edge " << e;
    for (int e = 9; e < 15; ++e) EXPECT_EQ(t.edge(e).v1 - t.edge(e).v0, 3) << "vertical " << e;
}

TEST_F(Poly, SubdividedCubeIsClosedAndConsistent) {
    Mesh m;
    std::string err;
    ASSERT_TRUE(host::scene::primitives::makeCube({2, 3, 4, 2, 3, 4}, Vec3(0, 1, 0), true, m, &err)) << err;
    EXPECT_EQ(m.numFaces(), 2 * (2 * 3 + 3 * 4 + 2 * 4));
    // Euler characteristic of a closed surface of genus 0, and every edge between two faces.
    EXPECT_EQ(m.numVertices() - m.numEdges() + m.numFaces(), 2);
    for (int e = 0; e < m.numEdges(); ++e) EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
    expectOutward(m, "subdivided cube");
    EXPECT_NEAR(m.area(), 2 * (2 * 3 + 3 * 4 + 2 * 4), 1e-4);
    EXPECT_TRUE(m.validate(&err)) << err;
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_TRUE(m.faceHasUVs(0, f)) << f;
}

// A cube of 3 x 1 x 3: the strip round X holds UVs 0..35 (9 rows of 4);
// each cap then numbers its own row by row from its outer side towards the
// strip: the right cap 36..41 at u 0.875, 0.7917, 0.7083 (v 0, then 0.25),
// the left cap 42..47 at u 0.125, 0.2083, 0.2917, as the application lays
// them out. UV 36 is the right cap's corner at (0.5, -0.5, -0.5), so a UV
// tweak of map[36] moves that corner of the cap and nothing else.
TEST_F(Poly, SubdividedCubeCapsNumberTheirUVsFromTheOuterSide) {
    ok("polyCube -sx 3 -sy 1 -sz 3 -n c; createNode polyTweakUV -n tw; setAttr tw.uvtk[36] -type float2 0 0.1;"
       "connectAttr polyCube1.output tw.ip; connectAttr -f tw.out cShape.inMesh;");
    const Mesh& m = mesh("cShape");
    ASSERT_EQ(m.uvSet(0).u.size(), 48u);
    const double capU[2][3] = {{0.875, 0.75 + 0.25 / 6, 0.625 + 0.25 / 3}, {0.125, 0.125 + 0.25 / 3, 0.125 + 0.25 / 6 * 4}};
    for (int cap = 0; cap < 2; ++cap)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 3; ++k) {
                const size_t id = size_t(36 + cap * 6 + j * 3 + k);
                EXPECT_NEAR(m.uvSet(0).u[id], capU[cap][k], 1e-6) << "uv " << id;
                EXPECT_NEAR(m.uvSet(0).v[id], 0.25 * j + (id == 36 ? 0.1 : 0), 1e-6) << "uv " << id;
            }
    int moved = 0;
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
        const Vec3f& p = m.points()[size_t(m.faceVertexList()[size_t(fv)])];
        if (m.uvId(0, fv) == 36) {
            ++moved;
            expectNear(p, 0.5, -0.5, -0.5, "the corner with UV 36");
        }
    }
    EXPECT_EQ(moved, 1);
}

TEST_F(Poly, CreationCommandsAndHistory) {
    struct Case {
        const char* mel;
        std::vector<std::string> result;
    };
    const std::vector<Case> cases = {
        {"polyCube -n box", {"box", "polyCube1"}},
        {"polyCube -ch off", {"pCube1"}},
        {"polyCube; polyCube", {"pCube2", "polyCube2"}},
        {"polyPlane -n ground2", {"ground2", "polyPlane1"}},
        {"polySphere -r 3", {"pSphere1", "polySphere1"}},
        {"polyCylinder -constructionHistory false", {"pCylinder1"}},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        EXPECT_EQ(strings(c.mel), c.result) << c.mel;
    }
    host::scene::scene().newScene();
    ok("polyCube -n box");
    EXPECT_NE(host::scene::scene().find("boxShape"), nullptr);
    // The result is selected and shaded by the default shading group.
    EXPECT_EQ(strings("ls -sl"), (std::vector<std::string>{"box"}));
    EXPECT_EQ(strings("listConnections -s off -d on -type shadingEngine boxShape"),
              (std::vector<std::string>{"initialShadingGroup"}));
    // History re-evaluates: a wider cube after setAttr, in UI units.
    ok("setAttr polyCube1.width 4; currentUnit -l m;");
    Vec3 lo, hi;
    ASSERT_TRUE(mesh("boxShape").bounds(lo, hi));
    EXPECT_NEAR(hi.x, 2, 1e-6);
    ok("polyCube -w 2 -sx 3 -n metric");  // 2 m = 200 cm
    ASSERT_TRUE(mesh("metricShape").bounds(lo, hi));
    EXPECT_NEAR(hi.x, 100, 1e-4);
    EXPECT_EQ(mesh("metricShape").numVertices(), 4 * 4);  // four rows of sx + 1 around X
    ok("currentUnit -l cm;");
    // Query and edit through the node or the object.
    auto q = run("polyCube -q -sx metric");
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(q.value.asInt(), 3);
    ok("polyCube -e -sx 1 polyCube2");
    EXPECT_EQ(mesh("metricShape").numVertices(), 8);
}

// Discs worked out by hand: `sides` rim segments per quarter turn, rings of
// `subdivisions` from the middle out, ring vertices from one step past +X
// towards -Z (the first of a four-vertex ring at -Z, the last at +X). The
// quads grid is drawn onto the disc so that its corner (1, -1) lands at
// (0.7071, -0.7071) times its radius. A deletion of the middle faces
// downstream leaves the outer ring.
TEST_F(Poly, DiscLayouts) {
    const double h = std::sqrt(0.5);
    struct Point {
        int id;
        double x, z;
    };
    struct Case {
        const char* flags;
        int verts, edges, faces;
        std::vector<Point> points;
        const char* middle;  // faces of the middle, deleted downstream
        int ringFaces;       // what is left
    };
    const Case cases[] = {
        {"-sm 2 -s 1 -sd 2 -r 2", 9, 16, 8, {{0, 0, 0}, {1, 0, -1}, {4, 1, 0}, {5, 0, -2}, {8, 2, 0}}, "f[0:3]", 4},
        {"-sm 1 -s 1 -sd 2 -r 2", 9, 20, 12, {{2, -1, 0}, {6, -2, 0}}, "f[0:3]", 8},
        {"-sm 4 -s 1 -sd 1 -r 1", 4, 4, 1, {{0, 0, -1}, {3, 1, 0}}, "", 1},
        {"-sm 3 -s 2 -sd 1 -r 1", 8, 13, 6, {{0, h, -h}, {7, 1, 0}}, "", 6},
        {"-sm 0 -s 2 -sd 1 -r 1", 9, 12, 4, {{0, -h, h}, {4, 0, 0}, {5, 1, 0}, {8, h, -h}}, "", 4},
        {"-sm 0 -s 1 -sd 2 -r 1", 8, 12, 5, {{3, h / 2, -h / 2}, {4, h, -h}, {7, h, h}}, "f[0]", 4},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(std::string("polyDisc ") + c.flags + " -n d;");
        const Mesh& m = mesh("dShape");
        ASSERT_EQ(m.numVertices(), c.verts) << c.flags;
        EXPECT_EQ(m.numEdges(), c.edges) << c.flags;
        ASSERT_EQ(m.numFaces(), c.faces) << c.flags;
        for (const Point& p : c.points) expectNear(m.points()[size_t(p.id)], p.x, 0, p.z, std::string(c.flags) + " vertex " + std::to_string(p.id));
        for (int f = 0; f < m.numFaces(); ++f) EXPECT_GT(m.faceNormal(f).y, 0.99) << c.flags << " face " << f;
        if (!*c.middle) continue;
        const double rim = m.points()[size_t(c.verts - 1)].d().length();
        ok(std::string("createNode deleteComponent -n del; setAttr del.dc -type componentList 1 \"") + c.middle +
           "\"; connectAttr -f polyDisc1.output del.ig; connectAttr -f del.og dShape.inMesh;");
        const Mesh& d = mesh("dShape");
        ASSERT_EQ(d.numFaces(), c.ringFaces) << c.flags;
        // Every face left reaches the rim.
        for (int f = 0; f < d.numFaces(); ++f) {
            double far = 0;
            for (int i = 0; i < d.faceCount(f); ++i) far = std::max(far, d.points()[size_t(d.faceVertex(f, i))].d().length());
            EXPECT_NEAR(far, rim, 1e-5) << c.flags << " face " << f;
        }
    }
}

TEST_F(Poly, CreationCommandErrorsLeaveNothingBehind) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"polyCube -sx 0", "subdivisionsX"},
        {"polySphere -sy 1", "subdivisionsHeight"},
        {"polyPlane -w -1", "width"},
        {"polyCube -sx 100000 -sy 100000", "too many faces"},
        {"polyCube -q -w", "give the polyCube node"},
        {"polyCube -foo", "Invalid flag"},
        {"polyDisc -s 0", "sides"},
        {"polyDisc -sm 7", "subdivisionMode"},
        {"polyDisc -sd 0", "subdivisions"},
    };
    for (const auto& [mel, msg] : cases) {
        host::scene::scene().newScene();
        size_t before = host::scene::scene().nodes().size();
        warnings.clear();
        auto r = run(mel);
        EXPECT_FALSE(r.ok) << mel;
        std::string all = r.error;
        for (const auto& w : warnings) all += w;
        EXPECT_NE(all.find(msg), std::string::npos) << mel << ": " << all;
        EXPECT_EQ(host::scene::scene().nodes().size(), before) << mel;
    }
}

// ------------------------------------------------------------ polyEvaluate

TEST_F(Poly, PolyEvaluateCounts) {
    ok("polyCube -n a; polyPlane -sx 2 -sy 3 -n b; select -cl;");
    struct Case {
        const char* mel;
        const char* expect;  // result text, or "!" + part of the error
    };
    const std::vector<Case> cases = {
        {"polyEvaluate -v a", "8"},
        {"polyEvaluate -e a", "12"},
        {"polyEvaluate -f aShape", "6"},
        {"polyEvaluate -t a", "12"},
        {"polyEvaluate -uv a", "14"},
        {"polyEvaluate -v -f b", "12 6"},
        {"polyEvaluate -f a b", "12"},
        {"polyEvaluate a", "vertex=8 edge=12 face=6 uvcoord=14 triangle=12"},
        {"polyEvaluate -fc a.f[1:3]", "3"},
        {"polyEvaluate -tc a.f[0:1]", "4"},
        {"polyEvaluate -vc a.vtx[0:4]", "5"},
        {"polyEvaluate -a a", "6"},
        {"select -r a; polyEvaluate -v", "8"},
        {"polyEvaluate -v", "!no polygon object"},
        {"polyEvaluate -uv -uvs nope a", "!no UV set nope"},
        {"polyEvaluate -v nothere", "!No object matches name"},
    };
    for (const Case& c : cases) {
        ok("select -cl;");
        auto r = run(c.mel);
        std::string want = c.expect;
        if (want[0] == '!') {
            EXPECT_FALSE(r.ok) << c.mel;
            EXPECT_NE(r.error.find(want.substr(1)), std::string::npos) << c.mel << ": " << r.error;
            continue;
        }
        ASSERT_TRUE(r.ok) << c.mel << ": " << r.error;
        std::string got;
        if (r.value.isArray())
            for (const std::string& s : r.value.asStringArray()) got += (got.empty() ? "" : " ") + s;
        else
            got = r.value.type() == host::mel::Type::Float ? std::to_string(int(std::lround(r.value.asFloat())))
                                                         : r.value.asString();
        EXPECT_EQ(got, want) << c.mel;
    }
}

}  // namespace
