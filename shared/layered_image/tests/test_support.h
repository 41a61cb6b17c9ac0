#pragma once
// Helpers for the layered image tests: sample paths, files, and ImageMagick
// as the independent reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "layered_image/LayeredImage.h"

namespace lit {

// A pixel as the layered images hold it: red in the low byte.
inline std::uint32_t rgba(int r, int g, int b, int a)
{
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

inline std::string sample(const std::string& name)
{
    return std::string(VL2_SAMPLES_DIR) + "/" + name;
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string tempPath(const std::string& name)
{
    return std::string(VL2_BINARY_DIR) + "/tests/layered_image_" + name;
}

// Output of a shell command (binary-safe).
inline std::string run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The real ImageMagick (a stand-in may shadow it on the PATH).
inline const char* magick() { return "/usr/bin/convert"; }
inline const char* identify() { return "/usr/bin/identify"; }

// Tests that compare with ImageMagick fail, not skip, without it: setup.sh
// installs it wherever the suite runs.
inline bool haveImageMagick(std::string& why)
{
    for (const char* tool : {magick(), identify()})
        if (access(tool, X_OK) != 0) {
            why = std::string(tool) + " is missing: ImageMagick is needed as the independent reader "
                  "(scripts/setup.sh installs it)";
            return false;
        }
    return true;
}

// zlib stream of `bytes` (tests that use it link zlib).
inline std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Channel bytes as stored: the compression word, then the data.
inline std::vector<std::uint8_t> stored(std::uint16_t compression, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out(data.size() + 2);
    out[0] = std::uint8_t(compression >> 8);
    out[1] = std::uint8_t(compression);
    std::copy(data.begin(), data.end(), out.begin() + 2);
    return out;
}

// A layer of a hand-made file: bounds, name and each channel's bytes exactly
// as stored (compression word included; the stored length is their count).
struct RawLayer {
    int top = 0, left = 0, bottom = 0, right = 0;
    std::string name;
    std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> channels;
};

// An 8-bit RGB file of the given layers, written field by field here rather
// than by the code under test; its merged image is raw and black unless
// `merged` gives the merged compression word and bytes.
inline std::vector<std::uint8_t> rawPsd(int width, int height, const std::vector<RawLayer>& layers,
                                        const std::pair<std::uint16_t, std::vector<std::uint8_t>>* merged = nullptr)
{
    std::vector<std::uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    auto u8 = [](std::vector<std::uint8_t>& v, unsigned x) { v.push_back(std::uint8_t(x)); };
    auto u16 = [&](std::vector<std::uint8_t>& v, unsigned x) { u8(v, x >> 8); u8(v, x); };
    auto u32 = [&](std::vector<std::uint8_t>& v, std::uint32_t x) { u16(v, x >> 16); u16(v, x & 0xffff); };
    u16(b, 3);
    u32(b, std::uint32_t(height));
    u32(b, std::uint32_t(width));
    u16(b, 8);
    u16(b, 3);
    u32(b, 0);  // colour mode data
    u32(b, 0);  // image resources
    std::vector<std::uint8_t> info;
    u16(info, unsigned(layers.size()));
    for (const RawLayer& l : layers) {
        for (int v : {l.top, l.left, l.bottom, l.right})
            u32(info, std::uint32_t(v));
        u16(info, unsigned(l.channels.size()));
        for (const auto& c : l.channels) {
            u16(info, std::uint16_t(c.first));
            u32(info, std::uint32_t(c.second.size()));
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        std::vector<std::uint8_t> name(1, std::uint8_t(l.name.size()));
        for (char ch : l.name)
            name.push_back(std::uint8_t(ch));
        while (name.size() % 4)
            name.push_back(0);
        u32(info, std::uint32_t(8 + name.size()));
        u32(info, 0);  // no mask
        u32(info, 0);  // no blending ranges
        info.insert(info.end(), name.begin(), name.end());
    }
    for (const RawLayer& l : layers)
        for (const auto& c : l.channels)
            info.insert(info.end(), c.second.begin(), c.second.end());
    u32(b, std::uint32_t(4 + info.size() + 4));
    u32(b, std::uint32_t(info.size()));
    b.insert(b.end(), info.begin(), info.end());
    u32(b, 0);  // global mask
    if (merged) {
        u16(b, merged->first);
        b.insert(b.end(), merged->second.begin(), merged->second.end());
        return b;
    }
    u16(b, 0);  // raw merged image
    b.resize(b.size() + std::size_t(width) * std::size_t(height) * 3, 0);
    return b;
}

// Reads the document once per thread count, each sharing out bands of rows
// however small the image, and expects every layer and the composite to be
// the same as on one thread.
inline void expectSameOnAnyThreadCount(const std::vector<std::uint8_t>& file, const std::string& what)
{
    std::vector<std::vector<std::uint32_t>> want;
    // The last pass also holds no more than one layer decoded whole at a
    // time, so ZIP and 16-bit layers are blended one pass each.
    for (int threads : {1, 2, 7, 3}) {
        vl2::LayeredImage d;
        d.setThreads(threads, 1);
        if (threads == 3)
            d.setHeldBudget(1);
        ASSERT_TRUE(d.loadPsd(file.data(), file.size())) << what << ": " << d.lastError();
        std::vector<std::vector<std::uint32_t>> got{d.composite()};
        for (int k = 0; k < d.layerCount(); ++k)
            got.push_back(d.layerPixels(k));
        ASSERT_FALSE(got[0].empty()) << what;
        if (threads == 1)
            want = got;
        else
            EXPECT_TRUE(got == want) << what << " differs on " << threads << " threads"
                                    << (threads == 3 ? ", a layer held at a time" : "");
    }
}

}  // namespace lit
