// The animation file written in this process and read back with the
// inspector's reader: layout, string table, markers, mappings and curves.
#include "anim_test_support.h"

#include "AnimCurves.h"
#include "Markers.h"

#include <attr_helpers.h>

#include <maya/MFnAnimCurve.h>

#include <cmath>

namespace {

using namespace animtest;

// Scene builders for the animation-file tests. Each one runs MEL through the fixture's run, which
// fails the test at the first command the host rejects, so a bad name or flag stops the test
// before any export.
class Mad : public AnimWriterTest {
protected:
    // A transform tagged as a marker, keyed on translateX at the times (seconds).
    void marker(const std::string& name, const std::vector<double>& seconds, const char* channel = "translateX") {
        // The string attribute objectType, set to AnimMarker, is what makes the writer list this
        // transform in MARK. Its keyed channel, translateX by default, is the one markerRange
        // reads the range from.
        run("createNode transform -n " + name + ";");
        run("addAttr -ln objectType -dt \"string\" " + name + ";");
        run("setAttr -type \"string\" " + name + ".objectType \"AnimMarker\";");
        key(name, channel, seconds);
    }
    // Keys at the times (seconds, film frames in the scene), values 0, 1, 2 ...
    void key(const std::string& node, const char* channel, const std::vector<double>& seconds) {
        // Seconds become frame numbers by multiplying by 24, which holds only while the scene is
        // in film time as SetUp leaves it. For example, 0.5 s becomes frame 12, written by
        // std::to_string as 12.000000. Key i gets the value i, so two keys give 0 then 1 and the
        // curve is never flat.
        for (std::size_t i = 0; i < seconds.size(); ++i)
            run("setKeyframe -t " + std::to_string(seconds[i] * 24.0) + " -v " + std::to_string(i) + " -at " +
                channel + " " + node + ";");
    }
    void joint(const std::string& name) {
        // Clearing the selection first keeps each new joint a root instead of a child of the joint
        // made just before it.
        run("select -cl;");
        run("joint -n " + name + ";");
    }
};

// An empty scene still gets the four header chunks; MARK and CURV are left out and the log says so
// instead. STRI ending 8 bytes after its offset means the table carries no string data at all.
TEST_F(Mad, EmptySceneHoldsHeaderAndAnEmptyStringTable) {
    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(f.chunks.size(), 1u);
    const Chunk& mad = f.chunks[0];
    EXPECT_EQ(mad.kind, vl2::chunkread::ChunkKind::Form);
    EXPECT_EQ(mad.name, "MAD ");
    EXPECT_EQ(childNames(mad), (std::vector<std::string>{"NAME", "VERS", "INFO", "STRI"}));
    EXPECT_EQ(mad.child("NAME")->kind, vl2::chunkread::ChunkKind::Plain);
    EXPECT_EQ(mad.child("NAME")->field("name")->asString(), "Velmora2 MAD File");
    EXPECT_EQ(mad.child("VERS")->kind, vl2::chunkread::ChunkKind::Plain);
    EXPECT_EQ(mad.child("VERS")->field("version")->asInt(), 260);
    const Chunk* info = mad.child("INFO");
    EXPECT_EQ(info->field("fps")->asInt(), 24);
    for (const char* count : {"markers", "curves", "mappings", "mappedCurves"})
        EXPECT_EQ(info->field(count)->asInt(), 0) << count;
    const Chunk* stri = mad.child("STRI");
    EXPECT_EQ(stri->end() - stri->offset, 8u);  // header only
    EXPECT_TRUE(logged(0, "--- MARK chunk ---\nNo markers defined.\n"));
    EXPECT_TRUE(logged(0, "--- CURV chunk ---\nNo AnimCurves defined.\n"));
    EXPECT_TRUE(logged(0, "version chunk: 104\n"));
    EXPECT_TRUE(logged(0, "Animation has 24 fps.\n"));
    // Channel 0 carries the progress lines and channel 1 the warnings, as the later tests read
    // them; an empty channel 1 means the export met nothing to report.
    EXPECT_EQ(logText(1), "");
}

// The marker's own curve maps to joint Walk, Hip's two curves share one mapping and Knee gets the
// third, giving 4 curves, 3 mappings and 4 mapped curves.
TEST_F(Mad, WalkHipKneeStringTableMarkerAndMappings) {
    marker("Walk", {0, 1});  // Walk_translateX, the first curve
    joint("Hip");
    key("Hip", "rotateX", {0, 1});
    key("Hip", "rotateY", {0, 1});
    joint("Knee");
    key("Knee", "rotateX", {0, 1});

    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk& mad = f.chunks[0];
    EXPECT_EQ(childNames(mad), (std::vector<std::string>{"NAME", "VERS", "INFO", "STRI", "MARK", "CURV"}));
    const Chunk* info = mad.child("INFO");
    EXPECT_EQ(info->field("markers")->asInt(), 1);
    EXPECT_EQ(info->field("curves")->asInt(), 4);
    EXPECT_EQ(info->field("mappings")->asInt(), 3);
    EXPECT_EQ(info->field("mappedCurves")->asInt(), 4);

    // The table holds, for each marker, its name and then each mapping's joint name, and after all
    // markers every curve name. Repeats such as Walk are stored again, not shared.
    const Value* strings = mad.child("STRI")->field("strings");
    EXPECT_EQ(texts(strings, "text"), (std::vector<std::string>{"Walk", "Walk", "Hip", "Knee", "Walk_translateX",
                                                                "Hip_rotateX", "Hip_rotateY", "Knee_rotateX"}));

    const Chunk* mark = mad.child("MARK");
    ASSERT_EQ(mark->field("markers")->size(), 1u);
    const Value& m = (*mark->field("markers"))[0];
    EXPECT_EQ(m.field("nameOffset")->asInt(), 0);
    EXPECT_EQ(m.field("name")->asString(), "Walk");
    EXPECT_EQ(m.field("start")->asDouble(), 0.0);
    EXPECT_EQ(m.field("end")->asDouble(), 1.0);
    EXPECT_EQ(m.field("innerStart")->asDouble(), 0.0);
    EXPECT_EQ(m.field("innerEnd")->asDouble(), 1.0);
    const Value& maps = *m.field("mappings");
    ASSERT_EQ(maps.size(), 3u);
    // Offsets are byte positions in the string table and fit one terminating byte after each
    // string: Walk takes bytes 0-4, so the joint Walk starts at 5, Hip at 10 and Knee at 14. Curve
    // numbers index the CURV list, where Walk_translateX is 0.
    const struct {
        int offset;
        const char* joint;
        std::vector<double> curves;
    } want[] = {{5, "Walk", {0}}, {10, "Hip", {1, 2}}, {14, "Knee", {3}}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(maps[i].field("jointOffset")->asInt(), want[i].offset) << i;
        EXPECT_EQ(maps[i].field("joint")->asString(), want[i].joint) << i;
        EXPECT_EQ(numbers(maps[i].field("curves")), want[i].curves) << i;
    }
    EXPECT_EQ(texts(maps[1].field("curveNames")), (std::vector<std::string>{"Hip_rotateX", "Hip_rotateY"}));

    const Value& curves = *mad.child("CURV")->field("curves");
    ASSERT_EQ(curves.size(), 4u);
    // Continuing the same count: Knee ends at byte 18, so Walk_translateX (15 characters plus one)
    // starts at 19, Hip_rotateX at 35, Hip_rotateY at 47 and Knee_rotateX at 59.
    const int offsets[] = {19, 35, 47, 59};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(curves[i].field("nameOffset")->asInt(), offsets[i]) << i;
    EXPECT_EQ(curves[3].field("name")->asString(), "Knee_rotateX");

    // The mapping-search line prints the range with two decimals; the marker summary prints it
    // with six.
    EXPECT_TRUE(logged(0, "Finding joint mappings for marker 'Walk' (0.00 -> 1.00)"));
    EXPECT_TRUE(logged(0, "1 marker found.\n|Walk:  0.000000-1.000000\n"));
    EXPECT_TRUE(logged(0, "4 curves found.\nNode 'Walk_translateX' -> 'Walk': 2 keys/2 keyframes.\n"));
    EXPECT_EQ(logText(1), "");
}

TEST_F(Mad, MarkerRangeComesFromTheFirstChannelKeyedMoreThanOnce) {
    // Each range is taken from the first four keys of the chosen channel. With four or more keys,
    // start, innerStart, innerEnd and end are keys one to four. With three keys, the third key is
    // both innerEnd and end. With two keys, the inner range equals the outer one. A channel with a
    // single key is passed over for the next keyed channel.
    const struct {
        std::vector<double> tx, ry;  // key times in seconds
        float start, end, innerStart, innerEnd;
    } cases[] = {
        {{0, 0.5, 1.5, 2}, {}, 0, 2, 0.5f, 1.5f},
        {{0, 1, 2}, {}, 0, 2, 1, 2},
        {{0, 1}, {}, 0, 1, 0, 1},
        {{0, 0.5, 1, 1.5, 2}, {}, 0, 1.5f, 0.5f, 1},  // keys after the fourth do not count
        {{3}, {0.25, 0.75}, 0.25f, 0.75f, 0.25f, 0.75f},  // translateX has one key: rotateY decides
    };
    for (const auto& c : cases) {
        // A new scene for each case, so the marker M of the previous case is gone before the next
        // one is built under the same name.
        host::scene::scene().newScene();
        marker("M", c.tx);
        if (!c.ry.empty()) key("M", "rotateY", c.ry);
        // The range is checked twice, straight from markerRange and as written in MARK, so the
        // file must carry the same single-precision values.
        const vl2::MarkerRange r = vl2::markerRange(vl2::objectByName("M"));
        ASSERT_TRUE(r.valid);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(r.innerStart, c.innerStart);
        EXPECT_EQ(r.innerEnd, c.innerEnd);

        const ChunkFile f = exportMad();
        ASSERT_TRUE(f.ok()) << f.problemText();
        // Chunk paths name the four-character chunk id with its trailing space. Field paths index
        // lists by number, so markers.0 is the first marker.
        const Value* m = f.find("MAD /MARK")->field("markers.0");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->field("start")->asDouble(), c.start);
        EXPECT_EQ(m->field("end")->asDouble(), c.end);
        EXPECT_EQ(m->field("innerStart")->asDouble(), c.innerStart);
        EXPECT_EQ(m->field("innerEnd")->asDouble(), c.innerEnd);
    }
}

