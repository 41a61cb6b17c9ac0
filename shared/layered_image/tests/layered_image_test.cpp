// LayeredImage: building, blending, hidden data, removal and hostile input.
// Run-length rows are in packbits_test.cpp; sample files and ImageMagick
// checks in layered_image_samples_test.cpp.
#include "layered_image/LayeredImage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using vl2::LayeredImage;

namespace {

using lit::rgba;

// Bytes a record's extra data takes, counted from its parts.
std::uint64_t extraFromParts(const vl2::LayerRecord& r)
{
    std::uint64_t n = 4 + r.mask.size() + 4 + r.blendingRanges.size() + 1 + r.name.size() + (3 - r.name.size() % 4);
    if (r.hasUnicodeName)
        n += 12 + 4 + 2 * r.unicodeName.size() + r.unicodePad.size();
    return n + r.rest.size();
}

void expectLengthsTrue(const LayeredImage& d)
{
    EXPECT_EQ(d.imageResourcesLength(), d.computedResourcesLength());
    EXPECT_EQ(d.layerInfoLength(), d.computedLayerInfoLength());
    EXPECT_EQ(d.layerAndMaskLength(), d.computedLayerMaskLength());
    for (const auto& r : d.layers())
        EXPECT_EQ(r.extraLength, extraFromParts(r)) << r.name;
    std::size_t c = 0;
    for (const auto& r : d.layers())
        for (const auto& info : r.channels)
            EXPECT_EQ(info.length, d.channelData().at(c++).data.size() + 2);
    // Serialised size agrees with the lengths the file states.
    const auto bytes = d.serialize();
    std::size_t expect = 26 + 4 + d.colourModeData().size() + 4 + d.imageResourcesLength() + 4 +
                         d.layerAndMaskLength() + 2 + d.mergedImage().size();
    EXPECT_EQ(bytes.size(), expect);
}

}  // namespace

TEST(LayeredImageBuild, AddLayerToBlankMakesBottomLayerAndResources)
{
    LayeredImage d(6, 4);
    EXPECT_EQ(d.layerCount(), 0);
    expectLengthsTrue(d);
    const int index = d.addLayer("paint");
    EXPECT_EQ(index, 1);
    ASSERT_EQ(d.layerCount(), 2);
    const auto& bottom = d.layers()[0];
    EXPECT_EQ(bottom.flags, 9);
    EXPECT_EQ(bottom.name, "");
    EXPECT_EQ(bottom.extraLength, 84u);
    ASSERT_EQ(bottom.channels.size(), 3u);
    EXPECT_EQ(bottom.channels[0].id, 0);
    const auto& top = d.layers()[1];
    EXPECT_EQ(top.flags, 8);
    ASSERT_EQ(top.channels.size(), 4u);
    EXPECT_EQ(top.channels[0].id, -1);
    EXPECT_EQ(top.rest, bottom.rest);  // the copied "lyid" block
    ASSERT_EQ(d.imageResources().size(), 2u);
    EXPECT_EQ(d.imageResources()[0].id, 1024);
    EXPECT_EQ(d.imageResources()[1].id, 1026);
    EXPECT_EQ(d.imageResources()[1].data.size(), 4u);  // 2, plus 2 for the new layer
    EXPECT_EQ(d.imageResourcesLength(), 2u * 14 + 2);
    for (std::size_t c = 0; c < 7; ++c)
        EXPECT_EQ(d.channelData()[c].compression, 1);
    expectLengthsTrue(d);
    // The new layer is opaque black.
    const auto px = d.layerPixels(1);
    ASSERT_EQ(px.size(), 24u);
    for (auto p : px)
        EXPECT_EQ(p, rgba(0, 0, 0, 255));
}

TEST(LayeredImageBuild, NameLengthsAndUnicodeBlock)
{
    struct Case {
        std::string name;
        std::size_t padChars;
    };
    for (const Case& c : {Case{"", 0}, Case{"a", 1}, Case{"ab", 0}, Case{"abc", 1}, Case{"abcd", 0}, Case{"hello", 1}}) {
        LayeredImage d(3, 3);
        const int i = d.addLayer(c.name);
        const auto& r = d.layers()[std::size_t(i)];
        EXPECT_EQ(r.unicodeName.size(), c.name.size());
        EXPECT_EQ(r.unicodePad.size(), 2 * c.padChars) << c.name;
        EXPECT_EQ(r.unicodeBlockLength, 4 + 2 * (c.name.size() + c.padChars));
        EXPECT_EQ(r.extraLength, 64 + r.unicodeBlockLength + r.rest.size() + c.name.size() - c.name.size() % 4);
        expectLengthsTrue(d);
        // Written back and read by the loader, the name survives; an empty
        // name is four zero bytes after the blending ranges.
        LayeredImage back;
        ASSERT_TRUE(back.loadPsd(d.serialize().data(), d.serialize().size())) << back.lastError();
        EXPECT_EQ(back.layerName(1), c.name);
        EXPECT_EQ(back.serialize(), d.serialize());
    }
}

