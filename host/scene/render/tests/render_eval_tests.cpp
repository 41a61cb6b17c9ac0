// Shading networks and sets, display layers, file textures, motion paths and
// aim constraints, evaluated at the scene's current time.
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMotionPath.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Gives each test a freshly initialised host with an empty scene, plus helpers that run command
// strings and read back their results through the same API the exporters use.
class RenderEval : public ::testing::Test {
protected:
    // Runs before every test, so no test sees nodes left by another; the tests that loop over
    // cases also call newScene for each case.
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
    }
    // Resolves a node by name; if the name does not resolve, the default MObject is returned and
    // the function sets bound to it will fail.
    static MObject node(const std::string& name) {
        MSelectionList l;
        MObject o;
        if (l.add(name.c_str())) l.getDependNode(0, o);
        return o;
    }
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed command is
    // recorded but the calling test keeps going.
    static void run(const std::string& cmd) { ASSERT_TRUE(MGlobal::executeCommand(cmd.c_str())) << cmd; }
    // Reads a numeric plug with getAttr; if the command fails it records a failure and returns 0.
    static double num(const std::string& plug) {
        double v = 0;
        EXPECT_TRUE(MGlobal::executeCommand(("getAttr " + plug).c_str(), v)) << plug;
        return v;
    }
    // Runs a command with a string result, recording a failure and returning an empty string if it
    // fails.
    static std::string str(const std::string& cmd) {
        MString s;
        EXPECT_TRUE(MGlobal::executeCommand(cmd.c_str(), s)) << cmd;
        return s.asChar();
    }
    static MStringArray strs(const std::string& cmd) {
        MStringArray s;
        EXPECT_TRUE(MGlobal::executeCommand(cmd.c_str(), s)) << cmd;
        return s;
    }
    // Lets tests check that a refused command created no nodes, by comparing the count before and
    // after it.
    static size_t nodeCount() { return host::scene::scene().nodes().size(); }
    // Shading group name per face, as the mesh function set reports it.
    static std::vector<std::string> faceShaders(const std::string& shape) {
        // Instance 0 of the shape; idx holds, per face, an index into sets, and -1 (reported as
        // "") for a face in no shading group.
        MFnMesh mesh(node(shape));
        MObjectArray sets;
        MIntArray idx;
        EXPECT_TRUE(mesh.getConnectedShaders(0, sets, idx));
        std::vector<std::string> out;
        for (unsigned i = 0; i < idx.length(); ++i)
            out.push_back(idx[i] < 0 ? "" : MFnDependencyNode(sets[static_cast<unsigned>(idx[i])]).name().asChar());
        return out;
    }
};

TEST_F(RenderEval, LambertShadingGroupWithPerFaceMembership) {
    run("polyCube -n box");
    run("shadingNode -asShader lambert -n red");
    EXPECT_EQ(str("sets -renderable true -noSurfaceShader true -empty -name redSG"), "redSG");
    run("connectAttr -f red.outColor redSG.surfaceShader");
    // f[0:1] names faces 0 and 1; the cube's other four faces stay in initialShadingGroup, where
    // polyCube puts every face.
    run("sets -e -forceElement redSG box.f[0:1]");
    std::vector<std::string> faces = faceShaders("boxShape");
    ASSERT_EQ(faces.size(), 6u);
    EXPECT_EQ(faces[0], "redSG");
    EXPECT_EQ(faces[1], "redSG");
    for (int f = 2; f < 6; ++f) EXPECT_EQ(faces[f], "initialShadingGroup") << f;
    // The whole object moves in with -forceElement, out of the faces' groups.
    run("sets -e -forceElement redSG box");
    for (const std::string& f : faceShaders("boxShape")) EXPECT_EQ(f, "redSG");
    // After the whole object moves in, the set holds the shape itself rather than its earlier face
    // list.
    MStringArray members = strs("sets -q redSG");
    ASSERT_EQ(members.length(), 1u);
    EXPECT_EQ(members[0], "boxShape");
}

