/*
 * Finds the model's bounding box by chaining two handlers on a ChunkWalker: the DTRM form's
 * handler only registers the BNDV handler, which parses the bounding-volume chunk into the
 * caller's box. Forms without a handler are skipped whole, so a BNDV nested one form deeper inside
 * DTRM is never seen, and a later BNDV overwrites an earlier one.
 */
#include "BoundsReader.h"

#include "ChunkWalker.h"

#include <vector>

namespace vl2probe {

namespace {

constexpr std::uint32_t kDtrm = fourCC("DTRM");
constexpr std::uint32_t kBndv = fourCC("BNDV");

// A little-endian 32-bit length followed by that many bytes.
bool skipString(ChunkWalker& w) {
    std::uint32_t length;
    return w.readU32(length) && w.skip(length);
}

bool readBoundingVolume(ChunkWalker& w, const ChunkHeader&, void* user) {
    auto& box = *static_cast<BoundsBox*>(user);
    if (!skipString(w) || !skipString(w)) return false;  // name and parent name
    std::uint32_t count;
    if (!w.readU32(count)) return false;
    if (count < 7) return w.fail("bounding volume holds " + std::to_string(count) + " corners, 8 expected");
    // Each corner is three floats, 12 bytes; dividing the remaining bytes avoids the overflow of
    // count * 12 for counts such as 0x40000000.
    if (count > w.remaining() / 12) return w.fail("bounding volume claims more corners than its chunk holds");
    float corners[7][3];
    for (std::uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            float v;
            if (!w.readF32(v)) return false;
            // Corners past the seventh are read to advance the position, then dropped.
            if (i < 7) corners[i][c] = v;
        }
    // Records after the corners are not used; they are walked so that a
    // chunk that does not hold them is noticed.
    std::uint32_t records;
    if (!w.readU32(records)) return false;
    for (std::uint32_t r = 0; r < records; ++r) {
        std::uint32_t values;
        // Each record is 16 bytes that are skipped, then a count of 4-byte values.
        if (!w.skip(3 * 4 + 4) || !w.readU32(values)) return false;
        if (values > w.remaining() / 4) return w.fail("bounding volume record claims more values than its chunk holds");
        if (!w.skip(std::size_t(values) * 4)) return false;
    }
    for (int c = 0; c < 3; ++c) {
        box.minimum[c] = corners[0][c];
        box.maximum[c] = corners[6][c];
        // For x from 2 to 6 this gives half extent 2 and centre 4.
        box.halfExtents[c] = (box.maximum[c] - box.minimum[c]) * 0.5f;
        box.centre[c] = (box.maximum[c] + box.minimum[c]) * 0.5f;
    }
    box.found = true;
    return true;
}

bool enterDetails(ChunkWalker& w, const ChunkHeader&, void* user) {
    // Nothing read: the walk goes on into the form's children.
    w.addHandler(kPlain, kBndv, readBoundingVolume, user);
    return true;
}

}  // namespace

bool readBoundsBox(const std::uint8_t* data, std::size_t size, BoundsBox& box, std::string* problem) {
    box = BoundsBox();
    // Kept apart from box so that a failed walk leaves the caller with the zero box set above
    // rather than a partly found one.
    BoundsBox found;
    ChunkWalker walker(data, size);
    walker.addHandler(kForm, kDtrm, enterDetails, &found);
    if (!walker.walk(0)) {
        if (problem) *problem = walker.problem();
        return false;
    }
    box = found;
    return true;
}

}  // namespace vl2probe
