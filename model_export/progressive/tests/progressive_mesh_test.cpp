// Progressive meshes written through the mesh dispatch and read back with
// vl2inspect's reader: the collapse records of the small cases, the messages,
// the feature flags, the 16-bit refusal, and the queue against the literal
// cheapest-vertex scan on random and tie-heavy meshes.
#include "MeshDispatch.h"
#include "ProgressiveMesh.h"
#include "mesh_builders.h"

#include <RenderMesh.h>
#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>
#include <runlog/RunLog.h>
#include <vl2test/run_log_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

using namespace vl2;
namespace cr = vl2::chunkread;

namespace {

// Materials 1, 2 and 3 are known; lookup fails for any other number. The first test expects raw
// material 1 to be written as 0, the first field of its MaterialInfo.
class MapRegistry : public MaterialRegistry {
public:
    std::map<std::int32_t, MaterialInfo> known{{1, {0, "hull"}}, {2, {1, "glass"}}, {3, {2, "trim"}}};
    bool lookup(std::int32_t number, MaterialInfo& info) const override
    {
        auto it = known.find(number);
        if (it == known.end())
            return false;
        info = it->second;
        return true;
    }
};

using vl2test::channel;

// The process id and a static counter give every export in a run its own file.
std::string tempPath()
{
    static int n = 0;
    return ::testing::TempDir() + "/progressive_" + std::to_string(::getpid()) + "_" + std::to_string(n++) + ".vlm";
}

// A file that can't be opened or is empty gives an empty vector.
std::vector<std::uint8_t> slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Written {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    cr::ChunkFile file;
    const cr::Chunk* vary = nullptr;
    std::string log;

    // Returns -1 when there is no VARY chunk or no such field, so a missing field fails any
    // comparison against a count.
    std::int64_t num(const std::string& path) const
    {
        const cr::Value* v = vary ? vary->field(path) : nullptr;
        return v ? v->asInt() : -1;
    }
};

struct ProgressiveTest : ::testing::Test {
    MapRegistry registry;
    void SetUp() override
    {
        runLog().setEchoStream(nullptr);
        resetLog();
    }

