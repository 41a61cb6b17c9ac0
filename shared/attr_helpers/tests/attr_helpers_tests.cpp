/*
 * Tests the vl2 attribute and scene helpers against a freshly initialised host scene. Each test
 * builds its nodes with MEL through the fixture's mel() helper, looks them up with objectByName,
 * and then checks the helpers' reads, writes, connection and layer queries, key walks and time
 * restore. The fixture sends interpreter output into out and errors and warnings into err. A
 * failing command therefore shows what the interpreter said, and a test can assert that nothing
 * unwanted was printed. Several checks query the scene again through MGlobal::executeCommand, so
 * the helpers are checked against the scene rather than only against each other.
 */
#include "attr_helpers.h"

#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <maya/MGlobal.h>

#include <gtest/gtest.h>

namespace {

class AttrHelpers : public ::testing::Test {
protected:
    // The host is initialised before newScene, so every test starts from an empty scene. The sinks
    // capture this, which is why TearDown must reset them before the fixture is destroyed.
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
        auto& interp = host::mel::interpreter();
        interp.setOutputSink([this](const std::string& s) { out += s; });
        interp.setErrorSink([this](const std::string& s) { err += s; });
        interp.setWarningSink([this](const std::string& s) { err += s; });
    }
    // Without this reset, the interpreter would keep lambdas that point into a fixture that no
    // longer exists.
    void TearDown() override { host::mel::interpreter().resetSinks(); }

    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed command. The message carries the command text and everything
    // collected in err so far.
    void mel(const std::string& text) {
        auto r = host::mel::interpreter().execute(text);
        ASSERT_TRUE(r.ok) << text << "\n" << err;
    }
    // Both strings collect text for the whole test and are never cleared in between.
    std::string out, err;
};

// upper, mid and shape each have exactly one child below them, so the walk goes down to shape. two
// has two children and stays where it is. s1 has no children and returns itself.
TEST_F(AttrHelpers, FollowSingleChildDescendsOnlyThroughSingleChildTransforms) {
    mel("createNode transform -n upper; createNode transform -n mid -p upper; createNode locator -n shape -p mid;"
        "createNode transform -n two; createNode locator -n s1 -p two; createNode locator -n s2 -p two;");
    EXPECT_EQ(vl2::nodeName(vl2::followSingleChild(vl2::objectByName("upper"))), "shape");
    EXPECT_EQ(vl2::nodeName(vl2::followSingleChild(vl2::objectByName("two"))), "two");
    EXPECT_EQ(vl2::nodeName(vl2::followSingleChild(vl2::objectByName("s1"))), "s1");
    EXPECT_EQ(vl2::dagPathName(vl2::objectByName("shape")), "|upper|mid|shape");
}

// objectType and speed live on hullShape, two levels below ship. Passing true as the last argument
// lets the getters follow single children down to it. count sits on ship itself and is read with
// false.
TEST_F(AttrHelpers, GettersReadTheShapeWithFollowChildAndKeepDefaultsOnFailure) {
    mel("createNode transform -n ship; createNode transform -n hull -p ship; createNode locator -n hullShape -p hull;"
        "addAttr -ln objectType -dt \"string\" hullShape; setAttr -type \"string\" hullShape.objectType \"DockingPath\";"
        "addAttr -ln speed -at double hullShape; setAttr hullShape.speed 2.5;"
        "addAttr -ln count -at long ship; setAttr ship.count 7;");
    MObject ship = vl2::objectByName("ship");
    MString type;
    EXPECT_EQ(vl2::getAttrString(ship, "objectType", type, true), MStatus::kSuccess);
    EXPECT_EQ(type, "DockingPath");
    EXPECT_EQ(vl2::objectTypeOf(ship), "DockingPath");

    double speed = -1;
    EXPECT_EQ(vl2::getAttrDouble(ship, "speed", speed, true), MStatus::kSuccess);
    EXPECT_DOUBLE_EQ(speed, 2.5);

    int count = -1;
    EXPECT_EQ(vl2::getAttrInt(ship, "count", count, false), MStatus::kSuccess);
    EXPECT_EQ(count, 7);

    // A failed read returns kFailure and leaves the output untouched, so 42 survives.
    int missing = 42;
    EXPECT_EQ(vl2::getAttrInt(ship, "nothere", missing, false), MStatus::kFailure);
    EXPECT_EQ(missing, 42);
    EXPECT_EQ(vl2::objectTypeOf(vl2::objectByName("hull")), "DockingPath");  // follows to the shape
    mel("createNode transform -n plain;");
    // A node that has no objectType attribute gives an empty type.
    EXPECT_EQ(vl2::objectTypeOf(vl2::objectByName("plain")), "");
}

