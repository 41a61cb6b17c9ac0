// Tangent basis of render parts: wrap repair, crease splitting, the checks
// and repairs with their messages, and the result as the BMSH chunk carries
// it, read back with the inspector's reader.
#include "PartTangentBasis.h"
#include "TangentBasisBuilder.h"

#include <MeshWriters.h>
#include <chunk/ChunkWriter.h>
#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>
#include <runlog/RunLog.h>
#include <vl2test/run_log_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vl2;
using vl2::chunkread::Value;

namespace {

using vl2test::channel;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Corner {
    float x, y, z, u, v;
};

// A part of numbered vertices (normal +z) and triangles over them.
RenderPart makePart(const std::vector<Corner>& corners, const std::vector<std::uint16_t>& triangles)
{
    RenderPart part;
    for (const Corner& c : corners) {
        RenderVertex v;
        v.position[0] = c.x;
        v.position[1] = c.y;
        v.position[2] = c.z;
        v.normal[2] = 1.0f;
        v.colour = 0x11223344u;
        for (auto& set : v.uv) {
            set[0] = c.u;
            set[1] = c.v;
        }
        part.vertices.push_back(v);
    }
    part.triangles = triangles;
    return part;
}

float length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// u = 0.9, 0.1, 0.05 around one triangle (v spans less than half the
// texture, or it would count as wrapping too).
RenderPart wrappingTriangle() { return makePart({{0, 0, 0, 0.9f, 0}, {1, 0, 0, 0.1f, 0}, {0, 1, 0, 0.05f, 0.3f}}, {0, 1, 2}); }

// Two triangles over the edge 0-2 whose u runs along x in the first and
// along y in the second: tangents at 90 degrees.
RenderPart creasedQuad()
{
    return makePart({{0, 0, 0, 0, 0}, {1, 0, 0, 0.4f, 0}, {1, 1, 0, 0.4f, 0.4f}, {0, 1, 0, 0.4f, 0}}, {0, 1, 2, 0, 2, 3});
}

// Two triangles over the edge 1-2, the second's u mirrored: its tangent is
// opposite to the first's, its binormal the same.
RenderPart mirroredPair()
{
    return makePart({{0, 0, 0, 0, 0}, {1, 0, 0, 0.4f, 0}, {1, 1, 0, 0.4f, 0.4f}, {2, 0, 0, 0, 0}}, {0, 1, 2, 1, 3, 2});
}

// Texture coordinates on one line.
RenderPart collinearTriangle()
{
    return makePart({{0, 0, 0, 0, 0}, {1, 0, 0, 0.5f, 0.5f}, {0, 1, 0, 1, 1}}, {0, 1, 2});
}

class TangentBasisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runLog().setEchoStream(nullptr);
        resetLog();
    }
};

} // namespace

TEST_F(TangentBasisTest, PartBecomesStreams)
{
    const RenderPart part = wrappingTriangle();
    const AttributeStreams s = partStreams(part);
    EXPECT_EQ(s.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    ASSERT_TRUE(s.consistent());
    ASSERT_EQ(s.vertexCount(), 3u);
    EXPECT_EQ((*s.find("tex0"))[2], (StreamEntry{0.05f, 0.3f, 0.0f}));
    EXPECT_EQ((*s.find("normal"))[0], (StreamEntry{0, 0, 1}));
    // Bits 24-31, 16-23 and 8-15 of the packed colour.
    EXPECT_EQ((*s.find("colour"))[1], (StreamEntry{0x11, 0x22, 0x33}));
}

TEST_F(TangentBasisTest, WrapRepairAddsOneVertexPerWrappingEdgeInModeTwoOnly)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        resetLog();
        RenderPart part = wrappingTriangle();
        ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 0, mode)) << channel(1);
        if (mode == 1) {
            EXPECT_EQ(part.vertices.size(), 3u);
            EXPECT_FALSE(contains(channel(0), "Increased"));
            continue;
        }
        // Edge (0,1) copies corner 1 with u 1.1; edge (1,2) then spans 1.05
        // and copies corner 2 with u 1.05; edge (2,0) spans 0.15.
        ASSERT_EQ(part.vertices.size(), 5u);
        EXPECT_EQ(part.triangles, (std::vector<std::uint16_t>{0, 3, 4}));
        EXPECT_FLOAT_EQ(part.vertices[3].uv[0][0], 1.1f);
        EXPECT_FLOAT_EQ(part.vertices[4].uv[0][0], 1.05f);
        EXPECT_FLOAT_EQ(part.vertices[4].uv[3][1], 0.3f);
        EXPECT_EQ(part.vertices[4].colour, 0x11223344u);
        EXPECT_TRUE(contains(channel(0), "Increased number of verts from 3 to 5 for tangent basis of hull_mesh material 0\n"))
            << channel(0);
        // The replaced vertices take their copies' sums through the links.
        for (const RenderVertex& v : part.vertices) {
            EXPECT_NEAR(length3(v.tangent), 1.0f, 1e-5f);
            EXPECT_NEAR(length3(v.binormal), 1.0f, 1e-5f);
        }
        EXPECT_EQ(std::memcmp(part.vertices[1].tangent, part.vertices[3].tangent, sizeof(float) * 3), 0);
    }
}