// Curves a mapping cannot take are still written to CURV in scene order, but they get no mapping.
TEST_F(Mad, CurvesTheGameCannotUseAreReportedAndStillWritten) {
    marker("Walk", {0, 1});
    run("polyCube -n pCube1;");
    // The writer does not know the visibility channel, so pCube1's curve draws a warning that
    // names it as node:curve.
    key("pCube1", "visibility", {0, 1});
    joint("Arm");
    key("Arm", "rotateX", {0, 0.5});  // no key at the end of the range
    joint("A");
    key("A", "rotateX", {0, 1});
    joint("B");
    key("B", "rotateX", {0, 1});
    key("A", "rotateY", {0, 1});  // A again after B: a mapping of its own
    // Keyed at frames 0 and 24, the marker's two ends, yet flat at 1 throughout.
    run("createNode transform -n Still; setKeyframe -t 0 -v 1 -at tz Still; setKeyframe -t 24 -v 1 -at tz Still;");

    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_TRUE(logged(1, "Ignoring 'pCube1:pCube1_visibility' - unknown channel.\n")) << logText(1);
    // The warning quotes the marker's range with two decimals: the two times a joint's curve must
    // be keyed at.
    EXPECT_TRUE(logged(1, "Ignoring 'Arm:Arm_rotateX' - no keys at 0.00 and 1.00\n")) << logText(1);
    EXPECT_FALSE(logged(1, "Still")) << "static curves are skipped without a message";

    const Value* curves = f.find("MAD /CURV")->field("curves");
    EXPECT_EQ(texts(curves, "name"), (std::vector<std::string>{"Walk_translateX", "pCube1_visibility", "Arm_rotateX",
                                                              "A_rotateX", "B_rotateX", "A_rotateY",
                                                              "Still_translateZ"}));
    const Value* maps = f.find("MAD /MARK")->field("markers.0.mappings");
    ASSERT_EQ(maps->size(), 4u);
    // Mappings group consecutive curves of one joint, so A's rotateY after B's curve opens a
    // fourth mapping. Curve numbers are CURV positions: 3 for A_rotateX and 5 for A_rotateY.
    EXPECT_EQ(texts(maps, "joint"), (std::vector<std::string>{"Walk", "A", "B", "A"}));
    EXPECT_EQ(numbers((*maps)[1].field("curves")), std::vector<double>{3});
    EXPECT_EQ(numbers((*maps)[3].field("curves")), std::vector<double>{5});
}