TEST_F(RenderEval, SetsFlagCombinations) {
    run("polyCube -n box");
    // One row per sets command: the node type it should make, whether lambert1 feeds its
    // surfaceShader, and whether it joins renderPartition.
    struct Case {
        const char* command;
        const char* type;
        bool defaultShader;  // surfaceShader fed by lambert1
        bool inPartition;
    } cases[] = {
        {"sets -renderable true -noSurfaceShader true -empty -name aSG", "shadingEngine", false, true},
        {"sets -renderable true -empty -name bSG", "shadingEngine", true, true},
        {"sets -renderable false -empty -name plain", "objectSet", false, false},
        {"sets -empty -name plain2 -text \"notes\"", "objectSet", false, false},
    };
    for (const Case& c : cases) {
        std::string name = str(c.command);
        EXPECT_EQ(str("nodeType " + name), c.type) << c.command;
        // Only shading engines have a surfaceShader to check; plain object sets skip this.
        if (std::string(c.type) == "shadingEngine") {
            MStringArray ss = strs("listConnections -s 1 -d 0 " + name + ".surfaceShader");
            EXPECT_EQ(ss.length() == 1 && ss[0] == "lambert1", c.defaultShader) << c.command;
        }
        // Checked for every row: only renderable sets should be linked to renderPartition.
        MStringArray part = strs("listConnections -d 1 -s 0 " + name + ".partition");
        EXPECT_EQ(part.length() == 1 && part[0] == "renderPartition", c.inPartition) << c.command;
        // Every row uses -empty, or names no members, so each new set starts with no members.
        EXPECT_EQ(strs("sets -q " + name).length(), 0u) << c.command;
    }
    EXPECT_EQ(str("getAttr plain2.annotation"), "notes");

    // -add respects the shading partition; -forceElement moves.
    MStatus st = MGlobal::executeCommand("sets -add aSG box");
    // -add is refused because every box face already belongs to initialShadingGroup in the same
    // partition, so face 0 keeps its group.
    EXPECT_FALSE(st);
    EXPECT_EQ(faceShaders("boxShape")[0], "initialShadingGroup");
    run("sets -e -forceElement aSG box.f[3]");
    // Face 3 is now aSG's, so adding it to bSG would put one face in two shading groups and is
    // refused.
    EXPECT_FALSE(MGlobal::executeCommand("sets -add bSG box.f[3]"));
    EXPECT_FALSE(MGlobal::executeCommand("sets -add bSG box.f[4]"));  // still initialShadingGroup's
    std::vector<std::string> faces = faceShaders("boxShape");
    for (int f = 0; f < 6; ++f) EXPECT_EQ(faces[f], f == 3 ? "aSG" : "initialShadingGroup") << f;
    MStringArray initial = strs("sets -q initialShadingGroup");
    ASSERT_EQ(initial.length(), 2u);  // the other faces, as f[0:2] and f[4:5]
    EXPECT_EQ(initial[0], "boxShape.f[0:2]");
    // A mesh that left every group can be added.
    run("polyCube -n lone");
    run("sets -e -remove initialShadingGroup lone");
    run("sets -add bSG lone");
    EXPECT_EQ(faceShaders("loneShape")[0], "bSG");
    // Ordinary sets hold anything, alongside shading groups.
    run("sets -add plain box");
    // -isMember reports through an int result, 1 for a member.
    int member = 0;
    ASSERT_TRUE(MGlobal::executeCommand("sets -isMember plain box", member));
    EXPECT_EQ(member, 1);

    // Failures leave no half-made set behind.
    size_t before = nodeCount();
    // Each command fails on a missing object, a missing set, or a target that is not a set; none
    // may leave a node behind.
    EXPECT_FALSE(MGlobal::executeCommand("sets -renderable true -name cSG noSuchObject"));
    EXPECT_FALSE(MGlobal::executeCommand("sets -e -forceElement noSuchSet box"));
    EXPECT_FALSE(MGlobal::executeCommand("sets -e -forceElement box box"));
    EXPECT_EQ(nodeCount(), before);
}

