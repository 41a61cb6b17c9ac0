/*
 * Tests that run the built vl2build binary on a small tree in a temporary folder and judge it by
 * its exit status, its printed summary, its report files and the outputs it writes under out/. The
 * Build fixture adds a three-rule manifest and four example scenes on top of the Tree fixture's
 * copied game data. The other tests start from a bare Tree and write their own manifest or copy
 * the whole example tree. statuses() and ran() read the report of the most recent build, so each
 * check of them belongs straight after the vl2build call it is about.
 */
#include "tree_support.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

namespace vl2build_test {
namespace {

// Three rules with three translators. Only the ships rule names its output, so its scenes land in
// out/Ship/, while the other two keep their source folder, as out/effects/spark_particle.vlm and
// out/animations/walk_cycle.mad in the first test show. game_data is relative to root (base/tree),
// so it reaches the copy at base/gamedata.
const char* kManifest = R"(
[build]
game_data = "../gamedata"

[[rule]]
name = "ships"
glob = "ships/*.ma"
translator = "vlm"
options = "exportType=1;textureFormat=3"
output = "Ship/{stem}.vlm"

[[rule]]
name = "effects"
glob = "effects/*.ma"
translator = "vlm"
options = "exportType=2"

[[rule]]
name = "cycles"
glob = "animations/*.ma"
translator = "mad"
)";

class Build : public Tree {
protected:
    void SetUp() override {
        Tree::SetUp();
        write("vl2build.toml", kManifest);
        scene("ships/small_ship.ma", "ships/small_ship.ma");
        scene("ships/textured_hull.ma", "ships/textured_hull.ma");
        scene("effects/spark_particle.ma", "effects/spark_particle.ma");
        scene("animations/walk_cycle.ma", "animations/walk_cycle.ma");
    }
    // stamp reads under root, but touch writes under base, so touch can reach the copied game data
    // beside the tree. It moves the time two seconds ahead so the file counts as newer than what
    // the last build saw, even though its bytes are unchanged.
    fs::file_time_type stamp(const std::string& rel) { return fs::last_write_time(root + "/" + rel); }
    void touch(const std::string& rel) {
        fs::last_write_time(base + "/" + rel, fs::file_time_type::clock::now() + std::chrono::seconds(2));
    }
};

// One tree through five builds: a clean build, a no-op, a texture touch, a shader edit and an
// option change. Each later step relies on the state the one before it left.
TEST_F(Build, SecondRunDoesNothingAndTouchingATextureReExportsItsModelsOnly) {
    BuildRun first = vl2build("-j2 -q");
    ASSERT_EQ(first.status, 0) << first.out;
    // A clean build exports all four scenes, so the "0 up to date" count matters here.
    EXPECT_NE(first.out.find("4 exported, 0 unchanged, 0 up to date, 0 failed"), std::string::npos) << first.out;
    for (const char* out : {"out/Ship/small_ship.vlm", "out/Ship/textured_hull.vlm", "out/effects/spark_particle.vlm",
                            "out/animations/walk_cycle.mad"}) {
        // vl2inspect --check exits 0 only for a whole, readable output.
        const std::string check = shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " --check " +
                                  shellQuote(root + "/" + out) + " > /dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << out;
    }

    BuildRun again = vl2build("-q");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("nothing to do: all 4 exports are up to date"), std::string::npos) << again.out;
    // "up to date" is not one of the statuses ran() counts, so an empty set means no export ran at
    // all.
    EXPECT_EQ(ran(), std::set<std::string>{});