    // The log is reset at the start, so w.log holds only this export's channel 0 text; the
    // queue-versus-scan test compares those logs. The file is closed, read back and parsed even
    // when build or write fails.
    Written exportMesh(const RawMesh& raw, CollapseSearch search = CollapseSearch::Queue)
    {
        resetLog();
        Written w;
        const std::string path = tempPath();
        ChunkWriter out;
        EXPECT_TRUE(out.openFile(path));
        ProgressiveMesh pm(search);
        w.ok = pm.build(raw, &registry) && pm.write(out, "hull_mesh", "hull");
        out.closeFile();
        w.bytes = slurp(path);
        std::remove(path.c_str());
        w.file = cr::parseChunkBytes(w.bytes);
        w.vary = w.file.find("VARY");
        w.log = channel(0);
        return w;
    }
};

// The uv indices equal the position indices, so each corner's uv equals its position's x and y.
// The test below checks exactly that.
RawMesh oneTriangle()
{
    RawMesh raw;
    raw.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    raw.normals = {{0, 0, 1}};
    raw.uvs = {{0, 0}, {1, 0}, {0, 1}};
    raw.colours = {0xFFFFFFFFu};
    RawTriangle t;
    t.material = 1;
    t.position = {0, 1, 2};
    t.uv = {0, 1, 2};
    raw.triangles.push_back(t);
    return raw;
}

// Corner wedges replayed through the decoded records.
struct Replay {
    // corners holds each face's wedge numbers as numbered in the file. alive is cleared by a
    // kind-0 change.
    std::vector<std::array<std::int64_t, 3>> corners;
    std::vector<bool> alive;
    explicit Replay(const cr::Value& faces)
    {
        for (const cr::Value& f : faces.items()) {
            const cr::Value& w = *f.field("wedges");
            corners.push_back({w[0].asInt(), w[1].asInt(), w[2].asInt()});
            alive.push_back(true);
        }
    }
};

// Three vertices give two collapse records. The first removes face 0; the second has no changes.
// The face has no neighbours, so every ref is written as 0xFFFFFFFF and read back as -1.
TEST_F(ProgressiveTest, OneTriangleRemovesItsFaceThenCollapsesTheLoneVertexWithoutChanges)
{
    const Written w = exportMesh(oneTriangle());
    ASSERT_TRUE(w.ok) << w.log;
    ASSERT_TRUE(w.file.ok()) << w.file.problemText();
    ASSERT_NE(w.vary, nullptr);
    EXPECT_EQ(w.vary->field("name")->asString(), "hull_mesh");
    EXPECT_EQ(w.vary->field("parent")->asString(), "hull");
    EXPECT_EQ(w.num("vertexCount"), 3);
    EXPECT_EQ(w.num("wedgeCount"), 3);
    EXPECT_EQ(w.num("faceCount"), 1);
    EXPECT_EQ(w.num("collapseCount"), 2);
    EXPECT_EQ(w.num("format"), 1);
    EXPECT_EQ(w.num("collapses.0.changeCount"), 1);
    EXPECT_EQ(w.num("collapses.0.changes.0.kind"), 0);
    EXPECT_EQ(w.num("collapses.0.changes.0.face"), 0);
    EXPECT_EQ(w.num("collapses.1.changeCount"), 0);
    EXPECT_EQ(w.num("faces.0.material"), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(w.num("faces.0.refs." + std::to_string(c)), -1);
    // Every wedge keeps its corner's attributes: the corner at (1, 0, 0) has uv (1, 0).
    std::set<std::int64_t> vertices;
    for (int i = 0; i < 3; ++i) {
        const std::string at = "wedges." + std::to_string(i);
        const std::int64_t v = w.num(at + ".vertex");
        vertices.insert(v);
        const cr::Value& p = *w.vary->field("positions." + std::to_string(v));
        EXPECT_EQ(w.vary->field(at + ".uv.0")->asDouble(), p[0].asDouble());
        EXPECT_EQ(w.vary->field(at + ".uv.1")->asDouble(), p[1].asDouble());
        EXPECT_EQ(w.num(at + ".colour"), 0xFFFFFFFF);
    }
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_NE(w.log.find("3 vertices total (1 faces, 3 edges)\n"), std::string::npos) << w.log;
    // A one-face mesh prints no progress lines.
    EXPECT_EQ(w.log.find("% done"), std::string::npos);
}

TEST_F(ProgressiveTest, InteriorEdgeCollapseRemovesBothFacesAndMovesEveryOtherCornerOfTheVertex)
{
    testmesh::GridOptions g;
    g.nx = 5;
    g.ny = 5;
    g.wave = 0.3f;
    const Written w = exportMesh(testmesh::grid(g));
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.file.ok()) << w.file.problemText();
    const cr::Value& wedges = *w.vary->field("wedges");
    Replay replay(*w.vary->field("faces"));
    int checked = 0;
    for (const cr::Value& record : w.vary->field("collapses")->items()) {
        std::vector<std::int64_t> removed;
        std::vector<const cr::Value*> moves;
        for (const cr::Value& c : record.field("changes")->items())
            (c.field("kind")->asInt() == 0 ? (void)removed.push_back(c.field("face")->asInt()) : moves.push_back(&c));
        // Only records that remove exactly two faces and move at least one corner are checked;
        // these are the interior edge collapses.
        if (removed.size() == 2 && !moves.empty()) {
            // The two removed faces share exactly the collapsed edge (u, v).
            auto vertsOf = [&](std::int64_t f) {
                std::set<std::int64_t> s;
                for (std::int64_t wd : replay.corners[std::size_t(f)])
                    s.insert(wedges[std::size_t(wd)].field("vertex")->asInt());
                return s;
            };
            std::set<std::int64_t> a = vertsOf(removed[0]), b = vertsOf(removed[1]), edge;
            for (std::int64_t x : a)
                if (b.count(x))
                    edge.insert(x);
            ASSERT_EQ(edge.size(), 2u);
            std::set<std::int64_t> from, to;
            for (const cr::Value* m : moves) {
                from.insert(wedges[std::size_t(m->field("from")->asInt())].field("vertex")->asInt());
                to.insert(wedges[std::size_t(m->field("to")->asInt())].field("vertex")->asInt());
            }
            // Every move in the record must go from the same vertex u to the same vertex v.
            ASSERT_EQ(from.size(), 1u);
            ASSERT_EQ(to.size(), 1u);
            const std::int64_t u = *from.begin(), v = *to.begin();
            EXPECT_TRUE(edge.count(u) && edge.count(v) && u != v);
            // Every alive face of u other than the two is moved.
            std::size_t facesOfU = 0;
            for (std::size_t f = 0; f < replay.corners.size(); ++f)
                if (replay.alive[f])
                    for (std::int64_t wd : replay.corners[f])
                        facesOfU += wedges[std::size_t(wd)].field("vertex")->asInt() == u;
            EXPECT_EQ(facesOfU, moves.size() + 2);
            ++checked;
        }
        // The record is applied only after the check, so the next record is checked against the
        // faces as they stand at that point. A removal clears alive; a move sets the named corner
        // to its to wedge.
        for (const cr::Value& c : record.field("changes")->items()) {
            const std::size_t f = std::size_t(c.field("face")->asInt());
            if (c.field("kind")->asInt() == 0)
                replay.alive[f] = false;
            else
                replay.corners[f][std::size_t(c.field("corner")->asInt())] = c.field("to")->asInt();
        }
    }
    EXPECT_GT(checked, 0);
}

// Positions 4 and 5 are both (5,5,5) and join into one vertex, so triangle {4, 5, 4} sits on a
// single point and is reported as face 1. That leaves six positions as five vertices. The two kept
// triangles share edge 1–2, giving 3 + 3 - 1 = 5 edges. The degenerate message goes to channel 0,
// so channel 2 stays empty.
TEST_F(ProgressiveTest, TriangleOnOnePointIsDroppedAndItsVertexStays)
{
    RawMesh raw = oneTriangle();
    raw.positions.push_back({1, 1, 0});
    raw.positions.push_back({5, 5, 5});
    raw.positions.push_back({5, 5, 5});
    RawTriangle same;
    same.material = 1;
    same.position = {4, 5, 4};
    raw.triangles.push_back(same);
    RawTriangle second;
    second.material = 1;
    second.position = {1, 3, 2};
    raw.triangles.push_back(second);
    const Written w = exportMesh(raw);
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.file.ok()) << w.file.problemText();
    EXPECT_NE(w.log.find("face 1 is degenerate\n"), std::string::npos) << w.log;
    EXPECT_NE(w.log.find("5 vertices total (2 faces, 5 edges)\n"), std::string::npos) << w.log;
    EXPECT_EQ(w.num("faceCount"), 2);
    EXPECT_EQ(w.num("vertexCount"), 5);
    EXPECT_EQ(channel(2), "");
}

