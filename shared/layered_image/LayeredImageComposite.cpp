// Layered image documents: access to layers and the flattened composite.
#include "layered_image/LayeredImage.h"
#include "layered_image/BlendSpans.h"
#include "layered_image/WholeNumbers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl2 {

namespace {

// Big-endian 16-bit samples to 8 bits in place, rounded to the nearest
// (v x 255 / 65535); exact for samples widened from 8 bits (x x 257).
void narrowSamples(std::vector<std::uint8_t>& bytes)
{
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned v = unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1];
        bytes[i] = std::uint8_t((v + 128) / 257);
    }
    bytes.resize(n);
}

bool keyIs(const std::array<char, 4>& key, const char* text) { return std::memcmp(key.data(), text, 4) == 0; }

// Where a layer's colour channels and transparency are read from, worked
// out once per layer and then only read, so threads share it. 8-bit
// run-length channels stay packed: each thread decodes the rows it blends
// through its own LayerRows, a row at a time, while they are in cache. Raw
// 8-bit data is read where it lies; other channels (ZIP, 16-bit) are decoded
// whole here. A missing channel reads as a stand-in row (0 for colour, 255
// for transparency); greyscale reads red for all three.
struct LayerSource {
    const ChannelData* packBits[4] = {};         // transparency, red, green, blue
    const std::uint8_t* base[4] = {};            // rows held whole, `stride` apart
    std::size_t stride[4] = {};
    int source[4] = {0, 1, 2, 3};                // the slot whose rows a slot reads
    std::size_t width = 0, height = 0;
    std::vector<std::uint8_t> plane[4];
    // 8-bit ZIP channels are inflated straight into memory that is not
    // zeroed first: the stream writes every byte, zero on failure.
    std::unique_ptr<std::uint8_t[]> packed[4];
    std::vector<std::uint8_t> zero, opaque;

    // Bytes held decoded whole (ZIP and 16-bit channels).
    std::size_t heldBytes() const
    {
        std::size_t n = 0;
        for (int slot = 0; slot < 4; ++slot)
            n += plane[slot].size() + (packed[slot] ? width * height : 0);
        return n;
    }

    LayerSource(const LayeredImage& image, int layer)
    {
        const LayerRecord& rec = image.layers()[std::size_t(layer)];
        const std::size_t w = std::size_t(std::max(0, rec.width())), h = std::size_t(std::max(0, rec.height()));
        width = w;
        height = h;
        zero.assign(w, 0);
        opaque.assign(w, 255);
        for (int slot = 0; slot < 4; ++slot)
            base[slot] = slot == 0 ? opaque.data() : zero.data();
        bool have[4] = {false, false, false, false};
        const std::size_t first = image.firstChannel(layer);
        for (std::size_t c = 0; c < rec.channels.size(); ++c) {
            const int id = rec.channels[c].id;
            if (id < -1 || id > 2 || have[id + 1])
                continue;
            const int slot = id + 1;
            have[slot] = true;
            stride[slot] = w;
            const ChannelData& ch = image.channelData()[first + c];
            if (image.depth() == 8 && ch.compression == 0 && ch.data.size() >= w * h) {
                base[slot] = ch.data.data();
            } else if (image.depth() == 8 && ch.compression == 1) {
                packBits[slot] = &ch;
            } else if (image.depth() == 8 && (ch.compression == 2 || ch.compression == 3)) {
                packed[slot].reset(new std::uint8_t[w * h]);
                zipRows(ch.data.data(), ch.data.size(), ch.compression == 3, 1, w, h, h, packed[slot].get());
                base[slot] = packed[slot].get();
            } else {
                plane[slot] = image.decodeChannel(layer, int(c));
                base[slot] = plane[slot].data();
            }
        }
        if (image.colourMode() == 1)
            source[2] = source[3] = 1;
    }
};

