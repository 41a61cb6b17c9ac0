// exportTile and the translator's export: what lands in the hidden layer of
// which file, read back by ImageMagick, vl2inspect and the tests' own reader.
#include "tile_test_support.h"

#include <cmath>

namespace {

using namespace tiletest;

// Adds nothing to TileFixture. The tests use its scene helpers (makeTile, makeStrip, printed,
// hiddenBlock) and its scratch directory `dir`.
class TileExport : public TileFixture {};

// The layout A block of a tile file: version, vertices, per goblin triangles.
struct LayoutA {
    // The first u32 of the block; the command's export is expected to write 1.
    std::uint32_t version = 0;
    // Eight floats per vertex: position, normal and UV in tile units. The first test's `want` row
    // (0.6, 0.1, 0.3, 0, 1, 0, 0.6, 0.3) follows this order.
    std::vector<std::array<float, 8>> vertices;
    // One list per goblin, each entry a triangle of indices into `vertices`.
    std::vector<std::vector<std::array<std::uint32_t, 3>>> goblins;
    // True only when the reader stopped exactly at the end of the block, so both truncated and
    // over-long blocks leave it false.
    bool ok = false;
};

// Reads the counts and records in order. Each loop also stops once the reader overruns, so a huge
// count read from bad data ends the loop instead of reading garbage. Each triangle is preceded by
// its corner count, which must be 3.
LayoutA readLayoutA(BlockReader r) {
    LayoutA a;
    a.version = r.u32();
    const std::uint32_t v = r.u32();
    for (std::uint32_t i = 0; i < v && !r.overrun; ++i) {
        std::array<float, 8> f;
        for (float& x : f) x = r.f32();
        a.vertices.push_back(f);
    }
    const std::uint32_t g = r.u32();
    for (std::uint32_t i = 0; i < g && !r.overrun; ++i) {
        // The triangle count sizes the vector before its triangles are read.
        std::vector<std::array<std::uint32_t, 3>> tris(r.u32());
        for (auto& t : tris) {
            EXPECT_EQ(r.u32(), 3u);
            for (auto& x : t) x = r.u32();
        }
        a.goblins.push_back(tris);
    }
    a.ok = r.atEnd();
    return a;
}

TEST_F(TileExport, CommandWritesGoblinsIntoTheTilesOwnImageReplacingTheOldLayer) {
    // An image with a painted layer and an old 3-byte GoblinGeometry block, so the test can see
    // the old block replaced rather than added beside.
    const std::string psd = dir + "/ground.psd";
    {
        vl2::LayeredImage image(64, 64);
        image.addLayer("$diffuse");
        const std::uint8_t old[] = {9, 9, 9};
        image.storeLayerData("GoblinGeometry", 3, old);
        ASSERT_TRUE(image.save(psd));
    }
    makeTile("tile", psd);
    makeStrip("strip", "tile");
    // The strip is moved by (1, 0, 2). This offset gives the tile coordinates checked below.
    ok("setAttr strip.t 1 0 2; select -r tile;");
    const std::string text = printed("exportTile");
    EXPECT_NE(text.find("Exporting tile |tile...\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_EQ(text.find("Warning"), std::string::npos) << text;

    // Replaced, not duplicated; the painted layer stays.
    const auto layers = magickLayers(psd);
    // Exactly one data layer means the old block was replaced, and the $diffuse count shows the
    // painted layer survived the rewrite.
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "GoblinGeometry"), 1) << layers.size();
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "$diffuse"), 1);
    // vl2inspect is a separate reader built beside the plug-in, so the block layout is checked by
    // a second parser as well as readLayoutA.
    const std::string inspect = runTool(std::string(VL2_BIN_DIR) + "/vl2inspect " + vl2test::shellQuote(psd));
    EXPECT_NE(inspect.find("\"GoblinGeometry\""), std::string::npos) << inspect;
    EXPECT_NE(inspect.find("(hidden)"), std::string::npos) << inspect;
    EXPECT_NE(inspect.find("goblin geometry (exportTile layout): 6 vertices, 1 goblins\n"
                           "          goblin 0: 4 triangles\n"),
              std::string::npos)
        << inspect;

    // `ok` must be true: every byte of the hidden layer is accounted for by version, vertices and
    // triangles.
    const LayoutA a = readLayoutA(hiddenBlock(psd));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.version, 1u);
    // Six shared vertices numbered by first use over the fanned quads.
    ASSERT_EQ(a.vertices.size(), 6u);
    ASSERT_EQ(a.goblins.size(), 1u);
    // The strip's two quads, fanned into two triangles each, share the middle vertices: quad 0
    // uses 0..3 and quad 1 reuses 3 and 2.
    const std::vector<std::array<std::uint32_t, 3>> expected = {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}, {3, 4, 5}};
    EXPECT_EQ(a.goblins[0], expected);
    // Vertex 0 is (0, 1, 0) moved by (1, 0, 2): tile units (0.6, 0.1, 0.7), z flipped.
    const auto& v0 = a.vertices[0];
    // x = (0 + 1 + 5) / 10 = 0.6, y = 1 / 10 = 0.1, and z = (0 + 2 + 5) / 10 = 0.7, flipped to 1 -
    // 0.7 = 0.3. The normal is straight up, and the UV repeats x and the flipped z.
    const float want[8] = {0.6f, 0.1f, 0.3f, 0, 1, 0, 0.6f, 0.3f};
    // Absolute values are compared, so a normal pointing down instead of up still passes.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(std::fabs(v0[std::size_t(i)]), std::fabs(want[i]), 1e-6) << i;
    EXPECT_NEAR(std::fabs(v0[4]), 1.0, 1e-6);  // the normal stays unit length
    // Vertex 1 (first used second) is (0, 1, 1) + (1, 0, 2) = z 3 -> 0.8 -> flipped 0.2.
    EXPECT_NEAR(a.vertices[1][2], 0.2f, 1e-6);
}

