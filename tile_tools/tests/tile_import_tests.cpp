// The translator's import: material, the tile's remembered file, goblins
// rebuilt from the hidden layer; the round trip from export; damaged blocks.
#include "tile_test_support.h"

#include <maya/MFnDagNode.h>

#include <cmath>
#include <map>

namespace {

using namespace tiletest;

// Import tests on a bare selected tile. The translator's import acts on the selected tile and adds
// rebuilt goblins as its children.
class TileImport : public TileFixture {
protected:
    // A bare tile (base plane only) selected for import.
    void freshTile(const std::string& tile) {
        // A single-face 10 x 10 base plane grouped under `tile`, so the tile starts with exactly
        // one child.
        ok("polyPlane -n " + tile + "_base -w 10 -h 10 -sx 1 -sy 1; group -n " + tile + " " + tile + "_base; select -r " +
           tile + ";");
    }
    // `expectOk` is passed on to printed for imports that are meant to fail.
    std::string import(const std::string& psd, bool expectOk = true) {
        return printed("file -i -type \"psd\" " + melString(psd), expectOk);
    }
    // A layered image whose hidden layer holds `block` as it stands.
    std::string psdWithBlock(const std::string& name, const std::vector<std::uint8_t>& block) {
        const std::string path = dir + "/" + name;
        vl2::LayeredImage image(64, 64);
        image.addLayer("$diffuse");
        EXPECT_TRUE(image.storeLayerData("GoblinGeometry", std::uint32_t(block.size()), block.data()));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The base plane counts as one child, so any value above 1 means goblins were added.
    static int childCount(const std::string& node) {
        MSelectionList list;
        MObject o;
        list.add(node.c_str());
        list.getDependNode(0, o);
        return int(MFnDagNode(o).childCount());
    }
    // Each face's vertex ids in order, used to compare rebuilt triangles with the expected local
    // numbering.
    static std::vector<std::vector<int>> polygons(const std::string& node) {
        MSelectionList list;
        MDagPath path;
        std::vector<std::vector<int>> out;
        list.add(node.c_str());
        list.getDagPath(0, path);
        MFnMesh fn(path);
        for (int f = 0; f < fn.numPolygons(); ++f) {
            MIntArray v;
            fn.getPolygonVertices(f, v);
            out.emplace_back(v.begin(), v.end());
        }
        return out;
    }
    // Returns -1 when the MEL fails, so a failed query can't pass as a count of zero.
    int count(const std::string& mel) {
        const auto r = run(mel);
        return r.ok ? int(r.value.asStringArray().size()) : -1;
    }
};

TEST_F(TileImport, FileWithoutGoblinLayerGivesMaterialAndLockedName) {
    const std::string psd = dir + "/plain.psd";
    writePsd(psd, 16, 16);
    freshTile("tile");
    const std::string text = import(psd);
    EXPECT_NE(text.find("---------- Tile importer (v1.00) ----------\nTile: |tile\nCreating texture node...\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Warning: no GoblinGeometry layer found.\n"), std::string::npos) << text;
    EXPECT_EQ(getString("tile_baseShape.psdFileName"), psd);
    // "-l" asks for the lock state; "1" means the import locked the attribute after setting it.
    EXPECT_EQ(getString("-l tile_baseShape.psdFileName"), "1");
    // The base shows the file through a Lambert fed by the library's texture node.
    const auto sg = run("listConnections -type shadingEngine tile_baseShape");
    ASSERT_TRUE(sg.ok);
    ASSERT_EQ(sg.value.asStringArray().size(), 1u);
    const std::string group = sg.value.asStringArray()[0];
    const auto mat = run("listConnections " + group + ".surfaceShader");
    ASSERT_EQ(mat.value.asStringArray().size(), 1u);
    const auto tex = run("listConnections " + mat.value.asStringArray()[0] + ".color");
    ASSERT_EQ(tex.value.asStringArray().size(), 1u);
    const std::string texture = tex.value.asStringArray()[0];
    EXPECT_EQ(vl2test::show(run("nodeType " + texture).value), "PSDTextureNode");
    EXPECT_EQ(getString(texture + ".fileTextureName"), psd);
    EXPECT_EQ(getString(texture + ".resolution"), "256");
    // Without a data layer no goblin is rebuilt; only the base plane remains under the tile.
    EXPECT_EQ(childCount("tile"), 1);
}

TEST_F(TileImport, SecondImportReusesTheLambertAndRelocksTheName) {
    // A path with a quote and a semicolon reaches the attribute intact.
    const std::string first = dir + "/a\"b; c.psd", second = dir + "/second.psd";
    writePsd(first, 16, 16);
    writePsd(second, 16, 16);
    freshTile("tile");
    import(first);
    const int lamberts = count("ls -type lambert");
    const int textures = count("ls -type PSDTextureNode");
    import(first);
    EXPECT_EQ(count("ls -type lambert"), lamberts);
    EXPECT_EQ(count("ls -type PSDTextureNode"), textures);
    EXPECT_EQ(getString("tile_baseShape.psdFileName"), first);
    import(second);
    EXPECT_EQ(count("ls -type lambert"), lamberts + 1);
    EXPECT_EQ(getString("tile_baseShape.psdFileName"), second);
    EXPECT_EQ(getString("-l tile_baseShape.psdFileName"), "1");
    // Locked in between: a plain setAttr is refused.
    EXPECT_FALSE(run("setAttr -type \"string\" tile_baseShape.psdFileName \"x\"").ok);
}

// 300 vertices force indices of 256 and above, so indices stored or read in fewer than two bytes
// would show up as wrong vertices.
TEST_F(TileImport, SharedVerticesByFirstUseAndIndicesAbove255) {
    BlockWriter w;
    w.u32(300);
    for (int i = 0; i < 300; ++i) {
        // Vertex i at tile (i / 300, 0.5, 0.25), normal up, uv (x, z).
        const float x = float(i) / 300;
        w.f32(x).f32(0.5f).f32(0.25f).f32(0).f32(1).f32(0).f32(x).f32(0.25f);
    }
    // One goblin, "pebble", with an empty image path and 2 triangles. Each triangle below is its
    // corner count 3 followed by three indices.
    w.u32(1).text("pebble").text("").u32(2);
    w.u32(3).u32(299).u32(256).u32(5);
    w.u32(3).u32(5).u32(256).u32(7);
    const std::string psd = psdWithBlock("far.psd", w.bytes);
    freshTile("tile");
    const std::string text = import(psd);
    // 4 distinct vertices and 2 triangles, per the message.
    EXPECT_NE(text.find("Create: 4 2 \t"), std::string::npos) << text;
    ASSERT_EQ(childCount("tile"), 2);
    const auto shapes = run("listRelatives -ad -type mesh tile");
    std::string goblin;
    for (const auto& s : shapes.value.asStringArray())
        if (s != "tile_baseShape") goblin = s;
    ASSERT_FALSE(goblin.empty());
    EXPECT_EQ(getString(goblin + ".goblinName"), "pebble");
    // Local numbers in order of first use: 299, 256, 5, 7; tile x back to -5 .. 5.
    const auto pts = meshPoints(goblin, MSpace::kObject);
    ASSERT_EQ(pts.size(), 4u);
    // Local numbers follow first use: 299 becomes 0, 256 becomes 1, 5 becomes 2 and 7 becomes 3.
    const int order[] = {299, 256, 5, 7};
    for (int k = 0; k < 4; ++k) {
        // Tile x back to object space: 299 / 300 * 10 - 5 ≈ 4.967. Stored z 0.25 gives 0.25 * 10 -
        // 5 = -2.5.
        EXPECT_NEAR(pts[std::size_t(k)].x, order[k] / 300.0 * 10 - 5, 1e-4) << k;
        EXPECT_NEAR(pts[std::size_t(k)].z, 0.25 * 10 - 5, 1e-4) << k;
    }
    // UVs as stored with v negated; normals as stored.
    MSelectionList list;
    MDagPath path;
    list.add(goblin.c_str());
    list.getDagPath(0, path);
    MFnMesh fn(path);
    float u = 0, v = 0;
    ASSERT_TRUE(bool(fn.getPolygonUV(0, 0, u, v)));
    EXPECT_NEAR(u, 299 / 300.0, 1e-6);
    // The stored v of 0.25 comes back as -0.25.
    EXPECT_NEAR(v, -0.25, 1e-6);
    MVector n;
    fn.getFaceVertexNormal(0, 0, n);
    EXPECT_NEAR(n.y, 1.0, 1e-6);
    // Triangles (299, 256, 5) and (5, 256, 7) in local numbers.
    const std::vector<std::vector<int>> want = {{0, 1, 2}, {2, 1, 3}};
    EXPECT_EQ(polygons(goblin), want);
}

// A goblin stored before any import has no image path: it joins the tile's
// own shading group instead of none; one with a path shows its own file.
TEST_F(TileImport, GoblinWithoutImagePathTakesTheTilesMaterial) {
    const std::string own = dir + "/own.psd";
    writePsd(own, 16, 16);
    BlockWriter w;
    w.u32(3);
    for (int i = 0; i < 3; ++i) w.f32(0.1f * float(i)).f32(0.5f).f32(0.2f).f32(0).f32(1).f32(0).f32(0).f32(0);
    w.u32(2);
    // "bare" has an empty image path; "dressed" below names its own file. The two winding orders
    // differ but use the same three vertices.
    w.text("bare").text("").u32(1).u32(3).u32(0).u32(1).u32(2);
    w.text("dressed").text(own).u32(1).u32(3).u32(2).u32(1).u32(0);
    const std::string psd = psdWithBlock("goblins.psd", w.bytes);
    freshTile("tile");
    import(psd);
    auto groupOf = [&](const std::string& shape) {
        const auto sg = run("listConnections -type shadingEngine " + shape);
        return sg.ok && sg.value.asStringArray().size() == 1 ? std::string(sg.value.asStringArray()[0]) : std::string();
    };
    auto imageOf = [&](const std::string& group) {
        const auto mat = run("listConnections " + group + ".surfaceShader");
        if (!mat.ok || mat.value.asStringArray().empty()) return std::string();
        const auto tex = run("listConnections " + std::string(mat.value.asStringArray()[0]) + ".color");
        if (!tex.ok || tex.value.asStringArray().empty()) return std::string();
        return getString(std::string(tex.value.asStringArray()[0]) + ".fileTextureName");
    };
    const std::string tileGroup = groupOf("tile_baseShape");
    ASSERT_FALSE(tileGroup.empty());
    // The tile's own material shows the imported block's file itself.
    EXPECT_EQ(imageOf(tileGroup), psd);
    struct Case {
        const char* goblin;
        std::string image;
    } cases[] = {{"bare", psd}, {"dressed", own}};
    std::map<std::string, std::string> byName;
    for (const auto& s : run("listRelatives -ad -f -type mesh tile").value.asStringArray())
        if (std::string(s) != "|tile|tile_base|tile_baseShape") byName[getString(std::string(s) + ".goblinName")] = s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goblin);
        ASSERT_EQ(byName.count(c.goblin), 1u);
        const std::string group = groupOf(byName[c.goblin]);
        ASSERT_FALSE(group.empty()) << "in no shading group";
        EXPECT_EQ(imageOf(group), c.image);
    }
    // The bare goblin is in the tile's very shading group, not a copy showing the same file.
    EXPECT_EQ(groupOf(byName["bare"]), tileGroup);
}

