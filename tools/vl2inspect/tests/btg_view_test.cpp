// vl2inspect on background files built by the test-side byte builder.
#include "btg_view.h"

#include <gtest/gtest.h>
#include <vl2test/backdrop_bytes.h>
#include <vl2test/files.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::BtgFile;
using vl2test::Bytes;

// The summary reports version 2048 with a rotation; the 2047 file built later has none.
BtgFile sample() {
    BtgFile f;
    f.version = 2048;
    f.columns = 8;
    f.rows = 4;
    f.background[0] = 5;
    f.background[1] = 6;
    f.background[2] = 7;
    // Each vertex reads as column, row, red, green, blue, alpha and brightness. For example, red
    // takes 10, 250 and 100, giving the range 10..250, and brightness takes 100, 255 and 7, giving
    // 7..255.
    f.vertices = {{0, 0, 10, 200, 30, 0, 100}, {7, 4, 250, 20, 40, 255, 255}, {3.5, 2, 100, 100, 100, 128, 7}};
    // One extra record holding five bytes of value 9.
    f.extraPayloads = {Bytes(5, 9)};
    f.triangles = {{0, 1, 2}};
    f.rotation = 12.5f;
    return f;
}

TEST(BtgView, SummaryOfASoundFile) {
    const Bytes bytes = vl2test::btgBytes(sample());
    const auto s = vl2::inspect::readBtg(bytes.data(), bytes.size());
    ASSERT_TRUE(s.ok()) << s.problems.front();
    EXPECT_EQ(s.version, 2048u);
    EXPECT_EQ(s.vertexCount, 3u);
    EXPECT_EQ(s.extraCount, 1u);
    EXPECT_EQ(s.triangleCount, 1u);
    EXPECT_EQ(s.columns, 8);
    EXPECT_EQ(s.rows, 4);
    EXPECT_EQ(s.background[2], 7);
    EXPECT_EQ(s.red.min, 10);
    EXPECT_EQ(s.red.max, 250);
    EXPECT_EQ(s.green.min, 20);
    EXPECT_EQ(s.green.max, 200);
    EXPECT_EQ(s.alpha.min, 0);
    EXPECT_EQ(s.alpha.max, 255);
    EXPECT_EQ(s.brightness.min, 7);
    EXPECT_EQ(s.brightness.max, 255);
    EXPECT_DOUBLE_EQ(s.columnMax, 7);
    EXPECT_DOUBLE_EQ(s.rowMin, 0);
    EXPECT_EQ(s.extraBytes, 45u);
    EXPECT_TRUE(s.hasRotation);
    EXPECT_FLOAT_EQ(s.rotation, 12.5f);
    // The reader accounts for every byte of the sound file.
    EXPECT_EQ(s.usedSize, bytes.size());

    BtgFile old = sample();
    old.version = 2047;
    const Bytes oldBytes = vl2test::btgBytes(old);
    const auto o = vl2::inspect::readBtg(oldBytes.data(), oldBytes.size());
    ASSERT_TRUE(o.ok());
    EXPECT_FALSE(o.hasRotation);
    // Without the rotation float, the older version's file is 4 bytes shorter.
    EXPECT_EQ(o.usedSize, bytes.size() - 4);
}

TEST(BtgView, ProgramPrintsAndChecksAndRefusesDamage) {
    char tmpl[] = "/tmp/vl2btgview.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Writes the bytes to one fixed file and runs vl2inspect on it with args. It returns the exit
    // status, or -1 on an abnormal exit, and puts stdout and stderr together in out.
    auto run = [&](const std::string& args, const Bytes& bytes, std::string& out) {
        const std::string file = dir + "/sky.BTG";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        const int raw = std::system((vl2test::shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " " + args +
                                     " " + vl2test::shellQuote(file) + " >" + vl2test::shellQuote(dir + "/out") +
                                     " 2>&1")
                                        .c_str());
        out = vl2test::slurp(dir + "/out");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    const Bytes good = vl2test::btgBytes(sample());
    std::string out;
    ASSERT_EQ(run("", good, out), 0) << out;
    EXPECT_NE(out.find("version 2048 (with rotation)"), std::string::npos) << out;
    EXPECT_NE(out.find("vertices 3, extra records 1, triangles 1"), std::string::npos) << out;
    EXPECT_NE(out.find("red 10..250, green 20..200, blue 30..100, alpha 0..255, brightness 7..255"), std::string::npos)
        << out;
    EXPECT_NE(out.find("rotation 12.5 degrees"), std::string::npos) << out;
    ASSERT_EQ(run("--check", good, out), 0) << out;
    EXPECT_NE(out.find(": ok, background version 2048, 3 vertices, 1 triangles"), std::string::npos) << out;
    ASSERT_EQ(run("--json", good, out), 0) << out;
    EXPECT_NE(out.find("\"red\": [10, 250]"), std::string::npos) << out;

    struct Case { const char* name; Bytes bytes; const char* message; };
    BtgFile badIndex = sample();
    // Index 3 names a fourth vertex in a file that has three.
    badIndex.triangles[0].b = 3;
    BtgFile hugeCount = sample();
    // The written vertex count becomes 0xffffffff, far more vertices than the bytes can hold.
    hugeCount.vertexCountField = 0xffffffffLL;
    // 40 bytes are too few for a header. Dropping the last byte cuts the 4-byte rotation. Dropping
    // 10 bytes removes the rotation and reaches into the triangles.
    for (const Case& c : {Case{"short", Bytes(good.begin(), good.begin() + 40), "header"},
                          Case{"cut rotation", Bytes(good.begin(), good.end() - 1), "rotation"},
                          Case{"cut triangles", Bytes(good.begin(), good.end() - 10), "triangles end"},
                          Case{"huge count", vl2test::btgBytes(hugeCount), "4294967295 vertices"},
                          Case{"bad index", vl2test::btgBytes(badIndex), "missing vertices"}}) {
        SCOPED_TRACE(c.name);
        // Every damaged file makes --check exit with 1, and the message names the part that
        // failed.
        EXPECT_EQ(run("--check", c.bytes, out), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str());
}

}  // namespace
