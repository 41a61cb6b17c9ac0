// The star-field node inside the host: generation from a guide mesh, its
// attributes, saving and reopening, and the points the viewport draws.
#include "StarFieldDraw.h"
#include "StarFieldMayaObj.h"

#include <maya/MColorArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MSelectionList.h>

#include <vl2test/files.h>
#include <vl2test/plugin_scene_test.h>
#include <vl2test/png_read.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// The fixture loads the plug-in of this name; it is a char array with static storage so that it
// can serve as the template argument.
const char kPlugin[] = "StarFieldNode";

class StarFieldNode : public vl2test::PluginSceneTest<kPlugin> {
protected:
    // A guide mesh named `name` (the transform) with every vertex coloured (red, 0, 0).
    void makeGuide(const std::string& name, const std::vector<std::array<float, 3>>& pts,
                   const std::vector<int>& counts, const std::vector<int>& connects, float red) {
        // Vertices in the given order; counts gives the corners of each face and connects the
        // vertex indices face after face.
        MFloatPointArray p;
        for (const auto& v : pts) p.append(MFloatPoint(v[0], v[1], v[2]));
        MIntArray c, cv;
        for (int x : counts) c.append(x);
        for (int x : connects) cv.append(x);
        MStatus st;
        MFnMesh fn;
        // With a null parent, create makes a transform over the new mesh shape and returns the
        // transform.
        MObject t = fn.create(static_cast<int>(pts.size()), static_cast<int>(counts.size()), p, c, cv,
                              MObject::kNullObj, &st);
        ASSERT_FALSE(st.error());
        MColorArray colors;
        MIntArray ids;
        // Each vertex gets the same colour, so the red channel, which the generation tests use as
        // a density factor, is uniform over the guide.
        for (unsigned i = 0; i < pts.size(); ++i) {
            colors.append(MColor(red, 0.0f, 0.0f));
            ids.append(static_cast<int>(i));
        }
        ASSERT_FALSE(fn.setVertexColors(colors, ids).error());
        // The name goes to the transform, so inputMesh values name transforms, not shapes.
        MFnDependencyNode(t).setName(name.c_str());
    }
    // One triangle of area 2.
    void makeTriangle(const std::string& name, float red) {
        makeGuide(name, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {3}, {0, 1, 2}, red);
    }
    // A 20 x 20 square of two triangles (area 400).
    void makeSquare(const std::string& name, float red) {
        makeGuide(name, {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}}, {3, 3}, {0, 1, 2, 0, 2, 3}, red);
    }
    // Returns the name the create command reports, the one the node actually received.
    std::string createField() {
        auto r = run("createNode StarFieldMayaObj;");
        EXPECT_TRUE(r.ok) << r.error;
        return r.value.asString();
    }
    // Null when the name does not resolve or the node is not a star field.
    StarFieldMayaObj* node(const std::string& name) {
        MSelectionList l;
        MObject o;
        if (l.add(name.c_str()).error() || l.getDependNode(0, o).error()) return nullptr;
        return StarFieldMayaObj::asStarFieldMayaObj(o);
    }
    // A failing command fails the test with the MEL text and the error; its result is still
    // returned as a string.
    std::string text(const std::string& mel) {
        auto r = run(mel);
        EXPECT_TRUE(r.ok) << mel << ": " << r.error;
        return r.value.asString();
    }
};

TEST_F(StarFieldNode, NewNodeIsRenamedAndHasTheDefaults) {
    std::string n = createField();
    // rfind with position 0 is a prefix test: the created node's name must begin with
    // StarFieldMayaObjShape.
    EXPECT_EQ(n.rfind("StarFieldMayaObjShape", 0), 0u) << n;
    ASSERT_NE(node(n), nullptr);
    EXPECT_TRUE(node(n)->isRenderable());
    EXPECT_TRUE(node(n)->isBounded());
    EXPECT_EQ(text("getAttr " + n + ".density;"), "25");
    EXPECT_EQ(text("getAttr " + n + ".color1;"), "1.00, 1.00, 1.00");
    // c4 is the short form of color4; colours read back as text with two decimals.
    EXPECT_EQ(text("getAttr " + n + ".c4;"), "0.20, 0.20, 0.50");
    EXPECT_NEAR(std::stod(text("getAttr " + n + ".cw3;")), 0.1, 1e-6);
    EXPECT_NEAR(std::stod(text("getAttr " + n + ".sw1;")), 0.6, 1e-6);
    // A node that is not a star field is not taken for one.
    MSelectionList l;
    MObject o;
    ok("createNode transform -n plain;");
    ASSERT_FALSE(l.add("plain").error());
    l.getDependNode(0, o);
    EXPECT_EQ(StarFieldMayaObj::asStarFieldMayaObj(o), nullptr);
}

