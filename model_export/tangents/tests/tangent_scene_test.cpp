// Tangent bases of plain meshes as an artist makes them, exported with
// normal mapping mode 2 and read back with the inspector's reader: faces
// that merely span the texture get a basis and keep their coordinates.
#include "scene_fixture.h"

#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vl2::chunkread::Chunk;
using vl2::chunkread::ChunkFile;
using vl2::chunkread::Value;
using vl2test::numbers;

class TangentScene : public vl2test::SceneExport {};

double length(const std::vector<double>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST_F(TangentScene, PlanesSpanningTheTextureGetABasis) {
    const struct Case {
        const char* plane;
        int vertices;  // the plane's corners: no copies for wrapping
    } cases[] = {{"polyPlane -sx 1 -sy 1 -n deck", 4}, {"polyPlane -sx 2 -sy 2 -n deck", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        mel("file -f -new;");
        mel(std::string("select -cl; joint -n Root; select -cl; ") + c.plane + "; parent deck Root;");
        const ChunkFile f = exportScene("exportType=1;normalMapping=3");
        ASSERT_TRUE(f.ok()) << f.problemText();
        const Chunk* mult = f.find("HVMD/MULT");
        ASSERT_NE(mult, nullptr) << log;
        const Value* part = mult->child("BMSH")->field("parts.0");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->field("format")->asInt(), 0x601B) << log;
        EXPECT_EQ(part->field("vertexCount")->asInt(), c.vertices);
        for (const Value& v : part->field("vertices")->items()) {
            const auto uv = numbers(v.field("uv"));
            ASSERT_EQ(uv.size(), 2u);
            EXPECT_GE(uv[0], 0.0);
            EXPECT_LE(uv[0], 1.0);  // nothing moved one texture on
            EXPECT_NEAR(length(numbers(v.field("tangent"))), 1.0, 1e-5);
            EXPECT_NEAR(length(numbers(v.field("binormal"))), 1.0, 1e-5);
            EXPECT_NEAR(numbers(v.field("tangent"))[0], 1.0, 1e-5);  // u runs along x
        }
        EXPECT_EQ(log.find("Aborting creation of tangent basis"), std::string::npos) << log;
        EXPECT_EQ(log.find("wrap seam"), std::string::npos) << log;
    }
}

}  // namespace
