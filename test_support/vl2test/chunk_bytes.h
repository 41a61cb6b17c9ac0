// Chunk files built byte by byte, independent of ChunkWriter, so that tests of
// the reader never share a mistake with the writer: headers big-endian,
// contents little-endian, strings as a 32-bit length and the characters.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vl2test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes str(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes be(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
inline Bytes le(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
inline Bytes lef(float f)
{
    std::uint32_t v;
    static_assert(sizeof v == sizeof f);
    std::memcpy(&v, &f, 4);
    return le(v);
}
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes form(const std::string& id, const Bytes& contents)
{
    return cat({str("FORM"), be(std::uint32_t(contents.size() + 4)), str(id), contents});
}
inline Bytes nrml(const std::string& id, std::uint32_t version, const Bytes& contents)
{
    return cat({str("NRML"), be(std::uint32_t(contents.size() + 8)), str(id), be(version), contents});
}
inline Bytes plain(const std::string& id, const Bytes& contents)
{
    return cat({str(id), be(std::uint32_t(contents.size())), contents});
}
inline Bytes lestr(const std::string& s) { return cat({le(std::uint32_t(s.size())), str(s)}); }
// Index tables: 16-bit little-endian numbers, and float tables.
inline Bytes u16s(std::initializer_list<std::uint16_t> values)
{
    Bytes r;
    for (std::uint16_t v : values) {
        r.push_back(std::uint8_t(v));
        r.push_back(std::uint8_t(v >> 8));
    }
    return r;
}
inline Bytes floats(std::initializer_list<float> values)
{
    Bytes r;
    for (float v : values) {
        const Bytes b = lef(v);
        r.insert(r.end(), b.begin(), b.end());
    }
    return r;
}

}  // namespace vl2test
