// Exports that cannot write their file, values the game cannot read, and the
// plug-in in the headless host.
#include "level_fixture.h"

#include <ScriptFile.h>
#include <LevelTranslator.h>

#include <sys/stat.h>

#include <algorithm>

namespace leveltest {
namespace {

TEST_F(LevelTest, UnwritablePathFailsWithTheBannerAndNoFile) {
    struct Case {
        const char* target;
        const char* reason;
    };
    // A folder with the target's name makes opening fail even though the parent folder exists.
    ASSERT_EQ(mkdir((dir + "/taken.level").c_str(), 0755), 0);
    // reason is the text of the system error that each failure must report.
    for (const Case& c : {Case{"no/such/folder/lvl", "No such file or directory"}, Case{"taken.level", "is a folder"}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(exportAs(c.target), MStatus::kFailure);
        EXPECT_NE(out.find("**************************************************"
                           "**  ERROR:  Could not open file for writing!!!  **"
                           "**************************************************"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        // The failure comes before any object is written.
        EXPECT_EQ(out.find("Writing:"), std::string::npos);
    }
    struct stat st;
    // No folder is created along the missing path.
    EXPECT_EQ(stat((dir + "/no").c_str(), &st), -1);
}

// Infinite and undefined numbers would reach the script as "inf" and "-nan",
// and the game aborts on them: each is written as 0, named in a dialog.
TEST_F(LevelTest, NonFiniteValuesAreWrittenAsZeroWithAWarning) {
    // Each case sets a value through MEL and names the call the game must record, the list it
    // lands in (determ or not) and the warning text.
    struct Case {
        const char* scene;  // $inf is infinite, $nan undefined
        const char* call;   // the game's record of the call that carries the value
        bool determ;
        const char* dialog;
    } cases[] = {
        {"createNode transform -n vl2levelDataNode; lvDbl vl2levelDataNode glareIntensity $inf;",
         "setGlareIntensity(0)", false, "|vl2levelDataNode.glareIntensity is not a finite number (inf)"},
        {"createNode transform -n vl2levelDataNode; lvDbl vl2levelDataNode nebambX 0.5;"
         "lvDbl vl2levelDataNode nebambY $nan; lvDbl vl2levelDataNode nebambZ (-$inf);",
         "setNebulaAmbient({0.5,0,0,1})", false, "|vl2levelDataNode.nebambY is not a finite number (-nan)"},
        {"polyCube -n sq; lvTag sq Squadron Alpha; lvInt sq player 0; lvInt sq numShips 2; setAttr sq.tx $inf;",
         "addSquadron(sq|Alpha|{0,0,0}|0|{0,0,0}|2|0)", true, "|sq.translateX is not a finite number (inf)"},
        {"spaceLocator -n snd; lvStr snd objectType SoundVolume; lvDbl snd musicFadeTime $nan;",
         "addSoundEmitter(|||0|0|0|0|0|0|0|0|1|1|1)", false, "|snd|sndShape.musicFadeTime is not a finite number (-nan)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A new scene per case keeps nodes from the previous case, such as vl2levelDataNode, from
        // colliding.
        mel("file -f -new;");
        // $inf comes from overflow and $nan from inf minus inf, both defined before the case's own
        // MEL.
        mel(std::string("float $inf = 1e308 * 10; float $nan = $inf - $inf;") + c.scene);
        ASSERT_EQ(exportLevel(), MStatus::kSuccess) << out;
        EXPECT_FALSE(std::regex_search(text, std::regex("(^|[^A-Za-z])-?(inf|nan)([^A-Za-z]|$)"))) << text;
        const GameRun g = runGame();
        ASSERT_EQ(g.status, 0) << g.error << text;
        // The game keeps its recorded calls in two lists; determ chooses which one must hold the
        // call.
        const std::vector<std::string>& calls = c.determ ? g.determ : g.nonDeterm;
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end())
            << ::testing::PrintToString(calls);
        // Each warning is shown in a confirmDialog titled Level Value Warning and is also printed
        // to standard output.
        const std::string want = std::string("confirmDialog: Level Value Warning:: Warning: ") + c.dialog +
                                 "; 0 is written instead.\n";
        EXPECT_NE(dialogs.find(want), std::string::npos) << dialogs;
        EXPECT_NE(out.find(std::string("Warning: ") + c.dialog), std::string::npos) << out;
    }
}

TEST_F(LevelTest, ScriptFileAppearsOnlyWhenComplete) {
    const std::string sub = dir + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    vl2::ScriptFile f;
    // The target is not filled while the file is open; only commit puts the text in place under
    // the name.
    ASSERT_TRUE(f.open(sub + "/a.level")) << f.error();
    f.printf("%s %d\n", "line", 1);
    // Before commit, reading the target yields no text.
    EXPECT_EQ(slurp(sub + "/a.level"), "");  // nothing under the name yet
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_EQ(slurp(sub + "/a.level"), "line 1\n");
    // The folder is found whatever its case, as artists' Windows paths need.
    vl2::ScriptFile h;
    // The backslash and the upper-case SUB still resolve to the existing sub folder, and target()
    // reports the resolved path.
    ASSERT_TRUE(h.open(dir + "\\SUB/c.level"));
    EXPECT_EQ(h.target(), sub + "/c.level");
    ASSERT_TRUE(h.commit());
    // Committing with nothing written still creates the file, empty.
    EXPECT_EQ(slurp(sub + "/c.level"), "");
    struct stat cst;
    EXPECT_EQ(stat((sub + "/c.level").c_str(), &cst), 0);

    // The folder goes away before the text is put in place: a failure, and
    // the old file is not replaced by a partial one.
    vl2::ScriptFile g;
    ASSERT_TRUE(g.open(sub + "/b.level"));
    g.printf("text\n");
    // The folder is removed after writing but before commit.
    ASSERT_EQ(std::system(("rm -rf " + shellQuote(sub)).c_str()), 0);
    EXPECT_FALSE(g.commit());
    // The error names the file that could not be put in place.
    EXPECT_NE(g.error().find("b.level"), std::string::npos) << g.error();
    struct stat st;
    EXPECT_EQ(stat((sub + "/b.level").c_str(), &st), -1);
}

TEST_F(LevelTest, LuaTextEscapesWhatWouldEndOrBreakTheString) {
    // Quote, backslash, newline, tab and carriage return get letter escapes, and byte 1 gets three
    // decimal digits, \001. Lua reads at most three digits, so the 9 that follows stays a separate
    // character.
    EXPECT_EQ(vl2::luaText(std::string("a\"b\\c\nd\te\r\x01" "9")), "a\\\"b\\\\c\\nd\\te\\r\\0019");
    EXPECT_EQ(vl2::luaText(std::string("plain_name 12")), "plain_name 12");
}

TEST_F(LevelTest, TranslatorClaimsOnlyItsOwnFiles) {
    vl2::LevelTranslator t;
    const std::string sig = "--  vl2 level exporter generated file\n";
    // The level signature is 38 bytes and ends in a bare \n.
    ASSERT_EQ(sig.size(), 38u);
    const std::string full = sig + "--====";
    MFileObject f;
    EXPECT_EQ(t.identifyFile(f, full.c_str(), static_cast<short>(full.size())), MPxFileTranslator::kIsMyFileType);
    // The signature alone, or followed by more text, is claimed; 37 bytes lose the \n and are not.
    EXPECT_EQ(t.identifyFile(f, sig.c_str(), 38), MPxFileTranslator::kIsMyFileType);
    EXPECT_EQ(t.identifyFile(f, sig.c_str(), 37), MPxFileTranslator::kNotMyFileType);
    const std::string other = "--  vl2 formation exporter generated file\r\n";
    EXPECT_EQ(t.identifyFile(f, other.c_str(), static_cast<short>(other.size())), MPxFileTranslator::kNotMyFileType);
    EXPECT_FALSE(t.haveReadMethod());
    EXPECT_TRUE(t.haveWriteMethod());
    EXPECT_TRUE(t.canBeOpened());
    EXPECT_EQ(t.defaultExtension(), "level");
}

// The plug-in as a user runs it: vl2batch loads it and exports through "level".
class LevelBatch : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so tmpl holds the unique folder's name afterwards.
    void SetUp() override {
        char tmpl[] = "/tmp/vl2levelbatch.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }
    // Runs vl2batch with only LevelWriter loaded and reads both captured streams back. It returns
    // the exit code, or -1 when the process did not exit normally.
    int batch(const std::string& args) {
        const std::string cmd = shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -noautoload -plugin LevelWriter " +
                                args + " >" + shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir, out, err;
};

TEST_F(LevelBatch, ExportsThroughTheLevelTranslator) {
    const std::string scene =
        "spaceLocator -n peb; addAttr -ln objectType -dt \"string\" pebShape;"
        "setAttr -type \"string\" pebShape.objectType Pebble; addAttr -ln objectName -dt \"string\" pebShape;"
        "setAttr -type \"string\" pebShape.objectName rock; select -cl;";
    // -selected is given with the selection cleared beforehand.
    ASSERT_EQ(batch("-command " + shellQuote(scene) + " -export level -selected -o " + shellQuote(dir + "/Lvl")), 0)
        << err;
    // The selection makes no difference: the whole scene is written.
    EXPECT_NE(noNegativeZero(slurp(dir + "/Lvl.level")).find("\taddPebble(\"rock\",\t{0, 0, 0}, 0.000, 0.000, 0.000)\n"),
              std::string::npos);
    // The log names the transform's path, not its shape.
    EXPECT_NE(out.find("Writing: |peb.\n"), std::string::npos) << out;

    // The translator is export-only: the host offers it no level script to read.
    EXPECT_NE(batch("-command " + shellQuote("file -i \"" + dir + "/Lvl.level\";")), 0);
    EXPECT_NE(err.find("Unrecognized file type"), std::string::npos) << err;
}

TEST_F(LevelBatch, UnwritableFileFailsTheRun) {
    // The missing folder makes the run exit with 1: the host reports the failure on stderr, and
    // the exporter prints its own message on stdout.
    EXPECT_EQ(batch("-export level -o " + shellQuote(dir + "/missing/Lvl")), 1);
    EXPECT_NE(err.find("Error writing file"), std::string::npos) << err;
    EXPECT_NE(out.find("Could not open file for writing"), std::string::npos) << out;
}

TEST_F(LevelBatch, UnloadingRemovesTheTranslator) {
    // With the plug-in unloaded, the level export type is unknown and the run fails.
    EXPECT_EQ(batch("-command \"unloadPlugin LevelWriter;\" -export level -o " + shellQuote(dir + "/x")), 1);
    EXPECT_NE(err.find("level"), std::string::npos) << err;
}

}  // namespace
}  // namespace leveltest
