/*
 * Decodes one mipmap level of an LMIP chunk and writes it out as a PNG. decodeTextureLevel checks
 * the chunk's fields and the level's byte range against the file, then unpacks raw or
 * block-compressed data into top-first pixels. Every failure comes back through the error string.
 * writeTexturePng calls it, then the PNG writer, and turns either failure into kExitBadFile.
 */
#include "texture_view.h"

#include "inspect.h"
#include "png_file.h"

#include <s3tc/S3tc.h>

namespace vl2::inspect {

bool decodeTextureLevel(const chunkread::ChunkFile& file, int texture, int level, int& width, int& height,
                        std::vector<std::uint32_t>& pixels, std::string& error)
{
    // Every failure below returns before the resize, so a failed call leaves pixels empty.
    pixels.clear();
    // The texture number is an index into the LMIP chunks in the order findDeep returns them.
    const std::vector<const chunkread::Chunk*> textures = file.findDeep("LMIP");
    if (texture < 0 || std::size_t(texture) >= textures.size()) {
        error = "no texture " + std::to_string(texture) + " (the file has " + std::to_string(textures.size()) +
                " LMIP chunk(s))";
        return false;
    }
    const chunkread::Chunk& lmip = *textures[std::size_t(texture)];
    const chunkread::Value* format = lmip.field("format");
    const chunkread::Value* count = lmip.field("levelCount");
    if (!lmip.decoded || !format || !count) {
        error = "texture " + std::to_string(texture) + " could not be decoded";
        return false;
    }
    if (level < 0 || level >= count->asInt()) {
        error = "texture " + std::to_string(texture) + " has no level " + std::to_string(level) + " (it has " +
                std::to_string(count->asInt()) + ")";
        return false;
    }
    const std::string p = "levels." + std::to_string(level) + ".";
    const std::int64_t w = lmip.field(p + "width")->asInt();
    const std::int64_t h = lmip.field(p + "height")->asInt();
    const std::int64_t at = lmip.field(p + "dataOffset")->asInt();
    const std::int64_t size = lmip.field(p + "bytes")->asInt();
    // This bound keeps the int casts and the buffer within reach: 8192 x 8192 x 4 is 268,435,456
    // bytes at most.
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) {
        error = "level " + std::to_string(level) + " is " + std::to_string(w) + "x" + std::to_string(h) +
                ", larger than a picture this tool makes";
        return false;
    }
    // Negatives are ruled out first, so the sum in 64-bit unsigned cannot wrap, and the whole
    // level must fit inside file.bytes.
    if (at < 0 || size < 0 || std::uint64_t(at) + std::uint64_t(size) > file.bytes.size()) {
        error = "level " + std::to_string(level) + " lies outside the file";
        return false;
    }
    width = int(w);
    height = int(h);
    const std::uint8_t* data = file.bytes.data() + at;
    std::vector<std::uint8_t> rgba;
    const std::string code = format->asString();
    bool swap = true;  // S3TC levels hold blue first
    if (code == "8888") {
        // Raw levels must be exactly four bytes per pixel, for example 32 bytes for a 4x2 level.
        if (std::uint64_t(size) != std::uint64_t(w) * std::uint64_t(h) * 4u) {
            error = "level " + std::to_string(level) + " holds " + std::to_string(size) + " bytes, not width x height x 4";
            return false;
        }
        rgba.assign(data, data + size);
        swap = false;
    } else {
        // Any code other than "DXT1" or "DXT3" is decoded as DXT5.
        const s3tc::Format f = code == "DXT1" ? s3tc::Format::DXT1 : code == "DXT3" ? s3tc::Format::DXT3
                                                                                      : s3tc::Format::DXT5;
        if (!s3tc::decode(data, std::size_t(size), width, height, f, rgba)) {
            error = "level " + std::to_string(level) + " holds " + std::to_string(size) + " bytes, not a " + code +
                    " level of " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
    }
    // Rows are stored bottom first; the picture is upright.
    pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < height; ++y) {
        // Output row y reads stored row height-1-y; with height 4, row 0 comes from stored row 3.
        const std::uint8_t* row = rgba.data() + std::size_t(height - 1 - y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* px = row + std::size_t(x) * 4;
            // Red goes to the low byte, green to the second byte, blue to the third and alpha to
            // the top byte. For S3TC data, bytes 0 and 2 are exchanged.
            const std::uint32_t r = swap ? px[2] : px[0], b = swap ? px[0] : px[2];
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                r | std::uint32_t(px[1]) << 8 | b << 16 | std::uint32_t(px[3]) << 24;
        }
    }
    return true;
}

int writeTexturePng(const chunkread::ChunkFile& file, const std::string& pngPath, int texture, int level,
                    std::ostream& err)
{
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    std::string error;
    if (!decodeTextureLevel(file, texture, level, w, h, pixels, error)) {
        err << "vl2inspect: " << file.path << ": " << error << '\n';
        return kExitBadFile;
    }
    if (!writePngRgba(pngPath, w, h, pixels)) {
        err << "vl2inspect: cannot write " << pngPath << '\n';
        return kExitBadFile;
    }
    return kExitOk;
}

} // namespace vl2::inspect
