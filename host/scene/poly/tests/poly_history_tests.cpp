// History and deformer evaluation: deformer chains and modifier nodes.
#include "poly_fixture.h"

namespace {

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
    // The skin is not evaluated: the shape is at bind pose, and the user is told once.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Mesh boxShape: deformer skinCluster1 of type skinCluster is not evaluated; its input "
                               "geometry is handed on unchanged."),
              std::string::npos)
        << warnings[0];
    // The tweak's envelope scales its offsets.
    ok("setAttr tweak1.envelope 0.5");
    expectNear(mesh("boxShape").points()[2], -0.5, 0.5, 1.0, "half envelope");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Poly, BlendShapeAndClusterFromAFileDeformTheMesh) {
    // The layout files have: the stored shape ("Orig"), a blendShape on the
    // whole mesh with its stored target, then a cluster on vertex 3 whose
    // handle has moved 1 up since it was bound (bindPreMatrix is the inverse
    // of its place then), at half weight.
    std::string file = kCubeFile;
    file += R"(setAttr ".io" yes;
createNode mesh -n "boxShapeDef" -p "box";
createNode transform -n "cluster1Handle";
	setAttr ".t" -type "double3" 0 2 0 ;
createNode clusterHandle -n "cluster1HandleShape" -p "cluster1Handle";
createNode blendShape -n "blendShape1";
	setAttr ".w[0]"  0.5;
	setAttr ".it[0].itg[0].iti[6000].ipt" -type "pointArray" 2 0 1 0 1 1 0 0 1 ;
	setAttr ".it[0].itg[0].iti[6000].ict" -type "componentList" 1 "vtx[2:3]";
createNode groupId -n "groupId1";
createNode groupParts -n "groupParts1";
	setAttr ".ic" -type "componentList" 1 "vtx[*]";
createNode cluster -n "cluster1";
	setAttr ".wl[0].w[3]"  0.5;
	setAttr ".gm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
	setAttr ".pm" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 -1 0 1;
createNode groupId -n "groupId2";
createNode groupParts -n "groupParts2";
	setAttr ".ic" -type "componentList" 1 "vtx[3]";
connectAttr "boxShape.w" "groupParts1.ig";
connectAttr "groupId1.id" "groupParts1.gi";
connectAttr "groupParts1.og" "blendShape1.ip[0].ig";
connectAttr "groupId1.id" "blendShape1.ip[0].gi";
connectAttr "blendShape1.og[0]" "groupParts2.ig";
connectAttr "groupId2.id" "groupParts2.gi";
connectAttr "groupParts2.og" "cluster1.ip[0].ig";
connectAttr "groupId2.id" "cluster1.ip[0].gi";
connectAttr "cluster1Handle.wm" "cluster1.ma";
connectAttr "cluster1HandleShape.x" "cluster1.x";
connectAttr "cluster1.og[0]" "boxShapeDef.i";
)";
    host::files::MaReadResult r = host::files::readMayaAsciiText(file, "blend.ma");
    ASSERT_TRUE(r.ok) << r.error;
    Mesh m = mesh("boxShapeDef");
    ASSERT_EQ(m.numVertices(), 8);
    // Blend at .5: vertex 2 up .5, vertex 3 out .5 in x; the cluster then
    // lifts vertex 3 by half of 1; vertex 2 is not in the cluster's set.
    expectNear(m.points()[2], -0.5, 1.0, 0.5, "vertex 2");
    expectNear(m.points()[3], 1.0, 1.0, 0.5, "vertex 3");
    expectNear(m.points()[0], -0.5, -0.5, 0.5, "vertex 0");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Both follow their inputs: the handle and the weight.
    ok("setAttr cluster1Handle.ty 1; setAttr blendShape1.w[0] 1;");
    Mesh back = mesh("boxShapeDef");
    expectNear(back.points()[3], 1.5, 0.5, 0.5, "handle at its bind place, full blend");
    ok("setAttr cluster1.envelope 0.5; setAttr cluster1Handle.rz 90; setAttr blendShape1.w[0] 0;");
    // Into the bound handle's space (.5 -.5), a quarter turn (.5 .5), out
    // through the handle 1 up (.5 1.5); at weight .5 * .5 a quarter of the way.
    expectNear(mesh("boxShapeDef").points()[3], 0.5, 0.75, 0.5, "turned handle");
    // A relative cluster is not evaluated: the mesh at rest, and the user is told.
    ok("setAttr cluster1.relative 1;");
    expectNear(mesh("boxShapeDef").points()[3], 0.5, 0.5, 0.5, "relative");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Mesh boxShapeDef: deformer cluster1 of type cluster is not evaluated"), std::string::npos)
        << warnings[0];
}

