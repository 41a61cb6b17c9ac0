// Damage points, docking paths, collision meshes and the bounding volume of
// scenes built in the host, exported through the model translator and read
// back with the inspector's reader.
#include "details_fixture.h"

#include "docking.h"

#include "mel/interpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::DetailsScene;
using vl2test::infoText;
using vl2test::numbers;

// The lines of a message text that the detail sections wrote (the scenes
// here have no game data, so the material step reports its own).
std::string detailMessages(const std::string& text) {
    // Returns the whole text, not only its matching lines, when any of the five words occurs
    // anywhere in it, and an empty string otherwise. An empty result therefore means no detail
    // section wrote anything; the checks below compare it with "".
    std::string r;
    for (const char* word : {"DOCK", "dock", "Collision", "collision", "Damage"})
        if (text.find(word) != std::string::npos) r = text;
    return r;
}

// A null chunk gives an empty list, so an export with no DTRM chunk compares equal to an empty
// section list.
std::vector<std::string> childNames(const Chunk* c) {
    std::vector<std::string> r;
    if (c)
        for (const Chunk& k : c->children) r.push_back(k.name);
    return r;
}

// The search resumes one character after each hit, so overlapping occurrences are counted: "aaa"
// holds "aa" twice.
std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// MEL helpers an artist's script would have: a tagged path shape under a
// node, keys on the transform's channels.
const char* const kPathProcs = R"(
global proc dockPath(string $name, string $parent) {
    string $made[] = `polyCube -n $name -w 0.2 -h 0.2 -d 0.2`;
    if ($parent != "") parent -r $name $parent;
    string $shape = $name + "Shape";
    addAttr -ln "objectType" -dt "string" $shape;
    setAttr -type "string" ($shape + ".objectType") "DockingPath";
}
global proc keyAt(string $node, int $frame, float $x, float $y, float $z, float $rx) {
    setKeyframe -t $frame -v $x -at "tx" $node;
    setKeyframe -t $frame -v $y -at "ty" $node;
    setKeyframe -t $frame -v $z -at "tz" $node;
    setKeyframe -t $frame -v $rx -at "rx" $node;
    setKeyframe -t $frame -v 0 -at "ry" $node;
    setKeyframe -t $frame -v 0 -at "rz" $node;
}
)";

// Calls the base SetUp first, so the attribute procedures (intAttr, textAttr, dblAttr) are defined
// before the path procedures that the tests combine with them.
class DetailsExport : public DetailsScene {
protected:
    void SetUp() override {
        DetailsScene::SetUp();
        mel(kPathProcs);
    }
    // Null when the export wrote no DOCK chunk under DTRM.
    const Chunk* dock(const ChunkFile& f) { return f.find("DTRM/DOCK"); }
};

// ---- docking paths

