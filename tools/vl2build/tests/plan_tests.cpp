/*
 * Unit tests for the parts of vl2build that run without a cluster: glob matching, turning a
 * manifest and a file list into exports, manifest errors, finding the manifest, the ninja file as
 * ninja reads it, srun kill reasons, cluster-task argument checks, and escaping in the JSON, JUnit
 * and HTML reports. Five of the tests are tables of cases passed through one call each, with the
 * case printed when it fails. The filesystem tests work in a mkdtemp folder and remove it at the
 * end. The ninja test also runs a ninja found on PATH through std::system.
 */
#include "manifest.h"
#include "ninja_file.h"
#include "planner.h"
#include "report.h"
#include "slurm.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vl2build {
namespace {

TEST(Glob, FolderAwareMatching) {
    struct Case { const char* glob; const char* path; bool match; };
    const Case cases[] = {
        {"ships/*.ma", "ships/scout.ma", true},
        {"ships/*.ma", "ships/big/scout.ma", false},  // '*' stays within a folder
        {"ships/**/*.ma", "ships/scout.ma", true},    // '**' may be no folder at all
        {"ships/**/*.ma", "ships/a/b/scout.ma", true},
        {"**/*.ma", "x/y/z.ma", true},
        {"ships/?cout.ma", "ships/scout.ma", true},
        {"ships/[st]*.ma", "ships/tug.ma", true},
        {"ships/[st]*.ma", "ships/barge.ma", false},
        {"ships/*.ma", "ships/.hidden.ma", false},
        {"ships/*.ma", "ships/scout.mb", false},
        {"*.ma", "a.ma", true},
    };
    for (const Case& c : cases) EXPECT_EQ(globMatch(c.glob, c.path), c.match) << c.glob << " ~ " << c.path;
}

const char* kManifest = R"(
[build]
output = "data"
game_data = "../gamedata"

[[rule]]
name = "ships"
glob = "ships/**/*.ma"
translator = "vlm"
options = "exportType=1"
output = "Ship/{stem}/{stem}.{ext}"

[[rule]]
glob = "levels/*.ma"
translator = "level"

[[rule]]
name = "formations"
glob = "levels/*.ma"
translator = "lua"
output = "Formation/{stem}.lua"

[[scene]]
path = "ships/big/hauler.ma"
options = "exportType=0"

[[scene]]
path = "levels/empty.ma"
rule = "formations"
skip = true
)";

TEST(Plan, RulesOverridesAndOutputs) {
    Manifest m;
    m.root = "/tree";
    std::string error;
    ASSERT_TRUE(parseManifest(kManifest, "vl2build.toml", &m, &error)) << error;
    Plan p;
    // notes.txt matches no glob, so it yields no export and no warning.
    ASSERT_TRUE(plan(m, {"levels/empty.ma", "levels/one.ma", "notes.txt", "ships/big/hauler.ma", "ships/scout.ma"}, &p,
                     &error))
        << error;
    std::vector<std::string> got;
    // Each export is flattened to one string so a failing comparison shows every field at once.
    // The double space after "level" and "lua" is their empty options.
    for (const Export& e : p.exports) got.push_back(e.scene + " " + e.translator + " " + e.options + " -> " + e.output);
    // levels/empty.ma has only the level export because its override skips the formations rule.
    // The unnamed rule writes the scene's path with the translator as extension under data. {stem}
    // of ships/big/hauler.ma is hauler, and its override's exportType=0 replaces the rule's
    // exportType=1.
    const std::vector<std::string> want = {
        "levels/empty.ma level  -> data/levels/empty.level",
        "levels/one.ma level  -> data/levels/one.level",
        "levels/one.ma lua  -> data/Formation/one.lua",
        "ships/big/hauler.ma vlm exportType=0 -> data/Ship/hauler/hauler.vlm",
        "ships/scout.ma vlm exportType=1 -> data/Ship/scout/scout.vlm",
    };
    EXPECT_EQ(got, want);
    // game_data "../gamedata" is taken against root /tree, giving /gamedata.
    EXPECT_EQ(p.exports[0].gameData, "/gamedata");
    EXPECT_TRUE(p.warnings.empty());
}

