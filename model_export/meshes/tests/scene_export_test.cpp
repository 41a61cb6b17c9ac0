// The scene walk, the hierarchy, the mesh list and the Simple and Wireframe
// formats, through scenes built in the host and files read back with the
// inspector's reader.
#include <vl2test/chunk_values.h>
#include "scene_fixture.h"

#include "BadData.h"
#include "ExportDriver.h"
#include "ExportOptions.h"
#include "MeshList.h"
#include "SceneExtraction.h"

#include "scene/commands/scene_commands.h"
#include "scene/core/scene.h"

#include <runlog/RunLog.h>

#include <maya/MFnDependencyNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2test::cube;
using vl2test::quad;
using vl2test::SceneExport;

using vl2test::numbers;

// Collects the names of the file's top-level chunks in read order, so a test can check the whole
// layout with one vector comparison; nested chunks are not visited.
std::vector<std::string> topLevel(const ChunkFile& f) {
    std::vector<std::string> r;
    for (const Chunk& c : f.chunks) r.push_back(c.name);
    return r;
}

// Returns the text of the INFO/ERRR chunk, or an empty string when no such chunk was written, so a
// test can also expect "no error" with a plain string comparison.
std::string errorText(const ChunkFile& f) {
    const Chunk* e = f.find("INFO/ERRR");
    return e ? e->field("text")->asString() : std::string();
}

// ---- the scene walk

class ExtractionWalk : public SceneExport {
protected:
    // One scene for each walk case: a joint chain Root/Engine, a group hullGroup with a visible
    // hull moved to (1, 2, 3) and an invisible hidden, an invisible group off with under below it,
    // inter whose shape is made intermediate, and lone at the top with no parent.
    void buildScene() {
        mel("select -cl; joint -n Root; joint -n Engine -p 0 0 -4; select -cl;"
            "createNode transform -n hullGroup -p Root;"
            "createNode transform -n hull -p hullGroup; setAttr hull.t 1 2 3;"
            "createNode transform -n hidden -p hullGroup; setAttr hidden.visibility 0;"
            "createNode transform -n off -p Root; setAttr off.v 0; createNode transform -n under -p off;"
            "createNode transform -n inter -p Root;"
            "createNode transform -n lone;");
        meshUnder("hull", quad());
        meshUnder("hidden", quad());
        meshUnder("under", quad());
        // The shape object is kept so its intermediateObject flag can be set by name; the walk is
        // then expected to leave inter out of the table.
        MObject interShape = meshUnder("inter", quad());
        mel("setAttr " + MFnDependencyNode(interShape).name().str() + ".intermediateObject 1;");
        // lone gets the cube, so its single group holds 6 polygons, checked through its normal
        // indices below.
        meshUnder("lone", cube());
    }
    // The settings are reset to defaults before the mode is set, because the extraction is one
    // shared object and a value changed by an earlier test would otherwise carry over;
    // initialiseScene then fills the table that the returned reference reads.
    vl2::SceneExtraction& walk(vl2::WalkMode mode) {
        vl2::SceneExtraction& s = vl2::extraction();
        s.settings() = vl2::ExtractionSettings();
        s.settings().walkMode = mode;
        s.initialiseScene();
        return s;
    }
    // The shared table is released before the base tear-down so the next test starts with an empty
    // extraction.
    void TearDown() override {
        vl2::extraction().release();
        SceneExport::TearDown();
    }
};

