/*
 * Runs the vl2batch program as a child process with MAYA_PLUG_IN_PATH pointing at the test
 * plug-in's folder. It checks the exit status, stdout, stderr and the files written, for MEL
 * scripts, the plug-in's translator, command, shape and locator hooks, scene reading and failure
 * handling. The Batch fixture gives each test a fresh folder that receives both the output files
 * and the captured streams. The tests expect status 0 on success, 1 when a step or script fails
 * and 2 for a bad command line. The last test calls parseArgs and melFor directly, without running
 * the program.
 */
#include "batch.h"

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::slurp;
using vl2test::shellQuote;

struct BatchRun {
    // Stays -1 when the child did not exit normally.
    int status = -1;
    std::string out, err;
};

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2batch.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    BatchRun vl2batch(const std::vector<std::string>& args) {
        std::string cmd = "MAYA_PLUG_IN_PATH=" + shellQuote(VL2_TEST_PLUGIN_DIR) + " " +
                          shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch");
        // Each argument is shell-quoted on its own, so MEL with spaces, quotes and backticks
        // reaches vl2batch as one argument.
        for (const auto& a : args) cmd += " " + shellQuote(a);
        // stdout and stderr go to separate files so the tests can tell printed output from error
        // reports.
        cmd += " >" + shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        BatchRun r;
        int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(dir + "/out");
        r.err = slurp(dir + "/err");
        return r;
    }
    std::string dir;
};

// A small hierarchy built by MEL: b under a, c at the top.
const char* kScene =
    "createNode transform -n a; setAttr a.t 1 2 3;"
    "createNode transform -n b -p a; setAttr b.t 10 0 0;"
    "createNode transform -n c; setAttr c.t -1 -1 -1;";