    // Same bytes in a newer file: both hull models run again, their outputs
    // keep their time, nothing else runs.
    const auto before = stamp("out/Ship/small_ship.vlm");
    // Both ship models depend on this texture. Their exports run and produce the same bytes, so
    // the report says "unchanged" and the output keeps its old time instead of being rewritten.
    touch("gamedata/textures/hull.psd");
    BuildRun touched = vl2build("-q");
    EXPECT_EQ(touched.status, 0) << touched.out;
    EXPECT_EQ(ran(), (std::set<std::string>{"ships/small_ship.ma", "ships/textured_hull.ma"})) << touched.out;
    EXPECT_EQ(statuses()["ships/small_ship.ma"], "unchanged");
    EXPECT_EQ(stamp("out/Ship/small_ship.vlm"), before);
    // After that re-run, the recorded inputs match again, so a third build has nothing to do.
    EXPECT_NE(vl2build("-q").out.find("nothing to do"), std::string::npos);

    // A shader script only the small ship's material names.
    std::ofstream(base + "/gamedata/data/shaders/hull.st", std::ios::app) << "\n";
    // The appended newline changes the bytes, and the touch makes sure the time moves too.
    touch("gamedata/data/shaders/hull.st");
    vl2build("-q");
    std::set<std::string> shaderUsers = ran();
    EXPECT_TRUE(shaderUsers.count("ships/small_ship.ma"));
    EXPECT_FALSE(shaderUsers.count("effects/spark_particle.ma"));
    EXPECT_FALSE(shaderUsers.count("animations/walk_cycle.ma"));

    // A changed option is a changed command: that export alone runs again.
    std::string manifest = kManifest;
    // "exportType=2" is twelve characters and appears only in the effects rule (ships use
    // exportType=1), so only that rule's command changes.
    manifest.replace(manifest.find("exportType=2"), 12, "exportType=5");
    write("vl2build.toml", manifest);
    vl2build("-q");
    EXPECT_EQ(ran(), std::set<std::string>{"effects/spark_particle.ma"});
}

// A bad scene must fail alone: the exit status becomes 1 while the other four scenes still export,
// and every report names the failure.
TEST_F(Build, FailingSceneIsReportedAndTheOthersAreBuilt) {
    // The reader goes on after a bad statement, as the host does; a string
    // cut off by the end of the file still ends the read and fails the open.
    write("ships/broken.ma", "//Maya ASCII 2012 scene\ncreateNode transform -n \"a\";\nsetAttr \".t\" -type \"string\" \"cut off\n");
    BuildRun r = vl2build("-j2 -q");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("FAILED ships/broken.ma"), std::string::npos) << r.out;
    // Four good exports plus the broken one make five, matching tests="5" in the JUnit report.
    EXPECT_NE(r.out.find("4 exported, 0 unchanged, 0 up to date, 1 failed"), std::string::npos) << r.out;
    auto s = statuses();
    EXPECT_EQ(s["ships/broken.ma"], "failed");
    EXPECT_EQ(s["ships/small_ship.ma"], "exported");
    EXPECT_FALSE(fs::exists(root + "/out/Ship/broken.vlm"));

    const std::string junit = slurp(root + "/.vl2build/report/junit.xml");
    EXPECT_NE(junit.find("tests=\"5\" failures=\"1\""), std::string::npos) << junit;
    const size_t failure = junit.find("<failure");
    ASSERT_NE(failure, std::string::npos);
    // The last mention of a scene before the first <failure> tag must be the broken scene, which
    // ties the failure to its own test case.
    EXPECT_LT(junit.rfind("ships/broken.ma", failure), failure);  // inside the broken scene's case
    const std::string html = slurp(root + "/.vl2build/report/index.html");
    EXPECT_NE(html.find("failed-row"), std::string::npos);
    // The log name is the scene path with "/" turned into "_", then "@" and the rule name.
    const std::string log = slurp(root + "/.vl2build/logs/ships_broken.ma@ships.log");
    EXPECT_NE(log.find("Error"), std::string::npos) << log;

    // Still failing on the next run (a failed export is never current); fixed, it builds.
    EXPECT_EQ(vl2build("-q").status, 1);
    // A failed export is never taken as current, so the next build tries it again, and only it.
    EXPECT_EQ(ran(), std::set<std::string>{"ships/broken.ma"});
    fs::remove(root + "/ships/broken.ma");
    // A copy of a good scene under the same name turns the failure into a success.
    fs::copy_file(root + "/ships/small_ship.ma", root + "/ships/broken.ma");
    EXPECT_EQ(vl2build("-q").status, 0);
}

