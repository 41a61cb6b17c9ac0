// The material (STAT), light (LITE) and texture (LMIP) decoders on hand-built
// chunks: the fields of well-formed ones, a clear problem for broken ones.
#include "chunkread/ChunkReader.h"

#include <gtest/gtest.h>
#include <vl2test/chunk_bytes.h>

#include <string>
#include <vector>

namespace {

namespace cr = vl2::chunkread;
using namespace vl2test;  // the byte builder

// Each chunk under test is wrapped in an HVMD form, so lookups use paths such as "HVMD/STAT" and
// the broken cases are wrapped too.
Bytes hvmd(const Bytes& contents)
{
    return form("HVMD", contents);
}
// STAT chunks go through nrml with 1001, while LITE and LMIP are built with plain.
Bytes stat(const Bytes& contents)
{
    return nrml("STAT", 1001, contents);
}

TEST(MaterialChunks, WellFormedChunksDecode)
{
    // The STAT body lists two parameters. The first carries 16 bytes of four floats, read back as
    // its colour, so colour.1 is 0.25. The second carries 4 bytes of 0xffffffff, read back as
    // texture -1. Each LMIP level is width, height, then data: 8 x 4 with 16 bytes, then 4 x 2
    // with 8.
    const Bytes file = hvmd(cat({
        stat(cat({lestr("hullMat"), lestr("hull"), le(2),                                     //
                  le(4), le(16), lef(0.5f), lef(0.25f), lef(1), lef(1), lestr("$diffuse"),    //
                  le(5), le(4), le(0xffffffffu), lestr("$normals")})),
        plain("LITE", cat({le(1), lestr("sun"), le(2), lef(0), lef(1), lef(0), lef(2), lef(2), lef(2), lef(1), lef(1),
                           lef(1), le(0), lef(0)})),
        plain("LMIP", cat({lestr("a.psd[1]"), str("DXT1"), le(2), le(8), le(4), Bytes(16, 0), le(4), le(2),
                           Bytes(8, 0)})),
    }));
    const cr::ChunkFile f = cr::parseChunkBytes(file);
    ASSERT_TRUE(f.ok()) << f.problemText();
    const cr::Chunk* s = f.find("HVMD/STAT");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->field("material")->asString(), "hullMat");
    EXPECT_DOUBLE_EQ(s->field("parameters.0.colour.1")->asDouble(), 0.25);
    EXPECT_EQ(s->field("parameters.1.texture")->asInt(), -1);
    EXPECT_EQ(s->field("parameters.1.name")->asString(), "$normals");
    EXPECT_EQ(f.find("HVMD/LITE")->field("lights.0.typeName")->asString(), "directional");
    const cr::Chunk* t = f.find("HVMD/LMIP");
    EXPECT_EQ(t->field("levelCount")->asInt(), 2);
    EXPECT_EQ(t->field("levels.0.bytes")->asInt(), 16);  // 8 x 4 in DXT1
    EXPECT_EQ(t->field("levels.1.bytes")->asInt(), 8);   // 4 x 2 takes a whole block
}

TEST(MaterialChunks, BrokenChunksAreProblemsNotCrashes)
{
    struct Case {
        const char* what;
        Bytes chunk;
        const char* problem;
    };
    // A parameter of kind 4 is well formed with 16 bytes, so the same kind with 4 bytes is
    // refused. Counts of 0xffffffff parameters or 0x10000000 levels ask for far more than the
    // chunk holds.
    const Case cases[] = {
        {"parameter count beyond the chunk", stat(cat({lestr("m"), lestr("s"), le(0xffffffffu)})), "parameters"},
        {"colour with a 4-byte value", stat(cat({lestr("m"), lestr("s"), le(1), le(4), le(4), le(0), lestr("x")})),
         "not a layout materials use"},
        {"material name longer than the chunk", stat(cat({le(1000), str("m")})), ""},
        {"light count beyond the chunk", plain("LITE", le(1000)), "lights"},
        {"unknown texture format", plain("LMIP", cat({lestr("t"), str("DXT2"), le(0)})), "unknown texture format"},
        {"level of size 0", plain("LMIP", cat({lestr("t"), str("8888"), le(1), le(0), le(4), Bytes(8, 0)})), "has size 0x4"},
        {"level data cut short", plain("LMIP", cat({lestr("t"), str("DXT5"), le(1), le(4), le(4), Bytes(15, 0)})), ""},
        {"level count beyond the chunk", plain("LMIP", cat({lestr("t"), str("DXT1"), le(0x10000000u)})), "levels"},
        {"huge level", plain("LMIP", cat({lestr("t"), str("8888"), le(1), le(65536), le(65536), Bytes(16, 0)})), ""},
    };
    for (const Case& c : cases) {
        const cr::ChunkFile f = cr::parseChunkBytes(hvmd(c.chunk));
        EXPECT_FALSE(f.ok()) << c.what;
        // An empty expected problem matches any text, since find of an empty string returns 0, so
        // those cases only check that parsing fails.
        EXPECT_NE(f.problemText().find(c.problem), std::string::npos) << c.what << ": " << f.problemText();
    }
}

}  // namespace
