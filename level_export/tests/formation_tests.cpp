// The formation translator: the slots the game receives when it runs the
// script, the numbering across missing names, and the file itself.
#include "level_fixture.h"

#include <FormationTranslator.h>
#include <FormationWriter.h>

namespace leveltest {
namespace {

// Fixture that runs the formation exporter and the game's Lua script on its file. Each export
// refills the out, file and text members, and slots() reads whatever file names, so slots() must
// come after an export or after a test sets file and text itself.
class FormationTest : public LevelTest {
protected:
    // Exports to dir/<name> as a user would; text is the file, out standard output.
    MStatus exportFormation(const std::string& name = "wing") {
        MFileObject f;
        // The raw full name is the path as the user typed it, before the exporter decides on any
        // extension.
        f.setRawFullName(MString((dir + "/" + name).c_str()));
        // The exporter reports its banner, ship count, warnings and per-ship lines on standard
        // output, so capture brackets the call to keep all of it in out.
        testing::internal::CaptureStdout();
        MStatus st = vl2::exportFormation(f);
        out = testing::internal::GetCapturedStdout();
        // formationOutputName decides the real path: "Wedge.LUA" stays as it is, while
        // "Wedge.form" becomes "Wedge.form.lua".
        file = vl2::formationOutputName(f.name(), f.fullName()).path.asChar();
        struct stat info;
        // text stays empty unless a regular file exists at that path, so a failed export leaves
        // nothing to read rather than failing the read.
        text = ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? slurp(file) : std::string();
        return st;
    }
    // The formationSlot calls the game sees.
    std::vector<std::string> slots() {
        // Runs formation_game.lua under lua5.4 on the exported file, with each stream sent to its
        // own file in dir so a failure can show the script's error output.
        const std::string cmd = "lua5.4 " +
                                shellQuote(std::string(VL2_SOURCE_DIR) + "/level_export/tests/formation_game.lua") +
                                " " + shellQuote(file) + " >" + shellQuote(dir + "/lua.out") + " 2>" +
                                shellQuote(dir + "/lua.err");
        const int raw = std::system(cmd.c_str());
        // system returns a wait status; only a normal exit with code 0 counts as the script
        // running, and otherwise the Lua error and the file text are printed.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/lua.err") << text;
        // The result is compared as a list of lines of the form
        // formationSlot(number|{offset}|{heading}|{up}).
        return lines(noNegativeZero(slurp(dir + "/lua.out")));
    }
    void ship(const std::string& name, const std::string& placing = "") {
        // The tag is what marks the locator as a formation ship; placing is extra MEL, such as a
        // move, run after the tag is set.
        mel("spaceLocator -n " + name + "; lvStr " + name + " objectType Formation;" + placing);
    }
};

// Traced: ship1 at (-20,5,0) plus the group's +100 in x gives offset {80,5,0}, and its 90 degree
// turn about Y takes heading {0,0,1} to {1,0,0}. ship2's scale of 2 gives heading {0,0,2} and up
// {0,2,0}, since the vectors are written unnormalised.
TEST_F(FormationTest, ThreeShipsGiveSlotsWithOffsetHeadingAndUp) {
    // The formation sits in a moved group: offsets are in world space, while
    // heading and up come from each ship's own transformation.
    ship("ship0", "move 0 0 10 ship0;");
    ship("ship1", "move -20 5 0 ship1; rotate 0 90 0 ship1;");
    ship("ship2", "move 20 0 0 ship2; scale 2 2 2 ship2;");
    mel("group -n wedge ship0 ship1 ship2; move -r 100 0 0 wedge;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    EXPECT_EQ(slots(), (std::vector<std::string>{"formationSlot(0|{100,0,10}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(1|{80,5,0}|{1,0,0}|{0,1,0})",
                                                 "formationSlot(2|{120,0,0}|{0,0,2}|{0,2,0})"}));
    // The banner names the path with ".lua" added and is followed at once by the count of tagged
    // ships.
    EXPECT_NE(out.find("Formation exporter v1.00.  Exporting to " + dir + "/wing.lua.\n3 ships found in formation.\n"),
              std::string::npos)
        << out;
    // The log line gives the ship's path in brackets and three decimals, and it ends in \r\n like
    // the script's own lines.
    EXPECT_NE(noNegativeZero(out).find("[ship1] formationSlot(1, {80.000,5.000,0.000}, {1.000,0.000,0.000}, "
                                       "{0.000,1.000,0.000} );\r\n"),
              std::string::npos)
        << out;
}

// Only ship0 and ship2 exist, so the count is 2 and the search by number misses ship1. It warns
// and goes on, and ship2 takes slot 1, not slot 2.
TEST_F(FormationTest, MissingNumbersCostAWarningAndLeaveNoGapInTheSlots) {
    ship("ship0", "move 1 0 0 ship0;");
    ship("ship2", "move 2 0 0 ship2;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    EXPECT_NE(out.find("2 ships found in formation.\n[ship0] "), std::string::npos) << out;
    EXPECT_NE(out.find("Warning: ship1 not found.\n[ship2] "), std::string::npos) << out;
    EXPECT_EQ(slots(), (std::vector<std::string>{"formationSlot(0|{1,0,0}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(1|{2,0,0}|{0,0,1}|{0,1,0})"}));
}

TEST_F(FormationTest, OnlyTaggedShipNumbersCountButLookupIsByName) {
    // Ship0, ship, ship1a and shipX are no ship names; ship0 carries no tag,
    // so only ship1 is counted; the one slot then comes from ship0, which is
    // looked up by name alone.
    ship("Ship0");
    ship("ship");
    ship("ship1a");
    ship("shipX");
    ship("ship1", "move 7 0 0 ship1;");
    mel("spaceLocator -n ship0; move 3 0 0 ship0;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    // Only ship1 has a tag and a ship<digits> name, so the count is 1. Slot 0 is still filled from
    // untagged ship0 at x 3, and ship1 at x 7 never appears in the slots.
    EXPECT_NE(out.find("1 ships found in formation.\n"), std::string::npos) << out;
    EXPECT_EQ(slots(), std::vector<std::string>{"formationSlot(0|{3,0,0}|{0,0,1}|{0,1,0})"});
}

TEST_F(FormationTest, ANodeThatIsNoTransformIsSkipped) {
    ship("ship0");
    ship("ship2", "move 2 0 0 ship2;");
    // ship1 here is the locator shape under holder, so the name finds a node that is no transform.
    mel("createNode transform -n holder; createNode locator -n ship1 -p holder;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    EXPECT_NE(out.find("Warning: ship1 is not a transform; it is skipped.\n"), std::string::npos) << out;
    // The skipped name costs no slot: ship2 moves up to slot 1.
    EXPECT_EQ(slots(), (std::vector<std::string>{"formationSlot(0|{0,0,0}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(1|{2,0,0}|{0,0,1}|{0,1,0})"}));
}

// Duplicating a group repeats its ships' short names: a lookup by name finds
// none of them, so they are found by the walk and each takes a slot.
TEST_F(FormationTest, ShipsSharingAShortNameEachTakeASlot) {
    ship("ship0", "move 1 0 0 ship0;");
    ship("ship1", "move 2 0 0 ship1;");
    // The duplicate creates |right|ship1 next to |left|ship1 and moves it 5 along z.
    mel("group -n left ship1; duplicate -n right left; move -r 0 0 5 right;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    // Traced: ship0 plus the two ship1 nodes gives 3.
    EXPECT_NE(out.find("3 ships found in formation.\n"), std::string::npos) << out;
    // The warning gives how many share the name, and the first of them is logged by its full path
    // |left|ship1.
    EXPECT_NE(out.find("Warning: 2 ships are named ship1; each takes a slot of its own.\n[|left|ship1] "),
              std::string::npos)
        << out;
    EXPECT_EQ(slots(), (std::vector<std::string>{"formationSlot(0|{1,0,0}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(1|{2,0,0}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(2|{2,0,5}|{0,0,1}|{0,1,0})"}));
}

// A ship placed at an infinite spot: the value spreads through its matrix
// (infinity times zero is undefined), and every number it spoils is written
// as 0 with a warning naming it; the script runs.
TEST_F(FormationTest, NonFiniteOffsetsAreWrittenAsZero) {
    // 1e308 * 10 overflows the double range and gives infinity.
    ship("ship0", "float $inf = 1e308 * 10; setAttr ship0.tx $inf;");
    ship("ship1", "move 0 0 4 ship1;");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    // No inf or nan token, with or without a minus sign, may stand alone in the file; the letter
    // checks keep words that contain those letters from matching.
    EXPECT_FALSE(std::regex_search(text, std::regex("(^|[^A-Za-z])-?(inf|nan)([^A-Za-z]|$)"))) << text;
    // The warning names each spoiled value by its full attribute path.
    for (const char* what : {"translateX", "translateY", "translateZ", "headingX"})
        EXPECT_NE(out.find(std::string("Warning: |ship0.") + what + " is not a finite number ("), std::string::npos)
            << what << "\n" << out;
    // ship1 is untouched, so no warning names it.
    EXPECT_EQ(out.find("|ship1."), std::string::npos) << out;
    // Only headingX of ship0's heading is spoiled, so the heading stays {0,0,1}.
    EXPECT_EQ(slots(), (std::vector<std::string>{"formationSlot(0|{0,0,0}|{0,0,1}|{0,1,0})",
                                                 "formationSlot(1|{0,0,4}|{0,0,1}|{0,1,0})"}));
}

// Traced: ship0 and ship150 make a count of 2. The search misses ship1 through ship101, and after
// the 101st miss it stops without reaching ship150.
TEST_F(FormationTest, MoreThanAHundredMissingNumbersEndTheSlots) {
    ship("ship0");
    ship("ship150");
    ASSERT_EQ(exportFormation(), MStatus::kSuccess) << out;
    size_t warnings = 0;
    // Each search starts one past the previous match, so every occurrence is counted once.
    for (size_t at = out.find("Warning: ship"); at != std::string::npos; at = out.find("Warning: ship", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 101u);  // ship1 .. ship101
    // The bail follows directly after the last miss, yet the export still succeeds and slot 0 is
    // kept.
    EXPECT_NE(out.find("Warning: ship101 not found.\nError: could not find all 2 ships; bailing.\n"), std::string::npos)
        << out;
    EXPECT_EQ(slots(), std::vector<std::string>{"formationSlot(0|{0,0,0}|{0,0,1}|{0,1,0})"});
}

TEST_F(FormationTest, HeaderLinesEndInCarriageReturnLineFeed) {
    // The upper-case extension is taken as the Lua extension, so the path is kept unchanged.
    ASSERT_EQ(exportFormation("Wedge.LUA"), MStatus::kSuccess) << out;
    EXPECT_EQ(file, dir + "/Wedge.LUA");
    EXPECT_NE(out.find("0 ships found in formation.\n"), std::string::npos) << out;
    // The rule line is "--" followed by 77 '=' signs, ending in \r\n.
    const std::string rule = "--" + std::string(77, '=') + "\r\n";
    // The Created line and the line after it may hold any text, but every header line must end in
    // \r\n.
    const std::regex header("--  vl2 formation exporter generated file\r\n" + rule +
                            "--  Name    : Wedge\\.lua\r\n"
                            "--  Purpose : Lua definition file for formations in velmora 2\\.\r\n"
                            "--\r\n--\r\n"
                            "--  Created [^\r\n]+ by the formation exporter\\.\r\n"
                            "--[^\r\n]*\r\n" +
                            rule +
                            "\r\n"
                            "--  format   slot-number   vector-offset   vector-heading   vector-up\r\n"
                            "--  slot-number ranges from \\[0, number of slots\\)\\.\r\n"
                            "--  offset determines offset from centre of formation\\.\r\n"
                            "--  heading and up determine coordinate system of ship\\.\r\n"
                            "\r\n");
    // regex_match covers the whole text: with no ships the file holds the header and nothing more.
    EXPECT_TRUE(std::regex_match(text, header)) << text;
    EXPECT_TRUE(slots().empty());

    // Without the extension (or with another one) ".lua" is added.
    ASSERT_EQ(exportFormation("Wedge.form"), MStatus::kSuccess);
    EXPECT_EQ(file, dir + "/Wedge.form.lua");
    // The Name line shows the file name as written, extension included.
    EXPECT_NE(text.find("--  Name    : Wedge.form.lua\r\n"), std::string::npos);
}

TEST_F(FormationTest, LineBreaksInTheFileNameStayInsideTheComment) {
    // A header comment that a line break ended would run the rest as code.
    ship("ship0");
    // The name holds a line break followed by a fake slot call; only slot 0 coming back shows that
    // the fake call never ran.
    ASSERT_EQ(exportFormation("evil\nformationSlot(9, {0,0,0}, {0,0,0}, {0,0,0})"), MStatus::kSuccess) << out;
    EXPECT_EQ(slots(), std::vector<std::string>{"formationSlot(0|{0,0,0}|{0,0,1}|{0,1,0})"});
    // The same check for the level exporter: a game status of 0 shows error('ran') was not
    // executed.
    ASSERT_EQ(exportAs("evil\nerror('ran')"), MStatus::kSuccess) << out;
    const GameRun g = runGame();
    EXPECT_EQ(g.status, 0) << g.error;
    // The line break in the name appears as ? and ".level" is added.
    EXPECT_NE(text.find("--  Name    : evil?error('ran').level\n"), std::string::npos) << text;
}

TEST_F(FormationTest, UnwritablePathFailsAndLeavesNoFile) {
    ship("ship0");
    // The folder does not exist, so opening fails before any ship is counted.
    EXPECT_EQ(exportFormation("no/such/folder/wing"), MStatus::kFailure);
    EXPECT_NE(out.find("Error: could not open the formation file for writing"), std::string::npos) << out;
    EXPECT_EQ(out.find("ships found"), std::string::npos) << out;
    struct stat st;
    // The export does not create the missing folders.
    EXPECT_EQ(stat((dir + "/no").c_str(), &st), -1);
}

TEST_F(FormationTest, TranslatorClaimsOnlyFormationScripts) {
    vl2::FormationTranslator t;
    const std::string sig = "--  vl2 formation exporter generated file\r\n";
    // The signature is 43 bytes including its \r\n.
    ASSERT_EQ(sig.size(), 43u);
    MFileObject f;
    EXPECT_EQ(t.identifyFile(f, sig.c_str(), 43), MPxFileTranslator::kIsMyFileType);
    // With 42 bytes the final \n is missing, so the file is not claimed.
    EXPECT_EQ(t.identifyFile(f, sig.c_str(), 42), MPxFileTranslator::kNotMyFileType);
    const std::string unix = "--  vl2 formation exporter generated file\n--===";
    // The same words ending in a bare \n, as a level file would have, are not claimed.
    EXPECT_EQ(t.identifyFile(f, unix.c_str(), static_cast<short>(unix.size())), MPxFileTranslator::kNotMyFileType);
    const std::string level = "--  vl2 level exporter generated file\n--===========";
    EXPECT_EQ(t.identifyFile(f, level.c_str(), static_cast<short>(level.size())), MPxFileTranslator::kNotMyFileType);
    // The translator writes files only and cannot read them back.
    EXPECT_FALSE(t.haveReadMethod());
    EXPECT_TRUE(t.haveWriteMethod());
    EXPECT_TRUE(t.canBeOpened());
    EXPECT_EQ(t.defaultExtension(), "lua");
}

// The plug-in as a user runs it: both translators come with LevelWriter.
TEST_F(FormationTest, ExportsThroughTheLuaTranslatorInBatch) {
    // Plain MEL is used because the scene is built inside a separate vl2batch process; the tag
    // sits on the transform itself.
    const std::string scene = "createNode transform -n ship0; addAttr -ln objectType -dt \"string\" ship0;"
                              "setAttr -type \"string\" ship0.objectType Formation; move 0 4 0 ship0;";
    // -noautoload means only LevelWriter, loaded explicitly, can supply the translators.
    const std::string base = shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -noautoload -plugin LevelWriter ";
    // "-export lua" selects the formation translator by its type name, and the output Claw gets
    // ".lua" added.
    const std::string cmd = base + "-command " + shellQuote(scene) + " -export lua -o " + shellQuote(dir + "/Claw") +
                            " >" + shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/err");
    // file and text are set by hand so that slots() reads this export.
    file = dir + "/Claw.lua";
    text = slurp(file);
    EXPECT_EQ(slots(), std::vector<std::string>{"formationSlot(0|{0,4,0}|{0,0,1}|{0,1,0})"});

    const std::string unload = base + "-command \"unloadPlugin LevelWriter;\" -export lua -o " +
                               shellQuote(dir + "/x") + " >/dev/null 2>" + shellQuote(dir + "/err");
    const int failed = std::system(unload.c_str());
    // After the plug-in is unloaded the lua export fails, so unloading removes the translator as
    // well.
    EXPECT_TRUE(WIFEXITED(failed) && WEXITSTATUS(failed) != 0);
}

}  // namespace
}  // namespace leveltest
