// VARY chunks built by hand, byte by byte, and read by the inspector's
// reader: the fields it decodes and the faults its replay of the collapses
// reports (a change naming a missing or removed face, a corner that does not
// hold the wedge the change replaces, a sequence that does not end at the
// coarsest mesh, counts beyond the chunk).
#include "chunkread/ChunkReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cr = vl2::chunkread;

namespace {

// One change in a collapse record: kind 0 removes a face and kind 1 moves a corner. The face field
// carries the corner in its top bits, as in 2u << 28. From and to are 16-bit wedges, 0xFFFF for a
// removal.
struct Change {
    std::uint32_t kind, face;
    std::uint16_t from, to;
};

struct VaryBytes {
    std::uint32_t vertices = 4, wedges = 4;
    std::vector<std::array<std::uint32_t, 3>> faces = {{3, 2, 1}, {0, 1, 2}};
    std::vector<std::vector<Change>> collapses;
    // The sentinel writes the real face count. Any other value is written as is, so the counts can
    // claim more faces than the body holds.
    std::uint32_t declaredFaces = 0xFFFFFFFFu; // use faces.size()

    static void u32(std::vector<std::uint8_t>& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    }
    // Lays out the body little-endian: name and parent as length-prefixed strings, then the four
    // counts, then the vertices, wedges, faces and collapse records.
    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> body;
        u32(body, 1);
        body.push_back('m');
        u32(body, 1);
        body.push_back('p');
        u32(body, vertices);
        u32(body, wedges);
        u32(body, declaredFaces == 0xFFFFFFFFu ? std::uint32_t(faces.size()) : declaredFaces);
        u32(body, std::uint32_t(collapses.size()));
        u32(body, 1);
        // Vertex v gets 1.0 on axis v % 3, so vertex 3 repeats vertex 0's position.
        for (std::uint32_t v = 0; v < vertices; ++v)
            for (int i = 0; i < 3; ++i)
                u32(body, 0x3F800000u * (i == int(v % 3))); // 1.0 on one axis
        for (std::uint32_t w = 0; w < wedges; ++w) {
            // Four wedges over four vertices map one to one, so wedge 3 names vertex 3. The
            // trailing 0xFFFFFFFF is what reads back as the wedge colour.
            u32(body, w % vertices);
            for (int i = 0; i < 5; ++i) // normal, uv
                u32(body, 0);
            u32(body, 0xFFFFFFFFu);
        }
        for (const auto& f : faces) {
            u32(body, 0);
            for (std::uint32_t w : f)
                u32(body, w);
            // These three 0xFFFFFFFF words read back as refs of -1.
            for (int i = 0; i < 3; ++i)
                u32(body, 0xFFFFFFFFu);
        }
        for (const auto& record : collapses) {
            u32(body, std::uint32_t(record.size()));
            for (const Change& c : record) {
                u32(body, c.kind);
                u32(body, c.face);
                body.push_back(std::uint8_t(c.from));
                body.push_back(std::uint8_t(c.from >> 8));
                body.push_back(std::uint8_t(c.to));
                body.push_back(std::uint8_t(c.to >> 8));
            }
        }
        // The chunk header stores its size high byte first, unlike the body.
        std::vector<std::uint8_t> file = {'V', 'A', 'R', 'Y'};
        const std::uint32_t size = std::uint32_t(body.size());
        for (int i = 3; i >= 0; --i)
            file.push_back(std::uint8_t(size >> (8 * i)));
        file.insert(file.end(), body.begin(), body.end());
        return file;
    }
};

// Two faces; the second collapse removes face 1 after moving face 0's corner.
VaryBytes sound()
{
    VaryBytes v;
    // Face 0 is {3, 2, 1}, so its corner 2 holds wedge 1, which the first change moves to wedge 0
    // before face 1 is removed. The second record removes face 0, and the empty third is the last
    // collapse. That gives two removals and one corner change.
    v.collapses = {{{1, 0 | (2u << 28), 1, 0}, {0, 1, 0xFFFF, 0xFFFF}}, {{0, 0, 0xFFFF, 0xFFFF}}, {}};
    return v;
}

