// Writes a small background file for the examples: a 16 x 8 grid over the
// sky sphere, a blue-violet nebula band around the equator fading to the
// dark background towards the poles, one skipped extra record and a 30
// degree turn (version 2048).
//
//   make_backdrop out.btg
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes;

void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i)));
}
void f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    u32(std::uint32_t(v));
    u32(std::uint32_t(v >> 32));
}
void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_backdrop out.btg\n");
        return 2;
    }
    const int columns = 16, rows = 8;
    const int vertexCount = columns * (rows + 1);
    const int triangleCount = 2 * columns * rows;

    // Header: version, counts, grid, background colour; the rest unused.
    u32(2048);
    u32(std::uint32_t(vertexCount));
    u32(1);
    u32(std::uint32_t(triangleCount));
    for (int i = 16; i < 28; i += 4) u32(0);
    u32(columns);
    u32(rows);
    for (int i = 36; i < 48; i += 4) u32(0);
    u32(8);
    u32(6);
    u32(20);
    for (int i = 60; i < 84; i += 4) u32(0);

    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double band = std::sin(double(r) / rows * 3.14159265358979);  // 0 at the poles
            const double swirl = 0.5 + 0.5 * std::cos(c * 2 * 3.14159265358979 / columns);
            u32(0);
            f64(c);
            f64(r);
            u32(std::uint32_t(60 + 150 * swirl));       // red
            u32(40);                                    // green
            u32(std::uint32_t(200 - 60 * swirl));       // blue
            u32(r == 0 || r == rows ? 0 : std::uint32_t(255 * band));  // alpha: the poles show the background
            u32(std::uint32_t(120 + 100 * swirl));      // brightness
        }
    // An extra record (the importer skips it): 40 bytes, 6 more announced at offset 36.
    for (int i = 0; i < 9; ++i) u32(0);
    u32(6);
    for (int i = 0; i < 6; ++i) bytes.push_back(0xee);

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t a = std::uint32_t(r * columns + c), b = std::uint32_t(r * columns + (c + 1) % columns);
            const std::uint32_t d = a + columns, e = b + columns;
            u32(0), u32(a), u32(b), u32(d);
            u32(0), u32(b), u32(e), u32(d);
        }
    f32(30.0f);

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "make_backdrop: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
