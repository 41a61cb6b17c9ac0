// PackBits run-length coding as the layered documents store it.
#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vl2 {

namespace {

std::size_t tableEntry(const std::uint8_t* data, std::size_t row)
{
    return std::size_t(data[2 * row]) << 8 | data[2 * row + 1];
}

// Bytes each header yields and takes (itself included) when its whole
// literal or run value is present: a literal of n + 1 bytes for 0..127, a run
// of 1 - n for -127..-1, nothing for -128. A table rather than branches:
// noisy images alternate the kinds unpredictably.
struct Op {
    std::uint8_t count, step;
};

constexpr std::array<Op, 256> makeOps()
{
    std::array<Op, 256> ops{};
    for (int h = 0; h < 256; ++h) {
        const int n = h < 128 ? h : h - 256;
        ops[std::size_t(h)] = n >= 0 ? Op{std::uint8_t(n + 1), std::uint8_t(n + 2)}
                              : n == -128 ? Op{0, 1}
                                          : Op{std::uint8_t(1 - n), 2};
    }
    return ops;
}

constexpr std::array<Op, 256> kOps = makeOps();

// Decodes one packed row into at most `width` bytes of `out` (null: only
// counts). Returns the bytes the row yields, capped at `width`. Header -128
// is skipped; a run or literal that reaches past the row's bytes ends it.
// Writers often store one run or literal per few bytes, so short ones are
// written as one fixed 16-byte store while the row has room for it: bytes
// past the count are rewritten by what follows or zeroed for a short row.
template <bool kWrite>
std::size_t unpackRow(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t width)
{
    constexpr std::size_t kShort = 16;
    std::size_t i = 0, produced = 0;
    while (i < size && produced < width) {
        const Op op = kOps[in[i]];
        const bool whole = op.step <= size - i;
        if (!kWrite && whole) {
            produced += op.count;  // capped on return
            i += op.step;
            continue;
        }
        if (kWrite && whole && op.count <= kShort && width - produced >= kShort && size - i > kShort) {
            std::uint8_t fill[kShort];
            std::memset(fill, in[i + 1], kShort);
            std::memcpy(out + produced, in[i] < 128 ? in + i + 1 : fill, kShort);
            produced += op.count;
            i += op.step;
            continue;
        }
        const int n = static_cast<std::int8_t>(in[i++]);
        const std::size_t room = width - produced;
        if (n >= 0) {
            std::size_t count = std::size_t(n) + 1;
            const std::size_t left = size - i;
            count = count < left ? count : left;
            count = count < room ? count : room;
            if (kWrite)
                std::memcpy(out + produced, in + i, count);
            produced += count;
            i += std::size_t(n) + 1;
        } else if (n != -128) {
            if (i >= size)
                break;
            const std::size_t count = std::size_t(1 - n) < room ? std::size_t(1 - n) : room;
            if (kWrite)
                std::memset(out + produced, in[i], count);
            ++i;
            produced += count;
        }
    }
    return produced < width ? produced : width;
}

// What a row of two-byte ops yields when every header is a run (129..255)
// or a one-byte literal (0), as run-only writers and noisy images give;
// kNotPairs when any is not. Counting with no table and no branch lets the
// compiler sum many headers at once, so checking such a row costs little.
constexpr std::size_t kNotPairs = ~std::size_t(0);

std::size_t pairRowYield(const std::uint8_t* in, std::size_t pairs)
{
    // 32 bits hold a row's yield: at most 128 bytes from each of fewer than
    // 32768 pairs (the table entry is 16 bits).
    std::uint32_t other = 0, total = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint32_t h = in[2 * k];
        other |= std::uint32_t(h - 1u < 128u);
        total += h == 0 ? 1u : 257u - h;
    }
    return other ? kNotPairs : total;
}

// Eight bytes as one number, the first in the low byte, whatever the
// machine's byte order.
void store64(std::uint8_t* p, std::uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, 8);
}