TEST_F(ExtractionWalk, EntriesParentsAndVisibility) {
    buildScene();
    vl2::SceneExtraction& s = walk(vl2::WalkMode::AllNodes);
    // parent is a position in the shape table, -1 for none. The expected rows skip hidden and
    // inter, and under is gone with its invisible parent off, while off itself stays as a group
    // entry.
    struct Row {
        const char* name;
        bool group;
        int parent;
        const char* parentName;  // nullptr: none
    } expected[] = {
        {"Root", true, -1, nullptr},  {"Engine", true, 0, "Root"},  {"hullGroup", true, 0, "Root"},
        {"hull", false, 2, "hullGroup"}, {"off", true, 0, "Root"}, {"lone", false, -1, nullptr},
    };
    // The count is asserted first so an extra or missing entry stops the test here instead of
    // shifting every row check that follows.
    ASSERT_EQ(s.shapeCount(), int(std::size(expected)));
    for (int i = 0; i < s.shapeCount(); ++i) {
        const Row& r = expected[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.shape(i)->name, r.name);
        EXPECT_EQ(s.shape(i)->isGroup, r.group);
        EXPECT_EQ(s.parentIndex(i), r.parent);
        const std::string* pn = s.parentName(i);
        if (r.parentName) {
            ASSERT_NE(pn, nullptr);
            EXPECT_EQ(*pn, r.parentName);
        } else {
            EXPECT_EQ(pn, nullptr);
        }
    }
    // Entry 3 is hull in the table above; elements 12 to 14 of its local matrix hold the
    // translation set by setAttr hull.t 1 2 3.
    const vl2::ShapeEntry* hull = s.shape(3);
    EXPECT_FLOAT_EQ(hull->localMatrix[12], 1);
    EXPECT_FLOAT_EQ(hull->localMatrix[13], 2);
    EXPECT_FLOAT_EQ(hull->localMatrix[14], 3);
    // Four corners of three floats each; the x of the second corner is still the quad's 1, not 2,
    // because the transform's translation is kept in the matrix and not applied to the points.
    EXPECT_EQ(hull->positions.size(), 12u);  // in the shape's own space
    EXPECT_FLOAT_EQ(hull->positions[3], 1.0f);
    ASSERT_EQ(hull->groups.size(), 1u);
    // Each polygon's corners are followed by -1, so one quad is four indices and a terminator.
    EXPECT_EQ(hull->groups[0].positionIndices, (std::vector<int>{0, 1, 2, 3, -1}));
    EXPECT_EQ(vl2::SceneExtraction::polygonCount(s.shape(5)->groups[0].normalIndices), 6);
    // Every shape was put in initialShadingGroup by the fixture, so one material, lambert1, serves
    // the whole table.
    ASSERT_EQ(s.materialCount(), 1);
    EXPECT_EQ(*s.materialName(s.shape(3)->groups[0].material), "lambert1");

    // The flag is read when parentIndex and parentName are called, so turning it off after the
    // walk changes their answers for the same table.
    s.settings().parentLinks = false;
    EXPECT_EQ(s.parentIndex(3), -1);
    EXPECT_EQ(s.parentName(3), nullptr);
}

// With hullGroup and lone selected, the table holds hullGroup, hull and lone; hidden is still left
// out, and since parent indices point into the table, hullGroup's parent Root, not being in it,
// becomes -1.
TEST_F(ExtractionWalk, SelectedSubtreesOnly) {
    buildScene();
    mel("select -r hullGroup lone;");
    vl2::SceneExtraction& s = walk(vl2::WalkMode::SelectedSubtrees);
    ASSERT_EQ(s.shapeCount(), 3);
    EXPECT_EQ(s.shape(0)->name, "hullGroup");
    EXPECT_EQ(s.parentIndex(0), -1);  // Root is not in the table
    EXPECT_EQ(s.shape(1)->name, "hull");
    EXPECT_EQ(s.parentIndex(1), 0);
    EXPECT_EQ(s.shape(2)->name, "lone");
}

