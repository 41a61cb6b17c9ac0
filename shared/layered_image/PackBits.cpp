// PackBits run-length coding as the layered documents store it.
#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#define VL2_PACKBITS_SHUFFLE 1
#endif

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

// Eight equal bytes: the byte order does not matter, and a plain copy
// becomes one store.
void store64(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, 8);
}

#if defined(VL2_PACKBITS_SHUFFLE)
// Four two-byte ops of 1..4 bytes each (short runs and one-byte literals
// mixed, as gradients and speckled masks pack) expand by one byte shuffle of
// their values: the counts, two bits per op, pick a pattern that repeats
// each value its count of times.
struct Expand {
    std::array<std::array<std::uint8_t, 16>, 256> index{};
    std::array<std::uint8_t, 256> length{};
};

constexpr Expand makeExpand()
{
    Expand e;
    for (int key = 0; key < 256; ++key) {
        int at = 0;
        for (int op = 0; op < 4; ++op)
            for (int n = 0; n <= ((key >> (2 * op)) & 3); ++n)
                e.index[std::size_t(key)][std::size_t(at++)] = std::uint8_t(2 * op + 1);  // the op's value byte
        for (int rest = at; rest < 16; ++rest)
            e.index[std::size_t(key)][std::size_t(rest)] = 0x80;  // zero: rewritten by what follows
        e.length[std::size_t(key)] = std::uint8_t(at);
    }
    return e;
}

constexpr Expand kExpand = makeExpand();

// Groups of four such ops from `in` (`size` bytes) to `out`, while every
// op of a group is one and the row has 16 bytes of room for its store.
// Returns the input bytes taken (a multiple of 8, maybe 0).
__attribute__((target("ssse3"))) inline std::size_t unpackQuads(const std::uint8_t* in, std::size_t size,
                                                                 std::uint8_t* out, std::size_t& produced,
                                                                 std::size_t width)
{
    std::size_t i = 0;
    // Sixteen at a time while all are such ops: each group's counts less
    // one (two bits each) summed into its pattern's index by two multiply-adds.
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0x00ff), three = _mm_set1_epi8(3);
    for (; size - i >= 32 && width - produced >= 64; i += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i less = _mm_sub_epi8(zero, _mm_packus_epi16(_mm_and_si128(lo, low), _mm_and_si128(hi, low)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(less, three), less)) != 0xffff)
            break;
        const __m128i keys =
            _mm_madd_epi16(_mm_maddubs_epi16(less, _mm_set1_epi16(0x0401)), _mm_set1_epi32(0x00100001));
        const int key[4] = {_mm_cvtsi128_si32(keys), _mm_extract_epi16(keys, 2), _mm_extract_epi16(keys, 4),
                            _mm_extract_epi16(keys, 6)};
        for (int group = 0; group < 4; ++group) {
            const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i + 8 * group));
            const std::size_t k = std::size_t(key[group]);
            const __m128i pattern = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kExpand.index[k].data()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced), _mm_shuffle_epi8(values, pattern));
            produced += kExpand.length[k];
        }
    }
    for (; size - i >= 8 && width - produced >= 16; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        // Headers in the low byte of each 16-bit lane: 0 or 253..255 are the
        // ops of 1..4 bytes, and (256 - h) & 3 is their count less one.
        const std::uint64_t headers = word & 0x00ff00ff00ff00ffull;
        if (((headers + 0x0003000300030003ull) & 0x00fc00fc00fc00fcull) != 0)
            break;
        const std::uint64_t fields = (0x0100010001000100ull - headers) & 0x0003000300030003ull;
        // The four two-bit fields (at bits 0, 16, 32, 48) gathered into bits
        // 48..55 by one multiply; the other products stay below bit 40.
        constexpr std::uint64_t kGather = (1ull << 48) | (1ull << 34) | (1ull << 20) | (1ull << 6);
        const std::size_t key = std::size_t((fields * kGather) >> 48) & 0xff;
        const __m128i values = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        const __m128i pattern = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kExpand.index[key].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced), _mm_shuffle_epi8(values, pattern));
        produced += kExpand.length[key];
    }
    return i;
}

