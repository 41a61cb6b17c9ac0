// Every example scene exported through vl2batch as README shows it, and the
// file read back with the inspector's reader.
#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>

#include <gtest/gtest.h>
#include <vl2test/files.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using vl2test::slurp;
using vl2test::shellQuote;

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;

using vl2test::numbers;

// One text field of every record in a list.
std::vector<std::string> texts(const Value* v, const char* field) {
    // Starts empty so that a null list yields an empty vector; each item's field is read without a
    // null check, so every record in the list is expected to carry the named field.
    std::vector<std::string> r;
    if (v)
        for (const Value& item : v->items()) r.push_back(item.field(field)->asString());
    return r;
}

// Sums triangles over every group of every part of a BMSH chunk; tests compare the result against
// counts worked out from the example scene's faces.
std::int64_t trianglesOf(const Chunk& bmsh) {
    std::int64_t n = 0;
    for (const Value& part : bmsh.field("parts")->items())
        for (const Value& group : part.field("groups")->items()) {
            const std::int64_t count = group.field("indexCount")->asInt();
            // A group of type 518 contributes indexCount - 2 triangles and any other type
            // contributes indexCount / 3. For example, 6 indices give 4 triangles in a type 518
            // group and 2 in any other.
            n += group.field("type")->asInt() == 518 ? count - 2 : count / 3;
        }
    return n;
}