// One thread's rows of a layer: its own run-length readers over the shared
// source, asked for rows in increasing order.
class LayerRows {
public:
    explicit LayerRows(const LayerSource& src) : src_(&src)
    {
        for (int slot = 0; slot < 4; ++slot)
            if (const ChannelData* ch = src.packBits[slot])
                reader_[slot].emplace(ch->data.data(), ch->data.size(), src.height, src.width);
    }
    // Row y of the layer from column x on.
    const std::uint8_t* at(int slot, std::size_t y, std::size_t x)
    {
        const int s = src_->source[slot];
        return (reader_[s] ? reader_[s]->row(y) : src_->base[s] + y * src_->stride[s]) + x;
    }

private:
    const LayerSource* src_;
    std::optional<PackBitsRowReader> reader_[4];
};

// Rows are shared out in bands: small enough that the threads finish
// together when layers cover only part of the canvas, large enough that
// taking one costs nothing, and a band of the composite stays in cache
// while every layer blends into it.
constexpr int kBandRows = 16;
// The cores not already running something, counting the caller's: a helper
// thread on a busy core only waits for its turn and then holds up the
// caller, so one per core means one per idle core. All cores when the count
// cannot be read.
std::size_t idleCores()
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return cores;
    double average[3];
    unsigned long running = 0, total = 0;
    const bool read = std::fscanf(f, "%lf %lf %lf %lu/%lu", &average[0], &average[1], &average[2], &running, &total) == 5;
    std::fclose(f);
    if (!read || running == 0)
        return cores;
    const std::size_t others = std::size_t(running - 1);  // the caller is one of them
    return others >= cores ? 1 : cores - others;
}

// Shares the rows [0, rows) out in bands over `threads` threads, the calling
// one among them, all joined before it returns (the code they run may live
// in a plug-in that is unloaded after the export). Each thread that gets a
// band makes its own state with `setup()` and then runs `band(state, y0,
// y1)` for every band it takes, in increasing order. Every band is written
// by one thread only, and each pixel sees the same steps in the same order
// as on one thread, so the bytes do not depend on the count.
class RowBands {
public:
    template <class Setup, class Band>
    static void run(int rows, int threads, Setup setup, Band band)
    {
        std::atomic<int> start{0};
        const auto work = [&] {
            std::optional<decltype(setup())> state;
            for (int y0 = start.fetch_add(kBandRows); y0 < rows; y0 = start.fetch_add(kBandRows)) {
                if (!state)
                    state.emplace(setup());
                band(*state, y0, std::min(rows, y0 + kBandRows));
            }
        };
        // A helper's failure (memory) stops the rest and reaches the caller
        // as it would on one thread.
        std::mutex failed;
        std::exception_ptr failure;
        const auto helper = [&] {
            try {
                work();
            } catch (...) {
                start = rows;
                const std::lock_guard<std::mutex> lock(failed);
                if (!failure)
                    failure = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(helper);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the others do the rows
            }
        }
        helper();
        for (std::thread& h : helpers)
            h.join();
        if (failure)
            std::rethrow_exception(failure);
    }
};

// The canvas rectangle a layer covers.
struct Covered {
    int x0, x1, y0, y1;
    Covered(const LayerRecord& rec, int width, int height)
        : x0(std::max(0, rec.left)), x1(std::min(width, rec.right)), y0(std::max(0, rec.top)),
          y1(std::min(height, rec.bottom))
    {
    }
};

// Where a layer's pixels take their alpha from: none (the base layer, whose
// top byte is 0), the layer's transparency, or solid throughout (a layer
// that hides what is below: blended, it gives its colour at 255).
enum class Alpha { None, Layer, Solid };

// Planes to RGBA pixels (red in the low byte), the alpha from `a`, or
// `alpha` throughout when `a` is null.
void interleave(std::uint32_t* to, const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                const std::uint8_t* a, std::uint8_t alpha, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Sixteen at a time: red with green and blue with alpha byte by byte,
    // then those pairs side by side, which is the pixels' order in memory.
    const __m128i fixed = _mm_set1_epi8(char(alpha));
    for (; i + 16 <= count; i += 16) {
        const auto load = [i](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
        const __m128i red = load(r), green = load(g), blue = load(b), opacity = a ? load(a) : fixed;
        const __m128i rg0 = _mm_unpacklo_epi8(red, green), rg1 = _mm_unpackhi_epi8(red, green);
        const __m128i ba0 = _mm_unpacklo_epi8(blue, opacity), ba1 = _mm_unpackhi_epi8(blue, opacity);
        __m128i* out = reinterpret_cast<__m128i*>(to + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(rg0, ba0));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(rg0, ba0));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(rg1, ba1));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(rg1, ba1));
    }