TEST(LayeredImageBuild, SetLayerPixelsWritesInsideBoundsAndRefusesWrongShapes)
{
    LayeredImage d(4, 3);
    const int i = d.addLayer("x");
    std::vector<std::uint32_t> px = {rgba(1, 2, 3, 4), rgba(5, 6, 7, 8), rgba(9, 10, 11, 12), rgba(13, 14, 15, 16)};
    // 2x2 block at (3, 2): only (3, 2) lies on the canvas.
    EXPECT_TRUE(d.setLayerPixels(i, 3, 2, 5, 4, px.data()));
    const auto out = d.layerPixels(i);
    EXPECT_EQ(out[2 * 4 + 3], rgba(1, 2, 3, 4));
    EXPECT_EQ(out[0], rgba(0, 0, 0, 255));
    EXPECT_FALSE(d.setLayerPixels(0, 0, 0, 1, 1, px.data()));  // bottom layer has three channels
    EXPECT_FALSE(d.setLayerPixels(7, 0, 0, 1, 1, px.data()));
    expectLengthsTrue(d);
    for (std::size_t c = 0; c < d.channelData().size(); ++c)
        EXPECT_EQ(d.channelData()[c].compression, 1);
}

TEST(LayeredImageBuild, BlendModesFollowTheirFormulas)
{
    // Destination 0.4 grey under a source of (0.8, 0.2, 0.6) at alpha 1,
    // layer opacity 128/255.
    const int dst = 102, s[3] = {204, 51, 153};
    const double a = 128 / 255.0, d = dst / 255.0;
    struct Case {
        const char* key;
        double (*f)(double s, double d, double a);
        bool alphaGrows;
    };
    const Case cases[] = {
        {"norm", [](double s, double d, double a) { return d * (1 - a) + s * a; }, true},
        {"mul ", [](double s, double d, double a) { return d * (s * a + 1 - a); }, false},
        {"scrn", [](double s, double d, double a) { return (1 - (1 - s) * (1 - d)) * a + d * (1 - a); }, false},
        {"over",
         [](double s, double d, double a) {
             const double t = d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
             return d * (1 - a) + t * a;
         },
         false},
    };
    for (const Case& c : cases) {
        LayeredImage doc(2, 2);
        const int base = doc.addLayer("base");
        std::vector<std::uint32_t> grey(4, rgba(dst, dst, dst, 255));
        ASSERT_TRUE(doc.setLayerPixels(base, 0, 0, 2, 2, grey.data()));
        const int top = doc.addLayer("top");
        std::vector<std::uint32_t> colour(4, rgba(s[0], s[1], s[2], 255));
        ASSERT_TRUE(doc.setLayerPixels(top, 0, 0, 2, 2, colour.data()));
        std::memcpy(doc.layer(top).blendKey.data(), c.key, 4);
        doc.layer(top).opacity = 128;
        doc.updateComposite();
        const std::uint32_t p = doc.composite()[3];
        // Base over the (black, alpha 0) bottom layer at full opacity gives
        // the grey with alpha 1; then the top layer blends by its mode.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(int((p >> (8 * ch)) & 0xff), int(std::min(1.0, c.f(s[ch] / 255.0, d, a)) * 255.0))
                << c.key << " channel " << ch;
        EXPECT_EQ(int(p >> 24), 255) << c.key;
        (void)c.alphaGrows;
    }
}

// One blend step in doubles, as the composite was first written: channels
// over 255, the result times 255 rounded down.
std::uint32_t blendInDoubles(std::uint32_t dst, std::uint32_t src, const char* key, int opacity)
{
    double d[4], s[4];
    for (int i = 0; i < 4; ++i) {
        d[i] = double((dst >> (8 * i)) & 0xff) / 255.0;
        s[i] = double((src >> (8 * i)) & 0xff) / 255.0;
    }
    const double a = s[3] * (opacity / 255.0);
    const std::string mode(key, 4);
    double out[4] = {0, 0, 0, d[3]};
    for (int c = 0; c < 3; ++c) {
        if (mode == "mul ") {
            out[c] = d[c] * (s[c] * a + 1 - a);
        } else if (mode == "scrn") {
            out[c] = (1 - (1 - s[c]) * (1 - d[c])) * a + d[c] * (1 - a);
        } else if (mode == "over") {
            const double t = d[c] < 0.5 ? 2 * s[c] * d[c] : 1 - 2 * (1 - s[c]) * (1 - d[c]);
            out[c] = d[c] * (1 - a) + t * a;
        } else {
            out[c] = d[c] * (1 - a) + s[c] * a;
        }
    }
    if (mode != "mul " && mode != "scrn" && mode != "over")
        out[3] = std::min(1.0, d[3] + a);
    std::uint32_t p = 0;
    for (int c = 0; c < 4; ++c)
        p |= std::uint32_t(std::min(out[c], 1.0) * 255.0) << (8 * c);
    return p;
}

