// The proxy shape with its plug-in loaded in this process: attributes, the
// deferred visibility call, draw requests and picks through the host's
// registry of shape UIs, and what a snapshot of a level scene shows.
#include "ProxyGeometry.h"

#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "plugins/registry.h"

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawInfo.h>
#include <maya/MFnDagNode.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MSelectInfo.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>
#include <vl2test/mel_show.h>
#include <vl2test/png_read.h>

#include <cmath>
#include <memory>
#include <unistd.h>

namespace {

// The id under which the host's registry is asked for the proxy's UI creator.
constexpr unsigned kProxyId = 0x33333;

class ShipProxyTest : public ::testing::Test {
protected:
    // The host starts once for the whole suite; each test only resets the scene.
    static void SetUpTestSuite() { host::initialize(); }
    // Plug-in nodes go while their modules are still loaded.
    static void TearDownTestSuite() { host::shutdown(); }
    void SetUp() override {
        // The sink captures this fixture, so TearDown must reset it before the fixture is
        // destroyed; collected errors feed the assertion messages.
        host::mel::interpreter().setErrorSink([this](const std::string& e) { errors += e + "\n"; });
        // Centimetres and degrees make the sizes read back exactly as they were set.
        ASSERT_TRUE(run("file -f -new; loadPlugin \"ShipProxy\"; currentUnit -l cm -a deg;").ok) << errors;
    }
    void TearDown() override { host::mel::interpreter().resetSinks(); }
    static host::mel::ExecResult run(const std::string& mel) { return host::mel::interpreter().execute(mel, "", true); }
    // A failing command adds a non-fatal failure and still returns its value shown as text; arrays
    // come out space-separated, as in "MEG_carrier MEG_carrier".
    static std::string eval(const std::string& mel) {
        host::mel::ExecResult r = run(mel);
        EXPECT_TRUE(r.ok) << mel << ": " << r.error;
        return vl2test::show(r.value);
    }
    // A name that matches nothing leaves the path unset, so callers create the node first.
    static MDagPath pathOf(const std::string& name) {
        MSelectionList list;
        list.add(MString(name.c_str()));
        MDagPath p;
        list.getDagPath(0, p);
        return p;
    }
    // The plug-in's own UI for the proxy, as the host's viewport gets it.
    static std::unique_ptr<MPxSurfaceShapeUI> uiFor(const MDagPath& path) {
        // Null when no creator is registered for the id, for instance after the plug-in is
        // unloaded.
        auto creator = host::plugins::Registry::instance().shapeUiCreator(kProxyId);
        if (!creator) return nullptr;
        std::unique_ptr<MPxSurfaceShapeUI> ui(static_cast<MPxSurfaceShapeUI*>(creator()));
        // surfaceShape() in getDrawRequests reads this shape; the cast gives null if the user node
        // is not a surface shape.
        ui->setSurfaceShape(dynamic_cast<MPxSurfaceShape*>(MFnDagNode(path).userNode()));
        return ui;
    }
    std::string errors;
};

TEST_F(ShipProxyTest, RegistrationNamingAndAttributes) {
    EXPECT_EQ(eval("pluginInfo -q -vendor ShipProxy"), "Corvane - Example");
    EXPECT_EQ(eval("pluginInfo -q -version ShipProxy"), "3.0");
    EXPECT_EQ(eval("pluginInfo -q -dependNode ShipProxy"), "ShipProxy");
    // Shapes are numbered per type, so a second one under the same parent becomes ShipProxyShape2.
    EXPECT_EQ(eval("createNode transform -n OZX_a; createNode ShipProxy -p OZX_a"), "ShipProxyShape1");
    EXPECT_EQ(eval("createNode ShipProxy -p OZX_a"), "ShipProxyShape2");
    EXPECT_EQ(eval("nodeType ShipProxyShape1"), "ShipProxy");
    MFnDagNode fn(pathOf("ShipProxyShape1"));
    auto* shape = dynamic_cast<MPxSurfaceShape*>(fn.userNode());
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->isRenderable());

