// The components a modelling node is asked to work on.
#include "scene/poly/modelling/modelling.h"

#include <cstdio>
#include <unordered_map>

namespace host::scene::modelling {

// Returns the indices of kind `kind` from the node's inputComponents for a mesh of `count`
// elements. With no plug or no component list the result is empty. `outside`, when given, is
// cleared first, so an empty string means nothing was left out.
std::vector<int> listed(Node& n, const char* kind, int count, std::string* outside) {
    std::vector<int> out;
    if (outside) outside->clear();
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list) return out;
    out = list->indices(kind, count);
    // What lies past the mesh's size, counted from the ranges: a hostile
    // "e[0:50000000]" on a small mesh is not expanded.
    int first = -1;
    // The count is only asked for when a caller wants the message; `first` is filled in for it.
    const long long bad = outside ? list->countPast(kind, count, &first) : 0;
    if (bad > 0 && outside)
        *outside = std::to_string(bad) + " of its " + kind + " components (first " + kind + "[" + std::to_string(first) +
                   "]) are past the end of the mesh (" + std::to_string(count) + "); they are left out";
    return out;
}

// Same as listed, but a non-empty message is passed to warnOnce, prefixed with the node's name and
// type.
std::vector<int> listedOrWarn(Node& n, const char* kind, int count) {
    std::string outside;
    std::vector<int> out = listed(n, kind, count, &outside);
    if (!outside.empty()) polyeval::warnOnce(n, n.name + " (" + n.typeName() + "): " + outside);
    return out;
}

// Counts are doubles so a product such as divisions times sides cannot overflow before the check.
// For example, 20000 against a limit of 10000 returns false with err ending "would make 20000 new
// faces, more than the 10000 one node may add".
bool newElementsFit(double count, const char* what, const std::string& cause, std::string& err, double limit) {
    if (count <= limit) return true;
    char made[32], most[32];
    std::snprintf(made, sizeof made, "%.0f", count);
    std::snprintf(most, sizeof most, "%.0f", limit);
    err = cause + " would make " + made + " new " + what + ", more than the " + most + " one node may add";
    return false;
}

void uvsFromCorners(Mesh& r, int first, const std::vector<std::vector<CornerBlend>>& src) {
    for (int s = 0; s < r.numUVSets(); ++s) {
        std::vector<float> U = r.uvSet(s).u, V = r.uvSet(s).v;
        std::unordered_map<int, std::vector<int>> made;  // vertex -> new UVs there
        std::vector<std::pair<int, int>> ids;            // (face-vertex, UV id)
        for (size_t k = 0; k < src.size(); ++k) {
            const int f = first + int(k);
            // src[k] belongs to face first+k, one blend per corner; a face whose blend count
            // differs from its corners, or whose sources lack a UV in this set, keeps what it had.
            if (f >= r.numFaces() || int(src[k].size()) != r.faceCount(f)) continue;
            bool all = true;
            for (const CornerBlend& c : src[k])
                for (auto [fv, w] : c) all = all && fv >= 0 && r.uvId(s, fv) >= 0;
            if (!all) continue;
            for (int i = 0; i < r.faceCount(f); ++i) {
                const CornerBlend& c = src[k][size_t(i)];
                // A single source at weight 1 reuses that UV id instead of adding one.
                if (c.size() == 1 && c[0].second == 1) {
                    ids.emplace_back(r.faceOffset(f) + i, r.uvId(s, c[0].first));
                    continue;
                }
                double u = 0, v = 0;
                for (auto [fv, w] : c) u += w * U[size_t(r.uvId(s, fv))], v += w * V[size_t(r.uvId(s, fv))];
                ids.emplace_back(r.faceOffset(f) + i, uvOnVertex(made[r.faceVertex(f, i)], U, V, u, v));
            }
        }
        r.setUVs(s, std::move(U), std::move(V));
        for (auto [fv, id] : ids) r.setCornerUV(s, fv, id);
    }
}

// Returns the corner at vertex v on the first face beside edge e that is not f. It returns -1 for
// a negative edge or when no such face exists.
int cornerAcross(const Mesh& r, int e, int f, int v) {
    if (e < 0) return -1;
    for (int g : r.edgeFaces(e))
        if (g != f) return r.findCorner(g, v);
    return -1;
}

}  // namespace host::scene::modelling