// Each case must fail with nothing added: no goblin, no texture node and no psdFileName attribute.
// The whole block must therefore be checked before the scene is touched.
TEST_F(TileImport, DamagedBlocksAreRefusedBeforeTheSceneChanges) {
    auto vertices = [](BlockWriter& w, std::uint32_t n) -> BlockWriter& {
        w.u32(n);
        for (std::uint32_t i = 0; i < n * 8; ++i) w.f32(0.5f);
        return w;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        const char* message;
    };
    std::vector<Case> cases;
    {
        BlockWriter w;
        // 1000 vertices are claimed, but only 4 bytes follow.
        w.u32(1000).f32(0);
        cases.push_back({"vertex count past the data", w.bytes, "corrupt goblin geometry data!  (Processed"});
    }
    {
        BlockWriter w;
        // The goblin count is far larger than the data that follows it.
        vertices(w, 3).u32(0x10000000);
        cases.push_back({"goblin count past the data", w.bytes, "corrupt goblin geometry data!"});
    }
    {
        BlockWriter w;
        vertices(w, 3).u32(1).text("a").text("").u32(1).u32(3).u32(0).u32(1).u32(3);
        cases.push_back({"index past the vertices", w.bytes, "vertex index 3 past the 3 vertices"});
    }
    {
        BlockWriter w;
        // The name's length prefix claims 0xffffffff bytes.
        vertices(w, 3).u32(1).u32(0xffffffffu).u32(0).u32(0).u32(0);
        cases.push_back({"name length past the data", w.bytes, "name runs past the data"});
    }
    {
        BlockWriter w;
        // The first goblin is complete; the second claims 0x40000000 triangles with no data behind
        // them.
        vertices(w, 3).u32(2).text("ok").text("").u32(1).u32(3).u32(0).u32(1).u32(2).text("b").text("").u32(
            0x40000000);
        cases.push_back({"second goblin truncated", w.bytes, "triangle count"});
    }
    {
        BlockWriter w;
        // One stray u32 follows a complete block. Text is a u32 length plus bytes, so the block is
        // 4 + 96 + 4 + 5 + 4 + 4 + 16 = 133 bytes, plus 4 trailing makes 137.
        vertices(w, 3).u32(1).text("a").text("").u32(1).u32(3).u32(0).u32(1).u32(2).u32(7);
        cases.push_back({"bytes left over", w.bytes, "(Processed 133 of 137.)"});
    }
    {
        BlockWriter w;
        // Zero vertices and zero goblins: a well-formed block that is still refused.
        w.u32(0).u32(0);
        cases.push_back({"no vertices", w.bytes, "Error: zero vertex size?!?\n"});
    }
    for (const Case& c : cases) {
        reset();
        const std::string psd = psdWithBlock("bad.psd", c.block);
        freshTile("tile");
        const std::string text = import(psd, false);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(childCount("tile"), 1) << c.what;  // no goblin, not even half of one
        EXPECT_EQ(count("ls -type PSDTextureNode"), 0) << c.what;
        // The attribute doesn't exist afterwards, so even the tile's file name was not recorded.
        EXPECT_FALSE(run("getAttr tile_baseShape.psdFileName").ok) << c.what;
    }
}

