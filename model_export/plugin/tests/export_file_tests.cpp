// Exports through the headless host and reads the files back with the
// inspector's reader.
#include <chunkread/ChunkReader.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::slurp;
using vl2test::shellQuote;

using vl2::chunkread::ChunkFile;
using vl2::chunkread::readChunkFile;

// Each test gets a fresh folder from mkdtemp, removed with rm -rf in TearDown.
class ModelExport : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2export.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    // Runs the batch host with USER=tester, so the OWNR record is predictable. stdout and stderr
    // go to files that are read into out and err. Returns the exit code, or -1 if the process did
    // not exit normally. extra is appended unquoted, so it can carry several arguments.
    int exportScene(const std::string& mel, const std::string& options, const std::string& file,
                    const std::string& extra = "") {
        std::string cmd = "USER=tester " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -command " + shellQuote(mel) +
                          " -export vlm -options " + shellQuote(options) + " -o " + shellQuote(file) + " " + extra + " >" +
                          shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir, out, err;
};

TEST_F(ModelExport, ShipFileLayoutWithOwnerAndErrorLog) {
    std::string file = dir + "/Ship.VLM";
    // exportType=1 is Ship; the MEL makes one joint, so the hierarchy has one entry.
    ASSERT_EQ(exportScene("select -cl; joint -n Root; select -cl;", "exportType=1", file), 0) << err;
    // The file was chosen as Ship.VLM; modelBaseName strips the extension case-insensitively, and
    // the driver appends ".vlm".
    ChunkFile f = readChunkFile(dir + "/Ship.vlm");  // written under the lower-case extension
    ASSERT_TRUE(f.ok()) << f.problemText();
    // VERS, NAME, HVMD, DTRM and INFO, with INFO written last.
    ASSERT_EQ(f.chunks.size(), 5u);
    const char* order[] = {"VERS", "NAME", "HVMD", "DTRM", "INFO"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f.chunks[i].name, order[i]);
    EXPECT_EQ(f.find("VERS")->field("version")->asInt(), 512);
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Multi Mesh File");
    // The hierarchy and the ship's bounding volume: no other detail in the scene.
    ASSERT_EQ(f.find("DTRM")->children.size(), 2u);
    // With this one-joint scene, only the hierarchy and then the bounding volume appear.
    EXPECT_EQ(f.find("DTRM")->children[1].name, "BNDV");
    EXPECT_EQ(f.find("DTRM/HIER")->field("count")->asInt(), 1);
    const auto* info = f.find("INFO");
    ASSERT_NE(info, nullptr);
    // WARN and ERRR are written only when their channels hold text.
    ASSERT_EQ(info->children.size(), 1u);  // no warnings or errors: OWNR alone
    EXPECT_EQ(info->children[0].name, "OWNR");
    // count is the name length plus its terminating zero: "tester" is 6 characters, so 6 + 1 = 7,
    // as ownerRecord builds it.
    EXPECT_EQ(info->children[0].field("count")->asInt(), 7);
    // The field holds the name followed by its zero byte, so only the first six characters are
    // compared.
    EXPECT_EQ(info->children[0].field("user")->asString().substr(0, 6), "tester");

    // Matched exactly, including the word meshFormatWord prints for Multi.
    EXPECT_NE(out.find("\n\n\nEXPORTING \"Ship\"\n\n** option vl2_exporttype is Ship **\n"
                       "** option vl2_meshformat is Muli **\n** option vl2_textureformat is DXT5 rgba **\n"
                       "** option transformType is 0 **\n** option vl2_joints is 1 **\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("** flat transform **\n"), std::string::npos);
    // Printed by the error-log procedure, which only the Ship and Background path calls.
    EXPECT_NE(out.find("Export of Ship.vlm\nNo warnings or errors.\n"), std::string::npos) << out;
    // A lone joint has no faces, so the count is 0.
    EXPECT_NE(out.find("done.\nexported 0 faces.\n"), std::string::npos) << out;
}

// A scene that opened with errors says so among the export's warnings, so a
// game build that reads them sees it.
TEST_F(ModelExport, ReadErrorsOfTheSceneAreAWarning) {
    const std::string scene = dir + "/Ship.ma";
    {
        // A scene file written so that reading it reports errors; the test expects two.
        std::ofstream o(scene);
        o << "//Maya ASCII 2020 scene\ncreateNode joint -n \"Root\";\n\tsetAttr \".tx\" 1 2;\n"
             "connectAttr \"Root.tx\" \"missing.tx\";\n";
    }
    const std::string file = dir + "/Ship.vlm";
    // The scene is passed as an argument, so it is opened, and its read errors are recorded,
    // before the export.
    std::string cmd = "USER=tester " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " " + shellQuote(scene) +
                      " -export vlm -options exportType=1 -o " + shellQuote(file) + " >" + shellQuote(dir + "/out") +
                      " 2>" + shellQuote(dir + "/err");
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/err");
    ChunkFile f = readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const auto* warn = f.find("INFO/WARN");
    ASSERT_NE(warn, nullptr);
    // The driver logs the read-error count at level 1, and that channel becomes INFO/WARN.
    EXPECT_NE(warn->field("text")->asString().find("The scene had 2 errors when it was read"), std::string::npos)
        << warn->field("text")->asString();
}

TEST_F(ModelExport, WireframeAndParticleFilesEndAfterHvmdWithoutErrorLog) {
    struct Case { const char* options; const char* name; const char* line; };
    // exportType=5 is Wireframe and 2 is Particle. Both take the simple path, which closes HVMD
    // and writes no DTRM or INFO and runs no error log. The expected lines are the exact text the
    // driver prints.
    for (const Case& c : {Case{"exportType=5", "Velmora2 Wireframe Mesh File", "exporting 'Wirefame'\n"},
                          Case{"exportType=2", "Velmora2 Simple Mesh File", "exporting 'Particle'\n"}}) {
        std::string file = dir + "/fx.vlm";
        ASSERT_EQ(exportScene("", c.options, file), 0) << err;
        ChunkFile f = readChunkFile(file);
        ASSERT_TRUE(f.ok()) << f.problemText();
        // VERS, NAME and HVMD only.
        ASSERT_EQ(f.chunks.size(), 3u) << c.options;
        EXPECT_EQ(f.chunks[2].name, "HVMD");
        EXPECT_EQ(f.find("NAME")->field("name")->asString(), c.name);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(out.find("Export of"), std::string::npos) << out;
    }
}

TEST_F(ModelExport, ValidationWritesNoFile) {
    std::string file = dir + "/check.vlm";
    // exportType=0 stores -1, which is out of range, so the table is skipped and geometryType=3
    // stays Validate; no file is opened.
    ASSERT_EQ(exportScene("", "exportType=0;geometryType=3", file), 0) << err;
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    EXPECT_NE(out.find("\nvalidation proceeding\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("validation completed.\n"), std::string::npos) << out;
    // The validation path never prints the face count.
    EXPECT_EQ(out.find("exported"), std::string::npos) << out;
}

TEST_F(ModelExport, UnwritableFolderStillPrintsTheFaceCount) {
    // openFile fails, so nothing is written and no error log runs, but the driver still prints the
    // count and writer still returns success.
    ASSERT_EQ(exportScene("", "exportType=1", dir + "/no/such/folder/ship.vlm"), 0) << err;
    EXPECT_NE(out.find("done.\nexported 0 faces.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Export of"), std::string::npos) << out;
}

TEST_F(ModelExport, FileChosenWithOtherExtensionGetsVlmAppended) {
    ASSERT_EQ(exportScene("", "exportType=1", dir + "/ship.txt"), 0) << err;
    // ".txt" is not stripped, so ".vlm" is appended to the whole name.
    EXPECT_TRUE(readChunkFile(dir + "/ship.txt.vlm").ok());
}

TEST_F(ModelExport, IdentifyFileDoesNotClaimModelFiles) {
    std::string file = dir + "/s.vlm";
    ASSERT_EQ(exportScene("", "exportType=1", file), 0) << err;
    // Importing the file asks each translator's identifyFile. A written model does not start with
    // the magic text, so the import is expected to fail.
    std::string cmd = shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -command " + shellQuote("file -i \"" + file + "\";") +
                      " >/dev/null 2>" + shellQuote(dir + "/err2");
    int raw = std::system(cmd.c_str());
    EXPECT_NE(WEXITSTATUS(raw), 0);
    EXPECT_NE(slurp(dir + "/err2").find("Unrecognized file type"), std::string::npos) << slurp(dir + "/err2");
}

}  // namespace