TEST(LayeredImageBuild, WholeNumberBlendsMatchTheDoubleFormulasButForTheirRounding)
{
    // 65536 destination/source pairs per channel: the destination comes from
    // a base and a half-transparent cover (so its alpha varies too), the top
    // layer blends over it in each mode at opacities from 0 to 255. The
    // composite with the top hidden is the destination of that one step.
    constexpr int n = 256;
    std::vector<std::uint32_t> base, cover, top;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            base.push_back(rgba(x, 255 - x, (x * 37 + y) & 255, 255));
            cover.push_back(rgba((x * 11 + y * 5) & 255, (y * 3) & 255, x ^ y, (x * 7 + y * 13) & 255));
            top.push_back(rgba(y, (y * 29 + x) & 255, 255 - y, (x * 3 + y * 17) & 255));
        }
    const char* keys[] = {"norm", "mul ", "scrn", "over", "diss"};  // "diss" is blended as normal
    for (const char* key : keys)
        for (int opacity : {0, 1, 77, 128, 254, 255}) {
            LayeredImage doc(n, n);
            int index[3];
            for (int k = 0; k < 3; ++k) {
                index[k] = doc.addLayer("l");
                ASSERT_TRUE(doc.setLayerPixels(index[k], 0, 0, n, n, (k == 0 ? base : k == 1 ? cover : top).data()));
            }
            doc.layer(index[1]).opacity = 200;
            vl2::LayerRecord& upper = doc.layer(index[2]);
            std::memcpy(upper.blendKey.data(), key, 4);
            upper.opacity = std::uint8_t(opacity);
            upper.flags |= 2;
            doc.updateComposite();
            const std::vector<std::uint32_t> below = doc.composite();
            upper.flags &= std::uint8_t(~2);
            doc.updateComposite();
            const std::vector<std::uint32_t>& got = doc.composite();
            std::size_t differing = 0, otherwise = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                const std::uint32_t want = blendInDoubles(below[i], top[i], key, opacity);
                for (int c = 0; c < 4; ++c) {
                    const int g = int((got[i] >> (8 * c)) & 0xff), w = int((want >> (8 * c)) & 0xff);
                    differing += g != w;
                    otherwise += g != w && g != w + 1;
                }
            }
            // Doubles fall just short of some whole results (0.2 % of these
            // at most); the whole numbers are exact, so they are one above.
            EXPECT_EQ(otherwise, 0u) << key << " opacity " << opacity;
            EXPECT_LT(differing, got.size() * 4 / 200) << key << " opacity " << opacity;
        }
}

// One blend step in whole numbers, pixel by pixel: with A = alpha x opacity
// and T the mode's term times 255^2, each colour is
// floor((T A + 255 D (65025 - A)) / (255 x 65025)); normal adds A / 255 to
// the alpha, the other modes keep it.
std::uint32_t blendWhole(std::uint32_t dst, std::uint32_t src, const char* key, int opacity)
{
    const std::uint64_t a = ((src >> 24) & 0xff) * std::uint64_t(opacity);
    // Compared in place: the exhaustive tests call this for millions of pixels.
    const auto is = [key](const char* mode) { return std::memcmp(key, mode, 4) == 0; };
    const bool multiply = is("mul "), screen = is("scrn"), overlay = is("over");
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t d = (dst >> (8 * c)) & 0xff, s = (src >> (8 * c)) & 0xff;
        const std::uint64_t t = multiply  ? s * d
                                : screen  ? 65025 - (255 - s) * (255 - d)
                                : overlay ? (d < 128 ? 2 * s * d : 65025 - 2 * (255 - s) * (255 - d))
                                          : 255 * s;
        out |= std::uint32_t((t * a + 255 * d * (65025 - a)) / 16581375u) << (8 * c);
    }
    const std::uint32_t alpha = dst >> 24;
    const bool normal = !multiply && !screen && !overlay;
    return out | (normal ? std::min<std::uint32_t>(255, alpha + std::uint32_t(a / 255)) : alpha) << 24;
}

TEST(LayeredImageBuild, ClearAndSolidStretchesBlendAsEveryOtherPixel)
{
    // Rows of clear, solid and part-covered stretches whose lengths (1 to
    // more than the row) fall across any fixed grouping of pixels; every
    // pixel must be the one-step whole-number blend of what lies below.
    constexpr int w = 203, h = 9;
    const int stretch[h] = {1, 5, 31, 32, 33, 64, 70, 250, 3};
    std::vector<std::uint32_t> base, cover, top;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            base.push_back(rgba((x * 5 + y) & 255, (x * 3) & 255, (y * 40 + x) & 255, 255));
            cover.push_back(rgba((x * 11 + y) & 255, 255 - x, x ^ y, (x * 7 + y * 13) & 255));
            const int kind = ((x + 7 * y) / stretch[y]) % 3;
            // Odd rows keep the top bit of their part-covered alphas set.
            const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : ((x * 37 + y) & 255) | (y & 1) << 7;
            top.push_back(rgba((x * 13) & 255, (y * 29 + x) & 255, 255 - x, alpha));
        }
    for (const char* key : {"norm", "mul ", "scrn", "over"})
        for (int opacity : {0, 1, 128, 254, 255}) {
            LayeredImage doc(w, h);
            int upper = -1;
            for (const auto* layer : {&base, &cover, &top}) {
                upper = doc.addLayer("l");
                ASSERT_TRUE(doc.setLayerPixels(upper, 0, 0, w, h, layer->data()));
            }
            std::memcpy(doc.layer(upper).blendKey.data(), key, 4);
            doc.layer(upper).opacity = std::uint8_t(opacity);
            doc.layer(upper).flags |= 2;
            doc.updateComposite();
            const std::vector<std::uint32_t> below = doc.composite();
            doc.layer(upper).flags &= std::uint8_t(~2);
            doc.updateComposite();
            const std::vector<std::uint32_t>& got = doc.composite();
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < got.size(); ++i)
                wrong += got[i] != blendWhole(below[i], top[i], key, opacity);
            EXPECT_EQ(wrong, 0u) << key << " opacity " << opacity;
        }
}