// Whether the eight ops at `in` are all one-byte literals (header 0).
inline bool eightOneByteLiterals(const std::uint8_t* in)
{
    std::uint64_t word[2];
    std::memcpy(word, in, 16);
    return ((word[0] | word[1]) & 0x00ff00ff00ff00ffull) == 0;
}
#endif

// Decodes one packed row into at most `width` bytes of `out` (null: only
// counts). Returns the bytes the row yields, capped at `width`. Header -128
// is skipped; a run or literal that reaches past the row's bytes ends it.
//
// Runs and one-byte literals (all that run-only writers give, and most of a
// noisy image) take two bytes each, so while they last where the next op sits
// is known and only the output position is a chain: each is one 8-byte store
// of its value while the row has 16 bytes of room (more for longer runs), the
// bytes past its count rewritten by the next, and after a one-byte literal
// the ones that follow it go sixteen at a time. Other ops go one at a
// time; short ones as one fixed 16-byte store, literal or run chosen without
// a branch, as writers alternate them unpredictably in noisy images.
template <bool Shuffle>
[[gnu::always_inline]] inline std::size_t unpackRowBody(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                                        std::size_t width)
{
    constexpr std::size_t kShort = 16;
    std::size_t i = 0, produced = 0;
    while (i < size && produced < width) {
        if (out) {
            while (size - i >= 2 && produced + kShort <= width) {
                const std::uint32_t h = in[i];
                if (h - 1u < 128u)
                    break;  // a literal of two or more, or -128
#if defined(VL2_PACKBITS_SHUFFLE)
                // Short ops in a mix go four at a time; long stretches of
                // one-byte literals are left to the sixteen-at-a-time path.
                if constexpr (Shuffle) {
                    if (std::uint8_t(0u - h) < 4u && size - i >= 16 && width - produced >= 16 &&
                        !eightOneByteLiterals(in + i)) {
                        const std::size_t taken = unpackQuads(in + i, size - i, out, produced, width);
                        if (taken) {
                            i += taken;
                            continue;
                        }
                    }
                }
#endif
                const std::size_t count = kOps[h].count;  // by table: literals and runs alternate in noise
                const std::uint64_t value = std::uint64_t(in[i + 1]) * 0x0101010101010101ull;
                store64(out + produced, value);
                if (count > 8) {
                    // Whole stores up to the run's end (or the row's), the
                    // last one ending there; a call would cost more.
                    const std::size_t n = std::min(count, width - produced);
                    for (std::size_t k = 8; k + 8 < n; k += 8)
                        store64(out + produced + k, value);
                    store64(out + produced + n - 8, value);
                }
                produced += count;
                i += 2;
#if defined(__SSE2__)
                // More one-byte literals likely follow: sixteen at once while
                // the next 32 bytes are all such ops, then as many as lead
                // them (the store's bytes past those are rewritten by what
                // follows).
                while (h == 0 && size - i >= 32 && produced + kShort <= width) {
                    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
                    // Per op a 16-bit lane, the header in its low byte.
                    const __m128i header = _mm_set1_epi16(0x00ff), zero = _mm_setzero_si128();
                    const __m128i isOne = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(lo, header), zero),
                                                          _mm_cmpeq_epi16(_mm_and_si128(hi, header), zero));
                    const unsigned ones = unsigned(_mm_movemask_epi8(isOne));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced),
                                     _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
                    const std::size_t n = ones == 0xffffu ? 16 : std::size_t(__builtin_ctz(~ones));
                    produced += n;
                    i += 2 * n;
                    if (n < 16) {
                        // A short run among them (equal neighbours in noise):
                        // one store, and the literals go on in bulk; with
                        // shuffles, the mix goes four at a time instead.
                        if constexpr (Shuffle)
                            break;
                        const std::uint32_t r = in[i];
                        if (r < 249u || produced + kShort > width)
                            break;
                        store64(out + produced, std::uint64_t(in[i + 1]) * 0x0101010101010101ull);
                        produced += 257u - r;
                        i += 2;
                    }
                }
#endif
            }
            if (i >= size || produced >= width)
                break;
        }
        const Op op = kOps[in[i]];
        const bool whole = op.step <= size - i;
        if (!out && whole) {
            produced += op.count;  // capped on return
            i += op.step;
            continue;
        }
        if (out && whole && op.count <= kShort && width - produced >= kShort && size - i > kShort) {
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
            if (out)
                std::memcpy(out + produced, in + i, count);
            produced += count;
            i += std::size_t(n) + 1;
        } else if (n != -128) {
            if (i >= size)
                break;
            const std::size_t count = std::size_t(1 - n) < room ? std::size_t(1 - n) : room;
            if (out)
                std::memset(out + produced, in[i], count);
            ++i;
            produced += count;
        }
    }
    return produced < width ? produced : width;
}

