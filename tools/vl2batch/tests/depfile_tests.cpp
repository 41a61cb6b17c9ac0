// vl2batch -depfile: what a build tool learns from one export.
#include "depfile.h"

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vl2test::shellQuote;
using vl2test::slurp;

// Each test gets its own fresh folder under /tmp, removed afterwards. run executes vl2batch inside
// it, so relative paths such as sub/scene.dagl and scene.d land there.
class Depfile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2batch_dep.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Canonical form, so paths built from dir match the resolved paths vl2batch writes into
        // the depfile, even when /tmp is reached through a symlink.
        dir = fs::canonical(tmpl).string();
    }
    void TearDown() override { fs::remove_all(dir); }
    int run(const std::string& args) {
        const std::string cmd = "cd " + shellQuote(dir) + " && MAYA_PLUG_IN_PATH=" + shellQuote(VL2_TEST_PLUGIN_DIR) +
                                " " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " " + args + " > out.txt 2>&1";
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out.txt");
        // A run ended by a signal reports -1 instead of an exit status. stdout and stderr are
        // merged into out.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir, out;
};

// Paths ninja must read back as they are: through ninja's own depfile parser.
TEST_F(Depfile, NinjaReadsEveryPathBack) {
    const std::vector<std::string> deps = {dir + "/plain.txt", dir + "/with space.psd", dir + "/hash#1.st",
                                           dir + "/dollar$x.ma"};
    std::string text, error;
    ASSERT_TRUE(vl2batch::depfileText("out.vlm", deps, &text, &error)) << error;
    std::ofstream(dir + "/given.d") << text;
    // The rule copies the prepared depfile to $out.d. With deps = gcc, ninja parses it after the
    // build and stores the paths in its deps log, which -t deps then prints.
    std::ofstream(dir + "/build.ninja") << "rule r\n  command = cp given.d $out.d && touch $out\n"
                                           "  depfile = $out.d\n  deps = gcc\nbuild out.vlm: r\n";
    ASSERT_EQ(std::system(("ninja -C " + shellQuote(dir) + " > /dev/null && ninja -C " + shellQuote(dir) +
                           " -t deps out.vlm > " + shellQuote(dir + "/deps.txt"))
                              .c_str()),
              0);
    const std::string listed = slurp(dir + "/deps.txt");
    // -t deps prints each stored path on its own line, indented by four spaces. An exact match
    // shows the escapes for space, '#' and '$' were undone.
    for (const std::string& d : deps) EXPECT_NE(listed.find("    " + d + "\n"), std::string::npos) << d << "\n" << listed;

    EXPECT_FALSE(vl2batch::depfileText("out.vlm", {dir + "/line\nbreak"}, &text, &error));
    EXPECT_NE(error.find("line break"), std::string::npos);
}

TEST_F(Depfile, RecordsScriptsFilesAndPluginsAndSparesUnchangedOutputs) {
    std::ofstream(dir + "/make.mel") << "createNode transform -n a; setAttr a.t 1 2 3;\n";
    std::ofstream(dir + "/notes.txt") << "read me\n";
    const std::string args =
        "-command 'loadPlugin TestPlugin; source \"make.mel\"; int $f = `fopen \"notes.txt\" \"r\"`; fclose $f;' "
        "-export dagList -o sub/scene.dagl -depfile scene.d";
    // The command loads the plug-in, sources a script and opens a file with fopen, so the depfile
    // must record all three kinds of read.
    ASSERT_EQ(run(args), 0) << out;
    EXPECT_NE(out.find("vl2batch: wrote sub/scene.dagl"), std::string::npos) << out;
    const std::string d = slurp(dir + "/scene.d");
    EXPECT_EQ(d.rfind("sub/scene.dagl:", 0), 0u) << d;
    // Compared in weakly canonical form, since the plug-in folder comes from the build setting and
    // need not be canonical.
    for (const std::string& p : {dir + "/make.mel", dir + "/notes.txt", std::string(VL2_TEST_PLUGIN_DIR) + "/TestPlugin.so"})
        EXPECT_NE(d.find(fs::weakly_canonical(p).string()), std::string::npos) << p << "\n" << d;
    EXPECT_EQ(d.find("scene.dagl "), std::string::npos) << d;  // the output itself is no input
    EXPECT_NE(slurp(dir + "/sub/scene.dagl").find("|a 1 2 3"), std::string::npos);

    // The same result again: the file keeps its time, and says so.
    const auto stamp = fs::last_write_time(dir + "/sub/scene.dagl");
    ASSERT_EQ(run(args), 0) << out;
    EXPECT_NE(out.find("vl2batch: sub/scene.dagl unchanged"), std::string::npos) << out;
    // Identical bytes mean publish leaves the file in place, so the write time from the first run
    // survives.
    EXPECT_EQ(fs::last_write_time(dir + "/sub/scene.dagl"), stamp);

    // A failing run publishes nothing and leaves no staging folder.
    ASSERT_EQ(run("-command 'loadPlugin TestPlugin; createNode transform -n b;' -export dagList -o sub/other.dagl "
                  "-command 'error \"late failure\";' -depfile other.d"),
              1);
    EXPECT_FALSE(fs::exists(dir + "/sub/other.dagl"));
    EXPECT_FALSE(fs::exists(dir + "/other.d"));
    // Only the first run's output remains in sub: no other.dagl and no leftover staging folder
    // beside it.
    for (const auto& e : fs::directory_iterator(dir + "/sub"))
        EXPECT_EQ(e.path().filename(), "scene.dagl") << e.path();
}

TEST_F(Depfile, NeedsAnExport) {
    // Exit status 2 marks a usage error: -depfile without an export, or with no file name after
    // it.
    EXPECT_EQ(run("-command 'print 1;' -depfile x.d"), 2);
    EXPECT_NE(out.find("-depfile needs an -export"), std::string::npos) << out;
    EXPECT_EQ(run("-export dagList -o x.dagl -depfile"), 2);
    EXPECT_NE(out.find("-depfile needs a file"), std::string::npos) << out;
}

}  // namespace
