// Effect markers, navigation lights and engine decorations of scenes built
// in the host, exported through the model translator and read back with the
// inspector's reader.
#include "details_fixture.h"

#include "SceneExtraction.h"
#include "engines.h"
#include "mel/interpreter.h"
#include "scene/core/scene.h"

#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>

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

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance = 1e-5) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "item " << i;
}

class ShipDetails : public DetailsScene {
protected:
    static std::string name(const Value& record) { return record.field("name")->asString(); }
};

// ---- navigation lights

TEST_F(ShipDetails, NavLightsByNameWithDefaultsAndTheColourRule) {
    // NavLightTop sits under Root, and the other joints are roots of their own. The expected
    // result shows how names are matched: any letter case of "navlight" at the start makes a nav
    // light, while NavLamp and Nav do not. The lights come out in the order the joints were made.
    mel("select -cl; joint -n Root; joint -n NavLightTop; select -cl;"
        "joint -n navlightBelly -p 0 -1 0; select -cl; joint -n NAVLIGHT_tail; select -cl;"
        "joint -n NavLamp; select -cl; joint -n Nav; select -cl;"
        // Red wins over the 0..1 attributes even with no Blue.
        "dblAttr navlightBelly Red 255; dblAttr navlightBelly Green 128; dblAttr navlightBelly colourB 0.5;"
        "dblAttr navlightBelly colourR 0.25;"
        "intAttr navlightBelly VisibleSprite 7; intAttr navlightBelly OnlyCastLightOnFastVideoCards 3;"
        "intAttr navlightBelly section 4; dblAttr navlightBelly size 2.5; dblAttr navlightBelly phase 0.25;"
        "dblAttr navlightBelly frequency 3; textAttr navlightBelly style \"blink\"; dblAttr navlightBelly distance 9;"
        // Without Red the 0..1 attributes are the colour.
        "dblAttr NAVLIGHT_tail colourR 0.5; dblAttr NAVLIGHT_tail colourG 0.25; intAttr NAVLIGHT_tail VisibleSprite 0;");
    // exportType=1 is the ship export. It is the one the other tests here use to get a DTRM chunk
    // with detail records.
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* navl = f.find("DTRM/NAVL");
    ASSERT_NE(navl, nullptr) << log;
    // NAVL is read as a normal chunk of version 3, and its count must agree with the three
    // matching joints.
    EXPECT_EQ(navl->kind, vl2::chunkread::ChunkKind::Nrml);
    EXPECT_EQ(navl->version, 3u);
    ASSERT_EQ(navl->field("count")->asInt(), 3);
    const Value& lights = *navl->field("lights");
    EXPECT_EQ(name(lights[0]), "NavLightTop");
    EXPECT_EQ(name(lights[1]), "navlightBelly");
    EXPECT_EQ(name(lights[2]), "NAVLIGHT_tail");

    // A light with no attributes shows every default: frequency 1, style "default", opaque black,
    // visibleSprite 1. Every other number is 0.
    const Value& plain = lights[0];
    EXPECT_EQ(plain.field("section")->asInt(), 0);
    EXPECT_EQ(plain.field("size")->asDouble(), 0.0);
    EXPECT_EQ(plain.field("phase")->asDouble(), 0.0);
    EXPECT_EQ(plain.field("frequency")->asDouble(), 1.0);
    EXPECT_EQ(plain.field("style")->asString(), "default");
    EXPECT_EQ(numbers(plain.field("colour")), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(plain.field("distance")->asDouble(), 0.0);
    EXPECT_EQ(plain.field("visibleSprite")->asInt(), 1);
    EXPECT_EQ(plain.field("onlyCastLightOnFastVideoCards")->asInt(), 0);

    const Value& belly = lights[1];
    // Because Red is present, the colour is read from the 0..255 attributes. Red 255 gives 1.0,
    // Green 128 gives 128/255 ≈ 0.502, and a missing Blue gives 0. colourR 0.25 and colourB 0.5
    // are ignored. Nonzero flags come out as 1: VisibleSprite 7 and OnlyCastLightOnFastVideoCards
    // 3 both read back as 1.
    expectNear(numbers(belly.field("colour")), {1.0, 128.0 / 255.0, 0.0, 1.0});
    EXPECT_EQ(belly.field("visibleSprite")->asInt(), 1);
    EXPECT_EQ(belly.field("onlyCastLightOnFastVideoCards")->asInt(), 1);
    EXPECT_EQ(belly.field("section")->asInt(), 4);
    EXPECT_EQ(belly.field("size")->asDouble(), 2.5);
    EXPECT_EQ(belly.field("phase")->asDouble(), 0.25);
    EXPECT_EQ(belly.field("frequency")->asDouble(), 3.0);
    EXPECT_EQ(belly.field("style")->asString(), "blink");
    EXPECT_EQ(belly.field("distance")->asDouble(), 9.0);

    const Value& tail = lights[2];
    // NAVLIGHT_tail has no Red, so the colour is colourR 0.5 and colourG 0.25, and the missing
    // colourB gives 0. An explicit VisibleSprite 0 is kept rather than replaced by the default 1.
    expectNear(numbers(tail.field("colour")), {0.5, 0.25, 0.0, 1.0});
    EXPECT_EQ(tail.field("visibleSprite")->asInt(), 0);
    // The section number also reaches the run log when the light is written.
    EXPECT_NE(log.find("writing NavLight 'navlightBelly' section(4)"), std::string::npos) << log;
}

// A scene with no matching joint still gets a DTRM chunk but no NAVL chunk at all, not even an
// empty one.
TEST_F(ShipDetails, NoNavLightNoChunk) {
    mel("select -cl; joint -n Root; joint -n NavLamp; select -cl;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_NE(f.find("DTRM"), nullptr);
    EXPECT_EQ(f.find("DTRM/NAVL"), nullptr);
}

// ---- effect markers

// Keys at times in seconds, at the host's default 24 frames a second.
TEST_F(ShipDetails, MarkersWithTheirCurvesAndTimeRange) {
    // Markers are chosen by their shape's name, and the record takes the transform's name.
    // MarkerMuzzle, markerStill and MARKERloose all match, while Mark does not. At 24 frames a
    // second, the tx keys fall at 1 s and 3 s, and the ry keys at 0.5 s, 2 s and 4 s. So start is
    // the earliest key, 0.5. End is the later of the two curves' second keys: max(3, 2) = 3, not
    // ry's last key at 4.
    mel("select -cl; joint -n Root; joint -n Gun; select -cl;"
        "spaceLocator -n muzzle; parent muzzle Gun; rename muzzleShape MarkerMuzzle;"
        "setAttr muzzle.translate 1 2 3; setAttr muzzle.rotateX 90;"
        "setKeyframe -t 24 -v 1 -at tx muzzle; setKeyframe -t 72 -v 5 -at tx muzzle;"
        "setKeyframe -t 12 -v 0 -at ry muzzle; setKeyframe -t 48 -v 10 -at ry muzzle;"
        "setKeyframe -t 96 -v 20 -at ry muzzle;"
        "spaceLocator -n still; parent still Gun; rename stillShape markerStill;"
        "spaceLocator -n loose; rename looseShape MARKERloose; setAttr loose.tz 4;"
        "spaceLocator -n other; parent other Gun; rename otherShape Mark;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const auto markers = f.findAll("DTRM/MRKR");
    ASSERT_EQ(markers.size(), 3u) << log;

    const Chunk* head = markers[0]->child("HEAD");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->version, 1u);
    EXPECT_EQ(head->field("name")->asString(), "muzzle");
    EXPECT_EQ(head->field("parent")->asString(), "Gun");
    // Key 1 of each curve ends the range, not the last key.
    EXPECT_NEAR(head->field("start")->asDouble(), 0.5, 1e-6);
    EXPECT_NEAR(head->field("end")->asDouble(), 3.0, 1e-6);
    // The rest placement is read at frame 0, before the first tx key. The curve holds its first
    // value, 1, there, which matches the set translation of 1 2 3. Rotation is written in radians:
    // rotateX 90 gives π/2, and ry's value of 0 at frame 0 gives 0.
    EXPECT_EQ(numbers(head->field("translation")), (std::vector<double>{1, 2, 3}));
    expectNear(numbers(head->field("rotation")), {M_PI / 2, 0, 0}, 1e-9);
    const Chunk* keyf = markers[0]->child("KEYF");
    ASSERT_NE(keyf, nullptr);
    // KEYF holds one ANIM chunk for each animated channel, with tx before ry. Key times are in
    // seconds, each key's in tangent has two numbers, and both infinity modes are 0.
    ASSERT_EQ(keyf->children.size(), 2u);
    const Chunk& tx = keyf->children[0];
    EXPECT_EQ(tx.name, "ANIM");
    EXPECT_EQ(tx.version, 1u);
    EXPECT_EQ(tx.field("name")->asString(), "muzzle_translateX");
    ASSERT_EQ(tx.field("keyCount")->asInt(), 2);
    EXPECT_NEAR(tx.field("keys.0.time")->asDouble(), 1.0, 1e-9);
    EXPECT_NEAR(tx.field("keys.1.time")->asDouble(), 3.0, 1e-9);
    EXPECT_EQ(tx.field("keys.1.value")->asDouble(), 5.0);
    EXPECT_EQ(tx.field("keys.0.in")->items().size(), 2u);
    EXPECT_EQ(tx.field("preInfinity")->asInt(), 0);
    EXPECT_EQ(tx.field("postInfinity")->asInt(), 0);
    const Chunk& ry = keyf->children[1];
    EXPECT_EQ(ry.field("name")->asString(), "muzzle_rotateY");
    ASSERT_EQ(ry.field("keyCount")->asInt(), 3);
    EXPECT_NEAR(ry.field("keys.2.time")->asDouble(), 4.0, 1e-9);

    // Without curves: an empty KEYF and times of 0.
    const Chunk* still = markers[1]->child("HEAD");
    // A marker with no animation still gets a KEYF chunk; it is just empty.
    EXPECT_EQ(still->field("name")->asString(), "still");
    EXPECT_EQ(still->field("start")->asDouble(), 0.0);
    EXPECT_EQ(still->field("end")->asDouble(), 0.0);
    EXPECT_TRUE(markers[1]->child("KEYF")->children.empty());

    // Under the world: empty parent name and no message.
    const Chunk* loose = markers[2]->child("HEAD");
    // A marker directly under the world writes an empty parent and raises no error. The "not
    // parented" message is only for parents that exist but are not joints.
    EXPECT_EQ(loose->field("name")->asString(), "loose");
    EXPECT_EQ(loose->field("parent")->asString(), "");
    EXPECT_EQ(numbers(loose->field("translation")), (std::vector<double>{0, 0, 4}));
    EXPECT_EQ(infoText(f, "ERRR").find("not parented"), std::string::npos);
}

// Rack is a plain transform, so the marker is written with an empty parent and an error is
// reported. Its single key at frame 24 is 1 second, which sets both start and end.
TEST_F(ShipDetails, MarkerUnderATransformIsWrittenWithAnEmptyParentAndAMessage) {
    mel("select -cl; joint -n Root; select -cl; group -em -n Rack;"
        "spaceLocator -n pod; parent pod Rack; rename podShape MarkerPod;"
        "setKeyframe -t 24 -v 1 -at tz pod;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* head = f.find("DTRM/MRKR/HEAD");
    ASSERT_NE(head, nullptr) << log;
    EXPECT_EQ(head->field("parent")->asString(), "");
    EXPECT_NE(infoText(f, "ERRR").find("Marker pod is not parented to a joint"), std::string::npos);
    // One key only: it both starts and ends the range.
    EXPECT_NEAR(head->field("start")->asDouble(), 1.0, 1e-6);
    EXPECT_NEAR(head->field("end")->asDouble(), 1.0, 1e-6);
}

// An empty plug-in locator type. It exists only to put a plug-in locator node into the scene.
class TestLocator : public MPxLocatorNode {};

TEST_F(ShipDetails, APlugInLocatorStopsTheWholeMarkerSection) {
    auto& s = host::scene::scene();
    // The type stays registered in the host scene between tests, so it is registered only when it
    // is missing. On failure, registerPluginType's error text goes into `error`.
    if (!s.findType("vl2TestLocator")) {
        std::string error;
        ASSERT_FALSE(s.registerPluginType("vl2TestLocator", 0x7f0391, [] { return new TestLocator; },
                                          [] { return MStatus(MStatus::kSuccess); }, MPxNode::kLocatorNode, "tests",
                                          &error)
                         .error())
            << error;
    }
    // aa is a proper marker under a joint, yet it is not written either. One plug-in locator
    // anywhere stops the whole MRKR section.
    mel("select -cl; joint -n Root; select -cl;"
        "spaceLocator -n aa; parent aa Root; rename aaShape MarkerA;"
        "createNode transform -n zz; createNode vl2TestLocator -n zzShape -p zz;");
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_NE(f.find("DTRM"), nullptr);
    EXPECT_EQ(f.find("DTRM/MRKR"), nullptr);
}

// ---- engine decorations

TEST_F(ShipDetails, EngineShapesTurnedByTheParentJointOrientation) {
    // Nozzle is turned by its joint orientation alone. EngineShapeFree has no parent, and
    // engineshapeLower differs from the prefix only in letter case.
    mel("select -cl; joint -n Root; joint -n Nozzle; select -cl;"
        "setAttr Nozzle.jointOrientZ 90;"
        "group -em -n EngineShapeA; parent EngineShapeA Nozzle;"
        "group -em -n EngineShapeFree;"
        "group -em -n engineshapeLower; parent engineshapeLower Nozzle;");
    // One triangle and one quad; (1, 0, 0) is vertex 1.
    const vl2test::MeshSpec outline{{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, {3, 4}, {0, 1, 2, 1, 4, 3, 2}};
    meshUnder("EngineShapeA", outline);
    meshUnder("EngineShapeFree", outline);
    meshUnder("engineshapeLower", vl2test::quad());
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const auto shapes = f.findAll("DTRM/ETSH");
    ASSERT_EQ(shapes.size(), 2u) << log;

    const Chunk& a = *shapes[0];
    EXPECT_EQ(a.field("name")->asString(), "EngineShapeA");
    EXPECT_EQ(a.field("parent")->asString(), "Nozzle");
    ASSERT_EQ(a.field("faceCount")->asInt(), 2);
    EXPECT_EQ(a.field("faces.0")->items().size(), 3u);
    EXPECT_EQ(a.field("faces.1")->items().size(), 4u);
    // 90 degrees about z: the x axis goes to the first column (0, -1, 0).
    expectNear(numbers(a.field("faces.0.1")), {0, -1, 0});
    MEulerRotation turn(0, 0, M_PI / 2);
    const MMatrix m = turn.asMatrix();
    // Face 1's second corner is vertex 4, (2, 1, 0). The expected point is m applied as a column
    // product: twice m's first column plus its second column.
    expectNear(numbers(a.field("faces.1.1")), {m(0, 0) * 2 + m(0, 1), m(1, 0) * 2 + m(1, 1), m(2, 0) * 2 + m(2, 1)});

    const Chunk& free = *shapes[1];
    EXPECT_EQ(free.field("name")->asString(), "EngineShapeFree");
    // Without a parent joint the name reads "unknown" and the points stay untouched: (1, 0, 0) and
    // (2, 1, 0).
    EXPECT_EQ(free.field("parent")->asString(), "unknown");
    expectNear(numbers(free.field("faces.0.1")), {1, 0, 0});
    expectNear(numbers(free.field("faces.1.1")), {2, 1, 0});

    // Other letter case: an ordinary mesh, and engine shapes are none.
    EXPECT_NE(log.find("defining shape \"engineshapeLower\""), std::string::npos) << log;
    EXPECT_EQ(log.find("defining shape \"EngineShapeA\""), std::string::npos) << log;
}

// Only the run log is checked here. The face total it reports includes the engine shape's faces,
// even though the scene has no ordinary mesh.
TEST_F(ShipDetails, EngineShapeFacesRaiseTheFaceCounter) {
    mel("select -cl; joint -n Root; select -cl; group -em -n EngineShapeA; parent EngineShapeA Root;");
    meshUnder("EngineShapeA", {{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, {3, 4}, {0, 1, 2, 1, 4, 3, 2}});
    exportScene("exportType=1");
    EXPECT_NE(log.find("exported 3 faces."), std::string::npos) << log;
}

// Two flames of a straight degree-1 curve from (0,0,0) to (1,0,0), domain [0, 1].
const char* const kBurn =
    "select -cl; joint -n Root; joint -n Exhaust; select -cl;"
    "group -em -n EngineBurnMain; parent EngineBurnMain Exhaust;"
    "curve -d 1 -p 0 0 0 -p 1 0 0 -k 0 -k 1 -n flameA; parent flameA EngineBurnMain;"
    "setAttr flameA.translate 5 6 7;"
    "curve -d 1 -p 0 0 0 -p 0 2 0 -k 0 -k 1 -n flameB; parent flameB EngineBurnMain;"
    "setAttr flameB.rotateZ 90;";

// A polygon mesh under the burn group is not a flame. flameCount stays 2, and samples holds 2 × 5
// = 10 points: flameA's five first, then flameB's.
TEST_F(ShipDetails, EngineBurnsSampleEveryFlameFiveTimes) {
    mel(kBurn);
    mel("group -em -n meshFlame; parent meshFlame EngineBurnMain;");
    meshUnder("meshFlame", vl2test::quad());
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* burn = f.find("DTRM/BURN");
    ASSERT_NE(burn, nullptr) << log;
    EXPECT_EQ(burn->field("name")->asString(), "EngineBurnMain");
    EXPECT_EQ(burn->field("parent")->asString(), "Exhaust");
    EXPECT_EQ(burn->field("samplesPerFlame")->asInt(), 5);
    ASSERT_EQ(burn->field("flameCount")->asInt(), 2);
    const Value& s = *burn->field("samples");
    ASSERT_EQ(s.items().size(), 10u);
    // A pure translation leaves the object-space points as they are; the end
    // of the domain is never sampled.
    for (int k = 0; k < 5; ++k) expectNear(numbers(&s[std::size_t(k)]), {0.2 * k, 0, 0});
    // 90 degrees about z turns (0, y, 0) by the matrix's second column.
    MEulerRotation turn(0, 0, M_PI / 2);
    const MMatrix m = turn.asMatrix();
    // flameB runs from 0 to 2 in y, so sample k lies at y = 0.4k. For example, k = 3 gives y =
    // 1.2, turned by the matrix's second column.
    for (int k = 0; k < 5; ++k) {
        const double y = 0.4 * k;
        expectNear(numbers(&s[std::size_t(5 + k)]), {m(0, 1) * y, m(1, 1) * y, m(2, 1) * y});
    }
}

// Each case ends with no BURN chunk but an intact DTRM chunk, plus a specific message in the log.
// The cases are a burn with no parent, a parent that is not a joint, children that are a mesh and
// empty groups, and a curve node with no geometry.
TEST_F(ShipDetails, EngineBurnEdgeCasesWriteNothingForTheBurn) {
    struct Case {
        const char* scene;
        const char* message;
    } cases[] = {
        {"select -cl; joint -n Root; select -cl; group -em -n EngineBurnX;"
         "curve -d 1 -p 0 0 0 -p 1 0 0 -n f1; parent f1 EngineBurnX;",
         "Error - EngineBurn 'EngineBurnX' has no parent.  Ignoring."},
        {"select -cl; joint -n Root; select -cl; group -em -n Pod; group -em -n EngineBurnX; parent EngineBurnX Pod;"
         "curve -d 1 -p 0 0 0 -p 1 0 0 -n f1; parent f1 EngineBurnX;",
         "Error - EngineBurn 'EngineBurnX' parent isn't a joint.  Ignoring."},
        {"select -cl; joint -n Root; select -cl; group -em -n EngineBurnX; parent EngineBurnX Root;"
         "polyCube -n f1; parent f1 EngineBurnX; group -em -n f2; parent f2 EngineBurnX; group -em -n f3; parent f3 f2;",
         "EngineBurn 'EngineBurnX' has no NURBS curves attached.  Ignoring."},
        // A curve shape without geometry has no span to sample.
        {"select -cl; joint -n Root; select -cl; group -em -n EngineBurnX; parent EngineBurnX Root;"
         "group -em -n f1; parent f1 EngineBurnX; createNode nurbsCurve -n emptyCurve -p f1;",
         "flame 'emptyCurve' has no span to sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Starts a new file so no case's nodes carry over into the next.
        mel("file -f -new;");
        mel(c.scene);
        const ChunkFile f = exportScene("exportType=1");
        ASSERT_TRUE(f.ok()) << f.problemText();
        ASSERT_NE(f.find("DTRM"), nullptr);
        EXPECT_EQ(f.find("DTRM/BURN"), nullptr);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

// The level comes from the name: _LoD2 gives 2, and no suffix gives 0. The glow with no parent is
// reported and skipped, so only two GLOW chunks are written.
TEST_F(ShipDetails, EngineGlowsWithTheirMeshAndLevel) {
    mel("select -cl; joint -n Root; joint -n Exhaust; select -cl;"
        "group -em -n EngineGlowMain_LoD2; parent EngineGlowMain_LoD2 Exhaust;"
        "group -em -n EngineGlowPlain; parent EngineGlowPlain Exhaust;"
        "group -em -n EngineGlowOrphan;");
    meshUnder("EngineGlowMain_LoD2", vl2test::quad());
    meshUnder("EngineGlowPlain", vl2test::quad(2));
    meshUnder("EngineGlowOrphan", vl2test::quad());
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const auto glows = f.findAll("DTRM/GLOW");
    ASSERT_EQ(glows.size(), 2u) << log;
    const Chunk* info = glows[0]->child("INFO");
    ASSERT_NE(info, nullptr);
    // INFO has version 1000, and the reader must be able to decode the glow's BMSH.
    EXPECT_EQ(info->version, 1000u);
    EXPECT_EQ(info->field("name")->asString(), "EngineGlowMain_LoD2");
    EXPECT_EQ(info->field("parent")->asString(), "Exhaust");
    EXPECT_EQ(info->field("lod")->asInt(), 2);
    const Chunk* mesh = glows[0]->child("BMSH");
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->decoded);
    EXPECT_EQ(glows[1]->child("INFO")->field("lod")->asInt(), 0);
    EXPECT_NE(log.find("Error - EngineGlow 'EngineGlowOrphan' has no parent.  Ignoring."), std::string::npos);
    // Glows are exempt from the lambert warning that ordinary meshes get.
    EXPECT_EQ(infoText(f, "ERRR").find("lambert"), std::string::npos);
    // Not among the ordinary meshes.
    for (const Chunk* c : f.findDeep("BMSH")) {
        // Glow meshes are kept out of the ordinary meshes, so no BMSH anywhere bears the name
        // EngineGlowPlain_mesh.
        if (c->field("name")) {
            EXPECT_EQ(c->field("name")->asString().find("EngineGlowPlain_mesh"), std::string::npos);
        }
    }
}

// "lod" is matched in any letter case, and only the one digit right after it counts. "lod13" gives
// 1, a trailing letter is ignored, a bare "lod" gives 0, and the last "lod" in the name wins:
// "lod3_lod2" gives 2.
TEST(EngineNames, LevelFromName) {
    const struct {
        const char* name;
        int lod;
    } cases[] = {{"EngineGlow_lod2", 2}, {"EngineGlow_LOD2", 2}, {"glowLoD9x", 9}, {"EngineGlow", 0},
                 {"EngineGlow_lod0", 0}, {"EngineGlow_lod", 0},  {"lod13", 1},      {"lod3_lod2", 2}};
    for (const auto& c : cases) EXPECT_EQ(vl2::lodFromName(c.name), c.lod) << c.name;
}

// A glow whose polygon lists disagree: reported as bad data, nothing written
// for it, and the file around it stays whole.
TEST_F(ShipDetails, GlowThatCannotBeBuiltIsReportedAndLeftOut) {
    // The shape table is built by hand so that writeEngineGlows is called directly. Shape 0 takes
    // the real Exhaust joint's node, so the glow's parent index 0 resolves to a joint. The
    // per-corner lists disagree only in their normals: two entries against three positions.
    mel("select -cl; joint -n Exhaust; select -cl;");
    vl2::SceneExtraction scene;
    auto& shapes = scene.shapes();
    shapes.resize(2);
    shapes[0].name = "Exhaust";
    MSelectionList list;
    list.add("Exhaust");
    list.getDependNode(0, shapes[0].transform);
    shapes[0].isGroup = true;
    shapes[1].name = "EngineGlowBad";
    shapes[1].parent = 0;
    shapes[1].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    shapes[1].normals = {0, 0, 1};
    vl2::ShapeGroup g;
    g.positionIndices = {0, 1, 2, -1};
    g.normalIndices = {0, 0, -1};  // one corner short
    g.uvIndices = {0, 0, 0, -1};
    g.colourIndices = {0, 0, 0, -1};
    shapes[1].groups.push_back(g);

    // dir comes from the fixture. The glows are written inside a DTRM form of their own, so the
    // read-back shows that the form is still well formed with nothing in it.
    const std::string path = dir + "/glow.vlm";
    vl2::ChunkWriter out;
    ASSERT_TRUE(out.openFile(path));
    // The context collects the bad-data texts. The report names the failing shape by its index in
    // the table, here 1.
    vl2::EngineContext context;
    out.beginForm(vl2::fourCC("DTRM"));
    vl2::writeEngineGlows(scene, out, context);
    out.endChunk();
    ASSERT_TRUE(out.closeFile());
    const ChunkFile f = vl2::chunkread::readChunkFile(path);
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_NE(f.find("DTRM"), nullptr);
    EXPECT_EQ(f.find("DTRM/GLOW"), nullptr);
    std::string reports;
    for (const std::string& t : context.badData) reports += t;
    EXPECT_NE(reports.find("couldn't make RawMesh.  shape 1\n"), std::string::npos) << reports;
}

}  // namespace
