// goblin_name and goblin_uv on small scenes; UVs compared with the ground's
// own mapping u = (x + 5) / 10, v = (z + 5) / 10.
#include "tile_test_support.h"

#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include <algorithm>

namespace {

using namespace tiletest;

class GoblinCommands : public TileFixture {
protected:
    // A 10 x 10 ground quad at height `y` with the mapping above (or a constant u).
    void ground(const std::string& name, double y, float constantU = -1) {
        auto uv = [&](double x, double z) {
            return std::array<float, 2>{constantU >= 0 ? constantU : float((x + 5) / 10), float((z + 5) / 10)};
        };
        makeMesh(name, {{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}}, {4}, {0, 3, 2, 1},
                 {uv(-5, -5), uv(5, -5), uv(5, 5), uv(-5, 5)});
    }
    // A small two-quad goblin named `goblinName` standing at (x, 1, z).
    void goblin(const std::string& name, double x, double z) {
        makeMesh(name, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {4, 4},
                 {0, 3, 4, 1, 1, 4, 5, 2});
        ok("setAttr " + name + ".t " + std::to_string(x) + " 1 " + std::to_string(z) + "; select -r " + name +
           "; goblin_name \"" + name + "\";");
    }
    // Each vertex's UV (through the corners that use it), checked against the
    // mapping. A mesh that had more UVs than vertices keeps the unused rest.
    void expectProjected(const std::string& name, const char* why, bool onlyVertexUVs = true) {
        MSelectionList list;
        MDagPath path;
        ASSERT_TRUE(bool(list.add(name.c_str())));
        list.getDagPath(0, path);
        MFnMesh fn(path);
        if (onlyVertexUVs) EXPECT_EQ(fn.numUVs(), fn.numVertices()) << why;
        else EXPECT_GE(fn.numUVs(), fn.numVertices()) << why;
        for (int f = 0; f < fn.numPolygons(); ++f) {
            MIntArray verts;
            fn.getPolygonVertices(f, verts);
            for (unsigned k = 0; k < verts.length(); ++k) {
                int id = -1;
                fn.getPolygonUVid(f, int(k), id);
                EXPECT_EQ(id, verts[k]) << why;  // shared vertices share their UV
                MPoint p;
                fn.getPoint(verts[k], p, MSpace::kWorld);
                float u = 0, v = 0;
                fn.getUV(id, u, v);
                EXPECT_NEAR(u, (p.x + 5) / 10, 1e-5) << why << " vertex " << verts[k];
                EXPECT_NEAR(v, (p.z + 5) / 10, 1e-5) << why << " vertex " << verts[k];
            }
        }
    }
    bool hasUVs(const std::string& name) {
        MSelectionList list;
        MDagPath path;
        list.add(name.c_str());
        list.getDagPath(0, path);
        return MFnMesh(path).numUVs() > 0;
    }
};

TEST_F(GoblinCommands, NameTagsAndClearsMeshesUnderTheSelection) {
    makeMesh("a", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {3}, {0, 1, 2});
    makeMesh("b", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {3}, {0, 1, 2});
    ok("group -n g a b; select -r g;");
    std::string text = printed("goblin_name \"rock\"");
    EXPECT_NE(text.find("---------- begin goblin_name (v1.0) ----------\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Found 2 meshes:\n"), std::string::npos) << text;
    const std::string shapeA = run("listRelatives -s a").value.asStringArray().at(0);
    EXPECT_EQ(getString(shapeA + ".goblinName"), "rock");
    EXPECT_EQ(getString(shapeA + ".lockUVs"), "0");
    ok("setAttr " + shapeA + ".lockUVs 1");
    // Without an argument: names cleared (listed with the old name) and UVs unlocked.
    text = printed("goblin_name");
    EXPECT_NE(text.find("   kMesh   \t" + shapeA + "   \trock\n"), std::string::npos) << text;
    EXPECT_EQ(getString(shapeA + ".goblinName"), "");
    EXPECT_EQ(getString(shapeA + ".lockUVs"), "0");
}

TEST_F(GoblinCommands, UvFromTheGroundBeneathLockedSkippedCollisionIgnored) {
    ground("floor", 0);
    ground("collision_floor", 0.9f, 0.95f);  // nearer, but never ground
    goblin("g1", 1, -2);
    goblin("g2", -3, 2);
    ok("setAttr g2Shape.lockUVs 1;");  // goblin_name cleared it; set it again
    ok("group -n Root g1 g2; select -cl;");
    const std::string text = printed("goblin_uv");
    EXPECT_NE(text.find("---------- begin goblin_uv (v1.1) ----------\nSearching for goblins...\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Found goblins (2 meshes):\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Found UVed geometry (1 meshes):\n"), std::string::npos) << text;
    EXPECT_NE(text.find("locked; skipped.\n"), std::string::npos) << text;
    expectProjected("g1", "unlocked goblin");
    EXPECT_FALSE(hasUVs("g2"));
}

TEST_F(GoblinCommands, UvRootsAndGroundByArgumentsAndSelection) {
    struct Case {
        const char* setup;   // selection before the command
        const char* command;
        bool g1, g2;         // projected?
    };
    const Case cases[] = {
        // -s: all but the last selected are roots, the last is the ground.
        {"select -r g1 g2 floor", "goblin_uv -s", true, true},
        // -s with nothing selected: looks for a node named "-s".
        {"select -cl", "goblin_uv -s", false, false},
        // One name with a selection: the selection wins.
        {"select -r g2", "goblin_uv g1", false, true},
        // Two names: the selection is ignored, the ground searched under the second.
        {"select -r g2", "goblin_uv g1 floor", true, false},
        // A misspelt root changes nothing.
        {"select -cl", "goblin_uv noSuchRoot", false, false},
    };
    for (const Case& c : cases) {
        reset();
        ground("floor", 0);
        goblin("g1", 1, -2);
        goblin("g2", -3, 2);
        ok(c.setup);
        printed(c.command);
        if (c.g1)
            expectProjected("g1", c.command);
        else
            EXPECT_FALSE(hasUVs("g1")) << c.setup << "; " << c.command;
        if (c.g2)
            expectProjected("g2", c.command);
        else
            EXPECT_FALSE(hasUVs("g2")) << c.setup << "; " << c.command;
    }
}

// A goblin made from a cube with history keeps the UVs goblin_uv gave it
// through saving and opening, and they stay on top when the cube's height
// changes afterwards (the mapping uses x and z only, so it still holds).
TEST_F(GoblinCommands, UvOnAGoblinWithHistorySurviveSaveAndHistoryChanges) {
    ground("floor", 0);
    ok("polyCube -n rock -w 1 -h 1 -d 1; setAttr rock.t 1 1 -2; select -r rock; goblin_name \"rock\"; select -cl;");
    printed("goblin_uv rock floor");
    expectProjected("rock", "after goblin_uv", false);
    const std::string file = dir + "/goblins.ma";
    ok("file -rename " + melString(file) + "; file -s -type \"mayaAscii\"; file -f -new; file -f -o " + melString(file) +
       ";");
    expectProjected("rock", "after opening", false);
    ok("setAttr polyCube1.h 3;");
    expectProjected("rock", "after the height changed", false);
    MSelectionList list;
    MDagPath path;
    list.add("rockShape");
    list.getDagPath(0, path);
    double top = -1e9;
    MPointArray pts;
    MFnMesh(path).getPoints(pts);
    for (const MPoint& p : pts) top = std::max(top, p.y);
    EXPECT_DOUBLE_EQ(top, 1.5);
}

}  // namespace