// A NURBS surface enters as its tessellation, with its shading group's
// material, without leaving nodes behind in the scene.
TEST_F(ExtractionWalk, NurbsSurfaceEntersAsPolygons) {
    // A sphere of radius 2 under Root, an invisible NURBS plane, and a phong shader domePaint
    // connected to the sphere through the shading group domeSG.
    mel("select -cl; joint -n Root; select -cl;"
        "string $s[] = `sphere -n dome -r 2`; parent -r dome Root;"
        "string $p[] = `nurbsPlane -n hiddenDeck`; parent -r hiddenDeck Root; setAttr hiddenDeck.v 0;"
        "shadingNode -asShader phong -n domePaint; sets -renderable true -noSurfaceShader true -empty -n domeSG;"
        "connectAttr domePaint.outColor domeSG.surfaceShader; sets -e -forceElement domeSG dome;");
    // The node count is taken before the walk and compared after it, so any tessellation nodes
    // made while walking must be gone again.
    const std::size_t nodesBefore = host::scene::scene().nodes().size();
    vl2::SceneExtraction& s = walk(vl2::WalkMode::AllNodes);
    EXPECT_EQ(host::scene::scene().nodes().size(), nodesBefore);
    ASSERT_EQ(s.shapeCount(), 2);  // Root and dome; the hidden plane is left out
    const vl2::ShapeEntry* dome = s.shape(1);
    EXPECT_EQ(dome->name, "dome");
    EXPECT_FALSE(dome->isGroup);
    ASSERT_EQ(dome->groups.size(), 1u);
    EXPECT_EQ(*s.materialName(dome->groups[0].material), "domePaint");
    const auto& g = dome->groups[0];
    // Only a lower bound is checked, since the exact polygon count follows from the host's
    // tessellation settings.
    ASSERT_GT(vl2::SceneExtraction::polygonCount(g.positionIndices), 20);
    EXPECT_EQ(g.normalIndices.size(), g.positionIndices.size());
    EXPECT_EQ(g.uvIndices.size(), g.positionIndices.size());
    // Corners lie on the sphere with outward normals.
    for (std::size_t i = 0; i < g.positionIndices.size(); ++i) {
        const int pi = g.positionIndices[i], ni = g.normalIndices[i];
        // Terminators separate the polygons and carry no corner.
        if (pi < 0) continue;
        // Both indices are bounds-checked with ASSERT before the pointers are taken, so a bad
        // index fails the test instead of reading past the arrays.
        ASSERT_LT(std::size_t(3 * pi + 2), dome->positions.size());
        ASSERT_LT(std::size_t(3 * ni + 2), dome->normals.size());
        const float* p = &dome->positions[std::size_t(3 * pi)];
        const float* n = &dome->normals[std::size_t(3 * ni)];
        // The sphere command makes a cubic approximation, within a few thousandths.
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0, 0.01);
        // A positive dot product of position and normal means the normal points away from the
        // sphere's centre at the origin.
        EXPECT_GT(p[0] * n[0] + p[1] * n[1] + p[2] * n[2], 0.0f);
    }
    vl2::extraction().release();

    ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* mult = f.find("HVMD/MULT");
    ASSERT_NE(mult, nullptr) << log;
    // The mesh is named after the joint the dome hangs under, with the single level the dome
    // provides.
    EXPECT_EQ(mult->field("name")->asString(), "Root_mesh");
    EXPECT_EQ(mult->field("levelCount")->asInt(), 1);
    // Neither message may appear, showing the NURBS shape reached the mesh code as polygons and
    // with its shader.
    EXPECT_EQ(log.find("failed on MFnMesh"), std::string::npos) << log;
    EXPECT_EQ(log.find("No shaders attached"), std::string::npos) << log;
}

// A face with a hole reaches the exporter as the triangles around the hole,
// since every polygon of the table is fanned.
TEST_F(ExtractionWalk, FaceWithAHoleEntersAsTrianglesAroundIt) {
    // A 4 by 4 square (corners at ±2) with a 2 by 2 hole (corners at ±1), given as one face whose
    // h part lists the hole's edges.
    mel("select -cl; joint -n Root; select -cl; createNode transform -n frame -p Root;"
        "createNode mesh -n frameShape -p frame;"
        "setAttr -s 8 \".vt[0:7]\" -2 -2 0 2 -2 0 2 2 0 -2 2 0 -1 -1 0 1 -1 0 1 1 0 -1 1 0;"
        "setAttr -s 8 \".ed[0:7]\" 0 1 0 1 2 0 2 3 0 3 0 0 4 5 0 5 6 0 6 7 0 7 4 0;"
        "setAttr -s 1 -ch 8 \".fc[0]\" -type \"polyFaces\" f 4 0 1 2 3 h 4 -8 -7 -6 -5;"
        "sets -e -forceElement initialShadingGroup frame;");
    vl2::SceneExtraction& s = walk(vl2::WalkMode::AllNodes);
    ASSERT_EQ(s.shapeCount(), 2);
    const vl2::ShapeEntry* frame = s.shape(1);
    ASSERT_EQ(frame->groups.size(), 1u);
    const auto& g = frame->groups[0];
    // A ring of 8 corners with one hole fans to 8 triangles: corners plus twice the holes minus 2,
    // that is 8 + 2 - 2.
    EXPECT_EQ(vl2::SceneExtraction::polygonCount(g.positionIndices), 8);
    EXPECT_EQ(g.normalIndices.size(), g.positionIndices.size());
    double area = 0;
    std::vector<int> tri;
    // Corners are gathered until a -1 ends the triangle, and then the triangle is checked.
    for (int pi : g.positionIndices) {
        if (pi >= 0) {
            tri.push_back(pi);
            continue;
        }
        ASSERT_EQ(tri.size(), 3u);
        float c[2] = {0, 0}, q[3][2];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 2; ++a) {
                q[k][a] = frame->positions[std::size_t(3 * tri[std::size_t(k)] + a)];
                c[a] += q[k][a] / 3;
            }
        // A centroid with both coordinates inside ±1 would lie in the hole, so no triangle may
        // have one.
        EXPECT_FALSE(std::fabs(c[0]) < 1 && std::fabs(c[1]) < 1) << "a triangle fills the hole";
        // Half the cross product of two edges in the xy plane gives the signed area, positive when
        // the corners turn counter-clockwise seen from +z.
        area += 0.5 * ((q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[1][1] - q[0][1]) * (q[2][0] - q[0][0]));
        tri.clear();
    }
    // 16 for the outer square minus 4 for the hole gives 12; because the areas are signed, a
    // triangle wound the other way would pull the sum below 12.
    EXPECT_NEAR(area, 12.0, 1e-5);  // the frame, facing +z, without the hole's 4
}