TEST_F(Poly, UnknownHistoryKeepsStoredDataAndWarnsOnce) {
    // Loading tolerates unknown types, as scene files need.
    host::scene::setCreateUnknownNodes(true);
    auto r = run("createNode polyRetopo -n retopo1; addAttr -ln output -dt \"mesh\" retopo1;");
    host::scene::setCreateUnknownNodes(false);
    ASSERT_TRUE(r.ok) << r.error;
    std::string file = kCubeFile;
    // A component node between them hands on what it gets: the retopology node is named.
    ok(file + "createNode groupParts -n gp; connectAttr retopo1.output gp.inputGeometry;"
              "connectAttr gp.outputGeometry boxShape.inMesh;\n");
    warnings.clear();
    EXPECT_EQ(mesh("boxShape").numVertices(), 8);
    ok("setAttr box.tx 1");
    EXPECT_EQ(mesh("boxShape").numFaces(), 6);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("polyRetopo"), std::string::npos) << warnings[0];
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
        {"1 " + vtx(centre), 8, 8, 1, {8}, 4},          // its edges go and the four faces become one
        {"1 " + vtx(corner), 8, 11, 4, {3, 4, 4, 4}, 3.5},  // of two edges: it dissolves into one
        {"1 " + vtx(side), 6, 7, 2, {4, 4}, 2},           // on the border with three: its faces go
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

// Meshes a modelling node could not edit in place, as scene files give
// them: whatever goes, a consistent mesh is left. Vertices 0-3 make a fin
// folded back on itself (the face runs 0 1 2 3 2 1: vertex 1 has two edges
// but the face passes it twice), 4-6 a triangle apart.
TEST_F(Poly, DeleteComponentOnFacesThatRepeatAVertex) {
    const std::string fin = R"(createNode transform -n "fin";
createNode mesh -n "finShape" -p "fin";
	setAttr -s 7 ".vt[0:6]"  0 0 0 1 0 0 1 0 1 0 0 1 3 0 0 4 0 0 3 0 1;
	setAttr -s 6 ".ed[0:5]"  0 1 0 1 2 0 2 3 0 4 5 0 5 6 0 6 4 0;
	setAttr -s 2 ".fc[0:1]" -type "polyFaces" f 6 0 1 2 -3 -2 -1 f 3 3 4 5;
createNode deleteComponent -n dc;
connectAttr finShape.outMesh dc.inputGeometry;
createNode transform -n o; createNode mesh -n oShape -p o; connectAttr dc.outputGeometry oShape.inMesh;
)";
    struct Case {
        const char* components;
        int vertices, edges, faces;
        const char* warns;  // a warning holding this, or none
    } cases[] = {
        // Vertex 1 cannot dissolve: it takes its face, the triangle stays.
        {"1 \"vtx[1]\"", 3, 3, 1, nullptr},
        // Vertex 2 (the face passes it twice too) likewise.
        {"1 \"vtx[2]\"", 3, 3, 1, nullptr},
        // The fin's edges each lie twice on one face: kept, with a warning.
        {"1 \"e[1]\"", 7, 6, 2, "edge 1 is not between two faces and is kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        host::scene::scene().newScene();
        warnings.clear();
        ok(fin + "setAttr dc.dc -type componentList " + c.components + ";");
        const Mesh& m = mesh("oShape");
        std::string err;
        EXPECT_TRUE(m.validate(&err)) << err;
        EXPECT_EQ(m.numVertices(), c.vertices);
        EXPECT_EQ(m.numEdges(), c.edges);
        EXPECT_EQ(m.numFaces(), c.faces);
        if (c.faces == 1) {
            EXPECT_EQ(m.faceCount(0), 3);
        }
        bool named = !c.warns;
        for (const std::string& w : warnings) named = named || w.find(c.warns) != std::string::npos;
        EXPECT_TRUE(named) << (warnings.empty() ? std::string("no warning") : warnings.front());
        if (!c.warns) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
    }
}