TEST(LayeredImageBuild, SolidSourcesBlendExactlyForEveryValuePairAndOpacity)
{
    // A solid top layer over every destination/source pair of each channel
    // (red d = x, s = y; green and blue other pairings), in each mode at
    // every opacity: each pixel is the one-step whole-number blend.
    constexpr int n = 256;
    std::vector<std::uint32_t> base, top;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            base.push_back(rgba(x, 255 - x, y, 255));
            top.push_back(rgba(y, y ^ 0x5a, x, 255));
        }
    LayeredImage doc(n, n);
    const int lower = doc.addLayer("base"), upper = doc.addLayer("top");
    ASSERT_TRUE(doc.setLayerPixels(lower, 0, 0, n, n, base.data()));
    ASSERT_TRUE(doc.setLayerPixels(upper, 0, 0, n, n, top.data()));
    doc.layer(upper).flags |= 2;
    doc.updateComposite();
    const std::vector<std::uint32_t> below = doc.composite();
    doc.layer(upper).flags &= std::uint8_t(~2);
    for (const char* key : {"mul ", "scrn", "over"}) {
        std::memcpy(doc.layer(upper).blendKey.data(), key, 4);
        for (int opacity = 1; opacity < 256; ++opacity) {
            doc.layer(upper).opacity = std::uint8_t(opacity);
            doc.updateComposite();
            const std::vector<std::uint32_t>& got = doc.composite();
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < got.size(); ++i)
                wrong += got[i] != blendWhole(below[i], top[i], key, opacity);
            ASSERT_EQ(wrong, 0u) << key << " opacity " << opacity;
        }
    }
}

