#pragma once
// vl2inspect FILE --gltf OUT.glb: what the tool set writes as glTF 2.0.
#include "chunkread/ChunkReader.h"

#include <ostream>
#include <string>

namespace vl2::inspect {

// Converts a decoded model, animation (.mad) or cinematic (.nis) file.
// Returns the exit status; problems are worded on `err`.
int writeGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::ostream& err);

namespace gltf {
bool writeModelGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error);
bool writeAnimationGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error);
bool writeCinematicGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error);
} // namespace gltf

} // namespace vl2::inspect