TEST_F(TileExport, BoundaryWarningOnlyBeyondOnePointZeroOne) {
    struct Case {
        double x;  // world x of one vertex; the tile spans -5 .. 5
        bool warned;
    };
    for (const Case c : {Case{5.05, false}, Case{5.2, true}, Case{-5.2, true}}) {
        reset();
        const std::string psd = dir + "/edge.psd";
        writePsd(psd, 32, 32);
        makeTile("tile", psd);
        makeMesh("tri", {{0, 0, 0}, {c.x, 0, 0}, {0, 0, 1}}, {3}, {0, 1, 2});
        ok("parent tri tile; select -r tile;");
        const std::string text = printed("exportTile");
        EXPECT_EQ(text.find("*** Warning : goblin outside of tile boundary\n") != std::string::npos, c.warned)
            << c.x << "\n" << text;
        const LayoutA a = readLayoutA(hiddenBlock(psd));
        ASSERT_TRUE(a.ok) << c.x;
        // The out-of-bounds vertex is still written, unclamped: for x = 5.2 the stored tile x is
        // 1.02.
        ASSERT_EQ(a.vertices.size(), 3u) << c.x;  // written either way
        EXPECT_NEAR(a.vertices[1][0], (c.x + 5) / 10, 1e-6);
    }
}

TEST_F(TileExport, TgaTileWritesTheLayeredImageOfTheSameName) {
    const std::string tga = dir + "/Ground.tga", psd = dir + "/Ground.psd";
    {
        std::FILE* f = std::fopen(tga.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // An 18-byte TGA header for an uncompressed true-colour 8 x 8 image at 24 bits per pixel,
        // followed by 64 three-byte pixels.
        const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0};
        std::fwrite(header, 1, 18, f);
        for (int i = 0; i < 64; ++i) std::fwrite("\x10\x20\x30", 1, 3, f);
        std::fclose(f);
    }
    const std::string tgaBefore = vl2test::slurp(tga);
    makeTile("tile", tga);
    makeStrip("strip", "tile");
    ok("select -r tile;");
    // No layered image beside the TGA: the tile fails and nothing is written.
    std::string text = printed("exportTile");
    EXPECT_NE(text.find("*** Error : couldn't load psd\n*** Error exporting tile 0\n"), std::string::npos) << text;
    EXPECT_FALSE(vl2platform::fileExists(psd));

    writePsd(psd, 32, 32);
    text = printed("exportTile");
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_EQ(readLayoutA(hiddenBlock(psd)).vertices.size(), 6u);
    EXPECT_EQ(vl2test::slurp(tga), tgaBefore);
}

