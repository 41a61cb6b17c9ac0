#include "TexturePrep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace vl2 {

bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p <= (1 << 29))
        p <<= 1;
    return p;
}

void reverseRows(RgbaImage& image)
{
    if (!image.valid())
        return;
    const std::size_t w = std::size_t(image.width);
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.pixels.begin() + std::ptrdiff_t(std::size_t(top) * w),
                         image.pixels.begin() + std::ptrdiff_t(std::size_t(top + 1) * w),
                         image.pixels.begin() + std::ptrdiff_t(std::size_t(bottom) * w));
}

namespace {

// First and last source index (inclusive) of destination index d.
void span(int d, double ratio, int sourceSize, int& first, int& last)
{
    const double start = std::floor(double(d) * ratio);
    first = std::min(int(start), sourceSize - 1);
    last = std::min(int(std::floor(start + ratio)), sourceSize - 1);
}

// The mip chain's case, exactly halving both sides: the general spans are
// then [2d, 2d + 2] clipped at the far edge, so this gives the same bytes.
// Each source row is summed across once, into 16 bits a channel.
void acrossSums(const std::uint32_t* row, std::size_t width, std::uint16_t* to)
{
    auto ch = [](std::uint32_t p, int c) { return std::uint16_t((p >> (8 * c)) & 0xff); };
    for (std::size_t x = 0; x + 1 < width; ++x)
        for (int c = 0; c < 4; ++c)
            to[x * 4 + std::size_t(c)] =
                std::uint16_t(ch(row[2 * x], c) + ch(row[2 * x + 1], c) + ch(row[2 * x + 2], c));
    const std::size_t x = width - 1;
    for (int c = 0; c < 4; ++c)
        to[x * 4 + std::size_t(c)] = std::uint16_t(ch(row[2 * x], c) + ch(row[2 * x + 1], c));
}

// A destination row from its rows' across sums; the divisors are constants
// so the averages compile to multiplications.
template <unsigned kInner, unsigned kEdge>
void averageRow(const std::uint16_t* sums, std::size_t width, std::uint32_t* out)
{
    for (std::size_t x = 0; x + 1 < width; ++x) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= std::uint32_t(sums[x * 4 + std::size_t(c)] / kInner) << (8 * c);
        out[x] = v;
    }
    std::uint32_t v = 0;
    for (int c = 0; c < 4; ++c)
        v |= std::uint32_t(sums[(width - 1) * 4 + std::size_t(c)] / kEdge) << (8 * c);
    out[width - 1] = v;
}

void halve(const RgbaImage& source, RgbaImage& out)
{
    const std::size_t w = std::size_t(out.width), sw = std::size_t(source.width);
    std::vector<std::uint16_t> first(w * 4), middle(w * 4), last(w * 4), sums(w * 4);
    acrossSums(source.pixels.data(), w, first.data());
    for (int y = 0; y < out.height; ++y) {
        const bool three = 2 * y + 2 < source.height;
        acrossSums(source.pixels.data() + std::size_t(2 * y + 1) * sw, w, middle.data());
        std::uint32_t* to = out.pixels.data() + std::size_t(y) * w;
        if (three) {
            acrossSums(source.pixels.data() + std::size_t(2 * y + 2) * sw, w, last.data());
            for (std::size_t i = 0; i < w * 4; ++i)
                sums[i] = std::uint16_t(first[i] + middle[i] + last[i]);
            averageRow<9, 6>(sums.data(), w, to);
            first.swap(last);  // row 2y + 2 starts the next destination row
        } else {
            for (std::size_t i = 0; i < w * 4; ++i)
                sums[i] = std::uint16_t(first[i] + middle[i]);
            averageRow<6, 4>(sums.data(), w, to);
        }
    }
}

}  // namespace