// mat is a lambert, not a DAG node. Its tag attribute exists in the scene, yet the helpers report
// it as absent and leave v at 3.
TEST_F(AttrHelpers, AttributesOfNonDagNodesAreNeverReported) {
    mel("createNode lambert -n mat; addAttr -ln tag -at long mat;");
    EXPECT_FALSE(vl2::attributeExists(vl2::objectByName("mat"), "tag"));
    int v = 3;
    EXPECT_EQ(vl2::getAttrInt(vl2::objectByName("mat"), "tag", v, false), MStatus::kFailure);
    EXPECT_EQ(v, 3);
}

// The first setAttrString creates the missing attribute and the second one overwrites its value.
TEST_F(AttrHelpers, SettersCreateThenSetAndEscapeText) {
    mel("createNode transform -n t1;");
    MObject t1 = vl2::objectByName("t1");
    EXPECT_FALSE(vl2::attributeExists(t1, "label"));
    ASSERT_EQ(vl2::setAttrString(t1, "label", "first", false), MStatus::kSuccess);
    EXPECT_TRUE(vl2::attributeExists(t1, "label"));
    ASSERT_EQ(vl2::setAttrString(t1, "label", "second", false), MStatus::kSuccess);
    MString back;
    ASSERT_EQ(vl2::getAttrString(t1, "label", back, false), MStatus::kSuccess);
    EXPECT_EQ(back, "second");

    // Quotes and backslashes arrive intact instead of breaking (or extending) the command.
    const char* hostile = "say \"hi\"; print \"owned\" \\ C:\\data\\ship";
    ASSERT_EQ(vl2::setAttrString(t1, "label", hostile, false), MStatus::kSuccess) << err;
    ASSERT_EQ(vl2::getAttrString(t1, "label", back, false), MStatus::kSuccess);
    EXPECT_EQ(back, hostile);
    // If the text were pasted unescaped into a setAttr command, the embedded print would run and
    // "owned" would land in out.
    EXPECT_EQ(out.find("owned"), std::string::npos);

    // The fifth argument picks the type of an attribute that is being created: true gives bool and
    // false gives long. getAttr -type reads the type back from the scene.
    ASSERT_EQ(vl2::setAttrInt(t1, "flag", 1, false, true), MStatus::kSuccess);
    int flag = 0;
    ASSERT_EQ(vl2::getAttrInt(t1, "flag", flag, false), MStatus::kSuccess);
    EXPECT_EQ(flag, 1);
    MString type;
    ASSERT_TRUE(MGlobal::executeCommand("getAttr -type t1.flag", type));
    EXPECT_EQ(type, "bool");
    ASSERT_EQ(vl2::setAttrInt(t1, "n", -12, false, false), MStatus::kSuccess);
    ASSERT_TRUE(MGlobal::executeCommand("getAttr -type t1.n", type));
    EXPECT_EQ(type, "long");
}

// lone has no connections, so the answer is empty. a.tx drives both b.tx and c.tx, so the helper
// returns the first node, b, and prints a warning. That warning goes to stdout, not to the
// interpreter sinks, which is why CaptureStdout is used. onLayer gets its drawOverride from
// hiddenLayer.
TEST_F(AttrHelpers, ConnectedNodesAndLayers) {
    mel("createNode transform -n lone;"
        "createNode transform -n a; createNode transform -n b; createNode transform -n c;"
        "connectAttr a.tx b.tx; connectAttr a.tx c.tx;"
        "createNode displayLayer -n hiddenLayer; setAttr hiddenLayer.visibility 0;"
        "createNode transform -n onLayer; connectAttr hiddenLayer.drawInfo onLayer.drawOverride;");
    EXPECT_EQ(vl2::connectedNodeName(vl2::objectByName("lone"), "translateX", true, true), "");
    testing::internal::CaptureStdout();
    MString other = vl2::connectedNodeName(vl2::objectByName("a"), "translateX", false, true);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(other, "b");
    EXPECT_NE(printed.find("Warning: translateX is connected to 2 plugs!"), std::string::npos) << printed;

    EXPECT_EQ(vl2::displayLayerName(vl2::objectByName("onLayer")), "hiddenLayer");
    // An empty layer name counts as visible, while a hidden layer and an unknown layer name both
    // count as not visible.
    EXPECT_TRUE(vl2::isLayerVisible(""));
    EXPECT_FALSE(vl2::isLayerVisible("hiddenLayer"));
    EXPECT_FALSE(vl2::isLayerVisible("noSuchLayer"));
}

// Both dup nodes share a short name, so that name resolves to null. The partial path g1|dup is
// unique and resolves.
TEST_F(AttrHelpers, ObjectByNameRefusesAmbiguousNames) {
    mel("createNode transform -n g1; createNode transform -n g2; createNode transform -n dup -p g1; createNode transform -n dup -p g2;");
    EXPECT_TRUE(vl2::objectByName("dup").isNull());
    EXPECT_FALSE(vl2::objectByName("g1|dup").isNull());
    EXPECT_TRUE(vl2::objectByName("nothing").isNull());
}