// SIGTERM during a -j2 build: outputs are either whole or absent, and the next build finishes the
// work.
TEST_F(Build, InterruptedBuildLeavesNoPartialOutputAndTheRerunCompletesIt) {
    // Scenes that take a while to open.
    const std::string slow = slurp(std::string(VL2_SOURCE_DIR) + "/examples/data_tree/effects/spark_particle.ma") +
                             "\nsystem(\"sleep 3\");\n";
    // Four slow scenes and two jobs mean at least two are still waiting or running when the build
    // is killed.
    for (int i = 0; i < 4; ++i) write("effects/slow" + std::to_string(i) + ".ma", slow);

    const std::string cmd = std::string(VL2_BIN_DIR) + "/vl2build";
    const std::string log = base + "/interrupted.txt";
    // The child runs vl2build directly with its stdout sent to the log, so the parent has a pid to
    // signal. _exit(127) ends the child if exec fails.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FILE* f = freopen(log.c_str(), "w", stdout);
        (void)f;
        execl(cmd.c_str(), cmd.c_str(), "-j2", "-q", root.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Kill it once a slow export is under way.
    bool started = false;
    // Polls every 50 ms for at most 600 rounds (30 seconds) until a slow scene's log file exists,
    // which shows its export has begun.
    for (int i = 0; i < 600 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int k = 0; k < 4; ++k)
            started = started || fs::exists(root + "/.vl2build/logs/effects_slow" + std::to_string(k) + ".ma@effects.log");
    }
    ASSERT_TRUE(started);
    // 300 ms is well short of the 3-second sleep in each slow scene, so the export that started
    // cannot have finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    // The build must exit normally with a non-zero status and say "interrupted", not die from the
    // signal.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) != 0) << slurp(log);
    EXPECT_NE(slurp(log).find("interrupted"), std::string::npos) << slurp(log);

    // Every output present is whole; at least one slow export did not finish.
    int missing = 0;
    for (int k = 0; k < 4; ++k) {
        const std::string out = root + "/out/effects/slow" + std::to_string(k) + ".vlm";
        if (!fs::exists(out)) {
            ++missing;
            continue;
        }
        const std::string check = shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " --check " + shellQuote(out) +
                                  " > /dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << out;
    }
    // At least one slow export must have been cut short, or the test did not interrupt anything.
    EXPECT_GT(missing, 0);
    // Only finished outputs and folders may remain; any other extension under out/ would be a
    // leftover from a cut-off export.
    for (const auto& e : fs::recursive_directory_iterator(root + "/out"))
        EXPECT_EQ(e.path().extension() == ".vlm" || e.path().extension() == ".mad" || e.is_directory(), true)
            << e.path();

    BuildRun rerun = vl2build("-j2 -q");
    EXPECT_EQ(rerun.status, 0) << rerun.out;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(fs::exists(root + "/out/effects/slow" + std::to_string(k) + ".vlm"));
    // No file name containing ".vl2stage" may remain after a completed build.
    for (const auto& e : fs::recursive_directory_iterator(root + "/out"))
        EXPECT_EQ(e.path().filename().string().find(".vl2stage"), std::string::npos) << e.path();
    EXPECT_NE(vl2build("-q").out.find("nothing to do"), std::string::npos);
}

