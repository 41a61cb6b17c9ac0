// PNG through libpng: pictures of textures, layered images and renders.
#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace vl2::inspect {
namespace {

// This is libpng's write callback. The io pointer is the vector passed to png_set_write_fn, and
// each encoded piece is appended to it.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so flushing has nothing to do.
void noFlush(png_structp) {}

} // namespace

std::vector<std::uint8_t> encodePngRgba(int w, int h, const std::vector<std::uint32_t>& px)
{
    std::vector<std::uint8_t> out;
    // The pixel count must match exactly: w = 3, h = 2 needs 6 pixels. A mismatch or a
    // non-positive side gives an empty result.
    if (w < 1 || h < 1 || px.size() != std::size_t(w) * std::size_t(h))
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // If either libpng struct cannot be created, whatever was made is freed and the result is
    // empty.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    std::vector<std::uint8_t> row(std::size_t(w) * 4);
    // libpng reports errors by jumping back here. Both structs are freed and the partly built
    // bytes are dropped, so callers see only empty or complete output.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            // Byte c of each pixel is channel c, so 0xFF0000FF becomes R FF, G 00, B 00, A FF.
            for (int c = 0; c < 4; ++c)
                row[std::size_t(x) * 4 + std::size_t(c)] = std::uint8_t(p >> (8 * c));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writePngRgba(const std::string& path, int w, int h, const std::vector<std::uint32_t>& px)
{
    // An empty encoding means bad input or a libpng failure, and no file is created.
    const std::vector<std::uint8_t> bytes = encodePngRgba(w, h, px);
    if (bytes.empty())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A short write or a failed close deletes the partial file, so a false return leaves nothing
    // behind.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace vl2::inspect
