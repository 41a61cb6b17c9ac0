// Layered images written by other programs, read layer by layer and compared
// with ImageMagick's own reading of each layer: files ImageMagick writes (it
// pads run-length rows with the header -128) and hand-packed files (rows that
// yield more than the layer is wide, empty channels of a group marker).
// vl2inspect's layered view must give the same pixels.
#include "layered_image/LayeredImage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using vl2::LayeredImage;

namespace {

std::string quote(const std::string& s)
{
    return "'" + s + "'";
}

// Canvas-size RGBA words of ImageMagick's reading of its image `index` (image
// 0 is the merged image), placed at its page offset.
bool imageMagickLayer(const std::string& path, int index, int width, int height, std::vector<std::uint32_t>& out,
                      std::string& why)
{
    const std::string image = quote(path + "[" + std::to_string(index) + "]");
    const std::string geometry = lit::run(std::string(lit::identify()) + " -format '%X %Y %w %h' " + image);
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(geometry.c_str(), "%d %d %d %d", &x, &y, &w, &h) != 4) {
        why = "identify gave '" + geometry + "'";
        return false;
    }
    const std::string bytes = lit::run(std::string(lit::magick()) + " " + image + " -depth 8 rgba:-");
    if (bytes.size() != std::size_t(w) * std::size_t(h) * 4) {
        why = "convert gave " + std::to_string(bytes.size()) + " bytes for " + geometry;
        return false;
    }
    out.assign(std::size_t(width) * std::size_t(height), 0);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const int cx = x + col, cy = y + row;
            if (cx < 0 || cy < 0 || cx >= width || cy >= height)
                continue;
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * (std::size_t(row) * std::size_t(w) + std::size_t(col));
            out[std::size_t(cy) * std::size_t(width) + std::size_t(cx)] =
                std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        }
    return true;
}

// vl2inspect --png --layer k, read back through ImageMagick.
std::vector<std::uint32_t> inspectorLayer(const std::string& path, int k)
{
    const std::string png = lit::tempPath("writers_layer.png");
    std::remove(png.c_str());
    const std::string cmd = std::string(VL2_BIN_DIR) + "/vl2inspect --png " + quote(png) + " --layer " +
                            std::to_string(k) + " " + quote(path) + " >/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    const std::string bytes = lit::run(std::string(lit::magick()) + " " + quote(png) + " -depth 8 rgba:-");
    std::vector<std::uint32_t> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * i;
        out[i] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    return out;
}

// Pixels where two canvas buffers differ, the first few described.
std::size_t differences(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& theirs, int width,
                        std::string& first)
{
    std::size_t n = 0;
    std::ostringstream s;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (ours[i] != theirs[i] && n++ < 3)
            s << " (" << i % std::size_t(width) << "," << i / std::size_t(width) << ") ours " << std::hex << ours[i]
              << " theirs " << theirs[i] << std::dec;
    first = s.str();
    return n + (ours.size() == theirs.size() ? 0 : 1);
}

// Every layer with an area equals ImageMagick's reading of it, and
// vl2inspect's picture of it. ImageMagick lists only layers with an area.
void expectLayersAsImageMagickReadsThem(const std::string& path, const LayeredImage& d)
{
    int index = 0;
    for (int k = 0; k < d.layerCount(); ++k) {
        const auto ours = d.layerPixels(k);
        if (ours.empty())
            continue;
        std::vector<std::uint32_t> theirs;
        std::string why;
        ASSERT_TRUE(imageMagickLayer(path, ++index, d.width(), d.height(), theirs, why)) << why;
        std::string first;
        EXPECT_EQ(differences(ours, theirs, d.width(), first), 0u) << "layer " << k << " \"" << d.layerName(k) << "\":" << first;
        EXPECT_EQ(differences(ours, inspectorLayer(path, k), d.width(), first), 0u)
            << "vl2inspect layer " << k << ":" << first;
    }
}

// Whether some run-length row of a layer channel ends in the header -128.
bool hasPaddedRows(const LayeredImage& d)
{
    std::size_t c = 0;
    for (const auto& rec : d.layers())
        for (std::size_t i = 0; i < rec.channels.size(); ++i, ++c) {
            const auto& ch = d.channelData()[c];
            const std::size_t rows = std::size_t(std::max(0, rec.height()));
            if (ch.compression != 1 || ch.data.size() < 2 * rows)
                continue;
            std::size_t at = 2 * rows;
            for (std::size_t r = 0; r < rows; ++r) {
                at += std::size_t(ch.data[2 * r]) << 8 | ch.data[2 * r + 1];
                if (at <= ch.data.size() && at > 2 * rows && ch.data[at - 1] == 0x80)
                    return true;
            }
        }
    return false;
}

}  // namespace