    struct Attr { const char* name; const char* shortName; const char* value; int hidden; int keyable; };
    // The sizes are hidden and not keyable, while the two flags are shown and keyable; hidden and
    // keyable come back from attributeQuery as 0 or 1 text.
    for (const Attr& a : {Attr{"width", "wd", "1", 1, 0}, Attr{"height", "hi", "1", 1, 0}, Attr{"depth", "dp", "1", 1, 0},
                          Attr{"showMesh", "sm", "0", 0, 1}, Attr{"displayText", "dt", "1", 0, 1}}) {
        SCOPED_TRACE(a.name);
        const std::string q = std::string(" -node ShipProxyShape1 ") + a.name;
        EXPECT_EQ(eval("attributeQuery -shortName" + q), a.shortName);
        EXPECT_EQ(eval("attributeQuery -hidden" + q), std::to_string(a.hidden));
        EXPECT_EQ(eval("attributeQuery -keyable" + q), std::to_string(a.keyable));
        EXPECT_EQ(eval(std::string("getAttr ShipProxyShape1.") + a.shortName), a.value);
    }
    // Nodes of the type keep the plug-in loaded; without them it unloads.
    EXPECT_FALSE(run("unloadPlugin ShipProxy").ok);
    ASSERT_TRUE(run("delete OZX_a; unloadPlugin ShipProxy").ok) << errors;
    EXPECT_EQ(host::plugins::Registry::instance().shapeUiCreator(kProxyId), nullptr);
}

// Width -3 and 0 both store 0.1; the last values set, width 2.5, height 4 and depth 6, give bounds
// of half each size around the origin: ±1.25, ±2, ±3.
TEST_F(ShipProxyTest, SizesBelowZeroOrZeroBecomeATenthAndShapeTheBounds) {
    ASSERT_TRUE(run("createNode transform -n box; createNode ShipProxy -p box;").ok);
    struct Case { const char* attr; double set; const char* stored; };
    for (const Case& c : {Case{"width", -3, "0.1"}, Case{"width", 0, "0.1"}, Case{"width", 2.5, "2.5"},
                          Case{"height", -0.001, "0.1"}, Case{"height", 4, "4"}, Case{"depth", 6, "6"}}) {
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.set));
        ASSERT_TRUE(run("setAttr ShipProxyShape1." + std::string(c.attr) + " " + std::to_string(c.set)).ok) << errors;
        EXPECT_EQ(eval("getAttr ShipProxyShape1." + std::string(c.attr)), c.stored);
    }
    const MBoundingBox box = MFnDagNode(pathOf("ShipProxyShape1")).boundingBox();
    EXPECT_NEAR(box.min().x, -1.25, 1e-9);
    EXPECT_NEAR(box.max().x, 1.25, 1e-9);
    EXPECT_NEAR(box.min().y, -2, 1e-9);
    EXPECT_NEAR(box.max().y, 2, 1e-9);
    EXPECT_NEAR(box.min().z, -3, 1e-9);
    EXPECT_NEAR(box.max().z, 3, 1e-9);
}

// The node keeps its values itself; a saved scene must still carry them.
TEST_F(ShipProxyTest, SizesAndFlagsSurviveSavingTheScene) {
    char tmpl[] = "/tmp/vl2proxyma.XXXXXX";
    // A fresh directory per run, so the save never meets an existing file; it is removed at the
    // end.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/level.ma";
    ASSERT_TRUE(run("createNode transform -n ULM_miner; createNode ShipProxy -p ULM_miner;"
                    "setAttr ShipProxyShape1.width 7.5; setAttr ShipProxyShape1.depth -2;"
                    "setAttr ShipProxyShape1.displayText 0;"
                    "file -rename \"" + file + "\"; file -f -save -type \"mayaAscii\";").ok)
        << errors;
    ASSERT_TRUE(run("file -f -new; file -f -o \"" + file + "\";").ok) << errors;
    EXPECT_EQ(eval("getAttr ShipProxyShape1.width"), "7.5");
    EXPECT_EQ(eval("getAttr ShipProxyShape1.height"), "1");
    // Depth was set to -2 and was already stored as 0.1 before the save; height was never set and
    // keeps its default of 1.
    EXPECT_EQ(eval("getAttr ShipProxyShape1.depth"), "0.1");
    EXPECT_EQ(eval("getAttr ShipProxyShape1.displayText"), "0");
    EXPECT_EQ(eval("listRelatives -p ShipProxyShape1"), "ULM_miner");
    std::system(("rm -rf " + vl2test::shellQuote(tmpl)).c_str());
}

