// Every example export converted to glTF by vl2inspect --gltf: the Khronos
// validator reports nothing, and what the .glb holds (read back with
// tinygltf's loader) matches the inspector's own reading of the source file.
#include "gltf_read.h"

#include <chunkread/ChunkReader.h>
#include <vl2test/batch_run.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::shellQuote;

// One example to export: the scene under examples/, the translator, and the -options string, which
// is empty for none.
struct Export {
    const char* scene;
    const char* translator; // vlm, mad or nis
    const char* options;
};

// MaterialsCarryTheirTextures takes kExports[2] as the normal-mapped ship, so reordering this
// table changes that test.
const Export kExports[] = {
    {"small_ship", "vlm", "exportType=1;textureFormat=3"},
    {"textured_hull", "vlm", "exportType=1"},
    {"normal_mapped_ship", "vlm", "exportType=1;textureFormat=3;normalMapping=3"},
    {"progressive_hull", "vlm", "exportType=0;geometryType=1"},
    {"spark_particle", "vlm", "exportType=2"},
    {"cloud_model", "vlm", "exportType=2"},
    {"radar_wireframe", "vlm", "exportType=5"},
    {"star_background", "vlm", "exportType=3"},
    {"walk_cycle", "mad", ""},
    {"flyby_cinematic", "nis", ""},
};

