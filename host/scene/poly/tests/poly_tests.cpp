// Polygon primitives, meshes as scene files store them, history and
// deformer evaluation, and the polyEvaluate / polySplit commands.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "plugins/host_commands.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/mesh_file.h"
#include "scene/poly/poly_split.h"
#include "scene/poly/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

using host::mel::interpreter;
using host::scene::Mesh;
using host::scene::meshgeom::Vec3;
using host::scene::meshgeom::Vec3f;

namespace {

class Poly : public ::testing::Test {
protected:
    void SetUp() override {
        host::scene::registerSceneCommands(interpreter());
        host::files::registerFileCommands(interpreter());
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        interpreter().setWarningSink([this](const std::string& w) { warnings.push_back(w); });
        run("currentUnit -l cm -a deg -t film;");
    }
    void TearDown() override { interpreter().resetSinks(); }

    host::mel::ExecResult run(const std::string& mel, const std::string& source = "") {
        return interpreter().execute(mel, source, false);
    }
    void ok(const std::string& mel) {
        auto r = run(mel);
        ASSERT_TRUE(r.ok) << mel << "\n  error: " << r.error;
    }
    std::vector<std::string> strings(const std::string& mel) {
        auto r = run(mel);
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return r.value.asStringArray();
    }
    const Mesh& mesh(const std::string& shape) {
        host::scene::Node* n = host::scene::scene().find(shape);
        EXPECT_NE(n, nullptr) << shape;
        held = n ? host::scene::shapeGeometry(n) : nullptr;
        EXPECT_NE(held, nullptr) << shape << " has no geometry";
        static Mesh empty;
        return held ? held->mesh : empty;
    }
    std::vector<int> faceVerts(const Mesh& m, int f) {
        std::vector<int> v;
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.faceVertex(f, i));
        return v;
    }
    std::vector<int> faceUVs(const Mesh& m, int f) {
        std::vector<int> v;
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.uvId(0, m.faceOffset(f) + i));
        return v;
    }

    host::scene::MeshDataPtr held;
    std::vector<std::string> warnings;
};

void expectNear(const Vec3f& p, double x, double y, double z, const std::string& what, double tol = 1e-5) {
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

// Every face's normal points away from the centre of a closed convex primitive.
void expectOutward(const Mesh& m, const std::string& what) {
    for (int f = 0; f < m.numFaces(); ++f) EXPECT_GT(m.faceNormal(f).dot(m.faceCenter(f)), 0) << what << " face " << f;
}

// Same geometry, topology, UVs, colours and normals.
void expectSameMesh(const Mesh& a, const Mesh& b) {
    ASSERT_EQ(a.numVertices(), b.numVertices());
    ASSERT_EQ(a.numEdges(), b.numEdges());
    ASSERT_EQ(a.numFaces(), b.numFaces());
    ASSERT_EQ(a.numFaceVertices(), b.numFaceVertices());
    for (int v = 0; v < a.numVertices(); ++v) EXPECT_TRUE(a.points()[v] == b.points()[v]) << "vertex " << v;
    for (int e = 0; e < a.numEdges(); ++e) {
        EXPECT_EQ(a.edge(e).v0, b.edge(e).v0) << "edge " << e;
        EXPECT_EQ(a.edge(e).v1, b.edge(e).v1) << "edge " << e;
        EXPECT_EQ(a.edge(e).smooth, b.edge(e).smooth) << "edge " << e;
    }
    for (int fv = 0; fv < a.numFaceVertices(); ++fv) {
        EXPECT_EQ(a.faceVertexList()[fv], b.faceVertexList()[fv]);
        EXPECT_EQ(a.isNormalLocked(fv), b.isNormalLocked(fv)) << "face-vertex " << fv;
        Vec3 na = a.faceVertexNormal(fv), nb = b.faceVertexNormal(fv);
        EXPECT_NEAR((na - nb).length(), 0, 1e-6) << "normal of face-vertex " << fv;
    }
    ASSERT_EQ(a.numUVSets(), b.numUVSets());
    for (int s = 0; s < a.numUVSets(); ++s) {
        EXPECT_EQ(a.uvSet(s).name, b.uvSet(s).name);
        EXPECT_EQ(a.uvSet(s).u, b.uvSet(s).u);
        EXPECT_EQ(a.uvSet(s).v, b.uvSet(s).v);
        EXPECT_EQ(a.uvSet(s).fvIds, b.uvSet(s).fvIds);
    }
    EXPECT_EQ(a.currentUVSet(), b.currentUVSet());
    ASSERT_EQ(a.numColorSets(), b.numColorSets());
    for (int s = 0; s < a.numColorSets(); ++s) {
        EXPECT_EQ(a.colorSet(s).name, b.colorSet(s).name);
        EXPECT_TRUE(a.colorSet(s).colors == b.colorSet(s).colors);
        EXPECT_EQ(a.colorSet(s).fvIds, b.colorSet(s).fvIds);
        EXPECT_EQ(a.colorSet(s).representation, b.colorSet(s).representation);
    }
}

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

TEST_F(Poly, CreationCommandErrorsLeaveNothingBehind) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"polyCube -sx 0", "subdivisionsX"},
        {"polySphere -sy 1", "subdivisionsHeight"},
        {"polyPlane -w -1", "width"},
        {"polyCube -sx 100000 -sy 100000", "too many faces"},
        {"polyCube -q -w", "give the polyCube node"},
        {"polyCube -foo", "Invalid flag"},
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

// ------------------------------------------------------------ file attributes

// A unit cube as the host writes it to a scene file.
const char* kCubeFile = R"(createNode transform -n "box";
createNode mesh -n "boxShape" -p "box";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 14 ".uvst[0].uvsp[0:13]" -type "float2" 0.375 0 0.625 0 0.375 0.25
		 0.625 0.25 0.375 0.5 0.625 0.5 0.375 0.75 0.625 0.75 0.375 1 0.625 1 0.875 0 0.875
		 0.25 0.125 0 0.125 0.25;
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".dcc" -type "string" "Ambient+Diffuse";
	setAttr -s 8 ".vt[0:7]"  -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 0.5
		 -0.5 0.5 -0.5 0.5 0.5 -0.5 -0.5 -0.5 -0.5 0.5 -0.5 -0.5;
	setAttr -s 12 ".ed[0:11]"  0 1 0 2 3 0 4 5 0 6 7 0 0 2 0 1 3 0 2 4 0 3 5 0 4 6 0
		 5 7 0 6 0 0 7 1 0;
	setAttr -s 6 -ch 24 ".fc[0:5]" -type "polyFaces"
		f 4 0 5 -2 -5
		mu 0 4 0 1 3 2
		f 4 1 7 -3 -7
		mu 0 4 2 3 5 4
		f 4 2 9 -4 -9
		mu 0 4 4 5 7 6
		f 4 3 11 -1 -11
		mu 0 4 6 7 9 8
		f 4 -12 -10 -8 -6
		mu 0 4 1 10 11 3
		f 4 10 4 6 8
		mu 0 4 12 0 2 13;
)";

TEST_F(Poly, SceneFileMeshMatchesTheCreatedCube) {
    ok(kCubeFile);
    ok("polyCube -ch off -n made");
    expectSameMesh(mesh("boxShape"), mesh("madeShape"));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, StoredNormalsColoursAndTweaks) {
    std::string file = kCubeFile;
    file += "\tsetAttr \".clst[0].clsn\" -type \"string\" \"colorSet1\";\n"
            "\tsetAttr -s 2 \".clst[0].clsp[0:1]\" 1 0 0 1 0 0 1 0.5;\n"
            "\tsetAttr -s 24 \".n[0:23]\" -type \"float3\" 0 0 1";
    for (int i = 1; i < 24; ++i) file += " 1e+20 1e+20 1e+20";
    file += ";\n\tsetAttr -s 2 \".pt\";\n\tsetAttr \".pt[3]\" -type \"float3\" 0 1 0;\n"
            "\tsetAttr \".pt[7]\" -type \"float3\" 0.25 0 0;\n";
    ok(file);
    const Mesh& m = mesh("boxShape");
    expectNear(m.points()[3], 0.5, 1.5, 0.5, "tweaked vertex 3");
    expectNear(m.points()[7], 0.75, -0.5, -0.5, "tweaked vertex 7");
    expectNear(m.points()[0], -0.5, -0.5, 0.5, "untweaked vertex 0");
    EXPECT_TRUE(m.isNormalLocked(0));
    EXPECT_FALSE(m.isNormalLocked(1));
    ASSERT_EQ(m.numColorSets(), 1);
    EXPECT_EQ(m.colorSet(0).name, "colorSet1");
    EXPECT_FLOAT_EQ(m.colorSet(0).colors[1].a, 0.5f);
    // Tweaks on a shape with history sit on top of what the history makes.
    ok("polyCube -n h; setAttr hShape.pt[0] -type float3 0 0 2;");
    expectNear(mesh("hShape").points()[0], -0.5, -0.5, 2.5, "tweak over history");
    ok("setAttr polyCube1.h 3");
    expectNear(mesh("hShape").points()[0], -0.5, -1.5, 2.5, "tweak over re-evaluated history");
}

