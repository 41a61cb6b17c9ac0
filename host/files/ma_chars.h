#pragma once
// How the scene file reader classes characters: the words of a statement,
// the plain words of value lists, and (with SSE2) the same classes over 64
// characters at once.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::files {

inline bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
inline bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// What a character does to an unquoted word: part of it, ends it (space,
// ';', '`', '"', '}', ')') or makes the file binary (other control bytes).
// classify64 below spells this table and kPlainStart out again in vector
// compares: change the three together.
enum : unsigned char { kInWord = 0, kEndsWord = 1, kBinary = 2 };
struct WordCharTable {
    unsigned char c[256];
    constexpr WordCharTable() : c() {
        for (int i = 0; i < 256; ++i) c[i] = (i < 0x20 || i == 0x7f) ? kBinary : kInWord;
        for (unsigned char e : {' ', '\t', '\r', '\n', '\f', '\v', ';', '`', '"', '}', ')'}) c[e] = kEndsWord;
    }
    constexpr unsigned char operator[](unsigned char i) const { return c[i]; }
};
constexpr WordCharTable kWordChar;

// Characters that start a word needing none of the reader's other checks: long
// value lists are nothing but such words, one space apart.
struct PlainStartTable {
    bool c[256];
    constexpr PlainStartTable() : c() {
        for (int i = 0; i < 256; ++i) c[i] = kWordChar[static_cast<unsigned char>(i)] == kInWord;
        for (unsigned char e : {'"', '(', '$', '`', '{', '<', '/'}) c[e] = false;
    }
    constexpr bool operator[](unsigned char i) const { return c[i]; }
};
constexpr PlainStartTable kPlainStart;

#if defined(__SSE2__)
// Bit masks over 64 characters: in-word characters, spaces, and characters
// that start a plain word. Sixteen at a time: value lists are mostly short
// words, whose ends a character-by-character loop mispredicts once each.
struct CharMasks {
    std::uint64_t word, space, start;
};
inline CharMasks classify64(const char* p) {
    CharMasks m{0, 0, 0};
    const __m128i controls = _mm_set1_epi8(0x1f);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i sp = is(' ');
        const __m128i ends = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, controls), v), sp), _mm_or_si128(is(';'), is('`'))),
            _mm_or_si128(_mm_or_si128(is('"'), is('}')), _mm_or_si128(is(')'), is('\x7f'))));
        const __m128i noStart =
            _mm_or_si128(ends, _mm_or_si128(_mm_or_si128(is('('), is('$')), _mm_or_si128(_mm_or_si128(is('{'), is('<')), is('/'))));
        const int shift = 16 * k;
        m.word |= std::uint64_t(~unsigned(_mm_movemask_epi8(ends)) & 0xffffu) << shift;
        m.space |= std::uint64_t(unsigned(_mm_movemask_epi8(sp))) << shift;
        m.start |= std::uint64_t(~unsigned(_mm_movemask_epi8(noStart)) & 0xffffu) << shift;
    }
    return m;
}
#endif

}  // namespace host::files