TEST(LayeredImageBuild, OnlyASolidLayerOverTheWholeCanvasHidesWhatIsBelow)
{
    // A top layer that is solid over the whole canvas, normal and at full
    // opacity, covers what is below; one that misses by a pixel, an alpha
    // step, its opacity or its mode, or is hidden, does not. Each composite
    // must be the one-step blend over the composite of the layers beneath.
    constexpr int w = 37, h = 5;
    std::vector<std::uint32_t> base, cover, top;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            base.push_back(rgba((x * 5 + y) & 255, (x * 3) & 255, (y * 40 + x) & 255, 255));
            cover.push_back(rgba((x * 11 + y) & 255, 255 - x, x ^ y, (x * 7 + y * 13) & 255));
            top.push_back(rgba((x * 13) & 255, (y * 29 + x) & 255, 255 - x, 255));
        }
    struct Case {
        const char* what;
        std::function<void(LayeredImage&, int, std::vector<std::uint32_t>&)> edit;  // the doc, the top, its pixels
        const char* key;
        int opacity;
        bool hidden;
    };
    const auto alphaAt = [](std::size_t i, int a) {
        return [i, a](LayeredImage& d, int k, std::vector<std::uint32_t>& px) {
            px[i] = (px[i] & 0x00ffffffu) | std::uint32_t(a) << 24;
            ASSERT_TRUE(d.setLayerPixels(k, 0, 0, w, h, px.data()));
        };
    };
    const auto none = [](LayeredImage&, int, std::vector<std::uint32_t>&) {};
    const auto raw = [](LayeredImage& d, int k, std::vector<std::uint32_t>&) { d.expandChannel(k, 0); };
    // The layer moved sideways: its pixels land `dx` columns over and the
    // column it leaves is clear.
    const auto shift = [](int dx) {
        return [dx](LayeredImage& d, int k, std::vector<std::uint32_t>& px) {
            vl2::LayerRecord& rec = d.layer(k);
            rec.left += dx;
            rec.right += dx;
            const std::vector<std::uint32_t> was = px;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    px[std::size_t(y * w + x)] = x - dx >= 0 && x - dx < w ? was[std::size_t(y * w + x - dx)] : 0;
        };
    };
    const Case cases[] = {
        {"solid, run-length", none, "norm", 255, false},
        {"solid, raw", raw, "norm", 255, false},
        {"solid in a mode blended as normal", none, "diss", 255, false},
        {"opacity 254", none, "norm", 254, false},
        {"multiply", none, "mul ", 255, false},
        {"overlay", none, "over", 255, false},
        {"hidden", none, "norm", 255, true},
        {"last pixel at alpha 254", alphaAt(w * h - 1, 254), "norm", 255, false},
        {"first pixel clear", alphaAt(0, 0), "norm", 255, false},
        {"raw, one pixel at alpha 1",
         [&](LayeredImage& d, int k, std::vector<std::uint32_t>& px) {
             alphaAt(w * 2 + 7, 1)(d, k, px);
             d.expandChannel(k, 0);
         },
         "norm", 255, false},
        {"moved one column right", shift(1), "norm", 255, false},
        {"moved one column left", shift(-1), "norm", 255, false},
        {"no transparency channel: solid whatever the mask holds",
         [](LayeredImage& d, int k, std::vector<std::uint32_t>& px) {
             for (auto& p : px)
                 p &= 0x00ffffffu;
             ASSERT_TRUE(d.setLayerPixels(k, 0, 0, w, h, px.data()));
             ASSERT_EQ(d.layer(k).channels[0].id, -1);
             d.layer(k).channels[0].id = -2;  // now a mask, which the blend ignores
             for (auto& p : px)
                 p |= 0xff000000u;
         },
         "norm", 255, false},
    };
    for (const Case& c : cases) {
        LayeredImage doc(w, h);
        for (const auto* layer : {&base, &cover})
            ASSERT_TRUE(doc.setLayerPixels(doc.addLayer("l"), 0, 0, w, h, layer->data()));
        doc.updateComposite();
        const std::vector<std::uint32_t> below = doc.composite();
        const int upper = doc.addLayer("l");
        ASSERT_TRUE(doc.setLayerPixels(upper, 0, 0, w, h, top.data()));
        std::vector<std::uint32_t> px = top;
        c.edit(doc, upper, px);
        vl2::LayerRecord& rec = doc.layer(upper);
        std::memcpy(rec.blendKey.data(), c.key, 4);
        rec.opacity = std::uint8_t(c.opacity);
        if (c.hidden)
            rec.flags |= 2;
        doc.updateComposite();
        const std::vector<std::uint32_t>& got = doc.composite();
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != (c.hidden ? below[i] : blendWhole(below[i], px[i], c.key, c.opacity));
        EXPECT_EQ(wrong, 0u) << c.what;
    }
    // A solid layer in the middle: what is over it blends over it alone.
    LayeredImage doc(w, h);
    for (const auto* layer : {&base, &top, &cover})
        ASSERT_TRUE(doc.setLayerPixels(doc.addLayer("l"), 0, 0, w, h, layer->data()));
    doc.updateComposite();
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < top.size(); ++i)
        wrong += doc.composite()[i] != blendWhole(top[i], cover[i], "norm", 255);
    EXPECT_EQ(wrong, 0u);
}

TEST(LayeredImageBuild, RunLengthDataCutAfterLoadingReadsAsClear)
{
    // The second layer's run-length data is cut below its row table after
    // the document was built: it reads as clear (zero), whatever the layer
    // decoded before it left behind.
    LayeredImage d(4, 4);
    const std::vector<std::uint32_t> red(16, rgba(255, 0, 0, 255)), blue(16, rgba(0, 0, 255, 255));
    int k = -1;
    for (const auto* pixels : {&red, &blue}) {
        k = d.addLayer("l");
        ASSERT_TRUE(d.setLayerPixels(k, 0, 0, 4, 4, pixels->data()));
        for (int c = 0; c < 4; ++c)
            d.compressChannel(k, c);
    }
    auto& channels = const_cast<std::vector<vl2::ChannelData>&>(d.channelData());
    for (std::size_t c = 0; c < 4; ++c) {
        vl2::ChannelData& ch = channels[d.firstChannel(k) + c];
        ASSERT_EQ(ch.compression, 1);
        ch.data.resize(2);
    }
    d.updateComposite();
    EXPECT_EQ(d.composite(), std::vector<std::uint32_t>(16, rgba(255, 0, 0, 255)));
    EXPECT_EQ(d.layerPixels(k), std::vector<std::uint32_t>(16, 0u));
}

TEST(LayeredImageBuild, HiddenLayerIsLeftOutOfTheCompositeButReachable)
{
    LayeredImage d(3, 3);
    const int i = d.addLayer("shown");
    std::vector<std::uint32_t> red(9, rgba(255, 0, 0, 255));
    d.setLayerPixels(i, 0, 0, 3, 3, red.data());
    const int j = d.addLayer("ghost");
    std::vector<std::uint32_t> blue(9, rgba(0, 0, 255, 255));
    d.setLayerPixels(j, 0, 0, 3, 3, blue.data());
    d.layer(j).flags |= 2;
    d.updateComposite();
    EXPECT_EQ(d.composite()[4], rgba(255, 0, 0, 255));
    EXPECT_EQ(d.findLayer("ghost"), j);
    EXPECT_EQ(d.findLayer("Ghost"), -1);
    EXPECT_EQ(d.layerName(j), "ghost");
    EXPECT_EQ(d.layerPixels(j)[4], rgba(0, 0, 255, 255));
}