TEST(VaryChunk, DecodesCountsRecordsAndChangeKinds)
{
    const cr::ChunkFile file = cr::parseChunkBytes(sound().bytes());
    ASSERT_TRUE(file.ok()) << file.problemText();
    const cr::Chunk* vary = file.find("VARY");
    ASSERT_NE(vary, nullptr);
    EXPECT_EQ(vary->decoder, "progressive mesh");
    EXPECT_EQ(vary->field("name")->asString(), "m");
    EXPECT_EQ(vary->field("parent")->asString(), "p");
    EXPECT_EQ(vary->field("faceCount")->asInt(), 2);
    EXPECT_EQ(vary->field("collapseCount")->asInt(), 3);
    EXPECT_EQ(vary->field("faceRemovals")->asInt(), 2);
    EXPECT_EQ(vary->field("cornerChanges")->asInt(), 1);
    EXPECT_EQ(vary->field("firstCollapse.changes.0.change")->asString(), "move corner");
    EXPECT_EQ(vary->field("firstCollapse.changes.0.corner")->asInt(), 2);
    EXPECT_EQ(vary->field("firstCollapse.changes.0.to")->asInt(), 0);
    EXPECT_EQ(vary->field("firstCollapse.changes.1.change")->asString(), "remove face");
    EXPECT_EQ(vary->field("lastCollapse.changeCount")->asInt(), 0);
    EXPECT_EQ(vary->field("faces.1.wedges.2")->asInt(), 2);
    EXPECT_EQ(vary->field("faces.0.refs.0")->asInt(), -1);
    EXPECT_EQ(vary->field("wedges.3.vertex")->asInt(), 3);
    EXPECT_EQ(vary->field("wedges.3.colour")->asInt(), 0xFFFFFFFF);
}

TEST(VaryChunk, CheckReportsRecordsThatDoNotReplay)
{
    struct Case {
        const char* what;
        VaryBytes bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // Each case starts from sound() and makes one edit, so the expected message names only that
    // fault.
    auto add = [&](const char* what, auto edit, const char* message) {
        VaryBytes v = sound();
        edit(v);
        cases.push_back({what, v, message});
    };
    add("missing face", [](VaryBytes& v) { v.collapses[1][0].face = 5; }, "face 5 of 2");
    add("face removed twice", [](VaryBytes& v) { v.collapses[1][0].face = 1; }, "face 1 was already removed");
    // From 3 contradicts the wedge 1 that corner 2 of face 0 actually holds.
    add("wrong old wedge", [](VaryBytes& v) { v.collapses[0][0].from = 3; }, "holds wedge 1, not 3");
    add("new wedge past the end", [](VaryBytes& v) { v.collapses[0][0].to = 9; }, "new wedge 9 of 4");
    add("corner 3", [](VaryBytes& v) { v.collapses[0][0].face = 3u << 28; }, "corner 3");
    add("unknown kind", [](VaryBytes& v) { v.collapses[2].push_back({2, 0, 0, 0}); }, "unknown change kind 2");
    add("removal with wedges", [](VaryBytes& v) { v.collapses[1][0].to = 1; }, "carries a corner or wedges");
    add("face wedge past the end", [](VaryBytes& v) { v.faces[0][1] = 4; }, "face 0 names wedge 4 of 4");
    // One record removing face 0 leaves face 1 still in place when the sequence ends.
    add("not ending at the coarsest mesh", [](VaryBytes& v) { v.collapses = {{{0, 0, 0xFFFF, 0xFFFF}}}; },
        "face 0 is removed");
    // An empty message matches any problem text, so this case only checks that the oversized face
    // count fails.
    add("counts beyond the chunk", [](VaryBytes& v) { v.declaredFaces = 0x0FFFFFFF; }, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A full read and a checkOnly read must both fail with the same message.
        for (bool checkOnly : {false, true}) {
            cr::ReadOptions options;
            options.checkOnly = checkOnly;
            const cr::ChunkFile file = cr::parseChunkBytes(c.bytes.bytes(), options);
            ASSERT_FALSE(file.ok());
            EXPECT_NE(file.problemText().find(c.message), std::string::npos) << file.problemText();
        }
    }
}

} // namespace
