// The PSD format plug-in, loaded by the image library from the plug-in path,
// against the samples with ImageMagick as the independent reader.
#include "imf/image_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Path of a sample under the samples directory's psd folder.
std::string psd(const std::string& n) { return std::string(VL2_SAMPLES_DIR) + "/psd/" + n; }

// Runs a shell command and returns everything it wrote to standard output. A failed popen gives an
// empty string, and the exit status is ignored.
std::string run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char b[65536];
        std::size_t n;
        while ((n = std::fread(b, 1, sizeof b, p)) > 0)
            out.append(b, n);
        pclose(p);
    }
    return out;
}

// True when any message contains text as a substring.
bool saw(const std::vector<std::string>& messages, const std::string& text)
{
    for (const auto& m : messages)
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

// A minimal file without layers: C channels of W x H, merged image as given.
std::string writePsd(const std::string& name, int c, int w, int h, int mode, int compression,
                     const std::vector<std::uint8_t>& merged, const std::vector<std::uint8_t>& colourData = {})
{
    // Signature, big-endian version 1, then the six reserved zero bytes.
    std::vector<std::uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto u16 = [&](unsigned v) { b.push_back(std::uint8_t(v >> 8)); b.push_back(std::uint8_t(v)); };
    auto u32 = [&](unsigned v) { u16(v >> 16); u16(v & 0xffff); };
    // Channels, height before width, depth 8 and mode, in the order imageReadOpen reads them.
    u16(unsigned(c)); u32(unsigned(h)); u32(unsigned(w)); u16(8); u16(unsigned(mode));
    // The colour data's length, then its bytes: 0 or 768 are the lengths the reader accepts.
    u32(unsigned(colourData.size()));
    b.insert(b.end(), colourData.begin(), colourData.end());
    // Empty image-resource and layer sections, then the compression field; merged must already be
    // encoded to match it.
    u32(0); u32(0); u16(unsigned(compression));
    b.insert(b.end(), merged.begin(), merged.end());
    const std::string path = std::string(VL2_BINARY_DIR) + "/tests/imf_" + name;
    // Written under the binary directory's tests folder, replacing any earlier file of that name.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

}  // namespace

TEST(LayeredImageReader, IsFoundWithItsDescription)
{
    const vl2imf::FormatInfo* f = nullptr;
    // The plug-in is looked up by its key, then each field is compared with the constants it
    // exports.
    for (const auto& i : vl2imf::formats())
        if (i.key == "psd")
            f = &i;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->program, "Tidemark");
    EXPECT_EQ(f->version, "3.2");
    EXPECT_EQ(f->extension, ".psd");
    EXPECT_EQ(f->name, "PhotoShop PSD");
    EXPECT_EQ(f->formatString, "%s.%04.4d%s");
    EXPECT_EQ(f->bitsPerChannel, 0x80);
    EXPECT_EQ(f->access, 0x14);
    EXPECT_EQ(f->mattes, 1);
}