#endif
    for (; i < count; ++i)
        to[i] = std::uint32_t(r[i]) | std::uint32_t(g[i]) << 8 | std::uint32_t(b[i]) << 16 |
                std::uint32_t(a ? a[i] : alpha) << 24;
}

// Pixels [x, x + count) of row y of the layer as RGBA.
void interleaveRow(std::uint32_t* to, LayerRows& src, std::size_t y, std::size_t x, int count, Alpha alpha)
{
    const std::uint8_t* a = alpha == Alpha::Layer ? src.at(0, y, x) : nullptr;
    interleave(to, src.at(1, y, x), src.at(2, y, x), src.at(3, y, x), a, alpha == Alpha::Solid ? 255 : 0, count);
}

using blend::Mode;

// How a layer blends: the modes not modelled blend as normal.
Mode modeOf(const LayerRecord& rec)
{
    return keyIs(rec.blendKey, "mul ")   ? Mode::Multiply
           : keyIs(rec.blendKey, "scrn") ? Mode::Screen
           : keyIs(rec.blendKey, "over") ? Mode::Overlay
                                         : Mode::Normal;
}

// One build of a span blend: the general one, or the reduced one for a
// solid span or a layer at full opacity.
using SpanBlend = void (*)(std::uint32_t*, const std::uint8_t*, const std::uint8_t* const*, int, std::uint32_t);

template <Mode M>
void blendSpan(std::uint32_t* dst, const std::uint8_t* alpha, const std::uint8_t* const* colour, int count,
               std::uint32_t opacity)
{
    blend::blendSpanBody<M>(dst, alpha, colour, count, opacity);
}