// Two quads meeting at a right angle along edge 3 (vertices 0 and 1): a floor
// facing +y and a wall facing +z. The shared edge's file flag decides.
TEST_F(Poly, FileEdgeFlagsDecideHardOrSmoothNormals) {
    struct Case {
        const char* sharedFlag;
        double y, z;  // expected normal at the floor's corners on the shared edge
        int normals;  // entries of the normal array: one per smooth fan around a vertex
    } cases[] = {
        {"0", 1, 0, 8},                            // hard: each face keeps its own normal
        {"1", std::sqrt(0.5), std::sqrt(0.5), 6},  // smooth: one shared, averaged normal at 0 and 1
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(std::string(R"(createNode transform -n "hinge";
createNode mesh -n "hingeShape" -p "hinge";
	setAttr -s 6 ".vt[0:5]" 0 0 0  1 0 0  0 0 1  1 0 1  0 1 0  1 1 0;
	setAttr -s 7 ".ed[0:6]" 0 2 0  2 3 0  3 1 0  0 1 )") + c.sharedFlag + R"(  1 5 0  5 4 0  4 0 0;
	setAttr -s 2 ".fc[0:1]" -type "polyFaces" f 4 0 1 2 -4 f 4 3 4 5 6;
)");
        const Mesh& m = mesh("hingeShape");
        ASSERT_EQ(m.numFaces(), 2);
        expectNear(Vec3f(m.faceNormal(0)), 0, 1, 0, "floor");
        expectNear(Vec3f(m.faceNormal(1)), 0, 0, 1, "wall");
        for (int v : {0, 1}) {
            int floorCorner = m.findCorner(0, v), wallCorner = m.findCorner(1, v);
            ASSERT_GE(floorCorner, 0);
            ASSERT_GE(wallCorner, 0);
            expectNear(Vec3f(m.faceVertexNormal(floorCorner)), 0, c.y, c.z, std::string("floor corner, flag ") + c.sharedFlag);
            // Smooth: the wall's corner shares the averaged normal; hard: its own.
            const bool hard = c.sharedFlag[0] == '0';
            double wy = hard ? 0 : c.y, wz = hard ? 1 : c.z;
            expectNear(Vec3f(m.faceVertexNormal(wallCorner)), 0, wy, wz, std::string("wall corner, flag ") + c.sharedFlag);
        }
        // Corners away from the shared edge see only their own face.
        expectNear(Vec3f(m.faceVertexNormal(m.findCorner(0, 3))), 0, 1, 0, "floor far corner");
        EXPECT_EQ(m.numNormals(), c.normals) << c.sharedFlag;
    }
}

TEST_F(Poly, BadMeshDataFailsWithFileAndLine) {
    const std::string head = R"(createNode mesh -n "m";
	setAttr -s 4 ".vt[0:3]" 0 0 0 1 0 0 1 1 0 0 1 0;
	setAttr -s 4 ".ed[0:3]" 0 1 0 1 2 0 2 3 0 3 0 0;
)";
    struct Case {
        const char* fc;
        const char* msg;
    };
    const std::vector<Case> cases = {
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 7;", "names edge 7 but the mesh has 4 edges"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2;", "declares 4 ids but holds 3"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 mu 0 4 0 1;", "declares 4 ids but holds 2"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 zz 1;", "unknown section 'zz'"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" 4 0 1 2 3;", "expected 'f'"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f x 0 1 2;", "needs a count"},
        {"setAttr \".fc[0]\" -type \"polyFaces\" f 2 0 1;", "at least 3 edges"},
    };
    // A range of faces whose words run out before its last element.
    host::scene::PolyFacesData pf;
    std::vector<std::string> words = {"f", "3", "0", "1", "2"};
    size_t pos = words.size();
    std::string err;
    EXPECT_FALSE(host::scene::parsePolyFaces(words, pos, -1, pf, &err));
    EXPECT_NE(err.find("expected 'f' to start a face, got nothing"), std::string::npos) << err;
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        auto r = run(head + "\t" + c.fc + "\n", "bad.ma");
        EXPECT_FALSE(r.ok) << c.fc;
        EXPECT_NE(r.error.find(c.msg), std::string::npos) << c.fc << ": " << r.error;
        EXPECT_NE(r.error.find("bad.ma"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("line 4"), std::string::npos) << r.error;
    }
    // Data that only disagrees once the whole mesh is known: a warning naming
    // the shape, and no geometry instead of a broken one.
    const std::vector<std::pair<std::string, const char*>> late = {
        {head + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 -3 3;\n", "do not form a loop"},
        {head + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 mu 0 4 0 1 2 3;\n", "UV id 0 out of range"},
        {head + "\tsetAttr \".fc[1]\" -type \"polyFaces\" f 4 0 1 2 3;\n", "face 0 is missing"},
    };
    for (const auto& [text, msg] : late) {
        host::scene::scene().newScene();
        warnings.clear();
        ok(text);
        host::scene::Node* n = host::scene::scene().find("m");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(host::scene::shapeGeometry(n), nullptr) << msg;
        ASSERT_EQ(warnings.size(), 1u) << msg;
        EXPECT_NE(warnings[0].find(msg), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("mesh m"), std::string::npos) << warnings[0];
    }
    // Normals that do not fit the faces cost only the normals: the geometry
    // stays, with computed normals and a warning naming the mesh.
    host::scene::scene().newScene();
    warnings.clear();
    ok(head + "\tsetAttr -s 3 \".n[0:2]\" 0 0 1 0 0 1 0 0 1;\n\tsetAttr \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3;\n");
    host::scene::Node* n = host::scene::scene().find("m");
    ASSERT_NE(n, nullptr);
    auto g = host::scene::shapeGeometry(n);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->mesh.numFaceVertices(), 4);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Mesh m: .n holds 3 normals for 4 face-vertices; the normals are computed instead."), std::string::npos)
        << warnings[0];
}

TEST_F(Poly, SavedStatementsRebuildTheSameMesh) {
    ok("polySphere -sx 6 -sy 4 -ch off -n ball");
    host::scene::Node* shape = host::scene::scene().find("ballShape");
    ASSERT_NE(shape, nullptr);
    auto g = host::scene::editableShapeGeometry(shape);
    ASSERT_NE(g, nullptr);
    Mesh& m = g->mesh;
    // Things a plain primitive lacks: a second UV set, a colour set, a
    // locked normal, a hard edge, an odd float.
    int s2 = m.createUVSet("lightmap");
    m.setUVs(s2, {0.1f, 0.2f, 0.3f}, {0.7f, 0.8f, 1.0f / 3.0f});
    ASSERT_TRUE(m.setFaceUVIds(s2, 0, {0, 1, 2, 1}));
    int cs = m.createColorSet("paint");
    m.setColorRepresentation(cs, 3);
    m.setVertexColor(cs, 2, {0.25f, 0.5f, 0.75f, 1});
    m.setFaceVertexNormal(5, Vec3(0, 0.6, 0.8));
    m.setEdgeSmooth(3, false);
    m.setPoint(4, Vec3f(0.1f, 1.0f / 7.0f, -3e-8f));
    host::scene::geometryChanged(shape);
    Mesh original = m;

    std::vector<std::string> lines = host::scene::meshSetAttrStatements(original);
    std::string text = "createNode transform -n copy; createNode mesh -n copyShape -p copy;\n";
    for (const std::string& l : lines) text += l + "\n";
    ok(text);
    expectSameMesh(mesh("copyShape"), original);
}

TEST_F(Poly, SceneFilesSaveAndReopenMeshes) {
    ok("polySphere -sx 5 -sy 4 -ch off -n ball; polyCube -n hist; setAttr polyCube1.sw 2;"
       "setAttr histShape.pt[1] -type float3 0 2 0;");
    host::scene::Node* ballShape = host::scene::scene().find("ballShape");
    ASSERT_NE(ballShape, nullptr);
    auto g = host::scene::editableShapeGeometry(ballShape);
    g->mesh.setFaceVertexNormal(2, Vec3(1, 0, 0));
    int cs = g->mesh.createColorSet("dirt");
    g->mesh.setVertexColor(cs, 0, {0.5f, 0.25f, 0, 1});
    host::scene::geometryChanged(ballShape);
    Mesh ball = mesh("ballShape"), hist = mesh("histShape");
    expectNear(hist.points()[1], 0, 1.5, 0.5, "tweaked history vertex");

    std::string text = host::files::mayaAsciiText({});
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "round.ma");
    ASSERT_TRUE(r.ok) << r.error << "\n" << text;
    expectSameMesh(mesh("ballShape"), ball);
    expectSameMesh(mesh("histShape"), hist);
    // The history came back as history: it still drives the shape.
    ok("setAttr polyCube1.sw 1;");
    EXPECT_EQ(mesh("histShape").numVertices(), 8);
    expectNear(mesh("histShape").points()[1], 0.5, 1.5, 0.5, "tweak kept over history");
}