TEST(LayeredImageReader, SamplesLoadOrAreRefusedAndMatchImageMagick)
{
    // refusal is the text the error log must contain when the file is rejected.
    struct Case {
        const char* file;
        const char* refusal;  // null: loads
    };
    const Case cases[] = {
        {"0layers.psd", nullptr}, {"2layers.psd", nullptr}, {"cactus_top.psd", nullptr},
        {"empty-layer.psd", nullptr}, {"gray1.psd", nullptr}, {"hidden-layer.psd", nullptr},
        {"hopper.psd", nullptr}, {"rgba.psd", nullptr}, {"transparentbg-gimp.psd", nullptr},
        {"4x4_8bit_index_color.psd", nullptr},
        {"16bit5x5.psd", "not a supported PSD file subtype"},
        {"4x4_8bit_cmyk.psd", "not a supported PSD file subtype"},
    };
    for (const Case& c : cases) {
        vl2imf::takeMessages();
        vl2imf::RgbaImage img;
        std::string error;
        // Messages are drained before each read so each check sees only this file's log.
        const bool ok = vl2imf::readImage(psd(c.file), img, &error);
        if (c.refusal) {
            EXPECT_FALSE(ok) << c.file;
            EXPECT_TRUE(saw(vl2imf::takeMessages(), c.refusal)) << c.file;
            continue;
        }
        ASSERT_TRUE(ok) << c.file << ": " << error;
        if (std::string(c.file) == "4x4_8bit_index_color.psd")
            continue;  // ImageMagick refuses this file; the palette is checked below
        // ImageMagick's merged image, colour only (its alpha handling differs).
        const std::string im = run("/usr/bin/convert '" + psd(c.file) + "[0]' -alpha off -depth 8 rgb:-");
        // ImageMagick writes three bytes per pixel, so the sizes must agree before bytes are
        // compared.
        ASSERT_EQ(im.size(), img.pixels.size() * 3) << c.file;
        std::size_t diff = 0;
        // Each pixel packs channel ch at bits 8 × ch, red lowest. The sum of absolute differences
        // is averaged per colour byte.
        for (std::size_t i = 0; i < img.pixels.size(); ++i)
            for (int ch = 0; ch < 3; ++ch)
                diff += std::size_t(std::abs(int((img.pixels[i] >> (8 * ch)) & 0xff) -
                                             int(std::uint8_t(im[3 * i + std::size_t(ch)]))));
        // transparentbg-gimp: ImageMagick alters the colour of a few fully
        // transparent merged pixels (mean 0.04); everything else is exact.
        const double allowed = std::string(c.file) == "transparentbg-gimp.psd" ? 0.05 : 0.001;
        EXPECT_LE(double(diff) / double(img.pixels.size() * 3), allowed) << c.file;
    }
}

TEST(LayeredImageReader, RowsComeBottomUpAndRowHIsABadScan)
{
    // 2 x 3 greyscale-free RGB raw image: row r of the file holds value 10 r.
    std::vector<std::uint8_t> merged;
    // Plane ch, file row r holds 10 r + ch in both columns, so the file's last row (r = 2) gives
    // red 20 and blue 22.
    for (int ch = 0; ch < 3; ++ch)
        for (int r = 0; r < 3; ++r)
            merged.insert(merged.end(), {std::uint8_t(10 * r + ch), std::uint8_t(10 * r + ch)});
    const std::string path = writePsd("rows.psd", 3, 2, 3, 3, 0, merged);
    IMF_OBJECT* imf = vl2imf::openImage(path);
    ASSERT_NE(imf, nullptr);
    // Three RGB channels leave no matte channel.
    EXPECT_EQ(imf->image.matte_count, 0);
    void** lines = nullptr;
    ASSERT_EQ(imf->scan(imf, 0, &lines), 0);
    EXPECT_EQ(static_cast<std::uint8_t*>(lines[0])[0], 20);  // library row 0 = file's last row
    EXPECT_EQ(static_cast<std::uint8_t*>(lines[2])[1], 22);
    vl2imf::takeMessages();
    // Row 3 equals the height, one past the last valid row, so it is a bad scan; -1 below is
    // refused the same way.
    EXPECT_EQ(imf->scan(imf, 3, &lines), -2);
    EXPECT_TRUE(saw(vl2imf::takeMessages(), "psd_scan_read, bad scan, 3"));
    EXPECT_EQ(imf->scan(imf, -1, &lines), -2);
    imf->close(imf);
}

TEST(LayeredImageReader, PackBitsMinus128IsANoOpAndGlitchesAreReported)
{
    // One channel-row of 4 pixels per RGB channel; red's row carries -128.
    std::vector<std::uint8_t> merged = {0, 3, 0, 2, 0, 2};
    merged.insert(merged.end(), {0x80, 0xfd, 7});  // no-op, 4 x 7
    merged.insert(merged.end(), {0xfd, 8});                     // 4 x 8
    merged.insert(merged.end(), {0xfe, 9});                     // 3 x 9: one short
    const std::string path = writePsd("rle.psd", 3, 4, 1, 3, 1, merged);
    vl2imf::takeMessages();
    vl2imf::RgbaImage img;
    ASSERT_TRUE(vl2imf::readImage(path, img));
    // Red 7, green 8 and blue 9 from low byte to high.
    EXPECT_EQ(img.pixels[0] & 0xffffff, 0x090807u);
    // The -128 byte was skipped, so red's run of four 7s reaches the last pixel.
    EXPECT_EQ(img.pixels[3] & 0xff, 7u);
    const auto messages = vl2imf::takeMessages();
    EXPECT_TRUE(saw(messages, "glitch in psd_unpack_bits, expected = 1"));
    EXPECT_EQ(messages.size(), 1u);  // only the blue row, not the -128 one
}

