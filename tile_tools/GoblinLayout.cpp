/*
 * Writes goblin blocks as little-endian bytes in two layouts and reads back the second. Both store
 * the shared vertices as a count and eight 32-bit floats each, then a goblin count and each
 * goblin's polygons as a corner count and vertex indices. Layout A leads with a version word of 1
 * and stores no names, while layout B stores each goblin's name and texture path as
 * length-prefixed text before its polygons. Decoding walks a Cursor that refuses reads past the
 * end and checks each count against the bytes left before resizing.
 */
#include "GoblinLayout.h"

#include <cstring>

namespace vl2tile {

namespace {

// Low byte first, matching Cursor::u32.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void putF32(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(out, v);
}

void putText(std::vector<std::uint8_t>& out, const std::string& s) {
    putU32(out, std::uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// 32 bytes per vertex, written as position, normal, then u and v, in the order decodeLayoutB reads
// them back.
void putVertices(std::vector<std::uint8_t>& out, const std::vector<TileVertex>& vs) {
    putU32(out, std::uint32_t(vs.size()));
    for (const TileVertex& v : vs)
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}) putF32(out, f);
}

void putPolygons(std::vector<std::uint8_t>& out, const GoblinRecord& g) {
    putU32(out, std::uint32_t(g.polygons.size()));
    for (const auto& p : g.polygons) {
        putU32(out, std::uint32_t(p.size()));
        for (std::uint32_t i : p) putU32(out, i);
    }
}

// Bounds-checked reading of the block.
struct Cursor {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    // Cannot underflow, since every advance of pos is checked against what is left first.
    std::size_t left() const { return size - pos; }
    bool u32(std::uint32_t& v) {
        if (left() < 4) return false;
        v = std::uint32_t(data[pos]) | std::uint32_t(data[pos + 1]) << 8 | std::uint32_t(data[pos + 2]) << 16 |
            std::uint32_t(data[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    bool f32(float& f) {
        std::uint32_t v;
        if (!u32(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    // The length word is consumed before its bound is checked; with 4 bytes left holding a length
    // of 5, the check sees 0 bytes left and fails.
    bool text(std::string& s) {
        std::uint32_t n;
        if (!u32(n) || n > left()) return false;
        s.assign(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return true;
    }
};

}  // namespace

std::vector<std::uint8_t> encodeLayoutA(const GoblinBlock& block) {
    std::vector<std::uint8_t> out;
    putU32(out, 1);  // version
    putVertices(out, block.vertices);
    putU32(out, std::uint32_t(block.goblins.size()));
    for (const GoblinRecord& g : block.goblins) putPolygons(out, g);
    return out;
}

std::vector<std::uint8_t> encodeLayoutB(const GoblinBlock& block) {
    std::vector<std::uint8_t> out;
    putVertices(out, block.vertices);
    putU32(out, std::uint32_t(block.goblins.size()));
    for (const GoblinRecord& g : block.goblins) {
        putText(out, g.name);
        putText(out, g.texturePath);
        putPolygons(out, g);
    }
    return out;
}

// Two length-prefixed texts, a count word plus 32 bytes per vertex, and for each polygon a count
// and 4 bytes per index; name "a", empty texture, 3 vertices and one triangle give 5+4+100+16 =
// 125.
std::size_t layoutBGoblinSize(const GoblinRecord& goblin, std::size_t vertexCount) {
    std::size_t n = 4 + goblin.name.size() + 4 + goblin.texturePath.size() + 4 + 32 * vertexCount;
    for (const auto& p : goblin.polygons) n += 4 + 4 * p.size();
    return n;
}

bool decodeLayoutB(const std::uint8_t* data, std::size_t size, GoblinBlock& out, std::string& error,
                   std::size_t* consumed) {
    // out is cleared here and again on every failure, so a caller never sees a half-read block.
    out = GoblinBlock();
    Cursor c{data, size};
    auto fail = [&](const std::string& why) {
        // The position is where reading stopped, e.g. "no goblin count (at byte 36 of 36)" for a
        // block holding one vertex and nothing after it.
        error = why + " (at byte " + std::to_string(c.pos) + " of " + std::to_string(size) + ")";
        if (consumed) *consumed = c.pos;
        out = GoblinBlock();
        return false;
    };
    std::uint32_t vertexCount;
    if (!c.u32(vertexCount)) return fail("no vertex count");
    if (vertexCount < 1) return fail("no vertices");
    // Each vertex takes 32 bytes: a count beyond the data is refused before
    // anything is allocated for it.
    if (vertexCount > c.left() / 32) return fail("vertex count " + std::to_string(vertexCount) + " runs past the data");
    out.vertices.resize(vertexCount);
    for (TileVertex& v : out.vertices)
        for (float* f : {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.u, &v.v}) c.f32(*f);
    std::uint32_t goblinCount;
    if (!c.u32(goblinCount)) return fail("no goblin count");
    // A goblin takes at least 12 bytes (two lengths and a triangle count).
    if (goblinCount > c.left() / 12) return fail("goblin count " + std::to_string(goblinCount) + " runs past the data");
    out.goblins.resize(goblinCount);
    for (std::uint32_t gi = 0; gi < goblinCount; ++gi) {
        GoblinRecord& g = out.goblins[gi];
        const std::string which = "goblin " + std::to_string(gi);
        if (!c.text(g.name)) return fail(which + ": name runs past the data");
        if (!c.text(g.texturePath)) return fail(which + ": texture path runs past the data");
        std::uint32_t polygonCount;
        if (!c.u32(polygonCount)) return fail(which + ": no triangle count");
        // A polygon takes at least 16 bytes (a count and three indices).
        if (polygonCount > c.left() / 16)
            return fail(which + ": triangle count " + std::to_string(polygonCount) + " runs past the data");
        g.polygons.resize(polygonCount);
        for (auto& p : g.polygons) {
            std::uint32_t corners;
            if (!c.u32(corners)) return fail(which + ": polygon runs past the data");
            // A polygon needs at least three corners; the next test bounds the index words by what
            // is left, so the unchecked reads below cannot run out.
            if (corners < 3) return fail(which + ": polygon of " + std::to_string(corners) + " corners");
            if (corners > c.left() / 4) return fail(which + ": corner count " + std::to_string(corners) + " runs past the data");
            p.resize(corners);
            for (std::uint32_t& index : p) {
                // Each index must name one of the block's vertices; with 3 vertices, index 3
                // fails.
                c.u32(index);
                if (index >= vertexCount)
                    return fail(which + ": vertex index " + std::to_string(index) + " past the " +
                                std::to_string(vertexCount) + " vertices");
            }
        }
    }
    // consumed is set even when the trailing-byte check fails, so a caller learns where the
    // goblins ended.
    if (consumed) *consumed = c.pos;
    // Trailing bytes make the whole block fail, and this message carries no byte position, unlike
    // those from fail.
    if (c.pos != size) {
        error = std::to_string(size - c.pos) + " bytes left over after the last goblin";
        out = GoblinBlock();
        return false;
    }
    return true;
}

}  // namespace vl2tile