TEST(LayeredImageData, StoreAndLoadBlocksOfEverySize)
{
    // Capacity 8 x 8 = 64 bytes per channel; a block is count + 4 bytes.
    for (std::uint32_t count : {0u, 1u, 59u, 60u, 61u, 124u, 200u, 251u}) {
        LayeredImage d(8, 8);
        std::vector<std::uint8_t> bytes(count);
        for (std::uint32_t k = 0; k < count; ++k)
            bytes[k] = std::uint8_t(k * 7 + 3);
        ASSERT_TRUE(d.storeLayerData("$data", count, bytes.data())) << count;
        const int i = d.findLayer("$data");
        ASSERT_GE(i, 1);
        EXPECT_EQ(d.layers()[std::size_t(i)].flags, 10);
        expectLengthsTrue(d);
        // A block of exactly a multiple of the capacity (60 + 4 = 64) uses one
        // more channel position, which receives no bytes and stays black.
        if (count == 60) {
            const auto next = d.decodeChannel(i, 1);
            EXPECT_EQ(next, std::vector<std::uint8_t>(64, 0));
        }
        const auto back = d.loadLayerData("$data");
        ASSERT_TRUE(back.has_value()) << count;
        EXPECT_EQ(*back, bytes) << count;
        // Hidden data never shows in the composite.
        EXPECT_EQ(d.composite(), std::vector<std::uint32_t>(64, 0));
    }
    LayeredImage full(8, 8);
    std::vector<std::uint8_t> big(252);
    EXPECT_FALSE(full.storeLayerData("$data", 252, big.data()));  // 256 bytes do not fit
    EXPECT_EQ(full.layerCount(), 0);
    EXPECT_FALSE(full.loadLayerData("nothing").has_value());
}

TEST(LayeredImageData, HostileCountWordIsRefused)
{
    LayeredImage d(8, 8);
    const std::uint8_t small[3] = {1, 2, 3};
    ASSERT_TRUE(d.storeLayerData("$data", 3, small));
    const int i = d.findLayer("$data");
    d.expandChannel(i, 0);
    auto& ch = const_cast<std::vector<vl2::ChannelData>&>(d.channelData());
    auto& word = ch[d.firstChannel(i)].data;
    word[0] = word[1] = word[2] = word[3] = 0xff;  // claims 4 GB
    d.compressChannel(i, 0);
    EXPECT_FALSE(d.loadLayerData("$data").has_value());
}

TEST(LayeredImageEdit, RemovingLayersKeepsLengthsAndIgnoresLayerZero)
{
    LayeredImage d(5, 5);
    d.addLayer("one");
    d.addLayer("two");
    d.addLayer("three");
    const auto before = d.serialize();
    d.removeLayer(0);
    d.removeLayer(-1);
    d.removeLayer(9);
    d.removeLayerNamed("nobody");
    EXPECT_EQ(d.serialize(), before);
    d.removeLayerNamed("two");
    ASSERT_EQ(d.layerCount(), 3);
    EXPECT_EQ(d.layerName(2), "three");
    EXPECT_EQ(d.findLayer("two"), -1);
    expectLengthsTrue(d);
    LayeredImage back;
    ASSERT_TRUE(back.loadPsd(d.serialize().data(), d.serialize().size())) << back.lastError();
    EXPECT_EQ(back.layerName(2), "three");
}

TEST(LayeredImageLoad, ExtensionDecidesTheReader)
{
    LayeredImage d;
    EXPECT_FALSE(d.load(lit::sample("psd/hopper.png")));
    EXPECT_NE(d.lastError().find("unsupported file type"), std::string::npos);
    const std::string upper = lit::tempPath("Upper.PSD");
    lit::writeBytes(upper, lit::readBytes(lit::sample("psd/hopper.psd")));
    ASSERT_TRUE(d.load(upper)) << d.lastError();
    EXPECT_EQ(d.layerCount(), 2);
    EXPECT_EQ(d.path(), upper);
    EXPECT_FALSE(d.load(lit::tempPath("missing.psd")));
    EXPECT_EQ(d.layerCount(), 0);  // a failed load leaves nothing behind
}

TEST(LayeredImageLoad, EveryTruncationOfASampleFailsCleanly)
{
    const auto file = lit::readBytes(lit::sample("psd/hidden-layer.psd"));
    ASSERT_FALSE(file.empty());
    LayeredImage d;
    for (std::size_t n = 0; n < file.size(); n += (n < 2000 ? 1 : 97)) {
        EXPECT_FALSE(d.loadPsd(file.data(), n)) << n;
        EXPECT_FALSE(d.lastError().empty());
        EXPECT_EQ(d.layerCount(), 0);
    }
    EXPECT_TRUE(d.loadPsd(file.data(), file.size()));
}

