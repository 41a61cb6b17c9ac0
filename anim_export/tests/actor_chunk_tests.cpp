// Leaders, followers and cameras of the cinematic file, read back with the
// inspector's reader.
#include "anim_test_support.h"

#include <cmath>

namespace {

using namespace animtest;

// A degree 3 curve along x from 0 to 30 with knots 0 0 0 1 1 1, so it has one non-zero knot
// interval; motion path tests attach to it by the name flightPath.
const char* const kPath =
    "curve -d 3 -p 0 0 0 -p 10 0 0 -p 20 0 0 -p 30 0 0 -k 0 -k 0 -k 0 -k 1 -k 1 -k 1 -n flightPath;";

// The value goes between double quotes unescaped, so callers escape inner quotes for MEL, as
// red1's sobName below does to store Red "One".
std::string tag(const std::string& node, const std::string& attr, const std::string& value) {
    return "addAttr -ln " + attr + " -dt \"string\" " + node + "; setAttr -type \"string\" " + node + "." + attr +
           " \"" + value + "\";";
}

class Actors : public AnimWriterTest {
protected:
    // Looks in chunk NIS /<chunk> for the first item of the list field whose key field equals
    // name. It returns null when the chunk or such an item is missing.
    const Value* record(const ChunkFile& f, const char* chunk, const char* list, const std::string& name,
                        const char* key = "name") {
        const Chunk* c = f.find(std::string("NIS /") + chunk);
        if (!c) return nullptr;
        for (const Value& v : c->field(list)->items())
            if (v.field(key)->asString() == name) return &v;
        return nullptr;
    }
};

TEST_F(Actors, EmptySceneLogsNoLeadersFollowersOrCameras) {
    // The scene holds the four default cameras, none of which is written.
    EXPECT_EQ(intResult("size(`ls -type camera`)"), 4);
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    // Only the header chunks NAME, VERS and INFO are expected, and the log must show all three
    // empty-chunk messages in this order.
    EXPECT_EQ(childNames(f.chunks[0]), (std::vector<std::string>{"NAME", "VERS", "INFO"}));
    EXPECT_TRUE(logged(0, "--- LEAD chunk ---\nNo leaders defined.\n--- FOLW chunk ---\nNo followers defined.\n"
                          "--- CMRA chunk ---\nNo cameras defined.\n"))
        << logText(0);
    // No camera is reported as found, since only the default ones exist.
    EXPECT_FALSE(logged(0, "Found ")) << logText(0);
}

TEST_F(Actors, LeaderMotionPathFoundThroughRotateOrderAddersOrNotAtAll) {
    run(kPath);
    // byOrder: as attached; byAdder: rotate order no longer fed; direct:
    // translateX fed straight from a motion path, which is not looked for.
    for (const char* n : {"byOrder", "byAdder", "direct"}) run(std::string("createNode transform -n ") + n + ";" + tag(n, "objectType", "AnimLeader"));
    run("pathAnimation -c flightPath byOrder;");
    // After the disconnect, motionPath2 is reachable from byAdder only through the addDoubleLinear
    // node that becomes its first driver.
    run("pathAnimation -c flightPath byAdder; disconnectAttr motionPath2.rotateOrder byAdder.rotateOrder;");
    // A motion path with no curve drives translateX directly: the leader gets no path, but
    // loosePath still shows as its first driver.
    run("createNode motionPath -n loosePath; connectAttr loosePath.xCoordinate direct.translateX;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* lead = f.find("NIS /LEAD");
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->field("count")->asInt(), 3);
    // Leaders come as full DAG paths, and a leader with no path found writes an empty motionPath.
    EXPECT_EQ(texts(lead->field("leaders"), "name"), (std::vector<std::string>{"|byOrder", "|byAdder", "|direct"}));
    EXPECT_EQ(texts(lead->field("leaders"), "motionPath"), (std::vector<std::string>{"motionPath1", "motionPath2", ""}));
    const Value* adder = record(f, "LEAD", "leaders", "|byAdder");
    const std::vector<std::string> drivers = texts(adder->field("drivers"));
    ASSERT_EQ(drivers.size(), 6u);
    // rfind at 0 tests that the name starts with addDoubleLinear, whatever number the host
    // appends.
    EXPECT_EQ(drivers[0].rfind("addDoubleLinear", 0), 0u) << drivers[0];
    EXPECT_EQ(drivers[3], "");
    EXPECT_EQ(texts(record(f, "LEAD", "leaders", "|direct")->field("drivers"))[0], "loosePath");
    EXPECT_TRUE(logged(0, "3 leaders found.\n")) << logText(0);
    EXPECT_TRUE(logged(0, "Have a kAddDoubleLinear input...\n    input1 = motionPath2, ntput2 = \n        choosing input1\n"))
        << logText(0);
    EXPECT_TRUE(logged(0, "- |byOrder:MoPath(motionPath1)")) << logText(0);
    // XYZ is the last field of the first leader: the bytes 20 5A 59 58.
    const Value* first = record(f, "LEAD", "leaders", "|byOrder");
    // Those bytes, read as a little-endian integer, give 0x58595A20.
    EXPECT_EQ(first->field("rotationOrder")->asInt(), 0x58595A20);
    EXPECT_EQ(first->field("rotationOrderName")->asString(), "XYZ");
    // The sum is the byte sizes of the fields written before the rotation order in the first
    // leader's record, so any change to that record's layout must be matched here.
    const std::uint64_t orderAt = lead->dataOffset + 4 + 4 + 8 + 4 + 11 + (4 + 16) * 3 + 4 * 3 + 6 * 8;
    // Guards the slice below from reading past the file's bytes.
    ASSERT_LT(orderAt + 4, f.bytes.size());
    EXPECT_EQ(std::vector<int>(f.bytes.begin() + orderAt, f.bytes.begin() + orderAt + 4),
              (std::vector<int>{0x20, 0x5A, 0x59, 0x58}));
}

// Rotate order 5 is ZYX in Maya's rotate order enum.
TEST_F(Actors, LeaderPlacementIsWorldPositionAndRotationOrderCode) {
    run("createNode transform -n group; move 1 2 3 group; createNode transform -n boss -p group;" +
        tag("boss", "objectType", "AnimLeader") + "move -r 10 0 0 boss; rotate 90 0 0 boss; setAttr boss.rotateOrder 5;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* boss = record(f, "LEAD", "leaders", "|group|boss");
    ASSERT_NE(boss, nullptr);
    // World translation: the group's 1, 2, 3 plus the leader's relative 10 in x gives 11, 2, 3.
    EXPECT_EQ(numbers(boss->field("translation")), (std::vector<double>{11, 2, 3}));
    const std::vector<double> r = numbers(boss->field("rotation"));
    ASSERT_EQ(r.size(), 3u);
    // Rotation is written in radians, so 90 degrees gives pi / 2.
    EXPECT_NEAR(r[0], M_PI / 2, 1e-9);
    EXPECT_EQ(boss->field("rotationOrderName")->asString(), "ZYX");
    EXPECT_EQ(boss->field("rotationOrder")->asInt(), 0x5A595820);
}

// Four followers, each showing one way that sobType, sobName and leader are found; the untagged
// marker locator inside chase is not counted.
TEST_F(Actors, FollowersLeaderShipTypeAndName) {
    run("createNode transform -n wing;" + tag("wing", "objectType", "AnimLeader"));
    // A fighter with its own type and name, below the leader.
    run("createNode transform -n red1 -p wing;" + tag("red1", "objectType", "AnimFollower") +
        tag("red1", "sobType", "fighter") + tag("red1", "sobName", "Red \\\"One\\\"") +
        "setAttr red1.translate 4 5 6; setAttr red1.rotateOrder 1;");
    // A camera follower: its transform holds the camera shape and a marker.
    run("camera -n chase; spaceLocator -n marker; parent marker chase; parent chase wing;" +
        tag("chase", "objectType", "AnimFollower"));
    // Type and name from the first joint below; a leader two levels up.
    run("createNode transform -n hull -p red1; select -cl; joint -n root; parent root hull;" +
        tag("hull", "objectType", "AnimFollower") + tag("root", "sobType", "cruiser") + tag("root", "sobName", "Big"));
    // Own "UNKNOWN" type: the joint below is not asked; no leader above.
    run("createNode transform -n drone; select -cl; joint -n droneJoint; parent droneJoint drone;" +
        tag("drone", "objectType", "AnimFollower") + tag("drone", "sobType", "UNKNOWN") +
        tag("droneJoint", "sobType", "fighter"));
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* folw = f.find("NIS /FOLW");
    ASSERT_NE(folw, nullptr);
    EXPECT_EQ(folw->field("count")->asInt(), 4);
    // A camera follower gets type camera and an empty name, and drone, with no leader above, gets
    // an empty leader.
    const struct {
        const char* name;
        const char* leader;
        const char* type;
        const char* ship;
    } cases[] = {{"|wing|red1", "|wing", "fighter", "Red \"One\""},
                 {"|wing|red1|hull", "|wing", "cruiser", "Big"},
                 {"|wing|chase", "|wing", "camera", ""},
                 {"|drone", "", "UNKNOWN", ""}};
    for (const auto& c : cases) {
        const Value* v = record(f, "FOLW", "followers", c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->field("leader")->asString(), c.leader) << c.name;
        EXPECT_EQ(v->field("sobType")->asString(), c.type) << c.name;
        EXPECT_EQ(v->field("sobName")->asString(), c.ship) << c.name;
    }
    const Value* red = record(f, "FOLW", "followers", "|wing|red1");
    EXPECT_EQ(numbers(red->field("translation")), (std::vector<double>{4, 5, 6}));
    // Rotate order 1, set on red1 above, is YZX.
    EXPECT_EQ(red->field("rotationOrderName")->asString(), "YZX");
    EXPECT_TRUE(logged(0, "4 followers found.\n")) << logText(0);
    // The log shows the empty leader as () before the quoted type.
    EXPECT_TRUE(logged(0, "- '|drone' () 'UNKNOWN'/")) << logText(0);
}

// The leader's move of 100 does not reach the follower's translation, which is local; the drivers
// are the curves setKeyframe makes, named node_attribute.
TEST_F(Actors, FollowerTranslationIsLocalAndDriversNamed) {
    run("createNode transform -n lead; move 100 0 0 lead;" + tag("lead", "objectType", "AnimLeader") +
        "createNode transform -n pod -p lead;" + tag("pod", "objectType", "AnimFollower") +
        "setKeyframe -t 1 -v 2 -at tx pod; setKeyframe -t 1 -v 30 -at rz pod; currentTime 1;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* pod = record(f, "FOLW", "followers", "|lead|pod");
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(numbers(pod->field("translation")), (std::vector<double>{2, 0, 0}));
    // Six driver slots, translate X to Z then rotate X to Z, as the positions of the two keyed
    // channels show.
    EXPECT_EQ(texts(pod->field("drivers")), (std::vector<std::string>{"pod_translateX", "", "", "", "", "pod_rotateZ"}));
    // 30 degrees of rotateZ is written as pi / 6 radians.
    EXPECT_NEAR(numbers(pod->field("rotation"))[2], M_PI / 6, 1e-9);
}

// A camera aimed through a look-at node at a follower, with its twist and
// focal length driven, beside the default cameras.
const char* const kAimedCamera =
    "camera -n shot; spaceLocator -n shotAim; createNode lookAt -n shotLook;"
    "connectAttr shotAim.translateX shotLook.target[0].targetTranslateX;"
    "connectAttr shotAim.translateY shotLook.target[0].targetTranslateY;"
    "connectAttr shotAim.translateZ shotLook.target[0].targetTranslateZ;"
    "connectAttr shotLook.constraintRotateX shot.rotateX;"
    "connectAttr shotLook.constraintRotateY shot.rotateY;"
    "connectAttr shotLook.constraintRotateZ shot.rotateZ;"
    "setKeyframe -t 1 -v 10 -at twist shotLook;"
    "connectAttr shotLook.distanceBetween shotShape.centerOfInterest;"
    "setKeyframe -t 1 -v 50 -at focalLength shotShape; currentTime 1;";

// persp1's shape is perspShape1, so the default-camera check below looks for perspShape followed
// by a newline, which that log line does not contain.
TEST_F(Actors, CamerasSkipTheDefaultOnesAndCarryTheirAim) {
    run(kAimedCamera);
    run("camera -n persp1 -fl 35 -ncp 0.5 -fcp 900;");
    // Rotation driven by three different curves: no aim node.
    run("camera -n loose; setKeyframe -at rx loose; setKeyframe -at ry loose; setKeyframe -at rz loose;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* cmra = f.find("NIS /CMRA");
    ASSERT_NE(cmra, nullptr);
    // The default cameras are left out, and the others come in the order the test created them.
    EXPECT_EQ(texts(cmra->field("cameras"), "shape"), (std::vector<std::string>{"shotShape", "perspShape1", "looseShape"}));
    for (const char* d : {"perspShape\n", "topShape", "frontShape", "sideShape"}) EXPECT_FALSE(logged(0, std::string("Found ") + d)) << d;
    EXPECT_TRUE(logged(0, "Found perspShape1\n")) << logText(0);
    EXPECT_TRUE(logged(0, "3 cameras found.\n")) << logText(0);

    const Value* shot = record(f, "CMRA", "cameras", "shotShape", "shape");
    EXPECT_EQ(shot->field("transform")->asString(), "|shot");
    // The aim target is the node feeding the look-at's target translation, given as a full path;
    // the twist and focal length drivers are their keyed curves.
    EXPECT_EQ(shot->field("target")->asString(), "|shotAim");
    EXPECT_EQ(shot->field("twistDriver")->asString(), "shotLook_twist");
    EXPECT_EQ(shot->field("focalLengthDriver")->asString(), "shotShape_focalLength");
    EXPECT_DOUBLE_EQ(shot->field("focalLength")->asDouble(), 50.0);

    const Value* persp = record(f, "CMRA", "cameras", "perspShape1", "shape");
    EXPECT_EQ(persp->field("transform")->asString(), "|persp1");
    EXPECT_EQ(persp->field("target")->asString(), "");
    EXPECT_EQ(persp->field("focalLengthDriver")->asString(), "");
    // persp1 carries the focal length and clip planes it was created with.
    EXPECT_DOUBLE_EQ(persp->field("focalLength")->asDouble(), 35.0);
    EXPECT_DOUBLE_EQ(persp->field("near")->asDouble(), 0.5);
    EXPECT_DOUBLE_EQ(persp->field("far")->asDouble(), 900.0);
    // The film frustum at the focal length is the film back in millimetres.
    double aperture = 0;
    ASSERT_TRUE(MGlobal::executeCommand("camera -q -hfa persp1", aperture));
    // For example, an aperture of 1.5 inches must give 38.1 mm.
    EXPECT_NEAR(persp->field("horizontalSize")->asDouble(), aperture * 25.4, 1e-6);

    const Value* loose = record(f, "CMRA", "cameras", "looseShape", "shape");
    // Three separate rotation curves give neither an aim target nor a twist driver.
    EXPECT_EQ(loose->field("target")->asString(), "");
    EXPECT_EQ(loose->field("twistDriver")->asString(), "");
}

// The driven focal length sits on a second camera, lens, reached only through the look-at node's
// distanceBetween output. aimAt is still found as the target, though only its translateX is
// connected.
TEST_F(Actors, FocalLengthDriverFoundThroughTheLookAtDistance) {
    // The look-at node's distance feeds a node whose focal length is driven.
    run("camera -n shot; spaceLocator -n aimAt; createNode lookAt -n look;"
        "connectAttr aimAt.translateX look.target[0].targetTranslateX;"
        "connectAttr look.constraintRotateX shot.rotateX; connectAttr look.constraintRotateY shot.rotateY;"
        "connectAttr look.constraintRotateZ shot.rotateZ;"
        "camera -n lens; connectAttr look.distanceBetween lensShape.centerOfInterest;"
        "setKeyframe -t 1 -v 40 -at focalLength lensShape;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* shot = record(f, "CMRA", "cameras", "shotShape", "shape");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->field("focalLengthDriver")->asString(), "lensShape_focalLength");
    EXPECT_EQ(shot->field("target")->asString(), "|aimAt");
}

// Tagged as followers, the aimed camera gets type camera and the locator feeding its look-at gets
// camera_target.
TEST_F(Actors, AimTargetFollowerIsACameraTarget) {
    run(kAimedCamera);
    run(tag("shot", "objectType", "AnimFollower") + tag("shotAim", "objectType", "AnimFollower"));
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(record(f, "FOLW", "followers", "|shot")->field("sobType")->asString(), "camera");
    EXPECT_EQ(record(f, "FOLW", "followers", "|shotAim")->field("sobType")->asString(), "camera_target");
}

TEST_F(Actors, RotationFedThroughUnitConversionsHasNoAim) {
    // Lengths feeding angles pass through one conversion node each, as the
    // host inserts them: three different drivers, so no aim node.
    run("camera -n dolly; spaceLocator -n knob;"
        "connectAttr knob.tx dolly.rx; connectAttr knob.ty dolly.ry; connectAttr knob.tz dolly.rz;"
        "setAttr knob.tx 90;");
    // The third conversion node exists, one for each of the three connections.
    EXPECT_EQ(intResult("objExists unitConversion3"), 1);
    double rx = 0;
    ASSERT_TRUE(MGlobal::executeCommand("getAttr dolly.rx", rx));
    EXPECT_NEAR(rx, 90.0, 1e-9);  // 90 units shown as 90 degrees
    run(tag("dolly", "objectType", "AnimFollower"));
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* cam = record(f, "CMRA", "cameras", "dollyShape", "shape");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->field("target")->asString(), "");
    EXPECT_EQ(cam->field("twistDriver")->asString(), "");
    // The rotation drivers are the conversion nodes rather than knob, and the translation slots
    // stay empty.
    EXPECT_EQ(texts(record(f, "FOLW", "followers", "|dolly")->field("drivers")),
              (std::vector<std::string>{"", "", "", "unitConversion1", "unitConversion2", "unitConversion3"}));
    // knob's 90 reaches rx as 90 degrees and is written as pi / 2.
    EXPECT_NEAR(numbers(record(f, "FOLW", "followers", "|dolly")->field("rotation"))[0], M_PI / 2, 1e-9);
}

// Errors in single nodes are logged while every chunk is still written: a motion path whose curve
// was deleted, a follower with a numeric sobType, and a transform whose objectType is a number.
TEST_F(Actors, BadInputIsReportedAndTheRestExported) {
    run(kPath);
    run("createNode transform -n lost;" + tag("lost", "objectType", "AnimLeader") +
        "pathAnimation -c flightPath lost; delete flightPath;");
    // Tags of the wrong type: a numeric ship type and a numeric object type.
    run("createNode transform -n odd -p lost;" + tag("odd", "objectType", "AnimFollower") +
        "addAttr -ln sobType -at double odd; setAttr odd.sobType 7;"
        "createNode transform -n numeric; addAttr -ln objectType -at long numeric;");
    run("camera -n keep;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(childNames(f.chunks[0]),
              (std::vector<std::string>{"NAME", "VERS", "INFO", "ANIM", "PATH", "LEAD", "FOLW", "CMRA"}));
    EXPECT_TRUE(logged(1, "motion path 'motionPath1' has no path curve")) << logText(1);
    // The leader keeps its motion path name even though the path has no curve.
    EXPECT_EQ(texts(f.find("NIS /LEAD")->field("leaders"), "motionPath"), std::vector<std::string>{"motionPath1"});
    const Value* odd = record(f, "FOLW", "followers", "|lost|odd");
    ASSERT_NE(odd, nullptr);
    // odd's leader is still |lost, whose path curve was deleted.
    EXPECT_EQ(odd->field("leader")->asString(), "|lost");
    // The numeric ship type is not taken for a name.
    EXPECT_EQ(odd->field("sobType")->asString(), "UNKNOWN");
    EXPECT_TRUE(logged(1, "Warning: 'odd.sobType' is not a text attribute; ignored.\n")) << logText(1);
    // numeric, whose objectType is a number, is not counted, so odd is the only follower.
    EXPECT_EQ(f.find("NIS /FOLW")->field("count")->asInt(), 1);
    EXPECT_EQ(texts(f.find("NIS /CMRA")->field("cameras"), "shape"), std::vector<std::string>{"keepShape"});
}

}  // namespace
