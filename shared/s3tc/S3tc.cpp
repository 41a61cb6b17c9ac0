#include "s3tc/S3tc.h"

#include <squish.h>

#include <string.h>  // stb_dxt uses memcpy without including it
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace vl2::s3tc {

namespace {

#if defined(__linux__)
// libsquish brings the OpenMP runtime with it. When the plug-in holding this
// code is unloaded the runtime would go too, losing what it allocated at
// start-up (leak checkers report it); once loaded, it stays for the process.
struct KeepOpenMpRuntime {
    KeepOpenMpRuntime()
    {
        if (void* h = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(h);
    }
};
const KeepOpenMpRuntime keepOpenMpRuntime;
#endif

int squishFormat(Format f)
{
    switch (f) {
    case Format::DXT1: return squish::kDxt1;
    case Format::DXT3: return squish::kDxt3;
    case Format::DXT5: return squish::kDxt5;
    }
    return squish::kDxt1;
}

int squishQuality(Quality q)
{
    switch (q) {
    case Quality::RangeFit: return squish::kColourRangeFit;
    case Quality::ClusterFit: return squish::kColourClusterFit;
    case Quality::IterativeClusterFit: return squish::kColourIterativeClusterFit;
    case Quality::Stb:
    case Quality::StbHigh: break;
    }
    return squish::kColourClusterFit;
}

bool usesStb(Quality q) { return q == Quality::Stb || q == Quality::StbHigh; }

// One level's blocks, each encoded on its own: no block depends on another,
// so how they are shared out between threads cannot change a byte.
struct BlockJob {
    const std::uint8_t* pixels;
    int width, height;
    Format format;
    Quality quality;
    std::uint8_t* out;
    int blocksPerRow;
    std::size_t bytesPerBlock;

    // stb_dxt wants whole blocks: pixels past the edge repeat the last ones.
    void stbBlock(int bx, int by, std::uint8_t* dest) const
    {
        std::uint8_t rgba[64];
        if (bx * 4 + 4 <= width && by * 4 + 4 <= height) {
            for (int py = 0; py < 4; ++py)
                std::memcpy(rgba + py * 16, pixels + (std::size_t(by * 4 + py) * std::size_t(width) + std::size_t(bx) * 4) * 4, 16);
        } else {
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 4; ++px) {
                    const int sx = std::min(bx * 4 + px, width - 1);
                    const int sy = std::min(by * 4 + py, height - 1);
                    std::memcpy(rgba + (py * 4 + px) * 4, pixels + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4, 4);
                }
        }
        const int mode = quality == Quality::StbHigh ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL;
        if (format == Format::DXT3) {
            // Explicit alpha, four bits a pixel, rounded; the colours follow.
            for (int i = 0; i < 8; ++i) {
                const int lo = (rgba[(i * 2) * 4 + 3] * 15 + 127) / 255;
                const int hi = (rgba[(i * 2 + 1) * 4 + 3] * 15 + 127) / 255;
                dest[i] = std::uint8_t(lo | (hi << 4));
            }
            stb_compress_dxt_block(dest + 8, rgba, 0, mode);
        } else {
            stb_compress_dxt_block(dest, rgba, format == Format::DXT5 ? 1 : 0, mode);
        }
    }

    // libsquish leaves pixels past the edge out of the fit.
    void squishBlock(int bx, int by, std::uint8_t* dest) const
    {
        std::uint8_t rgba[64] = {};
        int mask = 0;
        for (int py = 0; py < 4; ++py)
            for (int px = 0; px < 4; ++px) {
                const int sx = bx * 4 + px, sy = by * 4 + py;
                if (sx >= width || sy >= height)
                    continue;
                std::memcpy(rgba + (py * 4 + px) * 4, pixels + (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) * 4, 4);
                mask |= 1 << (py * 4 + px);
            }
        squish::CompressMasked(rgba, mask, dest, squishFormat(format) | squishQuality(quality));
    }

    void rows(int first, int end) const
    {
        for (int by = first; by < end; ++by)
            for (int bx = 0; bx < blocksPerRow; ++bx) {
                std::uint8_t* dest = out + (std::size_t(by) * std::size_t(blocksPerRow) + std::size_t(bx)) * bytesPerBlock;
                if (usesStb(quality))
                    stbBlock(bx, by, dest);
                else
                    squishBlock(bx, by, dest);
            }
    }
};

// Shares bands of block rows out over `threads` threads, all joined before
// it returns. The exporter runs on the host's main thread and starts no
// threads of its own; these live only inside one level's encoding and touch
// nothing but their own bands of the output.
void encodeBlocks(const BlockJob& job, int blockRows, int threads)
{
    constexpr int kBand = 4;
    const int bands = (blockRows + kBand - 1) / kBand;
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, bands);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int b = next++; b < bands; b = next++)
            job.rows(b * kBand, std::min(blockRows, (b + 1) * kBand));
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

// The encoder works with int sizes and byte counts; keep well inside them.
bool sizeUsable(int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    const std::uint64_t bytes = std::uint64_t(std::max(width, 4)) * std::uint64_t(std::max(height, 4)) * 4u;
    return bytes <= std::uint64_t(std::numeric_limits<int>::max());
}

}  // namespace