TEST(LayeredImageLoad, HostileFieldsAreCheckedAgainstTheBytesPresent)
{
    // A small valid document to corrupt field by field.
    LayeredImage src(4, 4);
    src.addLayer("layer");
    const auto good = src.serialize();
    LayeredImage probe;
    ASSERT_TRUE(probe.loadPsd(good.data(), good.size()));
    // Offsets: header 26, colour data 4, resources length 4 + resources.
    const std::size_t lm = 26 + 4 + 4 + src.imageResourcesLength();
    const std::size_t count = lm + 8, firstRecord = count + 2;
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        b[at] = std::uint8_t(v >> 24);
        b[at + 1] = std::uint8_t(v >> 16);
        b[at + 2] = std::uint8_t(v >> 8);
        b[at + 3] = std::uint8_t(v);
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> corrupt;
        const char* message;
    };
    const Case cases[] = {
        {"huge canvas", [&](auto& b) { put32(b, 14, 0x7fffffff); }, "canvas"},
        {"32 bits", [&](auto& b) { b[23] = 32; }, "depth"},
        {"16 bits, channels sized for 8", [&](auto& b) { b[23] = 16; }, "run-length channel shorter than the layer"},
        {"resources longer than the file", [&](auto& b) { put32(b, 30, 0x7ffffff0); }, "truncated"},
        {"layer count", [&](auto& b) { b[count] = 0x7f; b[count + 1] = 0xff; }, "truncated"},
        {"channel length", [&](auto& b) { put32(b, firstRecord + 18 + 2, 0x40000000); }, "truncated"},
        {"channel length 0", [&](auto& b) { put32(b, firstRecord + 18 + 2, 0); }, "channel 0 is empty but the layer is 4 x 4"},
        {"inverted bounds", [&](auto& b) { put32(b, firstRecord + 8, 0xfffffff0); }, "bounds"},
        {"bounds a 32-bit range apart", [&](auto& b) { put32(b, firstRecord + 4, 0x80000000); }, "bounds"},
        {"huge bounds", [&](auto& b) { put32(b, firstRecord + 12, 29000); }, "shorter than the layer"},
        {"extra length", [&](auto& b) { put32(b, firstRecord + 18 + 18 + 12, 0x7fffffff); }, "truncated"},
    };
    for (const Case& c : cases) {
        auto bad = good;
        c.corrupt(bad);
        LayeredImage d;
        EXPECT_FALSE(d.loadPsd(bad.data(), bad.size())) << c.what;
        EXPECT_NE(d.lastError().find(c.message), std::string::npos) << c.what << ": " << d.lastError();
    }
}

// Channels packed the way other writers pack them: rows padded with -128,
// rows that yield more than the layer is wide, a raw channel among them.
vl2::LayeredImage loadRaw(const std::vector<std::uint8_t>& file)
{
    LayeredImage d;
    EXPECT_TRUE(d.loadPsd(file.data(), file.size())) << d.lastError();
    EXPECT_EQ(d.layerInfoLength(), d.computedLayerInfoLength());
    EXPECT_EQ(d.layerAndMaskLength(), d.computedLayerMaskLength());
    EXPECT_TRUE(d.serialize() == file) << "not saved byte for byte";
    return d;
}

lit::RawLayer packedLayer()
{
    lit::RawLayer l;
    l.top = 1, l.left = 2, l.bottom = 3, l.right = 5;  // 3 x 2 on a 6 x 4 canvas
    l.name = "packed";
    l.channels = {
        {-1, {0, 1, 0, 3, 0, 5, 0xfe, 255, 0x80, 0xff, 0x80, 0x00, 0x40, 0x80}},  // 255 255 255 / 128 128 64
        {0, {0, 1, 0, 5, 0, 2, 0x02, 1, 2, 3, 0x80, 0xfc, 9}},                  // 1 2 3 / five 9s, two dropped
        {1, {0, 1, 0, 3, 0, 6, 0x80, 0xfe, 4, 0x04, 10, 11, 12, 13, 14}},      // 4 4 4 / 10 11 12, two dropped
        {2, {0, 0, 20, 21, 22, 23, 24, 25}},                                   // raw
    };
    return l;
}

TEST(LayeredImageLoad, RunLengthRowsDecodeByTheirOwnTableEntries)
{
    const LayeredImage d = loadRaw(lit::rawPsd(6, 4, {packedLayer()}));
    const std::uint32_t expect[2][3] = {{rgba(1, 4, 20, 255), rgba(2, 4, 21, 255), rgba(3, 4, 22, 255)},
                                        {rgba(9, 10, 23, 128), rgba(9, 11, 24, 128), rgba(9, 12, 25, 64)}};
    const auto px = d.layerPixels(0);
    ASSERT_EQ(px.size(), 24u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = y >= 1 && y < 3 && x >= 2 && x < 5;
            EXPECT_EQ(px[std::size_t(y * 6 + x)], inside ? expect[y - 1][x - 2] : 0u) << x << "," << y;
        }
    // Expanding keeps the pixels; the row-table checks still refuse a row
    // that comes out short.
    LayeredImage e = d;
    e.expandChannel(0, 1);
    EXPECT_EQ(e.layerPixels(0), px);
    lit::RawLayer shortRow = packedLayer();
    shortRow.channels[1].second = {0, 1, 0, 5, 0, 1, 0x02, 1, 2, 3, 0x80, 0xff};  // second row: a header only
    const auto bad = lit::rawPsd(6, 4, {shortRow});
    LayeredImage f;
    EXPECT_FALSE(f.loadPsd(bad.data(), bad.size()));
    EXPECT_NE(f.lastError().find("layer 0: run-length channel shorter than the layer"), std::string::npos)
        << f.lastError();
}