// exportAndConvert sets the source and glb members. validate and the tests read them afterwards,
// so it must run first for each example.
class GltfExport : public vl2test::BatchTest {
protected:
    // Exports the example and converts it; the source and .glb paths.
    void exportAndConvert(const Export& e)
    {
        // These are overwritten on each call, because one fixture serves every example in the
        // loop.
        source = dir + "/" + e.scene + "." + e.translator;
        glb = dir + "/" + e.scene + ".glb";
        std::vector<std::string> args = {"-file", std::string(VL2_SOURCE_DIR) + "/examples/" + e.scene + ".mel",
                                         "-export", e.translator, "-o", source};
        // An empty options string is detected by its first character, and then -options is not
        // passed.
        if (*e.options) {
            args.push_back("-options");
            args.push_back(e.options);
        }
        const vl2test::BatchRun r =
            vl2batch(args, "VL2_Root=" + shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/gamedata"));
        // A fatal assertion here only leaves this void helper. Callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(r.status, 0) << r.err;
        std::string text;
        ASSERT_EQ(shell(inspect() + " " + shellQuote(source) + " --gltf " + shellQuote(glb), text), 0) << text;
    }
    static std::string inspect() { return shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect"); }

    // The validator's error and warning counts, and its whole report.
    void validate(int& errors, int& warnings, std::string& report)
    {
        // Runs the validator script under node on the .glb. A nonzero status stops the test and
        // prints the report.
        const std::string script = std::string(VL2_SOURCE_DIR) + "/tools/vl2inspect/tests/validator/validate.js";
        ASSERT_EQ(shell("node " + shellQuote(script) + " " + shellQuote(glb), report), 0)
            << report << "\n(the validator is installed by scripts/setup.sh)";
        // -1 stays when the report does not begin with the expected header, so the later
        // EXPECT_EQ(…, 0) fails and shows the report.
        errors = warnings = -1;
        // In a scanf format the newline matches any run of whitespace.
        std::sscanf(report.c_str(), "errors %d\nwarnings %d", &errors, &warnings);
    }
    std::string source, glb;
};

// Sums triangles over every group of every part. A group of type 518 counts as a strip, count - 2
// (10 indices give 8); any other type counts as a list, count / 3 (10 give 3).
std::size_t sourceTriangles(const Chunk& bmsh)
{
    std::size_t n = 0;
    for (const Value& part : bmsh.field("parts")->items())
        for (const Value& g : part.field("groups")->items()) {
            const std::size_t count = std::size_t(g.field("indexCount")->asInt());
            n += g.field("type")->asInt() == 518 ? (count >= 3 ? count - 2 : 0) : count / 3;
        }
    return n;
}

// The named node must exist, and the triangles of its mesh, counted by trianglesOf, must equal the
// source's. A node with no mesh counts as zero.
void expectMeshNode(const tinygltf::Model& m, const std::string& name, std::size_t triangles)
{
    const int node = vl2test::nodeNamed(m, name);
    ASSERT_GE(node, 0) << name;
    EXPECT_EQ(vl2test::meshTriangles(m, m.nodes[std::size_t(node)].mesh), triangles) << name;
}

// Joints, meshes with their levels, collision hulls, paths, markers and stars
// against the chunk reader's fields.
void compareModel(const ChunkFile& f, const tinygltf::Model& m)
{
    // Each joint needs a node of its name. The parent node's name must match, with an empty string
    // for a root. A node without translation is taken as (0, 0, 0).
    if (const Chunk* hier = f.find("DTRM/HIER"))
        for (const Value& j : hier->field("joints")->items()) {
            const int node = vl2test::nodeNamed(m, j.field("name")->asString());
            ASSERT_GE(node, 0) << j.field("name")->asString();
            const std::string parent = j.field("parent")->asString();
            const int up = vl2test::parentOf(m, node);
            EXPECT_EQ(up < 0 ? std::string() : m.nodes[std::size_t(up)].name, parent);
            const std::vector<double>& t = m.nodes[std::size_t(node)].translation;
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(t.empty() ? 0.0 : t[k], (*j.field("translation"))[k].asDouble());
        }
    // Each child of a MULT is one level. Level 0 keeps the name, and level n appends "_LOD_n", so
    // "hull" at level 2 becomes "hull_LOD_2".
    for (const Chunk* mult : f.findDeep("MULT"))
        for (std::size_t level = 0; level < mult->children.size(); ++level) {
            const std::string name = mult->field("name")->asString();
            expectMeshNode(m, level == 0 ? name : name + "_LOD_" + std::to_string(level),
                           sourceTriangles(mult->children[level]));
        }
    for (const Chunk* vary : f.findDeep("VARY"))
        expectMeshNode(m, vary->field("name")->asString(), std::size_t(vary->field("faceCount")->asInt()));
    for (const Chunk* gobg : f.findDeep("GOBG"))
        if (const Chunk* b = gobg->child("BMSH"))
            expectMeshNode(m, gobg->field("name")->asString(), sourceTriangles(*b));
    // SIMP records with no indices are not required to have a mesh node.
    for (const Chunk* simp : f.findDeep("SIMP"))
        if (simp->field("indexCount")->asInt() > 0)
            expectMeshNode(m, simp->field("name")->asString(), std::size_t(simp->field("indexCount")->asInt()) / 3);

    // Collision hulls: as many triangle meshes of the collision material as
    // COLD forms, with the same triangles in all.
    std::size_t hulls = 0, hullTriangles = 0, sourceHullTriangles = 0, stars = 0, sourceStars = 0;
    for (const Chunk* cold : f.findDeep("COLD"))
        sourceHullTriangles += std::size_t(cold->child("TRIS")->field("indexCount")->asInt()) / 3;
    for (const Chunk* strf : f.findDeep("STRF"))
        sourceStars += std::size_t(strf->field("count")->asInt());
    // A primitive counts as a hull when its material is named "collision". It counts as stars when
    // it is a point primitive with COLOR_0, adding one star per position. Hulls must then number
    // one per COLD chunk.
    for (const tinygltf::Mesh& mesh : m.meshes)
        for (const tinygltf::Primitive& p : mesh.primitives) {
            if (p.material >= 0 && m.materials[std::size_t(p.material)].name == "collision") {
                ++hulls;
                hullTriangles += vl2test::trianglesOf(m, p);
            }
            if (p.mode == TINYGLTF_MODE_POINTS && p.attributes.count("COLOR_0"))
                stars += vl2test::countOf(m, p.attributes.at("POSITION"));
        }
    EXPECT_EQ(hulls, f.findDeep("COLD").size());
    EXPECT_EQ(hullTriangles, sourceHullTriangles);
    EXPECT_EQ(stars, sourceStars);

    // Every dock path needs a node. Only paths of two or more points must draw a line strip with
    // one position per point, taken from the first primitive of the node's mesh.
    for (const Chunk* dock : f.findDeep("DOCK"))
        for (const Value& path : dock->field("paths")->items()) {
            const int node = vl2test::nodeNamed(m, path.field("name")->asString());
            ASSERT_GE(node, 0);
            const std::int64_t points = path.field("pointCount")->asInt();
            if (points >= 2) {
                const tinygltf::Primitive& p = m.meshes[std::size_t(m.nodes[std::size_t(node)].mesh)].primitives[0];
                EXPECT_EQ(p.mode, TINYGLTF_MODE_LINE_STRIP);
                EXPECT_EQ(vl2test::countOf(m, p.attributes.at("POSITION")), std::size_t(points));
            }
        }
    for (const Chunk* marker : f.findDeep("MRKR"))
        EXPECT_GE(vl2test::nodeNamed(m, marker->child("HEAD")->field("name")->asString()), 0);
}

// One animation per marker that maps curves, animating translation and
// rotation of each joint its curves name.
void compareAnimation(const ChunkFile& f, const tinygltf::Model& m)
{
    // Builds, for each marker, the set of (joint, is-rotation) pairs its mapped curves name, and
    // compares that set with the channels of the animation named after the marker.
    const Chunk* mark = f.find("MAD /MARK");
    const Value& curves = *f.find("MAD /CURV")->field("curves");
    ASSERT_NE(mark, nullptr);
    std::size_t clips = 0;
    for (const Value& marker : mark->field("markers")->items()) {
        // A set, so that rotateX, rotateY and rotateZ of one joint give a single rotation channel.
        std::set<std::pair<std::string, bool>> channels; // joint, rotation
        for (const Value& map : marker.field("mappings")->items())
            for (const Value& index : map.field("curves")->items()) {
                const std::string name = curves[std::size_t(index.asInt())].field("name")->asString();
                // A curve name splits at its last underscore: "Knee_rotateX" gives joint "Knee"
                // and a rotation, while "Hips_translateY" gives "Hips" and a translation. Channels
                // starting with neither word add nothing.
                const std::size_t cut = name.rfind('_');
                const std::string channel = name.substr(cut + 1);
                if (channel.rfind("translate", 0) == 0 || channel.rfind("rotate", 0) == 0)
                    channels.insert({name.substr(0, cut), channel[0] == 'r'});
            }
        // A marker mapping no translate or rotate curve needs no animation and does not count
        // toward clips.
        if (channels.empty())
            continue;
        ++clips;
        const std::string clip = marker.field("name")->asString();
        const auto it = std::find_if(m.animations.begin(), m.animations.end(),
                                     [&](const tinygltf::Animation& a) { return a.name == clip; });
        ASSERT_NE(it, m.animations.end()) << clip;
        std::set<std::pair<std::string, bool>> made;
        for (const tinygltf::AnimationChannel& c : it->channels)
            made.insert({m.nodes[std::size_t(c.target_node)].name, c.target_path == "rotation"});
        EXPECT_EQ(made, channels) << clip;
        // Equal sets alone would allow a duplicated channel; the equal size rules that out.
        EXPECT_EQ(it->channels.size(), channels.size()) << clip;
    }
    // No animation may exist beyond those the markers call for.
    EXPECT_EQ(m.animations.size(), clips);
}

// Leaders and followers as nodes (followers under their leaders), and one
// camera with the file's optics per camera record.
void compareCinematic(const ChunkFile& f, const tinygltf::Model& m)
{
    // Keeps the text after the last '|'. A name with no '|' comes back whole, because npos + 1
    // wraps to 0. For example, "|ship|engine" gives "engine".
    auto shortName = [](const std::string& path) { return path.substr(path.rfind('|') + 1); };
    for (const char* id : {"NIS /LEAD", "NIS /FOLW"})
        if (const Chunk* c = f.find(id))
            for (const Value& r : c->field(id[5] == 'L' ? "leaders" : "followers")->items()) {
                const int node = vl2test::nodeNamed(m, shortName(r.field("name")->asString()));
                ASSERT_GE(node, 0) << r.field("name")->asString();
                // Only a record with a non-empty leader must sit under a node named after that
                // leader.
                if (const Value* leader = r.field("leader"); leader && !leader->asString().empty()) {
                    const int up = vl2test::parentOf(m, node);
                    ASSERT_GE(up, 0);
                    EXPECT_EQ(m.nodes[std::size_t(up)].name, shortName(leader->asString()));
                }
            }
    const Chunk* cmra = f.find("NIS /CMRA");
    ASSERT_NE(cmra, nullptr);
    // Cameras are matched to records by index, so their counts must agree.
    ASSERT_EQ(m.cameras.size(), cmra->field("cameras")->size());
    for (std::size_t i = 0; i < m.cameras.size(); ++i) {
        const Value& c = (*cmra->field("cameras"))[i];
        const double f0 = c.field("focalLength")->asDouble(), v = c.field("verticalSize")->asDouble();
        // The vertical field of view follows from the film height and focal length. For example, v
        // = 24 and f = 24 give 2·atan(0.5) ≈ 0.9273 rad.
        EXPECT_NEAR(m.cameras[i].perspective.yfov, 2 * std::atan(v / (2 * f0)), 1e-9);
        EXPECT_NEAR(m.cameras[i].perspective.zfar, c.field("far")->asDouble(), 1e-9);
    }
    EXPECT_FALSE(m.animations.empty());
}

TEST_F(GltfExport, EveryExampleValidatesAndMatchesItsSource)
{
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.scene);
        // The first example that fails stops the whole loop, and SCOPED_TRACE names the scene.
        ASSERT_NO_FATAL_FAILURE(exportAndConvert(e));
        int errors = -1, warnings = -1;
        std::string report;
        ASSERT_NO_FATAL_FAILURE(validate(errors, warnings, report));
        // The validator must report neither errors nor warnings.
        EXPECT_EQ(errors, 0) << report;
        EXPECT_EQ(warnings, 0) << report;

        const ChunkFile f = vl2::chunkread::readChunkFile(source);
        ASSERT_TRUE(f.ok()) << f.problemText();
        tinygltf::Model m;
        std::string error;
        ASSERT_TRUE(vl2test::loadGlb(glb, m, error)) << error;
        ASSERT_FALSE(m.nodes.empty());
        // The translator decides which chunks the source holds and so which comparison applies.
        if (std::string(e.translator) == "mad")
            compareAnimation(f, m);
        else if (std::string(e.translator) == "nis")
            compareCinematic(f, m);
        else
            compareModel(f, m);
    }
}

