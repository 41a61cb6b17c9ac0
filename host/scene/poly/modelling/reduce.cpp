// polyReduce: fewer vertices by collapsing edges, cheapest first, where the
// cost is the squared distance to the planes of the triangles around both
// ends (quadric error). The mesh is cut into triangles first (each face a
// fan from its first corner) and comes out as triangles.
// How many stay: termination 0 removes `percentage` of the vertices, 1
// keeps `vertexCount`, 2 keeps about `triangleCount` triangles. keepBorder
// keeps vertices on the mesh's border where they are; keepOriginalVertices
// moves no vertex (a collapse keeps one end's place). A collapse that
// would fold a triangle over or pinch the surface is skipped.
// keepHardEdge and keepMapBorder keep hard edges and the seams and borders
// of the current UV set as lines: a vertex on one such line only merges
// into its neighbour along it, and only where the line runs straight
// through it; a vertex where lines meet or end stays; a vertex off them may
// merge into one on them at that one's place. Vertices keep their order
// among those that stay; a corner that changes vertex takes the UV the kept
// vertex has on the same side of any seam. Hard edges stay hard. The
// vertices the host keeps and where it puts them follow its own measure,
// which cannot be matched: the node says so once. keepQuadsWeight is not
// followed (the result is triangles, chosen by error alone); a weight above
// 0 is named in a warning.
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <unordered_set>

namespace host::scene {

using namespace histeval;
using meshgeom::Vec3f;

namespace {

using Quadric = std::array<double, 10>;  // symmetric 4x4: a2 ab ac ad b2 bc bd c2 cd d2

void addPlane(Quadric& q, double a, double b, double c, double d, double w) {
    const double v[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
    for (int i = 0; i < 10; ++i) q[size_t(i)] += v[i] * w;
}

double errorAt(const Quadric& q, const Vec3& p) {
    return q[0] * p.x * p.x + 2 * q[1] * p.x * p.y + 2 * q[2] * p.x * p.z + 2 * q[3] * p.x + q[4] * p.y * p.y +
           2 * q[5] * p.y * p.z + 2 * q[6] * p.y + q[7] * p.z * p.z + 2 * q[8] * p.z + q[9];
}

// The point of least error, or false when the quadric has no single one.
bool bestPoint(const Quadric& q, Vec3& out) {
    const double a[3][3] = {{q[0], q[1], q[2]}, {q[1], q[4], q[5]}, {q[2], q[5], q[7]}};
    const double b[3] = {-q[3], -q[6], -q[8]};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    auto solve = [&](int col) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == col ? b[i] : a[i][j];
        return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
               det;
    };
    out = Vec3(solve(0), solve(1), solve(2));
    return true;
}

Vec3 cross(const Vec3& a, const Vec3& b) { return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }

struct Tri {
    std::array<int, 3> v;
    std::array<int, 3> uv;  // UV id of each corner in the current set, -1 unmapped
    bool dead = false;
};

uint64_t edgeKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

struct Reducer {
    std::vector<Vec3> pts;
    std::vector<Tri> tris;
    std::vector<std::vector<int>> around;  // triangles at each vertex
    std::vector<Quadric> q;
    std::vector<char> locked, dead;
    std::vector<int> stamp;
    bool keepOriginal = false;  // a collapse goes to one of its ends, never a new point
    // Hard edges (kept up to date for the output's smoothing) and UV seams,
    // by their ends' numbers; each kept as a line when its option is on.
    std::unordered_set<uint64_t> hard, seam;
    bool keepHard = false, keepSeam = false;

    // a stays (its number; at its place unless a new point), b goes.
    struct Candidate {
        double cost;
        int a, b, sa, sb;
        Vec3 at;
        bool fresh = false;  // planned again once already
        bool operator<(const Candidate& o) const { return cost > o.cost; }
    };
    std::priority_queue<Candidate> heap;