TEST_F(Batch, TranslatorFromPluginExportsSceneBuiltByMel) {
    std::string out = dir + "/scene.dagl";
    // The export is a file -ea command inside the script itself, and its options string must reach
    // the writer unchanged.
    BatchRun r = vl2batch({"-command", std::string("loadPlugin TestPlugin;") + kScene +
                                      "file -f -options \"k=1;j=2\" -type dagList -ea \"" + out + "\";"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = slurp(out);
    EXPECT_NE(text.find("options k=1;j=2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mode 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("|a 1 2 3\n"), std::string::npos) << text;
    // b's world position is a's translate plus its own: 1+10, 2+0, 3+0.
    EXPECT_NE(text.find("|a|b 11 2 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("|c -1 -1 -1\n"), std::string::npos) << text;
    // Depth-first, children right after their parent; default cameras are not user nodes.
    EXPECT_LT(text.find("|a 1"), text.find("|a|b 11"));
    EXPECT_LT(text.find("|a|b 11"), text.find("|c -1"));
    EXPECT_EQ(text.find("persp"), std::string::npos) << text;
}

TEST_F(Batch, ExportShorthandPassesOptionsAndSelectionMode) {
    struct Case { bool selected; const char* mode; };
    // Only -selected differs between the two cases, and it changes the written mode from 4 to 5.
    for (const Case& c : {Case{false, "mode 4\n"}, Case{true, "mode 5\n"}}) {
        std::string out = dir + "/x.dagl";
        // The plug-in is loaded by -plugin rather than by the script. -export, -options and -o
        // together form one export step.
        std::vector<std::string> args = {"-noautoload", "-plugin", "TestPlugin", "-command", kScene,
                                         "-export", "dagList", "-options", "exportType=2", "-o", out};
        if (c.selected) args.push_back("-selected");
        BatchRun r = vl2batch(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string text = slurp(out);
        EXPECT_NE(text.find(c.mode), std::string::npos) << text;
        EXPECT_NE(text.find("options exportType=2\n"), std::string::npos) << text;
    }
}

TEST_F(Batch, ImportWithoutTypeAsksTranslatorsToIdentifyTheFile) {
    std::string in = dir + "/in.txt";
    // The file starts with DAGLIST, so the translator's identifyFile claims it without a -type.
    // Its one line makes a transform named rock at 4 5 6.
    std::ofstream(in) << "DAGLIST\nrock 4 5 6\n";
    // Steps run in the order given, so rock exists by the time the -command reads its translate.
    BatchRun r = vl2batch({"-plugin", "TestPlugin", "-import", in, "-command",
                      "float $p[] = `getAttr rock.t`; print($p[0] + \",\" + $p[1] + \",\" + $p[2] + \"\\n\");"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4,5,6\n"), std::string::npos) << r.out;
}

TEST_F(Batch, PluginCommandWithSyntaxAndResults) {
    BatchRun r = vl2batch({"-plugin", "TestPlugin", "-command",
                      "string $r[] = `testGreet -n \"Ann\" -r 2 x y`; print(size($r) + \":\" + $r[0] + \"|\" + $r[3] + \"\\n\");"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4:hello Ann|hi y\n"), std::string::npos) << r.out;

    // An unknown flag fails the syntax check, and that error fails the run with status 1.
    r = vl2batch({"-plugin", "TestPlugin", "-command", "testGreet -bogus 1;"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("// Error: Invalid flag '-bogus'"), std::string::npos) << r.err;
}

TEST_F(Batch, PluginInfoAndUnload) {
    BatchRun r = vl2batch({"-noautoload", "-command",
                      "loadPlugin TestPlugin;"
                      "print(`pluginInfo -q -vd TestPlugin` + \"/\" + `pluginInfo -q -v TestPlugin` + \"\\n\");"
                      "unloadPlugin TestPlugin;"
                      "print(`pluginInfo -q -l TestPlugin` + \"\\n\");"
                      "testGreet;"});
    // After unloadPlugin, pluginInfo -l prints 0 and testGreet no longer exists, so the last call
    // fails the run.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Test Vendor/0.1\n0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("testGreet"), std::string::npos) << r.err;
}

TEST_F(Batch, PluginShapeAndLocatorHooks) {
    const std::string script =
        "loadPlugin TestPlugin;"
        "string $s = `createNode testBlob`;"
        "string $p[] = `listRelatives -p $s`;"
        "print($s + \" \" + `nodeType $s` + \" under \" + $p[0] + \"\\n\");"
        // Internal value: the node keeps the radius (postConstructor set it) and refuses negatives.
        "print(\"r0=\" + `getAttr testBlob1.radius` + \"\\n\");"
        "setAttr testBlob1.radius -5; print(\"r1=\" + `getAttr testBlob1.rad` + \"\\n\");"
        "setAttr testBlob1.radius 3;"
        // compute over a sparse array input: (1*1 + 2*5) * 3.
        "setAttr testBlob1.weights[0] 1; setAttr testBlob1.weights[4] 2;"
        "print(\"total=\" + `getAttr testBlob1.total` + \"\\n\");"
        "setAttr testBlob1.weights[4] 0; print(\"total=\" + `getAttr testBlob1.total` + \"\\n\");"
        "createNode testMarker -n mk -p transform1;"
        "setAttr transform1.t 10 0 0; setAttr transform1.s 2 2 2;"
        "group -n g transform1;"
        "float $b[] = `testBounds testBlob1`; print(\"blob \" + $b[0] + \" \" + $b[4] + \"\\n\");"
        "$b = `testBounds mk`; print(\"marker \" + $b[1] + \" \" + $b[4] + \"\\n\");"
        "$b = `testBounds g`; print(\"group \" + $b[0] + \" \" + $b[1] + \" \" + $b[3] + \" \" + $b[4] + \"\\n\");";
    // createNode testBlob without a parent gets one named transform1, which the marker and group
    // steps build on.
    BatchRun r = vl2batch({"-noautoload", "-command", script});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("testBlob1 testBlob under transform1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("r0=1\nr1=0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("total=33\ntotal=3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("blob -3 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("marker 0 2\n"), std::string::npos) << r.out;
    // transform1 (scale 2, at x 10) holds both: x -3..3 -> 4..16, y -3..3 -> -6..6.
    EXPECT_NE(r.out.find("group 4 -6 16 6\n"), std::string::npos) << r.out;

    // The module stays loaded while nodes of its types exist; once they are gone it unloads.
    r = vl2batch({"-noautoload", "-command",
                  "loadPlugin TestPlugin; createNode testBlob; catch(`unloadPlugin TestPlugin`);"
                  "print(`pluginInfo -q -l TestPlugin` + \"\\n\");"
                  "delete transform1; unloadPlugin TestPlugin;"
                  "print(`pluginInfo -q -l TestPlugin` + \"\\n\"); createNode testBlob;"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Plug-in \"TestPlugin\" is still in use"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1\n0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("testBlob"), std::string::npos) << r.err;  // the type went with the module
}

TEST_F(Batch, FailuresGiveHostErrorsAndStatus) {
    struct Case { std::vector<std::string> args; int status; const char* err; };
    // Each case gives its expected exit status and a fragment of stderr. Only the bad command
    // lines (an unknown option, or -export without -o) give 2.
    const Case cases[] = {
        {{"-command", "noSuchCommand 1;"}, 1, "// Error: "},
        {{"-command", "loadPlugin NoSuchPlugin;"}, 1, "was not found on MAYA_PLUG_IN_PATH"},
        {{"-command", "file -type noSuchType -ea \"/tmp/x\";"}, 1, "Invalid file type specified: noSuchType"},
        {{"-command", "print(\"unterminated);"}, 1, "// Error: "},
        {{"-bogus"}, 2, "unknown option -bogus"},
        {{"-export", "dagList"}, 2, "needs -o PATH"},
        {{"-file", "/nonexistent/script.mel"}, 1, "// Error: "},
    };
    for (const Case& c : cases) {
        BatchRun r = vl2batch(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[0] << ": " << r.err;
    }
}

TEST_F(Batch, StepsRunInOrderAndStopAtFirstFailure) {
    // Three -command steps; the error in the second must stop the run before the third prints.
    BatchRun r = vl2batch({"-command", "print(\"one\\n\");", "-command", "error \"two failed\";", "-command",
                      "print(\"three\\n\");"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("one\n"), std::string::npos);
    EXPECT_EQ(r.out.find("three"), std::string::npos);
    EXPECT_NE(r.err.find("two failed"), std::string::npos) << r.err;
}

// A scene with a broken statement opens with the rest (errors reported, one
// summary line); -strict makes any such error fail the run.
TEST_F(Batch, StrictMakesAnyReadErrorAFailure) {
    const std::string scene = dir + "/broken.ma";
    {
        std::FILE* f = std::fopen(scene.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("//Maya ASCII 2020 scene\ncreateNode transform -n \"a\";\n\tsetAttr \".tx\" 1 2;\n"
                   "createNode transform -n \"b\";\n", f);
        std::fclose(f);
    }
    // Without -strict the read carries on past the error, so b exists and the run succeeds with
    // one error counted.
    BatchRun lenient = vl2batch({"-noautoload", scene, "-command", "print(`ls -type transform`);"});
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    EXPECT_NE(lenient.out.find("b"), std::string::npos) << lenient.out;
    EXPECT_NE(lenient.err.find("broken.ma line 3: setAttr: Too many data elements"), std::string::npos) << lenient.err;
    EXPECT_NE(lenient.err.find("broken.ma: 1 error while reading"), std::string::npos) << lenient.err;

    // With -strict the same error fails the run before the -command step runs.
    BatchRun strict = vl2batch({"-noautoload", "-strict", scene, "-command", "print(\"after\");"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out.find("after"), std::string::npos) << strict.out;
    EXPECT_NE(strict.err.find("strict reading is on"), std::string::npos) << strict.err;
}

TEST_F(Batch, HelpNamesTheJobs) {
    BatchRun r = vl2batch({"--help"});
    EXPECT_EQ(r.status, 0);
    // The help text must mention each kind of job and the plug-in path variable.
    for (const char* word : {"-export", "-command", "-file", "MAYA_PLUG_IN_PATH", "-import", "-strict"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(BatchArgs, PathsAreQuotedIntoMelIntact) {
    vl2batch::Options o;
    std::string error;
    // An output path holding a space, double quotes and a backslash.
    ASSERT_TRUE(vl2batch::parseArgs({"-export", "vlm", "-o", "/tmp/a \"b\"\\c.vlm", "-options", "x=1"}, o, &error));
    ASSERT_EQ(o.steps.size(), 1u);
    // Inside the MEL string each quote becomes \" and each backslash becomes \\, and the whole
    // step becomes one file -f -type ... -ea command.
    EXPECT_EQ(vl2batch::melFor(o.steps[0]),
              "file -f -type \"vlm\" -options \"x=1\" -ea \"/tmp/a \\\"b\\\"\\\\c.vlm\";");
}

}  // namespace