TEST_F(Mad, KeysWithinATenThousandthOfTheRangeEndsMatch) {
    marker("Walk", {1, 2});
    joint("Near");
    // Near's first key is 0.00005 s before the marker start; Far's is 0.0002 s before it, and only
    // Near is close enough to be mapped.
    key("Near", "rotateX", {0.99995, 2.0});
    joint("Far");
    key("Far", "rotateX", {0.9998, 2.0});
    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* maps = f.find("MAD /MARK")->field("markers.0.mappings");
    EXPECT_EQ(texts(maps, "joint"), (std::vector<std::string>{"Walk", "Near"}));
    EXPECT_TRUE(logged(1, "Ignoring 'Far:Far_rotateX' - no keys at 1.00 and 2.00\n")) << logText(1);

    // The rule itself, in single precision: 0 needs an exact 0, negatives never match.
    const struct {
        float k, t;
        bool at;
    } cases[] = {{0.99995f, 1, true}, {1.00009f, 1, true}, {0.9998f, 1, false}, {1.0002f, 1, false},
                 {0, 0, true},        {1e-9f, 0, false},   {-1, -1, false},    {200.01f, 200, true}};
    // The window grows with t. 200.01 is 0.01 away from 200 and still matches, while 0.9998 is
    // only 0.0002 away from 1 and does not. At t of 0 the window closes to exact equality, so 1e-9
    // fails.
    for (const auto& c : cases) EXPECT_EQ(vl2::keyIsAt(c.k, c.t), c.at) << c.k << " at " << c.t;
}