TEST_F(TangentBasisTest, RightAngleCreaseSplitsTheSharedEdge)
{
    RenderPart part = creasedQuad();
    ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 2, 1)) << channel(1);
    ASSERT_EQ(part.vertices.size(), 6u);
    // The second triangle's corners on the edge use copies 4 (of 0) and 5 (of 2).
    EXPECT_EQ(part.triangles, (std::vector<std::uint16_t>{0, 1, 2, 4, 5, 3}));
    EXPECT_EQ(part.vertices[4].position[0], 0.0f);
    EXPECT_EQ(part.vertices[5].position[0], 1.0f);
    EXPECT_TRUE(contains(channel(0), "Increased number of verts from 4 to 6 for tangent basis of hull_mesh material 2\n"));
    for (int k : {0, 1, 2}) {
        EXPECT_FLOAT_EQ(part.vertices[k].tangent[0], 1.0f);
        EXPECT_FLOAT_EQ(part.vertices[k].binormal[1], 1.0f);
    }
    for (int k : {3, 4, 5}) {
        EXPECT_FLOAT_EQ(part.vertices[k].tangent[1], 1.0f);
        EXPECT_FLOAT_EQ(part.vertices[k].binormal[0], 1.0f);
    }
    // Without crease splitting the frames average out instead.
    AttributeStreams out;
    std::vector<std::uint32_t> origin;
    std::string error;
    TangentBasisSettings flat;
    flat.creaseSplitting = false;
    ASSERT_TRUE(buildTangentBasis(partStreams(creasedQuad()), {"tangent", "binormal"}, flat, out, &origin, error));
    EXPECT_EQ(out.vertexCount(), 4u);
}

TEST_F(TangentBasisTest, MirroredUvsDoNotSplitAndCancelledTangentsAreRepaired)
{
    RenderPart part = mirroredPair();
    ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 0, 2)) << channel(1);
    EXPECT_EQ(part.vertices.size(), 4u);
    EXPECT_FALSE(contains(channel(0), "number of verts"));
    // On the shared edge the two tangents cancel: tangent = binormal x normal.
    EXPECT_EQ(channel(1), "Found a vertex (1) with a bad tangent (length 0.000000).  Attempting repair...\n"
                          "Found a vertex (2) with a bad tangent (length 0.000000).  Attempting repair...\n");
    for (int k : {1, 2}) {
        EXPECT_FLOAT_EQ(part.vertices[k].tangent[0], 1.0f);
        EXPECT_FLOAT_EQ(part.vertices[k].binormal[1], 1.0f);
    }
    EXPECT_FLOAT_EQ(part.vertices[3].tangent[0], -1.0f);
}

TEST_F(TangentBasisTest, CollinearUvsFailThePartAndLeaveItAsItWas)
{
    const RenderPart before = collinearTriangle();
    RenderPart part = before;
    EXPECT_FALSE(partTangentBasis(part, "hull_mesh", 1, 2));
    EXPECT_EQ(channel(1), "vertex of hull_mesh(1) 0's normal is 1.000000 long, tangent is 0.000000 long, and binormal "
                          "is 0.000000 long-Aborting creation of tangent basis\n");
    ASSERT_EQ(part.vertices.size(), before.vertices.size());
    EXPECT_EQ(std::memcmp(part.vertices.data(), before.vertices.data(), sizeof(RenderVertex) * part.vertices.size()), 0);
    EXPECT_EQ(part.triangles, before.triangles);
}

