/*
 * Draws hull texture layers in code into a LayeredImage. makeLayeredTexture walks the specs in
 * order and fills one reused buffer by calling pixel for every coordinate. It then adds a layer
 * under the spec's name, copies the buffer into it, and builds the composite once after all
 * layers. pixel divides the canvas into square plates and packs channels with rgba.
 */
#include "HullTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vl2::examples {

namespace {

std::uint32_t rgba(int r, int g, int b, int a)
{
    // Each channel is clamped to 0..255 and packed with red in the low byte and alpha in the high
    // byte; for example rgba(300, -5, 10, 255) gives 0xFF0A00FF.
    auto c = [](int v) { return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}

// Cheap repeatable noise so the plates are not flat (flat blocks would make
// the encoder look better than it is on painted textures).
int noise(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xff);
}

std::uint32_t pixel(LayerPattern pattern, int x, int y, int w, int h)
{
    // The plate side is an eighth of the width but at least 8 pixels; for width 128 that is 16, so
    // px and py run 0..15.
    const int plate = std::max(8, w / 8);
    const int px = x % plate, py = y % plate;
    switch (pattern) {
    case LayerPattern::HullPlates: {
        const bool seam = px == 0 || py == 0;
        const bool rivet = (px == 3 || px == plate - 3) && (py == 3 || py == plate - 3);
        const int shade = 140 + ((x / plate + y / plate) % 3) * 18 + noise(x, y) % 24 - 12;
        const int v = seam ? shade - 70 : rivet ? shade + 50 : shade;
        return rgba(v, v + 4, v + 12, 255);
    }
    case LayerPattern::NormalBumps: {
        const double r = plate * 0.35;
        const double dx = (px - plate / 2.0) / r, dy = (py - plate / 2.0) / r;
        double nx = 0, ny = 0;
        if (dx * dx + dy * dy < 1.0) {
            nx = dx * 0.6;
            ny = dy * 0.6;
        }
        const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
        // Normal components in -1..1 map to 0..255; outside the bump disc nx = ny = 0, which gives
        // (128, 128, 255).
        return rgba(int(std::lround((nx * 0.5 + 0.5) * 255)), int(std::lround((ny * 0.5 + 0.5) * 255)),
                    int(std::lround((nz * 0.5 + 0.5) * 255)), 255);
    }
    case LayerPattern::GlowStrips: {
        const bool window = (y % 16) >= 6 && (y % 16) < 9 && (x % 12) < 8;
        const int v = window ? 230 + noise(x, y) % 25 : 0;
        // Alpha equals brightness, so between windows the layer is fully transparent black.
        return rgba(v, v * 9 / 10, v / 2, v);
    }
    case LayerPattern::TeamMask: {
        const bool band = y >= h * 3 / 8 && y < h * 5 / 8;
        return band ? rgba(40, 90, 220, 255) : rgba(0, 0, 0, 0);
    }
    }
    return 0;
}

}  // namespace

std::vector<LayerSpec> hullLayers()
{
    return {{"$diffuse", LayerPattern::HullPlates},
            {"$normals/2", LayerPattern::NormalBumps},
            {"$glow*", LayerPattern::GlowStrips},
            {"$team", LayerPattern::TeamMask}};
}

LayeredImage makeLayeredTexture(int width, int height, const std::vector<LayerSpec>& layers)
{
    LayeredImage image;
    // A refused size returns the image with no layers, which make_hull_texture detects through
    // layerCount.
    if (!image.createBlank(width, height))
        return image;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (const LayerSpec& spec : layers) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel(spec.pattern, x, y, width, height);
        const int index = image.addLayer(spec.name);
        image.setLayerPixels(index, 0, 0, width, height, pixels.data());
    }
    image.updateComposite();
    return image;
}

}  // namespace vl2::examples
