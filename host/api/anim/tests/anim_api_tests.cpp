// Animation through the API: a curve made for a plug drives it as the scene's
// time changes, and the playback range is the one MEL sets.
#include <maya/MAnimControl.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>

#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test begins with host::initialize() and a fresh empty scene, so node names created in one
// test never collide with another; node() resolves a name through a selection list and returns the
// first dependency node it matched.
class AnimApi : public ::testing::Test {
protected:
    void SetUp() override {
        host::initialize();
        host::scene::scene().newScene();
    }
    MObject node(const char* name) {
        MSelectionList l;
        l.add(name);
        MObject o;
        l.getDependNode(0, o);
        return o;
    }
};

// Traces one curve end to end: create it on the plug, key it, read the driven plug at a frame
// between the keys, and then edit it through a second function set found from the same plug.
TEST_F(AnimApi, CurveCreatedForAPlugDrivesIt) {
    ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n box;"));
    MPlug tx = MFnDependencyNode(node("box")).findPlug("translateX");
    MFnAnimCurve curve;
    MStatus st;
    curve.create(tx, nullptr, &st);
    ASSERT_FALSE(st.error());
    EXPECT_EQ(curve.animCurveType(), MFnAnimCurve::kAnimCurveTL);
    EXPECT_EQ(curve.name(), "box_translateX");
    curve.addKey(MTime(1.0, MTime::kFilm), 0.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
    curve.addKey(MTime(11.0, MTime::kFilm), 10.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
    EXPECT_EQ(curve.numKeys(), 2u);
    EXPECT_DOUBLE_EQ(curve.value(1), 10.0);
    EXPECT_NEAR(curve.time(1).as(MTime::kFilm), 11.0, 1e-9);

    // Frame 6 lies halfway between the keys at 1 and 11, so linear tangents give 0 + (6 - 1) / (11
    // - 1) * 10 = 5.
    MGlobal::viewFrame(6.0);
    EXPECT_NEAR(tx.asDouble(), 5.0, 1e-9);
    double mel = 0;
    // The command string runs both commands, and the double receives the result of the last one,
    // getAttr, evaluated at the second key.
    ASSERT_TRUE(MGlobal::executeCommand("currentTime 11; getAttr box.tx", mel));
    EXPECT_NEAR(mel, 10.0, 1e-9);

    // The curve is found again from the plug it drives; keys edit through it.
    MFnAnimCurve again(tx, &st);
    ASSERT_FALSE(st.error());
    // Raising key 1 to 20 doubles the slope, so frame 6 now reads 0 + 0.5 * 20 = 10.
    ASSERT_FALSE(again.setValue(1, 20.0).error());
    MGlobal::viewFrame(6.0);
    EXPECT_NEAR(tx.asDouble(), 10.0, 1e-9);
    // Only indices 0 and 1 exist, so index 7 must report an error.
    EXPECT_TRUE(again.setValue(7, 1.0).error());
    // idx starts at 9 so the next check proves find wrote the index of the key at frame 1.
    unsigned idx = 9;
    EXPECT_TRUE(again.find(MTime(1.0, MTime::kFilm), idx));
    EXPECT_EQ(idx, 0u);
    // Frame 2 holds no key, so find reports false.
    EXPECT_FALSE(again.find(MTime(2.0, MTime::kFilm), idx));

    // Past the last key the slope of the final segment, (20 - 0) / (11 - 1) = 2 per frame,
    // continues, so frame 16 reads 20 + 5 * 2 = 30.
    again.setPostInfinityType(MFnAnimCurve::kLinear);
    MGlobal::viewFrame(16.0);
    EXPECT_NEAR(tx.asDouble(), 30.0, 1e-9);  // the last slope carries on
}

// A plug with no curve leaves the function set unattached: construction fails, and later calls
// also report an error and return zero.
TEST_F(AnimApi, UnkeyedPlugHasNoCurve) {
    ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n plain;"));
    MStatus st;
    MFnAnimCurve none(MFnDependencyNode(node("plain")).findPlug("ty"), &st);
    EXPECT_TRUE(st.error());
    EXPECT_EQ(none.numKeys(&st), 0u);
    EXPECT_TRUE(st.error());
}

TEST_F(AnimApi, PlaybackRangeMatchesMel) {
    // -min and -max set the playback range, and -ast and -aet set the animation range; each is
    // read back through MAnimControl.
    ASSERT_TRUE(MGlobal::executeCommand("playbackOptions -min 5 -max 40 -ast 1 -aet 60;"));
    EXPECT_NEAR(MAnimControl::minTime().as(MTime::kFilm), 5.0, 1e-9);
    EXPECT_NEAR(MAnimControl::maxTime().as(MTime::kFilm), 40.0, 1e-9);
    EXPECT_NEAR(MAnimControl::animationEndTime().as(MTime::kFilm), 60.0, 1e-9);
    // In the UI unit, so that value() counts frames of it.
    EXPECT_EQ(MAnimControl::minTime().unit(), MTime::kFilm);
    EXPECT_NEAR(MAnimControl::minTime().value(), 5.0, 1e-9);
    // Under ntsc the playback times are reported in ntsc frames, and 3 ntsc frames at 30 per
    // second are 0.1 seconds.
    ASSERT_TRUE(MGlobal::executeCommand("currentUnit -t ntsc; playbackOptions -min 3 -max 90;"));
    EXPECT_EQ(MAnimControl::maxTime().unit(), MTime::kNTSCFrame);
    EXPECT_NEAR(MAnimControl::maxTime().value(), 90.0, 1e-9);
    EXPECT_NEAR(MAnimControl::minTime().as(MTime::kSeconds), 0.1, 1e-9);
    ASSERT_TRUE(MGlobal::executeCommand("currentUnit -t film; playbackOptions -min 5 -max 40;"));
    // The range set through the API must be the one MEL queries, in the current film unit.
    ASSERT_FALSE(MAnimControl::setMinMaxTime(MTime(2.0, MTime::kFilm), MTime(8.0, MTime::kFilm)).error());
    double max = 0;
    ASSERT_TRUE(MGlobal::executeCommand("playbackOptions -q -max", max));
    EXPECT_NEAR(max, 8.0, 1e-9);
    // A minimum later than the maximum is rejected.
    EXPECT_TRUE(MAnimControl::setMinMaxTime(MTime(9.0, MTime::kFilm), MTime(3.0, MTime::kFilm)).error());
    MAnimControl::setCurrentTime(MTime(12.0, MTime::kFilm));
    double now = 0;
    ASSERT_TRUE(MGlobal::executeCommand("currentTime -q", now));
    EXPECT_NEAR(now, 12.0, 1e-9);
}

}  // namespace

namespace {

// Tangent and infinity codes as real scene files store them: a rig's curve
// with fixed and auto keys and cycle-relative infinity, and a simulation bake
// whose visibility curve steps.
TEST_F(AnimApi, TangentCodesOfRealSceneFiles) {
    const std::string dir = std::string(VL2_SAMPLES_DIR) + "/ma/";
    ASSERT_TRUE(MGlobal::executeCommand(MString(("file -f -o \"" + dir + "anim_001.ma\";").c_str())));
    MFnAnimCurve rig(node("rt_ft_scapular_002_cnt_translateY"));
    ASSERT_EQ(rig.numKeys(), 6u);
    EXPECT_EQ(rig.inTangentType(3), MFnAnimCurve::kTangentFixed);   // kit 1
    EXPECT_EQ(rig.outTangentType(3), MFnAnimCurve::kTangentFixed);  // kot 1
    EXPECT_EQ(rig.inTangentType(4), MFnAnimCurve::kTangentAuto);    // kit 18
    EXPECT_EQ(rig.outTangentType(5), MFnAnimCurve::kTangentAuto);   // kot 18
    EXPECT_EQ(rig.preInfinityType(), MFnAnimCurve::kCycleRelative); // pre 4
    EXPECT_EQ(rig.postInfinityType(), MFnAnimCurve::kCycleRelative);
    EXPECT_NEAR(rig.value(4), -5.5260579504243736, 1e-12);

    // file -f -o replaces the open scene, so the lookups that follow find only nodes from the
    // second file.
    ASSERT_TRUE(MGlobal::executeCommand(MString(("file -f -o \"" + dir + "peanutBox.ma\";").c_str())));
    MFnAnimCurve vis(node("dRigidBody2_visibility"));
    ASSERT_EQ(vis.numKeys(), 3u);
    // Every one of the three visibility keys must step out; the stream message names the failing
    // key.
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(vis.outTangentType(k), MFnAnimCurve::kTangentStep) << k;  // kot 5
    MFnAnimCurve rz(node("dRigidBody2_rotateZ"));
    ASSERT_EQ(rz.numKeys(), 3u);
    EXPECT_NEAR(rz.value(2), -112.15656778862808 * M_PI / 180.0, 1e-9);  // angles in radians inside
}

}  // namespace