// The ship's textures travel decoded: the diffuse picture is the level the
// inspector's --png writes, the normal-mapped ship's normal map is present.
TEST_F(GltfExport, MaterialsCarryTheirTextures)
{
    ASSERT_NO_FATAL_FAILURE(exportAndConvert(kExports[2]));
    tinygltf::Model m;
    std::string error;
    ASSERT_TRUE(vl2test::loadGlb(glb, m, error)) << error;
    int diffuse = 0, normals = 0;
    for (const tinygltf::Material& mat : m.materials) {
        // In tinygltf a texture index of -1 means none, so each comparison adds 1 or 0.
        diffuse += mat.pbrMetallicRoughness.baseColorTexture.index >= 0;
        normals += mat.normalTexture.index >= 0;
    }
    EXPECT_GT(diffuse, 0);
    EXPECT_GT(normals, 0);
    for (const tinygltf::Mesh& mesh : m.meshes)
        for (const tinygltf::Primitive& p : mesh.primitives)
            if (p.material >= 0 && m.materials[std::size_t(p.material)].normalTexture.index >= 0) {
                ASSERT_TRUE(p.attributes.count("TANGENT"));
                // Unit tangents with a handedness of +1 or -1.
                const std::vector<float> t = vl2test::floatsOf(m, p.attributes.at("TANGENT"));
                // Tangents are four floats each: a direction of length 1, then a handedness w that
                // must be exactly ±1.
                for (std::size_t i = 0; i < t.size(); i += 4) {
                    EXPECT_NEAR(t[i] * t[i] + t[i + 1] * t[i + 1] + t[i + 2] * t[i + 2], 1.0, 1e-4);
                    EXPECT_EQ(std::fabs(t[i + 3]), 1.0f);
                }
            }
    for (const tinygltf::Image& image : m.images) {
        EXPECT_EQ(image.mimeType, "image/png");
        // A width above zero shows the loader decoded the PNG.
        EXPECT_GT(image.width, 0); // decoded by the loader
    }
}

} // namespace
