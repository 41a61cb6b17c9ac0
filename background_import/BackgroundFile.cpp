/*
 * Reads the background layout from memory into BackgroundFile. Cursor keeps a read position and
 * answers bounds questions, but its reads do not check bounds, so parseBackground calls has()
 * before each group of reads. The order is fixed: the 84-byte header by absolute offsets, then the
 * vertices, then the extra records with their variable payloads, then the triangles and, for newer
 * versions, a rotation float. The first problem ends parsing through fail, and out may then be
 * partly filled.
 */
#include "BackgroundFile.h"

#include <cmath>
#include <cstring>

namespace vl2::backdrop {
namespace {

// Bounds-checked little-endian reads over the file's bytes.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t offset() const { return pos_; }
    std::size_t left() const { return size_ - pos_; }
    // Takes a 64-bit count so a product of a 32-bit count and a record size cannot wrap before the
    // comparison.
    bool has(std::uint64_t n) const { return n <= left(); }
    void seek(std::size_t at) { pos_ = at; }
    void skip(std::size_t n) { pos_ += n; }

    // Little-endian: the byte at `at` is the lowest. For example, bytes 00 08 00 00 give 2048.
    std::uint32_t u32At(std::size_t at) const {
        return std::uint32_t(data_[at]) | std::uint32_t(data_[at + 1]) << 8 | std::uint32_t(data_[at + 2]) << 16 |
               std::uint32_t(data_[at + 3]) << 24;
    }
    std::uint32_t u32() {
        const std::uint32_t v = u32At(pos_);
        pos_ += 4;
        return v;
    }
    // The same four bytes read as a two's-complement signed value.
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64() {
        // The low word comes first, then the high word, and the 64 bits are copied into the double
        // unchanged.
        std::uint64_t bits = u32();
        bits |= std::uint64_t(u32()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// error may be null. The function always returns false, so callers can write `return fail(...)`.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Builds a message such as "3 vertices need 120 bytes from offset 84, but the file has 150 bytes".
std::string needs(const char* what, std::uint64_t count, std::uint64_t bytes, std::size_t offset, std::size_t size) {
    return std::to_string(count) + " " + what + " need " + std::to_string(bytes) + " bytes from offset " +
           std::to_string(offset) + ", but the file has " + std::to_string(size) + " bytes";
}

}  // namespace

bool parseBackground(const std::uint8_t* data, std::size_t size, BackgroundFile& out, std::string* error) {
    // Reset first so no field from an earlier parse survives into this result.
    out = BackgroundFile();
    Cursor in(data, size);
    if (!in.has(kHeaderSize))
        return fail(error, "the file has " + std::to_string(size) + " bytes, fewer than the " +
                               std::to_string(kHeaderSize) + "-byte header");
    // Header fields are read at fixed offsets; the header bytes between them are never read.
    out.version = in.u32At(0);
    const std::uint32_t vertexCount = in.u32At(4);
    out.extraRecords = in.u32At(8);
    const std::uint32_t triangleCount = in.u32At(12);
    // Stored signed so that a grid size of 0 or below is caught by the check under the vertex
    // count.
    out.columns = static_cast<std::int32_t>(in.u32At(28));
    out.rows = static_cast<std::int32_t>(in.u32At(32));
    out.backgroundRed = static_cast<std::int32_t>(in.u32At(48));
    out.backgroundGreen = static_cast<std::int32_t>(in.u32At(52));
    out.backgroundBlue = static_cast<std::int32_t>(in.u32At(56));
    in.seek(kHeaderSize);

    // Every count is checked against the bytes left before anything is
    // allocated, so hostile counts cannot ask for more memory than the file.
    const std::uint64_t vertexBytes = std::uint64_t(vertexCount) * kVertexSize;
    // Even a count of 0xffffffff needs only about 1.7e11 bytes, which fits in 64 bits, so a file
    // too short for it is refused before resize.
    if (!in.has(vertexBytes)) return fail(error, needs("vertices", vertexCount, vertexBytes, in.offset(), size));
    // The grid is only needed to place vertices, so a file with no vertices may have any grid.
    if (vertexCount > 0 && (out.columns <= 0 || out.rows <= 0))
        return fail(error, "the vertex grid is " + std::to_string(out.columns) + " x " + std::to_string(out.rows) +
                               "; both must be at least 1");
    out.vertices.resize(vertexCount);
    for (BackgroundVertex& v : out.vertices) {
        // Each vertex is 40 bytes: 4 skipped, two 8-byte doubles and five 4-byte integers (4 + 16
        // + 20).
        in.skip(4);
        v.column = in.f64();
        v.row = in.f64();
        v.red = in.i32();
        v.green = in.i32();
        v.blue = in.i32();
        v.alpha = in.i32();
        v.brightness = in.u32();
        // &v - data is the vertex's index, for example 2 in the "vertex 2" message.
        if (!std::isfinite(v.column) || !std::isfinite(v.row))
            return fail(error, "vertex " + std::to_string(&v - out.vertices.data()) +
                                   " has a grid position that is not a finite number");
    }

    // The fixed part of every record must fit before the loop starts. Payloads are checked one at
    // a time, because their lengths are only known inside each record.
    if (!in.has(std::uint64_t(out.extraRecords) * kExtraRecordSize))
        return fail(error, needs("extra records", out.extraRecords, std::uint64_t(out.extraRecords) * kExtraRecordSize,
                                 in.offset(), size));
    for (std::uint32_t i = 0; i < out.extraRecords; ++i) {
        if (!in.has(kExtraRecordSize))
            return fail(error, "extra record " + std::to_string(i) + " at offset " + std::to_string(in.offset()) +
                                   " runs past the end of the file");
        // The last 4 bytes of the 40-byte fixed part give how many payload bytes follow the
        // record.
        const std::uint32_t more = in.u32At(in.offset() + 36);
        // The sum is made in 64 bits so a length near 2^32 cannot wrap to a small value.
        if (!in.has(kExtraRecordSize + std::uint64_t(more)))
            return fail(error, "extra record " + std::to_string(i) + " at offset " + std::to_string(in.offset()) +
                                   " says " + std::to_string(more) + " further bytes follow, past the end of the file");
        in.skip(kExtraRecordSize + more);
    }

    const std::uint64_t triangleBytes = std::uint64_t(triangleCount) * kTriangleSize;
    if (!in.has(triangleBytes)) return fail(error, needs("triangles", triangleCount, triangleBytes, in.offset(), size));
    out.triangles.resize(triangleCount);
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        BackgroundTriangle& t = out.triangles[i];
        // Each triangle is 16 bytes: 4 skipped, then the three vertex indices.
        in.skip(4);
        t.a = in.u32();
        t.b = in.u32();
        t.c = in.u32();
        // Every index must be below vertexCount. The message names the first bad one in a, b, c
        // order, so c = 4 with four vertices gives "names vertex 4 of 4".
        if (t.a >= vertexCount || t.b >= vertexCount || t.c >= vertexCount)
            return fail(error, "triangle " + std::to_string(i) + " names vertex " +
                                   std::to_string(t.a >= vertexCount ? t.a : t.b >= vertexCount ? t.b : t.c) +
                                   " of " + std::to_string(vertexCount));
    }

    // Older versions read nothing after the triangles, whatever bytes are there.
    out.hasRotation = out.version >= kRotationVersion;
    if (out.hasRotation) {
        if (!in.has(4))
            return fail(error, "the rotation after the triangles (offset " + std::to_string(in.offset()) +
                                   ") is missing; the file has " + std::to_string(size) + " bytes");
        out.rotationDegrees = in.f32();
    }
    // Bytes after the last field read are ignored.
    return true;
}

}  // namespace vl2::backdrop
