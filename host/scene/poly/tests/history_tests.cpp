// Modelling history evaluated against geometry worked out by hand on small
// meshes: poly modifiers, UV and colour nodes, transformGeometry, the
// nonLinear, lattice and blendShape deformers; and the commands scripts use on history.
#include "files/ma_reader.h"
#include "mel/interpreter.h"
#include "plugins/host_commands.h"
#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include "vl2test/mel_show.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using host::mel::interpreter;
using host::scene::Mesh;
using host::scene::meshgeom::Vec3;
using host::scene::meshgeom::Vec3f;

namespace {

constexpr double kPi = 3.14159265358979323846;

class History : public ::testing::Test {
protected:
    void SetUp() override {
        host::scene::registerSceneCommands(interpreter());
        host::files::registerFileCommands(interpreter());
        reset();
    }
    void reset() {
        host::scene::scene().newScene();
        host::scene::scene().activeSelection().clear();
        interpreter().setWarningSink([this](const std::string& w) { warnings.push_back(w); });
        warnings.clear();
        run("currentUnit -l cm -a deg -t film;");
    }
    void TearDown() override { interpreter().resetSinks(); }

    host::mel::ExecResult run(const std::string& mel) { return interpreter().execute(mel, "", false); }
    void ok(const std::string& mel) {
        auto r = run(mel);
        ASSERT_TRUE(r.ok) << mel << "\n  error: " << r.error;
    }
    std::string eval(const std::string& mel) {
        auto r = run(mel);
        EXPECT_TRUE(r.ok) << mel << "\n  error: " << r.error;
        return vl2test::show(r.value);
    }
    // The geometry a shape shows (a copy: later edits re-evaluate).
    Mesh mesh(const std::string& shape) {
        host::scene::Node* n = host::scene::scene().find(shape);
        EXPECT_NE(n, nullptr) << shape;
        auto d = n ? host::scene::shapeGeometry(n) : nullptr;
        EXPECT_NE(d, nullptr) << shape << " has no geometry";
        return d ? d->mesh : Mesh();
    }
    static std::vector<int> faceVerts(const Mesh& m, int f) {
        std::vector<int> v;
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.faceVertex(f, i));
        return v;
    }
    // A shape fed by `node`.out through a fresh mesh under transform t.
    void feed(const std::string& node, const std::string& t, const std::string& plug = "output") {
        ok("createNode transform -n " + t + "; createNode mesh -n " + t + "Shape -p " + t + "; connectAttr " + node + "." +
           plug + " " + t + "Shape.inMesh;");
    }

    std::vector<std::string> warnings;
};

void expectNear(const Vec3f& p, double x, double y, double z, const std::string& what, double tol = 1e-5) {
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

// ------------------------------------------------------------ combining

TEST_F(History, UniteAppendsMeshesInWorldSpaceAndSeparateSplitsThemAgain) {
    ok("polyCube -n a; polyCube -n b; setAttr b.t 3 0 0; setAttr b.s 2 2 2;"
       "createNode polyUnite -n unite1;"
       "connectAttr aShape.outMesh unite1.inputPoly[0]; connectAttr aShape.worldMatrix[0] unite1.inputMat[0];"
       "connectAttr bShape.outMesh unite1.inputPoly[1]; connectAttr bShape.worldMatrix[0] unite1.inputMat[1];");
    feed("unite1", "both");
    Mesh m = mesh("bothShape");
    ASSERT_EQ(m.numVertices(), 16);
    ASSERT_EQ(m.numFaces(), 12);
    ASSERT_EQ(m.numEdges(), 24);
    expectNear(m.points()[0], -0.5, -0.5, 0.5, "first cube untouched");
    // The second cube's vertex 3 (0.5, 0.5, 0.5), scaled by 2 and moved by 3 in x.
    expectNear(m.points()[11], 4, 1, 1, "second cube in world space");
    EXPECT_EQ(faceVerts(m, 6), (std::vector<int>{8, 9, 11, 10}));
    ASSERT_EQ(m.numUVSets(), 1);
    EXPECT_EQ(m.uvSet(0).name, "map1");
    EXPECT_EQ(m.uvSet(0).u.size(), 28u);
    EXPECT_EQ(m.uvId(0, m.faceOffset(6)), 14 + m.uvSet(0).fvIds[0]);

    ok("createNode polySeparate -n sep1; connectAttr bothShape.outMesh sep1.inPolygon;");
    feed("sep1", "partA", "output[0]");
    feed("sep1", "partB", "output[1]");
    Mesh a = mesh("partAShape"), b = mesh("partBShape");
    ASSERT_EQ(a.numVertices(), 8);
    ASSERT_EQ(b.numFaces(), 6);
    expectNear(b.points()[3], 4, 1, 1, "second piece keeps its place");
    EXPECT_EQ(b.uvSet(0).u.size(), 14u);
    // Asking for a piece the mesh does not have names the node.
    feed("sep1", "partC", "output[2]");
    warnings.clear();
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("partCShape")), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("sep1"), std::string::npos) << warnings[0];
}

