// LayeredImage: rows shared out over threads give the same pixels as one
// thread, for layers in every mode and for a flat file's merged image; the
// lazy composite asked for by several threads at once.
#include "layered_image/LayeredImage.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using lit::rgba;
using vl2::LayeredImage;

TEST(LayeredImageBuild, EveryThreadCountGivesTheSameLayersAndComposite)
{
    // Layers in every mode and opacity, moved partly off the canvas (so
    // bands start inside some layers and outside others), with clear and
    // solid stretches, run-length and raw channels; and the same under a
    // solid top layer, which makes the base a layer other than the first.
    constexpr int w = 333, h = 250;
    struct Layer {
        const char* key;
        int opacity, dx, dy;
        bool hidden, raw;
    };
    const Layer layers[] = {
        {"norm", 255, 0, 0, false, false},   {"mul ", 200, 40, -30, false, true}, {"scrn", 255, -70, 45, false, false},
        {"over", 128, 13, 101, false, false}, {"norm", 255, -5, 3, true, false},   {"norm", 77, 0, -9, false, true},
    };
    for (bool coverAll : {false, true}) {
        LayeredImage doc(w, h);
        for (const Layer& l : layers) {
            const int k = doc.addLayer("l");
            std::vector<std::uint32_t> px;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int kind = ((x * (k + 1) + 7 * y) / (k * 9 + 5)) % 3;
                    const int alpha = kind == 0 ? 0 : kind == 1 ? 255 : (x * 37 + y * k) & 255;
                    px.push_back(rgba((x * 13 + k) & 255, (y * 29 + x * k) & 255, (255 - x + y) & 255,
                                      k == 0 || coverAll ? 255 : alpha));
                }
            ASSERT_TRUE(doc.setLayerPixels(k, 0, 0, w, h, px.data()));
            vl2::LayerRecord& rec = doc.layer(k);
            std::memcpy(rec.blendKey.data(), l.key, 4);
            rec.opacity = std::uint8_t(l.opacity);
            rec.left += l.dx, rec.right += l.dx, rec.top += l.dy, rec.bottom += l.dy;
            if (l.hidden)
                rec.flags |= 2;
            if (l.raw)
                doc.expandChannel(k, 1);
        }
        if (coverAll) {
            const int k = doc.addLayer("top");
            std::vector<std::uint32_t> px(std::size_t(w) * h);
            for (std::size_t i = 0; i < px.size(); ++i)
                px[i] = rgba(int(i * 7) & 255, int(i / 3) & 255, int(i % 251), 255);
            ASSERT_TRUE(doc.setLayerPixels(k, 0, 0, w, h, px.data()));
            const int above = doc.addLayer("above");
            std::vector<std::uint32_t> half(std::size_t(w) * h);
            for (std::size_t i = 0; i < half.size(); ++i)
                half[i] = rgba(int(i % 199), 40, int(i % 97), int(i % 256));
            ASSERT_TRUE(doc.setLayerPixels(above, 0, 0, w, h, half.data()));
            std::memcpy(doc.layer(above).blendKey.data(), "mul ", 4);
        }
        lit::expectSameOnAnyThreadCount(doc.serialize(), coverAll ? "under a solid top" : "moved layers");
    }
}