// A mesh whose history the host cannot run has no polygons: the export
// says so on the error channel and writes no mesh for it, while the other
// meshes go out as usual.
TEST_F(SceneExport, MeshWithUnevaluatedHistoryIsAnErrorNotAnEmptyMesh) {
    // Unknown node types are allowed only while the polyRetopo node is made, and its added mesh
    // output gives hullShape something to take as inMesh that the host cannot evaluate.
    host::scene::setCreateUnknownNodes(true);
    mel("createNode polyRetopo -n retopo1; addAttr -ln output -dt \"mesh\" retopo1;");
    host::scene::setCreateUnknownNodes(false);
    mel("select -cl; joint -n Root; select -cl;"
        "createNode transform -n pod -p Root; createNode transform -n hull -p pod;"
        "createNode mesh -n hullShape -p hull; connectAttr retopo1.output hullShape.inMesh;"
        "sets -e -forceElement initialShadingGroup hull;"
        "createNode transform -n wingGroup -p Root; createNode transform -n wing -p wingGroup;");
    meshUnder("wing", quad());
    ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    // The message has to name the mesh, the node type and the node that its history runs through.
    EXPECT_NE(errorText(f).find("Mesh hull has no geometry: its history runs through polyRetopo node retopo1"),
              std::string::npos)
        << errorText(f);
    std::vector<std::string> meshes;
    const Chunk* hvmd = f.find("HVMD");
    ASSERT_NE(hvmd, nullptr);
    // Meshes are named after the group the shape hangs under, so hull under pod would be pod_mesh;
    // only the wing's mesh is expected.
    for (const Chunk* m : hvmd->childrenWithId("MULT")) meshes.push_back(m->field("name")->asString());
    EXPECT_EQ(meshes, std::vector<std::string>{"wingGroup_mesh"}) << log;
}

// ---- hierarchy