// The first mesh keeps its UV numbers; each later one is added face by face,
// its UVs numbered as its faces first use them. A plane's face runs its UVs
// 0 1 3 2 (corners (0,0) (1,0) (1,1) (0,1)), so the second plane's face takes
// 4 5 6 7, UV 6 being its (1,1) corner: a UV tweak of map[6] moves that
// corner, and the first plane's UV 3 (also at (1,1)) stays.
TEST_F(History, UniteNumbersALaterMeshsUVsAsItsFacesFirstUseThem) {
    ok("polyPlane -w 1 -h 1 -sx 1 -sy 1 -n a; polyPlane -w 1 -h 1 -sx 1 -sy 1 -n b; setAttr b.t 2 0 0;"
       "createNode polyUnite -n unite1;"
       "connectAttr aShape.outMesh unite1.inputPoly[0]; connectAttr aShape.worldMatrix[0] unite1.inputMat[0];"
       "connectAttr bShape.outMesh unite1.inputPoly[1]; connectAttr bShape.worldMatrix[0] unite1.inputMat[1];"
       "createNode polyTweakUV -n tw; setAttr tw.uvtk[6] -type float2 0.25 0; connectAttr unite1.output tw.ip;");
    feed("tw", "both", "out");
    Mesh m = mesh("bothShape");
    ASSERT_EQ(m.numFaces(), 2);
    ASSERT_EQ(m.uvSet(0).u.size(), 8u);
    auto ids = [&](int f) {
        std::vector<int> v;
        for (int i = 0; i < m.faceCount(f); ++i) v.push_back(m.uvId(0, m.faceOffset(f) + i));
        return v;
    };
    EXPECT_EQ(ids(0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(ids(1), (std::vector<int>{4, 5, 6, 7}));
    const auto& set = m.uvSet(0);
    EXPECT_FLOAT_EQ(set.u[6], 1.25f);
    EXPECT_FLOAT_EQ(set.v[6], 1.f);
    EXPECT_FLOAT_EQ(set.u[7], 0.f);
    EXPECT_FLOAT_EQ(set.v[7], 1.f);
    EXPECT_FLOAT_EQ(set.u[3], 1.f);
    EXPECT_FLOAT_EQ(set.v[3], 1.f);
}

TEST_F(History, MergeVertJoinsCoincidentVerticesOfTwoPlanes) {
    // Two unit quads side by side share an edge's two points after uniting.
    ok("polyPlane -n pa -sx 1 -sy 1; polyPlane -n pb -sx 1 -sy 1; setAttr pb.tx 1;"
       "createNode polyUnite -n u; connectAttr paShape.outMesh u.ip[0]; connectAttr paShape.wm u.im[0];"
       "connectAttr pbShape.outMesh u.ip[1]; connectAttr pbShape.wm u.im[1];"
       "createNode polyMergeVert -n merge1; setAttr merge1.d 0.001; connectAttr u.out merge1.ip;");
    feed("merge1", "joined");
    Mesh m = mesh("joinedShape");
    EXPECT_EQ(m.numVertices(), 6);
    EXPECT_EQ(m.numFaces(), 2);
    EXPECT_EQ(m.numEdges(), 7);
    // X
    EXPECT_EQ(faceVerts(m, 1), (std::vector<int>{1, 4, 5, 3}));
    expectNear(m.points()[4], 1.5, 0, 0.5, "p2 corner 1");
    // UVs stay per corner: 8 of them, the shared corners keep their own.
    EXPECT_EQ(m.uvSet(0).u.size(), 8u);
    // A distance below the gap merges nothing.
    ok("setAttr merge1.d 0; setAttr pb.tx 1.01;");
    EXPECT_EQ(mesh("joinedShape").numVertices(), 8);
    // A tiny distance on a wide mesh puts the points in cells numbered near
    // the grid's limit: the shared edge still merges and nothing else does.
    ok("setAttr pa.sx 1e7; setAttr pb.sx 1e7; setAttr pb.tx 1e7; setAttr merge1.d 1e-9;");
    Mesh wide = mesh("joinedShape");
    EXPECT_EQ(wide.numVertices(), 6);
    EXPECT_EQ(wide.numFaces(), 2);
    EXPECT_NEAR(wide.points()[4].x, 1.5e7, 1);
}

// ------------------------------------------------------------ per-face modifiers

TEST_F(History, TriangulateSplitsEachFaceInPlaceWithSoftInnerEdges) {
    ok("polyPlane -n p -sx 2 -sy 1; createNode polyTriangulate -n tri; setAttr tri.ics -type componentList 1 f[1];"
       "connectAttr pShape.outMesh tri.ip;");
    feed("tri", "t");
    Mesh before = mesh("pShape");
    Mesh m = mesh("tShape");
    ASSERT_EQ(m.numFaces(), 3);
    EXPECT_EQ(faceVerts(m, 0), faceVerts(before, 0));  // not chosen: unchanged
    EXPECT_EQ(m.faceCount(1), 3);
    EXPECT_EQ(m.faceCount(2), 3);
    ASSERT_EQ(m.numEdges(), before.numEdges() + 1);
    EXPECT_TRUE(m.edge(m.numEdges() - 1).smooth);
    EXPECT_FALSE(m.edge(0).smooth);
    // Each triangle corner keeps the UV its corner had.
    for (int f = 1; f < 3; ++f)
        for (int i = 0; i < 3; ++i) {
            int v = m.faceVertex(f, i);
            int old = before.findCorner(1, v);
            ASSERT_GE(old, 0);
            EXPECT_EQ(m.uvId(0, m.faceOffset(f) + i), before.uvId(0, old));
        }
    double area = m.faceArea(1) + m.faceArea(2);
    EXPECT_NEAR(area, before.faceArea(1), 1e-6);
}

TEST_F(History, NormalReversesFacesAndSoftEdgeFollowsTheAngle) {
    ok("polyPlane -n p -sx 1 -sy 1; createNode polyNormal -n pn; connectAttr pShape.outMesh pn.ip;");
    feed("pn", "flipped");
    Mesh m = mesh("flippedShape");
    EXPECT_EQ(faceVerts(mesh("pShape"), 0), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(faceVerts(m, 0), (std::vector<int>{0, 2, 3, 1}));
    EXPECT_NEAR(m.faceNormal(0).y, -1, 1e-9);
    // Each corner keeps its UV.
    EXPECT_EQ(m.uvId(0, 1), mesh("pShape").uvId(0, 3));
    // Conform turns a face that disagrees with its neighbours back.
    ok("polyPlane -n q -sx 2 -sy 1; createNode polyNormal -n r1; setAttr r1.ics -type componentList 1 f[1];"
       "connectAttr qShape.outMesh r1.ip; createNode polyNormal -n c1; setAttr c1.nm 2; connectAttr r1.out c1.ip;");
    feed("r1", "bad");
    feed("c1", "good");
    EXPECT_NEAR(mesh("badShape").faceNormal(1).y, -1, 1e-9);
    EXPECT_NEAR(mesh("goodShape").faceNormal(1).y, 1, 1e-9);
    // A mode this host does not model names the node instead of guessing.
    ok("setAttr c1.nm 1;");
    warnings.clear();
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("goodShape")), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("polyNormal"), std::string::npos) << warnings.back();

    struct Case {
        double angle;
        bool soft;
    } cases[] = {{0, false}, {89, false}, {91, true}, {180, true}};
    for (const Case& c : cases) {
        reset();
        ok("polyCube -n c; createNode polySoftEdge -n se; connectAttr cShape.outMesh se.ip; setAttr se.a " +
           std::to_string(c.angle) + ";");
        feed("se", "s");
        Mesh sm = mesh("sShape");
        for (int e = 0; e < sm.numEdges(); ++e) EXPECT_EQ(sm.edge(e).smooth, c.soft) << c.angle << " edge " << e;
        // Soft cube edges share one normal per corner of the cube.
        EXPECT_EQ(sm.numNormals(), c.soft ? 8 : 24) << c.angle;
    }
}

TEST_F(History, TransformGeometryMovesPointsAndTurnsLockedNormals) {
    ok("polyCube -n c; createNode transformGeometry -n tg; connectAttr cShape.outMesh tg.ig;"
       "setAttr tg.txf -type matrix 0 2 0 0  -2 0 0 0  0 0 2 0  1 0 0 1;");
    feed("tg", "moved", "outputGeometry");
    // Row vectors: (x, y, z) -> (-2y + 1, 2x, 2z).
    Mesh m = mesh("movedShape");
    expectNear(m.points()[0], 2, -1, 1, "vertex 0 (-.5,-.5,.5)");
    expectNear(m.points()[3], 0, 1, 1, "vertex 3 (.5,.5,.5)");
    ok("setAttr tg.itf 1;");
    // The inverse: (x, y, z) -> (y / 2, (1 - x) / 2, z / 2).
    expectNear(mesh("movedShape").points()[0], -0.25, 0.75, 0.25, "inverse of vertex 0");
}

// ------------------------------------------------------------ UVs and colours

TEST_F(History, UVNodesEditTheCurrentSet) {
    struct Case {
        const char* node;  // created as "n" and fed by pShape, a 1x1 plane
        const char* set;
        // Expected UV of vertex v's corner in face 0, for v = 0..3.
        double uv[4][2];
    } cases[] = {
        // The plane's own UVs: vertex 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1).
        {"polyTweakUV", "setAttr n.uvtk[3] -type float2 0.25 -0.5;", {{0, 0}, {1, 0}, {0, 1}, {1.25, 0.5}}},
        {"polyFlipUV", "", {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
        {"polyFlipUV", "setAttr n.ft 1; setAttr n.up 1; setAttr n.pv 1;", {{0, 2}, {1, 2}, {0, 1}, {1, 1}}},
        // Looking down -y (rotated 90 about x): u = x + 1/2, v = z + 1/2.
        {"polyPlanarProj", "setAttr n.ro 90 0 0;", {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
        // Turned by 90 degrees (counter-clockwise) about the image centre,
        // then scaled by 2 in u: (0, 1) -> (-.5, .5) -> (-.5, -.5) -> (-1, -.5) -> (-.5, 0).
        {"polyPlanarProj", "setAttr n.ro 90 0 0; setAttr n.ra 90; setAttr n.is 2 1;", {{-0.5, 0}, {-0.5, 1}, {1.5, 0}, {1.5, 1}}},
        // Scene files set the projection's size as one pair (ps); its parts
        // (pw, ph) are the same values: u = x / 2 + 1/2, v = z / 4 + 1/2.
        {"polyPlanarProj", "setAttr n.ro 90 0 0; setAttr n.ps -type double2 2 4;", {{0.25, 0.625}, {0.75, 0.625}, {0.25, 0.375}, {0.75, 0.375}}},
        {"polyPlanarProj", "setAttr n.ro 90 0 0; setAttr n.pw 2; setAttr n.ph 4;", {{0.25, 0.625}, {0.75, 0.625}, {0.25, 0.375}, {0.75, 0.375}}},
        // Files also keep where the tool was used from (camera and manipulator
        // matrices): read, and no part of the projection.
        {"polyPlanarProj", "setAttr n.ro 90 0 0; setAttr n.ps -type double2 2 4; setAttr n.cam -type matrix 0 0 5 0 0 1 0 0 1 0 0 0 3 4 5 1;"
                           "setAttr n.mp -type matrix 2 0 0 0 0 2 0 0 0 0 2 0 1 1 1 1;",
         {{0.25, 0.625}, {0.75, 0.625}, {0.25, 0.375}, {0.75, 0.375}}},
    };
    for (const Case& c : cases) {
        reset();
        ok(std::string("polyPlane -n p -sx 1 -sy 1; createNode ") + c.node + " -n n; connectAttr pShape.outMesh n.ip;" + c.set);
        feed("n", "o");
        Mesh m = mesh("oShape");
        ASSERT_EQ(m.numFaces(), 1) << c.node;
        for (int v = 0; v < 4; ++v) {
            int fv = m.findCorner(0, v);
            ASSERT_GE(fv, 0);
            int id = m.uvId(0, fv);
            ASSERT_GE(id, 0) << c.node;
            EXPECT_NEAR(m.uvSet(0).u[size_t(id)], c.uv[v][0], 1e-6) << c.node << " " << c.set << " vertex " << v;
            EXPECT_NEAR(m.uvSet(0).v[size_t(id)], c.uv[v][1], 1e-6) << c.node << " " << c.set << " vertex " << v;
        }
    }
}

// Which corners a cut gives new UVs, and their numbers (tweaks downstream
// go by number). A 2 x 2 plane (UV = vertex number) cut along the middle
// column, e[3] (1-4) and e[8] (4-7). The highest edge first, its ends in
// order: round inner vertex 4 the faces are visited from face 3, which
// its highest edge (8) runs into, so face 3's side (faces 1, 3) keeps UV 4
// and faces 0 and 2 get UV 9; round border vertex 7 from the fan's first
// face, 3, which keeps UV 7, face 2 gets UV 10. Then e[3]: round border
// vertex 1 from face 0, face 1 gets UV 11.
TEST_F(History, MapCutNumbersNewUVsAlongTheCutFromTheHighestEdge) {
    ok("polyPlane -n p -sx 2 -sy 2; createNode polyMapCut -n cut; setAttr cut.ics -type componentList 2 e[3] e[8];"
       "connectAttr pShape.outMesh cut.ip;");
    feed("cut", "c");
    Mesh m = mesh("cShape");
    ASSERT_EQ(m.edge(3).v0, 1);
    ASSERT_EQ(m.edge(8).v0, 4);
    ASSERT_EQ(m.uvSet(0).u.size(), 12u);
    const struct {
        int face, vertex, uv;
    } want[] = {{0, 4, 9}, {2, 4, 9}, {1, 4, 4}, {3, 4, 4}, {2, 7, 10}, {3, 7, 7}, {0, 1, 1}, {1, 1, 11}, {0, 0, 0}};
    for (const auto& w : want)
        EXPECT_EQ(m.uvId(0, m.findCorner(w.face, w.vertex)), w.uv) << "face " << w.face << " at vertex " << w.vertex;
    EXPECT_FLOAT_EQ(m.uvSet(0).u[9], m.uvSet(0).u[4]);
    EXPECT_FLOAT_EQ(m.uvSet(0).v[11], m.uvSet(0).v[1]);
}

TEST_F(History, MapDelCutAndSewChangeWhichCornersShareUVs) {
    ok("polyPlane -n p -sx 2 -sy 1; createNode polyMapDel -n del; setAttr del.ics -type componentList 1 f[0];"
       "connectAttr pShape.outMesh del.ip;");
    feed("del", "d");
    Mesh m = mesh("dShape");
    EXPECT_FALSE(m.faceHasUVs(0, 0));
    EXPECT_TRUE(m.faceHasUVs(0, 1));
    EXPECT_EQ(m.uvSet(0).u.size(), 4u);  // the 6 of the plane less the two only face 0 used

    // Two triangles of a quad: cutting the diagonal gives its two ends a
    // second UV each; sewing it again joins them back, nothing moving.
    ok("polyPlane -n q -sx 1 -sy 1; createNode polyTriangulate -n tri; connectAttr qShape.outMesh tri.ip;"
       "createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 e[4]; connectAttr tri.out cut.ip;"
       "createNode polyMapSewMove -n sew; setAttr sew.ics -type componentList 1 e[4]; connectAttr cut.out sew.ip;");
    feed("tri", "whole");
    feed("cut", "cutUp");
    feed("sew", "sewn");
    Mesh whole = mesh("wholeShape"), cutUp = mesh("cutUpShape"), sewn = mesh("sewnShape");
    EXPECT_EQ(whole.uvSet(0).u.size(), 4u);
    ASSERT_EQ(cutUp.uvSet(0).u.size(), 6u);
    for (int v : {cutUp.edge(4).v0, cutUp.edge(4).v1}) {
        int a = cutUp.uvId(0, cutUp.findCorner(0, v));
        int b = cutUp.uvId(0, cutUp.findCorner(1, v));
        EXPECT_NE(a, b) << "vertex " << v;
        EXPECT_EQ(cutUp.uvSet(0).u[size_t(a)], cutUp.uvSet(0).u[size_t(b)]);
    }
    EXPECT_EQ(sewn.uvSet(0).u.size(), 4u);
    EXPECT_EQ(sewn.uvSet(0).fvIds, whole.uvSet(0).fvIds);

    // Sewing pieces apart in UV space moves the smaller one onto the other.
    ok("polyCube -n c; createNode polyMapCut -n cc; setAttr cc.ics -type componentList 1 e[*];"
       "connectAttr cShape.outMesh cc.ip; createNode polyMapSewMove -n cs; setAttr cs.ics -type componentList 1 e[0];"
       "connectAttr cc.out cs.ip;");
    feed("cc", "pieces");
    feed("cs", "two");
    Mesh pieces = mesh("piecesShape"), two = mesh("twoShape");
    EXPECT_EQ(pieces.uvSet(0).u.size(), 24u);  // every face its own piece
    EXPECT_EQ(two.uvSet(0).u.size(), 22u);     // two faces joined along edge 0
    int f0 = two.edgeFaces(0)[0], f1 = two.edgeFaces(0)[1];
    for (int v : {two.edge(0).v0, two.edge(0).v1})
        EXPECT_EQ(two.uvId(0, two.findCorner(f0, v)), two.uvId(0, two.findCorner(f1, v)));
}

TEST_F(History, CreateColorSetAddsAnEmptyCurrentSet) {
    ok("polyPlane -n p -sx 1 -sy 1; createNode createColorSet -n ccs; setAttr ccs.colos -type \"string\" \"dirt\";"
       "setAttr ccs.rprt 3; connectAttr pShape.outMesh ccs.ig;"
       "createNode polyColorPerVertex -n cpv; setAttr cpv.cn -type \"string\" \"dirt\"; setAttr cpv.rprt 3;"
       "setAttr cpv.vclr[1].vrgb -type float3 1 0 0; connectAttr ccs.og cpv.ip;");
    feed("ccs", "bare", "outputGeometry");
    feed("cpv", "painted");
    Mesh bare = mesh("bareShape");
    ASSERT_EQ(bare.numColorSets(), 1);
    EXPECT_EQ(bare.colorSet(0).name, "dirt");
    EXPECT_EQ(bare.colorSet(0).representation, 3);
    EXPECT_EQ(bare.currentColorSet(), 0);
    EXPECT_TRUE(bare.colorSet(0).colors.empty());
    Mesh painted = mesh("paintedShape");
    ASSERT_EQ(painted.numColorSets(), 1);
    int fv = painted.findCorner(0, 1);
    int id = painted.colorId(0, fv);
    ASSERT_GE(id, 0);
    EXPECT_EQ(painted.colorSet(0).colors[size_t(id)].r, 1.0f);
    EXPECT_EQ(painted.colorId(0, painted.findCorner(0, 0)), -1);
}

// ------------------------------------------------------------ deformers

// A cube under `handleType`'s handle (named h), deformed by a nonLinear node.
std::string nonLinearScene(const std::string& handleType, const std::string& settings) {
    return "polyCube -n c; createNode nonLinear -n def; createNode transform -n h; createNode " + handleType +
           " -n hShape -p h; connectAttr hShape.deformerData def.deformerData; connectAttr h.worldMatrix[0] def.matrix;"
           "connectAttr cShape.outMesh def.input[0].inputGeometry;" + settings;
}

TEST_F(History, NonLinearDeformersFollowTheirHandles) {
    const double c5 = std::cos(0.5), s5 = std::sin(0.5);
    const double a675 = 67.5 * kPi / 180, a45 = kPi / 4;
    const double q = std::cos(a675), r = std::sin(a675);
    struct Case {
        const char* handle;
        const char* settings;
        double x, y, z;  // where cube vertex 3 (.5, .5, .5) goes
    } cases[] = {
        // Curvature 1: the arc of radius 1 centred at x = 1, through angle 0.5.
        {"deformBend", "setAttr hShape.curvature 1;", 1 - 0.5 * c5, 0.5 * s5, 0.5},
        {"deformBend", "setAttr hShape.curvature 1; setAttr def.envelope 0.5;", 0.5 + 0.5 * (0.5 - 0.5 * c5),
         0.5 + 0.5 * (0.5 * s5 - 0.5), 0.5},
        // Beyond the high bound the point carries on along the end tangent.
        {"deformBend", "setAttr hShape.curvature 1; setAttr hShape.highBound 0.25;",
         1 - 0.5 * std::cos(0.25) + 0.25 * std::sin(0.25), 0.5 * std::sin(0.25) + 0.25 * std::cos(0.25), 0.5},
        // Twist 0..90 between -1 and 1: at y = .5 the angle is 67.5.
        {"deformTwist", "setAttr hShape.endAngle 90;", 0.5 * q + 0.5 * r, 0.5, -0.5 * r + 0.5 * q},
        // The handle moved up by .5: the vertex sits at its middle, 45 degrees.
        {"deformTwist", "setAttr hShape.endAngle 90; setAttr h.ty 0.5;", 0.5 * std::cos(a45) + 0.5 * std::sin(a45), 0.5,
         -0.5 * std::sin(a45) + 0.5 * std::cos(a45)},
        // Flare 1 -> 3 in x: at t = .75 the scale is 2.5; curve .4 adds .4 * 4 * .75 * .25.
        {"deformFlare", "setAttr hShape.endFlareX 3; setAttr hShape.curve 0.4;", 0.5 * (2.5 + 0.3), 0.5, 0.5 * (1 + 0.3)},
        // Sine: amplitude .2, wavelength 2 -> x + .2 sin(pi * .5).
        {"deformSine", "setAttr hShape.amplitude 0.2;", 0.7, 0.5, 0.5},
        // Dropoff 1 halves it at half the bound.
        {"deformSine", "setAttr hShape.amplitude 0.2; setAttr hShape.dropoff 1;", 0.6, 0.5, 0.5},
        // Squash by -.5: y halves; at t = .75 (profile .5) x and z swell by (sqrt 2 - 1) / 2.
        {"deformSquash", "setAttr hShape.factor -0.5;", 0.5 * (1 + (std::sqrt(2.0) - 1) * 0.5), 0.25,
         0.5 * (1 + (std::sqrt(2.0) - 1) * 0.5)},
        // Wave: r = sqrt(.5), inside max radius 1 when it is 2; y + .1 sin(2 pi r / 1) with dropoff 0.
        {"deformWave", "setAttr hShape.amplitude 0.1; setAttr hShape.maxRadius 2;", 0.5,
         0.5 + 0.1 * std::sin(2 * kPi * std::sqrt(0.5)), 0.5},
    };
    for (const Case& c : cases) {
        reset();
        ok(nonLinearScene(c.handle, c.settings));
        feed("def", "bent", "outputGeometry[0]");
        Mesh m = mesh("bentShape");
        ASSERT_EQ(m.numVertices(), 8) << c.handle;
        expectNear(m.points()[3], c.x, c.y, c.z, std::string(c.handle) + " " + c.settings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    // Painted weights scale the move per point.
    reset();
    ok(nonLinearScene("deformSine", "setAttr hShape.amplitude 0.2; setAttr def.wl[0].w[3] 0.25;"));
    feed("def", "bent", "outputGeometry[0]");
    expectNear(mesh("bentShape").points()[3], 0.55, 0.5, 0.5, "quarter weight");
    // Without a handle the deformer is named, not skipped.
    ok("disconnectAttr hShape.deformerData def.deformerData;");
    warnings.clear();
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("bentShape")), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("nonLinear"), std::string::npos);
}

TEST_F(History, LatticeMovesPointsByItsControlPoints) {
    // A 2x2x2 lattice whose base is the cube scaled by 2: cube corners sit at
    // lattice coordinates .25 and .75.
    const std::string setup =
        "polyCube -n c; createNode ffd -n ffd1; createNode transform -n lat; createNode lattice -n latShape -p lat;"
        "setAttr latShape.sd 2; setAttr latShape.td 2; setAttr latShape.ud 2;"
        "createNode transform -n base; createNode baseLattice -n baseShape -p base;"
        "setAttr lat.s 2 2 2; setAttr base.s 2 2 2;"
        "connectAttr latShape.latticeOutput ffd1.deformedLatticePoints; connectAttr lat.worldMatrix[0] ffd1.dlm;"
        "connectAttr base.worldMatrix[0] ffd1.blm; connectAttr cShape.outMesh ffd1.input[0].inputGeometry;";
    ok(setup);
    feed("ffd1", "d", "outputGeometry[0]");
    expectNear(mesh("dShape").points()[3], 0.5, 0.5, 0.5, "rest lattice");
    // Lattice point 7 (s, t, u all 1) moved by 1 in x (2 in the world):
    // vertex 3 weighs it by .75^3, vertex 0 (.25, .25, .75) by .25 * .25 * .75.
    ok("setAttr latShape.pt[7] 1 0 0;");
    Mesh m = mesh("dShape");
    expectNear(m.points()[3], 0.5 + 2 * 0.421875, 0.5, 0.5, "vertex 3");
    expectNear(m.points()[0], -0.5 + 2 * 0.046875, -0.5, 0.5, "vertex 0");
    // Stored lattice points (as files keep them) replace the even grid.
    reset();
    ok(setup + "setAttr latShape.cc -type \"lattice\" 2 2 2 8 -0.5 -0.5 -0.5 0.5 -0.5 -0.5 -0.5 0.5 -0.5 0.5 0.5 -0.5"
               " -0.5 -0.5 0.5 0.5 -0.5 0.5 -0.5 0.5 0.5 0.5 0.5 1.5;");
    feed("ffd1", "d", "outputGeometry[0]");
    expectNear(mesh("dShape").points()[3], 0.5, 0.5, 0.5 + 2 * 0.421875, "stored point 7 moved in z");
    // Points outside the lattice stay.
    ok("setAttr base.s 0.5 0.5 0.5;");
    expectNear(mesh("dShape").points()[3], 0.5, 0.5, 0.5, "outside");
    // Three points along t: quadratic weights (1-t)^2, 2t(1-t), t^2. Point 9
    // (s 1, t 1, u 1) weighs .75 * (2 * .75 * .25) * .75 at vertex 3.
    reset();
    ok(setup + "setAttr latShape.td 3; setAttr latShape.pt[9] 1 0 0;");
    feed("ffd1", "d", "outputGeometry[0]");
    expectNear(mesh("dShape").points()[3], 0.5 + 2 * 0.2109375, 0.5, 0.5, "quadratic lattice");
    // Stored points that do not match the divisions name the deformer.
    ok("setAttr latShape.cc -type \"lattice\" 2 2 2 8 0 0 0;");
    warnings.clear();
    EXPECT_EQ(host::scene::shapeGeometry(host::scene::scene().find("dShape")), nullptr);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("ffd1"), std::string::npos) << warnings.back();
}

// A cube deformed by blendShape bs, shown through dShape. Cube vertices:
// 0 (-.5 -.5 .5), 2 (-.5 .5 .5), 3 (.5 .5 .5).
const char* const kBlendBase =
    "polyCube -n c; createNode blendShape -n bs; connectAttr cShape.outMesh bs.input[0].inputGeometry;";

TEST_F(History, BlendShapeAddsWeightedTargetDeltas) {
    // Stored deltas as files keep them: item 6000 is the full target, the
    // points belong to the listed vertices in order.
    const std::string stored =
        std::string(kBlendBase) +
        "setAttr bs.it[0].itg[0].iti[6000].ipt -type \"pointArray\" 2 0 1 0 1 1 0 0 1;"
        "setAttr bs.it[0].itg[0].iti[6000].ict -type \"componentList\" 1 \"vtx[2:3]\";"
        "setAttr bs.it[0].itg[1].iti[6000].ipt -type \"pointArray\" 1 0 0 2 1;"
        "setAttr bs.it[0].itg[1].iti[6000].ict -type \"componentList\" 1 \"vtx[3]\";";
    struct Case {
        const char* settings;
        Vec3 v2, v3;
    } cases[] = {
        {"", {-0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},  // weights default to 0
        {"setAttr bs.w[0] 0.5;", {-0.5, 1.0, 0.5}, {1.0, 0.5, 0.5}},
        {"setAttr bs.w[0] 1; setAttr bs.w[1] 0.25;", {-0.5, 1.5, 0.5}, {1.5, 0.5, 1.0}},
        {"setAttr bs.w[0] 1; setAttr bs.w[1] 0.25; setAttr bs.envelope 0.5;", {-0.5, 1.0, 0.5}, {1.0, 0.5, 0.75}},
        // Weights past 1 and below 0 carry on along the target.
        {"setAttr bs.w[0] 2;", {-0.5, 2.5, 0.5}, {2.5, 0.5, 0.5}},
        {"setAttr bs.w[0] -1;", {-0.5, -0.5, 0.5}, {-0.5, 0.5, 0.5}},
        // Per-vertex weights: base weights scale every target, target
        // weights only their own.
        {"setAttr bs.w[0] 1; setAttr bs.w[1] 1; setAttr bs.it[0].bw[3] 0.5;", {-0.5, 1.5, 0.5}, {1.0, 0.5, 1.5}},
        {"setAttr bs.w[0] 1; setAttr bs.w[1] 1; setAttr bs.it[0].itg[1].tw[3] 0.5;", {-0.5, 1.5, 0.5}, {1.5, 0.5, 1.5}},
        {"setAttr bs.w[0] 1; setAttr bs.it[0].itg[0].tw[2] 0;", {-0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        reset();
        ok(stored + c.settings);
        feed("bs", "d", "outputGeometry[0]");
        Mesh m = mesh("dShape");
        ASSERT_EQ(m.numVertices(), 8) << c.settings;
        expectNear(m.points()[2], c.v2.x, c.v2.y, c.v2.z, std::string("v2 ") + c.settings);
        expectNear(m.points()[3], c.v3.x, c.v3.y, c.v3.z, std::string("v3 ") + c.settings);
        expectNear(m.points()[0], -0.5, -0.5, 0.5, std::string("v0 ") + c.settings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    // Only the vertices of the deformer's set move: the groupParts with the
    // input's groupId names them.
    reset();
    ok(stored +
       "setAttr bs.w[0] 1; createNode groupId -n gid; createNode groupParts -n gp;"
       "setAttr gp.ic -type \"componentList\" 1 \"vtx[2]\"; connectAttr gid.id gp.gi; connectAttr gid.id bs.input[0].groupId;"
       "connectAttr cShape.outMesh gp.ig; connectAttr -f gp.og bs.input[0].inputGeometry;");
    feed("bs", "d", "outputGeometry[0]");
    expectNear(mesh("dShape").points()[2], -0.5, 1.5, 0.5, "in the set");
    expectNear(mesh("dShape").points()[3], 0.5, 0.5, 0.5, "not in the set");
}

TEST_F(History, BlendShapeInBetweensAndLiveTargets) {
    // An in-between at .5 (item 5500) moves vertex 3 up by 1, the full
    // target (6000) moves it by 1 in x: the path bends at .5.
    const std::string inBetween =
        std::string(kBlendBase) +
        "setAttr bs.it[0].itg[0].iti[5500].ipt -type \"pointArray\" 1 0 1 0 1;"
        "setAttr bs.it[0].itg[0].iti[5500].ict -type \"componentList\" 1 \"vtx[3]\";"
        "setAttr bs.it[0].itg[0].iti[6000].ipt -type \"pointArray\" 1 1 0 0 1;"
        "setAttr bs.it[0].itg[0].iti[6000].ict -type \"componentList\" 1 \"vtx[3]\";";
    struct Case {
        double w;
        Vec3 v3;
    } cases[] = {{0.25, {0.5, 1.0, 0.5}}, {0.5, {0.5, 1.5, 0.5}}, {0.75, {1.0, 1.0, 0.5}}, {1.0, {1.5, 0.5, 0.5}}};
    for (const Case& c : cases) {
        reset();
        ok(inBetween + "setAttr bs.w[0] " + std::to_string(c.w) + ";");
        feed("bs", "d", "outputGeometry[0]");
        expectNear(mesh("dShape").points()[3], c.v3.x, c.v3.y, c.v3.z, "in-between at " + std::to_string(c.w));
    }
    // A live target mesh: its points against the base's, followed as it is edited.
    reset();
    ok(std::string(kBlendBase) +
       "polyCube -n t; setAttr tShape.pt[3] 0 0 1; connectAttr tShape.worldMesh[0] bs.it[0].itg[0].iti[6000].igt;"
       "setAttr bs.w[0] 0.5;");
    feed("bs", "d", "outputGeometry[0]");
    expectNear(mesh("dShape").points()[3], 0.5, 0.5, 1.0, "live target");
    expectNear(mesh("dShape").points()[2], -0.5, 0.5, 0.5, "live target, unmoved vertex");
    ok("setAttr tShape.pt[2] 0 1 0;");
    expectNear(mesh("dShape").points()[2], -0.5, 1.0, 0.5, "live target edited");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(History, BlendShapeItCannotFollowKeepsTheRestShapeAndSaysWhy) {
    struct Case {
        const char* setup;
        const char* why;
    } cases[] = {
        // More points than listed vertices.
        {"setAttr bs.it[0].itg[0].iti[6000].ipt -type \"pointArray\" 2 0 1 0 1 1 0 0 1;"
         "setAttr bs.it[0].itg[0].iti[6000].ict -type \"componentList\" 1 \"vtx[3]\";",
         "2 points for 1 vertices"},
        // A vertex the base does not have.
        {"setAttr bs.it[0].itg[0].iti[6000].ipt -type \"pointArray\" 1 0 1 0 1;"
         "setAttr bs.it[0].itg[0].iti[6000].ict -type \"componentList\" 1 \"vtx[8]\";",
         "points for 0 vertices"},
        // A live target of another topology.
        {"polyPlane -n t -sx 1 -sy 1; connectAttr tShape.worldMesh[0] bs.it[0].itg[0].iti[6000].igt;",
         "has 4 vertices, the base 8"},
    };
    for (const Case& c : cases) {
        reset();
        ok(std::string(kBlendBase) + c.setup + "setAttr bs.w[0] 1;");
        feed("bs", "d", "outputGeometry[0]");
        Mesh m = mesh("dShape");
        ASSERT_EQ(m.numVertices(), 8) << c.setup;
        expectNear(m.points()[3], 0.5, 0.5, 0.5, c.setup);
        ASSERT_EQ(warnings.size(), 1u) << c.setup;
        EXPECT_NE(warnings[0].find("Mesh dShape: deformer bs of type blendShape is not evaluated"), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.why), std::string::npos) << warnings[0];
    }
}

// ------------------------------------------------------------ unknown history

TEST_F(History, UnknownNodeFeedingAMeshIsNamedWithItsType) {
    host::scene::setCreateUnknownNodes(true);
    ok("createNode polyRetopo -n retopo1; addAttr -ln output -dt \"mesh\" retopo1;");
    host::scene::setCreateUnknownNodes(false);
    // Even behind evaluated history, the unknown node is the one named.
    ok("createNode polyTriangulate -n tri; connectAttr retopo1.output tri.ip;");
    feed("tri", "m");
    warnings.clear();
    EXPECT_EQ(eval("polyEvaluate -v m"), "0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("mShape"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("retopo1 of type polyRetopo"), std::string::npos) << warnings[0];
    // Scripts asking for its points hear why.
    auto r = run("pointPosition m.vtx[0]");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("polyRetopo"), std::string::npos) << r.error;
}

TEST_F(History, ConeIsClosedWithItsApexOnTop) {
    // polyCone -sa 5 -h 4, as real scenes store it: 5 base points, the apex.
    ok("createNode polyCone -n cone1; setAttr cone1.h 4; setAttr cone1.sa 5;");
    feed("cone1", "cn");
    Mesh m = mesh("cnShape");
    ASSERT_EQ(m.numVertices(), 6);
    EXPECT_EQ(m.numFaces(), 6);
    EXPECT_EQ(m.numEdges(), 10);
    expectNear(m.points()[5], 0, 2, 0, "apex");
    for (int v = 0; v < 5; ++v) {
        EXPECT_NEAR(std::hypot(m.points()[size_t(v)].x, m.points()[size_t(v)].z), 1, 1e-6);
        EXPECT_NEAR(m.points()[size_t(v)].y, -2, 1e-6);
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        Vec3 c = m.faceCenter(f);
        EXPECT_GT(m.faceNormal(f).dot(c - Vec3(0, -0.5, 0)), 0) << "face " << f << " faces outward";
        EXPECT_TRUE(m.faceHasUVs(0, f));
    }
    // The base rim is hard, the sides soft.
    for (int e = 0; e < m.numEdges(); ++e) {
        bool rim = m.edge(e).v0 < 5 && m.edge(e).v1 < 5;
        EXPECT_EQ(m.edge(e).smooth, !rim) << "edge " << e;
    }
    EXPECT_EQ(eval("polyCone -n c2 -sx 8 -sz 2; polyEvaluate -v -f c2"), "18 24");
}

// ------------------------------------------------------------ real scenes

// Two scenes whose meshes exist only as history: facts read off their text.
TEST_F(History, RealScenesWithHistoryOnlyMeshesOpenSaveAndReopen) {
    const std::string dir = std::string(VL2_SAMPLES_DIR) + "/ma2/";
    const std::string saved = ::testing::TempDir() + "history_scene.ma";
    auto check = [&](const std::string& stage) {
        // colouredPlane: polyPlane -sw 1 -sh 1, three colour sets made by
        // createColorSet and filled by polyColorPerVertex; cAlpha stores alpha
        // 0, 0.5 and 0.8 at vertices 0, 2 and 3 of face 0.
        Mesh m = mesh("pPlaneShape1");
        ASSERT_EQ(m.numVertices(), 4) << stage;
        ASSERT_EQ(m.numFaces(), 1) << stage;
        ASSERT_EQ(m.numColorSets(), 3) << stage;
        int alpha = m.findColorSet("cAlpha");
        ASSERT_GE(alpha, 0) << stage;
        EXPECT_EQ(m.colorSet(alpha).representation, 1);
        EXPECT_EQ(m.findColorSet("cRGB") >= 0 && m.findColorSet("cRGBA") >= 0, true) << stage;
        const double want[4] = {0, -1, 0.5, 0.8};
        for (int v = 0; v < 4; ++v) {
            int id = m.colorId(alpha, m.findCorner(0, v));
            if (want[v] < 0) {
                EXPECT_EQ(id, -1) << stage << " vertex " << v;
                continue;
            }
            ASSERT_GE(id, 0) << stage << " vertex " << v;
            EXPECT_NEAR(m.colorSet(alpha).colors[size_t(id)].a, want[v], 1e-6) << stage << " vertex " << v;
        }
    };
    ok("file -f -o \"" + dir + "cortex_colouredPlane.ma\";");
    check("opened");
    ok("file -rename \"" + saved + "\"; file -f -save -type \"mayaAscii\"; file -f -new; file -f -o \"" + saved + "\";");
    check("reopened");

    // twoTrianglesWithSplitUVs: polyPlane -sw 1 -sh 1, polyTriangulate, then
    // polyMapCut on e[0:4]: the diagonal's two ends get a UV per triangle.
    for (const std::string& path : {dir + "cortex_twoTrianglesSplitUVs.ma", saved}) {
        if (path == saved)
            ok("file -rename \"" + saved + "\"; file -f -save -type \"mayaAscii\"; file -f -new;");
        ok("file -f -o \"" + path + "\";");
        Mesh m = mesh("pPlaneShape1");
        EXPECT_EQ(m.numVertices(), 4) << path;
        EXPECT_EQ(m.numFaces(), 2) << path;
        EXPECT_EQ(m.numEdges(), 5) << path;
        EXPECT_EQ(m.uvSet(0).u.size(), 6u) << path;
    }
}

// ------------------------------------------------------------ commands

TEST_F(History, CommandsScriptsUseOnHistory) {
    struct Case {
        const char* setup;
        const char* expr;
        const char* expect;
    } cases[] = {
        {"polyCube -n c;", "listHistory c", "cShape polyCube1"},
        {"polyCube -n c;", "listHistory cShape", "cShape polyCube1"},
        {"polyCube -n c;", "listHistory -pdo true c", "polyCube1"},
        {"polyCube -n c; createNode polyTriangulate -n t; connectAttr -f polyCube1.out t.ip; connectAttr -f t.out cShape.i;",
         "listHistory c", "cShape t polyCube1"},
        {"polyCube -n c; createNode polyTriangulate -n t; connectAttr -f polyCube1.out t.ip; connectAttr -f t.out cShape.i;",
         "listHistory -lv 1 c", "cShape t"},
        {"polyCube -n c;", "listHistory -f true polyCube1", "polyCube1 cShape initialShadingGroup"},
        {"polyCube -n c; setAttr c.t 1 2 3;", "pointPosition c.vtx[3]", "1.5 2.5 3.5"},
        {"polyCube -n c; setAttr c.t 1 2 3;", "pointPosition -l c.vtx[3]", "0.5 0.5 0.5"},
        {"polyCube -n c; setAttr c.t 1 2 3;", "xform -q -ws -t c.vtx[0:1]", "0.5 1.5 3.5 1.5 1.5 3.5"},
        {"polyCube -n c; setAttr c.t 1 2 3;", "xform -q -os -t c.vtx[1]", "0.5 -0.5 0.5"},
        {"polyCube -n c; setAttr c.t 1 0 0; xform -ws -t 5 5 5 c.vtx[3];", "pointPosition c.vtx[3]", "5 5 5"},
        {"polyCube -n c; xform -r -t 0 1 0 c.vtx[3];", "pointPosition c.vtx[3]", "0.5 1.5 0.5"},
        // The move lives in the tweaks, so history still drives the rest.
        {"polyCube -n c; xform -r -t 0 1 0 c.vtx[3]; setAttr polyCube1.w 3;", "pointPosition c.vtx[3]", "1.5 1.5 0.5"},
        {"polyCube -n c; select c.vtx[1:2];", "xform -q -t", "0.5 -0.5 0.5 -0.5 0.5 0.5"},
        {"polyCube -n c;", "xform -q -ro c.vtx[1]", "!only -translation"},
        {"polyCube -n c; select c.vtx[0:2] c.f[1];", "filterExpand -sm 31", "c.vtx[0] c.vtx[1] c.vtx[2]"},
        {"polyCube -n c; select c.vtx[0:2] c.f[1];", "filterExpand -sm 34", "c.f[1]"},
        {"polyCube -n c; select c.vtx[0:2] c.f[1];", "filterExpand -ex false -sm 31", "c.vtx[0:2]"},
        {"polyCube -n c; select cShape.e[2];", "filterExpand -sm 32 -sm 31", "c.e[2]"},
        {"polyCube -n c; select c;", "filterExpand -sm 12", "c"},
        {"polyCube -n c; select c;", "size(`filterExpand -sm 31`)", "0"},
        {"polyCube -n c;", "filterExpand -sm 34 c.f[*]", "c.f[0] c.f[1] c.f[2] c.f[3] c.f[4] c.f[5]"},
        {"polyCube -n c; setAttr polyCube1.w 4; delete -ch c;", "objExists polyCube1", "0"},
        {"polyCube -n c; setAttr polyCube1.w 4; delete -ch c;", "pointPosition c.vtx[3]", "2 0.5 0.5"},
        {"polyCube -n c; delete -ch c;", "listHistory c", "cShape"},
        {"polyCube -n c; select c.vtx[3]; move -r 0 0 1; delete -ch c;", "pointPosition c.vtx[3]", "0.5 0.5 1.5"},
    };
    for (const Case& c : cases) {
        reset();
        ok(c.setup);
        auto r = run(c.expr);
        std::string want = c.expect;
        if (want[0] == '!') {
            EXPECT_FALSE(r.ok) << c.expr;
            EXPECT_NE(r.error.find(want.substr(1)), std::string::npos) << c.expr << ": " << r.error;
            continue;
        }
        ASSERT_TRUE(r.ok) << c.setup << " | " << c.expr << ": " << r.error;
        EXPECT_EQ(vl2test::show(r.value), want) << c.setup << " | " << c.expr;
    }
}

TEST_F(History, DeleteHistoryBakesAndKeepsWhatOthersUse) {
    // A per-face shading group keeps its groupId; the shared creation node
    // of a second mesh stays.
    ok("polyCube -n c; polyCube -n d; connectAttr -f polyCube1.out dShape.inMesh;"
       "createNode polyTriangulate -n tri; connectAttr polyCube1.out tri.ip; connectAttr -f tri.out cShape.inMesh;"
       "shadingNode -asShader lambert -n red; sets -r true -nss true -em -n redSG; connectAttr red.outColor redSG.surfaceShader;"
       "sets -e -forceElement redSG c.f[0:1];");
    EXPECT_EQ(mesh("cShape").numFaces(), 12);
    ok("delete -ch c;");
    EXPECT_EQ(eval("objExists tri"), "0");
    EXPECT_EQ(eval("objExists polyCube1"), "1");  // still feeds d
    EXPECT_EQ(mesh("cShape").numFaces(), 12);
    EXPECT_EQ(eval("sets -q redSG"), "cShape.f[0:1]");
    // The baked mesh is saved as the shape's own geometry.
    EXPECT_EQ(eval("listConnections -s 1 -d 0 cShape.inMesh"), "");
}

}  // namespace
