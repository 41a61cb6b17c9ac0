// skinCluster: a box bound to two joints as scene files store it, at the
// bind pose and bent, with each skinning method and weight normalisation.
#include "poly_fixture.h"

namespace {

// The cube (object y in -0.5 .. 0.5) placed 1 up and bound there
// (geomMatrix), joint1 at the origin and joint2 1 above it, bound where they
// stand. The top vertices (2 3 4 5) follow joint2 alone; the bottom ones
// (0 1 6 7) are shared half and half, weights written in the file's compact
// per-row form.
std::string riggedBox() {
    std::string file = kCubeFile;
    file += R"(setAttr ".io" yes;
createNode mesh -n "boxSkinned" -p "box";
createNode joint -n "joint1";
createNode joint -n "joint2" -p "joint1";
	setAttr ".t" -type "double3" 0 1 0 ;
createNode skinCluster -n "skinCluster1";
	setAttr -s 8 ".wl";
	setAttr ".wl[0].w[0:1]" 0.5 0.5;
	setAttr ".wl[1].w[0:1]" 0.5 0.5;
	setAttr ".wl[2:5].w"
		1 1 1
		1 1 1
		1 1 1
		1 1 1;
	setAttr ".wl[6].w[0:1]" 0.5 0.5;
	setAttr ".wl[7].w[0:1]" 0.5 0.5;
	setAttr -s 2 ".pm";
	setAttr ".pm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
	setAttr ".pm[1]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 -1 0 1;
	setAttr ".gm" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 1 0 1;
connectAttr "boxShape.w" "skinCluster1.ip[0].ig";
connectAttr "skinCluster1.og[0]" "boxSkinned.i";
connectAttr "joint1.wm" "skinCluster1.ma[0]";
connectAttr "joint2.wm" "skinCluster1.ma[1]";
)";
    return file + "setAttr box.t 0 1 0;\n";
}

TEST_F(Poly, SkinClusterAtBindPoseGivesItsInputUnchanged) {
    ok(riggedBox());
    const Mesh& in = mesh("boxShape");
    std::vector<Vec3f> rest = in.points();
    const Mesh& m = mesh("boxSkinned");
    ASSERT_EQ(m.numVertices(), 8);
    for (int v = 0; v < 8; ++v)
        expectNear(m.points()[size_t(v)], rest[size_t(v)].x, rest[size_t(v)].y, rest[size_t(v)].z,
                   "vertex " + std::to_string(v));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Moving the whole rig keeps it at rest relative to its joints: joint1
    // carries joint2, the points follow both by the same move.
    ok("setAttr joint1.t 0 0 2;");
    expectNear(mesh("boxSkinned").points()[2], -0.5, 0.5, 2.5, "rig moved");
    expectNear(mesh("boxSkinned").points()[0], -0.5, -0.5, 2.5, "rig moved, shared vertex");
}

TEST_F(Poly, SkinClusterBentPoseByMethod) {
    // joint2 turns a quarter about z. Vertex 2 (world -0.5 1.5 0.5) turns
    // with it about (0 1 0) to world (-0.5 0.5 0.5), object one lower.
    // Vertex 0 (world -0.5 0.5 0.5, relative to joint2 -0.5 -0.5) is half
    // at rest and half turned to world (0.5 0.5 0.5): linear blending takes
    // the middle, (0 0.5 0.5); dual quaternions turn it by half the angle
    // about joint2, keeping its distance 0.7071 from it: world
    // (0, 1 - 0.7071, 0.5); weight blended at 0.5 lies midway.
    struct Case {
        const char* setup;
        double v0y, v0z, v2y;
    } cases[] = {
        {"setAttr skinCluster1.skinningMethod 0;", -0.5, 0.5, -0.5},
        {"setAttr skinCluster1.skinningMethod 1;", -0.70710678, 0.5, -0.5},
        {"setAttr skinCluster1.skinningMethod 2; setAttr skinCluster1.bw[0] 0.5;", -0.60355339, 0.5, -0.5},
        // Stored weights of 0.25 and 0.25: post normalisation makes them a
        // half each; used as stored they pull the point halfway to the
        // world origin.
        {"setAttr skinCluster1.wl[0].w[0:1] 0.25 0.25; setAttr skinCluster1.nw 2;", -0.5, 0.5, -0.5},
        {"setAttr skinCluster1.wl[0].w[0:1] 0.25 0.25; setAttr skinCluster1.nw 1;", -0.75, 0.25, -0.5},
        // Half the envelope: half of each move.
        {"setAttr skinCluster1.envelope 0.5;", -0.5, 0.5, 0.0},
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        ok(riggedBox());
        ok("setAttr joint2.rz 90;");
        ok(c.setup);
        const Mesh& m = mesh("boxSkinned");
        ASSERT_EQ(m.numVertices(), 8);
        double half = std::string(c.setup).find("envelope") != std::string::npos ? 0.5 : 1.0;
        expectNear(m.points()[2], -0.5, c.v2y, 0.5, std::string("vertex 2: ") + c.setup);
        expectNear(m.points()[0], -0.5 + half * 0.5, c.v0y, c.v0z, std::string("vertex 0: ") + c.setup);
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Poly, SkinClusterWithoutJointsSaysSoAndHandsItsInputOn) {
    ok(kCubeFile);
    ok(R"(setAttr boxShape.io yes;
createNode mesh -n boxSkinned -p box;
createNode skinCluster -n skinCluster1;
setAttr skinCluster1.wl[0].w[3] 1;
connectAttr boxShape.worldMesh[0] skinCluster1.input[0].inputGeometry;
connectAttr skinCluster1.outputGeometry[0] boxSkinned.inMesh;
)");
    const Mesh& m = mesh("boxSkinned");
    ASSERT_EQ(m.numVertices(), 8);
    expectNear(m.points()[0], -0.5, -0.5, 0.5, "vertex 0");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("skinCluster1"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("no joint"), std::string::npos) << warnings[0];
}

}  // namespace
