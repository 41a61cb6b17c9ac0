/*
 * Walks a hidden geometry block in either of two layouts and reports what it finds: the
 * translator's layout, where each goblin carries a name and texture string, or the command's,
 * which opens with a version word of 1 and has no strings. readLayout writes the summary lines as
 * it reads and, when handed a GoblinGeometry, also fills its vertices and fanned triangles.
 * readGoblinGeometry and describeGoblinGeometry both try the named layout first and then the
 * other, keeping the first that uses up the block exactly. Reader's bad flag latches on the first
 * short read, after which reads return 0 or an empty string.
 */
#include "goblin_geometry_view.h"

#include <cstring>
#include <sstream>

namespace vl2::inspect {
namespace {

struct Reader {
    const std::vector<std::uint8_t>& b;
    std::size_t pos = 0;
    bool bad = false;

    // Little-endian; on a short read pos jumps to the end, so every later read also fails.
    std::uint32_t u32() {
        if (b.size() - pos < 4) {
            bad = true;
            pos = b.size();
            return 0;
        }
        // The top byte is widened to 32 bits before shifting by 24 so it cannot reach the sign bit
        // of an int.
        const std::uint32_t v = b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | std::uint32_t(b[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    void skip(std::uint64_t n) {
        if (b.size() - pos < n) {
            bad = true;
            pos = b.size();
        } else {
            pos += std::size_t(n);
        }
    }
    std::string text() {
        const std::uint32_t n = u32();
        if (bad || b.size() - pos < n) {
            bad = true;
            return "";
        }
        std::string s(b.begin() + long(pos), b.begin() + long(pos + n));
        pos += n;
        return s;
    }
};

// One layout read to the end; false when the counts do not fit the bytes.
bool readLayout(const std::vector<std::uint8_t>& block, bool named, std::ostringstream& lines, const std::string& indent,
                GoblinGeometry* geometry = nullptr) {
    Reader r{block};
    if (!named && r.u32() != 1) return false;  // the command's layout starts with version 1
    const std::uint32_t vertices = r.u32();
    // A vertex is 32 bytes (eight 4-byte floats), and the product is taken in 64 bits so a huge
    // count cannot wrap. Floats are copied only when the whole array fits; otherwise skip marks
    // the reader bad.
    if (geometry && !r.bad && std::uint64_t(vertices) * 32 <= block.size() - r.pos) {
        for (std::uint64_t i = 0; i < 8ull * vertices; ++i) {
            const std::uint32_t bits = r.u32();
            float f;
            std::memcpy(&f, &bits, 4);
            geometry->vertices.push_back(f);
        }
    } else {
        r.skip(32ull * vertices);
    }
    const std::uint32_t goblins = r.u32();
    // Each goblin needs at least one 4-byte word, so a count above the byte count cannot fit and
    // is refused before the loop. Corner counts below get the same bound.
    if (r.bad || goblins > block.size()) return false;
    lines << indent << "goblin geometry (" << (named ? "translator" : "exportTile") << " layout): " << vertices
          << " vertices, " << goblins << " goblins\n";
    for (std::uint32_t g = 0; g < goblins; ++g) {
        std::string name, texture;
        if (named) {
            name = r.text();
            texture = r.text();
        }
        const std::uint32_t triangles = r.u32();
        std::uint32_t outOfRange = 0;
        for (std::uint32_t t = 0; t < triangles && !r.bad; ++t) {
            const std::uint32_t corners = r.u32();
            if (corners > block.size()) return false;
            std::vector<std::uint32_t> polygon;
            for (std::uint32_t k = 0; k < corners; ++k) {
                polygon.push_back(r.u32());
                // Out-of-range indices are counted for the summary, not rejected here;
                // readGoblinGeometry refuses them afterwards.
                if (polygon.back() >= vertices) ++outOfRange;
            }
            // Polygons are fanned from their first corner: a quad [a,b,c,d] gives (a,b,c) and
            // (a,c,d), and fewer than 3 corners give nothing.
            if (geometry)
                for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
                    geometry->triangles.insert(geometry->triangles.end(), {polygon[0], polygon[k], polygon[k + 1]});
        }
        if (r.bad) return false;
        lines << indent << "  goblin " << g;
        if (named) lines << " \"" << name << "\" texture \"" << texture << "\"";
        lines << ": " << triangles << " triangles";
        if (outOfRange) lines << ", " << outOfRange << " indices past the vertices";
        lines << "\n";
    }
    // Only an exact fit counts, which is how the two layouts are told apart.
    return r.pos == block.size();
}

}  // namespace

bool readGoblinGeometry(const std::vector<std::uint8_t>& block, GoblinGeometry& out) {
    for (bool named : {true, false}) {
        // Reset so a failed named attempt leaves no vertices behind for the second try.
        out = GoblinGeometry{};
        std::ostringstream lines;
        if (readLayout(block, named, lines, "", &out)) {
            out.translatorLayout = named;
            const std::size_t count = out.vertices.size() / 8;
            for (std::uint32_t i : out.triangles)
                if (i >= count) return false;
            return true;
        }
    }
    // On failure the caller gets an empty geometry, not a partial one.
    out = GoblinGeometry{};
    return false;
}

void describeGoblinGeometry(const std::vector<std::uint8_t>& block, const std::string& indent, std::ostream& out) {
    for (bool named : {true, false}) {
        std::ostringstream lines;
        if (readLayout(block, named, lines, indent)) {
            out << lines.str();
            return;
        }
    }
    out << indent << "goblin geometry: fits neither layout\n";
}

}  // namespace vl2::inspect