TEST_F(DetailsExport, DockingPathPointsAtEveryKeyButFrameZero) {
    // Root sits at (1,2,3) and Bay at (1,2,8). dockA is keyed at frames 0, 10 and 20 and carries
    // attributes on both its shape and its transform. dockB is keyed at frame 0 only. The time is
    // left at 7 so the test can check that the export restores it.
    mel("select -cl; joint -n Root -p 1 2 3; joint -n Bay -p 1 2 8; select -cl;"
        "dockPath dockA Bay;"
        "intAttr dockAShape exitPath 1; intAttr dockAShape tolerance 3; intAttr dockAShape useAnimation 1;"
        "intAttr dockAShape acceptSalvage 1; intAttr dockAShape acceptTransport 1; intAttr dockAShape acceptFighters 0;"
        "textAttr dockAShape linkedPathNames \"dockB, dockC\";"
        "intAttr dockA useRotation 1; intAttr dockA pointTolerance 2; intAttr dockA dropFocus 1;"
        "intAttr dockA maxSpeed 40; intAttr dockA checkRotation 1; intAttr dockA queueOrigin 1;"
        "intAttr dockA clearReservation 1;"
        "keyAt dockA 0 0 0 0 0; keyAt dockA 10 4 5 6 90; keyAt dockA 20 7 8 9 0;"
        "dockPath dockB Root; keyAt dockB 0 1 1 1 0;"
        "currentTime 7;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(detailMessages(infoText(f, "ERRR")), "") << log;
    const Chunk* d = dock(f);
    ASSERT_NE(d, nullptr) << log;
    // Two paths, in the order they were created: dockA, then dockB.
    ASSERT_EQ(d->field("count")->asInt(), 2);

    const Value& a = *d->field("paths.0");
    EXPECT_EQ(a.field("name")->asString(), "dockA");
    EXPECT_EQ(a.field("parent")->asString(), "Bay");
    EXPECT_EQ(a.field("exitPath")->asInt(), 1);
    // latchPath was never added, so it reads as 0.
    EXPECT_EQ(a.field("latchPath")->asInt(), 0);  // absent
    EXPECT_EQ(a.field("tolerance")->asDouble(), 3.0);
    // Only acceptSalvage and acceptTransport are non-zero. They map to the words LargeSalvage and
    // Transport, joined in flag order; acceptFighters 0 adds nothing.
    EXPECT_EQ(a.field("shipTypes")->asString(), "LargeSalvage, Transport");
    EXPECT_EQ(a.field("useAnimation")->asInt(), 1);
    EXPECT_EQ(a.field("linkedPathNames")->asString(), "dockB, dockC");
    // The key at frame 0 gives no point, which leaves frames 10 and 20.
    ASSERT_EQ(a.field("pointCount")->asInt(), 2);
    // Frames 10 and 20, less Root's translation; rotation in radians.
    EXPECT_EQ(numbers(a.find("points.0.position")), (std::vector<double>{3, 3, 3}));
    // The rx key of 90 degrees at frame 10 becomes π/2 radians.
    const auto r = numbers(a.find("points.0.rotation"));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], M_PI / 2, 1e-6);
    EXPECT_EQ(r[1], 0.0);
    // Frame 20 keys (7,8,9); less Root's (1,2,3) this gives (6,6,6). Bay's own position is not
    // subtracted.
    EXPECT_EQ(numbers(a.find("points.1.position")), (std::vector<double>{6, 6, 6}));
    EXPECT_NEAR(numbers(a.find("points.1.rotation"))[0], 0.0, 1e-9);
    // These per-point flags come from attributes on the transform dockA, not its shape.
    // forceCloseBehaviour was never set and reads 0.
    const Value& p = *a.find("points.0");
    EXPECT_EQ(p.field("useRotation")->asInt(), 1);
    EXPECT_EQ(p.field("pointTolerance")->asDouble(), 2.0);
    EXPECT_EQ(p.field("dropFocus")->asInt(), 1);
    EXPECT_EQ(p.field("maxSpeed")->asDouble(), 40.0);
    EXPECT_EQ(p.field("checkRotation")->asInt(), 1);
    EXPECT_EQ(p.field("forceCloseBehaviour")->asInt(), 0);
    EXPECT_EQ(p.field("queueOrigin")->asInt(), 1);
    EXPECT_EQ(p.field("clearReservation")->asInt(), 1);

    const Value& b = *d->field("paths.1");
    EXPECT_EQ(b.field("name")->asString(), "dockB");
    EXPECT_EQ(b.field("parent")->asString(), "Root");
    // dockB has no accept attributes, so the list has no words.
    EXPECT_EQ(b.field("shipTypes")->asString(), "");  // no flag: length 0
    EXPECT_EQ(b.field("linkedPathNames")->asString(), "");
    EXPECT_EQ(b.field("tolerance")->asDouble(), 0.0);
    EXPECT_EQ(b.field("pointCount")->asInt(), 0);  // keyed at frame 0 only

    EXPECT_NE(log.find("2 paths found.\n"), std::string::npos) << log;
    // The log must match exactly, spacing included, with six-decimal numbers: 90 degrees prints as
    // 1.570796. dockA is an exit path because exitPath is 1; dockB, with no such attribute, is
    // logged as an entry path.
    const std::string pathLog =
        "Writing path dockA.\nExit path: no latch (tolerance 3.000000) "
        "Exported Shiptypes for this path: LargeSalvage, Transport.\n use animation "
        "Exported linedPathNames for this path: dockB, dockC.\nNr Frames:2"
        "FrameNr: 10- (3.000000, 3.000000, 3.000000)  Rotation (1.570796, 0.000000, 0.000000) used [2.000000]"
        " <-- focus dropped.\n [40.000000] <-- Rotation Check.\n\n\n <-- queueOrigin.\n\n <-- clearReservation.\n"
        "FrameNr: 20";
    EXPECT_NE(log.find(pathLog), std::string::npos) << log;
    EXPECT_NE(log.find("Writing path dockB.\nEntry path: no latch (tolerance 0.000000) "
                       "Exported Shiptypes for this path: .\nno use animation "
                       "Exported linedPathNames for this path: .\nNr Frames:0"),
              std::string::npos)
        << log;
    // The artist gets the scene back at the time it showed, not at the last key.
    EXPECT_EQ(host::mel::interpreter().execute("currentTime -q;").value.asFloat(), 7.0);
}