TEST(LayeredImageReader, IndexedThroughPaletteAndTruncatedFilesRefused)
{
    // Palette planes: red at 0 to 255, green at 256 to 511, blue at 512 to 767.
    std::vector<std::uint8_t> lut(768, 0);
    lut[5] = 200;          // red of index 5
    lut[256 + 5] = 100;    // green
    lut[512 + 5] = 50;     // blue
    const std::string path = writePsd("indexed.psd", 1, 1, 1, 2, 0, {5}, lut);
    vl2imf::RgbaImage img;
    ASSERT_TRUE(vl2imf::readImage(path, img));
    // Blue 50 (0x32), green 100 (0x64) and red 200 (0xc8) from high to low in the low three bytes,
    // with alpha 0xff above them since there is no matte.
    EXPECT_EQ(img.pixels[0], 0xff3264c8u);

    // A row table pointing past the end of the file.
    const std::string bad = writePsd("truncated.psd", 3, 4, 2, 3, 1, {0, 200, 0, 2});
    vl2imf::takeMessages();
    EXPECT_FALSE(vl2imf::readImage(bad, img));
    EXPECT_TRUE(saw(vl2imf::takeMessages(), "imageReadOpen, random file read error"));
}

// ImageMagick pads the packed rows of the merged image with the header -128;
// the plug-in reads such a file as ImageMagick itself does, without a glitch.
TEST(LayeredImageReader, MergedImageImageMagickWroteMatchesImageMagick)
{
    // Both ImageMagick tools must be executable, or the test stops here.
    for (const char* tool : {"/usr/bin/convert", "/usr/bin/identify"})
        ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: ImageMagick is needed as the independent reader "
                                                    "(scripts/setup.sh installs it)";
    const std::string path = std::string(VL2_BINARY_DIR) + "/tests/imf_magick.psd";
    // A stale file from an earlier run is removed so the check below sees only this run's output.
    std::remove(path.c_str());
    // Two layers, a gradient and a half-transparent circle, are flattened into a copy inserted
    // first, which becomes the merged image written with run-length compression.
    const std::string make =
        "/usr/bin/convert \\( -size 37x21 gradient:navy-gold -set label back \\)"
        " \\( -size 20x12 xc:none -fill 'rgba(250,20,90,0.5)' -draw 'circle 10,6 10,1' -repage +9+4 \\)"
        " \\( -clone 0-1 -background none -flatten \\) -insert 0"
        " -type TrueColorAlpha -depth 8 -compress RLE '" + path + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);

    // The merged image is run-length and some of its rows end in -128.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) { return std::size_t(b.at(at)) << 8 | b.at(at + 1); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The channel count sits at byte 12 and the row count at byte 14; the fixed header ends at
    // byte 26.
    const std::size_t channels = u16(12), rows = u32(14);
    std::size_t at = 26;
    for (int section = 0; section < 3; ++section)
        at += 4 + u32(at);  // colour mode data, image resources, layers
    ASSERT_EQ(u16(at), 1u);
    // Packed data follows a 2-byte length for every channel-row.
    const std::size_t table = at + 2, data = table + 2 * channels * rows;
    bool padded = false;
    // end accumulates each row's length, so b[end - 1] is that row's last packed byte.
    for (std::size_t r = 0, end = data; r < channels * rows; ++r) {
        end += u16(table + 2 * r);
        padded = padded || b.at(end - 1) == 0x80;
    }
    ASSERT_TRUE(padded) << "ImageMagick no longer pads its rows; this test no longer shows the no-op";

    vl2imf::takeMessages();
    vl2imf::RgbaImage img;
    std::string error;
    ASSERT_TRUE(vl2imf::readImage(path, img, &error)) << error;
    // No glitch or error message may be logged for padded rows.
    EXPECT_TRUE(vl2imf::takeMessages().empty());
    // Compares all four bytes, alpha included, and demands exact agreement.
    const std::string im = run("/usr/bin/convert '" + path + "[0]' -depth 8 rgba:-");
    ASSERT_EQ(im.size(), img.pixels.size() * 4);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        for (int ch = 0; ch < 4; ++ch)
            differ += ((img.pixels[i] >> (8 * ch)) & 0xff) != std::uint8_t(im[4 * i + std::size_t(ch)]);
    EXPECT_EQ(differ, 0u);
}