// Output streams as a builder might leave them, one vertex each.
TEST_F(TangentBasisTest, SingleBadVectorIsRebuiltFromTheOtherTwo)
{
    struct Case {
        const char* name;
        StreamEntry tangent, binormal, normal;
        bool ok;
        const char* warning;
        StreamEntry wantTangent, wantBinormal;
    } cases[] = {
        {"half-length tangent", {0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}, true,
         "Found a vertex (0) with a bad tangent (length 0.500000).  Attempting repair...\n", {1, 0, 0}, {0, 1, 0}},
        {"long binormal", {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, true,
         "Found a vertex (0) with a bad binormal (length 2.000000).  Attempting repair...\n", {1, 0, 0}, {0, 1, 0}},
        {"bad tangent hides a bad binormal", {0, 0, 0}, {0, 1.0005f, 0}, {0, 0, 1}, true,
         "Found a vertex (0) with a bad tangent (length 0.000000).  Attempting repair...\n", {1.0005f, 0, 0},
         {0, 1.0005f, 0}},
        {"two bad vectors", {0.5f, 0, 0}, {0, 1, 0}, {0, 0, 3}, false,
         "vertex of ship(4) 0's normal is 3.000000 long, tangent is 0.500000 long, and binormal is 1.000000 "
         "long-Aborting creation of tangent basis\n",
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLog();
        RenderPart part = makePart({{0, 0, 0, 0, 0}}, {0, 0, 0});
        AttributeStreams out = partStreams(part);
        out.stream("normal")[0] = c.normal;
        out.stream("tangent").assign(1, c.tangent);
        out.stream("binormal").assign(1, c.binormal);
        EXPECT_EQ(storeTangentBasis(part, out, {0}, "ship", 4), c.ok);
        EXPECT_EQ(channel(1), c.warning);
        if (!c.ok)
            continue;
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(part.vertices[0].tangent[i], c.wantTangent[i]);
            EXPECT_FLOAT_EQ(part.vertices[0].binormal[i], c.wantBinormal[i]);
        }
    }
}

// 21845 separate triangles fill 65535 vertices; the wrap repair in mode 2
// would add two per triangle, beyond what 16-bit indices address.
TEST_F(TangentBasisTest, GrowthBeyondSixteenBitIndicesFailsThePart)
{
    std::vector<Corner> corners;
    std::vector<std::uint16_t> triangles;
    for (int t = 0; t < 21845; ++t) {
        const float x = float(t % 200), y = float(t / 200);
        for (const Corner& c : {Corner{x, y, 0, 0.9f, 0}, Corner{x + 1, y, 0, 0.1f, 0}, Corner{x, y + 1, 0, 0.05f, 0.3f}}) {
            triangles.push_back(std::uint16_t(corners.size()));
            corners.push_back(c);
        }
    }
    const RenderPart before = makePart(corners, triangles);
    RenderPart part = before;
    EXPECT_FALSE(partTangentBasis(part, "big_mesh", 0, 2));
    EXPECT_TRUE(contains(channel(1), "big_mesh material 0 needs 109225 vertices with its tangent basis, more than "
                                     "16-bit indices address (65536)"))
        << channel(1);
    EXPECT_EQ(part.vertices.size(), 65535u);
    EXPECT_EQ(part.triangles, before.triangles);
    EXPECT_EQ(part.vertices[65534].tangent[0], 0.0f); // untouched

    resetLog();
    EXPECT_TRUE(partTangentBasis(part, "big_mesh", 0, 1));
    EXPECT_EQ(part.vertices.size(), 65535u);
}

TEST_F(TangentBasisTest, BuilderRefusesMalformedStreams)
{
    AttributeStreams good = partStreams(creasedQuad());
    struct Case {
        const char* name;
        AttributeStreams streams;
    } cases[] = {{"no positions", {}}, {"index past the vertices", good}, {"half a triangle", good},
                 {"short stream", good}};
    cases[0].streams.stream("tex0");
    cases[1].streams.indices[4] = 9;
    cases[2].streams.indices.pop_back();
    cases[3].streams.stream("normal").pop_back();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributeStreams out;
        std::string error;
        EXPECT_FALSE(buildTangentBasis(c.streams, {"tangent"}, TangentBasisSettings{}, out, nullptr, error));
        EXPECT_FALSE(error.empty());
    }
}