TEST_F(SceneExport, HierarchyRecordsTwoTreesAndRotationOrder) {
    // Root at (0, 1, 0) and Spine at (0, 1, -4) in world space; Spine gets rotate order 5, a 90
    // degree x rotation, a scale of 2, no freedom about y and a 45 degree z orientation. Second
    // sits under a group moved to (5, 0, 0).
    mel("select -cl; joint -n Root -p 0 1 0; joint -n Spine -p 0 1 -4; select -cl;"
        "setAttr Spine.rotateOrder 5; setAttr Spine.rx 90; setAttr Spine.s 2 2 2; setAttr Spine.jointTypeY 0;"
        "setAttr Spine.jointOrientZ 45;"
        "createNode transform -n grp; setAttr grp.t 5 0 0;"
        "select -cl; joint -n Second -p 7 0 0; parent Second grp; select -cl;");
    ChunkFile f = exportScene("exportType=1");
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* hier = f.find("DTRM/HIER");
    ASSERT_NE(hier, nullptr) << log;
    ASSERT_EQ(hier->field("count")->asInt(), 3);
    const auto& joints = *hier->field("joints");
    EXPECT_EQ(joints[0].field("name")->asString(), "Root");
    EXPECT_EQ(joints[0].field("parent")->asString(), "");
    // The top joint of a tree is written with no translation even though Root stands at y = 1.
    EXPECT_EQ(numbers(joints[0].field("translation")), (std::vector<double>{0, 0, 0}));

    EXPECT_EQ(joints[1].field("name")->asString(), "Spine");
    EXPECT_EQ(joints[1].field("parent")->asString(), "Root");
    // Spine's world position minus Root's: (0, 1, -4) - (0, 1, 0) = (0, 0, -4).
    EXPECT_EQ(numbers(joints[1].field("translation")), (std::vector<double>{0, 0, -4}));
    auto rot = numbers(joints[1].field("rotation"));
    ASSERT_EQ(rot.size(), 3u);
    // Angles go out in radians: the 90 degree x rotation becomes π/2.
    EXPECT_NEAR(rot[0], M_PI / 2, 1e-6);
    EXPECT_EQ(numbers(joints[1].field("scale")), (std::vector<double>{2, 2, 2}));
    EXPECT_NEAR(numbers(joints[1].field("orientation"))[2], M_PI / 4, 1e-6);
    // jointTypeY 0 clears the y freedom, leaving x and z at 1.
    EXPECT_EQ(numbers(joints[1].field("dof")), (std::vector<double>{1, 0, 1}));

    // The second tree's top joint hangs under a group: no parent, no translation.
    EXPECT_EQ(joints[2].field("name")->asString(), "Second");
    EXPECT_EQ(joints[2].field("parent")->asString(), "");
    EXPECT_EQ(numbers(joints[2].field("translation")), (std::vector<double>{0, 0, 0}));

    // The rotation order is reported on the error channel, yet the hierarchy is still written with
    // all three joints.
    EXPECT_EQ(errorText(f), "Rotation order of node Spine is not xyz\n");
}

