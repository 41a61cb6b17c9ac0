// ZIP channel data (compressions 2 and 3): the per-row prediction, streams of
// the wrong size or broken, and how a document with such channels loads.
// Files ImageMagick writes are in layered_image_writers_test.cpp.
#include "layered_image/LayeredImage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using lit::rgba;
using vl2::LayeredImage;
using vl2::ZipStatus;

// Differences are undone sample by sample within a row; the first sample of
// every row is stored as it is, never added to the row above.
TEST(ZipRows, PredictionIsUndoneWithinEachRowOnly)
{
    struct Case {
        const char* what;
        bool prediction;
        std::size_t sampleBytes, rowLength, rows;
        std::vector<std::uint8_t> stored, expect;
    };
    const Case cases[] = {
        {"8-bit", true, 1, 3, 2, {10, 5, 250, 1, 1, 1}, {10, 15, 9, 1, 2, 3}},
        {"8-bit single column", true, 1, 1, 3, {7, 9, 200}, {7, 9, 200}},
        // 0x01ff + 0x0002 carries into the high byte; 0xffff + 1 wraps.
        {"16-bit", true, 2, 4, 2, {0x01, 0xff, 0x00, 0x02, 0xff, 0xff, 0x00, 0x01},
         {0x01, 0xff, 0x02, 0x01, 0xff, 0xff, 0x00, 0x00}},
        {"no prediction", false, 1, 3, 2, {10, 5, 250, 1, 1, 1}, {10, 5, 250, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto stream = lit::deflated(c.stored);
        std::vector<std::uint8_t> out(c.expect.size(), 0xee);
        EXPECT_EQ(vl2::zipRows(stream.data(), stream.size(), c.prediction, c.sampleBytes, c.rowLength, c.rows, c.rows,
                               out.data()),
                  ZipStatus::ok)
            << c.what;
        EXPECT_EQ(out, c.expect) << c.what;
        // Only the rows asked for are written; the rest are still checked.
        std::vector<std::uint8_t> first(c.expect.size(), 0xee);
        EXPECT_EQ(vl2::zipRows(stream.data(), stream.size(), c.prediction, c.sampleBytes, c.rowLength, c.rows, 1,
                               first.data()),
                  ZipStatus::ok);
        EXPECT_TRUE(std::equal(first.begin(), first.begin() + std::ptrdiff_t(c.rowLength), c.expect.begin())) << c.what;
        EXPECT_TRUE(std::all_of(first.begin() + std::ptrdiff_t(c.rowLength), first.end(),
                                [](std::uint8_t b) { return b == 0xee; }))
            << c.what;
    }
    // 32-bit samples are shuffled into byte planes first: not done here.
    const auto stream = lit::deflated({1, 2, 3, 4});
    EXPECT_EQ(vl2::zipRows(stream.data(), stream.size(), true, 4, 4, 1, 0, nullptr), ZipStatus::badDepth);
}

// The expected size is fixed before inflating: a stream that gives fewer or
// more bytes, stops early or is damaged is refused, and the output is never
// written past that size (a bomb of 8 MB stops after its first bytes).
TEST(ZipRows, StreamsOfTheWrongSizeOrDamagedAreRefused)
{
    const std::vector<std::uint8_t> six = {1, 2, 3, 4, 5, 6};
    const auto good = lit::deflated(six);
    auto cut = good;
    cut.resize(good.size() - 3);
    auto headerBroken = good;
    headerBroken[1] ^= 0x01;  // header check fails
    auto checksumBroken = good;
    checksumBroken.back() ^= 0x55;
    auto padded = good;
    padded.insert(padded.end(), {0, 0, 0});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> stream;
        std::size_t rows;
        ZipStatus expect;
    };
    const Case cases[] = {
        {"exact", good, 2, ZipStatus::ok},
        {"padded after the stream's end", padded, 2, ZipStatus::ok},
        {"short", lit::deflated({1, 2, 3, 4, 5}), 2, ZipStatus::tooShort},
        {"long", lit::deflated({1, 2, 3, 4, 5, 6, 7}), 2, ZipStatus::tooLong},
        {"one row expected", good, 1, ZipStatus::tooLong},
        {"truncated", cut, 2, ZipStatus::truncated},
        {"empty", {}, 2, ZipStatus::truncated},
        {"header", headerBroken, 2, ZipStatus::corrupt},
        {"checksum", checksumBroken, 2, ZipStatus::corrupt},
        {"not zlib at all", {0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3}, 2, ZipStatus::corrupt},
        {"bomb", lit::deflated(std::vector<std::uint8_t>(8u << 20, 0)), 2, ZipStatus::tooLong},
    };
    for (const Case& c : cases) {
        for (bool prediction : {false, true}) {
            std::vector<std::uint8_t> out(3 * c.rows + 8, 0xee);
            const ZipStatus got = vl2::zipRows(c.stream.data(), c.stream.size(), prediction, 1, 3, c.rows, c.rows,
                                               out.data());
            EXPECT_EQ(got, c.expect) << c.what << ": " << vl2::zipStatusText(got);
            EXPECT_EQ(vl2::zipRows(c.stream.data(), c.stream.size(), prediction, 1, 3, c.rows, 0, nullptr), c.expect)
                << c.what;
            // Nothing past the rows; all zero when refused.
            EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(3 * c.rows), out.end(),
                                    [](std::uint8_t b) { return b == 0xee; }))
                << c.what;
            if (c.expect != ZipStatus::ok) {
                EXPECT_TRUE(std::all_of(out.begin(), out.begin() + std::ptrdiff_t(3 * c.rows),
                                        [](std::uint8_t b) { return b == 0; }))
                    << c.what;
            }
        }
    }
}

