// vl2inspect's list budget: index tables, grid cells and vertices past about
// a million numbers in a file are counted and summarised, not listed, and
// every index is still checked.
#include "chunkread/ChunkReader.h"
#include "chunkread/Decoders.h"

#include <gtest/gtest.h>
#include <vl2test/chunk_bytes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace cr = vl2::chunkread;
using namespace vl2test;  // the byte builder

// count 16-bit indices 0, 1, 2, 0, 1, 2 ..., the last one replaced by `last`.
Bytes cyclingU16s(std::uint32_t count, std::uint32_t last)
{
    Bytes b(2 * std::size_t(count), 0);
    for (std::uint32_t i = 0; i < count; ++i)
        b[2 * std::size_t(i)] = std::uint8_t(i % 3);
    b[b.size() - 2] = std::uint8_t(last);
    return b;
}

// Index tables past about a million numbers are summarised, not listed (a
// decoded number costs far more memory than its bytes); every index is still
// checked, and tables of normal size list as before.
TEST(ChunkReader, LongIndexTablesAreSummarisedAndStillChecked)
{
    auto u32s = [](std::uint32_t count, std::uint32_t last) {
        Bytes b(4 * std::size_t(count), 0);
        for (std::uint32_t i = 0; i < count; ++i)
            b[4 * std::size_t(i)] = std::uint8_t(i % 3);
        b[b.size() - 4] = std::uint8_t(last);
        return b;
    };
    const Bytes threePositions = cat({le(3), Bytes(36, 0)});
    auto boundsTable = [&](std::uint32_t n, std::uint32_t last) {
        return cat({threePositions, le(n), cyclingU16s(n, last)});
    };
    struct Case {
        const char* name;
        std::function<Bytes(std::uint32_t count, std::uint32_t last)> file;
        const char* chunk;  // path of the chunk
        const char* table;  // field path of the table's record within it
        const char* problem; // for an index past the three entries, if checked
    };
    const std::vector<Case> cases = {
        {"basic mesh",
         [&](std::uint32_t n, std::uint32_t last) {
             return nrml("BMSH", 1400, cat({le(0), le(1), le(0), le(0x1), le(3), Bytes(48, 0), {1, 0}, le(514), le(n),
                                            cyclingU16s(n, last)}));
         },
         "BMSH", "parts.0.groups.0.", "index 3 is not below the part's 3 vertices"},
        {"collision triangles",
         [&](std::uint32_t n, std::uint32_t last) {
             return form("COLD", cat({lestr("hull"), plain("BBOX", Bytes(24, 0)), plain("BSPH", Bytes(16, 0)),
                                      plain("TRIS", cat({threePositions, le(n), cyclingU16s(n, last)}))}));
         },
         "COLD/TRIS", "", "index 3 is not below the 3 vertices"},
        {"bounds triangles",
         [&](std::uint32_t n, std::uint32_t last) {
             return form("BSRM", cat({nrml("DESC", 1000, cat({lestr("m"), lestr("p"), le(1)})),
                                      nrml("BBOX", 1000, Bytes(24, 0)), nrml("BSPH", 1000, Bytes(16, 0)),
                                      nrml("TRIS", 1000, boundsTable(n, last)), nrml("VNRM", 1000, boundsTable(n, 0)),
                                      nrml("SSUB", 1000, cat({le(1), le(1), le(1), le(0)}))}));
         },
         "BSRM/TRIS", "", "is 3, beyond the 3 entries of the positions"},
        {"bounds normals",
         [&](std::uint32_t n, std::uint32_t last) {
             return form("BSRM", cat({nrml("DESC", 1000, cat({lestr("m"), lestr("p"), le(1)})),
                                      nrml("BBOX", 1000, Bytes(24, 0)), nrml("BSPH", 1000, Bytes(16, 0)),
                                      nrml("TRIS", 1000, boundsTable(n, 0)), nrml("VNRM", 1000, boundsTable(n, last)),
                                      nrml("SSUB", 1000, cat({le(1), le(1), le(1), le(0)}))}));
         },
         "BSRM/VNRM", "", "is 3, beyond the 3 entries of the normals"},
        {"simple mesh",
         [&](std::uint32_t n, std::uint32_t last) {
             return plain("SIMP", cat({lestr("s"), le(3), Bytes(120, 0), le(n), u32s(n, last)}));
         },
         "SIMP", "", nullptr},
    };
    const std::uint32_t small = 6, large = 3 * 349526; // just past 2^20
    for (const Case& c : cases) {
        const std::string t = c.table;
        const cr::ChunkFile listed = cr::parseChunkBytes(c.file(small, 2));
        ASSERT_TRUE(listed.ok()) << c.name << ": " << listed.problemText();
        const cr::Chunk* chunk = listed.find(c.chunk);
        ASSERT_NE(chunk, nullptr) << c.name;
        ASSERT_NE(chunk->field(t + "indices"), nullptr) << c.name;
        EXPECT_EQ(chunk->field(t + "indices")->size(), small) << c.name;
        EXPECT_EQ(chunk->field(t + "indicesListed"), nullptr) << c.name;

        const cr::ChunkFile summarised = cr::parseChunkBytes(c.file(large, 2));
        ASSERT_TRUE(summarised.ok()) << c.name << ": " << summarised.problemText();
        chunk = summarised.find(c.chunk);
        ASSERT_NE(chunk, nullptr) << c.name;
        EXPECT_EQ(chunk->field(t + "indices"), nullptr) << c.name;
        ASSERT_NE(chunk->field(t + "indicesListed"), nullptr) << c.name;
        EXPECT_EQ(chunk->field(t + "indicesListed")->asInt(), 0) << c.name;
        ASSERT_NE(chunk->field(t + "highestIndex"), nullptr) << c.name;
        EXPECT_EQ(chunk->field(t + "highestIndex")->asInt(), 2) << c.name;
        EXPECT_EQ(chunk->field(t + "indexCount")->asInt(), large) << c.name;

        if (c.problem != nullptr) {
            cr::ReadOptions check;
            check.checkOnly = true;
            const cr::ChunkFile bad = cr::parseChunkBytes(c.file(large, 3), check);
            EXPECT_NE(bad.problemText().find(c.problem), std::string::npos) << c.name << ": " << bad.problemText();
        }
    }

    // Groups share the budget: they list while all so far fit.
    const std::uint32_t half = 3 * 200000;
    const Bytes twoGroups = nrml("BMSH", 1400, cat({le(0), le(1), le(0), le(0x1), le(3), Bytes(48, 0), {2, 0},
                                                    le(514), le(half), cyclingU16s(half, 2), le(514), le(half), cyclingU16s(half, 1)}));
    const cr::ChunkFile f = cr::parseChunkBytes(twoGroups);
    ASSERT_TRUE(f.ok()) << f.problemText();
    ASSERT_NE(f.find("BMSH")->field("parts.0.groups.0.indices"), nullptr);
    EXPECT_EQ(f.find("BMSH")->field("parts.0.groups.0.indices")->size(), half);
    EXPECT_EQ(f.find("BMSH")->field("parts.0.groups.1.indices"), nullptr);
    ASSERT_NE(f.find("BMSH")->field("parts.0.groups.1.highestIndex"), nullptr);
    EXPECT_EQ(f.find("BMSH")->field("parts.0.groups.1.highestIndex")->asInt(), 2);
}

