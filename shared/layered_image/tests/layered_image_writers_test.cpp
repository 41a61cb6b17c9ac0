// Layered images written by other programs, read layer by layer and compared
// with ImageMagick's own reading of each layer: files ImageMagick writes (it
// pads run-length rows with the header -128) and hand-packed files (rows that
// yield more than the layer is wide, empty channels of a group marker).
// vl2inspect's layered view must give the same pixels.
#include "layered_image/LayeredImage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using vl2::LayeredImage;

namespace {

std::string quote(const std::string& s)
{
    return "'" + s + "'";
}

// Canvas-size RGBA words of ImageMagick's reading of its image `index` (image
// 0 is the merged image), placed at its page offset. Of a 16-bit file its
// 16-bit reading is taken, rounded here to the nearest 8-bit value
// (ImageMagick's own 8-bit output rounds colour down and transparency up).
bool imageMagickLayer(const std::string& path, int index, int width, int height, std::vector<std::uint32_t>& out,
                      std::string& why, bool sixteen)
{
    const std::string image = quote(path + "[" + std::to_string(index) + "]");
    const std::string geometry = lit::run(std::string(lit::identify()) + " -format '%X %Y %w %h' " + image);
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(geometry.c_str(), "%d %d %d %d", &x, &y, &w, &h) != 4) {
        why = "identify gave '" + geometry + "'";
        return false;
    }
    std::string bytes = lit::run(std::string(lit::magick()) + " " + image +
                                 (sixteen ? " -depth 16 -endian MSB rgba:-" : " -depth 8 rgba:-"));
    if (sixteen) {
        std::string narrow(bytes.size() / 2, '\0');
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            const unsigned v = unsigned(std::uint8_t(bytes[2 * i])) << 8 | std::uint8_t(bytes[2 * i + 1]);
            narrow[i] = char(std::uint8_t((v * 255 + 32767) / 65535));
        }
        bytes = narrow;
    }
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
    // Named per process: ctest runs the tests of this file side by side.
    const std::string png = lit::tempPath("writers_layer_" + std::to_string(getpid()) + ".png");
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
        ASSERT_TRUE(imageMagickLayer(path, ++index, d.width(), d.height(), theirs, why, d.depth() == 16)) << why;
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

// The compression word of every layer channel and of the merged image, read
// from the file's bytes here (not by the code under test).
struct Compressions {
    std::vector<unsigned> channels;
    unsigned merged = 0;
    unsigned depth = 0;
};

Compressions compressionsOf(const std::vector<std::uint8_t>& b)
{
    Compressions out;
    auto u16 = [&](std::size_t at) { return std::size_t(b.at(at)) << 8 | b.at(at + 1); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    out.depth = unsigned(u16(22));
    std::size_t at = 26;
    at += 4 + u32(at);  // colour mode data
    at += 4 + u32(at);  // image resources
    const std::size_t layerSection = at;
    std::size_t p = at + 8;
    const int count = std::abs(int(static_cast<std::int16_t>(u16(p))));
    p += 2;
    std::vector<std::size_t> lengths;
    for (int k = 0; k < count; ++k) {
        const std::size_t channels = u16(p + 16);
        p += 18;
        for (std::size_t c = 0; c < channels; ++c, p += 6)
            lengths.push_back(u32(p + 2));
        p += 12;
        p += 4 + u32(p);  // extra data
    }
    for (std::size_t length : lengths) {
        out.channels.push_back(unsigned(u16(p)));
        p += length;
    }
    out.merged = unsigned(u16(layerSection + 4 + u32(layerSection)));
    return out;
}

// Each row as differences: every byte minus the one on its left, the first
// byte of each row as it is (8-bit samples).
std::vector<std::uint8_t> predicted(const std::vector<std::uint8_t>& plane, std::size_t width)
{
    std::vector<std::uint8_t> out(plane);
    for (std::size_t i = 0; i < plane.size(); ++i)
        if (i % width)
            out[i] = std::uint8_t(plane[i] - plane[i - 1]);
    return out;
}

}  // namespace

