#pragma once
// Engine decorations of a ship: trail outlines (ETSH), flame samples (BURN)
// and glow meshes (GLOW), found by words in the shape names.
#include "MeshWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

class ChunkWriter;
class SceneExtraction;

struct EngineContext {
    bool validation = false;        // "validating" instead of "defining" in the log
    bool joints = false;            // vl2_joints: glow meshes in the space of their joint, as ordinary meshes
    std::int32_t faceCount = 0;     // raised by the engine shapes
    std::vector<std::string> badData;  // texts for the bad-data report
    MeshWriteSettings meshes;       // for the glows' basic meshes
};

void writeEngineShapes(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context);
void writeEngineGlows(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context);
void writeEngineBurns(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context);

// The first of "lod1" ... "lod9" found in the name, ignoring letter case; 0 for none.
int lodFromName(const std::string& name);

}  // namespace vl2