#if defined(VL2_PACKBITS_SHUFFLE)
__attribute__((target("ssse3"))) std::size_t unpackRowShuffled(const std::uint8_t* in, std::size_t size,
                                                               std::uint8_t* out, std::size_t width)
{
    return unpackRowBody<true>(in, size, out, width);
}
#endif

std::size_t unpackRowPlain(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t width)
{
    return unpackRowBody<false>(in, size, out, width);
}

std::atomic<bool> useShuffles{true};

// The build this processor runs: byte shuffles where it has them.
std::size_t unpackRow(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t width)
{
#if defined(VL2_PACKBITS_SHUFFLE)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && useShuffles.load(std::memory_order_relaxed) ? unpackRowShuffled(in, size, out, width)
                                                               : unpackRowPlain(in, size, out, width);
#else
    return unpackRowPlain(in, size, out, width);
#endif
}

// What a row of two-byte ops yields when every header is a run (129..255)
// or a one-byte literal (0), as run-only writers and noisy images give;
// kNotPairs when any is not. Counting with no table and no branch sums many
// headers at once, so checking such a row costs little.
constexpr std::size_t kNotPairs = ~std::size_t(0);

std::size_t pairRowYield(const std::uint8_t* in, std::size_t pairs)
{
    // What a two-byte op yields is 1 - header in 8 bits (1 for a literal of
    // one, 257 - header for a run), so blocks of 256 ops sum in 16 bits
    // (at most 128 each), many at a time; 32 bits hold the row's total.
    std::uint32_t total = 0;
    std::uint8_t other = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Eight ops at a time: their yields (1..128 each for these ops) summed
    // by byte sums, the values' bytes masked out; a header of 1..128 is
    // another op exactly when header - 1 has its top bit clear.
    const __m128i one = _mm_set1_epi8(1), headers = _mm_set1_epi16(0x00ff), zero = _mm_setzero_si128();
    __m128i sums = zero, allPairs = _mm_set1_epi8(-1);
    for (; k + 8 <= pairs; k += 8) {
        const __m128i ops = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(_mm_sub_epi8(one, ops), headers), zero));
        allPairs = _mm_and_si128(allPairs, _mm_sub_epi8(ops, one));
    }
    if ((_mm_movemask_epi8(allPairs) & 0x5555) != 0x5555)
        return kNotPairs;
    total = std::uint32_t(_mm_cvtsi128_si32(sums)) + std::uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
#endif
    while (k < pairs) {
        const std::size_t end = std::min(pairs, k + 256);
        std::uint16_t block = 0;
        for (; k < end; ++k) {
            const std::uint8_t h = in[2 * k];
            other |= std::uint8_t(std::uint8_t(h - 1u) < 128u);
            block = std::uint16_t(block + std::uint8_t(1u - h));
        }
        total += block;
    }
    return other ? kNotPairs : total;
}