// The list budget is the file's: many chunks each just under it would
// otherwise list many millions of numbers between them. Later tables keep
// their counts and a summary, and their checks still run.
TEST(ChunkReader, ListBudgetIsSharedByAllChunksOfAFile)
{
    const std::uint32_t n = 3 * 200000;  // three of these pass 2^20
    auto mesh = [&](std::uint32_t level, std::uint16_t last) {
        return nrml("BMSH", 1400, cat({le(level), le(1), le(0), le(0x1), le(3), Bytes(48, 0), {1, 0}, le(514), le(n),
                                       cyclingU16s(n, last)}));
    };
    auto tris = [&]() {
        return form("COLD", cat({lestr("hull"), plain("BBOX", Bytes(24, 0)), plain("BSPH", Bytes(16, 0)),
                                 plain("TRIS", cat({le(3), Bytes(36, 0), le(n), cyclingU16s(n, 2)}))}));
    };
    const cr::ChunkFile f = cr::parseChunkBytes(cat({mesh(0, 2), tris(), mesh(1, 2)}));
    ASSERT_TRUE(f.ok()) << f.problemText();
    const std::vector<const cr::Chunk*> meshes = f.findAll("BMSH");
    ASSERT_EQ(meshes.size(), 2u);
    const cr::Chunk* triangles = f.find("COLD/TRIS");
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(meshes[0]->field("parts.0.groups.0.indices"), nullptr);
    EXPECT_EQ(meshes[0]->field("parts.0.groups.0.indices")->size(), n);
    // The second table passes the budget, and the third comes after it.
    struct Summarised {
        const cr::Chunk* chunk;
        std::string table;
    };
    for (const Summarised& s : {Summarised{triangles, ""}, Summarised{meshes[1], "parts.0.groups.0."}}) {
        SCOPED_TRACE(s.chunk->name);
        EXPECT_EQ(s.chunk->field(s.table + "indices"), nullptr);
        ASSERT_NE(s.chunk->field(s.table + "indicesListed"), nullptr);
        EXPECT_EQ(s.chunk->field(s.table + "indicesListed")->asInt(), 0);
        ASSERT_NE(s.chunk->field(s.table + "highestIndex"), nullptr);
        EXPECT_EQ(s.chunk->field(s.table + "highestIndex")->asInt(), 2);
        EXPECT_EQ(s.chunk->field(s.table + "indexCount")->asInt(), n);
    }

    // A bad index in the last, unlisted table is still found, in both modes.
    const Bytes bad = cat({mesh(0, 2), tris(), mesh(1, 3)});
    cr::ReadOptions check;
    check.checkOnly = true;
    for (const cr::ChunkFile& g : {cr::parseChunkBytes(bad), cr::parseChunkBytes(bad, check)})
        EXPECT_NE(g.problemText().find("index 3 is not below the part's 3 vertices"), std::string::npos)
            << g.problemText();
}