// A ZIP merged image (2, or 3 with each row stored as differences) reads as
// the planes it was made from, mattes included; a stream of the wrong size or
// a damaged one is refused with its reason.
TEST(LayeredImageReader, ZipMergedImageReadsAndBadStreamsAreRefused)
{
    // Four channels on an RGB image: three colour planes and one matte.
    const int w = 5, h = 3, channels = 4;
    std::vector<std::uint8_t> planes;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < w * h; ++i)
            planes.push_back(std::uint8_t(c * 60 + i * 17 + (i % 3) * 90));
    // zlib's compress2 at level 9, trimmed to the compressed size.
    auto deflate = [](const std::vector<std::uint8_t>& bytes) {
        uLongf size = compressBound(uLong(bytes.size()));
        std::vector<std::uint8_t> out(size);
        EXPECT_EQ(compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9), Z_OK);
        out.resize(size);
        return out;
    };
    std::vector<std::uint8_t> deltas(planes);
    // Every byte except the first of each 5-byte row becomes its difference from the byte before,
    // modulo 256; that is the layout compression 3 expects.
    for (std::size_t i = 0; i < planes.size(); ++i)
        if (i % std::size_t(w))
            deltas[i] = std::uint8_t(planes[i] - planes[i - 1]);
    for (int compression : {2, 3}) {
        const auto stream = deflate(compression == 3 ? deltas : planes);
        const std::string path = writePsd("zip" + std::to_string(compression) + ".psd", channels, w, h, 3,
                                          compression, stream);
        vl2imf::takeMessages();
        vl2imf::RgbaImage img;
        std::string error;
        ASSERT_TRUE(vl2imf::readImage(path, img, &error)) << error;
        ASSERT_EQ(img.pixels.size(), std::size_t(w * h));
        for (std::size_t i = 0; i < img.pixels.size(); ++i) {
            const std::size_t plane = std::size_t(w * h);
            // The matte plane lands in the top byte as alpha, above blue, green and red.
            const std::uint32_t expect = std::uint32_t(planes[i]) | std::uint32_t(planes[plane + i]) << 8 |
                                         std::uint32_t(planes[2 * plane + i]) << 16 |
                                         std::uint32_t(planes[3 * plane + i]) << 24;
            EXPECT_EQ(img.pixels[i], expect) << "compression " << compression << " pixel " << i;
        }
        EXPECT_TRUE(vl2imf::takeMessages().empty());
    }
    auto cut = deflate(planes);
    // Dropping the last 6 bytes cuts the stream short.
    cut.resize(cut.size() - 6);
    struct Bad {
        std::vector<std::uint8_t> stream;
        const char* message;
    };
    // One byte short, one byte long, cut short, and a header followed by bytes that do not
    // inflate.
    const Bad bad[] = {
        {deflate(std::vector<std::uint8_t>(planes.begin(), planes.end() - 1)), "ZIP stream inflates to fewer bytes than expected"},
        {deflate(std::vector<std::uint8_t>(planes.size() + 1, 0)), "ZIP stream inflates to more bytes than expected"},
        {cut, "ZIP stream is truncated"},
        {{0x78, 0x9c, 0xff, 0xff, 0xff, 0xff}, "ZIP stream is corrupt"},
    };
    for (const Bad& b : bad) {
        // Each bad stream is written as compression 2, and both the zip reason and the generic
        // read error must appear.
        const std::string path = writePsd("zip_bad.psd", channels, w, h, 3, 2, b.stream);
        vl2imf::takeMessages();
        vl2imf::RgbaImage img;
        EXPECT_FALSE(vl2imf::readImage(path, img)) << b.message;
        const auto messages = vl2imf::takeMessages();
        EXPECT_TRUE(saw(messages, std::string("imageReadOpen, merged image: ") + b.message)) << b.message;
        EXPECT_TRUE(saw(messages, "imageReadOpen, random file read error")) << b.message;
    }
}
