// libFuzzer target: LayeredImage loading, the composite, per-layer pixels,
// edits and saving. Anything that loads must save to bytes that load again
// to the same document, with the section lengths true after every edit.
// Random bytes seldom form a zlib stream, so each input also builds a small
// document whose layer (or merged image) is ZIP-compressed here from the
// input's bytes, then damaged as the input says: the ZIP path sees valid,
// wrong-sized, truncated and corrupt streams on every run.
#include "layered_image/LayeredImage.h"

#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkLengths(const vl2::LayeredImage& d)
{
    check(d.imageResourcesLength() == d.computedResourcesLength());
    check(d.layerInfoLength() == d.computedLayerInfoLength());
    check(d.layerAndMaskLength() == d.computedLayerMaskLength());
}

// Loads the bytes and, when they load, checks the document; true when loaded.
bool checkDocument(const std::uint8_t* data, std::size_t size)
{
    vl2::LayeredImage d;
    if (!d.loadPsd(data, size))
        return false;
    checkLengths(d);
    check(d.composite().size() == std::size_t(d.width()) * std::size_t(d.height()));
    for (int k = 0; k < d.layerCount(); ++k)
        (void)d.layerPixels(k);
    const auto bytes = d.serialize();
    check(bytes.size() == size);
    for (std::size_t i = 0; i < size; ++i)
        check(bytes[i] == data[i]);

    // Edits on small canvases (larger ones only cost time).
    if (std::size_t(d.width()) * std::size_t(d.height()) <= 4096 && d.colourMode() == 3) {
        const std::uint8_t block[5] = {1, 2, 3, 4, 5};
        // loadLayerData takes the first layer of the name, so only a name the
        // document does not have yet must give the block back.
        const bool fresh = d.findLayer("$fuzz") < 0;
        if (d.storeLayerData("$fuzz", 5, block) && fresh) {
            checkLengths(d);
            const auto back = d.loadLayerData("$fuzz");
            check(back && back->size() == 5 && (*back)[4] == 5);
        }
        d.removeLayer(1);
        checkLengths(d);
        const int i = d.addLayer("abc");
        checkLengths(d);
        std::uint32_t px[4] = {0xff0000ffu, 0x80ff00ffu, 0, 0xffffffffu};
        if (i >= 0)
            d.setLayerPixels(i, -1, -1, 1, 1, px);
        checkLengths(d);
        d.updateComposite();
        const auto edited = d.serialize();
        vl2::LayeredImage again;
        check(again.loadPsd(edited.data(), edited.size()));
        check(again.serialize() == edited);
    }
    return true;
}

void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

// zlib stream of `values` (rows of `w` samples of `sb` bytes, big-endian),
// as differences within each row when predicted.
std::vector<std::uint8_t> zipOf(const std::vector<unsigned>& values, std::size_t w, std::size_t sb, bool predicted,
                                int level)
{
    std::vector<std::uint8_t> body;
    const unsigned mask = sb == 2 ? 0xffffu : 0xffu;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned v = predicted && i % w ? (values[i] - values[i - 1]) & mask : values[i];
        if (sb == 2)
            body.push_back(std::uint8_t(v >> 8));
        body.push_back(std::uint8_t(v));
    }
    uLongf n = compressBound(uLong(body.size()));
    std::vector<std::uint8_t> z(n);
    if (compress2(z.data(), &n, body.data(), uLong(body.size()), level) != Z_OK)
        std::abort();
    z.resize(n);
    return z;
}

