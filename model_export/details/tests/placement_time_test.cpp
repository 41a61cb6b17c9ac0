// Where detail records land and at which time the scene is read: engine
// glows placed by their own transform, markers read at frame 0 whatever the
// docking paths did to the time, and docking points at keys between whole
// frames. Exported through the model translator, read back with the
// inspector's reader.
#include "details_fixture.h"

#include "mel/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::DetailsScene;
using vl2test::infoText;
using vl2test::numbers;

// Every vertex field of a BMSH's first part, one list per field.
struct PartData {
    std::vector<double> positions, normals, uvs, indices;
};

PartData partData(const Chunk* bmsh) {
    PartData d;
    if (!bmsh) return d;
    const Value* vertices = bmsh->field("parts.0.vertices");
    if (vertices)
        for (const Value& v : vertices->items()) {
            for (double x : numbers(v.field("position"))) d.positions.push_back(x);
            for (double x : numbers(v.field("normal"))) d.normals.push_back(x);
            for (double x : numbers(v.field("uv"))) d.uvs.push_back(x);
        }
    d.indices = numbers(bmsh->field("parts.0.groups.0.indices"));
    return d;
}

const Chunk* multiNamed(const ChunkFile& f, const std::string& name) {
    for (const Chunk* c : f.findAll("HVMD/MULT"))
        if (c->field("name") && c->field("name")->asString() == name) return c;
    return nullptr;
}

class PlacementAndTime : public DetailsScene {};

