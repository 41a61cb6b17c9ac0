// The proxy level scene and the generated background file, run through
// vl2batch as README shows them; the snapshot is read back as PNG and the
// background file checked by the inspector.
#include <gtest/gtest.h>
#include <vl2test/files.h>
#include <vl2test/png_read.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::shellQuote;
using vl2test::slurp;

class ProxyBackdropExamples : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vl2pbex.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }
    int sh(const std::string& program, const std::string& args) {
        const int raw = std::system((shellQuote(std::string(VL2_BIN_DIR) + "/" + program) + " " + args + " >" +
                                     shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err"))
                                        .c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::string dir, out, err;
};

TEST_F(ProxyBackdropExamples, LevelSnapshotShowsTheThreeProxiesAndHidesTheHull) {
    const std::string scene = shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/proxy_level.mel");
    const std::string hidden = dir + "/hidden.png", shown = dir + "/shown.png";
    ASSERT_EQ(sh("vl2batch", "-file " + scene + " -command " +
                                 shellQuote("viewSnapshot -camera top -width 800 -height 600 \"" + hidden + "\";" +
                                            "setAttr ShipProxyShape1.showMesh 1;") +
                                 " -command " +
                                 shellQuote("viewSnapshot -camera top -width 800 -height 600 \"" + shown + "\";")),
              0)
        << err;
    vl2test::RgbImage a, b;
    ASSERT_TRUE(vl2test::readPng(hidden, a));
    ASSERT_TRUE(vl2test::readPng(shown, b));
    // Boxes: red fighter, brown asteroid, pale yellow hauler.
    EXPECT_GT(a.count(0, 0, 800, 600, 217, 0, 0), 100);
    EXPECT_GT(a.count(0, 0, 800, 600, 128, 64, 38), 100);
    EXPECT_GT(a.count(0, 0, 800, 600, 230, 230, 128), 100);
    // The fighter's hull (a dormant mesh) appears only once showMesh is on;
    // it lies inside the left half of the view.
    int changedLeft = 0, changedRight = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::uint8_t* p = a.at(x, y);
            const std::uint8_t* q = b.at(x, y);
            (x < 400 ? changedLeft : changedRight) += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    EXPECT_GT(changedLeft, 50) << "showMesh on draws the real geometry";
    EXPECT_EQ(changedRight, 0);
}

TEST_F(ProxyBackdropExamples, GeneratedBackgroundImportsAsOneMesh) {
    const std::string file = dir + "/nebula.btg";
    ASSERT_EQ(sh("make_backdrop", shellQuote(file)), 0) << err;
    ASSERT_EQ(sh("vl2inspect", "--check " + shellQuote(file)), 0) << out << err;
    EXPECT_NE(out.find("ok, background version 2048, 144 vertices, 256 triangles"), std::string::npos) << out;
    ASSERT_EQ(sh("vl2batch", "-import " + shellQuote(file) + " -options \"brightnessMultiplier=1.5\" -command " +
                                 shellQuote("print(`ls -type mesh`); print(\"\\n\");"
                                            "print(`polyEvaluate -v -f nebula_btg`); print(\"\\n\");"
                                            "print(`getAttr nebula_btg.rotate`);")),
              0)
        << err;
    // print puts each array item on its own line.
    EXPECT_EQ(out, "polySurfaceShape1\n\n144\n256\n\n0\n30\n0\n");

    // Seen from inside with the far plane beyond the sky: vertex colours of
    // the nebula (green is 40 everywhere, red and blue higher), no background grey.
    const std::string png = dir + "/sky.png";
    ASSERT_EQ(sh("vl2batch", "-import " + shellQuote(file) + " -command " +
                                 shellQuote("setAttr perspShape.farClipPlane 2e7; viewSnapshot -w 64 -h 48 "
                                            "-displayStyle smooth \"" + png + "\"")),
              0)
        << err;
    vl2test::RgbImage sky;
    ASSERT_TRUE(vl2test::readPng(png, sky));
    for (int y = 0; y < sky.height; y += 8)
        for (int x = 0; x < sky.width; x += 8) {
            const std::uint8_t* p = sky.at(x, y);
            EXPECT_GT(p[2], p[1] + 30) << x << "," << y;
            EXPECT_GT(p[0], p[1]) << x << "," << y;
        }
}

}  // namespace