// Long ranges (vertices, edges, UVs) are read in bulk; single elements set
// after them still count, and a range past any sane size is refused.
TEST_F(Poly, LongFileRangesBuildTheMeshAndSingleElementsOverlayThem) {
    ok("polyPlane -sx 4 -sy 4 -ch off -n made");
    Mesh made = mesh("madeShape");
    std::string text = "createNode transform -n \"g\";\ncreateNode mesh -n \"gShape\" -p \"g\";\n";
    for (const std::string& l : host::scene::meshSetAttrStatements(made)) text += l + "\n";
    ASSERT_NE(text.find(".vt[0:24]"), std::string::npos) << text;
    text += "\tsetAttr \".vt[6]\" -type \"float3\" 0 7 0;\n\tsetAttr \".uvst[0].uvsp[2]\" -type \"float2\" 0.5 0.75;\n";
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "plane.ma");
    ASSERT_TRUE(r.ok) << r.error;
    const Mesh& m = mesh("gShape");
    ASSERT_EQ(m.numVertices(), made.numVertices());
    ASSERT_EQ(m.numFaces(), made.numFaces());
    expectNear(m.points()[6], 0, 7, 0, "vertex set after the range");
    expectNear(m.points()[7], made.points()[7].x, made.points()[7].y, made.points()[7].z, "vertex from the range");
    EXPECT_FLOAT_EQ(m.uvSet(0).u[2], 0.5f);
    EXPECT_FLOAT_EQ(m.uvSet(0).v[2], 0.75f);
    EXPECT_FLOAT_EQ(m.uvSet(0).u[3], made.uvSet(0).u[3]);
    EXPECT_EQ(m.edges().size(), made.edges().size());

    // Faces given as one long range read the same as through setAttr, and a
    // broken face still fails the read with the face parser's reason.
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(kCubeFile, "cube.ma");
    ASSERT_TRUE(r.ok) << r.error;
    ok("polyCube -ch off -n made");
    expectSameMesh(mesh("boxShape"), mesh("madeShape"));
    std::string broken = kCubeFile;
    broken.replace(broken.find("mu 0 4 4 5 7 6"), 2, "zz");
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(broken, "broken.ma");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("unknown section 'zz'"), std::string::npos) << r.error;

    // A range ending at a huge index fails the read with a reason.
    std::string huge = "createNode mesh -n \"hugeShape\";\n\tsetAttr -s 16 \".vt[59999990:60000005]\"";
    for (int i = 0; i < 48; ++i) huge += " 1";
    huge += ";\n";
    host::scene::scene().newScene();
    r = host::files::readMayaAsciiText(huge, "huge.ma");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
}

// A long .fc range goes to the mesh's compact face store; the same faces
// given one statement each go through the per-face parser. Both must build
// the same mesh, and overlays, gaps, holes and bad faces inside a range must
// behave as they do per face.
TEST_F(Poly, RangedFacesReadLikeSingleFaces) {
    ok("polyPlane -sx 4 -sy 3 -ch off -n made");
    host::scene::Node* madeShape = host::scene::scene().find("madeShape");
    ASSERT_NE(madeShape, nullptr);
    {
        auto g = host::scene::editableShapeGeometry(madeShape);
        ASSERT_NE(g, nullptr);
        int s2 = g->mesh.createUVSet("second");
        g->mesh.setUVs(s2, {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f});
        ASSERT_TRUE(g->mesh.setFaceUVIds(s2, 5, {3, 2, 1, 0}));
        int cs = g->mesh.createColorSet("paint");
        g->mesh.setVertexColor(cs, 6, {0.25f, 0.5f, 0.75f, 1});
        host::scene::geometryChanged(madeShape);
    }
    const Mesh made = mesh("madeShape");
    ASSERT_EQ(made.numFaces(), 12);

    // The statements of the mesh, and its faces cut into one statement each.
    std::string head = "createNode transform -n \"g\";\ncreateNode mesh -n \"gShape\" -p \"g\";\n", fcLine;
    for (const std::string& l : host::scene::meshSetAttrStatements(made)) {
        if (l.find(".fc[") != std::string::npos) fcLine = l;
        else head += l + "\n";
    }
    ASSERT_NE(fcLine.find(".fc[0:11]"), std::string::npos) << fcLine;
    ASSERT_NE(fcLine.find("mc 0"), std::string::npos) << fcLine;
    const std::string body = fcLine.substr(fcLine.find("\"polyFaces\"") + 11, std::string::npos);
    std::vector<std::string> faceText;  // "f 4 ... mu ... mc ..." per face
    for (std::size_t at = body.find("\n\t\tf "); at != std::string::npos;) {
        std::size_t next = body.find("\n\t\tf ", at + 1);
        std::string one = body.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!one.empty() && one.back() == ';') one.pop_back();
        for (std::size_t nl; (nl = one.find("\n\t\t")) != std::string::npos;) one.replace(nl, 3, " ");
        faceText.push_back(one);
        at = next;
    }
    ASSERT_EQ(faceText.size(), 12u);
    auto faces = [&](int lo, int hi) {  // one ranged statement, faces lo..hi
        std::string t = "\tsetAttr -s " + std::to_string(hi - lo + 1) + " \".fc[" + std::to_string(lo) + ":" +
                        std::to_string(hi) + "]\" -type \"polyFaces\"";
        for (int f = lo; f <= hi; ++f) t += faceText[std::size_t(f)];
        return t + ";\n";
    };
    auto single = [&](int f, const std::string& text) {
        return "\tsetAttr \".fc[" + std::to_string(f) + "]\" -type \"polyFaces\"" + text + ";\n";
    };
    std::string perFace;
    for (int f = 0; f < 12; ++f) perFace += single(f, faceText[std::size_t(f)]);

    auto read = [&](const std::string& text, const std::string& name) {
        host::scene::scene().newScene();
        warnings.clear();
        return host::files::readMayaAsciiText(text, name);
    };
    // Same mesh whichever way the faces come.
    for (const std::string& fcText : {faces(0, 11), perFace, faces(0, 5) + faces(6, 11),
                                      // a later range wins over an earlier one and over single faces
                                      single(2, faceText[7]) + faces(0, 11),
                                      faces(6, 11) + faces(0, 11),
                                      // single faces after a range overlay it
                                      faces(0, 11) + single(4, faceText[4])}) {
        auto r = read(head + fcText, "faces.ma");
        ASSERT_TRUE(r.ok) << r.error;
        expectSameMesh(mesh("gShape"), made);
        EXPECT_TRUE(warnings.empty()) << warnings[0];
    }
    // A single face after the range replaces the ranged one.
    {
        std::string swapped = faceText[3];
        swapped = swapped.substr(0, swapped.find(" mu "));  // edges only: no UVs on face 3
        auto r = read(head + faces(0, 11) + single(3, swapped), "overlay.ma");
        ASSERT_TRUE(r.ok) << r.error;
        const Mesh& m = mesh("gShape");
        ASSERT_EQ(m.numFaces(), 12);
        EXPECT_FALSE(m.faceHasUVs(0, 3));
        EXPECT_TRUE(m.faceHasUVs(0, 4));
        EXPECT_EQ(faceUVs(m, 4), faceUVs(made, 4));
    }
    // Old per-face colour lists ("fc") and holes (which the store leaves to
    // the per-face parser) read as they do one face at a time. The hole is
    // face 5's loop walked backwards, a closed loop of existing edges.
    std::string hole = " h 4";
    {
        std::istringstream in(faceText[5]);
        std::string word;
        int count = 0;
        in >> word >> count;
        std::vector<int> refs(static_cast<std::size_t>(count));
        for (int& r : refs) in >> r;
        for (auto it = refs.rbegin(); it != refs.rend(); ++it) hole += " " + std::to_string(~*it);
    }
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {" mc ", " fc 4 0 1 -1 2 mc "}, {" mu 0 ", hole + " mu 0 "}}) {
        std::string ranged = faces(0, 11), each = perFace;
        ranged.replace(ranged.find(from), from.size(), to);
        each.replace(each.find(from), from.size(), to);
        auto r1 = read(head + each, "sections.ma");
        ASSERT_TRUE(r1.ok) << r1.error;
        host::scene::MeshDataPtr eachMesh = host::scene::shapeGeometry(host::scene::scene().find("gShape"));
        ASSERT_NE(eachMesh, nullptr) << to;
        EXPECT_EQ(eachMesh->mesh.faceHasHoles(0), to.find(" h ") != std::string::npos) << to;
        const std::vector<std::string> eachWarnings = warnings;
        auto r2 = read(head + ranged, "sections.ma");
        ASSERT_TRUE(r2.ok) << r2.error;
        expectSameMesh(mesh("gShape"), eachMesh->mesh);
        EXPECT_EQ(warnings, eachWarnings) << to;
    }
    // Bad faces inside a long range fail the read with the per-face reason,
    // the file and the line; a gap between ranges is a missing face.
    const int fcLineNo = 1 + int(std::count(head.begin(), head.end(), '\n'));
    struct Bad {
        std::string from, to;
        const char* msg;
    };
    for (const Bad& b : std::vector<Bad>{{" f 4 ", " f 4 9999 ", "but the mesh has"},
                                         {" mu 0 4 ", " mu 0 9 ", "UV list declares 9 ids"},
                                         {" mu 0 ", " mu -1 ", "needs a set index"},
                                         {" mu 0 ", " zz 0 ", "unknown section 'zz'"},
                                         {" f 4 ", " f 2 ", "at least 3 edges"}}) {
        std::string fc = faces(0, 11);
        std::size_t at = fc.rfind(b.from);  // in the last face of the range
        ASSERT_NE(at, std::string::npos) << b.from;
        fc.replace(at, b.from.size(), b.to);
        auto r = read(head + fc, "bad.ma");
        EXPECT_FALSE(r.ok) << b.to;
        EXPECT_NE(r.error.find(b.msg), std::string::npos) << b.to << ": " << r.error;
        EXPECT_NE(r.error.find("bad.ma line " + std::to_string(fcLineNo)), std::string::npos) << r.error;
    }
    {
        auto r = read(head + faces(0, 4) + faces(6, 11), "gap.ma");
        ASSERT_TRUE(r.ok) << r.error;
        host::scene::Node* n = host::scene::scene().find("gShape");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(host::scene::shapeGeometry(n), nullptr);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("face 5 is missing"), std::string::npos) << warnings[0];
    }
}