// Faces joined edge after edge when faces are deleted too: a strip of four
// quads whose second is turned over, f[3] and the edges between the first
// three deleted in one node. The three join into one face of eight corners
// wound as the first one is, every corner keeping its UV.
TEST_F(Poly, DeleteComponentJoinsAStripWoundBothWays) {
    ok("polyPlane -w 4 -h 1 -sx 4 -sy 1 -n p; createNode polyNormal -n flip; setAttr flip.nm 0;"
       "setAttr flip.ics -type componentList 1 \"f[1]\"; connectAttr -f polyPlane1.output flip.ip;"
       "createNode transform -n f; createNode mesh -n fShape -p f; connectAttr flip.output fShape.inMesh;");
    const Mesh before = mesh("fShape");
    ASSERT_LT(before.faceNormal(1).y, -0.99);
    auto between = [&](int fa, int fb) {
        for (int e = 0; e < before.numEdges(); ++e)
            if (before.edgeFaces(e) == std::vector<int>{fa, fb}) return e;
        return -1;
    };
    const int e01 = between(0, 1), e12 = between(1, 2);
    ASSERT_TRUE(e01 >= 0 && e12 >= 0);
    ok("createNode deleteComponent -n dc; setAttr dc.dc -type componentList 3 \"f[3]\" \"e[" + std::to_string(e01) +
       "]\" \"e[" + std::to_string(e12) + "]\"; connectAttr flip.output dc.inputGeometry;"
       "connectAttr -f dc.outputGeometry pShape.inMesh;");
    const Mesh& m = mesh("pShape");
    std::string err;
    ASSERT_TRUE(m.validate(&err)) << err;
    ASSERT_EQ(m.numFaces(), 1);
    EXPECT_EQ(m.faceCount(0), 8);
    EXPECT_EQ(m.numVertices(), 8);
    EXPECT_EQ(m.numEdges(), 8);
    EXPECT_GT(m.faceNormal(0).y, 0.99);
    EXPECT_NEAR(m.faceArea(0), 3, 1e-9);
    // Each corner's UV is the one its point had on the plane (one UV per point there).
    for (int i = 0; i < 8; ++i) {
        const Vec3f q = m.points()[size_t(m.faceVertex(0, i))];
        const int id = m.uvId(0, m.faceOffset(0) + i);
        ASSERT_GE(id, 0);
        EXPECT_NEAR(m.uvSet(0).u[size_t(id)], (q.x + 2) / 4, 1e-6) << "corner " << i;
        EXPECT_NEAR(m.uvSet(0).v[size_t(id)], 0.5 - q.z, 1e-6) << "corner " << i;
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Deleting inside a 3 x 3 plane (vertices row by row, 4 to a row; faces
// likewise, 3 to a row): what goes, what is left numbered how, and where a
// later f[...] lands.
TEST_F(Poly, DeleteComponentInsideKeepsTheRestInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> edges;  // edges named by their ends, deleted in one node
        std::vector<int> vertices;               // then vertices, one node each
        int verts, edgeCount, faces;
        std::vector<int> goneVerts;   // input vertices that went
        std::vector<int> keptFaces;   // input face now at each number (-1: the merged one)
        int mergedCorners;
    } cases[] = {
        // Vertex 5 (four edges) goes with its edges; faces 0 1 3 4 become face 0.
        {"inner vertex", {}, {5}, 15, 20, 6, {5}, {-1, 2, 5, 6, 7, 8}, 8},
        // Edge 1-5 joins faces 0 and 1; vertex 1, left between two edges, stays.
        {"edge", {{1, 5}}, {}, 16, 23, 8, {}, {-1, 2, 3, 4, 5, 6, 7, 8}, 6},
        // ... and deleting vertex 1 afterwards dissolves it.
        {"edge then its winged end", {{1, 5}}, {1}, 15, 22, 8, {1}, {-1, 2, 3, 4, 5, 6, 7, 8}, 5},
        // Two edges of one face: faces 0 1 4 become face 0; vertex 5 keeps two edges and stays.
        {"two edges", {{1, 5}, {5, 6}}, {}, 16, 22, 7, {}, {-1, 2, 3, 5, 6, 7, 8}, 8},
        // Edges 1-5 and 2-6 leave vertices 1 and 2 on two edges each; vtx[1]
        // dissolves 1, after which 2 is vertex 1, so vtx[1] again dissolves it.
        {"two winged ends, each vtx[1] in turn", {{1, 5}, {2, 6}}, {1, 1}, 14, 20, 7, {1, 2}, {-1, 3, 4, 5, 6, 7, 8}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::scene::scene().newScene();
        ok("polyPlane -w 3 -h 3 -sx 3 -sy 3 -n p");
        const Mesh before = mesh("pShape");
        std::string last = "polyPlane1.output";
        int k = 0;
        auto node = [&](const std::string& items) {
            const std::string nm = "dc" + std::to_string(k++);
            ok("createNode deleteComponent -n " + nm + "; setAttr " + nm + ".dc -type componentList " + items +
               "; connectAttr " + last + " " + nm + ".inputGeometry;");
            last = nm + ".outputGeometry";
        };
        if (!c.edges.empty()) {
            std::string items = std::to_string(c.edges.size());
            for (auto [a, b] : c.edges) {
                int found = -1;
                for (int e = 0; e < before.numEdges(); ++e)
                    if ((before.edge(e).v0 == a && before.edge(e).v1 == b) || (before.edge(e).v0 == b && before.edge(e).v1 == a))
                        found = e;
                ASSERT_GE(found, 0);
                items += " \"e[" + std::to_string(found) + "]\"";
            }
            node(items);
        }
        for (int v : c.vertices) node("1 \"vtx[" + std::to_string(v) + "]\"");
        ok("connectAttr -f " + last + " pShape.inMesh;");
        const Mesh& m = mesh("pShape");
        std::string err;
        EXPECT_TRUE(m.validate(&err)) << err;
        EXPECT_EQ(m.numVertices(), c.verts);
        EXPECT_EQ(m.numEdges(), c.edgeCount);
        ASSERT_EQ(m.numFaces(), c.faces);
        // The vertices left keep their order.
        std::vector<int> kept;
        for (int v = 0; v < before.numVertices(); ++v)
            if (std::find(c.goneVerts.begin(), c.goneVerts.end(), v) == c.goneVerts.end()) kept.push_back(v);
        ASSERT_EQ(int(kept.size()), m.numVertices());
        for (size_t v = 0; v < kept.size(); ++v)
            EXPECT_LT((m.points()[v].d() - before.points()[size_t(kept[v])].d()).length(), 1e-9) << "vertex " << v;
        double area = 0;
        for (int f = 0; f < m.numFaces(); ++f) {
            area += m.faceArea(f);
            EXPECT_GT(m.faceNormal(f).y, 0.99) << "face " << f;
            const int was = c.keptFaces[size_t(f)];
            if (was < 0) {
                EXPECT_EQ(m.faceCount(f), c.mergedCorners) << "face " << f;
                continue;
            }
            // f[...] on the output lands on the input face that now has its number.
            std::vector<Vec3> got, want;
            for (int v : faceVerts(m, f)) got.push_back(m.points()[size_t(v)].d());
            for (int v : faceVerts(before, was)) want.push_back(before.points()[size_t(v)].d());
            ASSERT_EQ(got.size(), want.size()) << "face " << f;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_LT((got[i] - want[i]).length(), 1e-9) << "face " << f << " corner " << i;
        }
        EXPECT_NEAR(area, 9.0, 1e-9);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Two faces meeting along two edges through a vertex only those edges use:
// deleting one of them takes that vertex and the other edge too, and the
// faces become one.
TEST_F(Poly, DeletingAnEdgeOfASharedPathJoinsTheFacesAlongAllOfIt) {
    ok(R"(createNode transform -n two;
createNode mesh -n twoOrig -p two;
	setAttr ".io" yes;
	setAttr -s 7 ".vt[0:6]"  0 0 0 1 0 0 2 0 0 2 0 -2 1 0 -2 0 0 -2 1 0 -1;
	setAttr -s 8 ".ed[0:7]"  0 1 0 1 2 0 2 3 0 3 4 0 4 5 0 5 0 0 1 6 0 6 4 0;
	setAttr -s 2 -ch 10 ".fc[0:1]" -type "polyFaces" f 5 0 6 7 4 5 f 5 1 2 3 -8 -7;
createNode mesh -n twoShape -p two;
createNode deleteComponent -n dc;
setAttr dc.dc -type componentList 1 "e[7]";
connectAttr twoOrig.worldMesh[0] dc.inputGeometry;
connectAttr dc.outputGeometry twoShape.inMesh;
)");
    const Mesh& m = mesh("twoShape");
    ASSERT_EQ(m.numFaces(), 1);
    EXPECT_EQ(m.faceCount(0), 6);
    EXPECT_EQ(m.numVertices(), 6) << "vertex 6 goes";
    EXPECT_EQ(m.numEdges(), 6);
    std::string err;
    EXPECT_TRUE(m.validate(&err)) << err;
    EXPECT_NEAR(m.faceArea(0), 4.0, 1e-9);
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

}  // namespace
