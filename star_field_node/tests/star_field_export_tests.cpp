// STRF sections of background exports, read back with the inspector's reader.
#include <chunkread/ChunkReader.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::readChunkFile;
using vl2test::shellQuote;
using vl2test::slurp;

// Each test gets its own directory under /tmp, made by mkdtemp from the template and removed with
// all its contents afterwards; the exported file and the batch tool's captured output live there.
class StarFieldExport : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2stars.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    // Runs the vl2batch tool from the build's bin directory on the MEL scene with the given export
    // options, every argument shell-quoted and stdout and stderr redirected into files that are
    // then read into out and err; returns the exit status, or -1 when the process did not exit
    // normally, such as when killed by a signal.
    int exportScene(const std::string& mel, const std::string& options, const std::string& file) {
        std::string cmd = "USER=tester " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -command " +
                          shellQuote(mel) + " -export vlm -options " + shellQuote(options) + " -o " + shellQuote(file) +
                          " >" + shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // Only STRF chunks that are direct children of the DTRM chunk count, in file order; a file
    // without DTRM gives an empty list.
    static std::vector<const Chunk*> starChunks(const ChunkFile& f) {
        std::vector<const Chunk*> r;
        if (const Chunk* d = f.find("DTRM"))
            for (const Chunk& c : d->children)
                if (c.name == "STRF") r.push_back(&c);
        return r;
    }
    std::string dir, out, err;
};

// Three star-field nodes (one on a hidden layer, one without stars) and a
// transform that only carries an attribute of the awaited name.
const char* kScene =
    "createNode transform -n a; string $a = `createNode StarFieldMayaObj -p a`;"
    "setAttr ($a + \".starList\") -type \"StarFieldData\" \"g\" 3 "
    "  1 2 3 1 1 1 1  -1 0.5 7 0.5 0.2 0.2 2  4 -2 0 1 1 1 1;"
    "createNode transform -n b; createNode StarFieldMayaObj -p b;"
    "createNode transform -n c; string $c = `createNode StarFieldMayaObj -p c`;"
    "setAttr ($c + \".starList\") -type \"StarFieldData\" \"g\" 1 9 9 9 1 1 1 3;"
    "createDisplayLayer -name hiddenStars -empty; editDisplayLayerMembers hiddenStars $c;"
    "setAttr hiddenStars.visibility 0;"
    "createNode transform -n impostor; addAttr -ln starField -dt \"string\" impostor;"
    "addAttr -ln starList -dt \"string\" impostor;";

TEST_F(StarFieldExport, BackgroundWritesOneChunkPerVisibleStarFieldNode) {
    const std::string file = dir + "/bg.vlm";
    // The background export; on failure the tool's error and standard output are shown.
    ASSERT_EQ(exportScene(kScene, "exportType=3", file), 0) << err << out;
    ChunkFile f = readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    auto strf = starChunks(f);
    // Two chunks, for a and b: c sits on a hidden layer, and the impostor transform only has
    // attributes of the same names.
    ASSERT_EQ(strf.size(), 2u) << out;
    const Chunk& a = *strf[0];
    EXPECT_EQ(a.version, 1000u);
    // a's stars are (1,2,3), (-1,0.5,7) and (4,-2,0), so min x -1, min y -2 and max z 7 each come
    // from a different star.
    EXPECT_EQ(a.field("count")->asInt(), 3);
    EXPECT_DOUBLE_EQ((*a.field("min"))[0].asDouble(), -1.0);
    EXPECT_DOUBLE_EQ((*a.field("min"))[1].asDouble(), -2.0);
    EXPECT_DOUBLE_EQ((*a.field("max"))[2].asDouble(), 7.0);
    const auto& colours = *a.field("colours");
    // Two colour groups, the (0.5, 0.2, 0.2) star listed first and then the two white ones;
    // likewise size 1 holds two stars and size 2 one.
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_NEAR(colours[0].field("colour")->operator[](0).asDouble(), 0.5, 1e-7);
    EXPECT_EQ(colours[0].field("count")->asInt(), 1);
    EXPECT_EQ(colours[1].field("count")->asInt(), 2);
    const auto& sizes = *a.field("sizes");
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].field("size")->asDouble(), 1.0);
    EXPECT_EQ(sizes[0].field("count")->asInt(), 2);
    EXPECT_EQ(sizes[1].field("size")->asDouble(), 2.0);
    // The node without stars: a count of 0 and nothing else.
    EXPECT_EQ(strf[1]->field("count")->asInt(), 0);
    // Four bytes of data, a single 32-bit count.
    EXPECT_EQ(strf[1]->dataSize, 4u);
}

TEST_F(StarFieldExport, OtherExportTypesWriteNoStars) {
    // Both other types use the same scene and file name, each export overwriting the last.
    for (const char* options : {"exportType=1", "exportType=4"}) {
        const std::string file = dir + "/x.vlm";
        ASSERT_EQ(exportScene(kScene, options, file), 0) << err;
        ChunkFile f = readChunkFile(file);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_TRUE(starChunks(f).empty()) << options;
    }
}

}  // namespace
