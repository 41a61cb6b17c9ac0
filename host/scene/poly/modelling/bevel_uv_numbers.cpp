// The numbers of the UVs on a bevel's new points, as the modelling
// application gives them: first those its bevelled edges' faces finish,
// in the order of the face (and corner) that uses each last; then the
// rest as the old faces and the vertices' faces first use them.
//
// Whether an edge face finishes a UV goes by where the UV sits in it. Its
// corners run: 0 and 1 at the end it was made from (0 on the face whose
// edge runs from that end, 1 on the other), 2 and 3 at the far end (2
// beside 1, 3 beside 0). Corners 0 and 2 lie where the face of their
// point leaves the old vertex, 1 and 3 where it arrives. A UV that only
// edge faces use is always theirs. Otherwise the edge faces finish it
// unless it only ever arrives, or it leaves at a corner 0 after its last
// arrival. On a face that keeps to the other side's UVs, a corner whose
// UV is borrowed counts as if on that side (leaving and arriving swap);
// another UV at the same point in another edge face counts as a use too.
#include "scene/poly/modelling/bevel_parts.h"

#include <algorithm>
#include <utility>

namespace host::scene::bevelling {

namespace {

using Place = std::pair<int, int>;  // output face, corner
const Place kNever{-1, -1};

// Role of corner i of an n-cornered edge face (see above).
int roleOf(int i, int n) { return i == 0 ? 0 : i == 1 ? 1 : i == n - 1 ? 3 : 2; }

struct Uses {
    Place lastOwn = kNever;         // the last edge-face corner with this UV
    Place lastIn = kNever, lastOut = kNever;
    int lastOutRole = -1;
    bool elsewhere = false;         // a face other than an edge face uses it
    void add(Place p, int role) {
        if (role == 1 || role == 3) {
            lastIn = std::max(lastIn, p);
        } else if (p > lastOut) {
            lastOut = p, lastOutRole = role;
        }
    }
    bool edgeFacesFinish() const {
        if (lastOwn == kNever) return false;
        if (!elsewhere || lastIn == kNever) return true;
        if (lastOut == kNever) return false;
        return !(lastOutRole == 0 && lastOut > lastIn);
    }
};

void numberSet(const Mesh& src, Mesh& out, const BevelFaces& bf, int s) {
    const int N = int(out.uvSet(s).u.size()), F = out.numFaces();
    const int firstNew = bf.firstNewVertex, endStrip = bf.firstStrip + bf.strips;
    auto isStrip = [&](int f) { return f >= bf.firstStrip && f < endStrip; };
    std::vector<char> fresh(static_cast<size_t>(N), 0);
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < out.faceCount(f); ++i) {
            const int id = out.uvId(s, out.faceOffset(f) + i);
            if (id >= 0 && out.faceVertex(f, i) >= firstNew) fresh[size_t(id)] = 1;
        }
    std::vector<Uses> uses(static_cast<size_t>(N));
    // Edge-face corners on each new point: (place, role, UV).
    struct AtPoint {
        Place at;
        int role, id;
    };
    std::vector<std::vector<AtPoint>> atPoint(static_cast<size_t>(std::max(0, out.numVertices() - firstNew)));
    for (int f = 0; f < F; ++f) {
        const int n = out.faceCount(f);
        for (int i = 0; i < n; ++i) {
            const int id = out.uvId(s, out.faceOffset(f) + i);
            if (id < 0 || !fresh[size_t(id)]) continue;
            Uses& u = uses[size_t(id)];
            if (!isStrip(f)) {
                u.elsewhere = true;
                continue;
            }
            int role = roleOf(i, n);
            // A corner whose UV is borrowed from the face across counts as on that side.
            const int own = (*bf.uvFace)[size_t(f)], c = (*bf.corners)[size_t(f)][size_t(i)];
            if (own >= 0 && c >= 0) {
                const int oc = src.findCorner(own, src.faceVertexList()[size_t(c)]);
                const bool same = src.faceHasUVs(s, (*bf.cornerFace)[size_t(c)]) && oc >= 0 && src.uvId(s, oc) == src.uvId(s, c);
                if (!same) role ^= 1;
            }
            u.lastOwn = {f, i};  // faces and corners come in order
            u.add({f, i}, role);
            const int p = out.faceVertex(f, i) - firstNew;
            if (p >= 0) atPoint[size_t(p)].push_back({{f, i}, roleOf(i, n), id});
        }
    }
    for (const auto& list : atPoint)
        for (const AtPoint& a : list)
            for (const AtPoint& b : list)
                if (a.id != b.id) uses[size_t(a.id)].add(b.at, b.role);

    std::vector<int> order;
    order.reserve(size_t(N));
    for (int id = 0; id < N; ++id)
        if (!fresh[size_t(id)]) order.push_back(id);
    std::vector<int> finished;
    for (int id = 0; id < N; ++id)
        if (fresh[size_t(id)] && uses[size_t(id)].edgeFacesFinish()) finished.push_back(id);
    std::sort(finished.begin(), finished.end(), [&](int a, int b) { return uses[size_t(a)].lastOwn < uses[size_t(b)].lastOwn; });
    std::vector<char> placed(static_cast<size_t>(N), 0);
    for (int id : order) placed[size_t(id)] = 1;
    for (int id : finished) order.push_back(id), placed[size_t(id)] = 1;
    // The rest as the other faces first use them, then any the edge faces alone hold.
    for (int pass = 0; pass < 2; ++pass)
        for (int f = 0; f < F; ++f) {
            if (pass == 0 && isStrip(f)) continue;
            for (int i = 0; i < out.faceCount(f); ++i) {
                const int id = out.uvId(s, out.faceOffset(f) + i);
                if (id >= 0 && !placed[size_t(id)]) placed[size_t(id)] = 1, order.push_back(id);
            }
        }
    for (int id = 0; id < N; ++id)
        if (!placed[size_t(id)]) order.push_back(id);
    bool same = true;
    for (int k = 0; k < N; ++k) same = same && order[size_t(k)] == k;
    if (!same) histeval::reorderUVs(out, s, order);
}

}  // namespace

void numberNewUVs(const Mesh& src, Mesh& out, const BevelFaces& bf) {
    for (int s = 0; s < out.numUVSets() && s < src.numUVSets(); ++s) numberSet(src, out, bf, s);
}

}  // namespace host::scene::bevelling