// Each case builds a scene with exactly one docking path and checks its parent, point count, first
// position and the messages in ERRR.
TEST_F(DetailsExport, DockingPathEdgeCases) {
    struct Case {
        const char* what;
        const char* scene;
        const char* options;
        // checks on the one path written
        std::vector<double> firstPosition;
        const char* parent;
        int points;
        // An empty string means detailMessages must find nothing. Otherwise the text must occur
        // exactly errorCount times.
        const char* errors;  // text expected in ERRR ("" = none at all)
        std::size_t errorCount;
    };
    // Case 1 has no Root joint, so the keys (1,2,3) are written unchanged. Case 2 uses rotate
    // order 2 (zxy), giving one message for each of its two points. Case 3 parents to "" and so
    // has no parent. Case 4 gives three attributes the wrong type (a text tolerance, an integer
    // linkedPathNames, a double3 useRotation), giving one message each.
    const std::vector<Case> cases = {
        {"one path, no Root: raw translations",
         "select -cl; joint -n Base -p 5 5 5; select -cl; dockPath pad Base; keyAt pad 10 1 2 3 0;", "exportType=3",
         {1, 2, 3}, "Base", 1, "", 0},
        {"rotation order zxy: values written, one message per point",
         "select -cl; joint -n Root; select -cl; dockPath pad Root; setAttr pad.rotateOrder 2;"
         "keyAt pad 10 1 2 3 30; keyAt pad 20 1 2 3 60;",
         "exportType=1", {1, 2, 3}, "Root", 2, "Error writing docking chunk: rotate order of padShape is not xyz.", 2},
        {"a path at the top of the scene has no parent",
         "select -cl; joint -n Root; select -cl; dockPath pad \"\"; keyAt pad 5 1 2 3 0;", "exportType=1",
         {1, 2, 3}, "", 1, "No parent node found while exporting docking path\n", 1},
        {"attributes of the wrong type read as 0 or nothing",
         "select -cl; joint -n Root; select -cl; dockPath pad Root; keyAt pad 5 1 2 3 0;"
         "textAttr padShape tolerance \"3\"; intAttr padShape linkedPathNames 4;"
         "addAttr -ln useRotation -at double3 pad; addAttr -ln useRotationX -at double -p useRotation pad;"
         "addAttr -ln useRotationY -at double -p useRotation pad; addAttr -ln useRotationZ -at double -p useRotation pad;"
         "setAttr pad.useRotation 1 1 1;",
         "exportType=1", {1, 2, 3}, "Root", 1, "Error writing DOCK chunk: attribute ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new scene; the procedures defined in SetUp are still used after
        // it.
        mel("file -f -new;");
        mel(c.scene);
        const ChunkFile f = exportScene(c.options);
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Chunk* d = dock(f);
        ASSERT_NE(d, nullptr) << log;
        ASSERT_EQ(d->field("count")->asInt(), 1);
        EXPECT_NE(log.find("1 path found.\n"), std::string::npos) << log;
        const Value& path = *d->field("paths.0");
        EXPECT_EQ(path.field("parent")->asString(), c.parent);
        ASSERT_EQ(path.field("pointCount")->asInt(), c.points);
        // The first position is compared exactly, which works because every case keys whole
        // numbers.
        EXPECT_EQ(numbers(path.find("points.0.position")), c.firstPosition);
        const std::string errors = infoText(f, "ERRR");
        if (std::string(c.errors).empty()) {
            EXPECT_EQ(detailMessages(errors), "");
        } else {
            EXPECT_EQ(count(errors, c.errors), c.errorCount) << errors;
        }
    }
}

// With rotate order zxy, the keyed 30, 45 and 60 degrees come out as π/6, π/4 and π/3 on x, y and
// z. The values are not converted to xyz order.
TEST_F(DetailsExport, ZxyRotationIsWrittenAsTheHostReturnsIt) {
    mel("select -cl; joint -n Root; select -cl; dockPath pad Root; setAttr pad.rotateOrder 2;"
        "setKeyframe -t 10 -v 30 -at rx pad; setKeyframe -t 10 -v 45 -at ry pad; setKeyframe -t 10 -v 60 -at rz pad;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_NE(dock(f), nullptr) << log;
    const auto r = numbers(dock(f)->field("paths.0.points.0.rotation"));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[0], M_PI / 6, 1e-6);
    EXPECT_NEAR(r[1], M_PI / 4, 1e-6);
    EXPECT_NEAR(r[2], M_PI / 3, 1e-6);
}

// After the rename there are |Root|Left|pad and |Root|Right|pad. goodPad is a third path under
// Root, and CM_box makes a collision section follow the paths.
TEST_F(DetailsExport, PathsSharingAShortNameAreReadByTheirFullPath) {
    // Two transforms called "pad": a lookup by short name would be ambiguous
    // for both; keys are looked up by the full path.
    mel("select -cl; joint -n Root; joint -n Left; select -cl; joint -n Right; parent Right Root; select -cl;"
        "dockPath pad Left; keyAt pad 10 1 2 3 0; dockPath padRight Right; keyAt padRight 10 4 5 6 0;"
        "rename \"|Root|Right|padRight\" \"pad\";"
        "dockPath goodPad Root; keyAt goodPad 10 7 8 9 0;"
        "polyCube -n CM_box; parent -r CM_box Root;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* d = dock(f);
    ASSERT_NE(d, nullptr) << log;
    ASSERT_EQ(d->field("count")->asInt(), 3);
    // The paths come out in creation order, each with its own keys: (1,2,3) for Left's pad and
    // (4,5,6) for Right's.
    EXPECT_EQ(numbers(d->field("paths.0.points.0.position")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(numbers(d->field("paths.1.points.0.position")), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(d->field("paths.2.name")->asString(), "goodPad");
    EXPECT_EQ(numbers(d->field("paths.2.points.0.position")), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(count(infoText(f, "ERRR"), "cannot be read"), 0u) << infoText(f, "ERRR");
    EXPECT_NE(f.find("DTRM/COLD"), nullptr) << "the sections after the paths are still written";
}

// The scene has a hull but no shape tagged DockingPath, so no DOCK chunk is written, only the log
// line.
TEST_F(DetailsExport, NoDockingPathNoChunk) {
    mel("select -cl; joint -n Root; select -cl; polyCube -n hull; parent -r hull Root;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(dock(f), nullptr);
    EXPECT_NE(log.find("No docking paths found.\n"), std::string::npos) << log;
}

// ---- damage points

TEST_F(DetailsExport, DamagePointsAreJointsNamedDamageInAnyCase) {
    // DamageEngine, damage_wing and DAMAGEtail begin with "damage" in some case. hullDamage has
    // the word only later, and Damag is one letter short, so neither counts.
    mel("select -cl; joint -n Root; joint -n DamageEngine; select -cl; joint -n damage_wing; parent damage_wing Root;"
        "select -cl; joint -n DAMAGEtail; parent DAMAGEtail Root; select -cl; joint -n hullDamage; parent hullDamage Root;"
        "select -cl; joint -n Damag; parent Damag Root; select -cl;");
    // The DamagePoints count is printed on standard output, not to the run log, so it is captured
    // around the export.
    testing::internal::CaptureStdout();
    ChunkFile f = exportScene("exportType=1");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* damg = f.find("DTRM/DAMG");
    ASSERT_NE(damg, nullptr) << out;
    ASSERT_EQ(damg->field("count")->asInt(), 3);
    const char* names[] = {"DamageEngine", "damage_wing", "DAMAGEtail"};
    // Expected size: a 4-byte count, then for each point 4 bytes, the name's characters and 4 more
    // bytes. Here that is 4 + (4+12+4) + (4+11+4) + (4+10+4) = 61.
    std::size_t size = 4;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(damg->field("points." + std::to_string(i) + ".name")->asString(), names[i]);
        EXPECT_EQ(damg->field("points." + std::to_string(i) + ".value")->asInt(), 0);
        size += 4 + std::string(names[i]).size() + 4;
    }
    EXPECT_EQ(damg->dataSize, size);
    EXPECT_NE(out.find("3 DamagePoints.\n"), std::string::npos) << out;
    EXPECT_NE(log.find("  writing DamagePoint 'DamageEngine'\n  writing DamagePoint 'damage_wing'\n"
                       "  writing DamagePoint 'DAMAGEtail'\n"),
              std::string::npos)
        << log;

    // A new scene in which only hullDamage exists: no DAMG chunk is written, and the message again
    // goes to standard output.
    mel("file -f -new; select -cl; joint -n Root; joint -n hullDamage; select -cl;");
    testing::internal::CaptureStdout();
    f = exportScene("exportType=1");
    const std::string none = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("DTRM/DAMG"), nullptr);
    EXPECT_NE(none.find("No DamagePoints detected\n"), std::string::npos) << none;
}

// ---- collision meshes and the bounding volume

TEST_F(DetailsExport, CollisionMeshesAndBoundingVolumeOfAShip) {
    // Root is at the origin and Turret at (0,3,0). The 2x1x4 hull is moved to x = 1.
    // hull_collision lacks the CM_ prefix. CM_hull sits under Root, and the unit CM_turret sits
    // under Turret, raised 0.5.
    mel("select -cl; joint -n Root -p 0 0 0; joint -n Turret -p 0 3 0; select -cl;"
        "polyCube -n hull -w 2 -h 1 -d 4; parent -r hull Root; setAttr hull.t 1 0 0;"
        "polyCube -n hull_collision -w 10 -h 10 -d 10; parent -r hull_collision Root;"
        "polyCube -n CM_hull -w 2.2 -h 1.2 -d 4.2; parent -r CM_hull Root;"
        "polyCube -n CM_turret -w 1 -h 1 -d 1; parent -r CM_turret Turret; setAttr CM_turret.t 0 0.5 0;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();

    const auto colds = f.findAll("DTRM/COLD");
    // Only the two CM_ shapes make collision sections; hull_collision makes none.
    ASSERT_EQ(colds.size(), 2u) << log;
    // Walk order: the turret joint's subtree comes before the shapes parented later.
    // Under Turret: its own offset and the turret joint's, not Root's.
    EXPECT_EQ(colds[0]->field("joint")->asString(), "Turret");
    // The unit cube spans -0.5..0.5. Raised 0.5 by its own offset and 3 by Turret, y runs 3..4,
    // while x and z stay at ±0.5.
    EXPECT_EQ(numbers(colds[0]->child("BBOX")->field("min")), (std::vector<double>{-0.5, 3, -0.5}));
    EXPECT_EQ(numbers(colds[0]->child("BBOX")->field("max")), (std::vector<double>{0.5, 4, 0.5}));
    EXPECT_EQ(colds[1]->field("joint")->asString(), "Root");
    const Chunk* tris = colds[1]->child("TRIS");
    // A cube has 8 shared corners and 12 triangles, so 36 indices.
    EXPECT_EQ(tris->field("vertexCount")->asInt(), 8);  // corners shared by the faces
    EXPECT_EQ(tris->field("indexCount")->asInt(), 36);
    // CM_hull is 2.2 by 1.2 by 4.2 and centred on Root, so its minimum is half of each size,
    // negated.
    const auto lo = numbers(colds[1]->child("BBOX")->field("min"));
    ASSERT_EQ(lo.size(), 3u);
    EXPECT_NEAR(lo[0], -1.1, 1e-6);
    EXPECT_NEAR(lo[1], -0.6, 1e-6);
    EXPECT_NEAR(lo[2], -2.1, 1e-6);

    // Extents of the exported meshes only: the hull, not the collision shapes.
    const Chunk* bndv = f.find("DTRM/BNDV");
    ASSERT_NE(bndv, nullptr);
    // The hull's x extent of -1..1, moved by 1, gives 0..2; y is ±0.5 and z is ±2.
    EXPECT_EQ(numbers(bndv->field("min")), (std::vector<double>{0, -0.5, -2}));
    EXPECT_EQ(numbers(bndv->field("max")), (std::vector<double>{2, 0.5, 2}));
    // findDeep searches every level, and only one MULT chunk is expected in the whole file.
    EXPECT_EQ(f.findDeep("MULT").size(), 1u);
    EXPECT_EQ(log.find("hull_collision\""), std::string::npos) << "not a mesh shape with bounding on";
    EXPECT_EQ(log.find("CM_hull\""), std::string::npos);
    EXPECT_EQ(detailMessages(infoText(f, "WARN") + infoText(f, "ERRR")), "");
}

// CM_loose stays at the top of the scene while CM_ok is under Root. Only CM_ok is written, and the
// whole ERRR text is the one message, with no newline.
TEST_F(DetailsExport, CollisionMeshUnderNoJointIsSkipped) {
    mel("select -cl; joint -n Root; select -cl; polyCube -n CM_loose; polyCube -n CM_ok; parent -r CM_ok Root;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(f.findAll("DTRM/COLD").size(), 1u);
    EXPECT_EQ(infoText(f, "ERRR"), "Collision mesh not hooked to a joint");
}

// ---- the sections in the details form

TEST_F(DetailsExport, SectionsInOrderAndByTheirSwitches) {
    // The ship has a hull, a collision mesh, a damage joint and a docking path keyed once at frame
    // 10, so every optional section has something to write.
    const char* ship =
        "select -cl; joint -n Root; joint -n DamageA; select -cl;"
        "polyCube -n hull; parent -r hull Root; polyCube -n CM_hull; parent -r CM_hull Root;"
        "dockPath pad Root; keyAt pad 10 0 0 5 0;";
    struct Case {
        const char* what;
        const char* scene;
        const char* options;
        std::vector<std::string> sections;
    };
    // The section order is fixed. Background export (3) drops DAMG and BNDV. Type 4 writes no DTRM
    // chunk, which childNames turns into an empty list. A ship with none of the features keeps
    // HIER, BNDV and BSRM.
    const std::vector<Case> cases = {
        {"ship", ship, "exportType=1", {"HIER", "DAMG", "DOCK", "BNDV", "COLD", "BSRM"}},
        {"background: no damage points, no bounding volume", ship, "exportType=3", {"HIER", "DOCK", "COLD", "BSRM"}},
        {"background without meshes: nothing", ship, "exportType=4", {}},
        {"ship with none of the features", "select -cl; joint -n Root; select -cl; polyCube -n hull; parent -r hull Root;",
         "exportType=1", {"HIER", "BNDV", "BSRM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel(c.scene);
        const ChunkFile f = exportScene(c.options);
        ASSERT_TRUE(f.ok()) << f.problemText();
        // Compares names and order together, so a section written in another place fails as well.
        EXPECT_EQ(childNames(f.find("DTRM")), c.sections) << log;
    }
}

}  // namespace

namespace {

// The accept flags in their fixed order, one at a time and together.
TEST(ShipTypeList, WordsInFlagOrderJoinedByCommas) {
    // The words in the order of the fifteen flags: index 0 is Fighter, 11 is LargeSalvage, 14 is
    // Transport.
    const char* words[15] = {"Fighter",  "Corvette", "Frigate",  "Utility",      "Controller",
                             "Platform", "SuperCap", "FlagShip", "Resource",     "Mover",
                             "Inhibitor", "LargeSalvage", "UltraCap", "BattleCruiser", "Transport"};
    int flags[15] = {};
    // With no flag set, the list is empty.
    EXPECT_EQ(vl2::shipTypeList(flags), "");
    std::string all;
    for (int i = 0; i < 15; ++i) {
        int one[15] = {};
        one[i] = 7;  // any non-zero value sets the flag
        // A single flag gives its word alone, with no comma.
        EXPECT_EQ(vl2::shipTypeList(one), words[i]);
        flags[i] = 1;
        // Builds the expected list with ", " before every word but the first.
        all += std::string(i ? ", " : "") + words[i];
    }
    EXPECT_EQ(vl2::shipTypeList(flags), all);
    // The remaining twelve elements are zero-initialised, so only the first three words appear.
    const int firstThree[15] = {1, 1, 1};
    EXPECT_EQ(vl2::shipTypeList(firstThree), "Fighter, Corvette, Frigate");
}

}  // namespace
