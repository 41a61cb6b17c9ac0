// The cinematic file written in this process and read back with the
// inspector's reader: layout, curves, NURBS curves and motion paths.
#include "anim_test_support.h"

#include <attr_helpers.h>

#include <maya/MDagPath.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPoint.h>

#include <cmath>
#include <map>

namespace {

using namespace animtest;

// A straight cubic path along x from 0 to 50 with knots 0 0 0 1 2 3 3 3.
const char* const kFlightPath =
    "curve -d 3 -p 0 0 0 -p 10 0 0 -p 20 0 0 -p 30 0 0 -p 40 0 0 -p 50 0 0 "
    "-k 0 -k 0 -k 0 -k 1 -k 2 -k 3 -k 3 -k 3 -n flightPath;"
    "spaceLocator -n ship;";

// Counts the nodes created and deleted during an export, by their type name, through callbacks
// appended to the scene's hook lists.
class Nis : public AnimWriterTest {
protected:
    void SetUp() override {
        AnimWriterTest::SetUp();
        // Every node made and removed during an export, by type.
        auto& s = host::scene::scene();
        // The lambdas hold this, so TearDown must remove them before the fixture goes away. They
        // count only while recording is set, so nodes made while building the scene are not
        // counted.
        s.onCreate.push_back([this](host::scene::Node& n) { if (recording) ++created[n.type->name]; });
        s.onDelete.push_back([this](host::scene::Node& n) { if (recording) ++deleted[n.type->name]; });
        hooks = s.onCreate.size();
    }
    void TearDown() override {
        auto& s = host::scene::scene();
        // pop_back removes the hooks SetUp appended, which holds only while nothing else has
        // appended after them.
        s.onCreate.pop_back();
        s.onDelete.pop_back();
        AnimWriterTest::TearDown();
    }
    // Turns counting on just around the export, so created and deleted hold only the nodes the
    // writer makes and removes.
    ChunkFile recordExport() {
        recording = true;
        ChunkFile f = exportNis();
        recording = false;
        return f;
    }
    // Runs a MEL command and returns its string result. The tests use it with ls, which gives an
    // empty string when no node of the type exists.
    static std::string str(const std::string& mel) {
        MString s;
        EXPECT_TRUE(MGlobal::executeCommand(MString(mel.c_str()), s)) << mel;
        return s.asChar();
    }
    static double num(const std::string& mel) {
        double v = 0;
        EXPECT_TRUE(MGlobal::executeCommand(MString(mel.c_str()), v)) << mel;
        return v;
    }
    // x of the path's point at a parameter (the path is a straight line along x).
    static double xAt(double u) {
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(vl2::objectByName("flightPathShape"), path));
        MPoint p;
        EXPECT_TRUE(MFnNurbsCurve(path).getPointAtParam(u, p, MSpace::kObject));
        return p.x;
    }

    bool recording = false;
    std::size_t hooks = 0;
    std::map<std::string, int> created, deleted;
};