// Each manifest here parses but is refused by plan. A fixed x.vlm for both a.ma and b.ma makes two
// exports collide, '../../' climbs out of data, and 'weird' has no default output template.
TEST(Plan, ConflictsAndBadTemplatesAreRefused) {
    struct Case { const char* rules; const char* error; };
    const Case cases[] = {
        {"[[rule]]\nglob='*.ma'\ntranslator='vlm'\noutput='x.vlm'\n", "two exports write data/x.vlm"},
        {"[[rule]]\nglob='*.ma'\ntranslator='vlm'\noutput='{nope}.vlm'\n", "unknown field {nope}"},
        {"[[rule]]\nglob='*.ma'\ntranslator='vlm'\noutput='../../{stem}.vlm'\n", "leaves the output folder"},
        {"[[rule]]\nglob='*.ma'\ntranslator='weird'\n", "give the rule an output template"},
        {"[[rule]]\nglob='*.ma'\ntranslator='vlm'\noutput='{stem'\n", "'{' without '}'"},
    };
    for (const Case& c : cases) {
        Manifest m;
        m.root = "/tree";
        std::string error;
        ASSERT_TRUE(parseManifest(std::string("[build]\noutput='data'\n") + c.rules, "m.toml", &m, &error)) << error;
        Plan p;
        EXPECT_FALSE(plan(m, {"a.ma", "b.ma"}, &p, &error)) << c.rules;
        // Only part of the message is checked, so the wording can grow without breaking the test.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(Manifest, MalformedManifestsGiveLineAndReason) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"[build\n", "m.toml:1"},
        {"[[rule]]\nglob = 'a'\n", "needs glob and translator"},
        {"[[rule]]\nglob = 'a'\ntranslator = 3\n", "rule.translator must be a string"},
        {"[[rule]]\nglob = 'a'\ntranslator = 'vlm'\ncolour = 'red'\n", "m.toml:4: unknown key rule.colour"},
        {"[bild]\n", "unknown section bild"},
        {"rule = 'x'\n", "rule must be an array of tables"},
        {"[build]\nfolder = '/abs'\n[[rule]]\nglob='a'\ntranslator='vlm'\n", "build.folder must be relative"},
        {"[[rule]]\nglob = '../a/*.ma'\ntranslator = 'vlm'\n", "must stay inside the tree"},
        {"[[rule]]\nglob='a'\ntranslator='vlm'\nselected = 'yes'\n", "must be true or false"},
        {"[[scene]]\nrule = 'x'\n[[rule]]\nglob='a'\ntranslator='vlm'\n", "needs path"},
        {"[[rule]]\nglob = 'a'\ntranslator = \"vlm\\nx\"\n", "must be one line"},
        {"", "no [[rule]]"},
    };
    for (const Case& c : cases) {
        Manifest m;
        std::string error;
        EXPECT_FALSE(parseManifest(c.text, "m.toml", &m, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

// The manifest in root is found from ships/big two levels down and from root itself. Once it is
// removed, the search from ships gives an empty string.
TEST(Manifest, FoundFromAnyFolderInsideTheTree) {
    namespace fs = std::filesystem;
    // mkdtemp rewrites the trailing XXXXXX in place, so tmpl must be a writable array and
    // afterwards holds the new folder's name.
    char tmpl[] = "/tmp/vl2build_find.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "ships" / "big");
    std::ofstream(root / "vl2build.toml") << "[[rule]]\nglob='*.ma'\ntranslator='vlm'\n";
    EXPECT_EQ(findManifest((root / "ships" / "big").string()), (root / "vl2build.toml").string());
    EXPECT_EQ(findManifest(root.string()), (root / "vl2build.toml").string());
    fs::remove(root / "vl2build.toml");
    EXPECT_EQ(findManifest((root / "ships").string()), "");
    fs::remove_all(root);
}

// The build file goes through ninja's own parser: names with spaces, '$' and
// ':' must come out as the same files, and the command as one shell line.
TEST(NinjaFile, ParsesAndKeepsAwkwardNames) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/vl2build_ninja.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Manifest m;
    m.root = tmpl;
    m.path = m.root + "/vl2build.toml";
    std::string error;
    // The options hold ';' and a single quote, to test how they are quoted on the command line.
    ASSERT_TRUE(parseManifest("[[rule]]\nglob='**/*.ma'\ntranslator='vlm'\noptions=\"a=1;b='q'\"\n", "m", &m, &error));
    Plan p;
    // The scene name holds a space, '$' and ':', each of which has a meaning in ninja syntax.
    ASSERT_TRUE(plan(m, {"odd dir/a $b:c.ma"}, &p, &error)) << error;
    Tools t;
    t.vl2batch = "/bin/vl2batch";
    t.launcher = "srun -n1";
    std::ofstream(m.root + "/build.ninja") << ninjaFile(m, p, t);
    // '-t commands' prints each command line and '-t targets all' prints each target, exactly as
    // ninja parsed build.ninja.
    const std::string cmd = "ninja -C " + shellQuote(m.root) + " -t commands > " + shellQuote(m.root + "/cmds") +
                            " 2>&1 && ninja -C " + shellQuote(m.root) + " -t targets all > " +
                            shellQuote(m.root + "/targets") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream c(m.root + "/cmds"), tg(m.root + "/targets");
    std::string cmds((std::istreambuf_iterator<char>(c)), {}), targets((std::istreambuf_iterator<char>(tg)), {});
    // The output folder is out because this manifest has no [build] output.
    EXPECT_NE(targets.find("out/odd dir/a $b:c.vlm"), std::string::npos) << targets;
    // rfind at position 0 is a prefix test: the launcher comes first, then env.
    EXPECT_EQ(cmds.rfind("srun -n1 env ", 0), 0u) << cmds;
    EXPECT_NE(cmds.find("-open 'odd dir/a $b:c.ma'"), std::string::npos) << cmds;
    // A single quote inside single-quoted shell text is written as '\'', so the C++ literal stands
    // for -options 'a=1;b='\''q'\'''.
    EXPECT_NE(cmds.find("-options 'a=1;b='\\''q'\\'''"), std::string::npos) << cmds;
    fs::remove_all(m.root);
}

}  // namespace
}  // namespace vl2build

namespace vl2build {
namespace {

// Names and messages from scenes and logs go into JSON, XML and HTML escaped;
// a model with a glTF gets the 3D viewer and its script.
// What srun and slurmstepd print when a step is stopped, as Slurm 22.05 words
// it, and the reason the build reports.
TEST(ClusterTask, KillReasonsFromSrunMessages) {
    // It is shifted by 8 so it reads as a wait status whose WEXITSTATUS is 143, which is 128 plus
    // SIGTERM's 15.
    const int terminated = 143 << 8;  // srun's exit status after its task got SIGTERM
    struct Case { const char* out; int wait; const char* reason; };
    // The reason may end with the line it came from in parentheses. Where a launch failure and a
    // time-limit line appear together, the time limit is expected to win. The last two rows are
    // bare wait statuses: signal 9, and exit 0 with no status file.
    const Case cases[] = {
        {"srun: Job step aborted: Waiting up to 4 seconds for job step to finish.\n"
         "slurmstepd-vm: error: *** STEP 3.0 ON vm CANCELLED AT 2026-12-13T19:30:13 DUE TO TIME LIMIT ***\n"
         "srun: error: vm: task 0: Terminated\n", terminated, "killed by its time limit (slurmstepd-vm: error: *** STEP 3.0"},
        {"slurmstepd: error: *** JOB 7 ON n1 CANCELLED AT 2026-01-01T00:00:00 DUE TO PREEMPTION ***\n", terminated,
         "preempted"},
        {"srun: error: Node failure on n4\n", 1 << 8, "its node failed"},
        {"slurmstepd: error: *** STEP 9.0 ON n2 CANCELLED AT 2026-01-01T00:00:00 DUE TO NODE FAILURE ***\n",
         terminated, "its node failed"},
        {"srun: Job step aborted: Waiting up to 4 seconds for job step to finish.\n"
         "slurmstepd-vm: error: *** STEP 2.0 ON vm CANCELLED AT 2026-12-13T19:28:48 ***\n"
         "srun: error: vm: task 0: Terminated\n", terminated, "cancelled (slurmstepd-vm: error: *** STEP 2.0"},
        {"srun: error: Unable to allocate resources: Unable to contact slurm controller (connect failure)\n", 1 << 8,
         "the cluster's controller is unreachable"},
        {"srun: error: Unable to allocate resources: Invalid partition name specified\n", 1 << 8,
         "not started: Invalid partition name specified"},
        {"srun: error: n3: task 0: Killed\n", 137 << 8, "its task ended without finishing (srun: error: n3: task 0: Killed)"},
        {"srun: error: Task launch for StepId=42.0 failed on node vm: Job credential revoked\n"
         "srun: error: Application launch failed: Job credential revoked\n", 1 << 8,
         "its job ended before the export started (srun: error: Task launch for StepId=42.0"},
        {"srun: launch/slurm: launch_p_step_launch: StepId=42.0 aborted before step completely launched.\n"
         "srun: Job step aborted: Waiting up to 4 seconds for job step to finish.\n", 1 << 8,
         "its job ended before the export started"},
        {"srun: error: Unable to create step for job 56: Job/step already completing or completed\n", 1 << 8,
         "its job ended before the export started"},
        {"srun: error: Task launch for StepId=5.0 failed on node vm: Job credential revoked\n"
         "slurmstepd: error: *** JOB 5 ON vm CANCELLED AT 2026-01-01T00:00:00 DUE TO TIME LIMIT ***\n", 1 << 8,
         "killed by its time limit"},
        {"", SIGKILL, "srun was ended by signal 9"},
        {"", 0, "srun exited with status 0 before the export finished"},
    };
    for (const Case& c : cases) {
        const std::string reason = killReason(c.out, c.wait);
        // Only the start of the reason is checked, so the parenthesised tail may run on.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
}

// Each list is either missing --status, --name or a command after '--', or holds an unknown flag.
// Every one must give status 2.
TEST(ClusterTask, BadArgumentsAreRefused) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"--status", "s"}, {"--status", "s", "--name", "n", "--"}, {"--bogus", "x", "--", "true"},
             {"--status"}})
        EXPECT_EQ(clusterTaskMain(args), 2);
}