namespace {

class OneMaterialEach : public MaterialRegistry {
public:
    bool lookup(std::int32_t number, MaterialInfo& info) const override
    {
        info = {std::uint32_t(number), "paint" + std::to_string(number)};
        return true;
    }
};

// Triangles given corner by corner (normal +z), material per triangle.
RawMesh rawMesh(const std::vector<Corner>& corners, const std::vector<std::int32_t>& materials)
{
    RawMesh raw;
    raw.normals = {{0, 0, 1}};
    raw.colours = {0xFFFFFFFFu};
    for (std::size_t t = 0; t < materials.size(); ++t) {
        RawTriangle tri;
        tri.material = materials[t];
        for (int c = 0; c < 3; ++c) {
            const Corner& k = corners[3 * t + std::size_t(c)];
            tri.position[c] = std::uint32_t(raw.positions.size());
            tri.uv[c] = std::uint32_t(raw.uvs.size());
            raw.positions.push_back({k.x, k.y, k.z});
            raw.uvs.push_back({k.u, k.v});
        }
        raw.triangles.push_back(tri);
    }
    return raw;
}

// Built (welded), optimised and written as a BMSH, then read back.
chunkread::ChunkFile exportBmsh(const RawMesh& raw, int normalMapping, const std::string& path)
{
    static const OneMaterialEach materials;
    PartTangentBuilder tangents(normalMapping);
    BuildSettings s;
    s.normalMapping = normalMapping;
    s.tangents = &tangents;
    RenderMesh mesh;
    EXPECT_TRUE(buildRenderMesh(raw, "ship", s, materials, mesh));
    optimiseRenderMesh(mesh, false, "ship", materials);
    ChunkWriter w;
    EXPECT_TRUE(w.openFile(path));
    EXPECT_TRUE(writeBmsh(w, mesh, 0));
    EXPECT_TRUE(w.closeFile());
    return chunkread::readChunkFile(path);
}

using vl2test::numbers;

double length(const std::vector<double>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

} // namespace

TEST_F(TangentBasisTest, BmshCarriesUnitTangentsOnlyWhenEveryPartSucceeded)
{
    const std::string path = std::string(VL2_BINARY_DIR) + "/tangent_basis_bmsh.bin";
    // The creased quad's corners and the wrapping triangle, one material each.
    const std::vector<Corner> quad = {{0, 0, 0, 0, 0}, {1, 0, 0, 0.4f, 0}, {1, 1, 0, 0.4f, 0.4f},
                                      {0, 0, 0, 0, 0}, {1, 1, 0, 0.4f, 0.4f}, {0, 1, 0, 0.4f, 0}};
    std::vector<Corner> corners = quad;
    for (const Corner& c : {Corner{3, 0, 0, 0.9f, 0}, Corner{4, 0, 0, 0.1f, 0}, Corner{3, 1, 0, 0.05f, 0.3f}})
        corners.push_back(c);
    std::vector<Corner> withCollinear = corners;
    for (const Corner& c : {Corner{6, 0, 0, 0, 0}, Corner{7, 0, 0, 0.2f, 0.2f}, Corner{6, 1, 0, 0.4f, 0.4f}})
        withCollinear.push_back(c);

    struct Case {
        const char* name;
        RawMesh raw;
        int normalMapping;
        std::int64_t mask;
        std::vector<std::int64_t> vertexCounts;
        const char* progress; // expected in channel 0
        const char* error;    // expected in channel 2, or ""
    } cases[] = {
        {"no normal mapping", rawMesh(corners, {1, 1, 2}), 0, 0x1B, {4, 3}, ". Building raw mesh.\noptimizing", ""},
        {"mode 1", rawMesh(corners, {1, 1, 2}), 1, 0x601B, {6, 3}, ". Building raw mesh. Building Tangent Basis.\n",
         ""},
        {"mode 2", rawMesh(corners, {1, 1, 2}), 2, 0x601B, {6, 3}, "Increased number of verts from 3 to 5", ""},
        {"a failing part", rawMesh(withCollinear, {1, 1, 2, 3}), 2, 0x1B, {6, 3, 3}, " Building Tangent Basis.\n",
         "Could not build tangent basis for ship material 2.\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLog();
        const chunkread::ChunkFile f = exportBmsh(c.raw, c.normalMapping, path);
        ASSERT_TRUE(f.ok()) << f.problemText();
        const chunkread::Chunk* bmsh = f.find("BMSH");
        ASSERT_NE(bmsh, nullptr);
        EXPECT_TRUE(contains(channel(0), c.progress)) << channel(0);
        EXPECT_EQ(channel(2), c.error);
        const auto& parts = bmsh->field("parts")->items();
        ASSERT_EQ(parts.size(), c.vertexCounts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) {
            EXPECT_EQ(parts[p].field("format")->asInt(), c.mask);
            EXPECT_EQ(parts[p].field("vertexCount")->asInt(), c.vertexCounts[p]);
            for (const Value& v : parts[p].field("vertices")->items()) {
                EXPECT_EQ(v.field("tangent") != nullptr, c.mask == 0x601B);
                if (c.mask != 0x601B)
                    continue;
                EXPECT_NEAR(length(numbers(v.field("tangent"))), 1.0, 1e-5);
                EXPECT_NEAR(length(numbers(v.field("binormal"))), 1.0, 1e-5);
            }
        }
        // The wrapping triangle: the replaced corners are unused and dropped.
        std::vector<double> us;
        for (const Value& v : parts[1].field("vertices")->items())
            us.push_back(v.field("uv")->items()[0].asDouble());
        std::sort(us.begin(), us.end());
        if (c.normalMapping == 2)
            EXPECT_EQ(us, (std::vector<double>{0.9f, 1.05f, 1.1f}));
        else
            EXPECT_EQ(us, (std::vector<double>{0.05f, 0.1f, 0.9f}));
    }
    std::remove(path.c_str());
}

namespace {

// A ring of `segments` quads around the y axis, u = i / segments running
// with the surface (outward normals, u along the turn, v up), the last quad
// closing the ring onto the first vertices: their texture coordinates are
// shared across the seam, as on a cylinder whose UVs wrap around.
RenderPart cylinderRing(int segments)
{
    std::vector<Corner> corners;
    for (int i = 0; i < segments; ++i) {
        const float a = float(2 * M_PI * i / segments);
        const float u = float(i) / float(segments);
        corners.push_back({std::sin(a), 0, std::cos(a), u, 0});
        corners.push_back({std::sin(a), 1, std::cos(a), u, 1});
    }
    std::vector<std::uint16_t> triangles;
    for (int i = 0; i < segments; ++i) {
        const auto b0 = std::uint16_t(2 * i), t0 = std::uint16_t(2 * i + 1);
        const auto b1 = std::uint16_t(2 * ((i + 1) % segments)), t1 = std::uint16_t(b1 + 1);
        for (std::uint16_t k : {b0, b1, t1, b0, t1, t0})
            triangles.push_back(k);
    }
    RenderPart part = makePart(corners, triangles);
    for (RenderVertex& v : part.vertices) {
        v.normal[0] = v.position[0];
        v.normal[2] = v.position[2];
        v.normal[1] = 0;
    }
    return part;
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

std::size_t countOf(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

} // namespace

// Only a triangle that really crosses the seam of a texture repeating around
// the mesh is moved; faces that merely span half the texture keep their
// coordinates and get a proper basis.
TEST_F(TangentBasisTest, WrapRepairOnlyForTrianglesCrossingTheSeam)
{
    struct Case {
        const char* name;
        RenderPart part;
        std::size_t vertices;     // after the basis
        std::size_t repairs;      // channel-1 lines naming a repaired triangle
        bool uvsKept;             // the original vertices keep their texture coordinates
    };
    // A quad with u from 0 to 0.6: spans more than half, crosses nothing.
    RenderPart wide = makePart({{0, 0, 0, 0, 0}, {1, 0, 0, 0.6f, 0}, {1, 1, 0, 0.6f, 0.4f}, {0, 1, 0, 0, 0.4f}},
                               {0, 1, 2, 0, 2, 3});
    // A mirrored quad (u falls along x) beside a mirrored neighbour: the
    // texture runs that way here, so nothing is moved.
    RenderPart mirrored = makePart({{0, 0, 0, 0.6f, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0.4f}, {0, 1, 0, 0.6f, 0.4f},
                                    {1, 0, 0, 0.3f, 0}, {2, 0, 0, 0.2f, 0}, {2, 1, 0, 0.2f, 0.4f}, {1, 1, 0, 0.3f, 0.4f}},
                                   {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    const Case cases[] = {
        {"quad spanning u 0 to 0.6", wide, 4, 0, true},
        {"mirrored quad among mirrored neighbours", mirrored, 8, 0, true},
        {"the lone triangle u 0.9, 0.1, 0.05", wrappingTriangle(), 5, 1, true},
        // The seam quad's two triangles: 2 + 1 corners moved.
        {"cylinder ring with shared seam coordinates", cylinderRing(8), 19, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLog();
        RenderPart part = c.part;
        ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 0, 2)) << channel(1);
        EXPECT_EQ(part.vertices.size(), c.vertices);
        EXPECT_EQ(countOf(channel(1), "crosses the texture's wrap seam"), c.repairs) << channel(1);
        for (std::size_t k = 0; k < c.part.vertices.size() && c.uvsKept; ++k) {
            EXPECT_EQ(part.vertices[k].uv[0][0], c.part.vertices[k].uv[0][0]) << "vertex " << k;
            EXPECT_EQ(part.vertices[k].uv[0][1], c.part.vertices[k].uv[0][1]) << "vertex " << k;
        }
        for (const RenderVertex& v : part.vertices) {
            EXPECT_NEAR(length3(v.tangent), 1.0f, 1e-4f);
            EXPECT_NEAR(length3(v.binormal), 1.0f, 1e-4f);
        }
    }
    // The wide quad's tangent follows u: +x everywhere.
    RenderPart part = wide;
    ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 0, 2));
    for (const RenderVertex& v : part.vertices)
        EXPECT_NEAR(v.tangent[0], 1.0f, 1e-5f);
    // Around the ring every tangent follows the turn, the seam's included.
    part = cylinderRing(8);
    ASSERT_TRUE(partTangentBasis(part, "ring_mesh", 3, 2));
    EXPECT_TRUE(contains(channel(1), "Triangle 14 of ring_mesh material 3 crosses the texture's wrap seam in u: 2 "
                                     "corner(s) moved one texture on\n"))
        << channel(1);
    EXPECT_TRUE(contains(channel(1), "Triangle 15 of ring_mesh material 3 crosses the texture's wrap seam in u: 1 "
                                     "corner(s) moved one texture on\n"));
    for (const RenderVertex& v : part.vertices) {
        const float along[3] = {v.position[2], 0, -v.position[0]};
        EXPECT_GT(dot3(v.tangent, along), 0.9f) << v.position[0] << " " << v.position[2];
    }
}

// Where a vertex's summed tangent or binormal cancels, the rebuilt vector
// takes the handedness the texture gives around it (the larger texture area
// decides): right-handed is tangent = binormal x normal and binormal =
// normal x tangent, mirrored the opposite.
TEST_F(TangentBasisTest, RepairedVectorsKeepTheHandednessOfTheirTriangles)
{
    // Edge S0 S1 along y shared by a right-handed triangle (u along +x, width
    // wr) and a mirrored one (u along -x, width wl): tangents cancel on it.
    auto tangentCancels = [](float wr, float wl) {
        return makePart({{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0.5f}, {1, 0, 0, wr, 0}, {-1, 0, 0, wl, 0}},
                        {0, 2, 1, 0, 1, 3});
    };
    // Edge S0 S1 along x shared by a triangle with v up (height hu) and one
    // with v mirrored downwards (height hd): binormals cancel on it.
    auto binormalCancels = [](float hu, float hd) {
        return makePart({{0, 0, 0, 0, 0}, {1, 0, 0, 0.5f, 0}, {0, 1, 0, 0, hu}, {0, -1, 0, 0, hd}},
                        {0, 1, 2, 0, 3, 1});
    };
    struct Case {
        const char* name;
        RenderPart part;
        const char* bad;  // the vector reported
        float tangentX, binormalY;  // at vertices 0 and 1
    };
    const Case cases[] = {
        {"tangent, right-handed side larger", tangentCancels(0.4f, 0.2f), "bad tangent", 1, 1},
        {"tangent, mirrored side larger", tangentCancels(0.2f, 0.4f), "bad tangent", -1, 1},
        {"binormal, right-handed side larger", binormalCancels(0.4f, 0.2f), "bad binormal", 1, 1},
        {"binormal, mirrored side larger", binormalCancels(0.2f, 0.4f), "bad binormal", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetLog();
        RenderPart part = c.part;
        ASSERT_TRUE(partTangentBasis(part, "hull_mesh", 0, 1)) << channel(1);
        ASSERT_EQ(part.vertices.size(), 4u);
        EXPECT_EQ(countOf(channel(1), c.bad), 2u) << channel(1);
        for (int k : {0, 1}) {
            EXPECT_NEAR(part.vertices[k].tangent[0], c.tangentX, 1e-5f) << "vertex " << k;
            EXPECT_NEAR(part.vertices[k].binormal[1], c.binormalY, 1e-5f) << "vertex " << k;
        }
    }
}