// 10 × 6 gives 120 faces and 10 × 5 gives 100, so lines must appear only above a hundred. For 10 ×
// 6, V = 77: the first collapse leaves 76, and int((1 - 76/77) * 100) = 1, printing "1% done, 76
// vertices left".
TEST_F(ProgressiveTest, ProgressLinesAppearAboveAHundredFaces)
{
    struct Case {
        int nx, ny;
        bool lines;
    };
    for (const Case& c : {Case{10, 6, true}, Case{10, 5, false}}) {
        testmesh::GridOptions g;
        g.nx = c.nx;
        g.ny = c.ny;
        g.wave = 0.2f;
        const Written w = exportMesh(testmesh::grid(g));
        ASSERT_TRUE(w.ok);
        SCOPED_TRACE(std::to_string(c.nx * c.ny * 2) + " faces");
        const int V = (c.nx + 1) * (c.ny + 1);
        if (!c.lines) {
            EXPECT_EQ(w.log.find("% done"), std::string::npos) << w.log;
            continue;
        }
        // Step 50: a line at the first collapse, then one when half the vertices are gone.
        const std::string first = std::to_string(int((1.0 - double(V - 1) / V) * 100)) + "% done, " +
                                  std::to_string(V - 1) + " vertices left\n";
        const std::size_t at = w.log.find("% done");
        ASSERT_NE(at, std::string::npos) << w.log;
        // Compares from the start of the line holding the first "% done", so that line must be
        // exactly the first-collapse line.
        EXPECT_EQ(w.log.compare(w.log.rfind('\n', at) + 1, first.size(), first), 0) << w.log;
        // For V = 77, half is 38 and 1 - 38/77 ≈ 0.506 prints 50%; 39 left would give 49%.
        const int half = V / 2; // first count that puts p at 50 or beyond
        const std::string second = std::to_string(int((1.0 - double(half) / V) * 100)) + "% done, " +
                                   std::to_string(half) + " vertices left\n";
        EXPECT_NE(w.log.find(second), std::string::npos) << w.log;
        std::size_t lines = 0;
        for (std::size_t p = w.log.find("% done"); p != std::string::npos; p = w.log.find("% done", p + 1))
            ++lines;
        EXPECT_EQ(lines, 2u) << w.log; // p never reaches 100: unconnected vertices stay
    }
}

