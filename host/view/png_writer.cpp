// Snapshots saved as 8-bit RGB PNG through libpng.
#include "view/viewport.h"

#include <png.h>

#include <cstdio>

namespace host::view {

namespace {

// libpng reports failure by longjmp, so this frame holds no C++ object whose
// state a jump could leave half-built; the caller builds the messages.
bool writeRows(std::FILE* f, const Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Opaque RGB: the fourth byte of each pixel is dropped on the way out.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + std::size_t(y) * std::size_t(image.width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const Image& image, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "Cannot write '" + path + "'.";
        return false;
    }
    const bool written = writeRows(f, image);
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::remove(path.c_str());
    if (error) *error = "Writing '" + path + "' failed.";
    return false;
}

}  // namespace host::view