// Header bytes: width, height, mode bits (1: predicted, 2-4: damage, 8: the
// merged image rather than a layer, 16: 16-bit), damage position. Then the
// samples.
void checkZipDocument(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return;
    const std::size_t w = 1 + (data[0] & 31u), h = 1 + (data[1] & 31u);
    const bool predicted = data[2] & 1;
    const unsigned damage = (data[2] >> 1) & 3;  // none, truncate, flip a byte, append
    const bool merged = data[2] & 8;
    const std::size_t sb = data[2] & 16 ? 2 : 1;
    const std::size_t channels = merged ? 3 : 4;
    const std::uint8_t* samples = data + 4;
    const std::size_t sampleCount = size - 4;

    // Every channel's rows from the samples repeated (each channel shifted);
    // fewer samples than the area give short streams.
    const std::size_t area = w * h, want = channels * area;
    const std::size_t have = sampleCount == 0 ? 0 : sampleCount >= area ? want : sampleCount;
    std::vector<unsigned> values(have);
    for (std::size_t i = 0; i < have; ++i) {
        const std::size_t k = i % area % sampleCount;
        const unsigned v = samples[k] + unsigned(i / area) * 61;
        values[i] = sb == 2 ? ((v << 8) | samples[(k + 1) % sampleCount]) & 0xffffu : v & 0xffu;
    }

    // The streams: one for the merged image, one per layer channel; one of
    // them damaged.
    std::vector<std::vector<std::uint8_t>> streams;
    if (merged) {
        streams.push_back(zipOf(values, w, sb, predicted, data[3] % 10));
    } else {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::vector<unsigned> plane(values.begin() + std::ptrdiff_t(std::min(values.size(), c * area)),
                                              values.begin() + std::ptrdiff_t(std::min(values.size(), (c + 1) * area)));
            streams.push_back(zipOf(plane, w, sb, predicted, data[3] % 10));
        }
    }
    std::vector<std::uint8_t>& hit = streams[data[3] % streams.size()];
    const std::size_t at = data[3] % hit.size();
    if (damage == 1)
        hit.resize(at);
    else if (damage == 2)
        hit[at] ^= std::uint8_t(1 + (data[0] >> 5));
    else if (damage == 3)
        hit.insert(hit.end(), samples, samples + std::min<std::size_t>(sampleCount, 7));
    const unsigned compression = predicted ? 3 : 2;

    std::vector<std::uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    put16(b, 3);
    put32(b, std::uint32_t(h));
    put32(b, std::uint32_t(w));
    put16(b, unsigned(8 * sb));
    put16(b, 3);
    put32(b, 0);  // colour mode data
    put32(b, 0);  // image resources
    if (merged) {
        put32(b, 0);
        put16(b, compression);
        b.insert(b.end(), streams[0].begin(), streams[0].end());
    } else {
        // One canvas-sized layer named "zip": transparency, red, green, blue.
        std::vector<std::uint8_t> info;
        put16(info, 1);
        put32(info, 0);
        put32(info, 0);
        put32(info, std::uint32_t(h));
        put32(info, std::uint32_t(w));
        put16(info, 4);
        for (std::size_t c = 0; c < 4; ++c) {
            put16(info, std::uint16_t(int(c) - 1));
            put32(info, std::uint32_t(streams[c].size() + 2));
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        put32(info, 12);  // extra data: mask and ranges lengths, the name
        put32(info, 0);
        put32(info, 0);
        info.insert(info.end(), {3, 'z', 'i', 'p'});
        for (const auto& stream : streams) {
            put16(info, compression);
            info.insert(info.end(), stream.begin(), stream.end());
        }
        put32(b, std::uint32_t(4 + info.size() + 4));
        put32(b, std::uint32_t(info.size()));
        b.insert(b.end(), info.begin(), info.end());
        put32(b, 0);  // global mask
        put16(b, 0);  // raw merged image
        b.resize(b.size() + 3 * area * sb, 0);
    }
    const bool loaded = checkDocument(b.data(), b.size());
    // Streams of the right size load, bytes after a stream's end included.
    const bool intact = values.size() == want && (damage == 0 || damage == 3);
    check(loaded == intact || (damage != 0 && damage != 3));
    if (!loaded || !intact)
        return;
    vl2::LayeredImage d;
    check(d.loadPsd(b.data(), b.size()));
    // What loads decodes to the samples the streams were made from (16-bit
    // ones rounded to the nearest 8-bit value).
    auto at8 = [&](std::size_t i) -> std::uint32_t {
        return sb == 2 ? (values[i] * 255 + 32767) / 65535 : values[i];
    };
    const std::vector<std::uint32_t> pixels = merged ? d.composite() : d.layerPixels(0);
    check(pixels.size() == area);
    for (std::size_t i = 0; i < area; ++i) {
        const std::uint32_t p = pixels[i];
        if (merged)
            check(p == (at8(i) | at8(area + i) << 8 | at8(2 * area + i) << 16 | 0xff000000u));
        else
            check(p == (at8(area + i) | at8(2 * area + i) << 8 | at8(3 * area + i) << 16 | at8(i) << 24));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkDocument(data, size);
    checkZipDocument(data, size);
    return 0;
}