// Every face stays in at most one shading group whatever order members move in.
TEST_F(RenderEval, ShadingPartitionAfterMembershipEdits) {
    // Worked row: aSG takes f[0:2], then bSG takes f[2:3] away from it, giving AABBII, and
    // initialShadingGroup keeps only f[4:5].
    struct Case {
        const char* edits;
        const char* perFace;       // shading group per face: I initial, A aSG, B bSG, - none
        const char* initialQuery;  // sets -q initialShadingGroup, joined by spaces
    } cases[] = {
        {"sets -e -fe aSG box.f[1]", "IAIIII", "boxShape.f[0] boxShape.f[2:5]"},
        {"sets -e -fe aSG box.f[0:5]", "AAAAAA", ""},
        {"sets -e -fe aSG box; sets -e -fe bSG box.f[2]", "AABAAA", ""},
        {"sets -e -fe aSG box.f[0:2]; sets -e -fe bSG box.f[2:3]", "AABBII", "boxShape.f[4:5]"},
        {"sets -e -fe aSG box.f[0:1]; sets -e -fe aSG box", "AAAAAA", ""},
        {"sets -e -fe aSG box.f[0:1]; sets -e -fe initialShadingGroup box", "IIIIII", "boxShape"},
        {"sets -e -rm initialShadingGroup box.f[4]", "IIII-I", "boxShape.f[0:3] boxShape.f[5]"},
        {"sets -e -fe aSG box.f[1]; sets -e -rm aSG box.f[1]", "I-IIII", "boxShape.f[0] boxShape.f[2:5]"},
        {"sets -e -fe aSG box.f[1:3]; sets -e -rm aSG box.f[2]", "IA-AII", "boxShape.f[0] boxShape.f[4:5]"},
        {"sets -e -rm initialShadingGroup box.f[0:5]", "------", ""},
        {"sets -e -rm initialShadingGroup box", "------", ""},
    };
    for (const Case& c : cases) {
        // The scene is reset for every case, so each row's edits start from the same cube and two
        // empty groups.
        host::scene::scene().newScene();
        run("polyCube -n box");
        run("sets -renderable true -noSurfaceShader true -empty -name aSG");
        run("sets -renderable true -noSurfaceShader true -empty -name bSG");
        // A row's edits are run as one string, so several semicolon-separated commands run in
        // order.
        run(c.edits);
        std::string got;
        for (const std::string& f : faceShaders("boxShape"))
            got += f.empty() ? '-' : f == "aSG" ? 'A' : f == "bSG" ? 'B' : f == "initialShadingGroup" ? 'I' : '?';
        EXPECT_EQ(got, c.perFace) << c.edits;
        std::string q;
        MStringArray members = strs("sets -q initialShadingGroup");
        // Members are joined with single spaces and no trailing space; an empty set gives "".
        for (unsigned i = 0; i < members.length(); ++i) q += (i ? " " : "") + std::string(members[i].asChar());
        EXPECT_EQ(q, c.initialQuery) << c.edits;
    }
}