// The table describes the data: it fits, and every row, decoded or not,
// lies within what follows it.
bool tableFits(const std::uint8_t* data, std::size_t size, std::size_t tableRows)
{
    if (tableRows > size / 2)
        return false;
    std::size_t total = 0;
    for (std::size_t r = 0; r < tableRows; ++r)
        total += tableEntry(data, r);
    return total <= size - 2 * tableRows;
}

// One row as every reader gives it: what the packed bytes yield, the rest
// zero (null `out`: only counts). Returns the bytes the row yields.
std::size_t decodeRow(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t width)
{
    const std::size_t produced = unpackRow(in, size, out, width);
    if (out)
        std::fill(out + produced, out + width, std::uint8_t(0));
    return produced;
}

}  // namespace

bool packBitsRows(const std::uint8_t* data, std::size_t size, std::size_t tableRows, std::size_t rowLength,
                  std::size_t rows, std::uint8_t* out)
{
    if (rows > tableRows || !tableFits(data, size, tableRows))
        return false;
    const std::uint8_t* at = data + 2 * tableRows;
    bool complete = true;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t packed = tableEntry(data, r);
        std::uint8_t* row = out ? out + r * rowLength : nullptr;
        // Checking only: rows of two-byte ops are summed whole.
        const std::size_t yield = !row && packed % 2 == 0 ? pairRowYield(at, packed / 2) : kNotPairs;
        const std::size_t produced =
            yield != kNotPairs ? std::min(yield, rowLength) : decodeRow(at, packed, row, rowLength);
        complete = complete && produced == rowLength;
        at += packed;
    }
    return complete;
}

PackBitsRowReader::PackBitsRowReader(const std::uint8_t* data, std::size_t size, std::size_t rows,
                                     std::size_t rowLength)
    : data_(data), rows_(rows), rowLength_(rowLength), fits_(tableFits(data, size, rows)), next_(data + 2 * rows),
      decoded_(rows), row_(rowLength, 0)
{
}

const std::uint8_t* PackBitsRowReader::row(std::size_t r)
{
    if (!fits_ || r == decoded_)
        return row_.data();  // without a fitting table never written: all zero
    if (r < nextRow_) {
        next_ = data_ + 2 * rows_;
        nextRow_ = 0;
    }
    for (; nextRow_ < r; ++nextRow_)
        next_ += tableEntry(data_, nextRow_);
    const std::size_t packed = tableEntry(data_, r);
    decodeRow(next_, packed, row_.data(), rowLength_);
    next_ += packed;
    nextRow_ = r + 1;
    decoded_ = r;
    return row_.data();
}

bool packBitsRowsAre(const std::uint8_t* data, std::size_t size, std::size_t rows, std::size_t rowLength,
                     std::uint8_t value)
{
    // The same table checks as packBitsRows: a table it refuses decodes as zero.
    if (!tableFits(data, size, rows))
        return false;
    const std::uint8_t* in = data + 2 * rows;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t packed = tableEntry(data, r);
        std::size_t i = 0, produced = 0;
        while (i < packed && produced < rowLength) {
            const int n = static_cast<std::int8_t>(in[i]);
            if (n == -128) {
                ++i;
                continue;
            }
            // An op cut short by the row's end may still fill the row; saying
            // no to it only costs the caller its shortcut.
            if (n >= 0) {
                const std::size_t count = std::size_t(n) + 1;
                if (packed - i - 1 < count)
                    return false;
                const std::size_t used = std::min(count, rowLength - produced);
                for (std::size_t k = 0; k < used; ++k)
                    if (in[i + 1 + k] != value)
                        return false;
                produced += count;
                i += count + 1;
            } else {
                if (packed - i < 2 || in[i + 1] != value)
                    return false;
                produced += std::size_t(1 - n);
                i += 2;
            }
        }
        if (produced < rowLength)
            return false;
        in += packed;
    }
    return true;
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

bool packBitsUseShuffles(bool on)
{
    return useShuffles.exchange(on);
}

}  // namespace vl2
