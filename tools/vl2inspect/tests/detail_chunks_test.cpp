// The detail section decoders (COLD with BBOX, BSPH and TRIS; BNDV; DAMG;
// DOCK) on hand-built chunks: the fields of well-formed ones, a clear problem
// for broken ones, and vl2inspect --check failing on a bad collision index.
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

// Each test builds chunk bytes with the vl2test helpers, wraps them in a DTRM form with dtrm, and
// parses the result with parseChunkBytes. The well-formed test then reads decoded values through
// find, child and dotted field paths such as "paths.0.points.1.position.0". The two failure tests
// each run a table of cases through the same parse-and-match loop. The last test passes the same
// kind of bytes to checkStatus and checks its exit status and output.
Bytes dtrm(const Bytes& contents) { return form("DTRM", contents); }

// A triangle's collision form with the given indices.
Bytes cold(const std::string& joint, const Bytes& indexBytes, std::uint32_t indexCount)
{
    // The COLD layout is a joint name, then BBOX with six floats (the test reads max.1 as 1.0),
    // then BSPH with four floats ending in a radius of 0.75, then TRIS. TRIS holds a vertex count
    // of 3, nine floats for three positions, the index count and the index bytes. The box's z
    // minimum and maximum are both 0, so an equal pair must be accepted. indexCount is separate
    // from indexBytes so a case can claim 3000 indices while only three follow.
    return form("COLD", cat({lestr(joint), plain("BBOX", floats({0, 0, 0, 1, 1, 0})),
                             plain("BSPH", floats({0.5f, 0.5f, 0, 0.75f})),
                             plain("TRIS", cat({le(3), floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), le(indexCount), indexBytes}))}));
}

Bytes dockPoint(float x, std::int32_t flag)
{
    // The first three floats are the position, so position.0 is x, and the next three start the
    // rotation (rotation.0 is 0.5). lef(40) is read back as maxSpeed, and flag is read back as
    // checkRotation. The well-formed test expects clearReservation to be 1 for the first point.
    return cat({floats({x, 2, 3, 0.5f, 0, 0}), le(1), lef(2), le(0), lef(40), le(std::uint32_t(flag)), le(0), le(0),
                le(0), le(0), le(1)});
}

Bytes dockPath(const std::string& name, const Bytes& points, std::uint32_t pointCount, std::uint32_t coordinates = 6)
{
    // The path holds its name, "Bay" as parent, the coordinate layout (only 6 and 10 decode), then
    // further words, a tolerance of 3 and the ship types string. These are followed by a linked
    // name "other", the point count and the points. pointCount is separate from points so a case
    // can claim two points while giving one.
    return cat({lestr(name), lestr("Bay"), le(coordinates), le(10), le(1), le(0), lef(3), lestr("Fighter, Mover"), le(1),
                lestr("other"), le(pointCount), points});
}