// A glow offset, turned and scaled under its joint comes out as the same
// shape does as an ordinary mesh of that joint.
TEST_F(PlacementAndTime, EngineGlowTakesItsOwnTransformLikeAnOrdinaryMesh) {
    struct Case {
        const char* what;
        const char* transform;  // applied to both the glow and the ordinary shape
        double farZ;            // z of the quad's corner (1, 1, 0) once placed, when it is known by hand
    } cases[] = {
        {"offset", "setAttr $n.translate 0 0 5;", 5.0},
        {"turned", "setAttr $n.rotate 90 0 0;", 1.0},
        {"offset, turned and scaled", "setAttr $n.translate 1 2 3; setAttr $n.rotate 30 45 60; setAttr $n.scale 2 1 1;",
         -1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel("select -cl; joint -n Root; joint -n Exhaust -p 0 1 0 -o 0 0 30; select -cl;"
            "group -em -n EngineGlowMain; parent EngineGlowMain Exhaust;"
            "group -em -n hull; parent hull Exhaust;");
        for (const char* node : {"EngineGlowMain", "hull"}) {
            std::string set = c.transform;
            for (std::size_t at = set.find("$n"); at != std::string::npos; at = set.find("$n"))
                set.replace(at, 2, node);
            mel(set);
            meshUnder(node, vl2test::quad());
        }
        const ChunkFile f = exportScene("exportType=1");
        ASSERT_TRUE(f.ok()) << f.problemText();
        const auto glows = f.findAll("DTRM/GLOW");
        ASSERT_EQ(glows.size(), 1u) << log;
        const Chunk* ordinary = multiNamed(f, "Exhaust_mesh");
        ASSERT_NE(ordinary, nullptr) << log;
        const PartData glow = partData(glows[0]->child("BMSH"));
        const PartData mesh = partData(ordinary->child("BMSH"));
        ASSERT_EQ(glow.positions.size(), 16u);
        EXPECT_EQ(glow.positions, mesh.positions);
        EXPECT_EQ(glow.normals, mesh.normals);
        EXPECT_EQ(glow.uvs, mesh.uvs);
        EXPECT_EQ(glow.indices, mesh.indices);
        if (c.farZ > -1e8) {
            bool found = false;
            for (std::size_t v = 0; v + 3 < glow.positions.size(); v += 4)
                found = found || std::abs(glow.positions[v + 2] - c.farZ) < 1e-5;
            EXPECT_TRUE(found) << "no corner at z " << c.farZ;
        }
    }
}

// Keys of a marker and of a docking path keyed later: the marker's rest
// placement is its frame-0 value, and the artist's time comes back.
TEST_F(PlacementAndTime, MarkerRestPlacementIsReadAtFrameZeroAfterTheDockingPaths) {
    const struct Case {
        const char* what;
        double artistTime;
    } cases[] = {{"shown at frame 0", 0}, {"shown at frame 15", 15}, {"shown between frames", 12.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel("select -cl; joint -n Root; joint -n Gun; select -cl;"
            "spaceLocator -n muzzle; parent muzzle Gun; rename muzzleShape MarkerMuzzle;"
            "setKeyframe -t 0 -v 1 -at tz muzzle; setKeyframe -t 30 -v 9 -at tz muzzle;"
            "setKeyframe -t 0 -v 0 -at rx muzzle; setKeyframe -t 30 -v 90 -at rx muzzle;"
            "polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root;"
            "textAttr padShape objectType \"DockingPath\";"
            "setKeyframe -t 0 -v 0 -at tx pad; setKeyframe -t 10 -v 2 -at tx pad; setKeyframe -t 30 -v 4 -at tx pad;");
        mel("currentTime " + std::to_string(c.artistTime) + ";");
        const ChunkFile f = exportScene("exportType=1");
        ASSERT_TRUE(f.ok()) << f.problemText();
        ASSERT_EQ(f.find("DTRM/DOCK")->field("paths.0.pointCount")->asInt(), 2) << log;
        const Chunk* head = f.find("DTRM/MRKR/HEAD");
        ASSERT_NE(head, nullptr) << log;
        EXPECT_EQ(numbers(head->field("translation")), (std::vector<double>{0, 0, 1}));
        EXPECT_EQ(numbers(head->field("rotation")), (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(host::mel::interpreter().execute("currentTime -q;").value.asFloat(), c.artistTime);
    }
}

// A docking path keyed between whole frames keeps every later key; each
// point is sampled at its own key's time. tx runs linearly with the time, so
// a point's x is the time it was read at.
TEST_F(PlacementAndTime, DockingPointsAtKeysBetweenWholeFrames) {
    const struct Case {
        const char* what;
        std::vector<double> keys;   // where tz is keyed
        std::vector<double> times;  // the points written
    } cases[] = {
        {"a key at 10.5", {0, 10.5, 20, 30}, {10.5, 20, 30}},
        {"whole frames only", {0, 10, 20}, {10, 20}},
        {"two keys within one frame", {0, 5.25, 5.75}, {5.25, 5.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel("select -cl; joint -n Root; select -cl;"
            "polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root;"
            "textAttr padShape objectType \"DockingPath\";"
            "setKeyframe -t 0 -v 0 -itt linear -ott linear -at tx pad;");
        const std::string last = std::to_string(c.keys.back());
        mel("setKeyframe -t " + last + " -v " + last + " -itt linear -ott linear -at tx pad;");
        for (double k : c.keys) mel("setKeyframe -t " + std::to_string(k) + " -v 1 -at tz pad;");
        const ChunkFile f = exportScene("exportType=1");
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Chunk* dock = f.find("DTRM/DOCK");
        ASSERT_NE(dock, nullptr) << log;
        const Value& path = *dock->field("paths.0");
        ASSERT_EQ(path.field("pointCount")->asInt(), int(c.times.size())) << log;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            const auto p = numbers(path.find("points." + std::to_string(i) + ".position"));
            ASSERT_EQ(p.size(), 3u);
            EXPECT_NEAR(p[0], c.times[i], 1e-5) << "point " << i;
            EXPECT_EQ(p[2], 1.0);
        }
        EXPECT_EQ(infoText(f, "ERRR").find("DOCK"), std::string::npos) << infoText(f, "ERRR");
    }
}

}  // namespace