const char* qualityName(Quality q)
{
    switch (q) {
    case Quality::RangeFit: return "range fit";
    case Quality::ClusterFit: return "cluster fit";
    case Quality::IterativeClusterFit: return "iterative cluster fit";
    case Quality::Stb: return "stb_dxt";
    case Quality::StbHigh: return "stb_dxt high quality";
    }
    return "?";
}

namespace {
constexpr struct {
    Quality quality;
    const char* word;
} kQualityWords[] = {{Quality::RangeFit, "range"},
                     {Quality::ClusterFit, "cluster"},
                     {Quality::IterativeClusterFit, "iterative"},
                     {Quality::Stb, "stb"},
                     {Quality::StbHigh, "stbhq"}};
}  // namespace

const char* qualityWord(Quality q)
{
    for (const auto& e : kQualityWords)
        if (e.quality == q)
            return e.word;
    return "?";
}

bool qualityFromWord(const char* word, Quality& q)
{
    if (word == nullptr)
        return false;
    for (const auto& e : kQualityWords)
        if (std::strcmp(e.word, word) == 0) {
            q = e.quality;
            return true;
        }
    return false;
}

const char* formatName(Format f)
{
    switch (f) {
    case Format::DXT1: return "DXT1";
    case Format::DXT3: return "DXT3";
    case Format::DXT5: return "DXT5";
    }
    return "?";
}

std::size_t encodedSize(Format format, int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    const std::size_t area = std::size_t(std::max(width, 4)) * std::size_t(std::max(height, 4));
    // Sides that are not multiples of 4 still take whole blocks.
    const std::size_t blocks = std::size_t((std::max(width, 4) + 3) / 4) * std::size_t((std::max(height, 4) + 3) / 4);
    const std::size_t bytesPerBlock = format == Format::DXT1 ? 8 : 16;
    return std::max(blocks * bytesPerBlock, format == Format::DXT1 ? area / 2 : area);
}

bool encode(const std::uint8_t* pixels, int width, int height, const EncodeOptions& options,
            std::vector<std::uint8_t>& out)
{
    out.clear();
    if (pixels == nullptr || !sizeUsable(width, height))
        return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    const std::uint8_t* source = pixels;
    std::vector<std::uint8_t> opaque;
    if (options.format == Format::DXT1) {
        // libsquish's DXT1 writes pixels with alpha below 128 as transparent
        // black; the game's DXT1 has no alpha, so the encoder sees them opaque.
        opaque.assign(pixels, pixels + count * 4);
        for (std::size_t i = 0; i < count; ++i)
            opaque[i * 4 + 3] = 255;
        source = opaque.data();
    }
    const std::size_t size = encodedSize(options.format, width, height);
    const int blocksPerRow = (width + 3) / 4, blockRows = (height + 3) / 4;
    const std::size_t bytesPerBlock = options.format == Format::DXT1 ? 8 : 16;
    if (std::size_t(blocksPerRow) * std::size_t(blockRows) * bytesPerBlock > size)
        return false;
    out.assign(size, 0);
    const BlockJob job{source, width, height, options.format, options.quality, out.data(), blocksPerRow, bytesPerBlock};
    encodeBlocks(job, blockRows, options.threads);
    return true;
}

bool decode(const std::uint8_t* blocks, std::size_t size, int width, int height, Format format,
            std::vector<std::uint8_t>& out)
{
    out.clear();
    if (blocks == nullptr || !sizeUsable(width, height) || size != encodedSize(format, width, height))
        return false;
    out.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    squish::DecompressImage(out.data(), width, height, blocks, squishFormat(format));
    return true;
}

}  // namespace vl2::s3tc
