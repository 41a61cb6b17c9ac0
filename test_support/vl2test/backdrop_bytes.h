// Background (.btg) files built byte by byte for tests, following the file
// layout directly (84-byte header, 40-byte vertices, extra records, 16-byte
// triangles, the rotation float from version 2048), independent of any
// reader in the tool set.
#pragma once

#include "vl2test/chunk_bytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vl2test {

struct BtgVertex {
    double column = 0, row = 0;
    std::int32_t red = 0, green = 0, blue = 0, alpha = 255;
    std::uint32_t brightness = 255;
};

struct BtgTriangle {
    std::uint32_t a = 0, b = 0, c = 0;
};

struct BtgFile {
    std::uint32_t version = 2048;
    std::int32_t columns = 4, rows = 2;
    std::int32_t background[3] = {0, 0, 0};
    std::vector<BtgVertex> vertices;
    std::vector<Bytes> extraPayloads;  // each becomes a 40-byte record plus these bytes
    std::vector<BtgTriangle> triangles;
    float rotation = 0;  // written when version >= 2048
    // Counts written in the header; negative: the real number.
    long long vertexCountField = -1, extraCountField = -1, triangleCountField = -1;
};

inline Bytes led(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    return cat({le(std::uint32_t(v)), le(std::uint32_t(v >> 32))});
}

inline Bytes btgBytes(const BtgFile& f) {
    auto count = [](long long field, std::size_t real) { return std::uint32_t(field < 0 ? (long long)real : field); };
    Bytes out(84, 0);
    auto put = [&out](std::size_t at, std::uint32_t v) {
        const Bytes b = le(v);
        std::copy(b.begin(), b.end(), out.begin() + long(at));
    };
    put(0, f.version);
    put(4, count(f.vertexCountField, f.vertices.size()));
    put(8, count(f.extraCountField, f.extraPayloads.size()));
    put(12, count(f.triangleCountField, f.triangles.size()));
    put(16, 0xdeadbeef);  // unused words carry noise on purpose
    put(28, std::uint32_t(f.columns));
    put(32, std::uint32_t(f.rows));
    put(36, 0x12345678);
    for (int i = 0; i < 3; ++i) put(48 + 4 * std::size_t(i), std::uint32_t(f.background[i]));
    put(60, 0xcafef00d);
    for (const BtgVertex& v : f.vertices)
        out = cat({out, le(0x77777777), led(v.column), led(v.row), le(std::uint32_t(v.red)), le(std::uint32_t(v.green)),
                   le(std::uint32_t(v.blue)), le(std::uint32_t(v.alpha)), le(v.brightness)});
    for (const Bytes& payload : f.extraPayloads) {
        Bytes record(36, 0x5a);
        out = cat({out, record, le(std::uint32_t(payload.size())), payload});
    }
    for (const BtgTriangle& t : f.triangles) out = cat({out, le(0x99999999), le(t.a), le(t.b), le(t.c)});
    if (f.version >= 2048) out = cat({out, lef(f.rotation)});
    return out;
}

}  // namespace vl2test