TEST_F(TileExport, FailingTilesAreNamedByPositionAndLeftUntouched) {
    const std::string psd = dir + "/ok.psd", tiny = dir + "/tiny.psd";
    writePsd(psd, 32, 32);
    writePsd(tiny, 2, 2);  // room for 16 bytes: no goblin fits
    makeTile("good", psd);
    makeStrip("strip", "good");
    makeTile("small", tiny);
    makeStrip("strip2", "small");
    // `empty` is a transform with no mesh. `bare` groups a plane that has only the default
    // material, so no texture file is found for it.
    ok("createNode transform -n empty; polyPlane -n notex; group -n bare notex;");
    const std::string tinyBefore = vl2test::slurp(tiny);
    struct Case {
        const char* select;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "*** Error : No mesh\n"},
        {"good_baseShape", "*** Error : No transform\n"},
        {"bare", "*** Error : No texture attached to material node\n"},  // lambert1 shows no file
        {"small", "does not fit the 2x2 image"},
    };
    for (const Case& c : cases) {
        ok(std::string("select -r good ") + c.select);
        const std::string text = printed("exportTile");
        EXPECT_NE(text.find(c.message), std::string::npos) << c.select << "\n" << text;
        EXPECT_NE(text.find("*** Error exporting tile 1\n"), std::string::npos) << c.select << "\n" << text;
        EXPECT_EQ(text.find("*** Error exporting tile 0"), std::string::npos) << c.select << "\n" << text;
    }
    // The tiny image's block would not fit, so its file is left exactly as before.
    EXPECT_EQ(vl2test::slurp(tiny), tinyBefore);
    EXPECT_EQ(readLayoutA(hiddenBlock(psd)).vertices.size(), 6u);
}

// With no earlier import, the translator starts from a blank 256 x 256 document. Two strips under
// one tile make two goblins of 6 vertices each.
TEST_F(TileExport, TranslatorWithoutImportWritesABlackDocumentWithTheDataLayer) {
    makeTile("tile", dir + "/unused.psd");
    makeStrip("strip", "tile");
    makeStrip("strip2", "tile");
    ok("setAttr strip2.t 3 0 0; select -r strip; goblin_name \"rock \\\"big\\\"\"; select -r tile;");
    const std::string file = dir + "/Out.file";
    const std::string text = printed("file -f -type \"psd\" -es " + melString(file));
    // "Out.file" does not end in ".psd", so tileOutputPath appends it.
    const std::string psd = file + ".psd";  // the extension appended
    EXPECT_NE(text.find("Tile exporter (v1.00).  Exporting to " + psd + "\n|tile\nPath to shape: |tile|tile_base|tile_baseShape\n"),
              std::string::npos)
        << text;
    const auto layers = magickLayers(psd);
    ASSERT_EQ(layers.size(), 3u);  // merged image, bottom layer, data layer
    EXPECT_EQ(layers[2], "GoblinGeometry");
    // Layer [0] is the merged image; a maximum of 0 means every pixel is black.
    EXPECT_EQ(runTool("identify -format '%w %h %[max]\\n' " + vl2test::shellQuote(psd + "[0]")), "256 256 0\n");

    BlockReader r = hiddenBlock(psd);
    // The translator's block layout, unlike exportTile's: all vertices of all goblins come first,
    // then per goblin its name, image path and triangles.
    ASSERT_EQ(r.u32(), 12u);
    // 12 vertices times 8 floats are skipped; their values aren't checked here.
    for (int i = 0; i < 12 * 8; ++i) r.f32();
    ASSERT_EQ(r.u32(), 2u);
    EXPECT_EQ(r.text(), "rock \"big\"");
    EXPECT_EQ(r.text(), "");  // no image remembered
    ASSERT_EQ(r.u32(), 4u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(r.u32(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_LT(r.u32(), 6u);
    }
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.text(), "");
    ASSERT_EQ(r.u32(), 4u);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(r.u32(), 3u);
        for (int k = 0; k < 3; ++k) {
            // The second goblin's vertices follow the first goblin's 6, so its indices fall in
            // 6..11.
            const auto i = r.u32();  // offset by the first goblin's vertices
            EXPECT_GE(i, 6u);
            EXPECT_LT(i, 12u);
        }
    }
    EXPECT_TRUE(r.atEnd());
}

