// The bounds record (BSRM) and goblin group (GOBG) decoders on hand-built
// chunks: the fields and cell summary of a well-formed record, clear problems
// for broken ones, and vl2inspect --check failing on a triangle number or an
// index beyond its table.
#include "chunkread/ChunkReader.h"

#include <gtest/gtest.h>
#include <vl2test/chunk_bytes.h>
#include <vl2test/files.h>
#include <vl2test/inspect_check.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace cr = vl2::chunkread;
using namespace vl2test;  // the byte builder

// Two triangles over four positions; the grid's cells as given.
struct Record {
    // Triangles (0,1,2) and (0,2,3) over positions 0 to 3.
    Bytes positionIndices = u16s({0, 1, 2, 0, 2, 3});
    // Every corner of triangle 0 uses normal 0, and every corner of triangle 1 uses normal 1.
    Bytes normalIndices = u16s({0, 0, 0, 1, 1, 1});
    // This is written as VNRM's index count. It is kept separate from the list so a case can
    // shrink both together or leave them in step.
    std::uint32_t normalIndexCount = 6;
    // nx is 2 and the other two sides are 1, giving 2 cells. Cell 0 lists triangle 0 and cell 1
    // lists triangles 0 and 1: three entries in all, with cell 1 the fullest.
    Bytes grid = cat({le(2), le(1), le(1), le(1), u16s({0}), le(2), u16s({0, 1})});
    // The chunks are written in this order. Cases reorder it or shorten it to test the record's
    // fixed layout.
    std::vector<std::string> order = {"DESC", "BBOX", "BSPH", "TRIS", "VNRM", "SSUB"};

    Bytes chunk(const std::string& id) const
    {
        if (id == "DESC")
            return nrml("DESC", 1000, cat({lestr("hull_mesh"), lestr("Root"), le(1)}));
        if (id == "BBOX")
            return nrml("BBOX", 1000, floats({0, 0, 0, 2, 1, 0}));
        if (id == "BSPH")
            return nrml("BSPH", 1000, floats({1, 0.5f, 0, 1.118f}));
        if (id == "TRIS")
            return nrml("TRIS", 1000, cat({le(4), floats({0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}), le(6), positionIndices}));
        if (id == "VNRM")
            return nrml("VNRM", 1000, cat({le(2), floats({0, 0, 1, 0, 0, 1}), le(normalIndexCount), normalIndices}));
        // Any id not named above yields the grid chunk.
        return nrml("SSUB", 1000, grid);
    }
    Bytes bytes() const
    {
        Bytes body;
        for (const std::string& id : order) {
            const Bytes c = chunk(id);
            body.insert(body.end(), c.begin(), c.end());
        }
        // The record is a BSRM form inside a DTRM form, so the tests find its chunks as
        // DTRM/BSRM/....
        return form("DTRM", form("BSRM", body));
    }
};

TEST(BoundsChunks, RecordDecodesWithItsCellSummary)
{
    const cr::ChunkFile f = cr::parseChunkBytes(Record{}.bytes());
    ASSERT_TRUE(f.ok()) << f.problemText();
    EXPECT_EQ(f.find("DTRM/BSRM/DESC")->field("kind")->asString(), "mesh");
    EXPECT_EQ(f.find("DTRM/BSRM/TRIS")->field("triangleCount")->asInt(), 2);
    EXPECT_EQ(f.find("DTRM/BSRM/VNRM")->field("normalCount")->asInt(), 2);
    const cr::Chunk* ssub = f.find("DTRM/BSRM/SSUB");
    EXPECT_EQ(ssub->field("nx")->asInt(), 2);
    EXPECT_EQ(ssub->field("cellCount")->asInt(), 2);
    EXPECT_EQ(ssub->field("entries")->asInt(), 3);
    EXPECT_EQ(ssub->field("emptyCells")->asInt(), 0);
    EXPECT_EQ(ssub->field("fullestCell.cell")->asInt(), 1);
    EXPECT_EQ(ssub->field("fullestCell.x")->asInt(), 1);
    EXPECT_EQ(ssub->field("fullestCell.count")->asInt(), 2);
    EXPECT_EQ(ssub->field("cells.1.1")->asInt(), 1);
}

TEST(BoundsChunks, LargeGridsAreSummarisedWithoutTheirLists)
{
    // One cell holding triangle 1 a million times and once more: too many
    // numbers to list, still counted and checked.
    Record r;
    // 2^20 + 1 entries, too many for the cell lists to be kept.
    const std::uint32_t count = (1u << 20) + 1;
    // Cell 0 declares 0 entries, which makes it the one empty cell. Cell 1 declares count entries.
    r.grid = cat({le(2), le(1), le(1), le(0), le(count)});
    // Each triangle number takes 2 bytes; all of them start as zero.
    r.grid.resize(r.grid.size() + 2 * std::size_t(count), 0);
    // Sets the low byte of the last 16-bit entry to 1, so the highest triangle seen is 1.
    r.grid[r.grid.size() - 2] = 1;
    const cr::ChunkFile f = cr::parseChunkBytes(r.bytes());
    ASSERT_TRUE(f.ok()) << f.problemText();
    const cr::Chunk* ssub = f.find("DTRM/BSRM/SSUB");
    EXPECT_EQ(ssub->field("cellsListed")->asInt(), 0);
    EXPECT_EQ(ssub->field("cells"), nullptr);
    EXPECT_EQ(ssub->field("entries")->asInt(), count);
    EXPECT_EQ(ssub->field("emptyCells")->asInt(), 1);
    EXPECT_EQ(ssub->field("highestTriangle")->asInt(), 1);
    // The default two-cell grid is small enough to list.
    EXPECT_EQ(cr::parseChunkBytes(Record{}.bytes()).find("DTRM/BSRM/SSUB")->field("cellsListed")->asInt(), 1);
}

