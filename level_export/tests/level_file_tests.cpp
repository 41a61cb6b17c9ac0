// The level script as a whole: header, chunk functions, ship groups, level
// settings, players and counts; each script also run by Lua.
#include "level_fixture.h"

#include <LevelKinds.h>
#include <LevelState.h>
#include <platform/platform.h>

namespace leveltest {
namespace {

using Lines = std::vector<std::string>;

TEST_F(LevelTest, EmptySceneGivesTheSkeletonWithOnePlayerAndZeroCounts) {
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // The rule is "--" followed by 77 equals signs and a newline, so it is 2 + 77 + 1 = 80
    // characters long.
    const std::string rule = "--" + std::string(77, '=') + "\n";
    // The Created line is built with the same platform date helper the writer uses, so the
    // expected text stays valid on any day. A scene with no players found still yields maxPlayers
    // 1 and one blank player[0]. Empty chunk bodies still keep both function shells and the count
    // lines.
    const std::string expected =
        "--  vl2 level exporter generated file\n" + rule + "--  Name    : test.level\n" +
        "--  Purpose : Automatically generated level file by the level exporter.\n" + "--  Created " +
        vl2platform::longDateToday() + " by the level exporter.\n" + "--  Copyright Brightmoor. All rights reserved.\n" +
        rule + "\n" +
        "function DetermChunk()\n"
        "end -- end of deterministic function\n\n"
        "function NonDetermChunk()\n"
        "end -- end of nondeterm function\n\n"
        "\n--HeaderInfo: max number of players allowed on this level\n"
        "maxPlayers = 1;\n\n"
        "--PlayerInfo: info on each possible player in this level\n"
        "player = {};\n"
        "player[0] = {\n\tid = 0,\n\tname = \"\",\n\tresources = 0,\n\traceID = 0,\n\tstartPos = 0\n}\n\n"
        "\n\n-- **** Object Counts **** --\n\n"
        "\n--Pebbles: 0\n--Asteroids: 0\n--Dustclouds: 0\n--DustcloudMeshes: 0\n--NebulaBranches: 0"
        "\n--NebulaMeshes - Total number of points: 0\n--NebulaNexii 0\n\n";
    // The whole file is compared, so any change to header spacing, chunk end markers or count
    // lines must be mirrored in the expected text.
    EXPECT_EQ(text, expected);
    EXPECT_EQ(rule.size(), 80u);
    // The banner must open standard output (position 0) and name the full path dir/test.level,
    // followed by a period.
    EXPECT_EQ(out.find("Level exporter v1.10.  Exporting to " + dir + "/test.level.\n"), 0u) << out;
    // The fixture starts from a fresh scene, so no vl2levelDataNode exists and this warning must
    // be printed.
    EXPECT_NE(out.find("Warning: no single node named vl2levelDataNode; the level settings and description are left out.\n"),
              std::string::npos)
        << out;
    // No size limit is approached, so nothing reaches the interpreter output sink that collects
    // confirmDialog text.
    EXPECT_EQ(dialogs, "");

    // runGame executes the written script with lua5.4 and the recording game functions. A status
    // of 0 means the script loaded and both chunk functions ran.
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    EXPECT_EQ(g.determ, Lines{});
    EXPECT_EQ(g.nonDeterm, Lines{});
    // In the recorded globals, fields are joined without spaces and an empty string prints as
    // nothing, so name="" arrives as "name=".
    EXPECT_EQ(g.globals, (Lines{"maxPlayers=1", "player[0]={id=0,name=,resources=0,raceID=0,startPos=0}"}));
}

// Each case gives the name chosen for export, the file that ends up on disk, and the name shown in
// the header's Name line.
TEST_F(LevelTest, OutputNameAndNameLine) {
    struct Case {
        const char* chosen;
        const char* written;
        const char* nameLine;
    };
    // Traced cases: "MyLevel" gets ".level" appended. "MyLevel.LEVEL" keeps its case on disk, but
    // the header shows ".level". "my.level.txt" ends in ".txt", so ".level" is appended. A bare
    // ".level" also gets a second ".level".
    for (const Case& c : {Case{"MyLevel", "MyLevel.level", "MyLevel.level"},
                          Case{"MyLevel.LEVEL", "MyLevel.LEVEL", "MyLevel.level"},
                          Case{"MyLevel.level", "MyLevel.level", "MyLevel.level"},
                          Case{"my.level.txt", "my.level.txt.level", "my.level.txt.level"},
                          Case{".level", ".level.level", ".level.level"}}) {
        SCOPED_TRACE(c.chosen);
        // exportAs takes the path back from levelOutputName, so file is the path the writer used,
        // not the name passed in.
        ASSERT_EQ(exportAs(c.chosen), MStatus::kSuccess) << out;
        EXPECT_EQ(file, dir + "/" + c.written);
        EXPECT_NE(text.find(std::string("\n--  Name    : ") + c.nameLine + "\n"), std::string::npos) << text;
        EXPECT_NE(out.find("Exporting to " + dir + "/" + c.written + ".\n"), std::string::npos) << out;
        // Each written file is deleted before the next case, so the listing below can show whether
        // anything else was left in dir.
        std::remove(file.c_str());
    }
    // Nothing but the named files: no temporary file is left beside them.
    EXPECT_EQ(slurp(dir + "/MyLevel.level"), "");
    // ls -A also lists dot-files, so any leftover file, hidden or not, makes the listing
    // non-empty.
    std::string listing;
    FILE* ls = popen(("ls -A " + shellQuote(dir)).c_str(), "r");
    char buf[256];
    while (ls && fgets(buf, sizeof buf, ls)) listing += buf;
    // pclose runs only when popen returned a stream.
    if (ls) pclose(ls);
    EXPECT_EQ(listing, "") << listing;
}

// The flag is read from the session after each export, so each case sees what its own options set.
TEST_F(LevelTest, NoSourceOptionTurnsScriptSourcingOffForOneExport) {
    struct Case {
        const char* options;
        bool sourcing;
    };
    // Only the exact item noSource, among the semicolon-separated options, turns sourcing off.
    // "nosource" differs in case and "noSource=1" carries a value, so both leave it on. The
    // closing empty case shows the flag returns to true on the next export.
    for (const Case& c : {Case{"", true}, Case{"verbose=1;noSource", false}, Case{"noSource;x", false},
                          Case{"nosource", true}, Case{"noSource=1", true}, Case{"", true}}) {
        ASSERT_EQ(exportLevel(c.options), MStatus::kSuccess);
        EXPECT_EQ(vl2::levelSession().scriptSourcing, c.sourcing) << c.options;
    }
}

// Both chunk bodies are pinned in full. Each kind's lines form a block ended by a blank line, and
// ship groups come after all object blocks.
TEST_F(LevelTest, ObjectBlocksGoByKindIntoTheirChunkFunctionWithShipGroupsAfter) {
    // Created out of kind order: pebble (11), asteroid (8), squadron (1),
    // sound emitter (13), squadron again, asteroid again.
    mel("spaceLocator -n peb; lvTag peb Pebble rock;"
        "spaceLocator -n ast; lvTag ast Asteroid a1; lvInt ast RUPercentageMultiplier 50;"
        "spaceLocator -n sqa; lvTag sqa Squadron alpha; lvInt sqa player 0; lvInt sqa inHyperspace 1; lvInt sqa numShips 3;"
        "spaceLocator -n emi; lvTag emi SoundEmitter hum; lvStr emi filename \"hum.wav\";"
        "spaceLocator -n sqb; lvTag sqb Team beta; lvInt sqb player 1; lvInt sqb inHyperspace 0; lvInt sqb numShips 2;"
        "spaceLocator -n ast2; lvTag ast2 Asteroid a2; lvInt ast2 objectNumber 7;"
        "createNode transform -n wing; addAttr -ln SobGroupAttr -at bool wing;"
        "addAttr -ln SquadronList -dt \"string\" wing; setAttr -type \"string\" wing.SquadronList \"alpha,,beta,\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // noNegativeZero folds rotation noise such as "-0.000" to "0.000" before comparing. sqb is
    // tagged Team yet is written with addSquadron. a1's multiplier 50 and a2's objectNumber 7 land
    // in the same argument. "alpha,,beta," yields alpha and beta, with the empty item skipped.
    EXPECT_EQ(noNegativeZero(between("function DetermChunk()\n", "end -- end of deterministic function\n")),
              "\taddSquadron(\"sqa\", \"alpha\",\t{0, 0, 0},\t0, {0.000, 0.000, 0.000},3,1)\n"
              "\taddSquadron(\"sqb\", \"beta\",\t{0, 0, 0},\t1, {0.000, 0.000, 0.000},2,0)\n"
              "\n"
              "\taddAsteroid(\"a1\",\t{0, 0, 0},\t50, 0.000, 0.000, 0.000, 0)\n"
              "\taddAsteroid(\"a2\",\t{0, 0, 0},\t7, 0.000, 0.000, 0.000, 0)\n"
              "\n"
              "\tcreateSOBGroup(\"wing\")\n"
              "\taddToSOBGroup(\"alpha\",\"wing\")\n"
              "\taddToSOBGroup(\"beta\",\"wing\")\n"
              "\n");
    // Pebbles and sound emitters go to NonDetermChunk. The emitter's file gets the game's ambience
    // folder prefixed, with each backslash doubled inside the Lua string.
    EXPECT_EQ(noNegativeZero(between("function NonDetermChunk()\n", "end -- end of nondeterm function\n")),
              "\taddPebble(\"rock\",\t{0, 0, 0}, 0.000, 0.000, 0.000)\n"
              "\n"
              "\taddAmbientSound(\"Data:Sound\\\\SFX\\\\LevelAmbience\\\\hum.wav\",\t{0, 0, 0})\n"
              "\n");
    // The walk reports every object it writes, by full path.
    EXPECT_NE(out.find("Writing: |peb.\nWriting: |ast.\nWriting: |sqa.\n"), std::string::npos) << out;

    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    // The recording game joins arguments with "|" and prints numbers without trailing zeros, so
    // {0.000, 0.000, 0.000} arrives as {0,0,0}.
    EXPECT_EQ(g.determ, (Lines{"addSquadron(sqa|alpha|{0,0,0}|0|{0,0,0}|3|1)",
                               "addSquadron(sqb|beta|{0,0,0}|1|{0,0,0}|2|0)",
                               "addAsteroid(a1|{0,0,0}|50|0|0|0|0)", "addAsteroid(a2|{0,0,0}|7|0|0|0|0)",
                               "createSOBGroup(wing)", "addToSOBGroup(alpha|wing)", "addToSOBGroup(beta|wing)"}));
    EXPECT_EQ(g.nonDeterm, (Lines{"addPebble(rock|{0,0,0}|0|0|0)",
                                  "addAmbientSound(Data:Sound\\SFX\\LevelAmbience\\hum.wav|{0,0,0})"}));
    // The counts follow the objects written: one pebble and two asteroids.
    EXPECT_NE(text.find("\n--Pebbles: 1\n--Asteroids: 2\n"), std::string::npos);
}

// An item is taken only when a comma closes it, so text after the last comma is dropped.
TEST_F(LevelTest, SquadronListMembersNeedATrailingComma) {
    struct Case {
        const char* list;
        std::vector<std::string> members;
    };
    // Traced: "alpha,beta" gives only alpha. ",,a,,b," skips the empty items and gives a and b.
    // "solo" and "" give nothing.
    for (const Case& c : {Case{"alpha,beta", {"alpha"}}, Case{"alpha,beta,", {"alpha", "beta"}},
                          Case{",,a,,b,", {"a", "b"}}, Case{"solo", {}}, Case{"", {}}}) {
        std::vector<std::string> got;
        // The members come back as MStrings; asChar turns each into a std::string for the
        // comparison.
        for (const MString& m : vl2::squadronListMembers(c.list)) got.push_back(m.asChar());
        EXPECT_EQ(got, c.members) << c.list;
    }
}

// player2 sits on a display layer with visibility 0. Its pebble line, its "Writing:" report and
// its count are left out. Its PlayerName, StartingResources and RaceID still fill a player block,
// and its SobGroupAttr still makes a ship group.
TEST_F(LevelTest, HiddenLayerNodeIsNeitherWrittenNorCountedButGivesPlayerAndGroup) {
    mel("spaceLocator -n pebShown; lvTag pebShown Pebble shown;"
        "spaceLocator -n player2; lvTag player2 Pebble hidden;"
        "addAttr -ln PlayerName -dt \"string\" player2; setAttr -type \"string\" player2.PlayerName \"Kiith\";"
        "addAttr -ln StartingResources -at long player2; setAttr player2.StartingResources 1500;"
        "addAttr -ln RaceID -at long player2; setAttr player2.RaceID 2;"
        "addAttr -ln SobGroupAttr -at bool player2;"
        "addAttr -ln SquadronList -dt \"string\" player2; setAttr -type \"string\" player2.SquadronList \"x,\";"
        "spaceLocator -n sq; lvTag sq Squadron s; lvInt sq player 2;"
        "createDisplayLayer -e -n hiddenLayer; editDisplayLayerMembers hiddenLayer player2; setAttr hiddenLayer.visibility 0;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // The hidden pebble's name must not appear as a quoted string anywhere in the script.
    EXPECT_EQ(text.find("hidden\""), std::string::npos) << text;
    EXPECT_EQ(out.find("Writing: |player2."), std::string::npos) << out;
    EXPECT_NE(text.find("\n--Pebbles: 1\n"), std::string::npos);
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    EXPECT_EQ(g.nonDeterm, Lines{"addPebble(shown|{0,0,0}|0|0|0)"});
    // Ship groups close DetermChunk, so the hidden node's group is the last two calls: the group
    // itself, then its one member x, taken from "x,".
    EXPECT_EQ(g.determ[g.determ.size() - 2], "createSOBGroup(player2)");
    EXPECT_EQ(g.determ.back(), "addToSOBGroup(x|player2)");
    // The node named player2 fills slot 2 with name, resources 1500 and race 2, and the squadron
    // with player 2 makes slot 2 exist.
    EXPECT_EQ(g.globals.back(), "player[2]={id=2,name=Kiith,resources=1500,raceID=2,startPos=0}");
}

TEST_F(LevelTest, GroupAroundOneObjectPlacesItOnce) {
    // outer and inner both lead down to the one tagged shape; the object sits
    // on a hidden layer, which the group must not get around.
    mel("spaceLocator -n sq; lvTag sq Squadron Fleet; lvInt sq player 1; group -n inner sq; group -n outer inner;"
        "spaceLocator -n pb; lvTag pb Pebble rock; group -n hideGroup pb;"
        "createDisplayLayer -e -n off; editDisplayLayerMembers off pb; setAttr off.visibility 0;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    // The squadron is reached through both outer and inner, yet it is written once.
    EXPECT_EQ(g.determ, Lines{"addSquadron(sq|Fleet|{0,0,0}|1|{0,0,0}|0|0)"});
    // The pebble's group is visible, but the pebble itself is on the hidden layer, so nothing is
    // written and its count stays 0.
    EXPECT_EQ(g.nonDeterm, Lines{});
    EXPECT_NE(text.find("\n--Pebbles: 0\n"), std::string::npos);
}

// Traced: inner gives an inner bound with position {1,2,3} and scale {100,200,300}.
// WorldBoundOuterRing contains Outer. WorldBoundInnerCore contains Inner and keeps the default
// scale 1. "worldbound" matches no kind, so it writes no call.
TEST_F(LevelTest, WorldBoundTypesByPrefixOnly) {
    mel("spaceLocator -n inner; lvTag inner WorldBoundInner in; move 1 2 3 inner; scale 100 200 300 inner;"
        "spaceLocator -n ring; lvTag ring WorldBoundOuterRing out; scale 5 5 5 ring;"
        "spaceLocator -n core; lvTag core WorldBoundInnerCore core;"
        "spaceLocator -n lower; lvTag lower worldbound low;"
        "spaceLocator -n edge; lvTag edge WorldBoundEdge edge; move 9 9 9 edge;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    // The edge fails its type check and is still written, as an outer bound
    // with zero position and size.
    EXPECT_EQ(g.determ, (Lines{"setWorldBoundsInner({1,2,3}|{100,200,300})", "setWorldBoundsOuter({0,0,0}|{5,5,5})",
                               "setWorldBoundsInner({0,0,0}|{1,1,1})", "setWorldBoundsOuter({0,0,0}|{0,0,0})"}));
    // In the script, bounds print with two decimals, as position then size.
    EXPECT_NE(text.find("\tsetWorldBoundsInner({1.00, 2.00, 3.00}, {100.00, 200.00, 300.00})\n"), std::string::npos);
    // The lower-case type is walked like any tagged node but matches no kind.
    EXPECT_NE(out.find("Writing: |lower.\nWriting: |edge.\nError"), std::string::npos) << out;
    // The type error is followed directly by "Error creating edge", with no newline between them.
    EXPECT_NE(out.find("Error: world bound 'WorldBoundEdge' must contain 'Inner' or 'Outer'.Error creating edge\n"),
              std::string::npos)
        << out;
}

// maxPlayers is one more than the highest slot found, and every lower slot gets a block, blank
// where no data exists.
TEST_F(LevelTest, PlayersFromSquadronsAndStartPositions) {
    struct Case {
        const char* scene;
        Lines globals;
    };
    // blank holds a player's empty fields up to startPos, whose value each case appends.
    const std::string blank = ",name=,resources=0,raceID=0,startPos=";
    // First case: two squadrons with player 3 give maxPlayers 4 and four blank blocks. Third case:
    // STARTPOS4b counts although it is upper case with a trailing letter, and Human0 and Cpu4 fill
    // slots 0 and 4 by the digit their names end in.
    const Case cases[] = {
        {"spaceLocator -n a; lvTag a Squadron a; lvInt a player 3;"
         "spaceLocator -n b; lvTag b Squadron b; lvInt b player 3;",
         {"maxPlayers=4", "player[0]={id=0" + blank + "0}", "player[1]={id=1" + blank + "0}",
          "player[2]={id=2" + blank + "0}", "player[3]={id=3" + blank + "0}"}},
        // StartPos1 marks slot 1; "startpos" is too short and startpos7 out of range.
        {"polyCube -n p1; lvTag p1 EventPoint StartPos1;"
         "polyCube -n p2; lvTag p2 EventPoint startpos;"
         "polyCube -n p3; lvTag p3 EventSphere startpos7;",
         {"maxPlayers=2", "player[0]={id=0" + blank + "0}", "player[1]={id=1" + blank + "1}"}},
        // Running numbers skip nothing: slots 0, 1 and 4 of player data; slot 4
        // counted by a cube start position, the player node of slot 9 dropped.
        {"polyCube -n c; lvTag c EventCube STARTPOS4b;"
         "createNode transform -n Human0; lvStr Human0 PlayerName \"Ana\"; lvInt Human0 RaceID 1; lvInt Human0 StartingResources 500;"
         "createNode transform -n Cpu4; lvStr Cpu4 PlayerName \"Bot\";"
         "createNode transform -n Far9; lvStr Far9 PlayerName \"Nobody\";",
         {"maxPlayers=5", "player[0]={id=0,name=Ana,resources=500,raceID=1,startPos=0}",
          "player[1]={id=1" + blank + "0}", "player[2]={id=2" + blank + "0}", "player[3]={id=3" + blank + "0}",
          "player[4]={id=4,name=Bot,resources=0,raceID=0,startPos=1}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Each case starts on a new scene, so nodes from one case cannot add players to the next.
        host::scene::scene().newScene();
        mel(c.scene);
        ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
        const GameRun g = runGame();
        ASSERT_EQ(g.status, 0) << g.error;
        EXPECT_EQ(g.globals, c.globals);
    }
    // The ids of the blocks run on from 0 whatever the slots.
    host::scene::scene().newScene();
    // A single start position in slot 3 still produces blocks 0 to 3.
    mel("polyCube -n c; lvTag c EventCube startpos3;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess);
    EXPECT_NE(text.find("player[3] = {\n\tid = 3,"), std::string::npos);
}

// One settings case: MEL run after the data node is created, and the NonDetermChunk calls the game
// should record.
struct SettingsCase {
    const char* data;  // MEL setting attributes on vl2levelDataNode
    std::vector<std::string> calls;
};

TEST_F(LevelTest, LevelSettingsFromTheDataNode) {
    // The camera distances call is always made, with 0|0 unless both szmin and szmax are read.
    const std::string tail[] = {"setSensorsManagerCameraDistances(0|0)"};
    // Traced: with a density, fog turns on, and red 256 and green 128 arrive as 0.5 and 0.25 with
    // alpha 1. The background name is lower-cased, and the music file is upper-cased behind
    // Data:sound/music/. Ambients and wind come after the camera distances. dcambX -0.5 gives no
    // dust cloud call, but fxwindX -0.5 gives wind.
    const SettingsCase cases[] = {
        {"", {"fogSetActive(0)", tail[0]}},
        // fogActive alone: the density is missing, so no fog.
        {"lvInt $d fogActive 1; lvInt $d fogStart 10; lvInt $d fogEnd 20; lvDbl $d fogColourRed 256;"
         "lvDbl $d fogColourGreen 128; lvDbl $d fogColourBlue 0;",
         {"fogSetActive(0)", tail[0]}},
        {"lvInt $d fogActive 1; lvInt $d fogStart 10; lvInt $d fogEnd 20; lvDbl $d fogColourRed 256;"
         "lvDbl $d fogColourGreen 128; lvDbl $d fogColourBlue 0; lvDbl $d fogDensity 0.25;",
         {"fogSetActive(1)", "fogSetStart(10)", "fogSetEnd(20)", "fogSetColour(0.5|0.25|0|1)", "fogSetType(linear)",
          "fogSetDensity(0.25)", tail[0]}},
        {"lvInt $d fogActive 0; lvInt $d fogStart 10; lvDbl $d glareIntensity 0.5;"
         "lvDbl $d shadowColourRed 0.1; lvDbl $d shadowColourGreen 0.2; lvDbl $d shadowColourBlue 0.3;"
         "lvStr $d background \"Nebula_RED\"; lvInt $d szmin 100; lvInt $d szmax 900; lvStr $d musicFile \"battle_01\";",
         {"fogSetActive(0)", "setGlareIntensity(0.5)", "setLevelShadowColour(0.1|0.2|0.3|1)",
          "loadBackground(nebula_red)", "setSensorsManagerCameraDistances(100|900)",
          "setDefaultMusic(Data:sound/music/BATTLE_01)"}},
        // Shadow needs all three; szmax is read only after szmin.
        {"lvDbl $d shadowColourRed 0.1; lvDbl $d shadowColourBlue 0.3; lvInt $d szmax 900;",
         {"fogSetActive(0)", tail[0]}},
        // Ambients need a value above 0; the wind any value but 0.
        {"lvDbl $d dcambX -0.5; lvDbl $d nebambZ 0.25; lvDbl $d fxwindX -0.5;",
         {"fogSetActive(0)", tail[0], "setNebulaAmbient({0,0,0.25,1})", "setFXWind({-0.5,0,0})"}},
        {"lvDbl $d dcambY 0.75;", {"fogSetActive(0)", tail[0], "setDustCloudAmbient({0,0.75,0,1})"}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.data);
        host::scene::scene().newScene();
        // $d names the data node. lvTarget finds no shape below this plain transform, so the
        // attributes go on the node itself.
        mel(std::string("createNode transform -n vl2levelDataNode; string $d = \"vl2levelDataNode\";") + c.data);
        ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
        const GameRun g = runGame();
        ASSERT_EQ(g.status, 0) << g.error << text;
        EXPECT_EQ(g.nonDeterm, c.calls);
    }
}

// Pins the exact settings text: glare with six decimals, camera distances joined by a comma with
// no space, the dust cloud ambient with a fixed 1.0 alpha, and blank lines after each group.
TEST_F(LevelTest, SettingsLinesAndDescriptionAsWritten) {
    mel("createNode transform -n vl2levelDataNode; string $d = \"vl2levelDataNode\";"
        "lvDbl $d glareIntensity 0.5; lvDbl $d dcambX 0.5; lvDbl $d dcambY 0.25; lvDbl $d dcambZ 1;"
        "lvStr $d levelDesc \"Two fleets meet.\";");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    EXPECT_EQ(between("function NonDetermChunk()\n", "end -- end of nondeterm function\n"),
              "\tfogSetActive(0)\n"
              "\tsetGlareIntensity(0.500000)\n\n"
              "\n"
              "\tsetSensorsManagerCameraDistances(0,0)\n\n"
              "\n"
              "\tsetDustCloudAmbient( {0.5, 0.25, 1, 1.0} )\n\n"
              "\n"
              "\n");
    // levelDesc is written as a global between the end of NonDetermChunk and the HeaderInfo
    // section.
    EXPECT_NE(text.find("end -- end of nondeterm function\n\nlevelDesc = \"Two fleets meet.\";\n\n\n--HeaderInfo"),
              std::string::npos)
        << text;
    // Settings lines are echoed to standard output. The line below shows the missing-node warning
    // is gone.
    EXPECT_NE(out.find("\tsetGlareIntensity(0.500000)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("vl2levelDataNode"), std::string::npos) << out;
    const GameRun g = runGame();
    ASSERT_EQ(g.status, 0) << g.error;
    // globals[0] is maxPlayers, so the description is the next global.
    EXPECT_EQ(g.globals[1], "levelDesc=Two fleets meet.");
}

TEST_F(LevelTest, SizeLimitsRaiseOneDialogEach) {
    // 1001 pebbles and exactly 300 dust clouds: the pebble dialog only.
    mel("for ($i = 0; $i < 1001; $i++) { string $l[] = `spaceLocator`; lvTag $l[0] Pebble \"p\"; }"
        "for ($i = 0; $i < 300; $i++) { string $l[] = `spaceLocator`; lvTag $l[0] DustCloud \"d\"; lvInt $l[0] objectNumber 1; }"
        "spaceLocator -n wbA; lvTag wbA WorldBoundOuter a; scale 90000 1 1 wbA;"
        "spaceLocator -n wbB; lvTag wbB WorldBoundOuter b; scale 1 1 90001 wbB;"
        "spaceLocator -n wbC; lvTag wbC WorldBoundInner c; scale 1 -90001 -1 wbC;");
    ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
    // The counts keep the real numbers above the limits. 300 dust clouds equals the limit and
    // raises no dialog. For the bounds, wbA's 90000 equals the limit and passes, while wbB's 90001
    // raises the dialog.
    EXPECT_NE(text.find("\n--Pebbles: 1001\n--Asteroids: 0\n--Dustclouds: 300\n"), std::string::npos);
    // wbC's largest factor is -1: the check takes the largest, then its size.
    EXPECT_EQ(dialogs,
              "confirmDialog: Level Size Warning::  Pebble max count exceeded ! Max is 1000\n"
              "confirmDialog: Level Size Warning::  Max Worldbound dimension exceeded ! Max is 90000\n");
}

// A stand-in for the kinds that expand into many objects: the count hook is
// how they add their points to the totals.
class ManyPointsObject : public vl2::LevelObject {
public:
    // read succeeds without looking at the node, so dispatch can build one from an empty MObject.
    MStatus read(MObject) override { return MStatus::kSuccess; }
    // Nothing is written; only the counts matter for this test.
    void write(vl2::ScriptFile&) override {}
    MString name() const override { return "cloudMesh"; }
    // One for the object, then points - 1 more, so 301 points make the kind's total 301.
    void addToCounts(vl2::LevelCounts& counts, int kind) const override {
        counts.add(kind, 1);
        counts.add(kind, points - 1);
    }
    // 301 is one above the 300 that the cloud dialog gives as its maximum.
    int points = 301;
};

// Calls writeCountsAndWarnings directly on a registry holding one such object, once at 300 points
// and once at 301.
TEST_F(LevelTest, NebulaPointsOverTheLimitRaiseTheCloudDialog) {
    struct Points300 : ManyPointsObject {
        // At 300 the total equals the limit, and no dialog is expected.
        Points300() { points = 300; }
    };
    for (bool over : {false, true}) {
        // A fresh registry on each pass keeps the first pass's object out of the second pass's
        // totals.
        vl2::LevelObjectRegistry registry;
        const auto words = {"NebulaMesh"};
        // The object's total must appear in the NebulaMeshes points line, as the check below
        // shows.
        if (over)
            ASSERT_TRUE(registry.add(17, std::make_unique<vl2::TypedFactory<ManyPointsObject>>(words, true)));
        else
            ASSERT_TRUE(registry.add(17, std::make_unique<vl2::TypedFactory<Points300>>(words, true)));
        // The counts are read back from the registry, so the object dispatch builds must be kept
        // there.
        ASSERT_NE(registry.dispatch("NebulaMesh", MObject()), nullptr);
        vl2::ScriptFile file;
        // The fixture clears dialogs only inside exportAs, so this direct call needs its own
        // reset.
        dialogs.clear();
        // The counts go into an in-memory ScriptFile, whose text is searched below.
        vl2::writeCountsAndWarnings(file, registry);
        EXPECT_NE(file.text().find(std::string("\n--NebulaMeshes - Total number of points: ") + (over ? "301" : "300")),
                  std::string::npos)
            << file.text();
        // Over the limit, exactly one dust cloud/nebula dialog appears; at the limit there is
        // none.
        EXPECT_EQ(dialogs, over ? "confirmDialog: Level Size Warning::  Dustcloud/Nebula max count exceeded ! Max is 300\n"
                                : "");
    }
}

}  // namespace
}  // namespace leveltest