    enum Kind { Free, Line, Fixed };
    Kind kind(int v, std::vector<int>& line) const {
        line.clear();
        if (locked[size_t(v)]) return Fixed;
        if (!keepHard && !keepSeam) return Free;
        size_t h = 0, s = 0;
        for (int w : neighbours(v)) {
            const bool isHard = keepHard && hard.count(edgeKey(v, w)), isSeam = keepSeam && seam.count(edgeKey(v, w));
            h += isHard;
            s += isSeam;
            if (isHard || isSeam) line.push_back(w);
        }
        if (line.empty()) return Free;
        // A line goes through: each kind of kept edge it is on runs on along both of them.
        return line.size() == 2 && (h == 0 || h == 2) && (s == 0 || s == 2) ? Line : Fixed;
    }
    bool kept(int a, int b) const {
        return (keepHard && hard.count(edgeKey(a, b))) || (keepSeam && seam.count(edgeKey(a, b)));
    }
    // Whether v lies on the straight segment between its two line neighbours.
    bool straight(int v, const std::vector<int>& line) const {
        const Vec3 p = pts[size_t(line[0])], d = pts[size_t(line[1])] - p, x = pts[size_t(v)] - p;
        const double len2 = d.dot(d);
        if (!(len2 > 0)) return false;
        const double t = x.dot(d) / len2;
        const Vec3 off = x - d * t;
        return t > 0 && t < 1 && off.dot(off) <= 1e-10 * len2;
    }

    Vec3 normal(const Tri& t, int moved, const Vec3& to) const {
        auto p = [&](int i) { return t.v[size_t(i)] == moved ? to : pts[size_t(t.v[size_t(i)])]; };
        return cross(p(1) - p(0), p(2) - p(0));
    }

    // Which end of a-b stays and where, or false when the kept ends and
    // lines allow no collapse of it.
    bool plan(int a, int b, Candidate& c) const {
        std::vector<int> la, lb;
        const Kind ka = kind(a, la), kb = kind(b, lb);
        Quadric s = q[size_t(a)];
        for (int i = 0; i < 10; ++i) s[size_t(i)] += q[size_t(b)][size_t(i)];
        int keep = std::min(a, b), go = std::max(a, b);
        Vec3 at;
        if (ka == Free && kb == Free) {
            if (keepOriginal) at = errorAt(s, pts[size_t(a)]) <= errorAt(s, pts[size_t(b)]) ? pts[size_t(a)] : pts[size_t(b)];
            else if (!bestPoint(s, at)) {
                at = (pts[size_t(a)] + pts[size_t(b)]) * 0.5;
                for (const Vec3& e : {pts[size_t(a)], pts[size_t(b)]})
                    if (errorAt(s, e) < errorAt(s, at)) at = e;
            }
        } else {
            if (ka == Free || kb == Free) {
                // The free end joins the other where it is.
                keep = ka == Free ? b : a;
            } else {
                // Along a kept line only, and only where the one going
                // leaves the line's shape as it was.
                if (!kept(a, b)) return false;
                const bool aMay = ka == Line && straight(a, la), bMay = kb == Line && straight(b, lb);
                if (!aMay && !bMay) return false;
                if (aMay != bMay) keep = aMay ? b : a;
            }
            go = keep == a ? b : a;
            at = pts[size_t(keep)];
        }
        c = Candidate{std::max(0.0, errorAt(s, at)), keep, go, stamp[size_t(keep)], stamp[size_t(go)], at};
        return true;
    }

    void push(int a, int b) {
        Candidate c;
        if (plan(a, b, c)) heap.push(c);
    }