TEST(LayeredImageWriters, ImageMagickLayersReadAsImageMagickReadsThem)
{
    std::string why;
    ASSERT_TRUE(lit::haveImageMagick(why)) << why;
    // Three layers over a 48 x 32 canvas: an opaque gradient, a layer with
    // transparent corners and a half-transparent disc at an offset, and a
    // fading gradient at another offset; the first image is the merged one.
    const std::string path = lit::tempPath("imagemagick_layers.psd");
    std::remove(path.c_str());
    const std::string cmd =
        std::string(lit::magick()) +
        " \\( -size 48x32 gradient:navy-skyblue -set label sky \\)"
        " \\( -size 30x20 xc:none -fill 'rgba(255,128,0,0.6)' -draw 'circle 15,10 15,1'"
        "    -fill red -draw 'rectangle 2,2 8,17' -set label '$diffuse' -repage +10+6 \\)"
        " \\( -size 20x12 gradient:'rgba(0,255,0,1)-rgba(0,0,255,0.2)' -set label decal -repage +25+18 \\)"
        " \\( -clone 0-2 -background none -flatten \\) -insert 0"
        " -type TrueColorAlpha -depth 8 -compress RLE " + quote(path) + " 2>&1";
    const std::string output = lit::run(cmd);
    ASSERT_FALSE(lit::readBytes(path).empty()) << output;

    LayeredImage d;
    ASSERT_TRUE(d.load(path)) << d.lastError();
    ASSERT_EQ(d.layerCount(), 3);
    EXPECT_EQ(d.findLayer("$diffuse"), 1);
    EXPECT_EQ(d.layers()[1].left, 10);
    EXPECT_EQ(d.layers()[1].top, 6);
    ASSERT_TRUE(hasPaddedRows(d)) << "ImageMagick no longer pads its rows; this test no longer shows the no-op";
    // Some pixels of the middle layer are transparent, some partly.
    const auto middle = d.layerPixels(1);
    bool clear = false, partial = false;
    for (int y = 6; y < 26; ++y)
        for (int x = 10; x < 40; ++x) {
            const std::uint32_t a = middle[std::size_t(y) * 48 + std::size_t(x)] >> 24;
            clear = clear || a == 0;
            partial = partial || (a > 0 && a < 255);
        }
    EXPECT_TRUE(clear && partial);
    expectLayersAsImageMagickReadsThem(path, d);
}

// A hand-packed file: rows padded with -128 front and back, a row whose last
// run reaches past the layer's width, and a group marker whose channels are
// stored with lengths 0, 1 and 2 between two layers.
TEST(LayeredImageWriters, HandPackedRowsAndEmptyChannelsReadAsImageMagickReadsThem)
{
    std::string why;
    ASSERT_TRUE(lit::haveImageMagick(why)) << why;
    lit::RawLayer base;
    base.bottom = 2, base.right = 3;
    base.name = "base";
    base.channels = {
        {-1, {0, 1, 0, 3, 0, 4, 0xfe, 255, 0x80, 0x80, 0xfe, 200, 0x80}},
        {0, {0, 1, 0, 7, 0, 3, 0x80, 0x02, 10, 20, 30, 0x80, 0x80, 0xfe, 40, 0x80}},
        {1, {0, 1, 0, 4, 0, 2, 0xfe, 50, 0xff, 60, 0xfe, 70}},  // first row: three 50s, then a run past the width
        {2, {0, 0, 1, 2, 3, 4, 5, 6}},
    };
    lit::RawLayer marker;
    marker.name = "</Layer group>";
    marker.channels = {{-1, {}}, {0, {0}}, {1, {0, 1}}, {2, {}}};
    lit::RawLayer top;
    top.top = 1, top.left = 1, top.bottom = 3, top.right = 3;
    top.name = "top";
    top.channels = {
        {-1, {0, 0, 255, 128, 64, 0}},
        {0, {0, 1, 0, 3, 0, 3, 0xff, 90, 0x80, 0x01, 91, 92}},
        {1, {0, 0, 1, 2, 3, 4}},
        {2, {0, 0, 5, 6, 7, 8}},
    };
    const std::string path = lit::tempPath("hand_packed.psd");
    lit::writeBytes(path, lit::rawPsd(4, 3, {base, marker, top}));
    LayeredImage d;
    ASSERT_TRUE(d.load(path)) << d.lastError();
    ASSERT_EQ(d.layerCount(), 3);
    const std::uint32_t row0 = d.layerPixels(0)[0];
    EXPECT_EQ(row0, 10u | 50u << 8 | 1u << 16 | 255u << 24);
    // ImageMagick lists the merged image and the two layers with an area.
    EXPECT_EQ(lit::run(std::string(lit::identify()) + " -format '%wx%h;' " + quote(path)), "4x3;3x2;2x2;");
    expectLayersAsImageMagickReadsThem(path, d);
}