TEST(LayeredImageLoad, RunLengthMergedImageOfAFlatFileIsItsComposite)
{
    // Files without layers in grey, RGB and RGB with an extra channel the
    // composite leaves out; literal rows longer than one op, one that yields
    // more than the row and one padded with -128. Any thread count gives the
    // planes interleaved.
    constexpr int w = 150, h = 70;
    for (int channels : {1, 3, 4}) {
        const int planes = channels == 1 ? 1 : 3;
        std::vector<std::uint8_t> table, rows;
        std::vector<std::uint32_t> expect(std::size_t(w) * h, 0xff000000u);
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < h; ++y) {
                const int yield = y == 33 ? w + 5 : w;
                std::vector<std::uint8_t> row;
                for (int x = 0; x < yield; x += 128) {
                    const int n = std::min(128, yield - x);
                    row.push_back(std::uint8_t(n - 1));
                    for (int k = x; k < x + n; ++k) {
                        const std::uint8_t v = std::uint8_t(k * (c + 3) + y * 7 + c * 50);
                        row.push_back(v);
                        for (int shift = c; c < planes && shift < 3 && k < w; shift += planes)
                            expect[std::size_t(y * w + k)] |= std::uint32_t(v) << (8 * shift);
                    }
                }
                if (y == 40)
                    row.push_back(0x80);
                table.push_back(std::uint8_t(row.size() >> 8));
                table.push_back(std::uint8_t(row.size()));
                rows.insert(rows.end(), row.begin(), row.end());
            }
        table.insert(table.end(), rows.begin(), rows.end());
        const std::pair<std::uint16_t, std::vector<std::uint8_t>> merged{1, table};
        std::vector<std::uint8_t> file = lit::rawPsd(w, h, {}, &merged);
        file[13] = std::uint8_t(channels);     // channel count
        file[25] = channels == 1 ? 1 : 3;      // colour mode: grey or RGB
        for (int threads : {1, 3}) {
            LayeredImage d;
            d.setThreads(threads, 1);
            ASSERT_TRUE(d.loadPsd(file.data(), file.size())) << channels << ": " << d.lastError();
            ASSERT_EQ(d.layerCount(), 0);
            const auto& got = d.composite();
            ASSERT_EQ(got.size(), expect.size());
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < got.size(); ++i)
                wrong += got[i] != expect[i];
            EXPECT_EQ(wrong, 0u) << channels << " channels on " << threads << " threads";
        }
    }
}

TEST(LayeredImageLoad, CompositeAskedByThreadsAtOnceIsWorkedOutOnce)
{
    // Right after a load the composite is not made yet: threads asking for it
    // together, and one copying the document meanwhile, must each see the
    // whole of it, never a half-blended or empty one.
    constexpr int w = 300, h = 200;
    LayeredImage doc(w, h);
    for (int k = 0; k < 3; ++k) {
        const int index = doc.addLayer("l");
        std::vector<std::uint32_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.push_back(rgba((x * 7 + k * 50) & 255, (y * 3 + x) & 255, (x ^ y) & 255, k == 0 ? 255 : (x + y * k) & 255));
        ASSERT_TRUE(doc.setLayerPixels(index, 0, 0, w, h, px.data()));
        std::memcpy(doc.layer(index).blendKey.data(), k == 1 ? "mul " : k == 2 ? "over" : "norm", 4);
        doc.layer(index).opacity = std::uint8_t(k == 0 ? 255 : 180);
    }
    const std::vector<std::uint8_t> bytes = doc.serialize();
    LayeredImage once;
    ASSERT_TRUE(once.loadPsd(bytes.data(), bytes.size()));
    const std::vector<std::uint32_t> expect = once.composite();
    ASSERT_EQ(expect.size(), std::size_t(w) * h);
    for (int trial = 0; trial < 20; ++trial) {
        LayeredImage shared;
        shared.setThreads(1);
        ASSERT_TRUE(shared.loadPsd(bytes.data(), bytes.size()));
        std::atomic<int> waiting{3};
        std::vector<std::uint32_t> seen[3];
        const auto together = [&] {
            --waiting;
            while (waiting > 0) {
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                together();
                seen[t] = shared.composite();
            });
        threads.emplace_back([&] {
            together();
            const LayeredImage copy = shared;
            seen[2] = copy.composite();
        });
        for (std::thread& t : threads)
            t.join();
        for (int t = 0; t < 3; ++t)
            EXPECT_TRUE(seen[t] == expect) << "trial " << trial << " reader " << t;
        EXPECT_TRUE(shared.composite() == expect) << trial;
    }
}
