// GOBG chunks from shape tables built by hand, written to a file and read
// back with the inspector's reader: the groups' geometry, and a group whose
// level cannot be built.
#include "goblins.h"

#include "SceneExtraction.h"

#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>
#include <runlog/RunLog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vl2::ShapeEntry;
using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;

// A unit quad under the named parent, `normals` normal indices per face.
ShapeEntry quadEntry(const std::string& name, const std::string& parent, float x, int normals = 4) {
    ShapeEntry e;
    e.name = name;
    e.parentName = parent;
    e.hasParentName = !parent.empty();
    e.positions = {x, 0, 0, x + 1, 0, 0, x + 1, 1, 0, x, 1, 0};
    e.normals = {0, 0, 1};
    vl2::ShapeGroup g;
    g.positionIndices = {0, 1, 2, 3, -1};
    for (int i = 0; i < normals; ++i) g.normalIndices.push_back(0);
    g.normalIndices.push_back(-1);
    e.groups.push_back(g);
    return e;
}

class GoblinTables : public ::testing::Test {
protected:
    void SetUp() override {
        vl2::resetLog();
        vl2::runLog().setEchoStream(nullptr);
        path = testing::TempDir() + "goblins_" + std::to_string(getpid()) + ".vlm";
        context.meshes.strips = false;  // triangle lists: three indices per triangle
    }
    void TearDown() override {
        vl2::runLog().setEchoStream(stdout);
        std::remove(path.c_str());
    }
    ChunkFile write(const std::vector<int>& shapes) {
        vl2::ChunkWriter w;
        EXPECT_TRUE(w.openFile(path));
        w.beginForm(vl2::fourCC("HVMD"));
        vl2::writeGoblinMeshes(scene, w, shapes, context);
        w.endChunk();
        EXPECT_TRUE(w.closeFile());
        return vl2::chunkread::readChunkFile(path);
    }
    vl2::SceneExtraction scene;
    vl2::GoblinContext context;
    std::string path;
};

TEST_F(GoblinTables, GroupsMergeTheirShapesAndABrokenLevelLeavesOnlyTheNames) {
    scene.shapes() = {quadEntry("railA", "Hull", 0), quadEntry("loose", "", 5), quadEntry("bent", "Mast", 0, 3),
                      quadEntry("railB", "Hull", 2)};
    const ChunkFile f = write({0, 1, 2, 3});
    ASSERT_TRUE(f.ok()) << f.problemText();
    const auto groups = f.findAll("HVMD/GOBG");
    ASSERT_EQ(groups.size(), 3u);
    // "Hull" < "Mast" < "NULL" in bytes.
    EXPECT_EQ(groups[0]->field("name")->asString(), "Hull_goblins");
    EXPECT_EQ(groups[1]->field("name")->asString(), "Mast_goblins");
    EXPECT_EQ(groups[2]->field("name")->asString(), "NULL_goblins");
    EXPECT_EQ(groups[2]->field("parent")->asString(), "NULL");

    // Both quads of Hull in one basic mesh: four triangles.
    const Chunk* hull = groups[0]->child("BMSH");
    ASSERT_NE(hull, nullptr);
    std::int64_t indices = 0;
    for (const auto& part : hull->field("parts")->items()) {
        EXPECT_EQ(part.field("format")->asInt(), 0x1B);
        for (const auto& g : part.field("groups")->items()) indices += g.field("indexCount")->asInt();
    }
    EXPECT_EQ(indices, 12);
    EXPECT_EQ(context.level.faceCount, 2 + 2 + 2 + 2);

    // A quad with three normal indices: no geometry, the names remain, and
    // the cause goes to the bad-data report.
    EXPECT_EQ(groups[1]->children.size(), 0u);
    EXPECT_EQ(groups[1]->field("hasMesh")->asInt(), 0);
    ASSERT_EQ(context.level.badData.size(), 1u);
    EXPECT_NE(context.level.badData[0].find("index mismatch"), std::string::npos);
}

}  // namespace