TEST_F(RenderEval, SetMembershipQueriesAndRefusals) {
    run("polyCube -n box");
    run("sets -renderable true -noSurfaceShader true -empty -name aSG");
    run("sets -e -fe aSG box.f[1:2]");
    struct Case {
        const char* query;
        int expected;
    } cases[] = {
        {"sets -isMember aSG box.f[1]", 1},
        {"sets -isMember aSG box.f[1:2]", 1},
        {"sets -isMember aSG box.f[0:1]", 0},
        {"sets -isMember aSG box", 0},
        {"sets -isMember initialShadingGroup box.f[0]", 1},
        {"sets -isMember initialShadingGroup box.f[2]", 0},
    };
    for (const Case& c : cases) {
        int v = -1;
        ASSERT_TRUE(MGlobal::executeCommand(c.query, v)) << c.query;
        EXPECT_EQ(v, c.expected) << c.query;
    }
    // An ordinary set takes components of several kinds and gives them back one by one.
    run("sets -name picks box.f[0] box.vtx[2:4]");
    run("sets -e -rm picks box.vtx[3]");
    MStringArray picks = strs("sets -q picks");
    std::string all;
    for (unsigned i = 0; i < picks.length(); ++i) all += std::string(picks[i].asChar()) + " ";
    EXPECT_EQ(all, "boxShape.f[0] boxShape.vtx[2] boxShape.vtx[4] ");
    // Lists naming no face of the shape change nothing; huge ranges are cut at the face count.
    EXPECT_FALSE(MGlobal::executeCommand("sets -e -fe aSG box.f[6:9]"));
    // The range is clipped to f[4:5], which join faces 1 and 2 already in aSG.
    run("sets -e -fe aSG box.f[4:2000000000]");
    std::vector<std::string> after = faceShaders("boxShape");
    EXPECT_EQ(after, (std::vector<std::string>{"initialShadingGroup", "aSG", "aSG", "initialShadingGroup", "aSG", "aSG"}));
    // A shape without geometry cannot have its faces split off another group.
    run("createNode mesh -n bare");
    run("sets -e -fe aSG bare");
    // The bare mesh has no faces, so f[0] cannot be split off aSG and aSG keeps the whole shape.
    EXPECT_FALSE(MGlobal::executeCommand("sets -e -fe initialShadingGroup bare.f[0]"));
    MStringArray held = strs("sets -q aSG");  // box faces and the bare shape, unchanged
    ASSERT_EQ(held.length(), 3u);
    EXPECT_EQ(held[0], "boxShape.f[1:2]");
    EXPECT_EQ(held[1], "boxShape.f[4:5]");
    EXPECT_EQ(held[2], "bare");
}

TEST_F(RenderEval, DisplayLayerVisibilityDrivesDrawOverride) {
    run("polyCube -n box");
    run("createDisplayLayer -name hidden box");
    // Joining a layer switches the override on while the layer is still visible.
    EXPECT_EQ(num("box.overrideVisibility"), 1);
    EXPECT_EQ(num("box.overrideEnabled"), 1);
    // Hiding the layer reaches both the transform and its shape.
    run("setAttr hidden.visibility 0");
    EXPECT_EQ(num("box.overrideVisibility"), 0);
    EXPECT_EQ(num("boxShape.overrideVisibility"), 0);
    MStringArray members = strs("editDisplayLayerMembers -q hidden");
    EXPECT_GE(members.length(), 1u);
    // Back to the default layer: no longer driven.
    run("editDisplayLayerMembers defaultLayer box");
    EXPECT_EQ(num("box.overrideVisibility"), 1);
}

TEST_F(RenderEval, FileTextureOutputFollowsGainAndOffset) {
    run("shadingNode -asTexture file -n tex");
    run("shadingNode -asShader lambert -n mat");
    run("connectAttr tex.outColor mat.color");
    // No image (missing file): the default colour, through gain and offset.
    run("setAttr -type \"string\" tex.fileTextureName \"/no/such/image.psd\"");
    run("setAttr tex.colorGain 2 1 1");
    run("setAttr tex.colorOffset 0 0.1 0");
    // With no image the default colour is used: red 0.5 times gain 2 plus offset 0 gives 1.0,
    // green 0.5 plus offset 0.1 gives 0.6, and blue 0.5 reaches the lambert's colour.
    EXPECT_NEAR(num("tex.outColorR"), 1.0, 1e-6);
    EXPECT_NEAR(num("tex.outColorG"), 0.6, 1e-6);
    EXPECT_NEAR(num("mat.colorB"), 0.5, 1e-6);
    run("setAttr tex.invert 1");
    run("setAttr tex.defaultColor 0.25 0.25 0.25");
    // Inverting the new default 0.25 gives 0.75, times gain 2 gives 1.5.
    EXPECT_NEAR(num("mat.colorR"), 1.5, 1e-6);
    EXPECT_NEAR(num("tex.outAlpha"), 0.0, 1e-6);
}