TEST_F(SceneExport, HierarchyRefusedWithoutARootJoint) {
    // Each case is one scene and the exact error text; the strings are compared whole, so a
    // trailing newline has to match as well.
    struct Case {
        const char* scene;
        const char* error;
    } cases[] = {
        {"createNode transform -n hull;", "No joint defined, please create a joint name 'Root'\n"},
        {"select -cl; joint -n root; select -cl;", "Root joint not name 'Root', please rename"},
        {"select -cl; joint -n RootBone; select -cl;", "Root joint not name 'Root', please rename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // A new scene for each case, so no joint from an earlier case remains.
        host::scene::scene().newScene();
        mel(c.scene);
        ChunkFile f = exportScene("exportType=1");
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_EQ(f.find("DTRM/HIER"), nullptr);
        EXPECT_EQ(errorText(f), c.error);
    }
}

// ---- the mesh list

TEST(LevelOfName, NameRules) {
    // From the table: a single digit after an upper-case _LOD gives the level (hull_LOD12 is 1),
    // the first _LOD counts, lower case or a missing digit gives 0, and an upper-case CM_ prefix
    // gives -1.
    struct Case {
        const char* name;
        int level;
    } cases[] = {{"hull", 0},      {"hull_LOD1", 1},  {"hull_LOD2", 2},     {"hull_LOD12", 1}, {"hull_LOD0", 0},
                 {"hull_LOD", 0},  {"hull_LODx", 0},  {"CM_hull_LOD2", -1}, {"cm_hull", 0},    {"a_LOD3_LOD5", 3},
                 {"hull_lod1", 0}, {"x_LOD9", 9}};
    for (const Case& c : cases) EXPECT_EQ(vl2::levelOfName(c.name), c.level) << c.name;
}

class MeshListBuild : public ExtractionWalk {
protected:
    // Walks every node, hands the extraction to buildMeshList with the joints setting, and points
    // the context at the fixture's shaders vector so a test can inspect the shader objects after
    // the build.
    std::vector<vl2::OutputMeshPtr> build(vl2::MeshListContext& context, bool joints = true) {
        vl2::SceneExtraction& s = walk(vl2::WalkMode::AllNodes);
        vl2::MeshListSettings settings;
        settings.joints = joints;
        context.shaderObjects = &shaders;
        return vl2::buildMeshList(s, settings, context);
    }
    std::vector<MObject> shaders;
};

TEST_F(MeshListBuild, LevelsNeedConsecutiveBuckets) {
    struct Case {
        std::vector<std::string> shapes;
        // Levels expected for the one mesh. hull, hull_LOD1 and hull_LOD2 give 3 in any scene
        // order; a gap stops the count at 1; without level 0 there is no mesh at all; CM_hull, at
        // level -1, is not counted.
        int levels;  // -1: no entry
    } cases[] = {
        {{"hull", "hull_LOD1", "hull_LOD2"}, 3},
        {{"hull_LOD2", "hull", "hull_LOD1"}, 3},
        {{"hull", "hull_LOD2"}, 1},
        {{"hull_LOD1", "hull_LOD2"}, -1},
        {{"hull", "CM_hull"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapes[0] + " ... " + std::to_string(c.shapes.size()));
        host::scene::scene().newScene();
        mel("select -cl; joint -n Root; select -cl;");
        for (const std::string& name : c.shapes) {
            mel("createNode transform -n " + name + " -p Root;");
            meshUnder(name, quad());
        }
        vl2::MeshListContext context;
        auto list = build(context);
        // With no level 0 the whole list is empty, not just short of levels.
        if (c.levels < 0) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->name, "Root_mesh");
        EXPECT_EQ(list[0]->parentName, "Root");
        EXPECT_EQ(int(list[0]->levels.size()), c.levels);
        for (const auto& level : list[0]->levels) EXPECT_NE(level, nullptr);
    }
}

// Groups alpha, Zeta and Beta each hold one shape, and top has no parent.
TEST_F(MeshListBuild, GroupsInByteOrderWithoutTheNullGroup) {
    mel("createNode transform -n alpha; createNode transform -n a -p alpha;"
        "createNode transform -n Zeta; createNode transform -n z -p Zeta;"
        "createNode transform -n Beta; createNode transform -n b -p Beta;"
        "createNode transform -n top;");
    for (const char* t : {"a", "z", "b", "top"}) meshUnder(t, quad());
    vl2::MeshListContext context;
    auto list = build(context);
    std::vector<std::string> names;
    for (const auto& m : list) names.push_back(m->name);
    // Byte order puts upper case first: 'B' (66) and 'Z' (90) come before 'a' (97); top's
    // parentless group yields no mesh.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta_mesh", "Zeta_mesh", "alpha_mesh"}));
    EXPECT_EQ(shaders.size(), 1u);  // every shape is in initialShadingGroup
    // Three quads of two triangles each give 6 faces; top's quad is not built.
    EXPECT_EQ(context.faceCount, 6);  // three quads built; "top" hangs under nothing
}

// hull is moved 10 along x under Root and carries a quad of side 2.
TEST_F(MeshListBuild, QuadFansAndPositionsMoveToTheParentSpace) {
    mel("select -cl; joint -n Root; select -cl; createNode transform -n hull -p Root; setAttr hull.t 10 0 0;");
    meshUnder("hull", quad(2));
    for (bool joints : {true, false}) {
        SCOPED_TRACE(joints);
        vl2::MeshListContext context;
        auto list = build(context, joints);
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0]->levels.size(), 1u);
        const vl2::RawMesh& raw = *list[0]->levels[0];
        ASSERT_EQ(raw.triangles.size(), 2u);
        // Each quad is fanned from its first corner: (0, 1, 2) and then (0, 2, 3).
        EXPECT_EQ(raw.triangles[0].position, (std::array<std::uint32_t, 3>{0, 1, 2}));
        EXPECT_EQ(raw.triangles[1].position, (std::array<std::uint32_t, 3>{0, 2, 3}));
        // Without texture coordinates a single (0, 0) entry is still written.
        EXPECT_EQ(raw.uvs.size(), 1u);  // no texture coordinates: one (0, 0)
        ASSERT_EQ(raw.positions.size(), 4u);
        // Corner 1 is at x = 2 in the shape's space; with joints it is moved by hull's translation
        // to 10 + 2 = 12, and without them it stays at 2.
        EXPECT_FLOAT_EQ(raw.positions[1][0], joints ? 12.0f : 2.0f);
        // The scene box uses the matrices below the top of the chain.
        EXPECT_FLOAT_EQ(context.bounds.minimum[0], 10.0f);
        EXPECT_FLOAT_EQ(context.bounds.maximum[0], 12.0f);
    }
}

