// The plug-in as a user runs it: loaded by vl2batch, both translators
// exporting by name, the printed lines, the verbose switch kept across
// exports, file naming and the exit status of a failed export.
#include "AnimTranslators.h"

#include <chunkread/ChunkReader.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::shellQuote;
using vl2test::slurp;

// Runs the real vl2batch program as a child process inside a fresh temporary directory, and keeps
// its standard output and standard error for the checks.
class AnimPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp creates the directory and writes its name over the XXXXXX in tmpl, which is why
        // tmpl is a writable array.
        char tmpl[] = "/tmp/vl2animplugin.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // Removes the directory together with every file the exports wrote into it.
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    // args go into the shell line as they are, so callers quote every path with shellQuote. The
    // result is the exit status, or -1 when the program did not exit normally, for example when a
    // signal killed it.
    int batch(const std::string& args) {
        const std::string cmd = shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " " + args + " >" +
                                shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The text between two markers of the output (to the end when `to` is empty).
    std::string between(const std::string& from, const std::string& to) const {
        // The result starts at `from` itself, so the first marker is part of the returned text.
        const std::size_t a = out.find(from);
        if (a == std::string::npos) return "";
        // `to` is searched only after the end of `from`, so a `to` that also occurs earlier in the
        // output is not matched.
        const std::size_t b = to.empty() ? std::string::npos : out.find(to, a + from.size());
        return out.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
    std::string dir, out, err;
};

// A path whose curve is gone: an error on channel 1 whatever the verbose switch.
const char* const kScene =
    "curve -d 1 -p 0 0 0 -p 5 0 0 -n track; spaceLocator -n ship; pathAnimation -c track ship; delete track;";

// One vl2batch run does three exports: a cinematic file with verbose=0, an animation file with no
// options, and a cinematic file with verbose=1. The middle export shows whether verbose=0 carries
// over.
TEST_F(AnimPlugin, PrintedLinesStayWhileVerboseSilencesProgressAcrossExports) {
    const std::string quiet = dir + "/Quiet.NIS", clip = dir + "/clip.txt", loud = dir + "/loud";
    // kScene deletes the path curve, so every export has the same error to print.
    ASSERT_EQ(batch("-command " + shellQuote(kScene) + " -export nis -options verbose=0 -o " + shellQuote(quiet) +
                    " -export mad -o " + shellQuote(clip) + " -export nis -options verbose=1 -o " + shellQuote(loud)),
              0)
        << err;

    // Names: the extension of any case is kept, anything else gets it appended.
    for (const std::string& f : {quiet, clip + ".mad", loud + ".nis"})
        EXPECT_TRUE(vl2::chunkread::readChunkFile(f).ok()) << f;

    // The block of the first export, from its opening banner up to its Done line.
    const std::string first = between("\n\n---  Animation exporter v1.00.  Exporting to " + quiet + ".  ---\n",
                                      "---  Exporting " + quiet + " Done!  ---\n");
    ASSERT_FALSE(first.empty()) << out;
    // These lines are printed even with verbose=0.
    EXPECT_NE(first.find("name chunk: Velmora2 NIS File\nversion chunk: 100\nAnimation has 24 fps.\n\nMessages\n========\n"),
              std::string::npos)
        << first;
    // Per-chunk progress is one of the outputs that verbose=0 turns off.
    EXPECT_EQ(first.find("--- ANIM chunk ---"), std::string::npos) << first;
    // The error for the missing curve is still printed while verbose is off.
    EXPECT_NE(first.find("has no path curve"), std::string::npos) << first;

    // The animation file in between: its progress is off too, its printed line is not.
    const std::string middle = between("Exporting " + quiet + " Done!", "Exporting to " + loud + ".nis");
    EXPECT_NE(middle.find("name chunk: Velmora2 MAD File\n"), std::string::npos) << middle;
    // The banner is progress output, so it is still absent here although this export passed no
    // verbose option.
    EXPECT_EQ(middle.find("Animation exporter v1.04"), std::string::npos) << middle;
    EXPECT_EQ(middle.find("--- MARK chunk ---"), std::string::npos) << middle;

    // An empty `to` makes the last block run to the end of the output.
    const std::string last = between("Exporting to " + loud + ".nis.  ---\n", "");
    // verbose=1 brings per-chunk progress back for the third export.
    EXPECT_NE(last.find("========\n--- ANIM chunk ---\n1 curve found.\n"), std::string::npos) << last;
    EXPECT_NE(last.find("\n\n---  Exporting " + loud + ".nis Done!  ---\n"), std::string::npos) << last;
}

TEST_F(AnimPlugin, FileThatCannotBeWrittenFailsTheExport) {
    for (const char* type : {"mad", "nis"}) {
        // The folders do not exist, so opening the file for writing fails for both types.
        const std::string path = dir + "/missing/folder/a." + type;
        EXPECT_NE(batch(std::string("-export ") + type + " -o " + shellQuote(path)), 0) << type;
        EXPECT_NE(out.find("could not open '" + path + "'"), std::string::npos) << out;
        // A failed export leaves no file behind.
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
    // The cinematic export still prints its Done line after the failure.
    EXPECT_NE(out.find("---  Exporting " + dir + "/missing/folder/a.nis Done!  ---"), std::string::npos) << out;
}

// Both translators must claim a file only when the first 18 bytes spell "VL2_ANIMATION_FILE", with
// anything allowed after them; 17 bytes of it are not enough.
TEST_F(AnimPlugin, TranslatorsClaimOnlyTheMagicText) {
    vl2::MadTranslator mad;
    vl2::NisTranslator nis;
    // A default file object, so the result can depend only on the buffer and its size.
    const MFileObject file;
    const struct {
        const char* bytes;
        // size gives the byte count, so the 12-byte case keeps its embedded zero bytes, which a
        // C-string length would stop at.
        short size;
        MPxFileTranslator::MFileKind kind;
    } cases[] = {{"VL2_ANIMATION_FILE", 18, MPxFileTranslator::kIsMyFileType},
                 {"VL2_ANIMATION_FILE and more", 27, MPxFileTranslator::kIsMyFileType},
                 {"VL2_ANIMATION_FIL", 17, MPxFileTranslator::kNotMyFileType},
                 {"FORM\0\0\0\x10MAD ", 12, MPxFileTranslator::kNotMyFileType},
                 {nullptr, 0, MPxFileTranslator::kNotMyFileType}};
    for (const auto& c : cases) {
        // The failure message prints the bytes as text, so the null buffer is shown as "null".
        EXPECT_EQ(mad.identifyFile(file, c.bytes, c.size), c.kind) << (c.bytes ? c.bytes : "null");
        EXPECT_EQ(nis.identifyFile(file, c.bytes, c.size), c.kind) << (c.bytes ? c.bytes : "null");
    }
    EXPECT_EQ(mad.defaultExtension(), "mad");
    EXPECT_EQ(nis.defaultExtension(), "nis");
    EXPECT_FALSE(mad.haveReadMethod() || nis.haveReadMethod());
    EXPECT_TRUE(mad.haveWriteMethod() && nis.haveWriteMethod() && mad.canBeOpened() && nis.canBeOpened());
}

}  // namespace
