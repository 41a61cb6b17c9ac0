// "polyFaces" data: the face records of a mesh's .fc attribute.
#include "scene/poly/mesh_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace host::scene {

namespace {

// Stores msg in err when the caller gave one and returns false, so each check can be written as
// return fail(...).
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

// Accepts only a whole base-10 integer that fits an int; an empty word, trailing characters, a
// long overflow (errno) or an out-of-range value gives false and leaves out untouched. Example:
// "12" gives 12, while "12x" and "3.0" give false.
bool intWord(const std::string& w, long& out) {
    if (w.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = v;
    return true;
}

bool isSectionWord(const std::string& w) { return w == "f" || w == "h" || w == "mu" || w == "mc" || w == "fc"; }

// Reads "n id0 ... id(n-1)" after a section word.
bool readList(const std::vector<std::string>& words, std::size_t& pos, const std::string& what, long minId,
              std::vector<int>& out, std::string* err) {
    long n = 0;
    if (pos >= words.size() || !intWord(words[pos], n) || n < 0)
        return fail(err, "polyFaces: " + what + " needs a count, got " +
                             (pos < words.size() ? "'" + words[pos] + "'" : std::string("nothing")));
    ++pos;
    // Counts the words, up to n, before a section word or the end, so a short list fails with its
    // real size instead of reading into the next section. Example: "3 4 5 f" gives avail 2 and
    // "declares 3 ids but holds 2".
    std::size_t avail = 0;
    while (pos + avail < words.size() && avail < std::size_t(n) && !isSectionWord(words[pos + avail])) ++avail;
    if (avail < std::size_t(n))
        return fail(err, "polyFaces: " + what + " declares " + std::to_string(n) + " ids but holds " +
                             std::to_string(avail));
    out.clear();
    out.reserve(std::size_t(n));
    // pos moves past each id as it is read, so on success it rests on the word after the list.
    for (long i = 0; i < n; ++i) {
        long v = 0;
        if (!intWord(words[pos], v)) return fail(err, "polyFaces: " + what + ": '" + words[pos] + "' is not an integer");
        if (v < minId) return fail(err, "polyFaces: " + what + ": id " + std::to_string(v) + " is out of range");
        out.push_back(int(v));
        ++pos;
    }
    return true;
}

}  // namespace

// Reads exactly one face at pos: "f" and its edge list, then any h, mu, mc and fc sections up to
// the next "f" or the end, leaving pos on that "f". out.faces is cleared first and holds the face
// only on success; a negative edgeCount skips the edge range check.
bool parsePolyFaces(const std::vector<std::string>& words, std::size_t& pos, int edgeCount, PolyFacesData& out,
                    std::string* err) {
    out.faces.clear();
    if (pos >= words.size() || words[pos] != "f")
        return fail(err, "polyFaces: expected 'f' to start a face, got " +
                             (pos < words.size() ? "'" + words[pos] + "'" : std::string("nothing")));
    ++pos;
    PolyFace face;
    // Edge ids may be negative: a negative reference is the bitwise complement of the edge index,
    // so the lower bound is INT_MIN rather than 0.
    if (!readList(words, pos, "face", INT_MIN, face.edges, err)) return false;
    if (face.edges.size() < 3)
        return fail(err, "polyFaces: a face needs at least 3 edges, got " + std::to_string(face.edges.size()));
    auto checkEdges = [&](const std::vector<int>& refs) {
        for (int r : refs) {
            // ~r turns a negative reference back into its edge index. Example: -1 names edge 0,
            // and -4 names edge 3.
            int e = r < 0 ? ~r : r;
            if (edgeCount >= 0 && e >= edgeCount)
                return fail(err, "polyFaces: face names edge " + std::to_string(e) + " but the mesh has " +
                                     std::to_string(edgeCount) + " edges");
        }
        return true;
    };
    if (!checkEdges(face.edges)) return false;
    while (pos < words.size() && words[pos] != "f") {
        const std::string w = words[pos++];
        if (w == "h") {
            std::vector<int> loop;
            if (!readList(words, pos, "hole", INT_MIN, loop, err) || !checkEdges(loop)) return false;
            face.holes.push_back(std::move(loop));
        } else if (w == "mu" || w == "mc") {
            long set = 0;
            // The set index must lie between 0 and 100000.
            if (pos >= words.size() || !intWord(words[pos], set) || set < 0 || set > 100000)
                return fail(err, "polyFaces: '" + w + "' needs a set index, got " +
                                     (pos < words.size() ? "'" + words[pos] + "'" : std::string("nothing")));
            ++pos;
            std::vector<int> ids;
            bool uv = w == "mu";
            // UV ids must be 0 or more, while colour ids may be -1.
            if (!readList(words, pos, uv ? "UV list" : "colour list", uv ? 0 : -1, ids, err)) return false;
            (uv ? face.uvs : face.colors).emplace_back(int(set), std::move(ids));
        } else if (w == "fc") {
            // Old per-face colour lists: read and dropped (colour sets replace them).
            std::vector<int> ids;
            if (!readList(words, pos, "face colour list", -1, ids, err)) return false;
        } else {
            // Any other word, including a stray number, ends the parse with an error.
            return fail(err, "polyFaces: unknown section '" + w + "'");
        }
    }
    out.faces.push_back(std::move(face));
    return true;
}

// Writes the face in the word order parsePolyFace reads: "f" and its edge list, then each hole, UV
// set and colour set, every list led by its size. Old fc lists are never written, since parsing
// drops them.
void formatPolyFace(const PolyFace& f, std::vector<std::string>& words) {
    auto list = [&](const std::vector<int>& ids) {
        words.push_back(std::to_string(ids.size()));
        for (int i : ids) words.push_back(std::to_string(i));
    };
    words.push_back("f");
    list(f.edges);
    for (const auto& h : f.holes) {
        words.push_back("h");
        list(h);
    }
    for (const auto& u : f.uvs) {
        words.push_back("mu");
        words.push_back(std::to_string(u.first));
        list(u.second);
    }
    for (const auto& c : f.colors) {
        words.push_back("mc");
        words.push_back(std::to_string(c.first));
        list(c.second);
    }
}

}  // namespace host::scene