TEST_F(Build, BadCommandLinesAndTreesAreRefused) {
    // Each case gives arguments, an environment prefix, the expected exit status and a phrase the
    // output must contain. The last case checks that a normal build still succeeds after the
    // refused ones.
    struct Case { std::string args, env; int status; const char* says; };
    const Case cases[] = {
        {"--jobs 0", "", 2, "--jobs"},
        {"--no-such-flag", "", 2, "no-such-flag"},
        {"-q", "", 0, "exported"},
    };
    for (const Case& c : cases) {
        BuildRun r = vl2build(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    // With no output template, every ship scene would map to the same file, and the build refuses
    // that with status 2.
    write("vl2build.toml", "[[rule]]\nglob = 'ships/*.ma'\ntranslator = 'vlm'\noutput = 'same.vlm'\n");
    BuildRun clash = vl2build("-q");
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.out.find("two exports write out/same.vlm"), std::string::npos) << clash.out;
    fs::remove(root + "/vl2build.toml");
    BuildRun none = vl2build("-q");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.out.find("no vl2build.toml"), std::string::npos) << none.out;
}

}  // namespace
}  // namespace vl2build_test

namespace vl2build_test {
namespace {

// README's main command: the committed example tree builds whole, every kind
// of export, and the chunk files pass the inspector's check.
TEST_F(Tree, ExampleTreeBuildsWhole) {
    // The example tree is built in the temporary root, not in the source folder, so nothing is
    // written there.
    copyExampleTree(root);
    BuildRun r = vl2build("-j2 -q");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("14 exported, 0 unchanged, 0 up to date, 0 failed"), std::string::npos) << r.out;
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(root + "/out")) {
        const std::string ext = e.path().extension().string();
        // Only .vlm, .mad and .nis files go through vl2inspect; the other kinds are checked just
        // by size below.
        if (ext != ".vlm" && ext != ".mad" && ext != ".nis") continue;
        const std::string check = shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " --check " +
                                  shellQuote(e.path().string()) + " > /dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << e.path();
        ++checked;
    }
    EXPECT_EQ(checked, 10);
    for (const char* other : {"out/Level/small_level.level", "out/Formation/wedge_formation.lua",
                              "out/Maneuver/flight_maneuvers.lua", "out/Tile/tile_scene_goblins.psd"})
        EXPECT_GT(fs::file_size(root + "/" + other), 100u) << other;
    EXPECT_NE(slurp(root + "/out/Formation/wedge_formation.lua").find("formationSlot"), std::string::npos);
}

}  // namespace
}  // namespace vl2build_test

namespace vl2build_test {
namespace {

// A level checks the models its designers' list names: a model file that
// changes, or one that appears where none was, re-exports the level.
TEST_F(Tree, LevelFollowsTheModelsItChecks) {
    // A level rule and a ship rule; only the level reads models from the game data's dustclouds
    // folder.
    write("vl2build.toml", "[build]\ngame_data = '../gamedata'\n[[rule]]\nglob = 'levels/*.ma'\ntranslator = 'level'\n"
                           "[[rule]]\nglob = 'ships/*.ma'\ntranslator = 'vlm'\noptions = 'exportType=1'\n");
    scene("levels/small_level.ma", "levels/small_level.ma");
    scene("ships/small_ship.ma", "ships/small_ship.ma");
    ASSERT_EQ(vl2build("-q").status, 0);
    const std::string clouds = base + "/gamedata/dustclouds";
    // A newer time on a model the level checks re-runs the level alone, not the ship.
    fs::last_write_time(clouds + "/haze_thin/haze_thin.vlm", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    ASSERT_EQ(vl2build("-q").status, 0);
    EXPECT_EQ(ran(), std::set<std::string>{"levels/small_level.ma"});
    EXPECT_NE(vl2build("-q").out.find("nothing to do"), std::string::npos);

    // haze_dense has no model yet; the level skips it until it has.
    fs::create_directories(clouds + "/haze_dense");
    fs::copy_file(clouds + "/haze_thin/haze_thin.vlm", clouds + "/haze_dense/haze_dense.vlm");
    // Later than the touch above, which the last build took as its time.
    fs::last_write_time(clouds, fs::file_time_type::clock::now() + std::chrono::seconds(4));
    ASSERT_EQ(vl2build("-q").status, 0);
    EXPECT_EQ(ran(), std::set<std::string>{"levels/small_level.ma"});
}

}  // namespace
}  // namespace vl2build_test
