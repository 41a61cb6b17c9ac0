// PNG files read back through libpng in tests, independent of the code that
// wrote them: RGB pixels, top row first.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace vl2test {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const { return &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3]; }
    // True when a pixel within `radius` of (x, y) has colour (r, g, b), each
    // channel within `tolerance`.
    bool hasNear(double fx, double fy, int r, int g, int b, int radius = 2, int tolerance = 3) const {
        const int cx = int(fx), cy = int(fy);
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const std::uint8_t* p = at(x, y);
                if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
                    return true;
            }
        return false;
    }
    // Pixels of colour (r, g, b) inside a rectangle.
    int count(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 3) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const std::uint8_t* p = at(x, y);
                if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
                    ++n;
            }
        return n;
    }
};

inline bool readPng(const std::string& path, RgbImage& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace vl2test
