// A Ship export of a hull with levels of detail writes one multi mesh whose
// levels are basic meshes numbered 0, 1, 2, read back by the inspector.
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;

namespace vl2test {
namespace {

std::int64_t trianglesOf(const Chunk& bmsh)
{
    std::int64_t n = 0;
    for (const Value& part : bmsh.field("parts")->items())
        for (const Value& group : part.field("groups")->items()) {
            const std::int64_t count = group.field("indexCount")->asInt();
            n += group.field("type")->asInt() == 518 ? count - 2 : count / 3;
        }
    return n;
}

TEST_F(SceneExport, ShipWritesAMultiMeshWithEveryLevel)
{
    mel("select -cl; joint -n Root; select -cl;"
        "createNode transform -n hull -p Root; createNode transform -n hull_LOD1 -p Root;"
        "createNode transform -n hull_LOD2 -p Root;");
    meshUnder("hull", cube(2));
    meshUnder("hull_LOD1", cube(2));
    meshUnder("hull_LOD2", quad(2));
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_EQ(f.findDeep("MULT").size(), 1u) << log;
    const Chunk* mult = f.find("HVMD/MULT");
    ASSERT_NE(mult, nullptr) << log;
    ASSERT_TRUE(mult->decoded);
    EXPECT_EQ(mult->field("name")->asString(), "Root_mesh");
    EXPECT_EQ(mult->field("parent")->asString(), "Root");
    ASSERT_EQ(mult->field("levelCount")->asInt(), 3);
    ASSERT_EQ(mult->children.size(), 3u);
    const std::int64_t triangles[] = {12, 12, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        const Chunk& level = mult->children[i];
        EXPECT_EQ(level.name, "BMSH");
        EXPECT_EQ(level.version, 1400u);
        EXPECT_EQ(level.field("level")->asInt(), std::int64_t(i));
        EXPECT_EQ(level.field("partCount")->asInt(), 1);
        EXPECT_EQ(level.field("parts.0.format")->asInt(), 0x1B);
        EXPECT_EQ(trianglesOf(level), triangles[i]) << "level " << i;
        EXPECT_NE(log.find("optimizing Root_mesh_LOD_" + std::to_string(i) + " level " + std::to_string(i) + ":"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(f.findDeep("BMSH").size(), 3u) << "no basic mesh besides the levels";
}

// Levels must start at 0 and follow without a gap; a shape that hangs under
// nothing (the "NULL" group) is never a mesh. Read back from the Ship file.
TEST_F(SceneExport, LevelGapsAndParentlessShapesInTheShipFile)
{
    struct Case {
        std::vector<std::string> shapes;
        int levels; // of Root_mesh; 0: no mesh at all
    } cases[] = {
        {{"hull", "hull_LOD1", "hull_LOD2"}, 3},
        {{"hull", "hull_LOD2"}, 1},
        {{"hull_LOD1", "hull_LOD2"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shapes.size()) + " shapes, " + c.shapes[0] + " first");
        mel("file -f -new; select -cl; joint -n Root; select -cl; createNode transform -n stray;");
        meshUnder("stray", cube(2));
        for (const std::string& name : c.shapes) {
            mel("createNode transform -n " + name + " -p Root;");
            meshUnder(name, quad(2));
        }
        const ChunkFile f = exportScene("exportType=1;primitiveType=2");
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_NE(log.find("defining shape \"stray\""), std::string::npos) << log;
        const auto mults = f.findDeep("MULT");
        if (c.levels == 0) {
            EXPECT_TRUE(mults.empty()) << log;
            EXPECT_TRUE(f.findDeep("BMSH").empty());
            continue;
        }
        ASSERT_EQ(mults.size(), 1u) << log;
        EXPECT_EQ(mults[0]->field("name")->asString(), "Root_mesh");
        EXPECT_EQ(mults[0]->field("levelCount")->asInt(), c.levels);
        ASSERT_EQ(mults[0]->children.size(), std::size_t(c.levels));
        // Only the quads: the stray cube's 12 triangles are in no level.
        for (const Chunk& level : mults[0]->children) EXPECT_EQ(trianglesOf(level), 2);
    }
}

} // namespace
} // namespace vl2test
