#pragma once
// What the detail-section scene tests share: the exporting fixture with the
// MEL procedures a script would use to tag nodes, and readers of the values
// the export wrote.
#include "scene_fixture.h"

#include <chunkread/ChunkReader.h>
#include <vl2test/chunk_values.h>

#include <string>
#include <vector>

namespace vl2test {

using vl2test::numbers;

inline std::string infoText(const vl2::chunkread::ChunkFile& f, const char* id) {
    const vl2::chunkread::Chunk* c = f.find(std::string("INFO/") + id);
    return c ? c->field("text")->asString() : std::string();
}

// Numeric and text attributes added and set in one call.
inline const char* const kAttrProcs = R"(
global proc dblAttr(string $node, string $attr, float $value) {
    addAttr -ln $attr -at "double" $node;
    setAttr ($node + "." + $attr) $value;
}
global proc intAttr(string $node, string $attr, int $value) {
    addAttr -ln $attr -at "long" $node;
    setAttr ($node + "." + $attr) $value;
}
global proc textAttr(string $node, string $attr, string $value) {
    addAttr -ln $attr -dt "string" $node;
    setAttr -type "string" ($node + "." + $attr) $value;
}
)";

class DetailsScene : public SceneExport {
protected:
    void SetUp() override {
        SceneExport::SetUp();
        mel(kAttrProcs);
    }
};

}  // namespace vl2test