// A channel stored with length 2 or less is empty and takes only those bytes;
// the layers after it read from the right place.
TEST(LayeredImageLoad, EmptyChannelsOfGroupMarkers)
{
    lit::RawLayer base;
    base.bottom = 2, base.right = 2;
    base.channels = {{0, {0, 0, 1, 2, 3, 4}}, {1, {0, 0, 5, 6, 7, 8}}, {2, {0, 0, 9, 10, 11, 12}}};
    lit::RawLayer marker;
    marker.name = "</Layer group>";
    marker.channels = {{-1, {}}, {0, {0}}, {1, {0, 1}}, {2, {}}};
    lit::RawLayer top;
    top.top = 1, top.bottom = 2, top.right = 2;
    top.name = "top";
    top.channels = {{-1, {0, 0, 200, 100}}, {0, {0, 0, 30, 31}}, {1, {0, 0, 40, 41}}, {2, {0, 0, 50, 51}}};
    const auto file = lit::rawPsd(2, 2, {base, marker, top});
    const LayeredImage d = loadRaw(file);
    ASSERT_EQ(d.layerCount(), 3);
    EXPECT_EQ(d.layerName(1), "</Layer group>");
    EXPECT_TRUE(d.layerPixels(1).empty());
    const std::vector<std::uint32_t> expect = {0, 0, rgba(30, 40, 50, 200), rgba(31, 41, 51, 100)};
    EXPECT_EQ(d.layerPixels(2), expect);
    // Bounds are still checked against the file: every truncation fails, and
    // a layer with an area cannot have an empty channel.
    LayeredImage t;
    for (std::size_t n = 0; n < file.size(); ++n)
        EXPECT_FALSE(t.loadPsd(file.data(), n)) << n;
    marker.bottom = 1, marker.right = 1;
    const auto bad = lit::rawPsd(2, 2, {base, marker, top});
    EXPECT_FALSE(t.loadPsd(bad.data(), bad.size()));
    EXPECT_NE(t.lastError().find("layer 1: channel 0 is empty but the layer is 1 x 1"), std::string::npos)
        << t.lastError();
}

TEST(LayeredImageTarga, ImportsFlippedWithAlpha)
{
    struct Case {
        const char* file;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"tga/200x32_rgb_bl_raw.tga", true, ""},
        {"tga/200x32_rgba_bl_raw.tga", true, ""},
        {"tga/200x32_rgba_tl_raw.tga", true, ""},
        {"tga/tga_id_field.tga", true, ""},
        {"tga/200x32_rgb_bl_rle.tga", false, "image type 10"},
        {"tga/200x32_p_bl_raw.tga", false, "pixel depth 8"},
    };
    for (const Case& c : cases) {
        LayeredImage d;
        ASSERT_EQ(d.load(lit::sample(c.file)), c.ok) << c.file << " " << d.lastError();
        if (!c.ok) {
            EXPECT_NE(d.lastError().find(c.error), std::string::npos) << d.lastError();
            continue;
        }
        EXPECT_EQ(d.layerCount(), 2);
        EXPECT_EQ(d.layerName(1), "$diffuse");
        // The file's first stored row (bottom-up) is the document's last row.
        const auto file = lit::readBytes(lit::sample(c.file));
        const bool topDown = (file[17] & 0x20) != 0;
        const std::size_t bpp = file[16] / 8;
        const std::size_t start = 18 + file[0];
        const auto px = d.layerPixels(1);
        const int w = d.width(), h = d.height();
        for (int y : {0, h / 2, h - 1}) {
            for (int x : {0, w / 3, w - 1}) {
                const int docRow = topDown ? y : h - 1 - y;
                const std::uint8_t* p = file.data() + start + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * bpp;
                const std::uint32_t expect = rgba(p[2], p[1], p[0], bpp == 4 ? p[3] : 255);
                EXPECT_EQ(px[std::size_t(docRow) * std::size_t(w) + std::size_t(x)], expect) << c.file;
            }
        }
        EXPECT_EQ(d.path(), lit::sample(c.file));
    }
    // The two origins of the same picture import alike.
    LayeredImage bl, tl;
    ASSERT_TRUE(bl.load(lit::sample("tga/200x32_rgba_bl_raw.tga")));
    ASSERT_TRUE(tl.load(lit::sample("tga/200x32_rgba_tl_raw.tga")));
    EXPECT_EQ(bl.layerPixels(1), tl.layerPixels(1));
}
