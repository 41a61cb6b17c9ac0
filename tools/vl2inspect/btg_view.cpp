/*
 * Reads a background (.btg) file from memory into a BtgSummary: a fixed header, then fixed-size
 * vertex records, variable-length extra records, fixed-size triangles and, from one version on, a
 * trailing rotation. Every count is checked against the file size before it is used. A record that
 * would run past the end, or a vertex position that is not finite, stops the read at once, while
 * bad triangle corners and an empty grid are only noted. inspectBtgFile loads the whole file,
 * prints each problem to err and then writes one of three forms (a check line, JSON or text). It
 * returns the ok or bad-file exit code.
 */
#include "btg_view.h"

#include "inspect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vl2::inspect {
namespace {

// Little-endian whatever the host order is, since the bytes are assembled one by one.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// The low word comes first, and memcpy moves the 64 bits into the double unchanged.
double f64(const std::uint8_t* p) {
    const std::uint64_t bits = u32(p) | std::uint64_t(u32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The first vertex sets both ends of the range. For values 5, 2, 9 the range ends as 2..9.
void widen(BtgRange& r, std::int64_t v, bool first) {
    if (first || v < r.min) r.min = v;
    if (first || v > r.max) r.max = v;
}

std::string range(const BtgRange& r) { return std::to_string(r.min) + ".." + std::to_string(r.max); }

}  // namespace

// The last four characters are compared in lower case, so "sky.BTG" matches, and names shorter
// than four characters never do.
bool isBtgName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".btg";
}

BtgSummary readBtg(const std::uint8_t* data, std::size_t size) {
    BtgSummary s;
    s.fileSize = size;
    // Header fields are read at fixed offsets up to 84, so a shorter file cannot be read at all.
    if (size < 84) {
        s.problems.push_back("file of " + std::to_string(size) + " bytes is shorter than the 84-byte header");
        return s;
    }
    s.version = u32(data);
    s.vertexCount = u32(data + 4);
    s.extraCount = u32(data + 8);
    s.triangleCount = u32(data + 12);
    s.columns = std::int32_t(u32(data + 28));
    s.rows = std::int32_t(u32(data + 32));
    for (int i = 0; i < 3; ++i) s.background[i] = std::int32_t(u32(data + 48 + 4 * i));

    // Offsets are 64-bit, so a count of up to 2^32-1 records times 40 bytes cannot overflow. For
    // example, 3 vertices end at 84 + 120 = 204.
    std::uint64_t at = 84;
    const std::uint64_t vertexEnd = at + std::uint64_t(s.vertexCount) * 40;
    if (vertexEnd > size) {
        s.problems.push_back(std::to_string(s.vertexCount) + " vertices end at byte " + std::to_string(vertexEnd) +
                             ", past the end of the file");
        return s;
    }
    for (std::uint32_t i = 0; i < s.vertexCount; ++i, at += 40) {
        const std::uint8_t* v = data + at;
        const bool first = i == 0;
        // Each 40-byte vertex has two doubles at +4 and +12, four signed colour words from +20 to
        // +32, and an unsigned brightness word at +36.
        const double c = f64(v + 4), r = f64(v + 12);
        if (!std::isfinite(c) || !std::isfinite(r)) {
            s.problems.push_back("vertex " + std::to_string(i) + " has a grid position that is not a finite number");
            return s;
        }
        s.columnMin = first ? c : std::min(s.columnMin, c);
        s.columnMax = first ? c : std::max(s.columnMax, c);
        s.rowMin = first ? r : std::min(s.rowMin, r);
        s.rowMax = first ? r : std::max(s.rowMax, r);
        widen(s.red, std::int32_t(u32(v + 20)), first);
        widen(s.green, std::int32_t(u32(v + 24)), first);
        widen(s.blue, std::int32_t(u32(v + 28)), first);
        widen(s.alpha, std::int32_t(u32(v + 32)), first);
        widen(s.brightness, u32(v + 36), first);
    }
    // Each extra record has a 40-byte head whose word at +36 gives the bytes that follow. A record
    // with 10 there takes 50 bytes. The head is checked first so that the length word itself is in
    // range.
    for (std::uint32_t i = 0; i < s.extraCount; ++i) {
        if (at + 40 > size) {
            s.problems.push_back("extra record " + std::to_string(i) + " at byte " + std::to_string(at) +
                                 " runs past the end of the file");
            return s;
        }
        const std::uint64_t length = 40 + std::uint64_t(u32(data + at + 36));
        if (at + length > size) {
            s.problems.push_back("extra record " + std::to_string(i) + " at byte " + std::to_string(at) + " is " +
                                 std::to_string(length) + " bytes long, past the end of the file");
            return s;
        }
        s.extraBytes += length;
        at += length;
    }
    const std::uint64_t triangleEnd = at + std::uint64_t(s.triangleCount) * 16;
    if (triangleEnd > size) {
        s.problems.push_back(std::to_string(s.triangleCount) + " triangles end at byte " + std::to_string(triangleEnd) +
                             ", past the end of the file");
        return s;
    }
    std::uint64_t outOfRange = 0;
    // Each 16-byte triangle has its three corner indexes at +4, +8 and +12. Out-of-range corners
    // are only counted, so reading goes on.
    for (std::uint32_t i = 0; i < s.triangleCount; ++i, at += 16)
        for (int k = 1; k <= 3; ++k) {
            const std::uint32_t index = u32(data + at + 4 * std::uint64_t(k));
            s.largestIndex = std::max(s.largestIndex, index);
            if (index >= s.vertexCount) ++outOfRange;
        }
    if (outOfRange) s.problems.push_back(std::to_string(outOfRange) + " triangle corner(s) name missing vertices");
    // From version 2048 on, a 4-byte float follows the triangles.
    s.hasRotation = s.version >= 2048;
    if (s.hasRotation) {
        if (at + 4 > size) {
            s.problems.push_back("the rotation after the triangles is missing");
            return s;
        }
        std::uint32_t bits = u32(data + at);
        std::memcpy(&s.rotation, &bits, 4);
        at += 4;
    }
    // This is noted only when there are vertices to place, and it does not stop the read.
    if (s.vertexCount > 0 && (s.columns <= 0 || s.rows <= 0))
        s.problems.push_back("the vertex grid " + std::to_string(s.columns) + " x " + std::to_string(s.rows) +
                             " is empty");
    // Bytes after this point are not read and not reported as a problem; the text view shows them
    // as used against total.
    s.usedSize = at;
    return s;
}

int inspectBtgFile(const std::string& path, const InspectOptions& opts, std::ostream& out, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "vl2inspect: cannot open " << path << "\n";
        return kExitBadFile;
    }
    // The whole file is read into memory, because readBtg works on one contiguous buffer.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const BtgSummary s = readBtg(bytes.data(), bytes.size());
    for (const std::string& p : s.problems) err << "vl2inspect: " << path << ": " << p << "\n";
    // In check mode the problems are already on err, and the ok line appears only when there are
    // none.
    if (opts.check) {
        if (s.ok())
            out << path << ": ok, background version " << s.version << ", " << s.vertexCount << " vertices, "
                << s.triangleCount << " triangles, " << s.fileSize << " byte(s)\n";
        return s.ok() ? kExitOk : kExitBadFile;
    }
    if (opts.json) {
        out << "{\"type\": \"background\", \"version\": " << s.version << ", \"vertices\": " << s.vertexCount
            << ", \"extraRecords\": " << s.extraCount << ", \"triangles\": " << s.triangleCount
            << ", \"columns\": " << s.columns << ", \"rows\": " << s.rows << ", \"background\": [" << s.background[0]
            << ", " << s.background[1] << ", " << s.background[2] << "]";
        // The ranges are printed only when there were vertices and the read passed every check, so
        // half-filled ranges never appear.
        if (s.vertexCount > 0 && s.ok()) {
            auto r = [](const BtgRange& x) { return "[" + std::to_string(x.min) + ", " + std::to_string(x.max) + "]"; };
            out << ", \"red\": " << r(s.red) << ", \"green\": " << r(s.green) << ", \"blue\": " << r(s.blue)
                << ", \"alpha\": " << r(s.alpha) << ", \"brightness\": " << r(s.brightness);
        }
        if (s.hasRotation && s.ok()) out << ", \"rotation\": " << s.rotation;
        out << ", \"ok\": " << (s.ok() ? "true" : "false") << "}\n";
        return s.ok() ? kExitOk : kExitBadFile;
    }
    out << "background " << path << "\n";
    out << "  version " << s.version << (s.version >= 2048 ? " (with rotation)" : " (no rotation)") << "\n";
    out << "  vertices " << s.vertexCount << ", extra records " << s.extraCount << ", triangles " << s.triangleCount
        << "\n";
    out << "  grid " << s.columns << " x " << s.rows << ", background colour " << s.background[0] << " "
        << s.background[1] << " " << s.background[2] << "\n";
    if (s.ok()) {
        if (s.vertexCount > 0) {
            out << "  colour range: red " << range(s.red) << ", green " << range(s.green) << ", blue "
                << range(s.blue) << ", alpha " << range(s.alpha) << ", brightness " << range(s.brightness) << "\n";
            out << "  grid positions: columns " << s.columnMin << ".." << s.columnMax << ", rows " << s.rowMin
                << ".." << s.rowMax << "\n";
        }
        if (s.extraCount > 0) out << "  extra records: " << s.extraBytes << " bytes\n";
        if (s.hasRotation) out << "  rotation " << s.rotation << " degrees\n";
        out << "  " << s.usedSize << " of " << s.fileSize << " bytes used\n";
    }
    return s.ok() ? kExitOk : kExitBadFile;
}

}  // namespace vl2::inspect
