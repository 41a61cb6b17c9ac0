// Every single-placement kind: what it reads, the exact line it writes and
// the call the game receives; then the failures that keep an object in the
// file with what it could read.
#include "level_fixture.h"

namespace leveltest {
namespace {

// One placed kind: the MEL that tags it, which chunk receives its text, the exact text, the calls
// the game records, and a piece of standard output.
struct KindCase {
    const char* what;
    const char* scene;   // MEL
    bool determ;         // which chunk function holds the line
    const char* line;    // exact text of the object's lines
    std::vector<std::string> calls;
    const char* printed; // expected in standard output ("" for nothing to check)
};

// gtest uses this to name a failing parameter by its description instead of printing raw bytes.
inline void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }

// Runs every kKinds entry with the LevelTest fixture's scene, export and Lua run.
class LevelKinds : public LevelTest, public ::testing::WithParamInterface<KindCase> {};

// Each kind must put only its own text in one chunk and leave the other chunk's game record empty.
TEST_P(LevelKinds, LineAndGameCall) {
    const KindCase& c = GetParam();
    mel(c.scene);
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const std::string chunk = c.determ ? between("function DetermChunk()\n", "end -- end of deterministic function\n")
                                       : between("function NonDetermChunk()\n", "end -- end of nondeterm function\n");
    // The chunk text ends with the newline before the end marker, so one newline is added to the
    // expected text.
    EXPECT_EQ(noNegativeZero(chunk), std::string(c.line) + "\n");
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    EXPECT_EQ(c.determ ? g.determ : g.nonDeterm, c.calls);
    EXPECT_TRUE(c.determ ? g.nonDeterm.empty() : g.determ.empty());
    // An empty printed string is found at position 0, so cases with "" check nothing here.
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
}

// A joint between a shape and its transform: the kinds that skip joints take
// the transform above the joint ("holder", at x = 100), the joint itself is
// moved to x = 105.
#define UNDER_JOINT(type, name)                                                                            \
    "createNode transform -n holder; move 100 0 0 holder; createNode joint -n jnt -p holder;"             \
    "setAttr jnt.translate 5 0 0; createNode locator -n jntShape -p jnt; createNode transform -n spare -p holder;" \
    "lvTag jnt " type " " name ";"

// Traced: 10.4 -20.6 30 prints as {10, -21, 30}, so positions are rounded while rotations keep
// three decimals. A missing inHyperspace warns and writes 0. The sphere radius is half the x scale
// (10 gives 5) and the cube uses the whole x scale. A camera at z 100 with centerOfInterest 10
// aims at z 90, or at x -10 once turned 90 degrees. Pebble 0.4 0.6 -0.4 becomes {0, 1, 0}. Objects
// under a joint take holder's x of 100, not the joint's 105.
const KindCase kKinds[] = {
    {"squadron without inHyperspace",
     "spaceLocator -n sq; lvTag sq Squadron Fleet; lvInt sq player 2; lvInt sq numShips 4;"
     "move 10.4 -20.6 30 sq; rotate 0 90 0 sq;",
     true, "\taddSquadron(\"sq\", \"Fleet\",\t{10, -21, 30},\t2, {0.000, 90.000, 0.000},4,0)\n",
     {"addSquadron(sq|Fleet|{10,-21,30}|2|{0,90,0}|4|0)"},
     "Writing: |sq.\nWarning: could not find inHyperspace attribute in sq\n"},
    {"team in a moved group, no numShips",
     "spaceLocator -n tm; group -n wing tm; createNode transform -n spare -p wing; move 100 0 0 wing;"
     "move -r 0 0 5 tm; lvTag tm Team Blue; lvInt tm player 1; lvInt tm inHyperspace 1;",
     true, "\taddSquadron(\"tm\", \"Blue\",\t{100, 0, 5},\t1, {0.000, 0.000, 0.000},0,1)\n",
     {"addSquadron(tm|Blue|{100,0,5}|1|{0,0,0}|0|1)"}, "Warning: could not find numShips attribute in tm\n"},
    {"event point at the mesh centre",
     "polyCube -n ep -w 2 -h 4 -d 6; move 10 20 30 ep; rotate 0 90 0 ep; lvTag ep EventPoint Gate;", true,
     "\taddPoint(\"Gate\",\t{10, 20, 30}, {0.000, 90.000, 0.000})\n", {"addPoint(Gate|{10,20,30}|{0,90,0})"}, ""},
    {"event sphere: half the x scale",
     "polyCube -n es; move 1 2 3 es; scale 10 4 4 es; lvTag es EventSphere Zone;", true,
     "\taddSphere(\"Zone\",\t{1, 2, 3}, 5.000)\n", {"addSphere(Zone|{1,2,3}|5)"}, ""},
    {"event cube: the x scale",
     "polyCube -n ec; move 1 2 3 ec; scale 10 4 4 ec; lvTag ec EventCube Box;", true,
     "\taddAxisAlignBox(\"Box\",\t{1, 2, 3}, 10.000)\n", {"addAxisAlignBox(Box|{1,2,3}|10)"}, ""},
    {"camera: target before position",
     "camera -n cam; move 0 0 100 cam; setAttr (lvTarget(\"cam\") + \".centerOfInterest\") 10; lvTag cam Camera \"\";",
     true, "\taddCamera(\"cam\",\t{0.000, 0.000, 90.000},\t{0.000, 0.000, 100.000})\n",
     {"addCamera(cam|{0,0,90}|{0,0,100})"}, ""},
    {"camera turned to look down -x",
     "camera -n eye; move 0 0 100 eye; rotate 0 90 0 eye; setAttr (lvTarget(\"eye\") + \".centerOfInterest\") 10;"
     "lvTag eye Camera \"\";",
     true, "\taddCamera(\"eye\",\t{-10.000, 0.000, 100.000},\t{0.000, 0.000, 100.000})\n",
     {"addCamera(eye|{-10,0,100}|{0,0,100})"}, ""},
    {"resource well: objectNumber when there is no multiplier",
     "createNode transform -n well; createNode locator -n wellPatch -p well; lvTag well ResourceWell \"\";"
     "lvInt well objectNumber 5;",
     true, "\taddWellPatch(\"wellPatch\",\t5)\n", {"addWellPatch(wellPatch|5)"}, ""},
    {"asteroid under a joint, with group and top-up",
     UNDER_JOINT("Asteroid", "Rock") "lvStr jnt groupName Belt; lvInt jnt RUPercentageMultiplier 80;"
                                     "lvInt jnt objectNumber 3; lvInt jnt CanBeToppedUpFromReactiveFleet 1;",
     true, "\taddAsteroid(\"Rock\", \"Belt\",\t{100, 0, 0},\t80, 0.000, 0.000, 0.000, 1)\n",
     {"addAsteroid(Rock|Belt|{100,0,0}|80|0|0|0|1)"}, ""},
    {"salvage with an empty group",
     "spaceLocator -n sv; lvTag sv Salvage Scrap; lvStr sv groupName \"\"; lvInt sv objectNumber 5; rotate 0 90 0 sv;",
     true, "\taddSalvage(\"Scrap\",\t{0, 0, 0},\t5, 0.000, 90.000, 0.000, 0)\n",
     {"addSalvage(Scrap|{0,0,0}|5|0|90|0|0)"}, ""},
    {"dust cloud",
     "spaceLocator -n dc; move 1 2 3 dc; lvTag dc DustCloud Haze; lvInt dc RUPercentageMultiplier 40;", true,
     "\taddDustCloud( \"dc\", \"Haze\",\t{1, 2, 3},\t40, 0.000, 0.000, 0.000, 0)\n",
     {"addDustCloud(dc|Haze|{1,2,3}|40|0|0|0|0)"}, ""},
    {"pebble with group", "spaceLocator -n pb; lvTag pb Pebble Stone; lvStr pb groupName Field; move 0.4 0.6 -0.4 pb;",
     false, "\taddPebble(\"Stone\", \"Field\",\t{0, 1, 0}, 0.000, 0.000, 0.000)\n",
     {"addPebble(Stone|Field|{0,1,0}|0|0|0)"}, ""},
    {"sound volume",
     "spaceLocator -n vol; lvTag vol SoundVolume vol; lvStr vol loadPath \"sfx/a\"; lvStr vol patchName patch;"
     "lvStr vol environmentName env; lvDbl vol musicFadeValue 0.5; lvDbl vol musicFadeTime 2;"
     "move 1 2 3 vol; rotate 0 90 0 vol; scale 10 20 30 vol;",
     false,
     "\tsetSfxPath(\"sfx/a\")\n"
     "\taddSoundEmitter(\"vol\", \"patch\", \"env\", 1,2,3, 0.00, 90.00, 0.00, 0.50, 2.00, 10, 20,30 )\n",
     {"setSfxPath(sfx/a)", "addSoundEmitter(vol|patch|env|1|2|3|0|90|0|0.5|2|10|20|30)"}, ""},
    {"sound emitter: the game's sound folder before the file",
     "polyCube -n em; move 4 5 6 em; lvTag em SoundEmitter Wind; lvStr em filename \"wind.wav\";", false,
     "\taddAmbientSound(\"Data:Sound\\\\SFX\\\\LevelAmbience\\\\wind.wav\",\t{4, 5, 6})\n",
     {"addAmbientSound(Data:Sound\\SFX\\LevelAmbience\\wind.wav|{4,5,6})"}, ""},
    {"nebula nexus with an empty name, under a joint",
     UNDER_JOINT("NebulaNexus", "\"\"") "lvStr jnt objectName \"\"; lvInt jnt objectNumber 3;", true,
     "\taddNebulaNexus(\"jnt\",\t\"\",\t{100, 0, 0},\t3,\t100 )\n", {"addNebulaNexus(jnt||{100,0,0}|3|100)"}, ""},
    {"reactive-fleet slot: inHyperspace 0 without a warning",
     "spaceLocator -n rf; lvTag rf ReactiveFleetSlot slot; lvStr rf sobGroupName Reserve; lvInt rf player 1;"
     "lvStr rf allowedShipTypes \"Fighter,Corvette\"; move 5 0 0 rf;",
     false, "\taddReactiveFleetSlot(\"Reserve\",1, 0, \t{5, 0, 0}, 0.000, 0.000, 0.000, \"Fighter,Corvette\")\n",
     {"addReactiveFleetSlot(Reserve|1|0|{5,0,0}|0|0|0|Fighter,Corvette)"}, ""},
    {"reactive-fleet resource slot", "spaceLocator -n rr; lvTag rr ReactiveFleetResourceSlot Crate; rotate 90 0 0 rr;",
     false, "\taddReactiveFleetResourceSlot(\"Crate\",\t{0, 0, 0}, 90.000, 0.000, 0.000)\n",
     {"addReactiveFleetResourceSlot(Crate|{0,0,0}|90|0|0)"}, ""},
};

// Tests are named kind0, kind1 and so on by their index in kKinds, so reordering the table renames
// them.
INSTANTIATE_TEST_SUITE_P(Placed, LevelKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& i) { return "kind" + std::to_string(i.index); });