// Two triangles share vertices 0 and 2. Only corner 0 of triangle b varies with each case, through
// normal index 1, its uv index and its material. Vertex 0's feature flag must match the table.
TEST_F(ProgressiveTest, SeamsAreNotFeaturesButHardEdgesAndMaterialBordersAre)
{
    struct Case {
        const char* what;
        std::array<float, 3> otherNormal;
        bool otherUv;
        std::int32_t otherMaterial;
        bool flagged;
    };
    const float oneDegree = 3.14159265f / 180.0f;
    const Case cases[] = {
        {"one wedge", {0, 0, 1}, false, 1, true},
        {"texture seam", {0, 0, 1}, true, 1, false},
        {"hard edge of two degrees", {0, std::sin(2 * oneDegree), std::cos(2 * oneDegree)}, false, 1, true},
        {"soft edge of half a degree", {0, std::sin(0.5f * oneDegree), std::cos(0.5f * oneDegree)}, false, 1, false},
        {"material border", {0, 0, 1}, false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawMesh raw;
        raw.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        raw.normals = {{0, 0, 1}, c.otherNormal};
        raw.uvs = {{0, 0}, {0.5f, 0.5f}};
        raw.colours = {0xFFFFFFFFu};
        RawTriangle a, b;
        a.material = 1;
        a.position = {0, 1, 2};
        b.material = c.otherMaterial;
        b.position = {0, 2, 3};
        b.normal = {1, 0, 0};
        b.uv = {c.otherUv ? 1u : 0u, 0, 0};
        raw.triangles = {a, b};
        ProgressiveMesh pm;
        ASSERT_TRUE(pm.load(raw, &registry));
        pm.prepare();
        EXPECT_EQ(pm.vertices()[0].feature, c.flagged);
        // There are four wedges when b's corner 0 matches a's corner 0, and five when its uv or
        // normal differs. In float, cos(0.5°) ≈ 0.999962 is not 1, so the soft edge splits a wedge
        // yet is not flagged.
        EXPECT_EQ(pm.wedges().size(), c.otherUv || c.otherNormal[2] != 1 ? 5u : 4u);
    }
}

// The queue must give the literal scan's file byte for byte.
TEST_F(ProgressiveTest, QueueWritesTheSameFileAsTheLinearScan)
{
    std::vector<std::pair<std::string, RawMesh>> meshes;
    for (std::uint32_t seed = 1; seed <= 12; ++seed)
        meshes.emplace_back("random " + std::to_string(seed), testmesh::randomMesh(seed, 9 + int(seed % 5), 7 + int(seed % 3)));
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        meshes.emplace_back("soup " + std::to_string(seed), testmesh::randomSoup(seed, 12 + int(seed) * 3, 40 + int(seed) * 10));
    // Tie-heavy: a flat regular grid gives long runs of equal costs.
    testmesh::GridOptions flat;
    flat.nx = 16;
    flat.ny = 12;
    meshes.emplace_back("flat grid", testmesh::grid(flat));
    testmesh::GridOptions faceted = flat;
    faceted.faceted = true;
    faceted.wave = 0.5f;
    meshes.emplace_back("faceted grid", testmesh::grid(faceted));
    for (const auto& [name, raw] : meshes) {
        SCOPED_TRACE(name);
        const Written queue = exportMesh(raw, CollapseSearch::Queue);
        const Written scan = exportMesh(raw, CollapseSearch::LinearScan);
        ASSERT_TRUE(queue.ok && scan.ok);
        EXPECT_TRUE(queue.file.ok()) << queue.file.problemText();
        // A positive collapse count makes sure each mesh was actually simplified, so the
        // comparison is not between two trivial files.
        EXPECT_GT(queue.num("collapseCount"), 0);
        EXPECT_EQ(queue.bytes, scan.bytes);
        EXPECT_EQ(queue.log, scan.log);
    }
}

// On success the file must hold a VARY chunk. On failure it must have zero bytes and channel 2
// must carry the "Unable to generate" line. Channel 0 must always show the generating line.
TEST_F(ProgressiveTest, DispatchWritesVaryOrReportsTheMesh)
{
    auto run = [&](const OutputMesh& mesh, bool expectWritten) {
        resetLog();
        const std::string path = tempPath();
        ChunkWriter out;
        EXPECT_TRUE(out.openFile(path));
        MeshDispatchSettings s;
        s.format = kFormatProgressive;
        s.materials = &registry;
        EXPECT_EQ(writeMeshForFormat(&out, mesh, s), expectWritten);
        out.closeFile();
        cr::ChunkFile file = cr::readChunkFile(path);
        std::remove(path.c_str());
        if (expectWritten)
            EXPECT_TRUE(file.ok() && file.find("VARY")) << file.problemText();
        else
            EXPECT_EQ(file.fileSize, 0u);
        EXPECT_NE(channel(0).find("generating progressive mesh " + mesh.name + " ...\n"), std::string::npos);
        if (!expectWritten)
            EXPECT_NE(channel(2).find("Unable to generate progressive mesh for object " + mesh.name + "\n"),
                      std::string::npos)
                << channel(2);
        else
            EXPECT_EQ(channel(2), "");
    };
    OutputMesh mesh;
    mesh.name = "Root_mesh";
    mesh.parentName = "Root";
    mesh.levels.push_back(std::make_shared<RawMesh>(oneTriangle()));
    run(mesh, true);

    // A table index past the end is bad data, not a crash.
    RawMesh bad = oneTriangle();
    // Index 7 lies past the three-entry uvs table.
    bad.triangles[0].uv[2] = 7;
    mesh.levels[0] = std::make_shared<RawMesh>(bad);
    run(mesh, false);
    EXPECT_NE(channel(2).find("face 0 refers past the end"), std::string::npos);

    // A level 0 that could not be built.
    mesh.levels[0].reset();
    run(mesh, false);
}

// 21846 triangles of three wedges each give 65538 wedges, past the limit of 65535. The check runs
// right after load, so nothing is collapsed and the file stays empty.
TEST_F(ProgressiveTest, MeshBeyondSixteenBitWedgeNumbersIsRefused)
{
    // Separate triangles: three wedges each, 65538 in all.
    RawMesh raw;
    raw.normals = {{0, 0, 1}};
    raw.uvs = {{0, 0}};
    raw.colours = {0};
    for (std::uint32_t t = 0; t < 21846; ++t) {
        // Each triangle gets its own x, so no two triangles share a position or a wedge.
        const float x = float(t);
        raw.positions.push_back({x, 0, 0});
        raw.positions.push_back({x, 1, 0});
        raw.positions.push_back({x + 0.5f, 0, 1});
        RawTriangle tri;
        tri.material = 1;
        tri.position = {3 * t, 3 * t + 1, 3 * t + 2};
        raw.triangles.push_back(tri);
    }
    OutputMesh mesh;
    mesh.name = "big_mesh";
    mesh.parentName = "big";
    mesh.levels.push_back(std::make_shared<RawMesh>(raw));
    const std::string path = tempPath();
    ChunkWriter out;
    ASSERT_TRUE(out.openFile(path));
    MeshDispatchSettings s;
    s.format = kFormatProgressive;
    s.materials = &registry;
    EXPECT_FALSE(writeMeshForFormat(&out, mesh, s));
    out.closeFile();
    EXPECT_EQ(slurp(path).size(), 0u);
    std::remove(path.c_str());
    EXPECT_NE(channel(2).find("progressive mesh big_mesh needs 65538 wedges; a VARY chunk numbers at most 65535\n"),
              std::string::npos)
        << channel(2);
    EXPECT_NE(channel(2).find("Unable to generate progressive mesh for object big_mesh\n"), std::string::npos);
}

} // namespace