RgbaImage resample(const RgbaImage& source, int width, int height)
{
    RgbaImage out;
    if (!source.valid() || width < 1 || height < 1)
        return out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * std::size_t(height));
    if (source.width == 2 * width && source.height == 2 * height) {
        halve(source, out);
        return out;
    }
    const double rx = double(source.width) / double(width);
    const double ry = double(source.height) / double(height);
    std::vector<int> x0(static_cast<std::size_t>(width)), x1(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        span(x, rx, source.width, x0[std::size_t(x)], x1[std::size_t(x)]);
    // The box sums are separable: each source row is summed across once per
    // destination column and kept while the boxes still cover it, then the
    // rows' sums are added down. Whole numbers throughout, so the averages
    // are those of summing every pixel of the box.
    const std::size_t w = std::size_t(width);
    std::deque<std::vector<std::uint32_t>> rows;  // across sums of source rows first.. on
    int first = 0;
    std::vector<std::uint64_t> down(w * 4);
    for (int y = 0; y < height; ++y) {
        int y0, y1;
        span(y, ry, source.height, y0, y1);
        while (!rows.empty() && first < y0) {
            rows.pop_front();
            ++first;
        }
        if (rows.empty())
            first = y0;
        for (int sy = first + int(rows.size()); sy <= y1; ++sy) {
            const std::uint32_t* row = source.pixels.data() + std::size_t(sy) * std::size_t(source.width);
            std::vector<std::uint32_t> sums(w * 4);
            for (std::size_t x = 0; x < w; ++x)
                for (int sx = x0[x]; sx <= x1[x]; ++sx) {
                    const std::uint32_t p = row[sx];
                    sums[x * 4 + 0] += p & 0xff;
                    sums[x * 4 + 1] += (p >> 8) & 0xff;
                    sums[x * 4 + 2] += (p >> 16) & 0xff;
                    sums[x * 4 + 3] += p >> 24;
                }
            rows.push_back(std::move(sums));
        }
        std::fill(down.begin(), down.end(), 0);
        for (int sy = y0; sy <= y1; ++sy) {
            const std::vector<std::uint32_t>& sums = rows[std::size_t(sy - first)];
            for (std::size_t i = 0; i < w * 4; ++i)
                down[i] += sums[i];
        }
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint64_t n = std::uint64_t(y1 - y0 + 1) * std::uint64_t(x1[x] - x0[x] + 1);
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= std::uint32_t(std::min<std::uint64_t>(down[x * 4 + std::size_t(c)] / n, 255)) << (8 * c);
            out.pixels[std::size_t(y) * w + x] = v;
        }
    }
    return out;
}

RgbaImage prepareLevelZero(RgbaImage source, float scale, bool& resized)
{
    resized = false;
    if (!source.valid())
        return {};
    if (isPowerOfTwo(source.width) && isPowerOfTwo(source.height) && scale == 1.0f)
        return source;
    RgbaImage image = std::move(source);
    if (scale != 1.0f) {
        // Truncated as the sides are; a scale that would leave nothing keeps one pixel.
        const double w = std::floor(double(image.width) * double(scale));
        const double h = std::floor(double(image.height) * double(scale));
        const int sw = int(std::clamp(w, 1.0, double(kMaxTextureSide)));
        const int sh = int(std::clamp(h, 1.0, double(kMaxTextureSide)));
        image = resample(image, sw, sh);
    }
    if (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height)) {
        resized = true;
        image = resample(image, nextPowerOfTwo(image.width), nextPowerOfTwo(image.height));
    }
    return image;
}

int mipLevelCount(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    int count = 1;
    for (int w = width, h = height; w > 1 || h > 1;) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        if (w == 2 || h == 2)
            return count;
        ++count;
    }
    return 1;  // no level from 1 on has a side of 2
}

std::vector<RgbaImage> mipLevels(RgbaImage levelZero)
{
    std::vector<RgbaImage> levels;
    if (!levelZero.valid())
        return levels;
    const int count = mipLevelCount(levelZero.width, levelZero.height);
    levels.reserve(std::size_t(count));
    levels.push_back(std::move(levelZero));
    for (int i = 1; i < count; ++i) {
        const RgbaImage& prev = levels.back();
        levels.push_back(resample(prev, std::max(1, prev.width / 2), std::max(1, prev.height / 2)));
    }
    return levels;
}

}  // namespace vl2
