// The host's viewport: the view handle outside a draw, and meshes in a
// snapshot by display status and style, read back as PNG.
#include "mel/interpreter.h"
#include "plugins/host_init.h"

#include <maya/M3dView.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>
#include <vl2test/png_read.h>

#include <cmath>
#include <unistd.h>

namespace {

TEST(ViewOutsideADraw, HandlesRefuseToDraw) {
    MStatus st;
    M3dView view = M3dView::active3dView(&st);
    EXPECT_TRUE(st.error());
    EXPECT_TRUE(view.beginGL().error());
    EXPECT_TRUE(view.drawText("x", MPoint()).error());
    EXPECT_TRUE(view.setDrawColor(MColor(1, 0, 0)).error());
    // The palette answers at any time, and only for its 32 entries.
    view.colorAtIndex(31, M3dView::kActiveColors, &st);
    EXPECT_FALSE(st.error());
    view.colorAtIndex(32, M3dView::kActiveColors, &st);
    EXPECT_TRUE(st.error());
}

class MeshSnapshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host::initialize(); }
    // Plug-in nodes go while their modules are still loaded.
    static void TearDownTestSuite() { host::shutdown(); }
    void SetUp() override {
        char tmpl[] = "/tmp/vl2view.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A 10 x 10 plane of one face, seen from above filling a third of the view.
        ASSERT_TRUE(run("file -f -new; polyPlane -w 10 -h 10 -sx 1 -sy 1 -n plane;").ok);
    }
    void TearDown() override { std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str()); }
    static host::mel::ExecResult run(const std::string& mel) { return host::mel::interpreter().execute(mel, "", true); }
    vl2test::RgbImage shot(const std::string& extra = "") {
        const std::string file = dir + "/shot.png";
        EXPECT_TRUE(run("viewSnapshot -camera top -width 300 -height 300 " + extra + " \"" + file + "\";").ok);
        vl2test::RgbImage img;
        EXPECT_TRUE(vl2test::readPng(file, img));
        return img;
    }
    static void expectColourAt(const vl2test::RgbImage& img, double x, double y, const MColor& c) {
        EXPECT_TRUE(img.hasNear(x, y, int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                                int(std::lround(c.b * 255))))
            << "at " << x << "," << y;
    }
    std::string dir;
};

TEST_F(MeshSnapshot, WireframeColourFollowsTheDisplayStatus) {
    // 30 units across 300 pixels: the plane's right edge (x = 5) at column 200.
    struct Case { const char* setup; unsigned index; M3dView::ColorTable table; };
    for (const Case& c : {Case{"select -cl;", 4, M3dView::kDormantColors},
                          Case{"select -r plane;", 18, M3dView::kActiveColors},
                          Case{"polyCube -n other; select -r plane other;", 15, M3dView::kActiveColors},
                          Case{"select -cl; setAttr plane.template 1;", 8, M3dView::kDormantColors}}) {
        SCOPED_TRACE(c.setup);
        ASSERT_TRUE(run(c.setup).ok);
        const vl2test::RgbImage img = shot();
        expectColourAt(img, 200, 150, M3dView().colorAtIndex(c.index, c.table));
        // The inside of a wireframe stays background.
        expectColourAt(img, 150, 150, M3dView().colorAtIndex(0, M3dView::kBackgroundColor));
    }
}

TEST_F(MeshSnapshot, ShadedFillsWithTheMaterialAndHiddenMeshesAreLeftOut) {
    vl2test::RgbImage img = shot("-displayStyle flat");
    EXPECT_TRUE(img.hasNear(150, 150, 128, 128, 128, 0, 2)) << "lambert1's grey";
    ASSERT_TRUE(run("setAttr plane.visibility 0;").ok);
    img = shot("-displayStyle flat");
    const MColor bg = M3dView().colorAtIndex(0, M3dView::kBackgroundColor);
    EXPECT_EQ(img.count(0, 0, 300, 300, int(std::lround(bg.r * 255)), int(std::lround(bg.g * 255)),
                        int(std::lround(bg.b * 255)), 0),
              300 * 300);
}

}  // namespace