// A table built by hand: one polygon with four positions but three normals.
TEST_F(SceneExport, MismatchedPolygonDiscardsItsLevelAndWritesBadData) {
    vl2::SceneExtraction& s = vl2::extraction();
    s.release();
    // The name and directory are set on the extraction by hand, since no translator is used to
    // give them.
    s.setSceneName("bad");
    s.setOutputDirectory(dir);
    vl2::ShapeEntry group;
    group.name = "fx";
    group.isGroup = true;
    vl2::ShapeEntry shape;
    shape.name = "spark";
    // spark's parent is entry 0, the fx group, given both by index and by name.
    shape.parent = 0;
    shape.parentName = "fx";
    shape.hasParentName = true;
    shape.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    shape.normals = {0, 0, 1};
    vl2::ShapeGroup g;
    g.positionIndices = {0, 1, 2, 3, -1};
    // Three normal indices against four positions; the uv and colour lists hold only a terminator,
    // yet the expected report gives 4 for each, so only the normals differ.
    g.normalIndices = {0, 0, 0, -1};
    g.uvIndices = {-1};
    g.colourIndices = {-1};
    shape.groups.push_back(g);
    s.shapes() = {group, shape};
    s.materials() = {"lambert1"};

    // exportType=2 is the format that logs "exporting 'Particle'" in the test below.
    vl2::exportOptions().parse("exportType=2");
    // The run log goes to a temporary file while the driver runs and is then sent back to stdout.
    std::FILE* echo = std::tmpfile();
    vl2::runLog().setEchoStream(echo);
    vl2::runExportDriver();
    vl2::runLog().setEchoStream(stdout);
    std::fclose(echo);
    s.release();

    ChunkFile f = vl2::chunkread::readChunkFile(dir + "/bad.vlm");
    ASSERT_TRUE(f.ok()) << f.problemText();
    // A file is still written with the usual layout, even though the only level was thrown away.
    EXPECT_EQ(topLevel(f), (std::vector<std::string>{"VERS", "NAME", "HVMD"}));
    const Chunk* hvmd = f.find("HVMD");
    ASSERT_EQ(hvmd->children.size(), 1u);  // no SIMP for the discarded level
    EXPECT_EQ(hvmd->children[0].name, "BADD");
    EXPECT_EQ(hvmd->children[0].field("text")->asString(), "face 0 index mismatch.  v 4, n 3, uv 4, c 4\n");
}

// ---- Simple and Wireframe

TEST_F(SceneExport, ParticleMergesCornersIntoSimpleMesh) {
    // fx holds spark, a cube of side 2, and strip, which has no mesh; other holds puff. The second
    // argument of exportScene names the output file.
    mel("createNode transform -n fx; createNode transform -n spark -p fx;"
        "createNode transform -n strip -p fx; createNode transform -n other;"
        "createNode transform -n puff -p other;");
    meshUnder("spark", cube(2));
    // Two coplanar quads sharing an edge: the shared corners merge.
    meshUnder("puff", {{0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}});
    ChunkFile f = exportScene("exportType=2", "fx");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(topLevel(f), (std::vector<std::string>{"VERS", "NAME", "HVMD"}));
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Simple Mesh File");
    auto simps = f.findAll("HVMD/SIMP");
    ASSERT_EQ(simps.size(), 2u) << log;
    const Chunk& fx = *simps[0];
    EXPECT_EQ(fx.field("name")->asString(), "fx_mesh");
    // Six faces of four corners each give 24 vertices, and 12 triangles give 36 indices.
    EXPECT_EQ(fx.field("vertexCount")->asInt(), 24);  // hard edges: a vertex per face corner
    EXPECT_EQ(fx.field("indexCount")->asInt(), 36);
    auto first = numbers(fx.field("indices"));
    EXPECT_EQ(std::vector<double>(first.begin(), first.begin() + 6), (std::vector<double>{0, 1, 2, 0, 2, 3}));
    // With a side of 2 the cube's corners are at ±1, so the second corner is (1, -1, 1), followed
    // by a fourth component of 1.
    EXPECT_EQ(numbers(fx.field("vertices.1.position")), (std::vector<double>{1, -1, 1, 1}));
    EXPECT_EQ(numbers(fx.field("vertices.0.normal")), (std::vector<double>{0, 0, 1, 1}));

    const Chunk& other = *simps[1];
    EXPECT_EQ(other.field("name")->asString(), "other_mesh");
    // The two quads have 8 corners; the 2 on the shared edge merge, leaving 6.
    EXPECT_EQ(other.field("vertexCount")->asInt(), 6);
    EXPECT_EQ(numbers(other.field("indices")), (std::vector<double>{0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2}));
    EXPECT_NE(log.find("exporting 'Particle'\n"), std::string::npos);
    EXPECT_NE(log.find("generating simple mesh fx_mesh ...\n"), std::string::npos);
    // 12 cube triangles and 4 from the two quads make 16.
    EXPECT_NE(log.find("done.\nexported 16 faces.\n"), std::string::npos) << log;
}