TEST_F(RenderEval, MotionPathPlacesTheObjectAlongAStraightCurve) {
    // A straight curve whose parameter runs unevenly: CVs at x = 0, 2, 10.
    run("curve -d 1 -p 0 0 0 -p 2 0 0 -p 10 0 0 -n path");
    struct Case {
        bool fraction;
        // In parameter mode frames 1 to 11 map to parameter 0 to 2, so frame 6 is parameter 1 at x
        // = 2; in fraction mode frame 6 is half of length 10, x = 5, and frame 3.5 a quarter, x =
        // 2.5.
        double frame, x;
    } cases[] = {
        {false, 1, 0}, {false, 6, 2}, {false, 11, 10},  // parameter 0..2
        {true, 6, 5}, {true, 3.5, 2.5},                  // half / quarter of the length
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        run("curve -d 1 -p 0 0 0 -p 2 0 0 -p 10 0 0 -n path");
        run("spaceLocator -n rider");
        // pathAnimation returns the motion path node's name, used below to follow the connections
        // and bind the function set.
        std::string mp = str(std::string("pathAnimation -c path -su 1 -eu 11 -fm ") + (c.fraction ? "true" : "false") +
                             " rider");
        run("currentTime " + std::to_string(c.frame));
        EXPECT_NEAR(num("rider.translateX"), c.x, 1e-6) << "fraction " << c.fraction << " frame " << c.frame;
        EXPECT_NEAR(num("rider.translateY"), 0, 1e-9);
        // The channels come through adders fed by the path, as the exporters expect.
        MStringArray src = strs("listConnections -s 1 -d 0 rider.translateX");
        ASSERT_EQ(src.length(), 1u);
        EXPECT_EQ(str("nodeType " + std::string(src[0].asChar())), "addDoubleLinear");
        // The adder's first input comes from the motion path node itself.
        EXPECT_EQ(strs("listConnections -s 1 -d 0 " + std::string(src[0].asChar()) + ".input1")[0], MString(mp.c_str()));
        MFnMotionPath fn(node(mp));
        MDagPath curve;
        ASSERT_TRUE(fn.pathObject(curve));
        EXPECT_EQ(curve.partialPathName(), "pathShape");
        EXPECT_EQ(fn.isFractionMode(), c.fraction);
        // Start frame 1 is kept in film units, 24 per second, so it equals 1/24 seconds.
        EXPECT_NEAR(fn.uTimeStart().as(MTime::kSeconds), 1.0 / 24.0, 1e-9);
        EXPECT_EQ(fn.uTimeStart().unit(), MTime::kFilm);
        EXPECT_NEAR(fn.uTimeEnd().as(MTime::kFilm), 11.0, 1e-9);
    }
}

TEST_F(RenderEval, MotionPathFollowTurnsTheFrontAxisAlongThePath) {
    // The path runs along +z, so frame 6, halfway between 1 and 11, is at z = 5.
    run("curve -d 1 -p 0 0 0 -p 0 0 10 -n path");
    run("spaceLocator -n rider");
    std::string mp = str("pathAnimation -c path -f true -fa x -ua y -su 1 -eu 11 rider");
    run("currentTime 6");
    EXPECT_NEAR(num("rider.translateZ"), 5, 1e-6);
    // x turned onto +z: -90 degrees about y.
    EXPECT_NEAR(num("rider.rotateY"), -90, 1e-6);
    EXPECT_NEAR(num("rider.rotateX"), 0, 1e-6);
    MFnMotionPath fn(node(mp));
    EXPECT_TRUE(fn.follow());
    EXPECT_EQ(fn.followAxis(), MFnMotionPath::kXaxis);
    EXPECT_EQ(fn.upAxis(), MFnMotionPath::kYaxis);
    // A twist about the front axis shows in the rotation.
    run("setAttr " + mp + ".frontTwist 30");
    // The twist leaves the heading unchanged and shows up only in rotateX.
    EXPECT_NEAR(num("rider.rotateY"), -90, 1e-6);
    EXPECT_NEAR(num("rider.rotateX"), 30, 1e-6);

    // Each command is refused without adding nodes; the last fails because rider was already given
    // a path above.
    const char* bad[] = {
        "pathAnimation -c rider rider",         // not a curve
        "pathAnimation -c path -fa q rider",    // no such axis
        "pathAnimation -c path -fa y -ua y rider",
        "pathAnimation -c path -su 10 -eu 2 rider",
        "pathAnimation -c path rider",          // already on a path
    };
    for (const char* cmd : bad) {
        size_t before = nodeCount();
        EXPECT_FALSE(MGlobal::executeCommand(cmd)) << cmd;
        EXPECT_EQ(nodeCount(), before) << cmd;
    }
}