TEST_F(Poly, FloatTextReadsBackExactly) {
    for (float v : {0.0f, 1.0f, -0.5f, 0.1f, 1.0f / 3.0f, 123456.78f, 3e-8f, -1e20f, 16777217.0f})
        EXPECT_EQ(std::strtof(host::scene::floatText(v).c_str(), nullptr), v) << host::scene::floatText(v);
    EXPECT_EQ(host::scene::floatText(0.375f), "0.375");
}

// getAttr on points and UVs answers the real values whether they sit in the
// file's compact ranges (before the mesh is built), in the mesh data (after),
// or come from history.
TEST_F(Poly, GetAttrReadsPointsAndUVsWhereverTheyLive) {
    struct Case {
        const char* mel;
        std::vector<double> want;
    };
    auto check = [&](const char* stage, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto r = run(c.mel);
            ASSERT_TRUE(r.ok) << stage << ": " << c.mel << ": " << r.error;
            std::vector<double> got;
            if (r.value.isArray()) {
                for (std::size_t i = 0; i < r.value.size(); ++i) got.push_back(r.value.element(i).asFloat());
            } else {
                got.push_back(r.value.asFloat());
            }
            ASSERT_EQ(got.size(), c.want.size()) << stage << ": " << c.mel;
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << stage << ": " << c.mel << " [" << i << "]";
        }
    };
    std::string file = kCubeFile;
    file += "\tsetAttr \".pt[3]\" -type \"float3\" 0 1 0;\n";
    ok(file);
    const std::vector<Case> stored = {
        {"getAttr boxShape.vt[3]", {0.5, 0.5, 0.5}},
        {"getAttr boxShape.vt[6].vz", {-0.5}},
        {"getAttr boxShape.uvst[0].uvsp[11]", {0.875, 0.25}},
        {"getAttr -s boxShape.vt", {8}},
    };
    check("before the build", stored);
    ASSERT_EQ(mesh("boxShape").numVertices(), 8);  // builds the mesh: the arrays move into it
    check("after the build", {
                                 {"getAttr boxShape.vt[3]", {0.5, 1.5, 0.5}},  // the tweak is now part of the point
                                 {"getAttr boxShape.vt[6].vz", {-0.5}},
                                 {"getAttr boxShape.uvst[0].uvsp[11]", {0.875, 0.25}},
                                 {"getAttr boxShape.uvst[0].uvsp[12].uvspv", {0}},
                                 {"getAttr -s boxShape.vt", {8}},
                                 {"getAttr -s boxShape.uvst[0].uvsp", {14}},
                                 {"size(`getAttr boxShape.vt`)", {24}},
                             });
    // A value set after the build is what getAttr answers, and what the mesh takes.
    ok("setAttr boxShape.vt[3] -type float3 2 2 2;");
    check("after a set", {{"getAttr boxShape.vt[3]", {2, 2, 2}}, {"getAttr boxShape.vt[2]", {-0.5, 0.5, 0.5}}});
    expectNear(mesh("boxShape").points()[3], 2, 2, 2, "set point");
    check("rebuilt", {{"getAttr boxShape.vt[3]", {2, 2, 2}}});
    // Out of range: the attribute default.
    check("outside", {{"getAttr boxShape.vt[99]", {0, 0, 0}}});
    // A shape fed by history answers its history's points.
    ok("polyCube -w 2 -n hist;");
    check("history", {{"getAttr histShape.vt[7]", {1, -0.5, -0.5}}, {"getAttr -s histShape.vt", {8}}});
}

// ------------------------------------------------------------ faces with holes

// A 4 x 4 square in the xy plane (normal +z) with a 2 x 2 square hole, as
// scene files store it: the outline, then the hole walked the other way.
const char* kHoledFile = R"(createNode transform -n "frame";
createNode mesh -n "frameShape" -p "frame";
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 8 ".uvst[0].uvsp[0:7]" -type "float2" 0 0 1 0 1 1 0 1 0.25 0.25 0.75 0.25 0.75 0.75 0.25 0.75;
	setAttr -s 8 ".vt[0:7]"  -2 -2 0 2 -2 0 2 2 0 -2 2 0 -1 -1 0 1 -1 0 1 1 0 -1 1 0;
	setAttr -s 8 ".ed[0:7]"  0 1 0 1 2 0 2 3 0 3 0 0 4 5 0 5 6 0 6 7 0 7 4 0;
	setAttr -s 1 -ch 8 ".fc[0]" -type "polyFaces"
		f 4 0 1 2 3
		h 4 -8 -7 -6 -5
		mu 0 8 0 1 2 3 4 7 6 5;
)";