    std::vector<int> neighbours(int v) const {
        std::vector<int> out;
        for (int t : around[size_t(v)])
            for (int w : tris[size_t(t)].v)
                if (w != v) out.push_back(w);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Whether a and b may become one vertex at `to`.
    bool allowed(int a, int b, const Vec3& to) const {
        // Only the triangles on the edge may lose both ends' other
        // neighbours: more shared neighbours would pinch the surface.
        std::vector<int> na = neighbours(a), nb = neighbours(b), both;
        std::set_intersection(na.begin(), na.end(), nb.begin(), nb.end(), std::back_inserter(both));
        int onEdge = 0;
        for (int t : around[size_t(a)]) {
            const Tri& tr = tris[size_t(t)];
            if (std::find(tr.v.begin(), tr.v.end(), b) != tr.v.end()) ++onEdge;
        }
        if (int(both.size()) != onEdge || onEdge == 0) return false;
        for (int v : {a, b})
            for (int t : around[size_t(v)]) {
                const Tri& tr = tris[size_t(t)];
                if (std::find(tr.v.begin(), tr.v.end(), v == a ? b : a) != tr.v.end()) continue;
                Vec3 before = normal(tr, -1, to), after = normal(tr, v, to);
                if (after.dot(before) <= 0) return false;
            }
        return true;
    }

    void collapse(int a, int b, const Vec3& to) {
        // Corners moving from b to a take the UV a has on their side: the
        // one a has in the triangles on the edge that share b's UV there.
        std::vector<std::pair<int, int>> uvFromTo;
        for (int t : around[size_t(b)]) {
            const Tri& tr = tris[size_t(t)];
            auto ia = std::find(tr.v.begin(), tr.v.end(), a);
            if (tr.dead || ia == tr.v.end()) continue;
            auto ib = std::find(tr.v.begin(), tr.v.end(), b);
            uvFromTo.emplace_back(tr.uv[size_t(ib - tr.v.begin())], tr.uv[size_t(ia - tr.v.begin())]);
        }
        for (int t : around[size_t(b)]) {
            Tri& tr = tris[size_t(t)];
            if (tr.dead || std::find(tr.v.begin(), tr.v.end(), a) != tr.v.end()) continue;
            const size_t ib = size_t(std::find(tr.v.begin(), tr.v.end(), b) - tr.v.begin());
            for (const auto& [from, uvTo] : uvFromTo)
                if (from == tr.uv[ib]) {
                    tr.uv[ib] = uvTo;
                    break;
                }
        }
        // b's hard and seam edges become a's.
        const std::vector<int> aroundB = neighbours(b);
        for (auto* edges : {&hard, &seam})
            for (int w : aroundB)
                if (edges->erase(edgeKey(b, w)) && w != a) edges->insert(edgeKey(a, w));
        pts[size_t(a)] = to;
        for (int i = 0; i < 10; ++i) q[size_t(a)][size_t(i)] += q[size_t(b)][size_t(i)];
        for (int t : around[size_t(b)]) {
            Tri& tr = tris[size_t(t)];
            if (tr.dead) continue;
            if (std::find(tr.v.begin(), tr.v.end(), a) != tr.v.end()) {
                tr.dead = true;
                continue;
            }
            for (int& v : tr.v)
                if (v == b) v = a;
            around[size_t(a)].push_back(t);
        }
        dead[size_t(b)] = 1;
        around[size_t(b)].clear();
        auto& at = around[size_t(a)];
        at.erase(std::remove_if(at.begin(), at.end(), [&](int t) { return tris[size_t(t)].dead; }), at.end());
        ++stamp[size_t(a)];
        ++stamp[size_t(b)];
        locked[size_t(a)] = locked[size_t(a)] || locked[size_t(b)];
        for (int w : neighbours(a)) push(a, w);
    }
};

bool reduce(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    Reducer r;
    for (const Vec3f& p : m.points()) r.pts.push_back(p.d());
    const size_t nv = r.pts.size();
    r.around.resize(nv);
    r.q.assign(nv, Quadric{});
    r.locked.assign(nv, 0);
    r.dead.assign(nv, 0);
    r.stamp.assign(nv, 0);
    r.keepOriginal = num(n, "keepOriginalVertices") != 0;
    r.keepHard = num(n, "keepHardEdge") != 0;
    r.keepSeam = num(n, "keepMapBorder") != 0;
    if (num(n, "keepQuadsWeight") > 0)
        warnOnce(n, n.name + " (polyReduce): keepQuadsWeight is not followed; collapses are chosen by error alone");
    if (num(n, "useVirtualSymmetry") != 0)
        warnOnce(n, n.name + " (polyReduce): virtual symmetry is not followed; each side is reduced on its own");
    if (num(n, "triangulate") == 0)
        warnOnce(n, n.name + " (polyReduce): the result is triangles even with triangulate off");
    const int set = m.numUVSets() > 0 ? m.currentUVSet() : -1;
    const bool mappedSet = set >= 0 && set < m.numUVSets();
    auto uvAt = [&](int f, int i) {
        if (!mappedSet || !m.faceHasUVs(set, f)) return -1;
        return m.uvId(set, m.faceOffset(f) + i);
    };
    for (int f = 0; f < m.numFaces(); ++f) {
        if (m.faceHasHoles(f)) {
            err = "face " + std::to_string(f) + " has holes";
            return false;
        }
        for (int i = 1; i + 1 < m.faceCount(f); ++i) {
            Tri t;
            t.v = {m.faceVertex(f, 0), m.faceVertex(f, i), m.faceVertex(f, i + 1)};
            t.uv = {uvAt(f, 0), uvAt(f, i), uvAt(f, i + 1)};
            r.tris.push_back(t);
        }
    }
    for (const MeshEdge& e : m.edges())
        if (!e.smooth) r.hard.insert(edgeKey(e.v0, e.v1));
    if (r.keepSeam && mappedSet) {
        // A seam: an edge whose faces differ in mapping or in the UVs at
        // either end, or a mapped face's open edge.
        std::vector<std::array<int, 3>> sides;  // edge, UV at its first end, at its second
        for (int f = 0; f < m.numFaces(); ++f)
            for (int i = 0; i < m.faceCount(f); ++i) {
                const int e = m.faceEdge(f, i), j = m.nextCorner(f, i);
                const bool forward = m.faceVertex(f, i) == m.edge(e).v0;
                sides.push_back({e, uvAt(f, forward ? i : j), uvAt(f, forward ? j : i)});
            }
        std::sort(sides.begin(), sides.end());
        for (size_t i = 0; i < sides.size();) {
            size_t j = i + 1;
            while (j < sides.size() && sides[j][0] == sides[i][0]) ++j;
            const bool open = j - i == 1 && sides[i][1] >= 0;
            if (open || sides[j - 1][1] != sides[i][1] || sides[j - 1][2] != sides[i][2])
                r.seam.insert(edgeKey(m.edge(sides[i][0]).v0, m.edge(sides[i][0]).v1));
            i = j;
        }
    }
    // Quadrics from the triangles' planes, weighted by area; border
    // vertices found by edges one triangle uses.
    std::vector<std::pair<int, int>> halfEdges;
    for (size_t t = 0; t < r.tris.size(); ++t) {
        const Tri& tr = r.tris[t];
        Vec3 nrm = cross(r.pts[size_t(tr.v[1])] - r.pts[size_t(tr.v[0])], r.pts[size_t(tr.v[2])] - r.pts[size_t(tr.v[0])]);
        double len = nrm.length();
        for (int k = 0; k < 3; ++k) {
            r.around[size_t(tr.v[size_t(k)])].push_back(int(t));
            int a = tr.v[size_t(k)], b = tr.v[size_t((k + 1) % 3)];
            halfEdges.emplace_back(std::min(a, b), std::max(a, b));
        }
        if (len <= 0) continue;
        Vec3 u = nrm * (1 / len);
        double d = -u.dot(r.pts[size_t(tr.v[0])]);
        for (int v : tr.v) addPlane(r.q[size_t(v)], u.x, u.y, u.z, d, len / 2);
    }
    std::vector<std::pair<int, int>> sorted = halfEdges;
    std::sort(sorted.begin(), sorted.end());
    const bool keepBorder = num(n, "keepBorder") != 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        if (j - i == 1) {
            const int a = sorted[i].first, b = sorted[i].second;
            if (keepBorder) {
                r.locked[size_t(a)] = r.locked[size_t(b)] = 1;
            } else {
                // A heavy plane through the border edge, upright to its
                // triangle, keeps the outline from creeping in.
                const Tri& tr = r.tris[(size_t(std::find(halfEdges.begin(), halfEdges.end(), sorted[i]) - halfEdges.begin())) / 3];
                Vec3 fn = cross(r.pts[size_t(tr.v[1])] - r.pts[size_t(tr.v[0])], r.pts[size_t(tr.v[2])] - r.pts[size_t(tr.v[0])]);
                Vec3 e = r.pts[size_t(b)] - r.pts[size_t(a)];
                Vec3 up = cross(e, fn);
                double len = up.length();
                if (len > 0) {
                    up = up * (1 / len);
                    double d = -up.dot(r.pts[size_t(a)]);
                    for (int v : {a, b}) addPlane(r.q[size_t(v)], up.x, up.y, up.z, d, 1000 * e.dot(e));
                }
            }
        }
        i = j;
    }
    // How many vertices stay.
    size_t target = nv;
    switch (int(num(n, "termination"))) {
    case 1: target = size_t(std::clamp(num(n, "vertexCount"), 0.0, double(nv))); break;
    case 2: {
        // Collapsing an inner edge takes two triangles and one vertex.
        double drop = (double(r.tris.size()) - std::max(0.0, num(n, "triangleCount"))) / 2;
        target = drop > 0 ? nv - std::min(nv, size_t(drop)) : nv;
        break;
    }
    default: {
        const double pc = num(n, "percentage");
        target = size_t(std::lround(double(nv) * (1 - (std::isfinite(pc) ? std::clamp(pc, 0.0, 100.0) : 0.0) / 100)));
    }
    }
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i] != sorted[i - 1]) r.push(sorted[i].first, sorted[i].second);
    size_t live = nv;
    while (live > target && !r.heap.empty()) {
        Reducer::Candidate c = r.heap.top();
        r.heap.pop();
        if (r.dead[size_t(c.a)] || r.dead[size_t(c.b)] || r.stamp[size_t(c.a)] != c.sa || r.stamp[size_t(c.b)] != c.sb)
            continue;
        // Lines nearby may have changed since it was queued: plan again and
        // queue the new plan when it differs. Without kept lines the plan
        // depends only on the two ends, which the stamps show unchanged.
        Reducer::Candidate now = c;
        if ((r.keepHard || r.keepSeam) && !r.plan(c.a, c.b, now)) continue;
        if (!c.fresh && (now.a != c.a || now.at.x != c.at.x || now.at.y != c.at.y || now.at.z != c.at.z)) {
            now.fresh = true;
            r.heap.push(now);
            continue;
        }
        if (!r.allowed(now.a, now.b, now.at)) continue;
        r.collapse(now.a, now.b, now.at);
        --live;
    }
    // Kept lines can hold a whole mesh (one whose edges are all hard, say):
    // say so rather than hand back less reduction than was asked for.
    if (live > target)
        warnOnce(n, n.name + " (polyReduce): stopped at " + std::to_string(live) + " vertices, not " +
                        std::to_string(target) +
                        ": no further collapse keeps the border, hard edges and UV borders it is asked to keep "
                        "(keepBorder, keepHardEdge, keepMapBorder) and the surface unfolded");
    // The mesh again: live vertices in their order, live triangles in theirs.
    std::vector<int> number(nv, -1);
    std::vector<Vec3f> pts;
    for (size_t v = 0; v < nv; ++v)
        if (!r.dead[v] && !r.around[v].empty()) {
            number[v] = int(pts.size());
            pts.emplace_back(r.pts[v]);
        }
    std::vector<int> counts, connects, uvCounts, uvIds;
    for (const Tri& t : r.tris) {
        if (t.dead) continue;
        counts.push_back(3);
        for (int v : t.v) connects.push_back(number[size_t(v)]);
        const bool mapped = mappedSet && std::find(t.uv.begin(), t.uv.end(), -1) == t.uv.end();
        uvCounts.push_back(mapped ? 3 : 0);
        if (mapped) uvIds.insert(uvIds.end(), t.uv.begin(), t.uv.end());
    }
    if (!out.create(pts, counts, connects, true, &err)) return false;
    std::vector<int> original;
    for (size_t v = 0; v < nv; ++v)
        if (number[v] >= 0) original.push_back(int(v));
    for (int e = 0; e < out.numEdges(); ++e)
        if (r.hard.count(edgeKey(original[size_t(out.edge(e).v0)], original[size_t(out.edge(e).v1)]))) out.setEdgeSmooth(e, false);
    if (mappedSet && out.numUVSets() > 0) {
        out.renameUVSet(0, m.uvSet(set).name);
        if (!out.setUVs(0, m.uvSet(set).u, m.uvSet(set).v) || !out.assignUVs(0, uvCounts, uvIds, &err)) return false;
    }
    out.setNormalMethod(m.normalMethod());
    warnOnce(n, n.name + " (polyReduce): which vertices stay and where they go follow this host's error measure; "
                         "the modelling application's choice cannot be matched, counts and shape can");
    return true;
}

}  // namespace

void installReduceTypes(Scene& s) {
    type(s, "polyReduce", "polyModifier", MFn::kPolyModifier, 0x50524455,
         [](Node& n, const Plug& p) {
             return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return reduce(n, m, r, e); });
         },
         {makeEnum("termination", "trm", {{"Percentage", 0}, {"Vertices", 1}, {"Triangles", 2}}, 0),
          dbl("percentage", "p", 0), lng("vertexCount", "vct", 0), lng("triangleCount", "tct", 0),
          boolean("keepBorder", "kb", true), boolean("keepMapBorder", "kmb", true), boolean("keepHardEdge", "khe", true),
          boolean("keepOriginalVertices", "kev"), dbl("keepQuadsWeight", "kqw", 0), boolean("triangulate", "tr", true),
          lng("version", "ver", 1), boolean("cachingReduce", "cr"), boolean("useVirtualSymmetry", "uvs")});
}

}  // namespace host::scene