// Names split at the last colon and the last underscore, so a joint may itself hold underscores,
// as Arm_L does. A name without a colon uses its joint as the namespace, and a name without an
// underscore is all channel.
TEST_F(Mad, CurveNamesSplitIntoNamespaceJointAndChannel) {
    const struct {
        const char* name;
        const char* ns;
        const char* joint;
        const char* channel;
    } cases[] = {
        {"Rig:Arm_L_rotateX", "Rig", "Arm_L", "rotateX"},
        {"pCube1_visibility", "pCube1", "pCube1", "visibility"},
        {"A:B:Hip_translateZ", "A:B", "Hip", "translateZ"},
        {"nounderscore", "", "", "nounderscore"},
    };
    for (const auto& c : cases) {
        const vl2::CurveNameParts p = vl2::splitCurveName(c.name);
        EXPECT_EQ(p.nameSpace, c.ns) << c.name;
        EXPECT_EQ(p.joint, c.joint) << c.name;
        EXPECT_EQ(p.channel, c.channel) << c.name;
    }
}

// The curves are bare animCurveTL nodes with namespaced names. Each gets keys through MFnAnimCurve
// at both marker ends, 0 and 1 s, so every one of them maps.
TEST_F(Mad, NamespacedCurvesMapToTheirJointAndFullMappingsContinue) {
    marker("Walk", {0, 1});
    // Eight curves of joint J in a row (two rigs): the eighth opens a second mapping.
    for (const char* ns : {"A:", "B:"})
        for (const char* ch : {"translateX", "translateY", "translateZ", "rotateX"}) {
            const std::string name = std::string(ns) + "J_" + ch;
            run("createNode animCurveTL -n \"" + name + "\";");
            MFnAnimCurve fn(vl2::objectByName(name.c_str()));
            fn.addKey(MTime(0.0, MTime::kSeconds), 0.0);
            fn.addKey(MTime(1.0, MTime::kSeconds), 1.0);
        }
    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Value* maps = f.find("MAD /MARK")->field("markers.0.mappings");
    ASSERT_EQ(maps->size(), 3u);
    EXPECT_EQ(texts(maps, "joint"), (std::vector<std::string>{"Walk", "J", "J"}));
    EXPECT_EQ(numbers((*maps)[1].field("curves")), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    // J's run is cut after seven curves, numbers 1 to 7, and the eighth, B:J_rotateX, starts a new
    // mapping for the same joint; the two namespaces do not split the run. Mapped curves total 1 +
    // 7 + 1 = 9.
    EXPECT_EQ(numbers((*maps)[2].field("curves")), std::vector<double>{8});
    EXPECT_EQ(f.find("MAD /INFO")->field("mappedCurves")->asInt(), 9);
}

TEST_F(Mad, TimeUnitSetsFramesPerSecond) {
    const struct {
        const char* unit;
        int fps;
    } cases[] = {{"ntsc", 30}, {"film", 24},    {"pal", 25},  {"game", 15},       {"show", 48},
                 {"palf", 50}, {"ntscf", 60},   {"millisec", 1000}, {"sec", 1}, {"hour", 1}, {"2fps", 1}};
    for (const auto& c : cases) {
        host::scene::scene().newScene();
        run(std::string("currentUnit -t ") + c.unit + ";");
        const ChunkFile f = exportMad();
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_EQ(f.find("MAD /INFO")->field("fps")->asInt(), c.fps) << c.unit;
        EXPECT_TRUE(logged(0, "Animation has " + std::to_string(c.fps) + " fps.\n")) << c.unit;
    }
    // Puts the scene back in film time, the unit that the key helper's factor of 24 assumes.
    run("currentUnit -t film;");
}

TEST_F(Mad, CurveRecordsCarryKeysTangentsAndInfinityTypes) {
    // p's translateX is keyed at frames 0, 24 and 48, written as 0, 1 and 2 seconds. Its rotateX
    // curve, with default tangents, becomes CURV entry 1.
    run("createNode transform -n p;");
    run("setKeyframe -t 0 -v 0 -itt linear -ott linear -at tx p;");
    run("setKeyframe -t 24 -v 2 -itt linear -ott linear -at tx p;");
    run("setKeyframe -t 48 -v 2 -itt flat -ott flat -at tx p;");
    run("setKeyframe -t 0 -v 10 -at rx p;");  // degrees in the scene, radians in the file
    run("setKeyframe -t 12 -v 20 -at rx p;");
    const struct {
        const char* pre;
        const char* post;
        int preCode, postCode;
    } cases[] = {{"constant", "linear", 0, 1}, {"cycle", "cycleRelative", 3, 4}, {"oscillate", "constant", 5, 0}};
    for (const auto& c : cases) {
        // The curve node is named p_translateX after its node and attribute. Each case exports
        // again to the same path, overwriting the file.
        run(std::string("setInfinity -pri ") + c.pre + " -poi " + c.post + " p_translateX;");
        const ChunkFile f = exportMad();
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Value* tx = f.find("MAD /CURV")->field("curves.0");
        ASSERT_NE(tx, nullptr);
        EXPECT_EQ(tx->field("name")->asString(), "p_translateX");
        EXPECT_EQ(tx->field("preInfinity")->asInt(), c.preCode) << c.pre;
        EXPECT_EQ(tx->field("postInfinity")->asInt(), c.postCode) << c.post;
    }
    const ChunkFile f = exportMad();
    const Value* tx = f.find("MAD /CURV")->field("curves.0.keys");
    ASSERT_EQ(tx->size(), 3u);
    const double times[] = {0, 1, 2}, values[] = {0, 2, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ((*tx)[i].field("time")->asDouble(), times[i]) << i;
        EXPECT_DOUBLE_EQ((*tx)[i].field("value")->asDouble(), values[i]) << i;
    }
    // Linear between the first two keys: a slope of 2 per second on both sides.
    const std::vector<double> out0 = numbers((*tx)[0].field("outTangent")), in1 = numbers((*tx)[1].field("inTangent"));
    ASSERT_EQ(out0.size(), 2u);
    ASSERT_EQ(in1.size(), 2u);
    EXPECT_NEAR(out0[1] / out0[0], 2.0, 1e-5);
    EXPECT_NEAR(in1[1] / in1[0], 2.0, 1e-5);
    // Flat at the last key.
    EXPECT_EQ(numbers((*tx)[2].field("inTangent"))[1], 0.0);
    EXPECT_EQ(numbers((*tx)[2].field("outTangent"))[1], 0.0);

    const Value* rx = f.find("MAD /CURV")->field("curves.1.keys");
    ASSERT_EQ(rx->size(), 2u);
    // 10 degrees becomes 10 × π / 180, about 0.1745 radians. The second key, at frame 12 and 24
    // fps, sits at 0.5 s.
    EXPECT_NEAR((*rx)[0].field("value")->asDouble(), 10.0 * M_PI / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ((*rx)[1].field("time")->asDouble(), 0.5);
}

// A marker without a range and a curve without keys are both still written. The marker error goes
// to channel 0, and the keyless curve gets no message.
TEST_F(Mad, BadInputIsReportedAndTheRestExported) {
    marker("Walk", {0, 1});
    marker("Once", {0.5});  // a marker with one key has no range
    run("createNode animCurveTL -n Empty_translateX;");  // a curve with no keys
    joint("Hip");
    key("Hip", "rotateX", {0, 1});

    const ChunkFile f = exportMad();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_TRUE(logged(0, "**ERROR** Marker 'Once' has no valid starting and ending times.\n")) << logText(0);
    EXPECT_FALSE(logged(1, "Empty_translateX")) << "a curve without keys is static: skipped quietly";

    const Chunk& mad = f.chunks[0];
    EXPECT_EQ(mad.child("INFO")->field("markers")->asInt(), 2);
    EXPECT_EQ(mad.child("INFO")->field("curves")->asInt(), 4);
    const Value* markers = mad.child("MARK")->field("markers");
    ASSERT_EQ(markers->size(), 2u);
    EXPECT_EQ(texts(markers, "name"), (std::vector<std::string>{"Walk", "Once"}));
    const Value& once = (*markers)[1];
    // The rangeless marker keeps its place in MARK, with all four times 0 and no mappings, and it
    // still counts in INFO.
    for (const char* t : {"start", "end", "innerStart", "innerEnd"}) EXPECT_EQ(once.field(t)->asDouble(), 0.0) << t;
    EXPECT_EQ(once.field("mappings")->size(), 0u);
    EXPECT_EQ(texts((*markers)[0].field("mappings"), "joint"), (std::vector<std::string>{"Walk", "Hip"}));
    // The marker without a range has its name and nothing more in the table.
    EXPECT_EQ(texts(mad.child("STRI")->field("strings"), "text"),
              (std::vector<std::string>{"Walk", "Walk", "Hip", "Once", "Walk_translateX", "Once_translateX",
                                        "Empty_translateX", "Hip_rotateX"}));
    // Curves appear in creation order: Walk_translateX, Once_translateX, Empty_translateX,
    // Hip_rotateX. The keyless one is entry 2, with an empty key list.
    const Value* empty = mad.child("CURV")->field("curves.2");
    EXPECT_EQ(empty->field("name")->asString(), "Empty_translateX");
    EXPECT_EQ(empty->field("keys")->size(), 0u);
}

// The folders on the path do not exist, so opening fails: the writer returns false and reports on
// channel 1. The banner naming the target path has already been logged on channel 0 by then.
TEST_F(Mad, UnopenableFileFailsAndWritesNothing) {
    const std::string path = dir + "/no/such/folder/a.mad";
    EXPECT_FALSE(vl2::writeAnimationFile(MString(path.c_str())));
    EXPECT_TRUE(logged(1, "could not open")) << logText(1);
    EXPECT_TRUE(logged(0, "---  Animation exporter v1.04.  Exporting to " + path + ".  ---\n"));
}

}  // namespace