TEST_F(RenderEval, AimConstraintTurnsTheAimVectorOntoTheTargets) {
    struct Case {
        // Expected rotations in degrees; the third row uses both targets with equal weights, so
        // the aim is at their mean.
        const char* targets;  // translations of a, b (b unused when weight 0)
        double ax, ay, az, bx, by, bz, weightB;
        double rx, ry, rz;
    } cases[] = {
        {"a", 0, 0, -10, 0, 0, 0, 0, 0, 90, 0},    // x onto -z: +90 about y
        {"a", 10, 10, 0, 0, 0, 0, 0, 0, 0, 45},    // x onto (1,1,0): +45 about z
        {"a b", 10, 0, 0, 0, 0, -10, 1, 0, 45, 0}, // the weighted mean (5,0,-5)
    };
    for (const Case& c : cases) {
        host::scene::scene().newScene();
        run("spaceLocator -n a");
        run("spaceLocator -n b");
        run("spaceLocator -n obj");
        run("setAttr a.translate " + std::to_string(c.ax) + " " + std::to_string(c.ay) + " " + std::to_string(c.az));
        run("setAttr b.translate " + std::to_string(c.bx) + " " + std::to_string(c.by) + " " + std::to_string(c.bz));
        // Each case is a fresh scene, so the new constraint is always the first on obj and named
        // obj_aimConstraint1.
        MStringArray con = strs(std::string("aimConstraint ") + c.targets + " obj");
        ASSERT_EQ(con.length(), 1u);
        EXPECT_EQ(con[0], "obj_aimConstraint1");
        EXPECT_NEAR(num("obj.rotateX"), c.rx, 1e-6) << c.targets << " case ry " << c.ry;
        EXPECT_NEAR(num("obj.rotateY"), c.ry, 1e-6) << c.targets << " case ry " << c.ry;
        EXPECT_NEAR(num("obj.rotateZ"), c.rz, 1e-6) << c.targets << " case ry " << c.ry;
    }
    // Re-evaluated when the target moves, and a weight can drop a target.
    run("setAttr b.translate 0 0 -10");
    run("setAttr obj_aimConstraint1.bW1 0");
    EXPECT_NEAR(num("obj.rotateY"), 0, 1e-6);
    // A target whose weight is 0 stays in the target list.
    MStringArray tl = strs("aimConstraint -q -tl obj");
    ASSERT_EQ(tl.length(), 2u);
    EXPECT_EQ(tl[1], "b");
    size_t before = nodeCount();
    // Refused for naming no target and for an unknown world-up type.
    EXPECT_FALSE(MGlobal::executeCommand("aimConstraint obj"));
    EXPECT_FALSE(MGlobal::executeCommand("aimConstraint -wut sideways a b"));
    run("spaceLocator -n driven");
    run("connectAttr a.rotate driven.rotate");
    before = nodeCount();
    EXPECT_FALSE(MGlobal::executeCommand("aimConstraint b driven"));  // its rotation is taken
    EXPECT_EQ(nodeCount(), before);
}