// Each test gets its own temporary directory. The helpers write the exported file there and record
// its path in file, and they capture the tool's stdout and stderr into out and err for later
// checks and failure messages. So inspectCheck must follow an export that set file.
class Examples : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char tmpl[] = "/tmp/vl2examples.XXXXXX";
        // A failed ASSERT in SetUp skips the test body, so no test runs without a directory.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // Removes the whole directory with everything the test wrote; the path is shell-quoted because
    // it goes through the shell.
    void TearDown() override { std::system(("rm -rf " + shellQuote(dir)).c_str()); }

    // Exports examples/<scene>.mel; returns vl2batch's exit status.
    int exportExample(const std::string& scene, const std::string& options) {
        // Sets file before running, so the test and inspectCheck read the path the exporter was
        // told to write, even when the export fails.
        file = dir + "/" + scene + ".vlm";
        // VL2_Root is prefixed to the command, so it applies to this vl2batch run alone. Every
        // path is shell-quoted, and both output streams go to files in dir so they can be read
        // back after the run.
        const std::string cmd = "VL2_Root=" + shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/gamedata") + " " +
                                shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -file " +
                                shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/" + scene + ".mel") +
                                " -export vlm -options " + shellQuote(options) + " -o " + shellQuote(file) + " >" +
                                shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err");
        // std::system returns a wait status rather than the exit code, hence the WIFEXITED and
        // WEXITSTATUS decoding below.
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        // A child that did not exit normally, for example one killed by a signal, reports -1,
        // which never equals the 0 the tests expect.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // vl2inspect --check on the written file; returns its exit status.
    int inspectCheck() {
        // stderr is merged into the check file so that a failure message shows every diagnostic of
        // vl2inspect in one place.
        const int raw = std::system((shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " --check " + shellQuote(file) +
                                     " >" + shellQuote(dir + "/check") + " 2>&1")
                                        .c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // Exports examples/<scene>.mel with the animation writer's translator
    // ("mad" or "nis"); returns vl2batch's exit status.
    int exportAnimation(const std::string& scene, const std::string& type) {
        // The file extension is the translator name, and that name is spliced into the command
        // unquoted. No VL2_Root is set for these exports.
        file = dir + "/" + scene + "." + type;
        const std::string cmd = shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -file " +
                                shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/" + scene + ".mel") + " -export " +
                                type + " -o " + shellQuote(file) + " >" + shellQuote(dir + "/out") + " 2>" +
                                shellQuote(dir + "/err");
        const int raw = std::system(cmd.c_str());
        out = slurp(dir + "/out");
        err = slurp(dir + "/err");
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // dir is fixed per test by SetUp. file, out and err are overwritten by every helper call, so
    // they describe the most recent run only.
    std::string dir, file, out, err;
};

TEST_F(Examples, SmallShipWritesHierarchyAndMultiMeshLevels) {
    // On failure the captured stderr and stdout are both streamed, so a broken export shows the
    // tool's own messages.
    ASSERT_EQ(exportExample("small_ship", "exportType=1;textureFormat=3"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    // The NAME chunk holds the header string that tells multi-mesh, simple and wireframe files
    // apart.
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Multi Mesh File");

    // A slash-separated path looks up a chunk nested under its parent chunk; a null result means
    // the section was not written.
    const Chunk* hier = f.find("DTRM/HIER");
    ASSERT_NE(hier, nullptr) << out;
    ASSERT_EQ(hier->field("count")->asInt(), 6);  // with the damage and navigation light joints
    EXPECT_EQ(hier->field("joints.0.name")->asString(), "Root");
    EXPECT_EQ(hier->field("joints.0.parent")->asString(), "");
    EXPECT_EQ(hier->field("joints.1.name")->asString(), "EngineNozzle");
    EXPECT_EQ(hier->field("joints.1.parent")->asString(), "Root");
    // numbers turns a list value into doubles, so the joint's translation compares as a whole
    // vector.
    EXPECT_EQ(numbers(hier->field("joints.1.translation")), (std::vector<double>{0, 0, -3.5}));

    // findAll keeps file order, which the indexing into mults below depends on.
    const auto mults = f.findAll("HVMD/MULT");
    ASSERT_EQ(mults.size(), 2u) << out;
    // Groups in byte order of their parent's name: "Root" before "engineGroup".
    const Chunk& hull = *mults[0];
    EXPECT_EQ(hull.field("name")->asString(), "Root_mesh");
    EXPECT_EQ(hull.field("parent")->asString(), "Root");
    ASSERT_EQ(hull.field("levelCount")->asInt(), 3);
    // Each level of a MULT chunk is stored as one child chunk, so the child count must match
    // levelCount.
    ASSERT_EQ(hull.children.size(), 3u);
    // 2x1x4 box faces, a plain box, a triangular prism; the collision box is in none.
    const std::int64_t triangles[] = {56, 12, 8};
    for (std::size_t i = 0; i < 3; ++i) {
        // SCOPED_TRACE tags every failure inside this loop with the level it happened on.
        SCOPED_TRACE("level " + std::to_string(i));
        const Chunk& level = hull.children[i];
        EXPECT_EQ(level.name, "BMSH");
        // Levels are stored in order: child i carries level number i.
        EXPECT_EQ(level.field("level")->asInt(), std::int64_t(i));
        ASSERT_EQ(level.field("partCount")->asInt(), 1);
        EXPECT_EQ(level.field("parts.0.format")->asInt(), 0x1B);
        EXPECT_EQ(trianglesOf(level), triangles[i]);
        // Positions in Root's space: the hull is 2 x 0.8 x 6 around the origin,
        // so nothing of the larger collision box leaks in.
        for (const Value& v : level.field("parts.0.vertices")->items()) {
            const auto p = numbers(v.field("position"));
            // ASSERT here stops the test before p[2] is indexed on a vertex with too few
            // components.
            ASSERT_EQ(p.size(), 4u);
            // The 1e-5 slack absorbs float rounding; the half extents are 1 in x and 3 in z.
            EXPECT_LE(std::fabs(p[0]), 1.0 + 1e-5);
            EXPECT_LE(std::fabs(p[2]), 3.0 + 1e-5);
        }
    }

    const Chunk& engine = *mults[1];
    EXPECT_EQ(engine.field("name")->asString(), "engineGroup_mesh");
    EXPECT_EQ(engine.field("parent")->asString(), "engineGroup");
    ASSERT_EQ(engine.field("levelCount")->asInt(), 1);
    // An eight-sided pod with n-gon caps (8 quads, two octagons) and a box fin.
    EXPECT_EQ(trianglesOf(engine.children.at(0)), 16 + 2 * 6 + 12);
    // In the group's space, which sits on the engine joint: the pod is 1 deep.
    for (const Value& v : engine.children.at(0).field("parts.0.vertices")->items())
        EXPECT_LE(std::fabs(numbers(v.field("position"))[2]), 0.5 + 1e-5);

    // 3 hull levels, 1 engine level, 2 glows and 2 goblin groups make the 8 BMSH chunks found at
    // any depth.
    EXPECT_EQ(f.findDeep("BMSH").size(), 8u);  // with the two engine glows and the two goblin groups

    // Materials in first-use order of the shader list (engine lambert, hull
    // phong), the hull's four layers as textures, and every index resolving.
    const auto stats = f.findAll("HVMD/STAT");
    ASSERT_EQ(stats.size(), 2u) << out;
    EXPECT_EQ(stats[0]->field("material")->asString(), "engineMetal");
    EXPECT_EQ(stats[0]->field("script")->asString(), "default");
    EXPECT_EQ(stats[1]->field("material")->asString(), "hullPaint");
    EXPECT_EQ(stats[1]->field("script")->asString(), "hull");
    // LMIP chunks are the written textures, and their count is the upper bound for any texture
    // index.
    const std::int64_t textures = std::int64_t(f.findAll("HVMD/LMIP").size());
    EXPECT_EQ(textures, 4);
    std::set<std::int64_t> used;
    for (const Chunk* stat : stats)
        for (const Value& p : stat->field("parameters")->items())
            if (const Value* t = p.find("texture")) {
                EXPECT_LT(t->asInt(), textures);
                // Negative indices are allowed through the bound check but are kept out of the
                // set, so they do not count as using a texture.
                if (t->asInt() >= 0) used.insert(t->asInt());
            }
    // Every index is below the texture count, so a set as large as that count means each texture
    // is referenced at least once.
    EXPECT_EQ(used.size(), std::size_t(textures)) << "every texture belongs to a material";
    // Every part in every BMSH, glows and goblins included, must point at an existing STAT chunk.
    for (const Chunk* bmsh : f.findDeep("BMSH"))
        for (const Value& part : bmsh->field("parts")->items())
            EXPECT_LT(part.field("material")->asInt(), std::int64_t(stats.size()));
    // Index 1 is hullPaint and index 0 is engineMetal, matching the first-use order checked above.
    EXPECT_EQ(hull.children[0].field("parts.0.material")->asInt(), 1);
    EXPECT_EQ(engine.children[0].field("parts.0.material")->asInt(), 0);

    EXPECT_NE(out.find("No warnings or errors.\n"), std::string::npos) << out;
    // A collision mesh name appearing in the log would mean it was processed as a render mesh.
    EXPECT_EQ(out.find("CM_hull"), std::string::npos) << "the collision mesh is not a render mesh shape";
}

// The small ship's detail sections: damage joints, the keyed docking path,
// the bounding volume of the render meshes and the two collision meshes.
TEST_F(Examples, SmallShipDetailSections) {
    ASSERT_EQ(exportExample("small_ship", "exportType=1;textureFormat=3"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    std::vector<std::string> sections;
    // Section names are collected in file order, and the whole sequence is compared, so an added,
    // missing or reordered section fails the test.
    for (const Chunk& c : f.find("DTRM")->children) sections.push_back(c.name);
    EXPECT_EQ(sections, (std::vector<std::string>{"HIER", "ETSH", "GLOW", "GLOW", "BURN", "NAVL", "DAMG", "DOCK",
                                                  "MRKR", "BNDV", "COLD", "COLD", "BSRM", "BSRM", "BSRM", "BSRM"}));

    const Chunk* damg = f.find("DTRM/DAMG");
    // Two damage points; their names keep the case used in the scene.
    ASSERT_EQ(damg->field("count")->asInt(), 2);
    EXPECT_EQ(damg->field("points.0.name")->asString(), "damageEngine");
    EXPECT_EQ(damg->field("points.1.name")->asString(), "DamageBow");

    const Chunk* dock = f.find("DTRM/DOCK");
    ASSERT_EQ(dock->field("count")->asInt(), 1);
    // Refers to the first docking path, which is inside the DOCK chunk and valid as long as f
    // lives.
    const Value& path = *dock->field("paths.0");
    EXPECT_EQ(path.field("name")->asString(), "dockApproach");
    EXPECT_EQ(path.field("parent")->asString(), "Root");
    EXPECT_EQ(path.field("exitPath")->asInt(), 0);
    EXPECT_EQ(path.field("latchPath")->asInt(), 1);
    // An exact compare works here because 2.0 survives the round trip through the file unchanged.
    EXPECT_EQ(path.field("tolerance")->asDouble(), 2.0);
    EXPECT_EQ(path.field("shipTypes")->asString(), "Fighter, Corvette");
    ASSERT_EQ(path.field("pointCount")->asInt(), 3);  // frames 10, 20, 30
    // z positions and maximum speeds of the three docking points, in point order.
    const double z[] = {12, 6, 2}, speed[] = {30, 20, 5};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // find is used for a nested path given as one string.
        const Value& p = *path.find("points." + std::to_string(i));
        EXPECT_DOUBLE_EQ(numbers(p.field("position"))[2], z[i]);
        EXPECT_EQ(p.field("maxSpeed")->asDouble(), speed[i]);
        // Only the last point, at index 2, asks for its rotation to be checked.
        EXPECT_EQ(p.field("checkRotation")->asInt(), i == 2 ? 1 : 0);
    }
    // The last point's rotation about y is a quarter turn, pi / 2, within 1e-6.
    EXPECT_NEAR(numbers(path.find("points.2.rotation"))[1], M_PI / 2, 1e-6);

    // Every render mesh level, the engine group's too; not the collision boxes.
    const Chunk* bndv = f.find("DTRM/BNDV");
    // min and max each hold three coordinates, which are compared separately below.
    const auto lo = numbers(bndv->field("min")), hi = numbers(bndv->field("max"));
    ASSERT_EQ(lo.size(), 3u);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(lo[2], -4.0);  // the back of the engine pod
    EXPECT_EQ(hi[0], 1.0);
    // NEAR rather than EQ because the fin's top is not exact in float.
    EXPECT_NEAR(hi[1], 1.0, 1e-6);  // the top of the fin
    EXPECT_EQ(hi[2], 3.0);

    const auto colds = f.findAll("DTRM/COLD");
    ASSERT_EQ(colds.size(), 2u);
    EXPECT_EQ(colds[0]->field("joint")->asString(), "EngineNozzle");
    // Six quads and two hexagon caps, placed by the engine joint.
    EXPECT_EQ(colds[0]->child("TRIS")->field("indexCount")->asInt(), 3 * (12 + 2 * 4));
    EXPECT_EQ(colds[0]->child("TRIS")->field("vertexCount")->asInt(), 12);
    // -4.05 is the near collision box's lowest z after the engine joint places it.
    EXPECT_NEAR(numbers(colds[0]->child("BBOX")->field("min"))[2], -4.05, 1e-5);
    EXPECT_EQ(colds[1]->field("joint")->asString(), "Root");
    EXPECT_EQ(colds[1]->child("TRIS")->field("vertexCount")->asInt(), 8);
    // The expected values are float literals widened to double, so they match values that were
    // stored as floats exactly.
    EXPECT_EQ(numbers(colds[1]->child("BBOX")->field("max")), (std::vector<double>{1.1f, 0.5f, 3.2f}));
    EXPECT_NE(out.find("No warnings or errors.\n"), std::string::npos) << out;
}

// The small ship's engine decorations, navigation lights and effect marker.
TEST_F(Examples, SmallShipEnginesLightsAndMarker) {
    // This test reads the file without running the inspector's check.
    ASSERT_EQ(exportExample("small_ship", "exportType=1;textureFormat=3"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();

    const Chunk* etsh = f.find("DTRM/ETSH");
    ASSERT_NE(etsh, nullptr) << out;
    EXPECT_EQ(etsh->field("name")->asString(), "EngineShapeMain");
    EXPECT_EQ(etsh->field("parent")->asString(), "EngineNozzle");
    ASSERT_EQ(etsh->field("faceCount")->asInt(), 1);
    // The single engine shape face is a list of four items.
    EXPECT_EQ(etsh->field("faces.0")->items().size(), 4u);

    const auto glows = f.findAll("DTRM/GLOW");
    ASSERT_EQ(glows.size(), 2u);
    // The first glow is level 0 and the second, with the _lod1 suffix, is level 1.
    EXPECT_EQ(glows[0]->child("INFO")->field("lod")->asInt(), 0);
    EXPECT_EQ(glows[1]->child("INFO")->field("name")->asString(), "EngineGlowMain_lod1");
    EXPECT_EQ(glows[1]->child("INFO")->field("lod")->asInt(), 1);
    EXPECT_EQ(glows[1]->child("BMSH")->field("parts.0.format")->asInt(), 11);
    // The second glow's mesh holds two triangles.
    EXPECT_EQ(trianglesOf(*glows[1]->child("BMSH")), 2);

    const Chunk* burn = f.find("DTRM/BURN");
    ASSERT_NE(burn, nullptr);
    ASSERT_EQ(burn->field("flameCount")->asInt(), 2);
    // Ten samples are stored across the two flames.
    ASSERT_EQ(burn->field("samples")->items().size(), 10u);
    // Both flames start at their curve's first point and run backwards.
    EXPECT_EQ(numbers(burn->field("samples.0")), (std::vector<double>{0, 0, 0}));
    // Sample 4 lies more than one unit behind the start along z.
    EXPECT_LT(numbers(burn->field("samples.4"))[2], -1.0);

    const Chunk* navl = f.find("DTRM/NAVL");
    ASSERT_NE(navl, nullptr);
    ASSERT_EQ(navl->field("count")->asInt(), 2);
    // Colours carry four components; the last is 1 for both lights.
    EXPECT_EQ(numbers(navl->field("lights.0.colour")), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(navl->field("lights.0.style")->asString(), "blink");
    EXPECT_EQ(numbers(navl->field("lights.1.colour")), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(navl->field("lights.1.onlyCastLightOnFastVideoCards")->asInt(), 1);

    const Chunk* marker = f.find("DTRM/MRKR");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->child("HEAD")->field("name")->asString(), "exhaustFx");
    EXPECT_EQ(marker->child("HEAD")->field("parent")->asString(), "EngineNozzle");
    EXPECT_NEAR(marker->child("HEAD")->field("start")->asDouble(), 0.5, 1e-6);
    EXPECT_NEAR(marker->child("HEAD")->field("end")->asDouble(), 1.0, 1e-6);
    // The KEYF chunk holds one child, which carries three keys.
    ASSERT_EQ(marker->child("KEYF")->children.size(), 1u);
    EXPECT_EQ(marker->child("KEYF")->children[0].field("keyCount")->asInt(), 3);
}

// The small ship's goblins (one group per parent node, in byte order) and the
// bounds records of its meshes and goblin groups.
TEST_F(Examples, SmallShipGoblinsAndBounds) {
    ASSERT_EQ(exportExample("small_ship", "exportType=1;textureFormat=3"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");

    // The GOBG groups are kept in byte order of their parent names, so "EngineNozzle" comes before
    // "Root".
    const auto groups = f.findAll("HVMD/GOBG");
    ASSERT_EQ(groups.size(), 2u) << out;
    EXPECT_EQ(groups[0]->field("name")->asString(), "EngineNozzle_goblins");
    EXPECT_EQ(groups[0]->field("parent")->asString(), "EngineNozzle");
    EXPECT_EQ(trianglesOf(*groups[0]->child("BMSH")), 12);  // the rail
    EXPECT_EQ(groups[1]->field("name")->asString(), "Root_goblins");
    // Each rod has 6 quads, or 12 triangles, and two hexagon caps of 4, so 20 triangles per rod
    // and 40 for both.
    EXPECT_EQ(trianglesOf(*groups[1]->child("BMSH")), 2 * (6 * 2 + 2 * 4));  // two six-sided rods with hexagon caps
    EXPECT_EQ(groups[1]->child("BMSH")->field("parts.0.format")->asInt(), 0x1B);

    // Each bounds record becomes "name value", and the full list is compared, so both order and
    // values must match.
    std::vector<std::string> records;
    for (const Chunk* b : f.findAll("DTRM/BSRM"))
        records.push_back(b->child("DESC")->field("name")->asString() + " " +
                          std::to_string(b->child("DESC")->field("value")->asInt()));
    EXPECT_EQ(records, (std::vector<std::string>{"Root_mesh 1", "engineGroup_mesh 1", "EngineNozzle_goblins 0",
                                                 "Root_goblins 0"}));
    // Root_mesh's record is its level 0: the 2 x 1 x 4 box, its antennas gone.
    const Chunk* root = f.findAll("DTRM/BSRM")[0];
    // The record's 56 triangles are the same count as hull level 0 in the first test.
    EXPECT_EQ(root->child("TRIS")->field("triangleCount")->asInt(), 56);
    // Float literals again, so the compare matches the file's float values exactly.
    EXPECT_EQ(numbers(root->child("BBOX")->field("min")), (std::vector<double>{-1, -0.4f, -3}));
    // The cell count equals the product of the grid's three dimensions.
    EXPECT_EQ(root->child("SSUB")->field("cellCount")->asInt(),
              root->child("SSUB")->field("nx")->asInt() * root->child("SSUB")->field("ny")->asInt() *
                  root->child("SSUB")->field("nz")->asInt());
    // Every triangle lands in at least one cell, so the entries are at least the 56 triangles.
    EXPECT_GE(root->child("SSUB")->field("entries")->asInt(), 56);
}

TEST_F(Examples, SparkParticleMergesCardCorners) {
    // exportType=2 writes a simple mesh file, named by the NAME check below.
    ASSERT_EQ(exportExample("spark_particle", "exportType=2"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Simple Mesh File");
    const auto simps = f.findAll("HVMD/SIMP");
    ASSERT_EQ(simps.size(), 1u) << out;
    const Chunk& fx = *simps[0];
    EXPECT_EQ(fx.field("name")->asString(), "sparkFx_mesh");
    // Two single-quad cards and a 6 x 4 ball (6 + 6 triangles at the poles, 12 quads).
    const std::int64_t triangleCount = 2 + 2 + 12 + 24;
    ASSERT_EQ(fx.field("indexCount")->asInt(), 3 * triangleCount);
    const auto indices = numbers(fx.field("indices"));
    const std::int64_t vertexCount = fx.field("vertexCount")->asInt();
    // ASSERT inside the loop stops at the first index that lies outside the vertex array.
    for (double i : indices) ASSERT_LT(i, double(vertexCount));
    // Each card's two triangles share their diagonal: four vertices per card.
    EXPECT_EQ(std::vector<double>(indices.begin(), indices.begin() + 12),
              (std::vector<double>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The first four vertices are the first card's corners: x and y at plus or minus 0.5, z 0, w
    // 1, and a +z normal.
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const auto p = numbers(fx.field("vertices." + std::to_string(v) + ".position"));
        ASSERT_EQ(p.size(), 4u);
        EXPECT_DOUBLE_EQ(std::fabs(p[0]), 0.5);
        EXPECT_DOUBLE_EQ(std::fabs(p[1]), 0.5);
        EXPECT_DOUBLE_EQ(p[2], 0.0);
        EXPECT_DOUBLE_EQ(p[3], 1.0);
        EXPECT_EQ(numbers(fx.field("vertices." + std::to_string(v) + ".normal")),
                  (std::vector<double>{0, 0, 1, 1}));
    }
    // The progress line names the mesh, which confirms the merged shape was generated under
    // sparkFx_mesh.
    EXPECT_NE(out.find("generating simple mesh sparkFx_mesh ...\n"), std::string::npos) << out;
}

TEST_F(Examples, StarBackgroundWritesItsStarField) {
    // exportType=3 writes the star field's DTRM/STRF section.
    ASSERT_EQ(exportExample("star_background", "exportType=3"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    const auto strf = f.findAll("DTRM/STRF");
    ASSERT_EQ(strf.size(), 1u) << out;
    // 24 triangles of area 1838 at mean red 0.467 and 24 at 0.133, 0.05 per unit.
    const std::int64_t count = strf[0]->field("count")->asInt();
    EXPECT_GT(count, 1200);
    EXPECT_LT(count, 1450);
    for (int k = 0; k < 3; ++k) {
        // Every axis of the field's bounds must stay within the scene's ±100 range.
        EXPECT_GE(numbers(strf[0]->field("min"))[k], -100.0);
        EXPECT_LE(numbers(strf[0]->field("max"))[k], 100.0);
    }
    // The changed second colour is among the four drawn.
    bool orange = false;
    // Any of the stored colours may be the changed one, so all of them are scanned; the expected
    // values are float-rounded to match the file.
    for (std::size_t i = 0; i < strf[0]->field("colours")->size(); ++i)
        orange |= numbers(strf[0]->field("colours." + std::to_string(i) + ".colour")) ==
                  std::vector<double>{double(0.9f), double(0.6f), double(0.3f)};
    EXPECT_TRUE(orange);
    EXPECT_EQ(strf[0]->field("colours")->size(), 4u);
    EXPECT_EQ(strf[0]->field("sizes")->size(), 3u);
}

TEST_F(Examples, RadarWireframeWritesEveryHardEdgeInWorldSpace) {
    // exportType=5 writes a wireframe file, named by the NAME check below.
    ASSERT_EQ(exportExample("radar_wireframe", "exportType=5"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    EXPECT_EQ(f.find("NAME")->field("name")->asString(), "Velmora2 Wireframe Mesh File");
    const auto simps = f.findAll("HVMD/SIMP");
    ASSERT_EQ(simps.size(), 1u) << out;
    const Chunk& wire = *simps[0];
    EXPECT_EQ(wire.field("name")->asString(), "");
    // No index list; each edge is stored as its own pair of vertices, hence the 2 × 20 vertex
    // count.
    EXPECT_EQ(wire.field("indexCount")->asInt(), 0);
    // A 4 x 1 x 2 box split once across its width: 12 corners, 10 faces,
    // 20 edges, all hard.
    ASSERT_EQ(wire.field("vertexCount")->asInt(), 2 * 20);
    // The set merges the 40 edge endpoints into distinct corners.
    std::set<std::vector<double>> corners;
    const auto& vertices = wire.field("vertices")->items();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        auto p = numbers(vertices[i].field("position"));
        ASSERT_EQ(p.size(), 4u);
        // Drops the w component so that only x, y and z enter the set.
        p.pop_back();
        // The group lifts the box by 2: y is 1.5 or 2.5 in world space.
        EXPECT_DOUBLE_EQ(std::fabs(p[1] - 2.0), 0.5);
        // The box is 2 deep, so every z is plus or minus 1.
        EXPECT_DOUBLE_EQ(std::fabs(p[2]), 1.0);
        corners.insert(p);
    }
    // 40 endpoints collapse to the 12 corners of the split box.
    EXPECT_EQ(corners.size(), 12u);
    EXPECT_NE(out.find("generating wireframe mesh radarFrame_mesh ...\n"), std::string::npos) << out;
}

// vl2batch with the words given; environment settings go first ("NAME=value").
int runBatch(const std::string& dir, const std::string& env, const std::string& args, std::string& out, std::string& err) {
    const int raw = std::system((env + " " + shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " " + args + " >" +
                                 shellQuote(dir + "/out") + " 2>" + shellQuote(dir + "/err"))
                                    .c_str());
    out = slurp(dir + "/out");
    err = slurp(dir + "/err");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The returned path is already shell-quoted and ready to splice into a command.
std::string example(const std::string& name) { return shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/" + name); }

TEST_F(Examples, FlightManeuversRunInLua) {
    const std::string lua = dir + "/moves.lua";
    // Exports the scene's maneuvers to a Lua file in dir with no environment prefix.
    ASSERT_EQ(runBatch(dir, "", "-file " + example("flight_maneuvers.mel") + " -export FlightManeuvers -o " + shellQuote(lua), out, err), 0)
        << err << out;
    EXPECT_NE(out.find("2 flightmaneuvers found.\n"), std::string::npos) << out;
    // The dump script loads the exported Lua and prints each maneuver, which is then compared
    // character for character.
    const int raw = std::system(("lua5.4 " + shellQuote(std::string(VL2_SOURCE_DIR) + "/maneuver_export/tests/dump_maneuvers.lua") +
                                 " " + shellQuote(lua) + " >" + shellQuote(dir + "/lua") + " 2>&1")
                                    .c_str());
    // A failing Lua run shows the script's combined output.
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << slurp(dir + "/lua");
    // Half a roll at frame 12 turns the up vector over; the climb points the nose up 45 degrees.
    EXPECT_EQ(slurp(dir + "/lua"),
              "count 2\nentry 0 barrelRoll 2\n"
              "  1 forward 0 0 1.0000 up 0 -1.0000 0 fb 150.0000 lr 0 ud 0 rx 0 ry 0 rz 90.0000 delay 0 ignore 0 accel 1.5000 rotaccel 2.0000\n"
              "  2 forward 0 0 1.0000 up 0 1.0000 0 fb 300.0000 lr 0 ud 0 rx 0 ry 0 rz 0 delay 0 ignore 0 accel 1.5000 rotaccel 2.0000\n"
              "entry 1 climb 1\n"
              "  1 forward 0 0.7071 0.7071 up 0 0.7071 -0.7071 fb 120.0000 lr 0 ud 40.0000 rx 0 ry 0 rz 0 delay 2.5000 ignore 1 accel 1.0000 rotaccel 0\n");
}

TEST_F(Examples, SceneToolsFreezeSubdivideListAndSizeThePlaceholderToTheShip) {
    // The ship exported where BoundsProbe looks for it.
    const std::string shipDir = dir + "/game/data/Ship/small_ship";
    // mkdir -p creates the nested game/data/Ship path the scene tools expect.
    ASSERT_EQ(std::system(("mkdir -p " + shellQuote(shipDir)).c_str()), 0);
    // file is set by hand because runBatch does not touch the fixture's file field.
    file = shipDir + "/small_ship.vlm";
    ASSERT_EQ(runBatch(dir, "VL2_Root=" + example("gamedata"),
                       "-file " + example("small_ship.mel") + " -export vlm -options exportType=1 -o " + shellQuote(file), out, err),
              0)
        << err << out;
    // The second run points VL2_ROOT at dir/game, where the ship was just written.
    ASSERT_EQ(runBatch(dir, "VL2_ROOT=" + shellQuote(dir + "/game"), "-file " + example("scene_tools.mel"), out, err), 0)
        << err << out;
    EXPECT_NE(out.find("ship scale: 1, pod scale z: 1, pod at x: 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("*** Start of current selection ***\n#0=\n\tpanel.f[0]\n#1=\n\tpanel.f[1:3]\n"
                       "--- end of selection list ---\npanel faces after advSubdivide: 4\n"),
              std::string::npos)
        << out;
    // The placeholder has the extents the model file stores, read here from
    // the file's own bytes (zero when it holds no bounding volume).
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    // The sizes stay zero when the file holds no bounding volume.
    double size[3] = {0, 0, 0};
    if (const Chunk* bndv = f.find("DTRM/BNDV")) {
        const std::string bytes = slurp(file);
        // Walks the BNDV data by hand. The first two 4-byte values are lengths, and each is
        // skipped along with the bytes it counts. Then comes a 4-byte count, then corners of 12
        // bytes (three floats) each.
        std::size_t at = bndv->dataOffset;
        // Reads 4 bytes at an offset in host byte order; memcpy avoids an unaligned read.
        auto u32 = [&](std::size_t o) {
            std::uint32_t v;
            std::memcpy(&v, bytes.data() + o, 4);
            return v;
        };
        // At least the first length and what follows must fit before the first read.
        ASSERT_GE(bndv->dataSize, 8u);
        // Skips the first length-prefixed block: for example, a length of 5 moves at by 9.
        at += 4 + u32(at);
        ASSERT_LE(at + 4, bndv->end());
        at += 4 + u32(at);
        at += 4;  // corner count
        // Eight corners of 12 bytes must fit before the chunk's end.
        ASSERT_LE(at + 8 * 12, bndv->end());
        for (int c = 0; c < 3; ++c) {
            float lo, hi;
            std::memcpy(&lo, bytes.data() + at + 4 * c, 4);
            // lo comes from corner 0 and hi from corner 6, which begins 72 bytes into the corners;
            // their difference per axis is the stored extent.
            std::memcpy(&hi, bytes.data() + at + 6 * 12 + 4 * c, 4);
            size[c] = double(hi) - double(lo);
        }
    }
    const std::string marker = "placeholder: ";
    const std::size_t p = out.find(marker);
    ASSERT_NE(p, std::string::npos) << out;
    // Starting at -1 means a value that was never parsed cannot pass as a zero extent.
    double w = -1, h = -1, d = -1;
    // sscanf must fill all three numbers after the "placeholder: " marker.
    ASSERT_EQ(std::sscanf(out.c_str() + p + marker.size(), "%lf x %lf x %lf", &w, &h, &d), 3) << out;
    EXPECT_NEAR(w, size[0], 1e-4);
    EXPECT_NEAR(h, size[1], 1e-4);
    EXPECT_NEAR(d, size[2], 1e-4);
}

TEST_F(Examples, WalkCycleMarkersMapTheLegJoints) {
    ASSERT_EQ(exportAnimation("walk_cycle", "mad"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    // Chunk names here have four characters, the trailing space included.
    const Chunk* info = f.find("MAD /INFO");
    EXPECT_EQ(info->field("fps")->asInt(), 24);
    EXPECT_EQ(info->field("markers")->asInt(), 2);
    EXPECT_EQ(info->field("curves")->asInt(), 7);
    const Value* markers = f.find("MAD /MARK")->field("markers");
    ASSERT_EQ(markers->size(), 2u);
    // The second marker is the one named Stride.
    const Value& stride = (*markers)[1];
    EXPECT_EQ(stride.field("name")->asString(), "Stride");
    EXPECT_DOUBLE_EQ(stride.field("innerStart")->asDouble(), 0.25);
    EXPECT_DOUBLE_EQ(stride.field("innerEnd")->asDouble(), 0.75);
    // Every curve keyed at 0 and 1 second, the markers' own included; the
    // visibility curve and Ankle's unchanging rotateZ are not mapped.
    std::vector<std::string> joints, curves;
    // Only the first marker's mappings are gathered; each mapping lists a joint and the curves it
    // drives.
    for (const Value& m : (*markers)[0].field("mappings")->items()) {
        joints.push_back(m.field("joint")->asString());
        for (const Value& c : m.field("curveNames")->items()) curves.push_back(c.asString());
    }
    // Joints and curves are compared in stored order.
    EXPECT_EQ(joints, (std::vector<std::string>{"Hips", "Knee", "Ankle", "Walk", "Stride"}));
    EXPECT_EQ(curves, (std::vector<std::string>{"Hips_translateY", "Knee_rotateX", "Ankle_rotateX", "Walk_translateX",
                                                "Stride_translateX"}));
    // The visibility channel is skipped, and the log names it.
    EXPECT_NE(out.find("Ignoring 'Hips:Hips_visibility' - unknown channel.\n"), std::string::npos) << out;
    // The third curve keeps its pre-infinity behaviour by name.
    EXPECT_EQ(f.find("MAD /CURV")->field("curves.2.preInfinityName")->asString(), "cycle");
}

TEST_F(Examples, FlybyCinematicCarriesThePathAndItsSpanLengths) {
    ASSERT_EQ(exportAnimation("flyby_cinematic", "nis"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    const Chunk* info = f.find("NIS /INFO");
    EXPECT_EQ(info->field("fps")->asInt(), 30);
    EXPECT_EQ(info->field("startFrame")->asInt(), 1);
    EXPECT_EQ(info->field("endFrame")->asInt(), 60);
    // The two animation curves are counted in the ANIM section.
    EXPECT_EQ(f.find("NIS /ANIM")->field("count")->asInt(), 2);  // the path's uValue and the camera's turn
    EXPECT_EQ(f.find("NIS /NURB")->field("curves.0.name")->asString(), "|flightPath|flightPathShape");
    const Value* path = f.find("NIS /PATH")->field("paths.0");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->field("follow")->asInt(), 1);
    EXPECT_EQ(path->field("followAxis")->asInt(), 2);
    EXPECT_EQ(path->field("parametricLength")->asInt(), 0);
    // One length per span, three spans in all.
    const std::vector<double> spans = numbers(path->field("spanLengths"));
    ASSERT_EQ(spans.size(), 3u);
    // The whole path is longer than the chord from end to end and shorter
    // than its control polygon.
    double total = 0;
    for (double s : spans) {
        EXPECT_GT(s, 0.0);
        total += s;
    }
    double polygon = 0;
    const Value* cvs = f.find("NIS /NURB")->field("curves.0.cvs");
    // Sums the straight-line distances between consecutive control vertices, using their first
    // three components.
    for (std::size_t i = 1; i < cvs->size(); ++i) {
        const std::vector<double> a = numbers(&(*cvs)[i - 1]), b = numbers(&(*cvs)[i]);
        polygon += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
    }
    EXPECT_LT(total, polygon);
    // The chord is sqrt(100² + 10² + 40²) = sqrt(11700), about 108.2.
    EXPECT_GT(total, std::sqrt(100.0 * 100.0 + 10.0 * 10.0 + 40.0 * 40.0));  // the chord from end to end
}

TEST_F(Examples, SmallLevelScriptRunsInLua) {
    // The output path is chosen here because this test runs vl2batch directly rather than through
    // a helper.
    file = dir + "/small_level.level";
    // The dust-cloud mesh finds its model list in the example game data.
    const int raw = std::system(("VL2_Root=" + shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/gamedata") + " " +
                                 shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -file " +
                                 shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/small_level.mel") +
                                 " -export level -o " + shellQuote(file) + " >" + shellQuote(dir + "/out") + " 2>" +
                                 shellQuote(dir + "/err"))
                                    .c_str());
    // Only stderr is shown if the export fails.
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/err");
    const std::string text = slurp(file);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("--  vl2 level exporter generated file\n", 0), 0u);
    // The counts block in the script's comments must list these totals in this order.
    EXPECT_NE(text.find("\n--Pebbles: 0\n--Asteroids: 3\n--Dustclouds: 7\n--DustcloudMeshes: 1\n--NebulaBranches: 1\n"),
              std::string::npos)
        << text;

    // The game's view: the script run by Lua with recording game functions.
    const int lua = std::system(("lua5.4 " + shellQuote(std::string(VL2_SOURCE_DIR) + "/level_export/tests/level_game.lua") +
                                 " " + shellQuote(file) + " >" + shellQuote(dir + "/calls") + " 2>&1")
                                    .c_str());
    const std::string calls = slurp(dir + "/calls");
    ASSERT_TRUE(WIFEXITED(lua) && WEXITSTATUS(lua) == 0) << calls;
    // Each expected call must appear somewhere in the recorded output. Entries without a trailing
    // newline, such as addAsteroid, leave the remaining arguments free.
    for (const char* call : {"addSquadron(Raiders|Rdr_Interceptor|{4000,0,0}|1|{0,-90,0}|5|0)\n",
                             "addCamera(IntroCam|{0,500,1500}|{0,500,3500})\n",
                             "addAsteroid(Asteroid_3|Belt|{1200,0,1500}|300|",
                             "addToSOBGroup(Hgn_Scouts|HomeFleet)\n== NonDetermChunk\nsetSfxPath(Data:Sound\\SFX\\Level01)\n",
                             "fogSetColour(0.125|0.1875|0.25|1)\n", "maxPlayers=2\nlevelDesc=Two fleets meet at the belt.\n",
                             "player[1]={id=1,name=Raider,resources=2500,raceID=2,startPos=1}\n",
                             "addPoint(RaiderPatrol_3|{2000,0,3000}|{0,0,0})\n"
                             "addPath(RaiderPatrol|RaiderPatrol_0|RaiderPatrol_1|RaiderPatrol_2|RaiderPatrol_3)\n",
                             "addNebulaNexus(NexusA|Nebula_Red|{-2000,800,-3000}|60|100)\n",
                             "addNebulaBranch(Tendril|NexusA|NexusB|3|{{-2000,800,-3000,1},{-1000,900,-3200,1},"
                             "{0,700,-3000,1},{1000,800,-2800,1}}|{0,0,0,1,1,1})\n"})
        EXPECT_NE(calls.find(call), std::string::npos) << call << "\n" << calls;
    // Six clouds on the mesh's vertices, each with a model from the list that
    // has a model file.
    int clouds = 0;
    // Visits each occurrence of the prefix in turn; searching from at + 1 moves past the current
    // one.
    for (size_t at = calls.find("addDustCloud(BeltHazeMesh|"); at != std::string::npos;
         at = calls.find("addDustCloud(BeltHazeMesh|", at + 1)) {
        // 26 is the length of "addDustCloud(BeltHazeMesh|", so the substring is the argument up to
        // the next '|'.
        const std::string model = calls.substr(at + 26, calls.find('|', at + 26) - at - 26);
        EXPECT_TRUE(model == "haze_thin" || model == "haze_thick") << model;
        ++clouds;
    }
    // Exactly six calls must name the mesh, each with an allowed model.
    EXPECT_EQ(clouds, 6) << calls;
}

TEST_F(Examples, FormationScriptRunsInLua) {
    file = dir + "/wedge.lua";
    const int raw = std::system((shellQuote(std::string(VL2_BIN_DIR) + "/vl2batch") + " -file " +
                                 shellQuote(std::string(VL2_SOURCE_DIR) + "/examples/formation.mel") +
                                 " -export lua -o " + shellQuote(file) + " >" + shellQuote(dir + "/out") + " 2>" +
                                 shellQuote(dir + "/err"))
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir + "/err");
    // The header must end in CRLF, and it must come first in the file.
    EXPECT_EQ(slurp(file).rfind("--  vl2 formation exporter generated file\r\n", 0), 0u);
    EXPECT_NE(slurp(dir + "/out").find("5 ships found in formation.\n"), std::string::npos);
    // The formation script records each slot call, and the output is compared whole.
    const int lua = std::system(("lua5.4 " + shellQuote(std::string(VL2_SOURCE_DIR) + "/level_export/tests/formation_game.lua") +
                                 " " + shellQuote(file) + " >" + shellQuote(dir + "/calls") + " 2>&1")
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(lua) && WEXITSTATUS(lua) == 0) << slurp(dir + "/calls");
    // The left wing turns out by 15 degrees; the carrier at the back is scaled by 2.
    EXPECT_EQ(slurp(dir + "/calls"), "formationSlot(0|{0,0,200}|{0,0,1}|{0,1,0})\n"
                                     "formationSlot(1|{-150,0,50}|{-0.259,0,0.966}|{0,1,0})\n"
                                     "formationSlot(2|{150,0,50}|{0.259,0,0.966}|{0,1,0})\n"
                                     "formationSlot(3|{0,0,-100}|{0,0,1}|{0,1,0})\n"
                                     "formationSlot(4|{0,0,-300}|{0,0,2}|{0,2,0})\n");
}

TEST_F(Examples, TileGoblinsExportedAndImportedOntoAFreshTile) {
    const std::string out_dir = dir + "/tile";
    // The output directory is passed through VL2_TILE_OUT, and both scene files run in one
    // vl2batch session.
    ASSERT_EQ(runBatch(dir, "VL2_TILE_OUT=" + shellQuote(out_dir),
                       "-file " + example("tile_scene.mel") + " -file " + example("tile_goblins.mel"), out, err),
              0)
        << err << out;
    // Any "*** Error" in the log fails the test.
    EXPECT_EQ(out.find("*** Error"), std::string::npos) << out;
    // The same goblins come back: the cube's 24 corners, the six-sided post's 26.
    EXPECT_NE(out.find("goblin \"fence post\": 26 vertices, 20 triangles\n"), std::string::npos) << out;
    EXPECT_NE(out.find("goblin \"rock\": 24 vertices, 12 triangles\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tile image: " + out_dir + "/tile_goblins.psd\n"), std::string::npos) << out;
    // Both images carry the hidden layer; ImageMagick and vl2inspect read them.
    for (const char* name : {"/ground.psd", "/tile_goblins.psd"}) {
        const std::string psd = out_dir + name;
        // identify prints one bracketed label per layer; only the third layer is named.
        ASSERT_EQ(std::system(("identify -format '[%l]' " + shellQuote(psd) + " >" + shellQuote(dir + "/layers")).c_str()), 0);
        EXPECT_EQ(slurp(dir + "/layers"), "[][][GoblinGeometry]") << name;
        ASSERT_EQ(std::system((shellQuote(std::string(VL2_BIN_DIR) + "/vl2inspect") + " " + shellQuote(psd) + " >" +
                               shellQuote(dir + "/inspect"))
                                  .c_str()),
                  0)
            << slurp(dir + "/inspect");
        const std::string inspect = slurp(dir + "/inspect");
        // The inspector reports the hidden layer's bounds and flags.
        EXPECT_NE(inspect.find("\"GoblinGeometry\": bounds (0, 0, 256, 256), flags 10 (hidden)"), std::string::npos) << inspect;
        EXPECT_NE(inspect.find("hidden data: "), std::string::npos) << inspect;
        // Only the goblin tile carries the goblin geometry listing: 24 + 26 = 50 vertices.
        if (std::string(name) == "/tile_goblins.psd") {
            EXPECT_NE(inspect.find("goblin geometry (translator layout): 50 vertices, 2 goblins\n"
                                   "          goblin 0 \"rock\" texture \"\": 12 triangles\n"
                                   "          goblin 1 \"fence post\" texture \"\": 20 triangles\n"),
                      std::string::npos)
                << inspect;
        }
    }
    // A third run opens the imported scene and prints how many mesh nodes it holds.
    ASSERT_EQ(runBatch(dir, "", "-command " + shellQuote("file -o \"" + out_dir + "/imported.ma\"; print(size(`ls -type mesh`))"),
                       out, err),
              0)
        << err;
    // The printed count is looked for anywhere in the output.
    EXPECT_NE(out.find("3"), std::string::npos) << out;
}

TEST_F(Examples, FlybyCinematicCarriesItsLeaderFollowersAndCameras) {
    ASSERT_EQ(exportAnimation("flyby_cinematic", "nis"), 0) << err << out;
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    // The first leader's record is in the LEAD section.
    const Value* lead = f.find("NIS /LEAD")->field("leaders.0");
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->field("name")->asString(), "|ship");
    EXPECT_EQ(lead->field("motionPath")->asString(), "motionPath1");
    EXPECT_EQ(lead->field("rotationOrderName")->asString(), "XYZ");
    const Value* followers = f.find("NIS /FOLW")->field("followers");
    ASSERT_EQ(followers->size(), 2u);
    // texts pulls one field from every follower, keeping their order.
    EXPECT_EQ(texts(followers, "name"), (std::vector<std::string>{"|ship|wingman", "|ship|chaseCam"}));
    EXPECT_EQ(texts(followers, "leader"), (std::vector<std::string>{"|ship", "|ship"}));
    EXPECT_EQ(texts(followers, "sobType"), (std::vector<std::string>{"fighter", "camera"}));
    // The camera follower has an empty sobName.
    EXPECT_EQ(texts(followers, "sobName"), (std::vector<std::string>{"Red Two", ""}));
    EXPECT_EQ(numbers((*followers)[0].field("translation")), (std::vector<double>{-8, 0, -6}));
    const Value* cameras = f.find("NIS /CMRA")->field("cameras");
    // Depth first: the ship, made before the shot camera, comes first.
    EXPECT_EQ(texts(cameras, "shape"), (std::vector<std::string>{"chaseCamShape", "shotCamShape"}));
    EXPECT_EQ(texts(cameras, "transform"), (std::vector<std::string>{"|ship|chaseCam", "|shotCam"}));
    // The chase camera's focal length is stored as exactly 28.
    EXPECT_DOUBLE_EQ((*cameras)[0].field("focalLength")->asDouble(), 28.0);
}

// The normal-mapped ship with and without the wrap repair: every level's
// BMSH carries unit tangents and binormals (format 0x601B); with the repair
// the faces closing the tube get private corners at u = 1.
TEST_F(Examples, NormalMappedShipCarriesUnitTangentsAndBinormals) {
    // Both normal-mapping modes run in one test; only mode 3 does the wrap repair.
    for (const char* mode : {"normalMapping=3", "normalMapping=2"}) {
        SCOPED_TRACE(mode);
        const bool wrapRepair = std::string(mode) == "normalMapping=3";
        // Each pass re-exports into the same file path, overwriting the previous pass's output.
        ASSERT_EQ(exportExample("normal_mapped_ship", std::string("exportType=1;textureFormat=3;") + mode), 0)
            << err << out;
        const ChunkFile f = vl2::chunkread::readChunkFile(file);
        ASSERT_TRUE(f.ok()) << f.problemText();
        EXPECT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
        const Chunk* mult = f.find("HVMD/MULT");
        ASSERT_NE(mult, nullptr) << out;
        EXPECT_EQ(mult->field("name")->asString(), "Root_mesh");
        ASSERT_EQ(mult->children.size(), 2u);
        // Counts vertices whose first uv component is exactly 1.0; with the repair these are the
        // copied corners.
        int atOne = 0;
        for (const Chunk& bmsh : mult->children)
            for (const Value& part : bmsh.field("parts")->items()) {
                EXPECT_EQ(part.field("format")->asInt(), 0x601B);
                for (const Value& v : part.field("vertices")->items()) {
                    const auto t = numbers(v.field("tangent")), b = numbers(v.field("binormal"));
                    ASSERT_EQ(t.size(), 3u);
                    ASSERT_EQ(b.size(), 3u);
                    // Tangent and binormal lengths must both be 1 within 1e-5.
                    EXPECT_NEAR(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1.0, 1e-5);
                    EXPECT_NEAR(std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]), 1.0, 1e-5);
                    if (v.field("uv")->items()[0].asDouble() == 1.0) ++atOne;
                }
            }
        // Three faces close the eight-sided tube, three copies each; two
        // faces close the six-sided one.
        EXPECT_EQ(mult->children[0].field("parts.0.vertexCount")->asInt(), wrapRepair ? 65 : 56);
        EXPECT_EQ(mult->children[1].field("parts.0.vertexCount")->asInt(), wrapRepair ? 15 : 12);
        // Vertices at u = 1 exist only when the repair ran.
        EXPECT_EQ(atOne > 0, wrapRepair);
        // The growth message appears only with the repair.
        EXPECT_EQ(out.find("Increased number of verts from 56 to 65 for tangent basis of Root_mesh_LOD_0 level 0 "
                           "material 0") != std::string::npos,
                  wrapRepair)
            << out;
        // No error section may be written in either mode.
        EXPECT_EQ(f.find("INFO/ERRR"), nullptr) << out;
    }
}

}  // namespace

TEST_F(Examples, ProgressiveHullCollapsesToItsCoarsestShape) {
    // exportType=0 with geometryType=1 writes a VARY progressive mesh.
    ASSERT_EQ(exportExample("progressive_hull", "exportType=0;geometryType=1"), 0) << err << out;
    // Here the check runs before the file is read.
    ASSERT_EQ(inspectCheck(), 0) << slurp(dir + "/check");
    const ChunkFile f = vl2::chunkread::readChunkFile(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const Chunk* vary = f.find("HVMD/VARY");
    ASSERT_NE(vary, nullptr);
    EXPECT_EQ(vary->field("name")->asString(), "Root_mesh");
    EXPECT_EQ(vary->field("parent")->asString(), "Root");
    // The sphere's 32 x 18 quads and poles, and the fin's 4 x 8 quads.
    EXPECT_EQ(vary->field("faceCount")->asInt(), 32 * 16 * 2 + 32 * 2 + 4 * 8 * 2);
    // 32 × 17 = 544 ring vertices, 2 poles and 5 × 9 = 45 fin vertices: 591 vertices.
    EXPECT_EQ(vary->field("vertexCount")->asInt(), 32 * 17 + 2 + 5 * 9);
    // Every face goes in the end, and each collapse retires one vertex.
    EXPECT_EQ(vary->field("faceRemovals")->asInt(), vary->field("faceCount")->asInt());
    // Fewer collapses than vertices.
    EXPECT_LT(vary->field("collapseCount")->asInt(), vary->field("vertexCount")->asInt());
    EXPECT_GT(vary->field("cornerChanges")->asInt(), 0);
    // Two materials: the hull's and the fin's.
    std::set<std::int64_t> materials;
    // Collects each face's material index; the set keeps distinct ones.
    for (const Value& face : vary->field("faces")->items())
        materials.insert(face.field("material")->asInt());
    EXPECT_EQ(materials.size(), 2u);
    EXPECT_NE(out.find("generating progressive mesh Root_mesh ...\n"), std::string::npos) << out;
    // Progress lines are printed during generation; "20% done, " must be among them.
    EXPECT_NE(out.find("20% done, "), std::string::npos) << out;
    EXPECT_EQ(f.find("INFO/ERRR"), nullptr);
}