TEST(DetailChunks, WellFormedChunksDecode)
{
    // BNDV gives a count of 8, then eight 12-byte points and a record count of 0. The first point
    // is (-1,-2,-3), the seventh is (4,5,6) and the rest are zero. The test reads -3 as min.2 and
    // 4 as max.0.
    const Bytes file = dtrm(cat({
        plain("DAMG", cat({le(2), lestr("DamageA"), le(0), lestr("damage_b"), le(0)})),
        plain("DOCK", cat({le(1), dockPath("pad", cat({dockPoint(1, 1), dockPoint(4, 0)}), 2)})),
        plain("BNDV", cat({lestr("Whole"), lestr("Root"), le(8), floats({-1, -2, -3}), Bytes(5 * 12, 0),
                           floats({4, 5, 6}), Bytes(12, 0), le(0)})),
        cold("Root", u16s({0, 1, 2}), 3),
    }));
    const cr::ChunkFile f = cr::parseChunkBytes(file);
    // The problem text is streamed on failure, so a broken builder shows why the parse failed, not
    // just that it did.
    ASSERT_TRUE(f.ok()) << f.problemText();

    // Paths are slash-separated from the outer form, so each detail chunk sits directly under
    // DTRM.
    const cr::Chunk* damg = f.find("DTRM/DAMG");
    ASSERT_NE(damg, nullptr);
    EXPECT_EQ(damg->field("count")->asInt(), 2);
    // List entries are indexed from zero, so points.1 is the second damage point.
    EXPECT_EQ(damg->field("points.1.name")->asString(), "damage_b");

    const cr::Chunk* dock = f.find("DTRM/DOCK");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->field("count")->asInt(), 1);
    EXPECT_EQ(dock->field("paths.0.name")->asString(), "pad");
    EXPECT_EQ(dock->field("paths.0.parent")->asString(), "Bay");
    EXPECT_EQ(dock->field("paths.0.exitPath")->asInt(), 1);
    EXPECT_DOUBLE_EQ(dock->field("paths.0.tolerance")->asDouble(), 3.0);
    EXPECT_EQ(dock->field("paths.0.shipTypes")->asString(), "Fighter, Mover");
    EXPECT_EQ(dock->field("paths.0.linkedPathNames")->asString(), "other");
    EXPECT_EQ(dock->field("paths.0.pointCount")->asInt(), 2);
    EXPECT_DOUBLE_EQ(dock->field("paths.0.points.1.position.0")->asDouble(), 4.0);
    EXPECT_DOUBLE_EQ(dock->field("paths.0.points.0.rotation.0")->asDouble(), 0.5);
    EXPECT_DOUBLE_EQ(dock->field("paths.0.points.0.maxSpeed")->asDouble(), 40.0);
    EXPECT_EQ(dock->field("paths.0.points.0.checkRotation")->asInt(), 1);
    EXPECT_EQ(dock->field("paths.0.points.1.checkRotation")->asInt(), 0);
    EXPECT_EQ(dock->field("paths.0.points.0.clearReservation")->asInt(), 1);

    const cr::Chunk* bndv = f.find("DTRM/BNDV");
    ASSERT_NE(bndv, nullptr);
    EXPECT_EQ(bndv->field("name")->asString(), "Whole");
    EXPECT_DOUBLE_EQ(bndv->field("min.2")->asDouble(), -3.0);
    EXPECT_DOUBLE_EQ(bndv->field("max.0")->asDouble(), 4.0);
    EXPECT_EQ(bndv->field("recordCount")->asInt(), 0);

    const cr::Chunk* c = f.find("DTRM/COLD");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->field("joint")->asString(), "Root");
    EXPECT_DOUBLE_EQ(c->child("BBOX")->field("max.1")->asDouble(), 1.0);
    EXPECT_DOUBLE_EQ(c->child("BSPH")->field("radius")->asDouble(), 0.75);
    EXPECT_EQ(c->child("TRIS")->field("vertexCount")->asInt(), 3);
    // indices.2 is the third u16 index, which was written as 2.
    EXPECT_EQ(c->child("TRIS")->field("indices.2")->asInt(), 2);
}