TEST_F(RenderEval, LookAtAimsACameraAndMeasuresTheDistance) {
    MStringArray cam = strs("camera");
    run("spaceLocator -n target");
    run("setAttr target.translate 10 0 0");
    // The lookAt node sits under camera1, and the connections below feed it the target's and the
    // camera's positions and return rotations to the camera.
    run("createNode lookAt -n aim -p camera1");
    run("setAttr aim.aimVector 0 0 -1");
    run("connectAttr target.translate aim.target[0].targetTranslate");
    run("connectAttr target.parentMatrix[0] aim.target[0].targetParentMatrix");
    run("connectAttr camera1.translate aim.constraintTranslate");
    run("connectAttr camera1.parentInverseMatrix[0] aim.constraintParentInverseMatrix");
    for (const char* ch : {"X", "Y", "Z"})
        run(std::string("connectAttr aim.constraintRotate") + ch + " camera1.rotate" + ch);
    // A distance of 10 to the target at x = 10 means the camera sits at the origin.
    EXPECT_NEAR(num("camera1.rotateY"), -90, 1e-6);  // -z onto +x
    EXPECT_NEAR(num("aim.distanceBetween"), 10, 1e-9);
    // Twist turns the camera about its view axis: still looking along +x, up now along z.
    run("setAttr aim.twist 90");
    MFnCamera fn(node("cameraShape1"));
    MVector view = fn.viewDirection(MSpace::kWorld), up = fn.upDirection(MSpace::kWorld);
    EXPECT_NEAR(view.x, 1, 1e-9);
    // Only the size of up.z is checked, so either twist direction passes.
    EXPECT_NEAR(std::abs(up.z), 1, 1e-9);
    EXPECT_NEAR(up.y, 0, 1e-9);
}

// The tile importer's material set-up, command for command.
TEST_F(RenderEval, LayeredTextureMaterialAsTheTileImporterBuildsIt) {
    run("polyPlane -n tile");
    // hyperShade returns the names of the nodes it made; the first is taken as the texture.
    MStringArray made = strs("hyperShade -createNode \"PSDTextureNode\" \"hyperShadePanel1HyperShadeEd\";");
    ASSERT_GE(made.length(), 1u);
    std::string x = made[0].asChar();
    EXPECT_EQ(str("nodeType " + x), "PSDTextureNode");
    // An unnamed lambert gets a generated name, and the shading group's name is built from it with
    // SG appended.
    std::string m = str("shadingNode -asShader lambert");
    std::string e = str("sets -renderable true -noSurfaceShader true -empty -name " + m + "SG");
    EXPECT_EQ(e, m + "SG");
    run("connectAttr -f " + m + ".outColor " + e + ".surfaceShader");
    run("connectAttr " + x + ".outColor " + m + ".color");
    run("setAttr " + x + ".resolution 256");
    run("setAttr -type \"string\" " + x + ".fileTextureName \"tiles/rock.psd\"");
    run("sets -edit -forceElement " + e + " tileShape");
    // Follows the lambert's colour input back to its source and reads that node's file name.
    EXPECT_EQ(str("getAttr " + str("listConnections " + m + ".color") + ".fileTextureName"), "tiles/rock.psd");
    EXPECT_EQ(num(x + ".resolution"), 256);
    EXPECT_NEAR(num(x + ".colorGainR"), 1.0, 1e-12);  // what the model exporter reads off the texture
    EXPECT_EQ(str("listConnections " + m + ".outColor"), e);
    for (const std::string& f : faceShaders("tileShape")) EXPECT_EQ(f, e);
    // Refused: an unknown node type, a lambert requested as a texture, and shadingNode with no -as
    // flag.
    EXPECT_FALSE(MGlobal::executeCommand("hyperShade -createNode \"noSuchType\" \"hyperShadePanel1HyperShadeEd\""));
    EXPECT_FALSE(MGlobal::executeCommand("shadingNode -asTexture lambert"));
    EXPECT_FALSE(MGlobal::executeCommand("shadingNode lambert"));
}

}  // namespace