// The cube of side 1 hangs under frame, which is moved 10 along x; exportType=5 writes the
// Wireframe format.
TEST_F(SceneExport, WireframeWritesHardEdgesInWorldSpace) {
    mel("createNode transform -n frame; setAttr frame.t 10 0 0; createNode transform -n wire -p frame;");
    meshUnder("wire", cube(1));
    ChunkFile f = exportScene("exportType=5", "wire");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(topLevel(f), (std::vector<std::string>{"VERS", "NAME", "HVMD"}));
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Wireframe Mesh File");
    const Chunk* simp = f.find("HVMD/SIMP");
    ASSERT_NE(simp, nullptr) << log;
    EXPECT_EQ(simp->field("name")->asString(), "");
    // Two endpoints for each of the cube's 12 edges make 24 vertices, and no index list is
    // written.
    ASSERT_EQ(simp->field("vertexCount")->asInt(), 24);
    EXPECT_EQ(simp->field("indexCount")->asInt(), 0);
    std::set<std::vector<double>> corners;
    for (const auto& v : simp->field("vertices")->items()) corners.insert(numbers(v.field("position")));
    // The 24 endpoints reduce to the cube's 8 distinct corners.
    EXPECT_EQ(corners.size(), 8u);
    // Each x lies 0.5 from 10, so the frame's translation was applied to the corners.
    for (const auto& c : corners) EXPECT_NEAR(std::fabs(c[0] - 10), 0.5, 1e-6);
    EXPECT_NE(log.find("exporting 'Wirefame'\n"), std::string::npos);
    EXPECT_NE(log.find("Exporting a wireframe 12/12 edges\n"), std::string::npos) << log;
}

// Both cubes fall in frame_mesh, and a wireframe is only made from a mesh holding a single shape.
TEST_F(SceneExport, WireframeGroupOfTwoShapesWritesNothing) {
    mel("createNode transform -n frame; createNode transform -n a -p frame; createNode transform -n b -p frame;");
    meshUnder("a", cube());
    meshUnder("b", cube());
    ChunkFile f = exportScene("exportType=5", "wire");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("HVMD/SIMP"), nullptr);
    EXPECT_NE(log.find("unable to generate wireframe mesh from frame_mesh.  mesh contains too many shapes.\n"),
              std::string::npos)
        << log;
}

// The NURBS plane gives frame_mesh a shape that is not a polygon mesh, so no wireframe is written.
TEST_F(SceneExport, WireframeOfANurbsSurfaceIsReported) {
    mel("createNode transform -n frame; string $p[] = `nurbsPlane -n panel`; parent -r panel frame;");
    ChunkFile f = exportScene("exportType=5", "wire");
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("HVMD/SIMP"), nullptr);
    EXPECT_NE(log.find("unable to generate wireframe mesh from frame_mesh.  its shape is not a polygon mesh.\n"),
              std::string::npos)
        << log;
}

// The options ask for validation only, so no file is read back, and the checks run on the log.
TEST_F(SceneExport, ValidationReportsEveryMeshAsUnknownFormat) {
    mel("select -cl; joint -n Root; select -cl; createNode transform -n hull -p Root;");
    meshUnder("hull", quad());
    ChunkFile f = exportScene("exportType=0;geometryType=3", "checked");
    EXPECT_FALSE(f.ok());  // no file is written
    EXPECT_NE(log.find("\nvalidation proceeding\n\n"), std::string::npos);
    EXPECT_NE(log.find("validating shape \"hull\" 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown meshformat '2'\n"), std::string::npos);
    EXPECT_NE(log.find("validation completed.\n"), std::string::npos);
}

}  // namespace