// Two nodes with one short name (a duplicated group): every read and write
// reaches the node handed in, never the other one or a failing lookup.
TEST_F(AttrHelpers, NodesSharingAShortNameAreAddressedByTheirOwnPath) {
    // duplicate copies g1 together with its child into g2, which leaves two nodes called dup. Each
    // node is written through its own path with different values. The second case's text includes
    // a quote, so escaping is checked as well.
    mel("createNode transform -n g1; createNode transform -n dup -p g1; duplicate -n g2 g1;");
    struct Case {
        const char* path;
        int number;
        const char* text;
    } cases[] = {{"g1|dup", 3, "first"}, {"g2|dup", -8, "sec\"ond"}};
    for (const Case& c : cases) {
        MObject node = vl2::objectByName(c.path);
        ASSERT_FALSE(node.isNull()) << c.path;
        ASSERT_EQ(vl2::setAttrInt(node, "count", c.number, false, false), MStatus::kSuccess) << err;
        ASSERT_EQ(vl2::setAttrString(node, "label", c.text, false), MStatus::kSuccess) << err;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MObject node = vl2::objectByName(c.path);
        int number = 0;
        MString text;
        ASSERT_EQ(vl2::getAttrInt(node, "count", number, false), MStatus::kSuccess);
        ASSERT_EQ(vl2::getAttrString(node, "label", text, false), MStatus::kSuccess);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(text, c.text);
        double value = 0;
        // The value is read back through a plain getAttr on the same path, so the check does not
        // rely only on the helper's own getter.
        ASSERT_TRUE(MGlobal::executeCommand(MString("getAttr ") + c.path + ".count", value));
        EXPECT_EQ(value, c.number);
    }
    // "More than one" would show that some command had addressed a node by its ambiguous short
    // name.
    EXPECT_EQ(err.find("More than one"), std::string::npos) << err;
}

// Key walks: fractional keys are steps of their own, and a short name that
// another node shares addresses the node walked, not a failing lookup.
TEST_F(AttrHelpers, NextKeyTimeStepsThroughKeys) {
    // Case one holds three integer keys. In case two the walk starts from 0, so the key at 0 is
    // skipped. The result 10.5, 20, 30 shows that a fractional time is a step of its own and that
    // a key on ty counts just like one on tx. In case three, only the keys of g2|turn appear, not
    // the key at 3 on g1|turn.
    struct Case {
        const char* scene;
        const char* node;
        std::vector<double> times;
    } cases[] = {
        {"createNode transform -n k; setKeyframe -t 1 -v 0 -at tx k; setKeyframe -t 5 -v 1 -at tx k; "
         "setKeyframe -t 9 -v 2 -at tx k;",
         "k", {1, 5, 9}},
        {"createNode transform -n k; setKeyframe -t 0 -v 0 -at tx k; setKeyframe -t 10.5 -v 1 -at tx k; "
         "setKeyframe -t 20 -v 2 -at ty k; setKeyframe -t 30 -v 2 -at tx k;",
         "k", {10.5, 20, 30}},
        {"createNode transform -n g1; createNode transform -n g2; createNode transform -n turn -p g1; "
         "createNode transform -n turn -p g2; setKeyframe -t 3 -v 0 -at tx g1|turn; "
         "setKeyframe -t 7 -v 0 -at tx g2|turn; setKeyframe -t 8 -v 0 -at tx g2|turn;",
         "g2|turn", {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Clearing the scene lets every case create its nodes under the same names again.
        mel("file -f -new;");
        mel(c.scene);
        MObject k = vl2::objectByName(c.node);
        ASSERT_FALSE(k.isNull());
        std::vector<double> times;
        // nextKeyTime returns -1 when no key follows. The cap of 10 ends a walk that would never
        // stop. Setting the frame at each key means the current time should equal the last key
        // once the loop finishes.
        for (double f = vl2::nextKeyTime(k, 0); f != -1 && times.size() < 10; f = vl2::nextKeyTime(k, f)) {
            times.push_back(f);
            vl2::setCurrentFrame(f);
        }
        EXPECT_EQ(times, c.times);
        double t = 0;
        ASSERT_TRUE(MGlobal::executeCommand("currentTime -q", t));
        EXPECT_DOUBLE_EQ(t, c.times.back());
    }
}

// Whatever a writer does to the time inside the keeper's life, the scene
// shows the time it had before, fractional or not.
TEST_F(AttrHelpers, CurrentTimeKeeperPutsTheTimeBack) {
    // 12.5 checks that a fractional start time comes back exactly, not rounded. Inside the block
    // the time is moved to 30, and the keeper's destructor at the closing brace puts it back.
    for (double start : {0.0, 7.0, 12.5}) {
        SCOPED_TRACE(start);
        vl2::setCurrentFrame(start);
        {
            vl2::CurrentTimeKeeper keep;
            vl2::setCurrentFrame(30);
            double moved = 0;
            ASSERT_TRUE(MGlobal::executeCommand("currentTime -q", moved));
            ASSERT_EQ(moved, 30.0);
        }
        double t = -1;
        ASSERT_TRUE(MGlobal::executeCommand("currentTime -q", t));
        EXPECT_EQ(t, start);
    }
}

}  // namespace