TEST_F(Poly, FacesWithHolesKeepTheirHoles) {
    ok(kHoledFile);
    const Mesh& m = mesh("frameShape");
    ASSERT_EQ(m.numFaces(), 1);
    EXPECT_EQ(m.numVertices(), 8);
    // The face's corners: the outline's, then the hole's.
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    ASSERT_TRUE(m.faceHasHoles(0));
    ASSERT_EQ(m.faceLoopCount(0), 2);
    EXPECT_EQ(m.faceLoopStart(0, 1), 4);
    EXPECT_EQ(m.faceLoopSize(0, 1), 4);
    EXPECT_EQ(m.nextCorner(0, 7), 4);  // corners wrap within their own loop
    EXPECT_EQ(m.prevCorner(0, 4), 7);
    EXPECT_EQ(m.nextCorner(0, 3), 0);
    // The hole stays open: the triangles cover the frame only.
    EXPECT_NEAR(m.faceArea(0), 12.0, 1e-9);
    EXPECT_EQ(m.faceTriangleCount(0), 8);
    const auto& tri = m.faceTriangles(0);
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        Vec3 c;
        for (int k = 0; k < 3; ++k) c += m.points()[size_t(m.faceVertex(0, tri[t + size_t(k)]))].d();
        c = c * (1.0 / 3);
        EXPECT_FALSE(std::fabs(c.x) < 1 && std::fabs(c.y) < 1) << "triangle " << t / 3 << " lies in the hole";
        Vec3 a = m.points()[size_t(m.faceVertex(0, tri[t]))].d(), b = m.points()[size_t(m.faceVertex(0, tri[t + 1]))].d(),
             d = m.points()[size_t(m.faceVertex(0, tri[t + 2]))].d();
        EXPECT_GT((b - a).cross(d - a).z, 0) << "triangle " << t / 3 << " faces the wrong way";
    }
    EXPECT_NEAR(m.faceNormal(0).z, 1.0, 1e-12);
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) EXPECT_NEAR(m.faceVertexNormal(fv).z, 1.0, 1e-9) << fv;
    host::scene::MeshHit hit;
    ASSERT_TRUE(m.closestPoint(Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, std::sqrt(2.0), 1e-9);  // nearest is the hole's rim, not its middle
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Saved and read back, the hole is still there.
    std::vector<std::string> lines = host::scene::meshSetAttrStatements(m);
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    EXPECT_NE(joined.find("h 4 -8 -7 -6 -5"), std::string::npos) << joined;
    Mesh before = m;
    std::string text = host::files::mayaAsciiText({});
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "holes.ma");
    ASSERT_TRUE(r.ok) << r.error;
    expectSameMesh(mesh("frameShape"), before);
    EXPECT_TRUE(mesh("frameShape").faceHasHoles(0));

    // A mesh with holes is not split (the cut would lose them), and says so.
    ok("select -r frame;");
    auto split = run("polySplit -ep 0 0.5 -ep 2 0.5");
    EXPECT_FALSE(split.ok);
    EXPECT_NE(split.error.find("holes"), std::string::npos) << split.error;
    EXPECT_TRUE(mesh("frameShape").faceHasHoles(0));
}

TEST_F(Poly, HoledFacesThroughHistoryAndBadHoles) {
    // Deleting another face keeps the hole of the face that stays; deleting
    // the holed face takes its hole with it.
    std::string file = kHoledFile;
    file = file.substr(0, file.find("\tsetAttr -s 8 \".vt")) +
           "\tsetAttr -s 11 \".vt[0:10]\"  -2 -2 0 2 -2 0 2 2 0 -2 2 0 -1 -1 0 1 -1 0 1 1 0 -1 1 0 3 0 0 4 0 0 3 1 0;\n"
           "\tsetAttr -s 11 \".ed[0:10]\"  0 1 0 1 2 0 2 3 0 3 0 0 4 5 0 5 6 0 6 7 0 7 4 0 8 9 0 9 10 0 10 8 0;\n"
           "\tsetAttr -s 2 -ch 11 \".fc[0:1]\" -type \"polyFaces\" f 4 0 1 2 3 h 4 -8 -7 -6 -5 mu 0 8 0 1 2 3 4 7 6 5"
           " f 3 8 9 10;\n";
    ok(file);
    ok("setAttr frameShape.io yes; rename frameShape frameOrig; createNode mesh -n frameShape -p frame;"
       "createNode deleteComponent -n dc; setAttr dc.dc -type componentList 1 \"f[1]\";"
       "connectAttr frameOrig.worldMesh[0] dc.inputGeometry; connectAttr dc.outputGeometry frameShape.inMesh;");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 1);
        EXPECT_EQ(m.numVertices(), 8);
        EXPECT_TRUE(m.faceHasHoles(0));
        EXPECT_NEAR(m.faceArea(0), 12.0, 1e-9);
        EXPECT_EQ(faceUVs(m, 0), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    }
    ok("setAttr dc.dc -type componentList 1 \"f[0]\";");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 1);
        EXPECT_EQ(m.numVertices(), 3);
        EXPECT_FALSE(m.faceHasHoles(0));
        EXPECT_TRUE(m.holeStarts().empty());
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // An edge of a hole cannot merge two faces: it stays, with one warning.
    ok("setAttr dc.dc -type componentList 1 \"e[4]\";");
    {
        const Mesh& m = mesh("frameShape");
        ASSERT_EQ(m.numFaces(), 2);
        EXPECT_TRUE(m.faceHasHoles(0));
        EXPECT_EQ(m.numEdges(), 11);
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("edge 4 bounds a hole"), std::string::npos) << warnings[0];

    struct Case {
        const char* faces;
        const char* msg;
    } cases[] = {
        {"f 4 0 1 2 3 h 3 -8 -7 -6", "hole edges do not form a loop"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6", "hole declares 4 ids but holds 3"},
        {"f 4 0 1 2 3 h 2 4 5", "hole with 2 edges"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6 -12", "edge 11"},
        {"f 4 0 1 2 3 h 4 -8 -7 -6 -5 mu 0 5 0 1 2 3 4", "8 corners but 5 UV ids"},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        std::string text = kHoledFile;
        text = text.substr(0, text.find("\tsetAttr -s 1 -ch 8")) + "\tsetAttr -s 1 -ch 8 \".fc[0]\" -type \"polyFaces\" " +
               c.faces + ";\n";
        host::files::MaReadResult r = host::files::readMayaAsciiText(text, "bad.ma");
        warnings.clear();
        bool failed = !r.ok || host::scene::shapeGeometry(host::scene::scene().find("frameShape")) == nullptr;
        std::string all = r.error;
        for (const std::string& w : warnings) all += "\n" + w;
        EXPECT_TRUE(failed) << c.faces;
        EXPECT_NE(all.find(c.msg), std::string::npos) << c.faces << ": " << all;
    }
    host::scene::scene().newScene();
}

// ------------------------------------------------------------ deformer chains

TEST_F(Poly, RiggedMeshGivesItsBindPoseShape) {
    // The layout files of skinned meshes have: an intermediate "Orig" shape
    // with the stored geometry, then groupParts, tweak, skinCluster, and the
    // shape shown, fed through its inMesh.
    ok(kCubeFile);
    ok(R"(setAttr boxShape.io yes;
rename boxShape boxShapeOrig;
createNode mesh -n boxShape -p box;
createNode groupId -n groupId1;
createNode groupParts -n groupParts1;
createNode tweak -n tweak1;
setAttr tweak1.plist[0].controlPoints[2] -type float3 0 0 1;
createNode skinCluster -n skinCluster1;
createNode groupParts -n groupParts2;
connectAttr boxShapeOrig.worldMesh[0] groupParts2.inputGeometry;
connectAttr groupParts2.outputGeometry tweak1.input[0].inputGeometry;
connectAttr tweak1.outputGeometry[0] groupParts1.inputGeometry;
connectAttr groupParts1.outputGeometry skinCluster1.input[0].inputGeometry;
connectAttr skinCluster1.outputGeometry[0] boxShape.inMesh;
connectAttr groupId1.groupId skinCluster1.input[0].groupId;
)");
    const Mesh& m = mesh("boxShape");
    ASSERT_EQ(m.numVertices(), 8);
    expectNear(m.points()[2], -0.5, 0.5, 1.5, "tweaked vertex");
    expectNear(m.points()[5], 0.5, 0.5, -0.5, "untouched vertex");
    EXPECT_EQ(m.uvSet(0).u.size(), 14u);
    EXPECT_TRUE(warnings.empty());
    // The tweak's envelope scales its offsets.
    ok("setAttr tweak1.envelope 0.5");
    expectNear(mesh("boxShape").points()[2], -0.5, 0.5, 1.0, "half envelope");
}

TEST_F(Poly, UnknownHistoryKeepsStoredDataAndWarnsOnce) {
    // Loading tolerates unknown types, as scene files need.
    host::scene::setCreateUnknownNodes(true);
    auto r = run("createNode polyBevel3 -n bevel1; addAttr -ln output -dt \"mesh\" bevel1;");
    host::scene::setCreateUnknownNodes(false);
    ASSERT_TRUE(r.ok) << r.error;
    std::string file = kCubeFile;
    // A component node between them hands on what it gets: the bevel is named.
    ok(file + "createNode groupParts -n gp; connectAttr bevel1.output gp.inputGeometry;"
              "connectAttr gp.outputGeometry boxShape.inMesh;\n");
    warnings.clear();
    EXPECT_EQ(mesh("boxShape").numVertices(), 8);
    ok("setAttr box.tx 1");
    EXPECT_EQ(mesh("boxShape").numFaces(), 6);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("polyBevel3"), std::string::npos) << warnings[0];
}

