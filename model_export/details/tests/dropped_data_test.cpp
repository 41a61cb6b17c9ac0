// What an export leaves out is said on the run log's channels (1 warnings,
// 2 errors, as the file's WARN and ERRR texts carry them), and numbers that
// are not finite never reach a file. Scenes built in the host, exported
// through the model translator and read back with the inspector's reader.
#include "details_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::DetailsScene;
using vl2test::infoText;

// Values no slider gives, as a script or a broken file can set them.
const char* const kOddProcs = R"(
global proc float vl2Inf() { return 1e308 * 10.0; }
global proc float vl2NaN() { return vl2Inf() - vl2Inf(); }
)";

// Every decoded number of a value that is not finite, with its path.
void nonFinite(const Value& v, const std::string& path, std::vector<std::string>& out) {
    if (v.isFloat() && !std::isfinite(v.asDouble())) out.push_back(path);
    for (std::size_t i = 0; i < v.items().size(); ++i)
        nonFinite(v.items()[i], path + "." + (v.isRecord() ? v.keys()[i] : std::to_string(i)), out);
}

// The same over every chunk; chunks no decoder read are listed too, since
// their numbers cannot be looked at.
void nonFinite(const Chunk& c, const std::string& path, std::vector<std::string>& out,
               std::vector<std::string>& unread) {
    const std::string here = path + "/" + c.name;
    if (!c.decoded && c.children.empty()) unread.push_back(here);
    nonFinite(c.fields, here, out);
    for (const Chunk& k : c.children) nonFinite(k, here, out, unread);
}

class DroppedData : public DetailsScene {
protected:
    void SetUp() override {
        DetailsScene::SetUp();
        mel(kOddProcs);
    }
    // The channel text a message is expected on, as the file carries it.
    static std::string channelOf(const ChunkFile& f, int channel) {
        return infoText(f, channel == 1 ? "WARN" : "ERRR");
    }
};

