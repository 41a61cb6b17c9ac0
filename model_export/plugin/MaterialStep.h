#pragma once
// The driver's material and texture step, kept in its own unit: the material
// writer's headers bring in the render mesh types, whose names clash with the
// option record's.
#include <s3tc/S3tc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

struct ExportState;

// Writes the materials of the shader object list, then the textures they
// asked for, to state.writer; without a writer (validation) both run their
// checks and messages and write nothing. Fills the state's material registry
// and texture records. The encoder and its thread count (0: one per core)
// change the time taken, not which textures are written.
void writeMaterialsAndTextures(const std::vector<std::string>& sceneMaterials, std::int32_t textureFormat,
                               s3tc::Quality encoder, int encoderThreads, ExportState& state);

}  // namespace vl2