template <Mode M, bool PerPixel>
void blendReduced(std::uint32_t* dst, const std::uint8_t* alpha, const std::uint8_t* const* colour, int count,
                  std::uint32_t opacity)
{
    blend::blendReducedBody<M, PerPixel>(dst, alpha, colour, count, opacity);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VL2_BLEND_WIDE 1
// The same built for processors with AVX2, twice as many lanes: every step
// is exact in whole numbers, so the results are the same to the bit.
template <Mode M>
__attribute__((target("avx2"))) void blendSpanWide(std::uint32_t* dst, const std::uint8_t* alpha,
                                                   const std::uint8_t* const* colour, int count, std::uint32_t opacity)
{
    blend::blendSpanBody<M>(dst, alpha, colour, count, opacity);
}

template <Mode M, bool PerPixel>
__attribute__((target("avx2"))) void blendReducedWide(std::uint32_t* dst, const std::uint8_t* alpha,
                                                      const std::uint8_t* const* colour, int count,
                                                      std::uint32_t opacity)
{
    blend::blendReducedBody<M, PerPixel>(dst, alpha, colour, count, opacity);
}
#endif

// The widest builds this processor runs, for one mode.
struct SpanBlends {
    SpanBlend general, solid, fullOpacity;
};

template <Mode M>
const SpanBlends& spanBlends()
{
#if defined(VL2_BLEND_WIDE)
    static const SpanBlends chosen =
        __builtin_cpu_supports("avx2")
            ? SpanBlends{&blendSpanWide<M>, &blendReducedWide<M, false>, &blendReducedWide<M, true>}
            : SpanBlends{&blendSpan<M>, &blendReduced<M, false>, &blendReduced<M, true>};
#else
    static const SpanBlends chosen{&blendSpan<M>, &blendReduced<M, false>, &blendReduced<M, true>};
#endif
    return chosen;
}

// Painted layers are mostly fully clear or fully solid in long stretches
// (masks, decals, windows), so the row goes by spans: a clear span leaves
// the destination as it is in every mode, and a solid one at full opacity in
// normal mode is the source with alpha 255 (the blend gives exactly that).
// Only the spans in between pay for the arithmetic.
template <Mode M>
void blendRow(std::uint32_t* dst, LayerRows& src, std::size_t y, std::size_t x, int count, std::uint32_t opacity)
{
    constexpr int kSpan = 32;
    const std::uint8_t* alpha = src.at(0, y, x);
    const SpanBlends& blend = spanBlends<M>();
    // At full opacity A is 255 alpha: every span takes the reduced blend.
    const SpanBlend partial = opacity == 255 ? blend.fullOpacity : blend.general;
    // The colour is read only once a span shows: rows that are clear
    // throughout are never decoded.
    const std::uint8_t* colour[3] = {};
    for (int i = 0; i < count; i += kSpan) {
        const int n = std::min(kSpan, count - i);
        unsigned any = 0, all = 255;
        if (n == kSpan) {
            // Whole words: the spans' bytes in any order say the same.
            static_assert(kSpan == 32, "the span's alpha is folded as four 8-byte words");
            std::uint64_t w[kSpan / 8];
            std::memcpy(w, alpha + i, kSpan);
            const std::uint64_t anyWord = w[0] | w[1] | w[2] | w[3], allWord = w[0] & w[1] & w[2] & w[3];
            any = anyWord != 0;
            all = allWord == ~std::uint64_t(0) ? 255 : 0;
        } else {
            for (int k = 0; k < n; ++k) {
                any |= alpha[i + k];
                all &= alpha[i + k];
            }
        }
        if (any == 0)
            continue;
        if (!colour[0])
            for (int c = 0; c < 3; ++c)
                colour[c] = src.at(c + 1, y, x);
        const std::uint8_t* span[3] = {colour[0] + i, colour[1] + i, colour[2] + i};
        if (all == 255) {
            if (M == Mode::Normal && opacity == 255)
                interleave(dst + i, span[0], span[1], span[2], nullptr, 255, n);
            else
                blend.solid(dst + i, alpha + i, span, n, opacity);
            continue;
        }
        partial(dst + i, alpha + i, span, n, opacity);
    }
}

// Whether the layer, blended as computeComposite blends it, replaces every
// pixel of the canvas whatever lies below: shown, normal (or a mode blended
// as normal) at full opacity, over the whole canvas, and solid throughout
// (no transparency channel reads as solid). Then nothing below it needs
// decoding. Only cheap proofs are tried; anything else says no.
bool hidesBelow(const LayeredImage& image, int layer)
{
    const LayerRecord& rec = image.layers()[std::size_t(layer)];
    if (rec.hidden() || rec.opacity != 255 || modeOf(rec) != Mode::Normal || image.depth() != 8 || rec.left > 0 || rec.top > 0 ||
        rec.right < image.width() || rec.bottom < image.height())
        return false;
    const std::size_t w = std::size_t(rec.width()), h = std::size_t(rec.height());
    const std::size_t first = image.firstChannel(layer);
    for (std::size_t c = 0; c < rec.channels.size(); ++c) {
        if (rec.channels[c].id != -1)
            continue;
        // The first transparency channel is the one the rows read.
        const ChannelData& ch = image.channelData()[first + c];
        if (ch.compression == 1)
            return packBitsRowsAre(ch.data.data(), ch.data.size(), h, w, 255);
        if (ch.compression != 0 || ch.data.size() < w * h)
            return false;
        return std::all_of(ch.data.begin(), ch.data.begin() + std::ptrdiff_t(w * h),
                           [](std::uint8_t v) { return v == 255; });
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Access and the composite

int LayeredImage::threadsFor(std::size_t pixels, int rows) const
{
    // Starting a thread costs more than a small image's rows: those stay on
    // the calling thread, and no thread is left without a band.
    const std::size_t most = std::min(pixels / pixelsPerThread_, std::size_t((rows + kBandRows - 1) / kBandRows));
    if (most <= 1)
        return 1;
    const std::size_t n = threads_ > 0 ? std::size_t(threads_) : idleCores();
    return int(std::max<std::size_t>(1, std::min(n, most)));
}

std::size_t LayeredImage::firstChannel(int layer) const
{
    std::size_t first = 0;
    for (int k = 0; k < layer && k < layerCount(); ++k)
        first += layers_[std::size_t(k)].channels.size();
    return first;
}

std::string LayeredImage::layerName(int index) const
{
    if (index < 0 || index >= layerCount())
        return {};
    return layers_[std::size_t(index)].name;
}

int LayeredImage::findLayer(const std::string& name) const
{
    for (int k = 0; k < layerCount(); ++k)
        if (layers_[std::size_t(k)].name == name)
            return k;
    return -1;
}

std::vector<std::uint8_t> LayeredImage::decodeChannel(int layer, int position) const
{
    const LayerRecord& rec = layers_.at(std::size_t(layer));
    const std::size_t sb = sampleBytes();
    const std::size_t rows = std::size_t(std::max(0, rec.height()));
    const std::size_t rowBytes = std::size_t(std::max(0, rec.width())) * sb;
    const ChannelData& ch = channels_.at(firstChannel(layer) + std::size_t(position));
    std::vector<std::uint8_t> out;
    if (ch.compression == 1) {
        packBitsDecode(ch.data.data(), ch.data.size(), rows, rowBytes, rows, out);
    } else if (ch.compression == 2 || ch.compression == 3) {
        out.assign(rows * rowBytes, 0);
        zipRows(ch.data.data(), ch.data.size(), ch.compression == 3, sb, rowBytes, rows, rows, out.data());
    } else {
        // Loading checked the length; a shorter edit reads as zero past its end.
        out.assign(ch.data.begin(), ch.data.begin() + std::ptrdiff_t(std::min(rows * rowBytes, ch.data.size())));
        out.resize(rows * rowBytes, 0);
    }
    if (sb == 2)
        narrowSamples(out);
    return out;
}

std::vector<std::uint32_t> LayeredImage::layerPixels(int index) const
{
    if (index < 0 || index >= layerCount())
        return {};
    const LayerRecord& rec = layers_[std::size_t(index)];
    if (rec.width() <= 0 || rec.height() <= 0)
        return {};
    // Channels are found by id; layers as addLayer makes them and as the
    // artists' files give them (-1, 0, 1, 2) are the same taken by position.
    const LayerSource source(*this, index);
    // Zeroing first is cheaper than building the vector by appending: it is
    // where the new memory is first touched, and the pixels then overwrite
    // it in cache-friendly rows.
    std::vector<std::uint32_t> out(std::size_t(width_) * std::size_t(height_), 0);
    const Covered area(rec, width_, height_);
    if (area.x1 <= area.x0 || area.y1 <= area.y0)
        return out;
    const int rowCount = area.y1 - area.y0;
    RowBands::run(
        rowCount, threadsFor(std::size_t(rowCount) * std::size_t(area.x1 - area.x0), rowCount),
        [&] { return LayerRows(source); },
        [&](LayerRows& rows, int y0, int y1) {
            for (int y = area.y0 + y0; y < area.y0 + y1; ++y)
                interleaveRow(out.data() + std::size_t(y) * std::size_t(width_) + std::size_t(area.x0), rows,
                              std::size_t(y - rec.top), std::size_t(area.x0 - rec.left), area.x1 - area.x0,
                              Alpha::Layer);
        });
    return out;
}

bool LayeredImage::decodeMerged(std::vector<std::uint8_t>& planes, int planeCount) const
{
    const std::size_t sb = sampleBytes();
    const std::size_t rowBytes = std::size_t(width_) * sb;
    const std::size_t rows = std::size_t(planeCount) * std::size_t(height_);
    bool ok;
    if (mergedCompression_ == 1) {
        ok = packBitsDecode(merged_.data(), merged_.size(), std::size_t(channelCount_) * std::size_t(height_),
                            rowBytes, rows, planes);
    } else {
        planes.assign(rows * rowBytes, 0);
        if (mergedCompression_ == 2 || mergedCompression_ == 3) {
            ok = zipRows(merged_.data(), merged_.size(), mergedCompression_ == 3, sb, rowBytes,
                         std::size_t(channelCount_) * std::size_t(height_), rows, planes.data()) == ZipStatus::ok;
        } else {
            std::copy_n(merged_.begin(), std::min(planes.size(), merged_.size()), planes.begin());
            ok = merged_.size() >= planes.size();
        }
    }
    if (sb == 2)
        narrowSamples(planes);
    return ok;
}

LayeredImage::CompositeCache::CompositeCache(const CompositeCache& other)
{
    const std::lock_guard<std::mutex> hold(other.lock);
    pixels = other.pixels;
    ready = other.ready.load();
}

LayeredImage::CompositeCache::CompositeCache(CompositeCache&& other) noexcept
{
    const std::lock_guard<std::mutex> hold(other.lock);
    pixels = std::move(other.pixels);
    ready = other.ready.load();
}

LayeredImage::CompositeCache& LayeredImage::CompositeCache::operator=(const CompositeCache& other)
{
    if (this != &other) {
        const std::scoped_lock hold(lock, other.lock);
        pixels = other.pixels;
        ready = other.ready.load();
    }
    return *this;
}

LayeredImage::CompositeCache& LayeredImage::CompositeCache::operator=(CompositeCache&& other) noexcept
{
    if (this != &other) {
        const std::scoped_lock hold(lock, other.lock);
        pixels = std::move(other.pixels);
        ready = other.ready.load();
    }
    return *this;
}

const std::vector<std::uint32_t>& LayeredImage::composite() const
{
    // Double-checked: once it is ready, readers take no lock.
    if (!composite_.ready.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> hold(composite_.lock);
        if (!composite_.ready.load(std::memory_order_relaxed)) {
            computeComposite();
            composite_.ready.store(true, std::memory_order_release);
        }
    }
    return composite_.pixels;
}

void LayeredImage::updateComposite()
{
    const std::lock_guard<std::mutex> hold(composite_.lock);
    computeComposite();
    composite_.ready.store(true, std::memory_order_release);
}

void LayeredImage::computeComposite() const
{
    std::vector<std::uint32_t>& composite = composite_.pixels;
    const std::size_t plane = std::size_t(std::max(0, width_)) * std::size_t(std::max(0, height_));
    composite.assign(plane, 0);
    if (plane == 0)
        return;
    const bool grey = colourMode_ == 1;
    if (layers_.empty()) {
        const int planeCount = grey ? 1 : 3;
        if (depth_ == 8 && mergedCompression_ == 1 && channelCount_ >= planeCount) {
            // Run-length planes go straight into the pixels a row at a time,
            // as layers do: each thread one reader per plane over the one
            // table of every channel's rows.
            const std::size_t w = std::size_t(width_), h = std::size_t(height_);
            const std::size_t tableRows = std::size_t(channelCount_) * h;
            RowBands::run(
                height_, threadsFor(plane, height_),
                [&] {
                    std::vector<PackBitsRowReader> readers;
                    for (int p = 0; p < planeCount; ++p)
                        readers.emplace_back(merged_.data(), merged_.size(), tableRows, w);
                    return readers;
                },
                [&](std::vector<PackBitsRowReader>& readers, int y0, int y1) {
                    for (int y = y0; y < y1; ++y) {
                        const std::uint8_t* rgb[3] = {};
                        for (int c = 0; c < 3; ++c)
                            rgb[c] = c < planeCount ? readers[std::size_t(c)].row(std::size_t(c) * h + std::size_t(y))
                                                    : rgb[0];
                        interleave(composite.data() + std::size_t(y) * w, rgb[0], rgb[1], rgb[2], nullptr, 255,
                                   width_);
                    }
                });
            return;
        }
        std::vector<std::uint8_t> planes;
        decodeMerged(planes, planeCount);
        for (std::size_t i = 0; i < plane; ++i) {
            const std::uint32_t r = planes[i];
            const std::uint32_t g = grey ? r : planes[plane + i];
            const std::uint32_t b = grey ? r : planes[2 * plane + i];
            composite[i] = r | g << 8 | b << 16 | 0xff000000u;
        }
        return;
    }
    // Layers under one that hides them all are never decoded.
    int from = 0;
    for (int k = layerCount() - 1; k >= 1; --k)
        if (hidesBelow(*this, k)) {
            from = k;
            break;
        }
    // What each band goes through, bottom first: the bottom layer is the
    // base, written with alpha 0 (its opacity, mode and hidden flag are not
    // consulted), or, when it hides what is below, as it blends: its colour
    // at alpha 255. Outside a layer the source is transparent, as is all of
    // it at opacity 0, and every mode leaves the destination as it is there.
    using RowBlend = void (*)(std::uint32_t*, LayerRows&, std::size_t, std::size_t, int, std::uint32_t);
    struct Step {
        int layer;
        const LayerRecord* rec;
        Covered area;
        RowBlend blend;  // null for the base
    };
    std::vector<Step> steps;
    for (int k = from; k < layerCount(); ++k) {
        const LayerRecord& rec = layers_[std::size_t(k)];
        const Covered area(rec, width_, height_);
        if (rec.width() <= 0 || rec.height() <= 0 || area.x1 <= area.x0 || area.y1 <= area.y0 ||
            (k > from && (rec.hidden() || rec.opacity == 0)))
            continue;
        RowBlend blend = nullptr;
        if (k > from) {
            switch (modeOf(rec)) {
            case Mode::Multiply: blend = &blendRow<Mode::Multiply>; break;
            case Mode::Screen: blend = &blendRow<Mode::Screen>; break;
            case Mode::Overlay: blend = &blendRow<Mode::Overlay>; break;
            case Mode::Normal: blend = &blendRow<Mode::Normal>; break;
            }
        }
        steps.push_back({k, &rec, area, blend});
    }
    const Alpha baseAlpha = from == 0 ? Alpha::None : Alpha::Solid;
    // Run-length layers stay packed, so a band goes through all of them at
    // once. Layers decoded whole (ZIP, 16-bit) are taken a batch at a time
    // under heldBudget_, so a file of many large ones does not hold them all
    // decoded together; each pixel still sees the layers in order.
    std::optional<LayerSource> next;
    for (std::size_t first = 0; first < steps.size();) {
        // Moved sources keep their rows: base[] points into their own
        // vectors, whose buffers a move hands over.
        std::vector<LayerSource> sources;
        sources.reserve(steps.size() - first);
        std::size_t held = 0, last = first;
        for (; last < steps.size(); ++last) {
            if (!next)
                next.emplace(*this, steps[last].layer);
            const std::size_t bytes = next->heldBytes();
            if (last > first && held + bytes > heldBudget_)
                break;  // the layer that overflows opens the next batch
            held += bytes;
            sources.push_back(std::move(*next));
            next.reset();
        }
        RowBands::run(
            height_, threadsFor(plane, height_), [&] { return std::vector<LayerRows>(sources.begin(), sources.end()); },
            [&](std::vector<LayerRows>& rows, int y0, int y1) {
                for (std::size_t i = first; i < last; ++i) {
                    const Step& step = steps[i];
                    const LayerRecord& rec = *step.rec;
                    const Covered& area = step.area;
                    for (int y = std::max(y0, area.y0); y < std::min(y1, area.y1); ++y) {
                        std::uint32_t* to =
                            composite.data() + std::size_t(y) * std::size_t(width_) + std::size_t(area.x0);
                        const std::size_t sy = std::size_t(y - rec.top), sx = std::size_t(area.x0 - rec.left);
                        if (step.blend)
                            step.blend(to, rows[i - first], sy, sx, area.x1 - area.x0, rec.opacity);
                        else
                            interleaveRow(to, rows[i - first], sy, sx, area.x1 - area.x0, baseAlpha);
                    }
                }
            });
        first = last;
    }
}

}  // namespace vl2