TEST_F(ShipProxyTest, ShowMeshRunsTheVisibilityProcedureDeferredWithTheParentsName) {
    ASSERT_TRUE(run("global proc vl2UpdateObjVisibility(string $t) { global string $vl2Calls[];"
                    " $vl2Calls[size($vl2Calls)] = $t; }").ok);
    ASSERT_TRUE(run("createNode transform -n MEG_carrier; createNode ShipProxy -p MEG_carrier;").ok);
    // Deferred: nothing ran yet inside the command that set the flag.
    EXPECT_EQ(eval("global string $vl2Calls[]; setAttr ShipProxyShape1.showMesh 1; size($vl2Calls)"), "0");
    // By the next command it has run once, with the parent transform's name, not the shape's.
    EXPECT_EQ(eval("global string $vl2Calls[]; $vl2Calls"), "MEG_carrier");
    ASSERT_TRUE(run("setAttr ShipProxyShape1.showMesh 0;").ok);
    // Turning the flag off calls it again, with the same name.
    EXPECT_EQ(eval("global string $vl2Calls[]; $vl2Calls"), "MEG_carrier MEG_carrier");
    // The other attributes do not call it.
    ASSERT_TRUE(run("setAttr ShipProxyShape1.width 3; setAttr ShipProxyShape1.displayText 0;").ok);
    EXPECT_EQ(eval("global string $vl2Calls[]; size($vl2Calls)"), "2");
}

TEST_F(ShipProxyTest, ShowMeshShowsAndHidesTheRealGeometryThroughTheGameLibrary) {
    ASSERT_TRUE(run("source \"vl2UpdateObjVisibility.mel\";").ok) << errors;
    ASSERT_TRUE(run("createNode transform -n TVA_frigate; createNode ShipProxy -p TVA_frigate;"
                    "polyCube -n hull; parent hull TVA_frigate;").ok)
        << errors;
    ASSERT_TRUE(run("setAttr ShipProxyShape1.showMesh 0;").ok) << errors;
    // The sibling mesh under the same transform is hidden, while the proxy itself stays visible.
    EXPECT_EQ(eval("getAttr TVA_frigate|hull.visibility"), "0");
    EXPECT_EQ(eval("getAttr ShipProxyShape1.visibility"), "1");
    ASSERT_TRUE(run("setAttr ShipProxyShape1.showMesh 1;").ok) << errors;
    EXPECT_EQ(eval("getAttr TVA_frigate|hull.visibility"), "1");
}

