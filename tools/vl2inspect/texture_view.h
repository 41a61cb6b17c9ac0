#pragma once
// One level of a texture (LMIP chunk) of a model file decoded to PNG, so that
// a person can look at what the game gets.
#include "chunkread/ChunkReader.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vl2::inspect {

// Levels larger than this are not turned into pictures (memory).
constexpr std::int64_t kMaxPictureSide = 8192;

// The level's pixels, red in the low byte, top row first: S3TC blocks are
// decoded (through libsquish), red and blue traded back, rows turned upright.
// False with `error` set when the file has no such texture or level.
bool decodeTextureLevel(const chunkread::ChunkFile& file, int texture, int level, int& width, int& height,
                        std::vector<std::uint32_t>& pixels, std::string& error);

// vl2inspect --png for chunk files: writes texture opts.pngTexture, level
// opts.pngLevel. Returns the exit status.
int writeTexturePng(const chunkread::ChunkFile& file, const std::string& pngPath, int texture, int level,
                    std::ostream& err);

} // namespace vl2::inspect