TEST_F(Poly, ColorPerVertexPassesTheMeshThroughWithItsColours) {
    // The cube from the file, fed through a polyColorPerVertex node as real
    // rigs store them: vertex 0 coloured as a whole, vertex 2 only at face 0
    // (the front face: corners 0 1 3 2), vertex 3 coloured with a face override.
    std::string file = kCubeFile;
    ok(file + R"(setAttr boxShape.io yes;
rename boxShape boxShapeOrig;
createNode mesh -n boxShape -p box;
createNode polyColorPerVertex -n pcv;
setAttr pcv.vclr[0].vrgb -type float3 1 0 0;
setAttr pcv.vclr[0].vxal 0.5;
setAttr pcv.vclr[2].vfcl[0].frgb -type float3 0 1 0;
setAttr pcv.vclr[3].vrgb -type float3 0 0 1;
setAttr pcv.vclr[3].vfcl[0].frgb -type float3 2 0.25 -1;
setAttr pcv.vclr[3].vfcl[0].vfal 0.75;
setAttr pcv.cn -type "string" "paint";
connectAttr boxShapeOrig.worldMesh[0] pcv.inputPolymesh;
connectAttr pcv.output boxShape.inMesh;
)");
    const Mesh& m = mesh("boxShape");
    ASSERT_EQ(m.numVertices(), 8);
    ASSERT_EQ(m.numFaces(), 6);
    EXPECT_EQ(m.uvSet(0).u.size(), 14u);
    ASSERT_EQ(m.numColorSets(), 1);
    EXPECT_EQ(m.colorSet(0).name, "paint");
    EXPECT_EQ(m.currentColorSet(), 0);
    auto cornerColour = [&](const Mesh& mm, int f, int v) -> std::string {
        for (int i = 0; i < mm.faceCount(f); ++i) {
            if (mm.faceVertex(f, i) != v) continue;
            int id = mm.colorId(0, mm.faceOffset(f) + i);
            if (id < 0) return "none";
            const auto& c = mm.colorSet(0).colors[size_t(id)];
            char buf[96];
            std::snprintf(buf, sizeof buf, "%g %g %g %g", c.r, c.g, c.b, c.a);
            return buf;
        }
        return "not on face";
    };
    struct Case {
        int face, vertex;
        const char* colour;
    } cases[] = {
        {0, 0, "1 0 0 0.5"},       // the vertex colour with the vertex alpha
        {3, 0, "1 0 0 0.5"},       // ... on every face around it
        {0, 2, "0 1 0 1"},         // a face colour alone: alpha defaults to 1
        {1, 2, "none"},            // other faces around vertex 2 get nothing
        {0, 3, "2 0.25 -1 0.75"},  // the face colour wins over the vertex colour; not clamped
        {1, 3, "0 0 1 1"},
        {0, 1, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(cornerColour(m, c.face, c.vertex), c.colour) << "face " << c.face << " vertex " << c.vertex;
    // Corners coloured by their vertex share one colour entry.
    int id03 = -1, id30 = -1;
    for (int i = 0; i < 4; ++i) {
        if (m.faceVertex(0, i) == 0) id03 = m.colorId(0, m.faceOffset(0) + i);
        if (m.faceVertex(3, i) == 0) id30 = m.colorId(0, m.faceOffset(3) + i);
    }
    EXPECT_EQ(id03, id30);
    // Clamping and edits after the first evaluation.
    ok("setAttr pcv.clam yes; setAttr pcv.vclr[1].vrgb -type float3 0.5 0.5 0.5;");
    const Mesh& e = mesh("boxShape");
    EXPECT_EQ(cornerColour(e, 0, 3), "1 0.25 0 0.75");
    EXPECT_EQ(cornerColour(e, 0, 1), "0.5 0.5 0.5 1");
    // A colour set of the same name is replaced, not doubled; the upstream mesh keeps its own.
    ok("setAttr pcv.cn -type \"string\" \"\";");
    EXPECT_EQ(mesh("boxShape").colorSet(0).name, "colorSet1");
    EXPECT_EQ(mesh("boxShapeOrig").numColorSets(), 0);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Colours for vertices and faces the mesh does not have are ignored.
    ok("setAttr pcv.vclr[99].vrgb -type float3 1 1 1; setAttr pcv.vclr[0].vfcl[42].frgb -type float3 1 1 1;");
    EXPECT_EQ(mesh("boxShape").numVertices(), 8);
    // Saved and reopened, the history gives the same mesh.
    Mesh before = mesh("boxShape");
    std::string text = host::files::mayaAsciiText({});
    host::scene::scene().newScene();
    host::files::MaReadResult r = host::files::readMayaAsciiText(text, "pcv.ma");
    ASSERT_TRUE(r.ok) << r.error;
    expectSameMesh(mesh("boxShape"), before);
}

// ------------------------------------------------------------ modifier history

TEST_F(Poly, DeleteComponentRemovesFacesAndWhatOnlyTheyUsed) {
    // A 2 x 2 plane of width 2: 9 vertices, 12 edges, 4 faces, 9 UVs.
    struct Case {
        const char* components;
        int vertices, edges, faces, uvs;
    } cases[] = {
        {"1 \"f[0]\"", 8, 10, 3, 8},        // a corner face: one corner vertex and two edges go
        {"1 \"f[0:1]\"", 6, 7, 2, 6},       // the first row: its three outer vertices go
        {"2 \"f[0]\" \"f[3]\"", 7, 8, 2, 7},  // opposite corners: the shared centre stays
        {"1 \"f[0:3]\"", 0, 0, 0, 0},
        {"0", 9, 12, 4, 9},                 // nothing listed: the mesh passes through
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p");
        std::vector<Vec3f> before = mesh("pShape").points();
        ok(std::string("createNode deleteComponent -n dc; setAttr dc.dc -type componentList ") + c.components +
           "; connectAttr -f polyPlane1.output dc.inputGeometry; connectAttr -f dc.outputGeometry pShape.inMesh;");
        const Mesh& m = mesh("pShape");
        EXPECT_EQ(m.numVertices(), c.vertices) << c.components;
        EXPECT_EQ(m.numEdges(), c.edges) << c.components;
        EXPECT_EQ(m.numFaces(), c.faces) << c.components;
        ASSERT_GE(m.numUVSets(), 1) << c.components;
        EXPECT_EQ(int(m.uvSet(0).u.size()), c.uvs) << c.components;
        // Remaining vertices keep their order: the first kept one is the first
        // original vertex that a kept face uses.
        if (c.vertices == 8) {
            expectNear(m.points()[0], before[1].x, before[1].y, before[1].z, "renumbered vertex");
            for (int f = 0; f < m.numFaces(); ++f)
                for (int v : faceVerts(m, f)) EXPECT_LT(v, 8);
        }
    }
    // Deleting a face of a face-deleted mesh (chained nodes).
    ok("createNode deleteComponent -n dc2; setAttr dc2.dc -type componentList 1 \"f[0]\";"
       "connectAttr -f dc.outputGeometry dc2.inputGeometry; connectAttr -f dc2.outputGeometry pShape.inMesh;"
       "setAttr dc.dc -type componentList 1 \"f[3]\";");
    EXPECT_EQ(mesh("pShape").numFaces(), 2);
    EXPECT_EQ(mesh("pShape").numVertices(), 7);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Poly, DeleteComponentWithVerticesAndEdges) {
    // A 2 x 2 plane of width 2: 9 vertices, 12 edges, 4 faces (0 1 / 2 3 in rows).
    Mesh plane;
    std::string err;
    ASSERT_TRUE(host::scene::primitives::makePlane({2, 2, 2, 2}, Vec3(0, 1, 0), true, plane, &err)) << err;
    auto edgeBetween = [&](int fa, int fb) {
        for (int e = 0; e < plane.numEdges(); ++e)
            if (plane.edgeFaces(e) == std::vector<int>{fa, fb}) return e;
        return -1;
    };
    auto borderEdgeOf = [&](int f) {
        for (int e = 0; e < plane.numEdges(); ++e)
            if (plane.edgeFaces(e) == std::vector<int>{f}) return e;
        return -1;
    };
    int centre = -1, corner = -1, side = -1;  // side: a border vertex between two faces
    for (int v = 0; v < plane.numVertices(); ++v) {
        size_t k = plane.vertexFaces(v).size();
        if (k == 4) centre = v;
        if (k == 1 && corner < 0) corner = v;
        if (k == 2 && side < 0) side = v;
    }
    const int e01 = edgeBetween(0, 1), e02 = edgeBetween(0, 2), e13 = edgeBetween(1, 3), border0 = borderEdgeOf(0);
    ASSERT_TRUE(e01 >= 0 && e02 >= 0 && e13 >= 0 && border0 >= 0 && centre >= 0 && corner >= 0 && side >= 0);
    auto e = [](int i) { return "\"e[" + std::to_string(i) + "]\""; };
    auto vtx = [](int i) { return "\"vtx[" + std::to_string(i) + "]\""; };
    struct Case {
        std::string components;
        int vertices, edges, faces;
        std::vector<int> corners;  // per face
        double area;               // merging keeps the surface; each deleted face takes 1
    } cases[] = {
        {"1 " + vtx(centre), 0, 0, 0, {}, 0},
        {"1 " + vtx(corner), 8, 10, 3, {4, 4, 4}, 3},
        {"1 " + vtx(side), 6, 7, 2, {4, 4}, 2},
        {"1 " + e(e01), 9, 11, 3, {6, 4, 4}, 4},              // faces 0 and 1 become one, in face 0's place
        {"2 " + e(e02) + " " + e(e13), 9, 10, 2, {6, 6}, 4},  // the two columns
        {"1 " + e(border0), 8, 10, 3, {4, 4, 4}, 3},           // a border edge takes its face
        {"2 \"f[3]\" " + e(e01), 8, 9, 2, {6, 4}, 3},         // faces and edges together
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        host::scene::scene().newScene();
        ok("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n p");
        ok("createNode deleteComponent -n dc; setAttr dc.dc -type componentList " + c.components +
           "; connectAttr -f polyPlane1.output dc.inputGeometry; connectAttr -f dc.outputGeometry pShape.inMesh;");
        const Mesh& m = mesh("pShape");
        EXPECT_EQ(m.numVertices(), c.vertices);
        EXPECT_EQ(m.numEdges(), c.edges);
        ASSERT_EQ(m.numFaces(), c.faces);
        std::string verr;
        EXPECT_TRUE(m.validate(&verr)) << verr;
        double area = 0;
        for (int f = 0; f < m.numFaces(); ++f) {
            EXPECT_EQ(m.faceCount(f), c.corners[size_t(f)]) << "face " << f;
            EXPECT_GT(m.faceNormal(f).y, 0.99) << "face " << f;
            area += m.faceArea(f);
            // Every corner keeps the UV it had: on this plane u = (x + 1) / 2, v = (1 - z) / 2.
            ASSERT_TRUE(m.faceHasUVs(0, f));
            for (int i = 0; i < m.faceCount(f); ++i) {
                int id = m.uvId(0, m.faceOffset(f) + i);
                Vec3f q = m.points()[size_t(m.faceVertex(f, i))];
                EXPECT_NEAR(m.uvSet(0).u[size_t(id)], (q.x + 1) / 2, 1e-6);
                EXPECT_NEAR(m.uvSet(0).v[size_t(id)], (1 - q.z) / 2, 1e-6);
            }
        }
        EXPECT_NEAR(area, c.area, 1e-9);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Two quads whose windings disagree along their shared edge still merge
// into one face wound like the first.
TEST_F(Poly, DeletingAnEdgeBetweenOppositelyWoundFaces) {
    ok(R"(createNode transform -n two;
createNode mesh -n twoOrig -p two;
	setAttr ".io" yes;
	setAttr -s 6 ".vt[0:5]"  0 0 0 1 0 0 1 0 1 0 0 1 2 0 0 2 0 1;
	setAttr -s 7 ".ed[0:6]"  0 1 0 1 2 0 2 3 0 3 0 0 1 4 0 4 5 0 5 2 0;
	setAttr -s 2 -ch 8 ".fc[0:1]" -type "polyFaces" f 4 0 1 2 3 f 4 -7 -6 -5 1;
createNode mesh -n twoShape -p two;
createNode deleteComponent -n dc;
setAttr dc.dc -type componentList 1 "e[1]";
connectAttr twoOrig.worldMesh[0] dc.inputGeometry;
connectAttr dc.outputGeometry twoShape.inMesh;
)");
    const Mesh& m = mesh("twoShape");
    ASSERT_EQ(m.numFaces(), 1);
    EXPECT_EQ(m.faceCount(0), 6);
    EXPECT_EQ(m.numEdges(), 6);
    std::string err;
    EXPECT_TRUE(m.validate(&err)) << err;
    EXPECT_NEAR(m.faceArea(0), 2.0, 1e-9);
    EXPECT_LT(m.faceNormal(0).y, -0.99);  // the first face's winding
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, PolyTweakMovesVerticesAndUnmodelledDeletesWarnOnce) {
    ok("polyCube -n box; createNode polyTweak -n pt;"
       "setAttr pt.tk[2] -type float3 0 0 1; setAttr pt.tk[7] -type float3 1 0 0;"
       "connectAttr -f polyCube1.output pt.inputPolymesh; connectAttr -f pt.output boxShape.inMesh;");
    const Mesh& m = mesh("boxShape");
    ASSERT_EQ(m.numVertices(), 8);
    expectNear(m.points()[2], -0.5, 0.5, 1.5, "tweaked vertex 2");
    expectNear(m.points()[7], 1.5, -0.5, -0.5, "tweaked vertex 7");
    expectNear(m.points()[4], -0.5, 0.5, -0.5, "untouched vertex");
    ok("setAttr pt.tk[2] -type float3 0 -1 0");
    expectNear(mesh("boxShape").points()[2], -0.5, -0.5, 0.5, "tweak edited");
    EXPECT_TRUE(warnings.empty());
    // Deleting UVs is not modelled: the shape keeps what it stores and says why, once.
    ok("createNode deleteComponent -n dc; setAttr dc.dc -type componentList 1 \"map[0]\";"
       "connectAttr -f pt.output dc.inputGeometry; connectAttr -f dc.outputGeometry boxShape.inMesh;");
    host::scene::Node* shape = host::scene::scene().find("boxShape");
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(host::scene::shapeGeometry(shape), nullptr);
    host::scene::shapeGeometry(shape);
    int naming = 0;
    for (const std::string& w : warnings) naming += w.find("deleteComponent") != std::string::npos;
    EXPECT_EQ(naming, 1) << (warnings.empty() ? "" : warnings[0]);
}

TEST_F(Poly, SampleSceneHistoryWithTweaksAndDeletedFaces) {
    const std::string path = std::string(VL2_SAMPLES_DIR) + "/ma/peanutBox.ma";
    host::files::MaReadResult r = host::files::readMayaAsciiFile(path);
    ASSERT_TRUE(r.ok) << r.error;
    // polyCube1 (50 x 30 x 50) without its top face: all 8 corners stay.
    const Mesh& box = mesh("pCubeShape1");
    EXPECT_EQ(box.numFaces(), 5);
    EXPECT_EQ(box.numVertices(), 8);
    expectNear(box.points()[2], -25, 15, 25, "box corner", 1e-3);
    // polyCylinder1 (20 around, 2 high, caps of one ring) without both caps:
    // 40 side quads on 3 rings of 20 vertices; the cap centres go.
    const Mesh& cyl = mesh("pCylinderShape1");
    EXPECT_EQ(cyl.numFaces(), 40);
    EXPECT_EQ(cyl.numVertices(), 60);
    for (int f = 0; f < cyl.numFaces(); ++f) EXPECT_EQ(cyl.faceCount(f), 4) << f;
    // polyCube2 through polyTweak2 (vertices 2..5) and a deleted top face.
    const Mesh& cube2 = mesh("pCubeShape2");
    EXPECT_EQ(cube2.numFaces(), 5);
    ASSERT_EQ(cube2.numVertices(), 8);
    expectNear(cube2.points()[2], -27.367486812079648 / 2 + 0.1397398, 45.881685985814066 / 2,
               31.715728054248586 / 2 - 0.16194215, "tweaked corner", 1e-3);
    for (const std::string& w : warnings)
        EXPECT_EQ(w.find("deleteComponent"), std::string::npos) << w;
}

// ------------------------------------------------------------ polySplit

TEST_F(Poly, SplitThroughEdgeMidpoints) {
    ok("polyPlane -sx 1 -sy 1 -ch off -n p; select -r p;");
    // Edges 0 (0-1) and 3 (2-3) are opposite sides: one cut through the middle.
    ok("polySplit -ep 0 0.5 -ep 3 0.5");
    const Mesh& a = mesh("pShape");
    ASSERT_EQ(a.numVertices(), 6);
    ASSERT_EQ(a.numFaces(), 2);
    ASSERT_EQ(a.numEdges(), 7);
    expectNear(a.points()[4], 0, 0, 0.5, "point on edge 0");
    expectNear(a.points()[5], 0, 0, -0.5, "point on edge 3");
    EXPECT_EQ(std::make_pair(a.edge(6).v0, a.edge(6).v1), std::make_pair(4, 5));  // the cut is the last edge
    EXPECT_EQ(std::make_pair(a.edge(0).v0, a.edge(0).v1), std::make_pair(0, 4));  // split edge keeps its first half
    EXPECT_NEAR(a.area(), 1.0, 1e-9);
    for (int f = 0; f < 2; ++f) {
        EXPECT_NEAR(a.faceArea(f), 0.5, 1e-9);
        EXPECT_GT(a.faceNormal(f).y, 0.99);
        ASSERT_TRUE(a.faceHasUVs(0, f));
        // UVs follow the points: u = x + 0.5, v = 0.5 - z.
        for (int i = 0; i < a.faceCount(f); ++i) {
            int id = a.uvId(0, a.faceOffset(f) + i);
            Vec3f p = a.points()[a.faceVertex(f, i)];
            EXPECT_NEAR(a.uvSet(0).u[id], p.x + 0.5, 1e-6);
            EXPECT_NEAR(a.uvSet(0).v[id], 0.5 - p.z, 1e-6);
        }
    }
    // The second cut of a quad subdivision: across, through the middle of the first cut.
    ok("polySplit -ep 1 0.5 -ep 6 0.5 -ep 2 0.5 p");
    const Mesh& b = mesh("pShape");
    EXPECT_EQ(b.numVertices(), 9);
    EXPECT_EQ(b.numFaces(), 4);
    EXPECT_EQ(b.numEdges(), 12);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(b.faceCount(f), 4) << f;
        EXPECT_NEAR(b.faceArea(f), 0.25, 1e-9) << f;
    }
    std::string err;
    EXPECT_TRUE(b.validate(&err)) << err;
}

// polySplit is undoable: undo gives back exactly the mesh before the cut,
// history connection and tweaks included; redo makes the cut again.
TEST_F(Poly, SplitUndoRestoresTheMeshExactly) {
    host::plugins::registerPluginCommands(interpreter());
    ok("polyPlane -sx 1 -sy 1 -n p; setAttr pShape.pt[2] -type float3 0 1 0; select -r p;");
    Mesh before = mesh("pShape");
    ok("polySplit -ep 0 0.5 -ep 3 0.5");
    Mesh cut = mesh("pShape");
    ASSERT_EQ(cut.numFaces(), 2);
    ok("polySplit -ep 1 0.5 -ep 6 0.5 -ep 2 0.5 p");
    ASSERT_EQ(mesh("pShape").numFaces(), 4);
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // The history drives the shape again, with its tweak kept.
    ok("setAttr polyPlane1.width 3");
    expectNear(mesh("pShape").points()[1], 1.5, 0, 0.5, "history after undo");
    expectNear(mesh("pShape").points()[2], -1.5, 1, -0.5, "tweak after undo");
    ok("setAttr polyPlane1.width 1");
    ok("redo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }
    ok("setAttr polyPlane1.width 3");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), cut);
    }  // baked again: history no longer matters
    ok("redo");
    EXPECT_EQ(mesh("pShape").numFaces(), 4);
    ok("undo; undo;");
    ok("setAttr polyPlane1.width 1");  // the history is back in charge
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // A failed split records nothing to undo.
    ok("select -r p; polySplit -ep 0 0.5 -ep 3 0.5");
    EXPECT_FALSE(run("polySplit -ep 0 0.5 -ep 40 0.5").ok);
    ok("undo");
    {
        SCOPED_TRACE(__LINE__);
        expectSameMesh(mesh("pShape"), before);
    }
    // Undo after the mesh is gone fails without touching anything else.
    ok("polySplit -ep 0 0.5 -ep 3 0.5; delete p;");
    auto r = run("undo");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Undo of polySplit failed"), std::string::npos) << r.error;
}

TEST_F(Poly, SplitEndpointsAndErrors) {
    // A cut between two existing corners (t snapped to the ends).
    ok("polyPlane -sx 1 -sy 1 -n p; select -r p;");
    ok("polySplit -ep 0 0 -ep 3 1");  // vertex 0 to vertex 3: a diagonal
    const Mesh& m = mesh("pShape");
    EXPECT_EQ(m.numVertices(), 4);
    EXPECT_EQ(m.numFaces(), 2);
    EXPECT_EQ(m.faceCount(0), 3);
    // The edit is baked in: changing the creation node no longer matters.
    ok("setAttr polyPlane1.width 5");
    EXPECT_EQ(mesh("pShape").numFaces(), 2);
    struct Case {
        const char* mel;
        const char* msg;
    };
    const std::vector<Case> cases = {
        {"polySplit -ep 0 0.5", "at least two edge points"},
        {"polySplit -ep 0 0.5 -ep 40 0.5", "edge 40 does not exist"},
        {"polySplit -ep 0 1.5 -ep 3 0.5", "must lie in 0..1"},
        {"polySplit -ep 0 0.5 -ep 0 0.25", "split twice"},
        {"polySplit -fp 0 0.3 0.3 0.3 -ep 0 0.5", "not supported"},
        {"select -cl; polySplit -ep 0 0.5 -ep 3 0.5", "no polygon mesh"},
    };
    for (const Case& c : cases) {
        ok("select -r p;");
        int faces = mesh("pShape").numFaces();
        auto r = run(c.mel);
        EXPECT_FALSE(r.ok) << c.mel;
        EXPECT_NE(r.error.find(c.msg), std::string::npos) << c.mel << ": " << r.error;
        EXPECT_EQ(mesh("pShape").numFaces(), faces) << c.mel;
    }
    // Points that share no face.
    Mesh cube;
    std::string err;
    ASSERT_TRUE(host::scene::primitives::makeCube({}, Vec3(0, 1, 0), true, cube, &err));
    Mesh before = cube;
    EXPECT_FALSE(host::scene::splitMesh(cube, {{0, 0.5}, {9, 0.5}}, &err));  // bottom-front and back-top edges
    EXPECT_NE(err.find("do not lie on one face"), std::string::npos) << err;
    EXPECT_EQ(cube.numVertices(), before.numVertices());
}

}  // namespace