// Each message on its channel, for the scene that should give it.
TEST_F(DroppedData, WhatIsLeftOutIsSaidOnItsChannel) {
    struct Case {
        const char* what;
        const char* scene;
        std::vector<vl2test::MeshSpec> cmMeshes;  // extra CM_ meshes under Root, named CM_mesh<i>
        const char* options;
        int channel;
        const char* message;
    };
    using vl2test::MeshSpec;
    // One triangle of size 2 and three of 0.01: three of four go.
    const MeshSpec mostlyTiny = {{0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 0, 0, 5.01f, 0, 0, 5, 0.01f, 0, 6, 0, 0, 6.01f, 0, 0,
                                  6, 0.01f, 0, 7, 0, 0, 7.01f, 0, 0, 7, 0.01f, 0},
                                 {3, 3, 3, 3},
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    // Two triangles whose corners all sit on one point.
    const MeshSpec degenerate = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {3, 3}, {0, 1, 2, 1, 2, 3}};
    const std::vector<Case> cases = {
        {"collision mesh too small for the clean-up",
         "polyCube -n CM_tiny -w 0.01 -h 0.01 -d 0.01; parent CM_tiny Root;", {}, "exportType=1", 1,
         "Collision mesh CM_tiny: clean-up removed all 12 triangles (too small or too thin); its volume is empty\n"},
        {"collision mesh mostly too fine", "", {mostlyTiny}, "exportType=1", 1,
         "Collision mesh CM_mesh0: clean-up removed 3 of its 4 triangles (too small or too thin)\n"},
        {"hidden collision mesh", "polyCube -n CM_hull; parent CM_hull Root; setAttr CM_hull.visibility 0;", {},
         "exportType=1", 1, "Collision mesh CM_hull is hidden: it is left out of the export\n"},
        {"collision mesh under a hidden group",
         "group -em -n parts; parent parts Root; polyCube -n CM_hull; parent CM_hull parts; setAttr parts.visibility 0;",
         {}, "exportType=1", 1, "Collision mesh CM_hull is hidden: it is left out of the export\n"},
        {"hidden engine glow",
         "joint -n Exhaust; polyPlane -n EngineGlowMain; parent EngineGlowMain Exhaust;"
         "setAttr EngineGlowMainShape.visibility 0;",
         {}, "exportType=1", 1, "EngineGlow EngineGlowMain is hidden: it is left out of the export\n"},
        {"docking point not finite",
         "polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root; textAttr padShape objectType \"DockingPath\";"
         "setKeyframe -t 10 -v 1 -at tx pad; setKeyframe -t 20 -v (vl2NaN()) -at ty pad;"
         "setKeyframe -t 30 -v 2 -at tx pad;",
         {}, "exportType=1", 2,
         "Error writing DOCK chunk: pad.translateY is not a finite number at frame 20; the point is left out.\n"},
        {"docking point beyond single precision",
         "polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root; textAttr padShape objectType \"DockingPath\";"
         "setKeyframe -t 10 -v (1e39) -at tx pad;",
         {}, "exportType=1", 2,
         "Error writing DOCK chunk: pad.translateX is not a finite number at frame 10; the point is left out.\n"},
        {"progressive mesh without triangles", "group -em -n hull; parent hull Root;", {}, "exportType=0;geometryType=1",
         2, "Progressive mesh Root_mesh has no triangles\n"},
        {"empty mesh", "createNode transform -n hull -p Root; createNode mesh -n hullShape -p hull;", {}, "exportType=1",
         2, "Mesh hull has no polygons; it is not written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel("select -cl; joint -n Root; select -cl;");
        mel(c.scene);
        if (std::string(c.what) == "progressive mesh without triangles") meshUnder("hull", degenerate);
        for (std::size_t i = 0; i < c.cmMeshes.size(); ++i) {
            const std::string name = "CM_mesh" + std::to_string(i);
            mel("group -em -n " + name + "; parent " + name + " Root;");
            meshUnder(name, c.cmMeshes[i]);
        }
        const ChunkFile f = exportScene(c.options);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_NE(channelOf(f, c.channel).find(c.message), std::string::npos)
            << "channel " << c.channel << ":\n" << channelOf(f, c.channel) << "\nother:\n" << channelOf(f, 3 - c.channel);
        EXPECT_EQ(channelOf(f, 3 - c.channel).find(c.message), std::string::npos);
    }
}

// Scenes holding NaN or infinity in what the sections read: every number in
// the file stays finite, and the export says what it left out.
TEST_F(DroppedData, NoNumberThatIsNotFiniteReachesTheModelFile) {
    struct Case {
        const char* what;
        const char* scene;
        std::vector<float> hullPoint;  // replaces corner 0 of the hull quad, when given
        const char* options;
        const char* error;  // on channel 2
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"mesh corner NaN", "", {nan, 0, 0}, "exportType=1", "Mesh shape hull: 2 triangle(s) with a position"},
        {"mesh corner infinite, progressive", "", {0, inf, 0}, "exportType=0;geometryType=1", "Mesh shape hull:"},
        {"mesh corner infinite, particle", "", {0, 0, -inf}, "exportType=2", "Mesh shape hull:"},
        {"mesh transform infinite", "setAttr hull.tx (vl2Inf());", {}, "exportType=1", "Mesh shape hull: 2 triangle(s)"},
        {"joint translation NaN", "select -r Root; joint -n Arm; setAttr Arm.ty (vl2NaN());", {}, "exportType=1",
         "number(s) that are not finite"},
        {"marker placement infinite",
         "spaceLocator -n muzzle; parent muzzle Root; rename muzzleShape MarkerMuzzle; setAttr muzzle.tz (vl2Inf());",
         {}, "exportType=1", "Marker muzzle: translateZ is not a finite number; the marker is left out"},
        {"marker curve key NaN",
         "spaceLocator -n muzzle; parent muzzle Root; rename muzzleShape MarkerMuzzle;"
         "setKeyframe -t 1 -v 0 -at rx muzzle; setKeyframe -t 5 -v (vl2NaN()) -at rx muzzle;",
         {}, "exportType=1", "of curve muzzle_rotateX on rotateX is not a finite number; the curve is left out"},
        {"docking key NaN",
         "polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root; textAttr padShape objectType \"DockingPath\";"
         "setKeyframe -t 10 -v (vl2NaN()) -at tz pad;",
         {}, "exportType=1", "pad.translateZ is not a finite number"},
        {"Root translation infinite, docking paths",
         "setAttr Root.tx (vl2Inf()); polyCube -n pad -w 0.2 -h 0.2 -d 0.2; parent pad Root;"
         "textAttr padShape objectType \"DockingPath\"; setKeyframe -t 10 -v 1 -at tz pad;",
         {}, "exportType=1", "Root.translateX is not a finite number; no path point is written"},
        {"navigation light size NaN", "joint -n NavLightTop; dblAttr NavLightTop size (vl2NaN());", {}, "exportType=1",
         "number(s) that are not finite"},
        {"collision corner infinite", "polyCube -n CM_box; parent CM_box Root; setAttr CM_box.ty (vl2Inf());", {},
         "exportType=1", "Collision mesh CM_box: "},
        {"engine shape corner NaN",
         "joint -n Exhaust; polyPlane -n EngineShapeA; parent EngineShapeA Exhaust; setAttr EngineShapeAShape.pnts[0].pnty "
         "(vl2NaN());",
         {}, "exportType=1", "number(s) that are not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mel("file -f -new;");
        mel("select -cl; joint -n Root; select -cl; group -em -n hull; parent hull Root;");
        vl2test::MeshSpec hull = vl2test::quad();
        if (!c.hullPoint.empty()) std::copy(c.hullPoint.begin(), c.hullPoint.end(), hull.points.begin());
        meshUnder("hull", hull);
        mel(c.scene);
        const ChunkFile f = exportScene(c.options);
        ASSERT_TRUE(f.ok()) << f.problemText();
        std::vector<std::string> bad, unread;
        for (const Chunk& top : f.chunks) nonFinite(top, "", bad, unread);
        EXPECT_TRUE(bad.empty()) << bad.front();
        EXPECT_TRUE(unread.empty()) << unread.front();
        // Particle files carry no message section: the run log has it.
        const std::string errors = f.find("INFO") ? channelOf(f, 2) : log;
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    }
}

}  // namespace