// The scene name carries <, & and double quotes, a warning carries a tab, quotes and byte 0x01,
// and the failed asset's error holds a script tag. Together they test each format's escaping.
TEST(Reports, EscapeWhatTheyQuoteAndShowModels) {
    BuildReport b;
    b.root = "/tree";
    b.manifest = "/tree/vl2build.toml";
    b.modelViewer = "model-viewer.min.js";
    AssetReport ok;
    ok.exp.id = "ships_a.ma@ships";
    ok.exp.scene = "ships/<a> & \"b\".ma";
    ok.exp.rule = "ships";
    ok.exp.translator = "vlm";
    ok.exp.output = "out/a.vlm";
    ok.status = Status::Exported;
    ok.hasOutput = true;
    ok.size = 2048;
    ok.warnings = {"tab\there \"quoted\" \x01"};
    ok.gltf = "pictures/a.glb";
    // bad starts as a copy of ok. Clearing gltf leaves it with no picture, and clearing warnings
    // leaves one warning in all.
    AssetReport bad = ok;
    bad.exp.id = "b";
    bad.status = Status::Failed;
    bad.errors = {"// Error: <script>alert(1)</script> //"};
    bad.gltf.clear();
    bad.warnings.clear();
    b.assets = {ok, bad};

    const std::string json = jsonReport(b);
    EXPECT_NE(json.find(R"("scene": "ships/<a> & \"b\".ma")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"(["tab\there \"quoted\" \u0001"])"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("failed": 1)"), std::string::npos) << json;

    const std::string junit = junitReport(b);
    EXPECT_NE(junit.find("tests=\"2\" failures=\"1\""), std::string::npos) << junit;
    EXPECT_NE(junit.find("&lt;a&gt; &amp; &quot;b&quot;"), std::string::npos) << junit;
    // The raw 0x01 byte must not reach the JUnit XML.
    EXPECT_EQ(junit.find('\x01'), std::string::npos);

    const std::string html = htmlReport(b);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)"), std::string::npos);
    // The page loads the modelViewer script as a module, and only the asset with a glTF gets a
    // model-viewer element.
    EXPECT_NE(html.find("<script type=\"module\" src=\"model-viewer.min.js\">"), std::string::npos);
    EXPECT_NE(html.find("<model-viewer src=\"pictures/a.glb\""), std::string::npos);
    // 2048 bytes shows as 2.0 KB, so KB here is 1024 bytes.
    EXPECT_NE(html.find("2.0 KB"), std::string::npos);
    EXPECT_EQ(summaryLine(b), "1 exported, 0 unchanged, 0 up to date, 1 failed, 1 warning");
}

}  // namespace
}  // namespace vl2build