// ImageMagick's ZIP output, 8- and 16-bit: every layer channel is a zlib
// stream; and its 16-bit run-length output, rows of 16-bit samples packed.
TEST(LayeredImageWriters, ImageMagickZipLayersReadAsImageMagickReadsThem)
{
    std::string why;
    ASSERT_TRUE(lit::haveImageMagick(why)) << why;
    struct Case {
        int depth;
        const char* compress;
        unsigned first, last;  // the compression words expected
    };
    for (const Case& k : {Case{8, "Zip", 2, 3}, Case{16, "Zip", 2, 3}, Case{16, "RLE", 1, 1}}) {
        const int depth = k.depth;
        SCOPED_TRACE("depth " + std::to_string(depth) + " " + k.compress);
        const std::string path =
            lit::tempPath("imagemagick_" + std::string(k.compress) + std::to_string(depth) + ".psd");
        std::remove(path.c_str());
        const std::string cmd =
            std::string(lit::magick()) +
            " \\( -size 45x31 gradient:navy-skyblue -set label sky \\)"
            " \\( -size 30x20 xc:none -fill 'rgba(255,128,0,0.6)' -draw 'circle 15,10 15,1'"
            "    -fill red -draw 'rectangle 2,2 8,17' -set label '$diffuse' -repage +10+6 \\)"
            " \\( -seed 7 -size 21x13 plasma:fractal -alpha set -channel A -evaluate set 70% +channel"
            "    -set label noise -repage +22+17 \\)"
            " \\( -clone 0-2 -background none -flatten \\) -insert 0"
            " -type TrueColorAlpha -depth " + std::to_string(depth) + " -compress " + k.compress + " " + quote(path) + " 2>&1";
        const std::string output = lit::run(cmd);
        const auto bytes = lit::readBytes(path);
        ASSERT_FALSE(bytes.empty()) << output;
        const Compressions c = compressionsOf(bytes);
        ASSERT_EQ(c.depth, unsigned(depth));
        ASSERT_EQ(c.channels.size(), 12u);
        for (unsigned word : c.channels)
            ASSERT_TRUE(word >= k.first && word <= k.last) << "ImageMagick wrote a channel with compression " << word
                                                           << ": this test would no longer read what it says";

        LayeredImage d;
        ASSERT_TRUE(d.load(path)) << d.lastError();
        ASSERT_EQ(d.layerCount(), 3);
        EXPECT_EQ(d.findLayer("$diffuse"), 1);
        EXPECT_EQ(d.layers()[2].left, 22);
        EXPECT_EQ(d.layers()[2].top, 17);
        expectLayersAsImageMagickReadsThem(path, d);
        // Layers decoded whole are blended the same in one pass or one each.
        lit::expectSameOnAnyThreadCount(bytes, path);
        const std::string listing = lit::run(std::string(VL2_BIN_DIR) + "/vl2inspect " + quote(path));
        EXPECT_NE(listing.find("channel id -1 length " + std::to_string(d.layers()[0].channels[3].length) +
                               (k.first == 1 ? " compression run-length" : " compression ZIP")),
                  std::string::npos)
            << listing;
    }
}