// The word before the first underscore, in any case, picks the colour. A name with no underscore
// counts as one word, so "ASTEROID" matches but "OZXfighter" does not. "TVAS", "Cargo" and the
// empty name get the default 0.9, 0.9, 0.5.
TEST(ProxyNameColour, FirstWordOfTheParentsNameInAnyCase) {
    struct Case { const char* name; double r, g, b; };
    const Case cases[] = {
        {"TVA_frigate", 0, 0, 0.75},      {"OZX_fighter", 0.85, 0, 0},    {"ozx_fighter", 0.85, 0, 0},
        {"Ozx_Bomber_2", 0.85, 0, 0},     {"ULM_x", 0.8, 0.75, 0},        {"sob_x", 0.8, 0.75, 0},
        {"TOB_1", 0.8, 0.75, 0},          {"meg_carrier", 0.8, 0, 0.75},  {"ASTEROID_big", 0.5, 0.25, 0.15},
        {"asteroid_7", 0.5, 0.25, 0.15},  {"ASTEROID", 0.5, 0.25, 0.15},  {"OZXfighter", 0.9, 0.9, 0.5},
        {"TVAS_x", 0.9, 0.9, 0.5},        {"Cargo_hauler", 0.9, 0.9, 0.5}, {"", 0.9, 0.9, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled with -1, so a channel that nameColour leaves unwritten fails the check.
        double rgb[3] = {-1, -1, -1};
        vl2::proxy::nameColour(c.name, rgb);
        EXPECT_DOUBLE_EQ(rgb[0], c.r);
        EXPECT_DOUBLE_EQ(rgb[1], c.g);
        EXPECT_DOUBLE_EQ(rgb[2], c.b);
    }
}

TEST_F(ShipProxyTest, DrawRequestsByStyleAndStatus) {
    ASSERT_TRUE(run("createNode transform -n p; createNode ShipProxy -p p;").ok);
    const MDagPath path = pathOf("ShipProxyShape1");
    auto ui = uiFor(path);
    ASSERT_NE(ui, nullptr);
    // A colour of -1 means the request must carry no colour; shaded requests carry a material
    // instead.
    struct Want { int token; M3dView::DisplayStyle style; int colour; int table; bool material; };
    struct Case { M3dView::DisplayStyle style; M3dView::DisplayStatus status; std::vector<Want> requests; };
    const Want dormantWire{0, M3dView::kWireFrame, 17, M3dView::kDormantColors, false};
    const std::vector<Case> cases = {
        {M3dView::kWireFrame, M3dView::kDormant, {dormantWire}},
        {M3dView::kWireFrame, M3dView::kActive, {{0, M3dView::kWireFrame, 15, M3dView::kActiveColors, false}}},
        {M3dView::kWireFrame, M3dView::kLead, {{0, M3dView::kWireFrame, 4, M3dView::kTemplateColor, false}}},
        {M3dView::kWireFrame, M3dView::kHilite, {{0, M3dView::kWireFrame, 18, M3dView::kDormantColors, false}}},
        {M3dView::kWireFrame, M3dView::kTemplate, {{0, M3dView::kWireFrame, 8, M3dView::kDormantColors, false}}},
        {M3dView::kFlatShaded, M3dView::kDormant, {{3, M3dView::kFlatShaded, -1, 0, true}}},
        {M3dView::kGouraudShaded, M3dView::kActive, {{2, M3dView::kGouraudShaded, -1, 0, true}}},
        {M3dView::kGouraudShaded, M3dView::kLead,
         {{1, M3dView::kWireFrame, 4, M3dView::kTemplateColor, false}, {2, M3dView::kGouraudShaded, -1, 0, true}}},
        {M3dView::kFlatShaded, M3dView::kTemplate,
         {{1, M3dView::kWireFrame, 8, M3dView::kDormantColors, false}, {3, M3dView::kFlatShaded, -1, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + " status " + std::to_string(c.status));
        MDrawInfo info(path, M3dView(), c.style, c.status);
        MDrawRequestQueue queue;
        ui->getDrawRequests(info, false, queue);
        ASSERT_EQ(queue.size(), c.requests.size());
        for (unsigned i = 0; i < queue.size(); ++i) {
            const MDrawRequest& r = queue.at(i);
            const Want& w = c.requests[i];
            EXPECT_EQ(r.token(), w.token);
            EXPECT_EQ(r.displayStyle(), w.style);
            EXPECT_EQ(r.hasColor(), w.colour >= 0);
            if (w.colour >= 0) {
                EXPECT_EQ(r.colorIndex(), w.colour);
                EXPECT_EQ(r.colorTable(), w.table);
            }
            EXPECT_EQ(r.hasMaterial(), w.material);
            EXPECT_EQ(r.multiPath(), path);
            EXPECT_NE(r.drawData().geometry(), nullptr);
            // Every request in the queue points to the same geometry as the first.
            EXPECT_EQ(r.drawData().geometry(), queue.at(0).drawData().geometry());
        }
    }
}

TEST_F(ShipProxyTest, PickAlwaysHitsAtTheOrigin) {
    ASSERT_TRUE(run("createNode transform -n p; createNode ShipProxy -p p;").ok);
    const MDagPath path = pathOf("ShipProxyShape1");
    auto ui = uiFor(path);
    ASSERT_NE(ui, nullptr);
    MSelectInfo pick(path, M3dView(), true);
    MSelectionList hits;
    MPointArray points;
    // The pick lands even though the view and region are defaults: select never tests position.
    EXPECT_TRUE(ui->select(pick, hits, points));
    ASSERT_EQ(hits.length(), 1u);
    MDagPath hit;
    hits.getDagPath(0, hit);
    EXPECT_EQ(hit, path);
    ASSERT_EQ(points.length(), 1u);
    EXPECT_EQ(points[0], MPoint(0, 0, 0));
}

// A level scene seen from the top camera (orthographic, 30 units across):
// each proxy's box in its name's colour, the marker and label in the dormant
// colour, no label where displayText is off.
class ProxySnapshot : public ShipProxyTest {
protected:
    // Each snapshot test writes into its own temporary directory, which TearDown removes.
    void SetUp() override {
        ShipProxyTest::SetUp();
        char tmpl[] = "/tmp/vl2proxy.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::system(("rm -rf " + vl2test::shellQuote(dir)).c_str());
        ShipProxyTest::TearDown();
    }
    // 600 x 450 pixels: 20 pixels a unit, the origin in the middle, +z down.
    static double col(double x) { return 300 + 20 * x; }
    static double row(double z) { return 225 + 20 * z; }
    std::string dir;
};

TEST_F(ProxySnapshot, BoxesInNameColoursMarkersAndLabels) {
    const char* scene =
        "createNode transform -n OZX_fighter; setAttr OZX_fighter.t -8 0 -4;"
        "createNode ShipProxy -p OZX_fighter; setAttr ShipProxyShape1.width 4; setAttr ShipProxyShape1.depth 4;"
        "createNode transform -n asteroid_rock; setAttr asteroid_rock.t 8 0 -4;"
        "createNode ShipProxy -p asteroid_rock; setAttr ShipProxyShape2.width 3; setAttr ShipProxyShape2.depth 3;"
        "createNode transform -n Cargo_hauler; setAttr Cargo_hauler.t 0 0 5;"
        "createNode ShipProxy -p Cargo_hauler; setAttr ShipProxyShape3.width 4; setAttr ShipProxyShape3.depth 4;"
        "setAttr ShipProxyShape3.displayText 0;"
        "select -cl;";
    // The selection is cleared so every proxy draws with the dormant status.
    ASSERT_TRUE(run(scene).ok) << errors;
    const std::string file = dir + "/level.png";
    ASSERT_TRUE(run("viewSnapshot -camera top -width 600 -height 450 \"" + file + "\";").ok) << errors;
    vl2test::RgbImage img;
    ASSERT_TRUE(vl2test::readPng(file, img));
    ASSERT_EQ(img.width, 600);
    ASSERT_EQ(img.height, 450);

    // The dormant wireframe colour, index 17, is the one setStatusColour gives; scaled to 0–255 to
    // match the image.
    const MColor dormant = M3dView().colorAtIndex(17, M3dView::kDormantColors);
    const int mr = int(std::lround(dormant.r * 255)), mg = int(std::lround(dormant.g * 255)),
              mb = int(std::lround(dormant.b * 255));
    struct Proxy { const char* name; double x, z, hw, hd; int r, g, b; bool label; };
    // The expected bytes come from the name colours times 255, rounded: 0.85 gives 217, 0.5 gives
    // 128, 0.25 gives 64, 0.15 gives 38 and 0.9 gives 230.
    const Proxy proxies[] = {
        {"OZX_fighter", -8, -4, 2, 2, 217, 0, 0, true},      // red
        {"asteroid_rock", 8, -4, 1.5, 1.5, 128, 64, 38, true},  // brown
        {"Cargo_hauler", 0, 5, 2, 2, 230, 230, 128, false},   // pale yellow, no label
    };
    for (const Proxy& p : proxies) {
        SCOPED_TRACE(p.name);
        // The box's outline: left and right sides, the back side.
        EXPECT_TRUE(img.hasNear(col(p.x + p.hw), row(p.z), p.r, p.g, p.b));
        EXPECT_TRUE(img.hasNear(col(p.x - p.hw), row(p.z + p.hd / 2), p.r, p.g, p.b));
        EXPECT_TRUE(img.hasNear(col(p.x - p.hw / 2), row(p.z - p.hd), p.r, p.g, p.b));
        // The marker: its base across the back half, its side towards the front (+z).
        EXPECT_TRUE(img.hasNear(col(p.x), row(p.z - p.hd / 2), mr, mg, mb));
        // The point lies on the edge from (hw, -hd/2) to the tip (0, hd): halfway across in x, z
        // runs from -hd/2 to hd/4.
        EXPECT_TRUE(img.hasNear(col(p.x + p.hw / 2), row(p.z + p.hd / 4), mr, mg, mb));
        // This point lies inside the triangle, whose interior stays empty because faces are drawn
        // as outlines, and on the front edge that a rectangular marker would have.
        EXPECT_FALSE(img.hasNear(col(p.x), row(p.z + p.hd / 2), mr, mg, mb, 1)) << "the marker is a triangle, not a box";
        // The label starts at the back right corner and runs to the right.
        const int labelPixels = img.count(int(col(p.x + p.hw)) + 1, int(row(p.z - p.hd)) - 16,
                                          int(col(p.x + p.hw)) + 80, int(row(p.z - p.hd)) + 1, mr, mg, mb);
        if (p.label)
            EXPECT_GT(labelPixels, 20);
        else
            EXPECT_EQ(labelPixels, 0);
    }
    // Nothing but background far from the proxies.
    EXPECT_TRUE(img.hasNear(10, 440, 161, 161, 161, 0));
}

TEST_F(ProxySnapshot, SelectedProxyTakesTheLeadColourInShadedViews) {
    // Selecting the transform gives the shape the Lead status, which in a shaded view adds the
    // wireframe overlay.
    ASSERT_TRUE(run("createNode transform -n TVA_scout; createNode ShipProxy -p TVA_scout;"
                    "setAttr ShipProxyShape1.width 6; setAttr ShipProxyShape1.depth 6; select -r TVA_scout;").ok)
        << errors;
    const std::string file = dir + "/lead.png";
    ASSERT_TRUE(run("viewSnapshot -c top -w 600 -h 450 -displayStyle smooth \"" + file + "\";").ok) << errors;
    vl2test::RgbImage img;
    ASSERT_TRUE(vl2test::readPng(file, img));
    const MColor lead = M3dView().colorAtIndex(4, M3dView::kTemplateColor);
    // Even under the overlay, draw colours the box by name: TVA's 0.75 blue becomes 191, seen on
    // the right side at x 3.
    EXPECT_TRUE(img.hasNear(col(3), row(0), 0, 0, 191)) << "box in blue";
    // The marker's base lies at z -1.5 (depth 6) and takes the colour current on entry, the
    // overlay's lead colour.
    EXPECT_TRUE(img.hasNear(col(0), row(-1.5), int(std::lround(lead.r * 255)), int(std::lround(lead.g * 255)),
                            int(std::lround(lead.b * 255))))
        << "marker in the lead colour";
}

TEST_F(ProxySnapshot, BadRequestsFailWithAMessage) {
    struct Case { const char* mel; const char* message; };
    const std::string file = "\"" + dir + "/x.png\"";
    for (const Case& c : {Case{"viewSnapshot -camera nobody ", "No camera named 'nobody'"},
                          Case{"createNode transform -n notCam; viewSnapshot -camera notCam ", "not a camera"},
                          Case{"viewSnapshot -width 0 ", "size"},
                          Case{"viewSnapshot -height 100000 ", "size"},
                          Case{"viewSnapshot -displayStyle fancy ", "unknown display style"}}) {
        SCOPED_TRACE(c.mel);
        // Cleared before each case, so a message left by an earlier case cannot satisfy the check.
        errors.clear();
        EXPECT_FALSE(run(c.mel + file).ok);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // A request that fails must leave no file behind.
        EXPECT_FALSE(vl2test::slurp(dir + "/x.png").size() > 0);
    }
    errors.clear();
    // A path into a directory that does not exist fails at the write, after the request itself was
    // accepted.
    EXPECT_FALSE(run("viewSnapshot \"" + dir + "/missing/dir/x.png\"").ok);
    EXPECT_NE(errors.find("Cannot write"), std::string::npos) << errors;
}

}  // namespace