TEST(BoundsChunks, BrokenRecordsAreProblems)
{
    struct Case {
        const char* what;
        Record record;
        const char* problem;
    };
    std::vector<Case> cases;
    {
        Record r;
        // Swaps TRIS and BSPH, so the chunk at position 2 is TRIS where BSPH belongs.
        r.order = {"DESC", "BBOX", "TRIS", "BSPH", "VNRM", "SSUB"};
        cases.push_back({"order", r, "chunk 2 of a bounds record is 'TRIS', not BSPH"});
    }
    {
        Record r;
        // Drops SSUB, leaving 5 of the 6 chunks.
        r.order.pop_back();
        cases.push_back({"missing grid", r, "a bounds record holds DESC, BBOX, BSPH, TRIS, VNRM and SSUB, not 5"});
    }
    {
        Record r;
        // Three normal indices cover one triangle, against the two in TRIS.
        r.normalIndices = u16s({0, 0, 0});
        r.normalIndexCount = 3;
        cases.push_back({"normal triangles", r, "VNRM indexes 1 triangles, TRIS 2"});
    }
    {
        Record r;
        // nx of 0 means a grid with no cells at all.
        r.grid = cat({le(0), le(1), le(1)});
        cases.push_back({"no cells", r, "cell count nx is 0"});
    }
    {
        Record r;
        // 65536 per side gives 2^48 cells. Only the word "cells" is matched in the message.
        r.grid = cat({le(65536), le(65536), le(65536), le(0)});
        cases.push_back({"huge grid", r, "cells"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cr::ChunkFile f = cr::parseChunkBytes(c.record.bytes());
        ASSERT_FALSE(f.ok());
        EXPECT_NE(f.problemText().find(c.problem), std::string::npos) << f.problemText();
    }
}

TEST(BoundsChunks, GoblinGroupHoldsItsNamesAndAtMostOneMesh)
{
    // An empty basic mesh: two zero counts, in version 1400.
    const Bytes bmsh = nrml("BMSH", 1400, cat({le(0), le(0)}));
    // Each group's name is its parent's name followed by _goblins. The first group carries one
    // BMSH and the second carries none.
    const cr::ChunkFile good = cr::parseChunkBytes(
        form("HVMD", cat({nrml("GOBG", 1000, cat({lestr("NULL_goblins"), lestr("NULL"), bmsh})),
                          nrml("GOBG", 1000, cat({lestr("Root_goblins"), lestr("Root")}))})));
    ASSERT_TRUE(good.ok()) << good.problemText();
    const std::vector<const cr::Chunk*> groups = good.findAll("HVMD/GOBG");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->field("parent")->asString(), "NULL");
    EXPECT_EQ(groups[0]->field("hasMesh")->asInt(), 1);
    EXPECT_EQ(groups[1]->field("hasMesh")->asInt(), 0);

    const cr::ChunkFile misnamed =
        cr::parseChunkBytes(form("HVMD", nrml("GOBG", 1000, cat({lestr("Root_mesh"), lestr("Root")}))));
    // Root_mesh does not follow the parent-name pattern, so the reader refuses it.
    EXPECT_NE(misnamed.problemText().find("is not named after its parent"), std::string::npos);
    const cr::ChunkFile twoMeshes =
        cr::parseChunkBytes(form("HVMD", nrml("GOBG", 1000, cat({lestr("A_goblins"), lestr("A"), bmsh, bmsh}))));
    EXPECT_NE(twoMeshes.problemText().find("at most one BMSH"), std::string::npos);
}

TEST(BoundsChunks, CheckVerifiesTriangleNumbersAndIndices)
{
    struct Case {
        const char* what;
        Record record;
        const char* problem;  // nullptr: sound
    };
    // A sound record comes first, so a check that rejected everything would not pass.
    std::vector<Case> cases = {{"sound", Record{}, nullptr}};
    {
        Record r;
        // Cell 1 now lists triangle 2, one past the last of the 2 triangles (0 and 1).
        r.grid = cat({le(2), le(1), le(1), le(1), u16s({0}), le(2), u16s({1, 2})});
        cases.push_back({"triangle number", r, "SSUB lists triangle 2 of a mesh with 2 triangles"});
    }
    {
        Record r;
        // The sixth position index (index 5) becomes 4, one past positions 0 to 3.
        r.positionIndices = u16s({0, 1, 2, 0, 2, 4});
        cases.push_back({"position index", r, "index 5 is 4, beyond the 4 entries of the positions"});
    }
    {
        Record r;
        // The fourth normal index (index 3) becomes 2, past the 2 normals.
        r.normalIndices = u16s({0, 0, 0, 2, 1, 1});
        cases.push_back({"normal index", r, "index 3 is 2, beyond the 2 entries of the normals"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        // The expectations below use only the exit status and combined output that checkStatus
        // returns for these bytes.
        const int status = checkStatus(c.record.bytes(), output);
        if (c.problem == nullptr) {
            EXPECT_EQ(status, 0) << output;
        } else {
            EXPECT_NE(status, 0) << output;
            EXPECT_NE(output.find(c.problem), std::string::npos) << output;
        }
    }
}

} // namespace