TEST_F(StarFieldNode, ExpectedCountPerTriangle) {
    struct Case { float red; float density; int expected; };
    // Area 2: red 0.5 at density 25 expects exactly 25 (no extra draw can
    // add one); red 0 gives none whatever the density.
    for (const Case& c : {Case{0.5f, 25, 25}, Case{0.0f, 1000, 0}, Case{1.0f, 3, 6}}) {
        // Each case starts from a fresh scene so the guide name is free again.
        reset();
        makeTriangle("guide", c.red);
        std::string n = createField();
        ok("setAttr " + n + ".density " + std::to_string(c.density) + ";");
        // Several seeds: an integral expectation must give the same count whatever the random
        // draws.
        for (unsigned seed : {1u, 7u, 12345u}) {
            std::srand(seed);
            // Setting inputMesh to the same name again still regenerates the stars.
            ok("setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
            ASSERT_NE(node(n), nullptr);
            EXPECT_EQ(node(n)->geometry().getStarList().size(), static_cast<size_t>(c.expected))
                << "red " << c.red << " density " << c.density << " seed " << seed;
        }
    }
}

// 2 × 0.25 × 1 = 0.5, which floors to no certain star, so each generation has zero or one, and
// over 2000 runs the mean must come near 0.5.
TEST_F(StarFieldNode, FractionalExpectationAddsOneStarWithThatProbability) {
    // Area 2, red 1, density 0.25: expected 0.5 per generation.
    makeTriangle("guide", 1.0f);
    std::string n = createField();
    ok("setAttr " + n + ".density 0.25;");
    std::srand(99);
    int total = 0;
    const int runs = 2000;
    for (int i = 0; i < runs; ++i) {
        ok("setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
        size_t k = node(n)->geometry().getStarList().size();
        ASSERT_LE(k, 1u);
        total += static_cast<int>(k);
    }
    // A tolerance of 0.05 on the mean of 2000 draws of chance 0.5 is about four and a half
    // standard deviations.
    EXPECT_NEAR(total / double(runs), 0.5, 0.05);
}

TEST_F(StarFieldNode, StarsLieOnTheGuideAndTheBoxHoldsThem) {
    // The square lies in the y = 0 plane with x and z in [0, 20].
    makeSquare("guide", 1.0f);
    std::string n = createField();
    std::srand(3);
    ok("setAttr " + n + ".density 2; setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
    const StarField& f = node(n)->geometry();
    // 400 × 2 × 1 = 800 expected; the bounds allow for the random fraction drawn per triangle.
    ASSERT_GT(f.getStarList().size(), 700u);
    EXPECT_LT(f.getStarList().size(), 900u);  // 800 expected
    EXPECT_EQ(f.getInputMesh(), "guide");
    // lo and hi track the stars' own extremes, which the field's box must match exactly.
    Vec3 lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    for (const auto& s : f.getStarList()) {
        EXPECT_EQ(s.position.y, 0.0);
        EXPECT_GE(s.position.x, 0.0);
        EXPECT_LE(s.position.x, 20.0);
        EXPECT_GE(s.position.z, 0.0);
        EXPECT_LE(s.position.z, 20.0);
        lo = Vec3::Min(lo, s.position);
        hi = Vec3::Max(hi, s.position);
    }
    EXPECT_FALSE(f.getBBox().isEmpty());
    EXPECT_EQ(f.getBBox().Min().x, lo.x);
    EXPECT_EQ(f.getBBox().Max().z, hi.z);
    // The node's box is centred on its origin, whatever the stars' centre.
    MBoundingBox b = node(n)->boundingBox();
    // The node's box spans half the stars' extent on each side of zero: for stars in x from 0.1 to
    // 19.9, that is -9.9 to 9.9.
    EXPECT_NEAR(b.min().x, -(hi.x - lo.x) / 2, 1e-9);
    EXPECT_NEAR(b.max().z, (hi.z - lo.z) / 2, 1e-9);
    // All stars have y 0, so the box is flat in y.
    EXPECT_NEAR(b.max().y, 0.0, 1e-12);
}

TEST_F(StarFieldNode, WeightsAreNormalisedBeforeColoursAndSizesAreDrawn) {
    makeSquare("guide", 1.0f);
    std::string n = createField();
    std::srand(2024);
    // 400 × 50 = 20000 stars expected, enough for share tolerances of 0.015.
    ok("setAttr " + n + ".density 50; setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
    const auto& stars = node(n)->geometry().getStarList();
    ASSERT_GT(stars.size(), 19000u);
    // Each channel is rounded to hundredths and packed into one int: (0.5, 0.2, 0.2) gives 500000
    // + 2000 + 20 = 502020.
    auto key = [](double r, double g, double b) { return int(std::lround(r * 100)) * 10000 + int(std::lround(g * 100)) * 100 + int(std::lround(b * 100)); };
    std::map<int, int> byColour;
    std::map<double, int> bySize;
    for (const auto& s : stars) {
        ++byColour[key(s.color.x, s.color.y, s.color.z)];
        // Sizes are keyed by their exact value; the draws are expected to yield exactly 1, 2 and
        // 3.
        ++bySize[s.size];
    }
    const double total = static_cast<double>(stars.size());
    // Default colour weights 0.4, 0.2, 0.1, 0.2 scaled to sum 1. Unscaled, the
    // white share would be 0.5 (its own 0.4 and the 0.1 left over).
    EXPECT_EQ(byColour.size(), 4u);
    // The weights sum to 0.9, so white's share is 0.4 / 0.9 ≈ 0.444 and (0.5, 0.5, 0.2) gets 0.1 /
    // 0.9 ≈ 0.111.
    EXPECT_NEAR(byColour[key(1, 1, 1)] / total, 0.4 / 0.9, 0.015);
    EXPECT_NEAR(byColour[key(0.5, 0.2, 0.2)] / total, 0.2 / 0.9, 0.015);
    EXPECT_NEAR(byColour[key(0.5, 0.5, 0.2)] / total, 0.1 / 0.9, 0.015);
    EXPECT_NEAR(byColour[key(0.2, 0.2, 0.5)] / total, 0.2 / 0.9, 0.015);
    EXPECT_EQ(bySize.size(), 3u);
    // Default size weights 0.6, 0.3 and 0.1 already sum to 1, so their shares are the weights
    // themselves.
    EXPECT_NEAR(bySize[1.0] / total, 0.6, 0.015);
    EXPECT_NEAR(bySize[2.0] / total, 0.3, 0.015);
    EXPECT_NEAR(bySize[3.0] / total, 0.1, 0.015);
    // The stored weights are the normalised ones now.
    EXPECT_NEAR(std::stod(text("getAttr " + n + ".cw1;")), 0.4 / 0.9, 1e-6);
    EXPECT_NEAR(std::stod(text("getAttr " + n + ".cw3;")), 0.1 / 0.9, 1e-6);
}

TEST_F(StarFieldNode, ColourTextsAreReadBackAndMalformedOnesChangeNothing) {
    // Area 2, red 0.5, default density 25: exactly 25 stars.
    makeTriangle("guide", 0.5f);
    std::string n = createField();
    std::srand(5);
    ok("setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
    // A copy, so the later comparison sees the stars as they were before the colour change.
    const auto before = node(n)->geometry().getStarList();
    ASSERT_EQ(before.size(), 25u);

    ok("setAttr " + n + ".color2 -type \"string\" \"1, 0, 0\";");
    // A valid text is stored and read back with two decimals.
    EXPECT_EQ(text("getAttr " + n + ".color2;"), "1.00, 0.00, 0.00");
    // The stars keep the colour they were made with.
    const auto& after = node(n)->geometry().getStarList();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].color.x, before[i].color.x);

    // Each is refused and leaves the previous value: two or four parts, empty, space-separated,
    // beyond float range (1e300, -1e39), nan and inf.
    for (const char* bad : {"0.3, 0.4", "1, 2, 3, 4", "", "0.1 0.2 0.3", "1e300, 0, 0", "0, -1e39, 0", "nan, 0, 0", "0, 0, inf"}) {
        ok("setAttr " + n + ".color2 -type \"string\" \"" + bad + "\";");
        EXPECT_EQ(text("getAttr " + n + ".color2;"), "1.00, 0.00, 0.00") << bad;
    }
    // Numbers atof cannot read count as 0.
    ok("setAttr " + n + ".color3 -type \"string\" \"x, 0.25, 1\";");
    // The unreadable x becomes 0 while the other two parts are kept.
    EXPECT_EQ(text("getAttr " + n + ".color3;"), "0.00, 0.25, 1.00");
}

TEST_F(StarFieldNode, QuadGuideIsRefusedAndAddsNoStar) {
    // One four-sided face, which the node refuses.
    makeGuide("quad", {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, {4}, {0, 1, 2, 3}, 1.0f);
    makeTriangle("tri", 0.5f);
    std::string n = createField();
    ok("setAttr " + n + ".inputMesh -type \"string\" \"tri\";");
    // Stars from a valid guide first, so the test can see them cleared.
    ASSERT_EQ(node(n)->geometry().getStarList().size(), 25u);
    // Cleared so that the search below only sees messages from this command.
    errors.clear();
    testing::internal::CaptureStderr();
    // The command itself still succeeds; the refusal shows in the host's errors and on stderr.
    ok("setAttr " + n + ".inputMesh -type \"string\" \"quad\";");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Input mesh must be triangulated."), std::string::npos) << errors;
    EXPECT_NE(err.find("Error: input mesh must be triangulated.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("generate: 0 stars.\n"), std::string::npos) << err;
    // Unlike an empty or unknown name, a refused guide clears the stars and empties the box.
    EXPECT_TRUE(node(n)->geometry().getStarList().empty());
    EXPECT_TRUE(node(n)->geometry().getBBox().isEmpty());
}

TEST_F(StarFieldNode, EmptyOrUnknownInputMeshLeavesTheStars) {
    makeTriangle("guide", 0.5f);
    std::string n = createField();
    ok("setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
    ASSERT_EQ(node(n)->geometry().getStarList().size(), 25u);
    // An empty name changes nothing, not even the stored mesh name.
    ok("setAttr " + n + ".inputMesh -type \"string\" \"\";");
    EXPECT_EQ(node(n)->geometry().getStarList().size(), 25u);
    EXPECT_EQ(node(n)->geometry().getInputMesh(), "guide");
    testing::internal::CaptureStderr();
    // An unknown mesh is reported on stderr only, and the stars stay.
    ok("setAttr " + n + ".inputMesh -type \"string\" \"noSuchMesh\";");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: input mesh (noSuchMesh) not found."), std::string::npos) << err;
    EXPECT_EQ(node(n)->geometry().getStarList().size(), 25u);
}

TEST_F(StarFieldNode, StarListTravelsAsDataAndStarFieldHasValueSemantics) {
    makeTriangle("guide", 0.5f);
    std::string a = createField();
    std::string b = createField();
    ok("setAttr " + a + ".inputMesh -type \"string\" \"guide\";");
    // Through the plug: b gets a's stars, box and mesh name.
    ok("setAttr " + b + ".starList -type \"StarFieldData\" \"guide\" 2 1 2 3 0.5 0.5 0.5 2 -4 5 6 1 1 1 3;");
    const StarField& fb = node(b)->geometry();
    ASSERT_EQ(fb.getStarList().size(), 2u);
    EXPECT_EQ(fb.getStarList()[1].position.x, -4.0);
    EXPECT_EQ(fb.getStarList()[1].size, 3.0);
    // The box follows the given positions: min x -4 from the second star, max z 6.
    EXPECT_EQ(fb.getBBox().Min().x, -4.0);
    EXPECT_EQ(fb.getBBox().Max().z, 6.0);
    EXPECT_EQ(fb.getInputMesh(), "guide");

    // The copy owns its own stars, so resetting the node's field leaves the copy's 25.
    StarField copy = node(a)->geometry();
    node(a)->geometry().reset();
    EXPECT_EQ(copy.getStarList().size(), 25u);
    EXPECT_TRUE(node(a)->geometry().getStarList().empty());
    EXPECT_EQ(node(a)->geometry().getInputMesh(), "guide");  // reset keeps the name
    // Assignment replaces the copy's stars and box with b's: max x 1 from the first star.
    copy = fb;
    EXPECT_EQ(copy.getStarList().size(), 2u);
    EXPECT_EQ(copy.getBBox().Max().x, 1.0);
}

TEST_F(StarFieldNode, SavedSceneReopensWithItsStars) {
    makeSquare("guide", 1.0f);
    std::string n = createField();
    std::srand(11);
    // 400 × 0.5 = 200 stars expected.
    ok("setAttr " + n + ".density 0.5; setAttr " + n + ".inputMesh -type \"string\" \"guide\";");
    // Set after generation, so only the stored text changes, not the stars.
    ok("setAttr " + n + ".color3 -type \"string\" \"0.1, 0.9, 0.3\";");
    // A copy, since the node goes away with the new scene.
    const StarField before = node(n)->geometry();
    ASSERT_GT(before.getStarList().size(), 100u);
    const std::string file = testing::TempDir() + "starfield_roundtrip.ma";
    ok("file -rename \"" + file + "\"; file -force -save -type \"mayaAscii\";");
    ok("file -force -new;");
    // After file -new the old name resolves to nothing, proving the reopen rebuilds the node.
    EXPECT_EQ(node(n), nullptr);
    ok("file -force -open \"" + file + "\";");
    // On failure the start of the saved file is shown.
    ASSERT_NE(node(n), nullptr) << vl2test::slurp(file).substr(0, 2000);
    const StarField& after = node(n)->geometry();
    ASSERT_EQ(after.getStarList().size(), before.getStarList().size());
    for (size_t i = 0; i < after.getStarList().size(); ++i) {
        const auto& x = after.getStarList()[i];
        const auto& y = before.getStarList()[i];
        // Exact equality: the ASCII scene must carry the coordinates without loss.
        EXPECT_EQ(x.position.x, y.position.x);
        EXPECT_EQ(x.position.z, y.position.z);
        EXPECT_EQ(x.color.y, y.color.y);
        EXPECT_EQ(x.size, y.size);
    }
    EXPECT_EQ(after.getInputMesh(), "guide");
    EXPECT_EQ(after.getBBox().Max().x, before.getBBox().Max().x);
    EXPECT_EQ(text("getAttr " + n + ".color3;"), "0.10, 0.90, 0.30");
    EXPECT_EQ(text("getAttr " + n + ".density;"), "0.5");

    // A node renamed by the user keeps its name and its stars.
    ok("rename " + n + " myStars; file -force -save -type \"mayaAscii\"; file -force -new;");
    ok("file -force -open \"" + file + "\";");
    ASSERT_NE(node("myStars"), nullptr) << vl2test::slurp(file).substr(0, 3000);
    EXPECT_EQ(node("myStars")->geometry().getStarList().size(), before.getStarList().size());
    std::remove(file.c_str());
}

TEST_F(StarFieldNode, MalformedStoredStarListsAreRefusedWithAMessage) {
    std::string n = createField();
    // A valid one-star list that every malformed value below must leave in place.
    ok("setAttr " + n + ".starList -type \"StarFieldData\" \"m\" 1 1 2 3 1 1 1 1;");
    struct Case { const char* words; };
    // Each value is refused: a count far beyond the numbers given, one star short, a negative or
    // fractional count, nan or inf in a position, a count that is not a number, and no count at
    // all.
    for (const Case& c : {Case{"\"m\" 1000000000 1 2 3"},   // announces far more than it holds
                          Case{"\"m\" 2 1 2 3 1 1 1 1"},     // one star short
                          Case{"\"m\" -1"},
                          Case{"\"m\" 1.5 1 2 3 4 5 6 7"},
                          Case{"\"m\" 1 1 2 nan 1 1 1 1"},
                          Case{"\"m\" 1 1 2 inf 1 1 1 1"},
                          Case{"\"m\" x"},
                          Case{"\"m\""}}) {
        testing::internal::CaptureStderr();
        // run, not ok, because the command is expected to fail.
        auto r = run("setAttr " + n + ".starList -type \"StarFieldData\" " + c.words + ";");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok) << c.words;
        EXPECT_NE(r.error.find("StarFieldData value is malformed"), std::string::npos) << c.words << ": " << r.error;
        // Besides the command's error, a message with this prefix must reach stderr.
        EXPECT_NE(err.find("StarFieldData: "), std::string::npos) << err;
        ASSERT_EQ(node(n)->geometry().getStarList().size(), 1u) << c.words;
    }
    // A scene file holding such a list opens with a message and no crash.
    const std::string file = testing::TempDir() + "starfield_hostile.ma";
    {
        std::ofstream f(file);
        // .sl is the short name of starList; the count is the largest 32-bit unsigned value but
        // only three numbers follow.
        f << "//Maya ASCII 2008 scene\nrequires \"StarFieldNode\" \"1.0\";\n"
             "createNode transform -n \"t\";\ncreateNode StarFieldMayaObj -n \"s\" -p \"t\";\n"
             "\tsetAttr \".sl\" -type \"StarFieldData\" \"g\" 4294967295 0 0 0;\n";
    }
    // The open's own result is not checked; the test only needs a message and no crash.
    run("file -force -open \"" + file + "\";");
    EXPECT_NE(errors.find("malformed"), std::string::npos) << errors;
    std::remove(file.c_str());
}

// Uses the batching directly, without the host: sizes 2, 1, 2 make two batches, size 2 first with
// the first and third stars.
TEST_F(StarFieldNode, DrawingGroupsThePointsBySize) {
    StarField f;
    auto star = [](double x, double r, double size) {
        StarField::Star s;
        // Positions (x, 2x, 3x), so the star at x = 3 gives 3, 6, 9.
        s.position = Vec3(x, 2 * x, 3 * x);
        s.color = Vec3(r, 0.5, 0.25);
        s.size = size;
        return s;
    };
    f.addStar(star(1, 0.1, 2));
    f.addStar(star(2, 0.2, 1));
    f.addStar(star(3, 0.3, 2));
    std::vector<StarPointBatch> b = starPointBatches(f);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].pointSize, 2.0f);
    EXPECT_EQ(b[0].positions, (std::vector<float>{1, 2, 3, 3, 6, 9}));
    EXPECT_EQ(b[0].colors, (std::vector<float>{0.1f, 0.5f, 0.25f, 0.3f, 0.5f, 0.25f}));
    EXPECT_EQ(b[1].pointSize, 1.0f);
    EXPECT_EQ(b[1].positions, (std::vector<float>{2, 4, 6}));
    // An empty field gives no batches, and then the viewport draws nothing.
    EXPECT_TRUE(starPointBatches(StarField()).empty());
}

// A guide square seen from the top camera (orthographic, 30 units across,
// 600 x 450 pixels: 20 pixels a unit, the origin in the middle, +z down), the
// field moved by its transform and the guide hidden: each star is a square of
// its size in pixels, in its colour, in wireframe and shaded views; away
// from the stars only background.
TEST_F(StarFieldNode, SnapshotShowsEachStarInItsColourAndSize) {
    // A 16 × 16 guide centred on the origin in the y = 0 plane.
    makeGuide("guide", {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}}, {3, 3}, {0, 1, 2, 0, 2, 3}, 1.0f);
    // The transform moves the stars by (2, 0, -1), which the pixel formulas below take into
    // account.
    ok("createNode transform -n sky; setAttr sky.t 2 0 -1; createNode StarFieldMayaObj -n stars -p sky;");
    // Equal colour and size weights give each colour a quarter and each size a third of the stars.
    ok("setAttr stars.c1 -type \"string\" \"0.9, 0.6, 0.1\"; setAttr stars.c2 -type \"string\" \"0.1, 0.8, 0.3\";"
       "setAttr stars.c3 -type \"string\" \"0.2, 0.4, 1\"; setAttr stars.c4 -type \"string\" \"1, 0.2, 0.7\";"
       "setAttr stars.cw1 1; setAttr stars.cw2 1; setAttr stars.cw3 1; setAttr stars.cw4 1;"
       "setAttr stars.sw1 1; setAttr stars.sw2 1; setAttr stars.sw3 1; setAttr stars.density 0.15;");
    std::srand(17);
    // The guide is hidden and the selection cleared so that only the stars and the background
    // show.
    ok("setAttr stars.inputMesh -type \"string\" \"guide\"; setAttr guide.visibility 0; select -cl;");
    const std::vector<StarField::Star> stars = node("stars")->geometry().getStarList();
    ASSERT_GT(stars.size(), 20u);

    // A shaded view shows the stars just the same.
    for (const char* style : {"wireframe", "smooth"}) {
        SCOPED_TRACE(style);
        // A fresh directory per style, removed before the read result is checked so that a failed
        // read leaves nothing behind.
        char tmpl[] = "/tmp/vl2stars.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string file = std::string(tmpl) + "/stars.png";
        ok("viewSnapshot -camera top -width 600 -height 450 -displayStyle " + std::string(style) + " \"" + file +
           "\";");
        vl2test::RgbImage img;
        const bool read = vl2test::readPng(file, img);
        std::system(("rm -rf " + vl2test::shellQuote(tmpl)).c_str());
        ASSERT_TRUE(read);
        ASSERT_EQ(img.width, 600);
        ASSERT_EQ(img.height, 450);

        // A star at x = 0, z = 0 lands at column 340 and row 205.
        auto col = [](const StarField::Star& s) { return 300 + 20 * (s.position.x + 2); };
        auto row = [](const StarField::Star& s) { return 225 + 20 * (s.position.z - 1); };
        // 0.9 gives 229.5, rounded to 230.
        auto byte = [](double c) { return int(std::lround(c * 255)); };
        int checked = 0;
        std::map<double, int> sizesChecked;
        for (std::size_t i = 0; i < stars.size(); ++i) {
            const StarField::Star& s = stars[i];
            // Only stars with no other star near enough to share their pixels.
            bool alone = true;
            for (std::size_t j = 0; j < stars.size() && alone; ++j)
                alone = j == i || std::max(std::abs(col(stars[j]) - col(s)), std::abs(row(stars[j]) - row(s))) > 10;
            if (!alone) continue;
            SCOPED_TRACE("star " + std::to_string(i) + " size " + std::to_string(s.size));
            const int r = byte(s.color.x), g = byte(s.color.y), b = byte(s.color.z);
            EXPECT_TRUE(img.hasNear(col(s), row(s), r, g, b));
            const int x = int(col(s)), y = int(row(s));
            // A size-3 star must cover exactly 9 pixels of its colour in the window around it.
            EXPECT_EQ(img.count(x - 4, y - 4, x + 5, y + 5, r, g, b), int(s.size * s.size));
            ++checked;
            ++sizesChecked[s.size];
        }
        // At least ten isolated stars, and together they must cover all three sizes.
        EXPECT_GE(checked, 10);
        EXPECT_EQ(sizesChecked.size(), 3u) << "every star size seen";

        // The pixel inside the field farthest from every star shows the background.
        int bx = 0, by = 0;
        double best = -1;
        // A 3-pixel grid over the moved guide square: rows 45 to 365 for z -8 to 8, columns 180 to
        // 500 for x -8 to 8.
        for (int y = int(225 + 20 * -9); y < int(225 + 20 * 7); y += 3)
            for (int x = int(300 + 20 * -6); x < int(300 + 20 * 10); x += 3) {
                double nearest = 1e9;
                for (const StarField::Star& s : stars) nearest = std::min(nearest, std::hypot(col(s) - x, row(s) - y));
                if (nearest > best) best = nearest, bx = x, by = y;
            }
        // The chosen pixel must be more than 8 pixels from every star centre, beyond the reach of
        // any star's square.
        ASSERT_GT(best, 8);
        // The corner pixel at (5, 5) serves as the background colour.
        const std::uint8_t* bg = img.at(5, 5);
        EXPECT_TRUE(img.hasNear(bx, by, bg[0], bg[1], bg[2], 0, 0));
        for (const char* c : {"c1", "c2", "c3", "c4"}) {
            const std::string rgb = text(std::string("getAttr stars.") + c);
            double r = 0, g = 0, b = 0;
            // Colours are read back from their text form, two decimals after a comma and space.
            ASSERT_EQ(std::sscanf(rgb.c_str(), "%lf, %lf, %lf", &r, &g, &b), 3);
            // None of the four star colours may show at the chosen pixel.
            EXPECT_FALSE(img.hasNear(bx, by, byte(r), byte(g), byte(b), 3)) << c;
        }
    }
}

}  // namespace
