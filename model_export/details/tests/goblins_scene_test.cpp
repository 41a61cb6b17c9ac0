// Goblins and per-mesh bounds of scenes built in the host, exported through
// the model translator and read back with the inspector's reader.
#include "scene_fixture.h"

#include "goblins.h"

#include "attr_helpers.h"

#include <runlog/RunLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2test::SceneExport;

std::string infoText(const ChunkFile& f, const char* id) {
    const Chunk* c = f.find(std::string("INFO/") + id);
    return c ? c->field("text")->asString() : std::string();
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Name, parent and kind of every bounds record, in file order.
std::vector<std::string> boundsRecords(const ChunkFile& f) {
    std::vector<std::string> r;
    for (const Chunk* b : f.findAll("DTRM/BSRM")) {
        const Chunk* d = b->child("DESC");
        r.push_back(d->field("name")->asString() + " " + d->field("parent")->asString() + " " +
                    std::to_string(d->field("value")->asInt()));
    }
    return r;
}

const Chunk* boundsOf(const ChunkFile& f, const std::string& name) {
    for (const Chunk* b : f.findAll("DTRM/BSRM"))
        if (b->child("DESC")->field("name")->asString() == name) return b;
    return nullptr;
}

// A cube named `name` under `parent` ("" for none).
const char* const kProcs = R"(
global proc box(string $name, string $parent, float $x) {
    string $made[] = `polyCube -n $name -w 1 -h 1 -d 1`;
    if ($parent != "") parent -r $name $parent;
    setAttr ($name + ".tx") $x;
}
)";

class GoblinExport : public SceneExport {
protected:
    void SetUp() override {
        SceneExport::SetUp();
        mel(kProcs);
        vl2::runLog().setEchoStream(nullptr);
    }
    void TearDown() override {
        vl2::runLog().setEchoStream(stdout);
        SceneExport::TearDown();
    }
    // Root and bay hold goblins on layers of every spelling; greeble's layer
    // only begins with "goblins"; floater hangs under nothing.
    void buildShip() {
        mel("select -cl; joint -n Root -p 0 0 0; select -cl; joint -n bay -p 0 0 5; select -cl;"
            "box hull Root 0; box greeble Root 3;"
            "box railA Root 1; box railB Root 2; box antenna bay 0; box dish bay 1; box floater \"\" 9;"
            "createDisplayLayer -n GOBLINS railA; createDisplayLayer -n gObLiN railB;"
            "createDisplayLayer -n goblins antenna floater; createDisplayLayer -n Goblins1 dish;"
            "createDisplayLayer -n goblinsX greeble;");
    }
};

TEST_F(GoblinExport, GroupsByParentInByteOrderWithTheirBounds) {
    buildShip();
    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();

    // "NULL" < "Root" < "bay" in bytes.
    const std::vector<const Chunk*> groups = f.findAll("HVMD/GOBG");
    std::vector<std::string> names;
    for (const Chunk* g : groups) {
        EXPECT_EQ(g->version, 1000u);
        names.push_back(g->field("name")->asString() + "/" + g->field("parent")->asString());
        const Chunk* mesh = g->child("BMSH");
        ASSERT_NE(mesh, nullptr) << names.back() << log;
        EXPECT_EQ(mesh->field("level")->asInt(), 0);
        for (const auto& part : mesh->field("parts")->items()) {
            EXPECT_EQ(part.field("format")->asInt(), 0x1B);
            EXPECT_GT(part.field("vertexCount")->asInt(), 0);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"NULL_goblins/NULL", "Root_goblins/Root", "bay_goblins/bay"}));

    // Goblins left the ordinary meshes: Root_mesh is hull and greeble, and
    // bay_mesh the dish.
    std::vector<std::string> meshes;
    for (const Chunk* m : f.findAll("HVMD/MULT")) meshes.push_back(m->field("name")->asString());
    EXPECT_EQ(meshes, (std::vector<std::string>{"Root_mesh", "bay_mesh"}));

    // Mesh bounds first, then the goblin groups' with value 0.
    EXPECT_EQ(boundsRecords(f), (std::vector<std::string>{"Root_mesh Root 1", "bay_mesh bay 1", "NULL_goblins NULL 0",
                                                           "Root_goblins Root 0", "bay_goblins bay 0"}));
    const Chunk* rootMesh = boundsOf(f, "Root_mesh");
    ASSERT_NE(rootMesh, nullptr);
    EXPECT_EQ(rootMesh->child("TRIS")->field("positionCount")->asInt(), 16);  // hull and greeble
    EXPECT_EQ(rootMesh->child("TRIS")->field("triangleCount")->asInt(), 24);
    // Positions of later shapes are offset by the earlier shapes' tables.
    const Chunk* bayGoblins = boundsOf(f, "bay_goblins");
    ASSERT_NE(bayGoblins, nullptr);
    EXPECT_EQ(bayGoblins->child("TRIS")->field("positionCount")->asInt(), 8);  // antenna; dish is not a goblin
    const Chunk* rootGoblins = boundsOf(f, "Root_goblins");
    ASSERT_NE(rootGoblins, nullptr);
    const Chunk* tris = rootGoblins->child("TRIS");
    EXPECT_EQ(tris->field("positionCount")->asInt(), 16);
    EXPECT_EQ(tris->field("indices")->items()[36].asInt(), 8);  // first corner of railB's first triangle
    EXPECT_EQ(rootGoblins->child("VNRM")->field("indices")->items()[36].asInt(),
              rootGoblins->child("VNRM")->field("normalCount")->asInt() / 2);
    // Every triangle of the two boxes is in some cell of the grid.
    std::vector<bool> seen(24, false);
    for (const auto& cell : rootGoblins->child("SSUB")->field("cells")->items())
        for (const auto& t : cell.items()) seen.at(std::size_t(t.asInt())) = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 24);
    EXPECT_EQ(infoText(f, "WARN").find("goblin"), std::string::npos) << infoText(f, "WARN");
}