// A duplicated group repeats the short names of what it holds: each object
// is still read from its own node (attributes and place), none is lost or
// takes the other's values.
TEST_F(LevelTest, ObjectsSharingAShortNameKeepTheirOwnValues) {
    // The duplicate gives right a child also named sq with a shape sqShape, so the right copy's
    // values are changed by full path only.
    mel("polyCube -n sq; lvTag sq Squadron Fleet; lvInt sq player 1; lvInt sq numShips 4; lvInt sq inHyperspace 0;"
        "group -n left sq; duplicate -n right left; move -r 50 0 0 right;"
        "setAttr -type \"string\" \"|right|sq|sqShape.objectName\" \"Reserve\"; setAttr \"|right|sq|sqShape.numShips\" 9;"
        "spaceLocator -n rock; lvTag rock Asteroid Big; lvInt rock RUPercentageMultiplier 10;"
        "group -n beltA rock; duplicate -n beltB beltA; move -r 0 0 7 beltB; lvInt \"|beltB|rock\" RUPercentageMultiplier 20;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // Reading the duplicated nodes must not cause a "More than one" message in the collected MEL
    // errors or warnings.
    EXPECT_EQ(melErrors.find("More than one"), std::string::npos) << melErrors;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    // Each copy keeps its own values: the right squadron has Reserve, 9 ships and x 50; the second
    // asteroid is at z 7 with multiplier 20.
    EXPECT_EQ(g.determ, (std::vector<std::string>{"addSquadron(sq|Fleet|{0,0,0}|1|{0,0,0}|4|0)",
                                                  "addSquadron(sq|Reserve|{50,0,0}|1|{0,0,0}|9|0)",
                                                  "addAsteroid(Big|{0,0,0}|10|0|0|0|0)",
                                                  "addAsteroid(Big|{0,0,7}|20|0|0|0|0)"}))
        << text;
}

// The three volumes share one setSfxPath line, written before their emitters. It holds B, the last
// loadPath set; the third volume's empty path does not replace it.
TEST_F(LevelTest, OneSfxPathLineWithTheLastLoadPath) {
    mel("spaceLocator -n v1; lvTag v1 SoundVolume one; lvStr v1 loadPath A;"
        "spaceLocator -n v2; lvTag v2 SoundVolume two; lvStr v2 loadPath B;"
        "spaceLocator -n v3; lvTag v3 SoundVolume three; lvStr v3 loadPath \"\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    // Four calls: the single path line and one emitter per volume.
    ASSERT_EQ(g.nonDeterm.size(), 4u);
    EXPECT_EQ(g.nonDeterm[0], "setSfxPath(B)");
    EXPECT_EQ(g.nonDeterm[1].substr(0, 20), "addSoundEmitter(one|");
    EXPECT_EQ(g.nonDeterm[2].substr(0, 20), "addSoundEmitter(two|");
    // The path does not carry over into the next export.
    host::scene::scene().newScene();
    // v4 sets no loadPath, so a path kept from the previous export would show up as a setSfxPath
    // line.
    mel("spaceLocator -n v4; lvTag v4 SoundVolume four;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess);
    EXPECT_EQ(text.find("setSfxPath"), std::string::npos);
}

// One failed read: the messages expected in standard output and the object's call that is still
// made.
struct FailCase {
    const char* what;
    const char* scene;
    const char* printed;  // in standard output, in this order
    const char* call;     // the object's call, still made
};

// The export still succeeds. It prints "Error creating" with whatever name was read, and writes
// the object with the values read before the failure.
TEST_F(LevelTest, FailedReadsKeepTheObjectWithWhatItHas) {
    // Traced: the squadron whose player is a string arrives with inHyperspace 0 although 1 was
    // set. The dust cloud arrives at {0,0,0} with multiplier 100 despite its move. A numeric
    // objectName warns and leaves the name empty.
    const FailCase cases[] = {
        {"squadron without objectName", "spaceLocator -n sq; lvTag sq Squadron \"\"; lvInt sq player 2;",
         "Writing: |sq.\nError creating \n", "addSquadron(sq||{0,0,0}|0|{0,0,0}|0|0)"},
        {"squadron whose player is a text",
         "spaceLocator -n sq; lvTag sq Squadron Fleet; lvStr sq player \"three\"; lvInt sq inHyperspace 1;",
         "Warning: |sq|sqShape.player holds string, not a number; it is ignored.\nError creating Fleet\n",
         "addSquadron(sq|Fleet|{0,0,0}|0|{0,0,0}|0|0)"},
        {"pebble whose objectName is a number", "spaceLocator -n pb; lvTag pb Pebble \"\"; lvInt pb objectName 12;",
         "Warning: |pb|pbShape.objectName holds long, not a text; it is ignored.\nError creating \n",
         "addPebble(|{0,0,0}|0|0|0)"},
        {"resource well without a value: no name yet",
         "spaceLocator -n well; lvTag well ResourceWell \"\";", "Error creating \n", "addWellPatch(|0)"},
        {"asteroid without a value", "spaceLocator -n ast; lvTag ast Asteroid Rock; lvStr ast groupName Belt;",
         "Error creating Rock\n", "addAsteroid(Rock|{0,0,0}|0|0|0|0|0)"},
        {"dust cloud keeps its start value", "spaceLocator -n dc; lvTag dc DustCloud Haze; move 9 9 9 dc;",
         "Error creating Haze\n", "addDustCloud(dc|Haze|{0,0,0}|100|0|0|0|0)"},
        {"sound emitter without a file", "spaceLocator -n em; lvTag em SoundEmitter Wind;", "Error creating Wind\n",
         "addAmbientSound(Data:Sound\\SFX\\LevelAmbience\\|{0,0,0})"},
        {"reactive-fleet slot with an empty name",
         "spaceLocator -n rf; lvTag rf ReactiveFleetSlot \"\"; lvStr rf objectName \"\"; lvStr rf sobGroupName G;",
         "Error creating \n", "addReactiveFleetSlot(G|0|0|{0,0,0}|0|0|0|)"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        host::scene::scene().newScene();
        mel(c.scene);
        ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        const GameRun g = runGame();
        ASSERT_EQ(g.status, 0) << g.error << text;
        // Each scene writes into one chunk only, so whichever record is non-empty holds the
        // object's call.
        const std::vector<std::string>& calls = g.determ.empty() ? g.nonDeterm : g.determ;
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
}

// Quotes, backslashes and a newline in names, paths, the description and the music file must be
// escaped so that Lua reads back the original text.
TEST_F(LevelTest, QuotesAndBackslashesReachTheGameIntact) {
    mel("spaceLocator -n sq; lvTag sq Squadron \"Hgn \\\"Fleet\\\" \\\\ 1\"; lvInt sq player 0;"
        "spaceLocator -n em; lvTag em SoundEmitter e; lvStr em filename \"Forest\\\\wind.wav\";"
        "createNode transform -n Side0; lvStr Side0 PlayerName \"The \\\"Red\\\"\";"
        "createNode transform -n vl2levelDataNode; lvStr vl2levelDataNode levelDesc \"line one\\nline \\\"two\\\"\";"
        "lvStr vl2levelDataNode musicFile \"a\\\\b\";"
        "createNode transform -n grp; addAttr -ln SobGroupAttr -at bool grp;"
        "addAttr -ln SquadronList -dt \"string\" grp; setAttr -type \"string\" grp.SquadronList \"Hgn \\\"Fleet\\\",\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error << text;
    EXPECT_EQ(g.determ, (std::vector<std::string>{"addSquadron(sq|Hgn \"Fleet\" \\ 1|{0,0,0}|0|{0,0,0}|0|0)",
                                                  "createSOBGroup(grp)", "addToSOBGroup(Hgn \"Fleet\"|grp)"}));
    // The emitter's own backslash follows the prefixed folder path unchanged.
    EXPECT_EQ(g.nonDeterm[0], "addAmbientSound(Data:Sound\\SFX\\LevelAmbience\\Forest\\wind.wav|{0,0,0})");
    // The music file is upper-cased and its backslash kept, so a\b arrives as A\B.
    EXPECT_NE(std::find(g.nonDeterm.begin(), g.nonDeterm.end(), "setDefaultMusic(Data:sound/music/A\\B)"),
              g.nonDeterm.end());
    // runGameOn splits the Lua output into lines, so the description's newline puts its second
    // half in globals[2].
    EXPECT_EQ(g.globals[1], "levelDesc=line one");
    EXPECT_EQ(g.globals[2], "line \"two\"");
    EXPECT_EQ(g.globals[3], "player[0]={id=0,name=The \"Red\",resources=0,raceID=0,startPos=0}");
}

}  // namespace
}  // namespace leveltest