// Predicted ZIP (compression 3), which ImageMagick reads in layers but does
// not write: hand-made 8- and 16-bit layers compared with ImageMagick's
// reading of them.
TEST(LayeredImageWriters, PredictedZipReadsAsImageMagickReadsIt)
{
    std::string why;
    ASSERT_TRUE(lit::haveImageMagick(why)) << why;
    std::uint32_t seed = 12345;
    auto next = [&] { return std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    auto plane = [&](std::size_t w, std::size_t h, bool smooth) {
        std::vector<std::uint8_t> p(w * h);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = smooth ? std::uint8_t(i % w * 9 + i / w * 5) : next();
        return p;
    };
    auto zipLayer = [&](int top, int left, int w, int h, const char* name, unsigned compression) {
        lit::RawLayer l;
        l.top = top, l.left = left, l.bottom = top + h, l.right = left + w;
        l.name = name;
        for (int id = -1; id <= 2; ++id) {
            const auto p = plane(std::size_t(w), std::size_t(h), id != 1);
            const auto body = compression == 3 ? predicted(p, std::size_t(w)) : p;
            l.channels.push_back({std::int16_t(id), lit::stored(std::uint16_t(compression), lit::deflated(body))});
        }
        return l;
    };
    // 16-bit: the differences are taken per big-endian 16-bit sample.
    {
        auto layer16 = [&](int top, int left, int w, int h, const char* name) {
            lit::RawLayer l;
            l.top = top, l.left = left, l.bottom = top + h, l.right = left + w;
            l.name = name;
            for (int id = -1; id <= 2; ++id) {
                std::vector<std::uint8_t> body;
                unsigned left16 = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const unsigned v = id == 1 ? unsigned(next()) << 8 | next()
                                                   : unsigned(x * 3001 + y * 2999 + (id + 1) * 7000) & 0xffff;
                        const unsigned delta = x == 0 ? v : (v - left16) & 0xffff;
                        left16 = v;
                        body.push_back(std::uint8_t(delta >> 8));
                        body.push_back(std::uint8_t(delta));
                    }
                l.channels.push_back({std::int16_t(id), lit::stored(3, lit::deflated(body))});
            }
            return l;
        };
        const std::pair<std::uint16_t, std::vector<std::uint8_t>> blank{0, std::vector<std::uint8_t>(21 * 15 * 3 * 2)};
        auto file = lit::rawPsd(21, 15, {layer16(0, 0, 21, 15, "base"), layer16(4, 6, 17, 9, "top")}, &blank);
        file[23] = 16;  // the depth field
        const std::string path16 = lit::tempPath("predicted_zip16.psd");
        lit::writeBytes(path16, file);
        LayeredImage d16;
        ASSERT_TRUE(d16.load(path16)) << d16.lastError();
        ASSERT_EQ(d16.depth(), 16);
        expectLayersAsImageMagickReadsThem(path16, d16);
    }

    const std::string path = lit::tempPath("predicted_zip.psd");
    lit::writeBytes(path, lit::rawPsd(23, 17, {zipLayer(0, 0, 23, 17, "base", 3), zipLayer(3, 5, 11, 9, "mid", 2),
                                               zipLayer(-2, 14, 13, 8, "edge", 3)}));
    const auto bytes = lit::readBytes(path);
    const Compressions c = compressionsOf(bytes);
    EXPECT_EQ(std::count(c.channels.begin(), c.channels.end(), 3u), 8);
    LayeredImage d;
    ASSERT_TRUE(d.load(path)) << d.lastError();
    ASSERT_EQ(d.layerCount(), 3);
    expectLayersAsImageMagickReadsThem(path, d);
    EXPECT_NE(lit::run(std::string(VL2_BIN_DIR) + "/vl2inspect " + quote(path)).find("compression ZIP with prediction"),
              std::string::npos);

    // Without layers the composite is the merged image: one stream of every
    // channel's rows. ImageMagick refuses a ZIP merged image, so the planes
    // the stream was made from are the reference.
    const std::size_t w = 19, h = 11;
    std::vector<std::uint8_t> merged;
    for (int ch = 0; ch < 3; ++ch) {
        const auto p = plane(w, h, ch == 1);
        merged.insert(merged.end(), p.begin(), p.end());
    }
    const std::pair<std::uint16_t, std::vector<std::uint8_t>> stream{3, lit::deflated(predicted(merged, w))};
    const std::string flat = lit::tempPath("predicted_zip_flat.psd");
    lit::writeBytes(flat, lit::rawPsd(int(w), int(h), {}, &stream));
    ASSERT_EQ(compressionsOf(lit::readBytes(flat)).merged, 3u);
    LayeredImage e;
    ASSERT_TRUE(e.load(flat)) << e.lastError();
    ASSERT_EQ(e.layerCount(), 0);
    std::vector<std::uint32_t> expect(w * h);
    for (std::size_t i = 0; i < expect.size(); ++i)
        expect[i] = std::uint32_t(merged[i]) | std::uint32_t(merged[w * h + i]) << 8 |
                    std::uint32_t(merged[2 * w * h + i]) << 16 | 0xff000000u;
    std::string first;
    EXPECT_EQ(differences(e.composite(), expect, int(w), first), 0u) << first;
}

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