// A grid of many empty cells lists no more cells than the budget allows: an
// empty cell is a list of its own.
TEST(ChunkReader, EmptyGridCellsCountAgainstTheListBudget)
{
    auto grid = [](std::uint32_t nx) {
        return form("BSRM", cat({nrml("DESC", 1000, cat({lestr("m"), lestr("p"), le(1)})),
                                 nrml("BBOX", 1000, Bytes(24, 0)), nrml("BSPH", 1000, Bytes(16, 0)),
                                 nrml("TRIS", 1000, cat({le(3), Bytes(36, 0), le(3), u16s({0, 1, 2})})),
                                 nrml("VNRM", 1000, cat({le(3), Bytes(36, 0), le(3), u16s({0, 1, 2})})),
                                 nrml("SSUB", 1000, cat({le(nx), le(1), le(1), Bytes(4 * std::size_t(nx), 0)}))}));
    };
    const cr::ChunkFile few = cr::parseChunkBytes(grid(8));
    ASSERT_TRUE(few.ok()) << few.problemText();
    EXPECT_EQ(few.find("BSRM/SSUB")->field("cellsListed")->asInt(), 1);
    ASSERT_NE(few.find("BSRM/SSUB")->field("cells"), nullptr);
    EXPECT_EQ(few.find("BSRM/SSUB")->field("cells")->size(), 8u);

    const std::uint32_t many = std::uint32_t(cr::kListedNumbers) + 1;
    const cr::ChunkFile f = cr::parseChunkBytes(grid(many));
    ASSERT_TRUE(f.ok()) << f.problemText();
    const cr::Chunk* cells = f.find("BSRM/SSUB");
    EXPECT_EQ(cells->field("cellsListed")->asInt(), 0);
    EXPECT_EQ(cells->field("cells"), nullptr);
    EXPECT_EQ(cells->field("cellCount")->asInt(), many);
    EXPECT_EQ(cells->field("emptyCells")->asInt(), many);
}

// A vertex format that selects no fields gives vertices of no bytes: their
// count alone must not make the reader build a record for each.
TEST(ChunkReader, VerticesOfNoBytesAreCountedNotListed)
{
    auto mesh = [](std::uint32_t vertexCount) {
        return nrml("BMSH", 1400, cat({le(0), le(1), le(0), le(0x10), le(vertexCount), {1, 0}, le(514), le(3),
                                       {0, 0, 1, 0, 2, 0}}));
    };
    const cr::ChunkFile few = cr::parseChunkBytes(mesh(3));
    ASSERT_TRUE(few.ok()) << few.problemText();
    ASSERT_NE(few.find("BMSH")->field("parts.0.vertices"), nullptr);
    EXPECT_EQ(few.find("BMSH")->field("parts.0.vertices")->size(), 3u);
    EXPECT_EQ(few.find("BMSH")->field("parts.0.verticesListed"), nullptr);
    for (std::uint32_t count : {std::uint32_t(cr::kListedNumbers + 1), 0xFFFFFFFFu}) {
        const cr::ChunkFile many = cr::parseChunkBytes(mesh(count));
        ASSERT_TRUE(many.ok()) << many.problemText();
        EXPECT_EQ(many.find("BMSH")->field("parts.0.vertexCount")->asInt(), count);
        EXPECT_EQ(many.find("BMSH")->field("parts.0.vertices"), nullptr);
        ASSERT_NE(many.find("BMSH")->field("parts.0.verticesListed"), nullptr);
        EXPECT_EQ(many.find("BMSH")->field("parts.0.verticesListed")->asInt(), 0);
        // The budget is spent, so the indices after them are summarised too.
        ASSERT_NE(many.find("BMSH")->field("parts.0.groups.0.highestIndex"), nullptr);
        EXPECT_EQ(many.find("BMSH")->field("parts.0.groups.0.highestIndex")->asInt(), 2);
        if (::testing::Test::HasFailure())
            break; // the first count shows the fault; the second would exhaust memory
    }
    // Many parts, each with vertices of no bytes, share the chunk's budget.
    Bytes parts = cat({le(0), le(5)});
    for (int p = 0; p < 5; ++p)
        parts = cat({parts, le(0), le(0x10), le(cr::kListedNumbers / 4), {0, 0}});
    const cr::ChunkFile shared = cr::parseChunkBytes(nrml("BMSH", 1400, parts));
    ASSERT_TRUE(shared.ok()) << shared.problemText();
    ASSERT_NE(shared.find("BMSH")->field("parts.3.vertices"), nullptr);
    EXPECT_EQ(shared.find("BMSH")->field("parts.3.vertices")->size(), cr::kListedNumbers / 4);
    EXPECT_EQ(shared.find("BMSH")->field("parts.4.vertices"), nullptr);
    ASSERT_NE(shared.find("BMSH")->field("parts.4.verticesListed"), nullptr);
    EXPECT_EQ(shared.find("BMSH")->field("parts.4.verticesListed")->asInt(), 0);
}

} // namespace