// Only the header chunks are written, yet the log names every chunk section with its none-defined
// line, in writing order: ANIM, NURB, PATH, LEAD, FOLW, CMRA.
TEST_F(Nis, EmptySceneHoldsNameVersionAndInfoOnly) {
    run("playbackOptions -min 1 -max 120;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(f.chunks.size(), 1u);
    const Chunk& nis = f.chunks[0];
    EXPECT_EQ(nis.name, "NIS ");
    EXPECT_EQ(childNames(nis), (std::vector<std::string>{"NAME", "VERS", "INFO"}));
    EXPECT_EQ(nis.child("NAME")->field("name")->asString(), "Velmora2 NIS File");
    EXPECT_EQ(nis.child("VERS")->field("version")->asInt(), 256);
    EXPECT_EQ(nis.child("INFO")->field("fps")->asInt(), 24);
    EXPECT_EQ(nis.child("INFO")->field("startFrame")->asInt(), 1);
    EXPECT_EQ(nis.child("INFO")->field("endFrame")->asInt(), 120);
    EXPECT_EQ(logText(0),
              "--- ANIM chunk ---\nNo AnimCurves defined.\n--- NURB chunk ---\nNo NURBS curves defined.\n"
              "--- PATH chunk ---\nNo motion paths defined.\n--- LEAD chunk ---\nNo leaders defined.\n"
              "--- FOLW chunk ---\nNo followers defined.\n--- CMRA chunk ---\nNo cameras defined.\n");
    EXPECT_EQ(logText(1), "");
}

// Range ends are truncated toward zero: 2.7 gives 2, 59.9 gives 59, and -3.5 gives -3, not the -4
// that flooring would give.
TEST_F(Nis, InfoHoldsThePlaybackRangeInWholeFramesOfTheUnit) {
    const struct {
        const char* unit;
        const char* range;
        int fps, start, end;
    } cases[] = {{"ntsc", "-min 2.7 -max 59.9", 30, 2, 59},
                 {"film", "-min -3.5 -max 10", 24, -3, 10},
                 {"pal", "-min 0 -max 250", 25, 0, 250}};
    for (const auto& c : cases) {
        host::scene::scene().newScene();
        run(std::string("currentUnit -t ") + c.unit + "; playbackOptions " + c.range + ";");
        const ChunkFile f = exportNis();
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Chunk* info = f.find("NIS /INFO");
        EXPECT_EQ(info->field("fps")->asInt(), c.fps) << c.unit;
        EXPECT_EQ(info->field("startFrame")->asInt(), c.start) << c.unit;
        EXPECT_EQ(info->field("endFrame")->asInt(), c.end) << c.unit;
    }
    run("currentUnit -t film;");
}

// Unlike the animation file, ANIM stores each curve's name beside its keys. translateY is keyed at
// frames 0 and 12, read back at 0 and 0.5 s, and rotateY's single key still makes it a curve.
TEST_F(Nis, AnimationCurvesCarryTheirNamesInline) {
    run("createNode transform -n cam; setKeyframe -t 0 -v 1 -at ty cam; setKeyframe -t 12 -v 3 -at ty cam;"
        "setKeyframe -t 6 -v 45 -at ry cam;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* anim = f.find("NIS /ANIM");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->field("count")->asInt(), 2);
    EXPECT_EQ(texts(anim->field("curves"), "name"), (std::vector<std::string>{"cam_translateY", "cam_rotateY"}));
    const Value* keys = anim->field("curves.0.keys");
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_DOUBLE_EQ((*keys)[1].field("time")->asDouble(), 0.5);
    EXPECT_DOUBLE_EQ((*keys)[1].field("value")->asDouble(), 3.0);
    EXPECT_TRUE(logged(0, "2 curves found.\nNode 'cam_translateY' -> 'cam': 2 keys/2 keyframes.\n")) << logText(0);
}

TEST_F(Nis, NurbsCurvesInWorldSpaceWithTheirKnots) {
    run(kFlightPath);
    // The path is moved up 5 after it is made. CVs are written in world space as x, y, z, w, so CV
    // 2 reads 20, 5, 0, 1.
    run("move -r 0 5 0 flightPath;");
    run("circle -n ring -d 3 -s 8;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* nurb = f.find("NIS /NURB");
    ASSERT_NE(nurb, nullptr);
    EXPECT_EQ(nurb->field("count")->asInt(), 2);
    const Value* path = nurb->field("curves.0");
    EXPECT_EQ(path->field("name")->asString(), "|flightPath|flightPathShape");
    EXPECT_EQ(path->field("degree")->asInt(), 3);
    EXPECT_EQ(path->field("form")->asInt(), 1);  // open
    EXPECT_EQ(numbers(path->field("knots")), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    const Value* cvs = path->field("cvs");
    ASSERT_EQ(cvs->size(), 6u);
    EXPECT_EQ(numbers(&(*cvs)[2]), (std::vector<double>{20, 5, 0, 1}));  // moved up by 5
    const Value* ring = nurb->field("curves.1");
    EXPECT_EQ(ring->field("name")->asString(), "|ring|ringShape");
    EXPECT_EQ(ring->field("form")->asInt(), 3);  // periodic
    // A degree-3 periodic circle of 8 spans has 8 + 3 = 11 CVs and 8 + 2×3 − 1 = 13 knots. The
    // same count for the open path, with 3 spans, gives 3 + 6 − 1 = 8 knots.
    EXPECT_EQ(ring->field("cvs")->size(), 11u);  // 8 spans, the first 3 CVs repeated
    EXPECT_EQ(ring->field("knots")->size(), 13u);
    // The log line gives degree/form and then CV count/knot count, followed by the CVs.
    EXPECT_TRUE(logged(0, "Node |flightPath|flightPathShape (3/1):  6/8.\n  0: (0.000000, 5.000000, 0.000000, 1.000000)\n"))
        << logText(0);
}

TEST_F(Nis, MotionPathSpansMeasuredThroughTemporaryNodes) {
    run(kFlightPath);
    // -su 1 and -eu 48 are frames, written as 1/24 s and 2 s. Follow axis y and up axis z are
    // written as 1 and 2. With fraction mode on, parametricLength is 0 and spanLengths is filled.
    run("pathAnimation -c flightPath -fm true -f true -fa y -ua z -su 1 -eu 48 ship;");
    const ChunkFile f = recordExport();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* pathChunk = f.find("NIS /PATH");
    ASSERT_NE(pathChunk, nullptr);
    EXPECT_EQ(pathChunk->field("count")->asInt(), 1);
    const Value* p = pathChunk->field("paths.0");
    EXPECT_EQ(p->field("name")->asString(), "motionPath1");
    EXPECT_EQ(p->field("follow")->asInt(), 1);
    EXPECT_EQ(p->field("followAxis")->asInt(), 1);
    EXPECT_EQ(p->field("upAxis")->asInt(), 2);
    EXPECT_EQ(p->field("uValueDriver")->asString(), "motionPath1_uValue");
    EXPECT_EQ(p->field("frontTwistDriver")->asString(), "");
    EXPECT_NEAR(p->field("startTime")->asDouble(), 1.0 / 24.0, 1e-12);
    EXPECT_NEAR(p->field("endTime")->asDouble(), 2.0, 1e-12);
    EXPECT_EQ(p->field("curve")->asString(), "|flightPath|flightPathShape");
    EXPECT_EQ(p->field("parametricLength")->asInt(), 0);
    // One length per knot interval 0-1, 1-2, 2-3: on a straight path, the
    // distance between the curve's points at the interval's ends.
    const std::vector<double> lengths = numbers(p->field("spanLengths"));
    ASSERT_EQ(lengths.size(), 3u);
    // The lengths need not be equal on this clamped cubic, so each one is checked against the
    // curve's own points at the interval's ends; together they still add up to 50.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lengths[i], xAt(i + 1) - xAt(i), 1e-3) << i;
    EXPECT_NEAR(lengths[0] + lengths[1] + lengths[2], 50.0, 1e-3);

    // The measurement makes exactly one subCurve and one curveInfo and deletes both, leaving no
    // node of either type in the scene.
    EXPECT_EQ(created["subCurve"], 1);
    EXPECT_EQ(created["curveInfo"], 1);
    EXPECT_EQ(deleted["subCurve"], 1);
    EXPECT_EQ(deleted["curveInfo"], 1);
    EXPECT_EQ(str("ls -type subCurve"), "");
    EXPECT_EQ(str("ls -type curveInfo"), "");
    // The log shows ParamLen(off) and then the span count after a slash.
    EXPECT_TRUE(logged(0, "ParamLen(off) ")) << logText(0);
    EXPECT_TRUE(logged(0, "/3\n")) << logText(0);
}

// With fraction mode off, no span lengths are written, yet the writer still builds and deletes one
// subCurve and one curveInfo.
TEST_F(Nis, ParametricPathHasNoLengthsYetMakesAndRemovesTheNodes) {
    run(kFlightPath);
    run("pathAnimation -c flightPath -fm false ship;");
    const ChunkFile f = recordExport();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* p = f.find("NIS /PATH")->field("paths.0");
    EXPECT_EQ(p->field("parametricLength")->asInt(), 1);
    EXPECT_EQ(p->field("spanLengths")->size(), 0u);
    EXPECT_EQ(created["subCurve"], 1);
    EXPECT_EQ(created["curveInfo"], 1);
    EXPECT_EQ(deleted["subCurve"], 1);
    EXPECT_EQ(deleted["curveInfo"], 1);
    EXPECT_TRUE(logged(0, "ParamLen(on) 0\n")) << logText(0);
}

TEST_F(Nis, NodesNamedLikeTheTemporaryOnesAreLeftAlone) {
    run(kFlightPath);
    run("pathAnimation -c flightPath -fm true ship;");
    // Nodes of the same types, named tmpAnimWriterSubCurve and tmpAnimWriterSubCurveI, exist
    // before the export. They survive it, and the single deletion per type is the writer's own
    // temporary node.
    run("createNode subCurve -n tmpAnimWriterSubCurve; createNode curveInfo -n tmpAnimWriterSubCurveI;");
    const ChunkFile f = recordExport();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(numbers(f.find("NIS /PATH")->field("paths.0.spanLengths")).size(), 3u);
    EXPECT_EQ(str("ls -type subCurve"), "tmpAnimWriterSubCurve");
    EXPECT_EQ(str("ls -type curveInfo"), "tmpAnimWriterSubCurveI");
    EXPECT_EQ(deleted["subCurve"], 1);
    EXPECT_EQ(deleted["curveInfo"], 1);
}

// The motion path's curve is deleted and another curve is made. The path is still written, with an
// empty curve name, no lengths and its uValue driver kept, and the problem is reported on channel
// 1. No chunk after PATH is written.
TEST_F(Nis, MotionPathWhoseCurveWasDeletedIsReportedAndTheRestExported) {
    run(kFlightPath);
    run("pathAnimation -c flightPath -fm true ship;");
    run("delete flightPath;");
    run("curve -d 1 -p 0 0 0 -p 1 0 0 -n other;");
    const ChunkFile f = exportNis();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(childNames(f.chunks[0]), (std::vector<std::string>{"NAME", "VERS", "INFO", "ANIM", "NURB", "PATH"}));
    const Value* p = f.find("NIS /PATH")->field("paths.0");
    EXPECT_EQ(p->field("curve")->asString(), "");
    EXPECT_EQ(p->field("spanLengths")->size(), 0u);
    EXPECT_EQ(p->field("uValueDriver")->asString(), "motionPath1_uValue");
    EXPECT_TRUE(logged(1, "motion path 'motionPath1' has no path curve")) << logText(1);
    EXPECT_EQ(texts(f.find("NIS /NURB")->field("curves"), "name"), std::vector<std::string>{"|other|otherShape"});
}

// Options are semicolon-separated name=value pairs. Progress lines appear only when verbose has a
// nonzero value, a bare verbose counts as off, and the error on channel 1 appears in every case.
TEST_F(Nis, VerboseOptionSwitchesProgressLinesAndKeepsErrors) {
    run(kFlightPath);
    run("pathAnimation -c flightPath ship; delete flightPath;");
    const struct {
        const char* options;
        bool progress;
    } cases[] = {{"verbose=0", false}, {"", false}, {"verbose", false}, {"other=1;verbose=1", true},
                 {"verbose=0;", false}, {"verbose=2", true}};
    for (const auto& c : cases) {
        vl2::applyCinematicOptions(c.options);
        exportNis();
        EXPECT_EQ(logged(0, "--- PATH chunk ---"), c.progress) << c.options;
        EXPECT_TRUE(logged(1, "has no path curve")) << c.options;
        // The switch also holds for the animation file.
        exportMad();
        // The option set through applyCinematicOptions stays in force for writeAnimationFile too,
        // whose banner line appears only when progress is on.
        EXPECT_EQ(logged(0, "Animation exporter"), c.progress) << c.options;
    }
}

}  // namespace