namespace {

// Two layers on a 4 x 3 canvas: a ZIP base and a predicted ZIP layer at an
// offset with partial transparency. `channel` of the top layer is replaced
// by `replace` when given.
std::vector<std::uint8_t> zipFile(const std::vector<std::uint8_t>* replace = nullptr, std::size_t channel = 0,
                                  const std::pair<std::uint16_t, std::vector<std::uint8_t>>* merged = nullptr)
{
    lit::RawLayer base;
    base.bottom = 3, base.right = 4;
    base.name = "base";
    const std::vector<std::uint8_t> plane(12, 40);
    base.channels = {{0, lit::stored(2, lit::deflated(plane))},
                     {1, lit::stored(2, lit::deflated({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))},
                     {2, lit::stored(0, plane)}};
    lit::RawLayer top;
    top.top = 1, top.left = 1, top.bottom = 3, top.right = 4;  // 3 x 2
    top.name = "top";
    // Differences by hand: alpha 255 254 253 / 10 20 30; red 100 100 100 / 0 50 100.
    top.channels = {{-1, lit::stored(3, lit::deflated({255, 255, 255, 10, 10, 10}))},
                    {0, lit::stored(3, lit::deflated({100, 0, 0, 0, 50, 50}))},
                    {1, lit::stored(2, lit::deflated({7, 8, 9, 10, 11, 12}))},
                    {2, lit::stored(3, lit::deflated({200, 56, 0, 1, 1, 1}))}};
    if (replace)
        top.channels[channel].second = *replace;
    return lit::rawPsd(4, 3, {base, top}, merged);
}

}  // namespace

TEST(LayeredImageLoad, ZipChannelsDecodeAndEditLikeOtherChannels)
{
    const auto file = zipFile();
    LayeredImage d;
    ASSERT_TRUE(d.loadPsd(file.data(), file.size())) << d.lastError();
    EXPECT_TRUE(d.serialize() == file) << "not saved byte for byte";
    const auto top = d.layerPixels(1);
    ASSERT_EQ(top.size(), 12u);
    EXPECT_EQ(top[0], 0u);
    EXPECT_EQ(top[5], rgba(100, 7, 200, 255));
    EXPECT_EQ(top[7], rgba(100, 9, 0, 253));  // 200 + 56 wraps to 0
    EXPECT_EQ(top[9], rgba(0, 10, 1, 10));    // the second row starts again
    EXPECT_EQ(top[11], rgba(100, 12, 3, 30));
    EXPECT_EQ(d.layerPixels(0)[6], rgba(40, 7, 40, 255));

    // Writing pixels into a ZIP layer expands it first and packs it again.
    const std::uint32_t px = rgba(1, 2, 3, 4);
    ASSERT_TRUE(d.setLayerPixels(1, 2, 1, 3, 2, &px));
    const auto edited = d.layerPixels(1);
    EXPECT_EQ(edited[6], px);
    EXPECT_EQ(edited[5], top[5]);
    EXPECT_EQ(edited[11], top[11]);
    EXPECT_EQ(d.channelData()[d.firstChannel(1)].compression, 1);
    EXPECT_EQ(d.layerInfoLength(), d.computedLayerInfoLength());
    const auto saved = d.serialize();
    LayeredImage back;
    ASSERT_TRUE(back.loadPsd(saved.data(), saved.size())) << back.lastError();
    EXPECT_EQ(back.layerPixels(1), edited);

    // Every truncation still fails cleanly.
    LayeredImage t;
    for (std::size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(t.loadPsd(file.data(), n)) << n;
}

// A bad stream fails the load with the layer, the channel and the reason.
TEST(LayeredImageLoad, BadZipChannelsAreRefusedNamingLayerAndChannel)
{
    auto truncated = lit::stored(3, lit::deflated({1, 2, 3, 4, 5, 6}));
    truncated.resize(truncated.size() - 5);
    auto corrupt = lit::stored(2, lit::deflated({1, 2, 3, 4, 5, 6}));
    corrupt[2] = 0x77;
    struct Case {
        std::size_t channel;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {1, lit::stored(2, lit::deflated({1, 2, 3, 4, 5})),
         "layer 1: channel 1 (id 0): ZIP stream inflates to fewer bytes than expected (6 bytes for 3 x 2)"},
        {0, lit::stored(3, lit::deflated(std::vector<std::uint8_t>(1u << 20, 9))),
         "layer 1: channel 0 (id -1): ZIP stream inflates to more bytes than expected (6 bytes for 3 x 2)"},
        {3, truncated, "layer 1: channel 3 (id 2): ZIP stream is truncated"},
        {2, corrupt, "layer 1: channel 2 (id 1): ZIP stream is corrupt"},
        {2, lit::stored(4, {1, 2, 3}), "layer 1: unsupported channel compression 4"},
    };
    for (const Case& c : cases) {
        const auto file = zipFile(&c.bytes, c.channel);
        LayeredImage d;
        EXPECT_FALSE(d.loadPsd(file.data(), file.size())) << c.message;
        EXPECT_NE(d.lastError().find(c.message), std::string::npos) << d.lastError();
        EXPECT_EQ(d.layerCount(), 0);
    }

    // The merged image holds all channels of the canvas in one stream.
    const std::pair<std::uint16_t, std::vector<std::uint8_t>> shortMerged{
        2, lit::deflated(std::vector<std::uint8_t>(4 * 3 * 3 - 1, 0))};
    const auto file = zipFile(nullptr, 0, &shortMerged);
    LayeredImage d;
    EXPECT_FALSE(d.loadPsd(file.data(), file.size()));
    EXPECT_NE(d.lastError().find("merged image: ZIP stream inflates to fewer bytes than expected (36 bytes for 3 "
                                 "channels of 4 x 3)"),
              std::string::npos)
        << d.lastError();
}

// Without layers the composite is the merged image: predicted rows restart
// at each row of each channel.
TEST(LayeredImageLoad, ZipMergedImageIsTheComposite)
{
    // A 2 x 2 RGB canvas, plane after plane, stored as differences.
    std::vector<std::uint8_t> deltas = {10, 1, 20, 2,    // red 10 11 / 20 22
                                        30, 255, 40, 0,  // green 30 29 / 40 40
                                        50, 5, 60, 6};   // blue 50 55 / 60 66
    std::vector<std::uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 8, 0, 3};
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3});
    const auto stream = lit::deflated(deltas);
    b.insert(b.end(), stream.begin(), stream.end());
    LayeredImage d;
    ASSERT_TRUE(d.loadPsd(b.data(), b.size())) << d.lastError();
    const std::vector<std::uint32_t> expect = {rgba(10, 30, 50, 255), rgba(11, 29, 55, 255), rgba(20, 40, 60, 255),
                                               rgba(22, 40, 66, 255)};
    EXPECT_EQ(d.composite(), expect);
    EXPECT_TRUE(d.serialize() == b);
}