TEST(DetailChunks, BrokenChunksAreProblemsNotCrashes)
{
    // The problem is a substring of the problem text rather than the whole message, so a case can
    // pin only the part that names the fault.
    struct Case {
        const char* what;
        Bytes chunk;
        const char* problem;
    };
    // A count of 0xffffffff is expected to be reported as negative, so those counts are taken as
    // signed. Large counts such as 0x40000000 records must be reported against the chunk size. In
    // the damage-name case a name length of 99 is followed by only eight bytes.
    const Case cases[] = {
        {"collision index past the positions", cold("Root", u16s({0, 1, 3}), 3), "index 3 is not below the 3 vertices"},
        {"collision indices not in threes", cold("Root", u16s({0, 1}), 2), "not three per triangle"},
        {"collision index count beyond the chunk", cold("Root", u16s({0, 1, 2}), 3000), "indices"},
        {"collision form without its sphere",
         form("COLD", cat({lestr("Root"), plain("BBOX", floats({0, 0, 0, 1, 1, 1})),
                           plain("TRIS", cat({le(0), le(0)}))})),
         "holds BBOX, BSPH and TRIS"},
        {"collision chunks out of order",
         form("COLD", cat({lestr("Root"), plain("BSPH", floats({0, 0, 0, 1})), plain("BBOX", floats({0, 0, 0, 1, 1, 1})),
                           plain("TRIS", cat({le(0), le(0)}))})),
         "not BBOX"},
        {"box upside down",
         form("COLD", cat({lestr("Root"), plain("BBOX", floats({2, 0, 0, 1, 1, 1})), plain("BSPH", floats({0, 0, 0, 1})),
                           plain("TRIS", cat({le(0), le(0)}))})),
         "minimum is not below"},
        {"negative radius",
         form("COLD", cat({lestr("Root"), plain("BBOX", floats({0, 0, 0, 1, 1, 1})), plain("BSPH", floats({0, 0, 0, -1})),
                           plain("TRIS", cat({le(0), le(0)}))})),
         "radius"},
        {"joint name beyond the form", form("COLD", le(40)), "joint name"},
        {"bounding volume cut short", plain("BNDV", cat({lestr("Whole"), lestr("Root"), le(8), floats({1, 2, 3})})),
         "points"},
        {"bounding volume record count beyond the chunk",
         plain("BNDV", cat({lestr("Whole"), lestr("Root"), le(0), le(0x40000000u)})), "records"},
        {"damage count beyond the chunk", plain("DAMG", cat({le(0x7fffffffu), lestr("Damage"), le(0)})), "damage points"},
        {"damage name beyond the chunk", plain("DAMG", cat({le(1), le(99), str("Damage__")})), "damage point name"},
        {"negative path count", plain("DOCK", le(0xffffffffu)), "negative"},
        {"point layout other than 6 and 10", plain("DOCK", cat({le(1), dockPath("pad", {}, 0, 7)})), "not 6 and 10"},
        {"point count beyond the chunk", plain("DOCK", cat({le(1), dockPath("pad", dockPoint(1, 0), 2)})), "points"},
        {"bytes after the last path", plain("DOCK", cat({le(0), le(5)})), "left after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is wrapped in DTRM so the chunk is decoded in the same place as in the
        // well-formed test.
        const cr::ChunkFile f = cr::parseChunkBytes(dtrm(c.chunk));
        // ASSERT_FALSE returns from the test, so a case that parses cleanly stops the cases after
        // it from running.
        ASSERT_FALSE(f.ok());
        EXPECT_NE(f.problemText().find(c.problem), std::string::npos) << f.problemText();
    }
}

// Engine, light and marker sections: counts beyond the chunk and forms
// without their parts are problems, not crashes or guesses.
TEST(DetailChunks, BrokenShipSectionsAreProblems)
{
    struct Case {
        const char* what;
        Bytes chunk;
        const char* problem;
    };
    // One HEAD chunk is shared by both marker cases, so only the presence or length of KEYF
    // differs between them.
    const Bytes head = nrml("HEAD", 1, cat({lestr("m"), lestr(""), floats({0, 0}), Bytes(48, 0)}));
    // In the curve-keys case, ANIM claims 4 keys but only eight bytes follow the curve name. The
    // glow case has an INFO chunk with no BMSH after it.
    const Case cases[] = {
        {"light count beyond the chunk", nrml("NAVL", 3, le(1000)), "lights"},
        {"negative light count", nrml("NAVL", 3, le(0xffffffffu)), "negative"},
        {"engine face with more points than the chunk", plain("ETSH", cat({lestr("e"), lestr("j"), le(5), floats({1, 2, 3})})),
         "face points"},
        {"engine face count cut short", plain("ETSH", cat({lestr("e"), lestr("j"), Bytes(2, 0)})), "face vertex count"},
        {"burn samples beyond the chunk", plain("BURN", cat({lestr("b"), lestr("j"), le(5), le(0x10000000u)})), "samples"},
        {"marker without its curves", form("MRKR", head), "HEAD and the form KEYF"},
        {"marker curve keys beyond the chunk",
         form("MRKR", cat({head, form("KEYF", nrml("ANIM", 1, cat({lestr("c"), le(4), Bytes(8, 0)})))})), "keys"},
        {"glow without its mesh", form("GLOW", nrml("INFO", 1000, cat({lestr("g"), lestr("j"), le(0)}))),
         "INFO and BMSH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cr::ChunkFile f = cr::parseChunkBytes(dtrm(c.chunk));
        ASSERT_FALSE(f.ok());
        EXPECT_NE(f.problemText().find(c.problem), std::string::npos) << f.problemText();
    }
}

TEST(DetailChunks, CheckVerifiesCollisionIndicesAgainstTheirPositions)
{
    std::string output;
    // The exit status of checkStatus is 0 for a valid file, and its output is streamed to show why
    // a check failed.
    EXPECT_EQ(checkStatus(dtrm(cold("Root", u16s({0, 1, 2}), 3)), output), 0) << output;
    // Indices 2 and 1 are valid for three vertices, so only the last index, 3, can fail. The find
    // below then reads the output of this second call.
    EXPECT_NE(checkStatus(dtrm(cold("Root", u16s({2, 1, 3}), 3)), output), 0) << output;
    EXPECT_NE(output.find("index 3 is not below the 3 vertices"), std::string::npos) << output;
}

} // namespace