TEST_F(TileImport, RoundTripRestoresGoblins) {
    const std::string painted = dir + "/painted.psd";
    writePsd(painted, 64, 64);
    // Import once so the export starts from the painted file and remembers it.
    freshTile("tile");
    import(painted);
    makeStrip("strip", "tile");
    // A unit cube of 8 vertices and 6 quads, which export as 12 triangles.
    makeMesh("cube", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
             {4, 4, 4, 4, 4, 4}, {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 1, 2, 6, 5, 0, 4, 7, 3});
    ok("parent cube tile; setAttr strip.t 1 0 2; setAttr cube.t -3 0.5 -2; setAttr cube.s 0.5 2 0.5;"
       "select -r strip; goblin_name \"ledge\"; select -r cube; goblin_name \"crate\"; select -r tile;");
    // World positions are taken before export, when strip and cube still have their transforms, to
    // compare with the rebuilt goblins.
    const auto stripWorld = meshPoints("strip", MSpace::kWorld), cubeWorld = meshPoints("cube", MSpace::kWorld);
    const std::string out = dir + "/round.psd";
    printed("file -f -type \"psd\" -es \"" + out + "\"");
    const auto layers = magickLayers(out);
    // The painted layer in the output shows the export built on the imported file instead of a
    // blank document.
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "$diffuse"), 1);  // started from the import
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "GoblinGeometry"), 1);

    // A new scene and a new tile, so only the file carries the goblins across.
    reset();
    freshTile("fresh");
    const std::string text = import(out);
    EXPECT_EQ(text.find("Error:"), std::string::npos) << text;
    struct Want {
        const char* name;
        const std::vector<MPoint>* world;
        int triangles;
    };
    const auto shapes = run("listRelatives -ad -type mesh fresh").value.asStringArray();
    int matched = 0;
    for (const Want& w : {Want{"ledge", &stripWorld, 4}, Want{"crate", &cubeWorld, 12}}) {
        for (const std::string& s : shapes) {
            if (getString(s + ".goblinName") != w.name) continue;
            ++matched;
            const auto pts = meshPoints(s, MSpace::kObject);
            // Corners unique by position and normal: a cube keeps 24, the strip 6.
            EXPECT_EQ(pts.size(), std::string(w.name) == "ledge" ? 6u : 24u) << w.name;
            for (const MPoint& p : pts) {
                double best = 1e9;
                // Each rebuilt point, in the goblin's object space, must lie on some original
                // world point, since the transforms were baked into the stored positions.
                for (const MPoint& q : *w.world) best = std::min(best, p.distanceTo(q));
                EXPECT_LT(best, 1e-5) << w.name;
            }
            EXPECT_EQ(int(polygons(s).size()), w.triangles) << w.name;
            // The goblin shows the file the export started from.
            const auto sg = run("listConnections -type shadingEngine " + s).value.asStringArray();
            ASSERT_EQ(sg.size(), 1u) << w.name;
            const auto mat = run("listConnections " + sg[0] + ".surfaceShader").value.asStringArray();
            ASSERT_EQ(mat.size(), 1u);
            const auto tex = run("listConnections " + mat[0] + ".color").value.asStringArray();
            ASSERT_EQ(tex.size(), 1u);
            // Both goblins show painted.psd, the image path the export wrote for each goblin.
            EXPECT_EQ(getString(tex[0] + ".fileTextureName"), painted) << w.name;
        }
    }
    EXPECT_EQ(matched, 2) << text;
}

}  // namespace