// Decodes a row that pairRowYield found to be two-byte ops only. Where
// each op is known to sit needs no walk, so only the output position is a
// chain: while the row has 16 bytes of room every op is one 8-byte store of
// its value (a second for runs of 9 to 16, a fill for longer ones), and the
// bytes past its count are rewritten by the next. Returns the bytes the row
// yields, capped at `width`.
std::size_t unpackPairRow(const std::uint8_t* in, std::size_t pairs, std::uint8_t* out, std::size_t width)
{
    constexpr std::size_t kRoom = 16;
    std::size_t produced = 0, k = 0;
    for (; k < pairs && produced + kRoom <= width; ++k) {
        const std::uint32_t h = in[2 * k];
        const std::size_t count = h == 0 ? 1u : 257u - h;
        const std::uint64_t value = std::uint64_t(in[2 * k + 1]) * 0x0101010101010101ull;
        store64(out + produced, value);
        if (count > 8) {
            store64(out + produced + 8, value);
            if (count > kRoom)
                std::memset(out + produced, in[2 * k + 1], std::min(count, width - produced));
        }
        produced += count;
    }
    for (; k < pairs && produced < width; ++k) {
        const std::uint32_t h = in[2 * k];
        const std::size_t count = h == 0 ? 1u : 257u - h;
        std::memset(out + produced, in[2 * k + 1], std::min(count, width - produced));
        produced += count;
    }
    return std::min(produced, width);
}

}  // namespace

bool packBitsRows(const std::uint8_t* data, std::size_t size, std::size_t tableRows, std::size_t rowLength,
                  std::size_t rows, std::uint8_t* out)
{
    if (rows > tableRows || tableRows > size / 2)
        return false;
    // The table describes the data: every row, decoded or not, lies within it.
    std::size_t total = 0;
    for (std::size_t r = 0; r < tableRows; ++r)
        total += tableEntry(data, r);
    const std::size_t body = size - 2 * tableRows;
    if (total > body)
        return false;
    const std::uint8_t* at = data + 2 * tableRows;
    bool complete = true;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t packed = tableEntry(data, r);
        std::uint8_t* row = out ? out + r * rowLength : nullptr;
        const std::size_t yield = packed % 2 == 0 ? pairRowYield(at, packed / 2) : kNotPairs;
        if (!row && yield != kNotPairs) {
            complete &= yield >= rowLength;
            at += packed;
            continue;
        }
        const std::size_t produced = !row                ? unpackRow<false>(at, packed, nullptr, rowLength)
                                     : yield != kNotPairs ? unpackPairRow(at, packed / 2, row, rowLength)
                                                          : unpackRow<true>(at, packed, row, rowLength);
        if (produced < rowLength) {
            complete = false;
            if (row)
                std::fill(row + produced, row + rowLength, std::uint8_t(0));
        }
        at += packed;
    }
    return complete;
}

bool packBitsDecode(const std::uint8_t* data, std::size_t size, std::size_t tableRows, std::size_t rowLength,
                    std::size_t rows, std::vector<std::uint8_t>& out)
{
    out.assign(rowLength * rows, 0);
    return packBitsRows(data, size, tableRows, rowLength, rows, out.data());
}

std::vector<std::uint8_t> packBitsEncode(const std::uint8_t* data, std::size_t rowLength, std::size_t rows)
{
    std::vector<std::uint8_t> out(rows * 2);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint8_t* p = data + row * rowLength;
        const std::size_t start = out.size();
        std::size_t x = 0;
        while (x < rowLength) {
            std::size_t run = 1;
            while (x + run < rowLength && run < 128 && p[x + run] == p[x])
                ++run;
            out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - int(run))));
            out.push_back(p[x]);
            x += run;
        }
        const std::size_t packed = out.size() - start;
        out[row * 2] = std::uint8_t(packed >> 8);
        out[row * 2 + 1] = std::uint8_t(packed);
    }
    return out;
}

}  // namespace vl2