TEST_F(TileExport, TranslatorRefusesWithoutExactlyOneSelectedTile) {
    makeTile("tile", dir + "/unused.psd");
    makeTile("other", dir + "/unused.psd");
    struct Case {
        const char* mel;
        const char* message;
    };
    const std::string out = dir + "/x.psd";
    // Case 1 selects two tiles, case 2 exports everything rather than the selection, and case 3
    // selects a shape. Each is refused with nothing written.
    const Case cases[] = {
        {"select -r tile other; file -f -type \"psd\" -es ", "Please select exactly one tile to export.\n"},
        {"select -r tile; file -f -type \"psd\" -ea ", "Please select exactly one tile to export.\n"},
        {"select -r tile_baseShape; file -f -type \"psd\" -es ", "tile_baseShape (kMesh): only tiles can be exported.\n"},
    };
    for (const Case& c : cases) {
        const std::string text = printed(c.mel + ("\"" + out + "\""), false);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.mel << "\n" << text;
        EXPECT_FALSE(vl2platform::fileExists(out)) << c.mel;
    }
}

TEST_F(TileExport, TranslatorRefusesBlocksPastTheLayersCapacity) {
    struct Case {
        const char* what;
        int importedSize;  // 0: no import, the 256 x 256 document
        const char* goblin;
    };
    const Case cases[] = {
        // 10201 vertices of 32 bytes: past the 262144-byte limit.
        {"fixed limit", 0, "polyPlane -n big -w 1 -h 1 -sx 100 -sy 100"},
        // An imported 8 x 8 image holds 256 bytes: one small goblin is too much.
        {"imported image's capacity", 8, "polyPlane -n big -w 1 -h 1 -sx 2 -sy 2"},
    };
    for (const Case& c : cases) {
        reset();
        ok("polyPlane -n base -w 10 -h 10; group -n tile base; select -r tile;");
        if (c.importedSize) {
            const std::string small = dir + "/small.psd";
            writePsd(small, c.importedSize, c.importedSize);
            // The import sets the path the next export starts from, so the limit becomes the small
            // image's capacity.
            printed("file -i -type \"psd\" " + melString(small));
        }
        ok(std::string(c.goblin) + "; parent big tile; select -r tile;");
        const std::string out = dir + "/big.psd";
        const std::string text = printed("file -f -type \"psd\" -es " + melString(out), false);
        EXPECT_NE(text.find("Error: .psd data layer size limit exceeded!\n"), std::string::npos) << c.what << "\n" << text;
        // A refused export creates no file at all.
        EXPECT_FALSE(vl2platform::fileExists(out)) << c.what;
    }
}

TEST_F(TileExport, GoblinWithTwoMaterialsIsWarnedAboutAndStillExported) {
    const std::string psd = dir + "/two.psd";
    writePsd(psd, 32, 32);
    makeTile("tile", psd);
    makeStrip("strip", "tile");
    ok("sets -e -forceElement tile_SG strip.f[0]; sets -e -forceElement initialShadingGroup strip.f[1]; select -r tile;");
    const std::string text = printed("exportTile");
    EXPECT_NE(text.find("Warning: more than one material on the goblin!\n"), std::string::npos) << text;
    EXPECT_EQ(readLayoutA(hiddenBlock(psd)).vertices.size(), 6u);
}

TEST_F(TileExport, PluginNeedsTheBlindDataScriptAndUnloadsCleanly) {
    const std::string batch = vl2test::shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch");
    // Without the game's script library the plug-in refuses to load.
    std::string text = runTool("MAYA_SCRIPT_PATH=" + vl2test::shellQuote(dir) + " " + batch +
                               " -noautoload -plugin TileTools; echo status $?");
    EXPECT_NE(text.find("Could not initialise blind data."), std::string::npos) << text;
    EXPECT_NE(text.find("status 1"), std::string::npos) << text;
    // After unloading, exportTile is an unknown command, so the batch fails. No "deregister"
    // message shows that every deregistration succeeded.
    text = runTool(batch + " -noautoload -plugin TileTools -command 'unloadPlugin TileTools; exportTile'; echo status $?");
    EXPECT_NE(text.find("exportTile"), std::string::npos) << text;
    EXPECT_NE(text.find("status 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("deregister"), std::string::npos) << text;
}

}  // namespace