TEST_F(GoblinExport, GoblinNameAttributeIsTheOldWayAndWarns) {
    mel("select -cl; joint -n Root -p 0 0 0; select -cl;"
        "box hull Root 0; box oldRail Root 1; box plain Root 2;"
        "addAttr -ln goblinName -dt \"string\" oldRailShape; setAttr -type \"string\" oldRailShape.goblinName \"rail\";"
        "addAttr -ln goblinName -dt \"string\" plainShape; setAttr -type \"string\" plainShape.goblinName \"\";"
        "addAttr -ln goblinName -dt \"string\" Root; setAttr -type \"string\" Root.goblinName \"mount\";");
    vl2::resetLog();
    EXPECT_FALSE(vl2::isGoblin(vl2::objectByName("Root")));  // a joint never is, by this rule
    EXPECT_FALSE(vl2::isGoblin(vl2::objectByName("plain")));  // empty text
    EXPECT_EQ(vl2::channelText(1), nullptr);
    EXPECT_TRUE(vl2::isGoblin(vl2::objectByName("oldRail")));
    ASSERT_NE(vl2::channelText(1), nullptr);
    EXPECT_EQ(std::string(vl2::channelText(1)),
              "oldRail is a goblin by backwards compatibility code (check extra attributes)\n");

    const ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    std::vector<std::string> names;
    for (const Chunk* g : f.findAll("HVMD/GOBG")) names.push_back(g->field("name")->asString());
    EXPECT_EQ(names, (std::vector<std::string>{"Root_goblins"}));
    EXPECT_EQ(boundsOf(f, "Root_mesh")->child("TRIS")->field("positionCount")->asInt(), 16);  // hull and plain
    // Each look at the shape warns again: the mesh list, the GOBG chunks and
    // the goblin bounds.
    EXPECT_EQ(count(infoText(f, "WARN"), "oldRail is a goblin by backwards compatibility code"), 3u)
        << infoText(f, "WARN");
}

TEST_F(GoblinExport, OnlyShipAndBackgroundMeshExportsWriteGoblins) {
    struct Case {
        const char* options;
        bool chunks, bounds;
    };
    const Case cases[] = {
        {"exportType=1", true, true},                  // Ship, Multi
        {"exportType=3", true, true},                  // Background, Multi
        {"exportType=0;geometryType=6", true, false},  // Basic: no bounds records
        {"exportType=2", false, false},                // Particle (Simple)
        {"exportType=5", false, false},                // Wireframe
        {"exportType=4", false, false},                // Background without meshes
    };
    buildShip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ChunkFile f = exportScene(c.options);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_EQ(f.findDeep("GOBG").size(), c.chunks ? 3u : 0u) << log;
        EXPECT_EQ(f.findDeep("BSRM").size(), c.bounds ? 5u : 0u);
    }
}

}  // namespace
