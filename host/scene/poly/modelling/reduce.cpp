// polyReduce: fewer vertices by collapsing edges, cheapest first, where the
// cost is the squared distance to the planes of the triangles around both
// ends (quadric error). The mesh is cut into triangles first (each face a
// fan from its first corner) and comes out as triangles.
// How many stay: termination 0 removes `percentage` of the vertices, 1
// keeps `vertexCount`, 2 keeps about `triangleCount` triangles. keepBorder
// keeps vertices on the mesh's border where they are; keepOriginalVertices
// moves no vertex (a collapse keeps one end's place). A collapse that
// would fold a triangle over or pinch the surface is skipped. Vertices
// keep their order among those that stay; each triangle keeps the UVs of
// its corners (current UV set). The vertices the host keeps and where it
// puts them follow its own measure, which cannot be matched: the node says
// so once.
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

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
    std::array<int, 3> fv;  // face-vertex of each corner in the input (its UVs)
    bool dead = false;
};

struct Reducer {
    std::vector<Vec3> pts;
    std::vector<Tri> tris;
    std::vector<std::vector<int>> around;  // triangles at each vertex
    std::vector<Quadric> q;
    std::vector<char> locked, dead;
    std::vector<int> stamp;
    bool keepOriginal = false;  // a collapse goes to one of its ends, never a new point

    struct Candidate {
        double cost;
        int a, b, sa, sb;
        Vec3 at;
        bool operator<(const Candidate& o) const { return cost > o.cost; }
    };
    std::priority_queue<Candidate> heap;

    Vec3 normal(const Tri& t, int moved, const Vec3& to) const {
        auto p = [&](int i) { return t.v[size_t(i)] == moved ? to : pts[size_t(t.v[size_t(i)])]; };
        return cross(p(1) - p(0), p(2) - p(0));
    }

    void push(int a, int b) {
        if (locked[size_t(a)] && locked[size_t(b)]) return;
        Quadric s = q[size_t(a)];
        for (int i = 0; i < 10; ++i) s[size_t(i)] += q[size_t(b)][size_t(i)];
        Vec3 at;
        if (locked[size_t(a)]) at = pts[size_t(a)];
        else if (locked[size_t(b)]) at = pts[size_t(b)];
        else if (keepOriginal) at = errorAt(s, pts[size_t(a)]) <= errorAt(s, pts[size_t(b)]) ? pts[size_t(a)] : pts[size_t(b)];
        else if (!bestPoint(s, at)) {
            Vec3 mid = (pts[size_t(a)] + pts[size_t(b)]) * 0.5;
            at = mid;
            for (const Vec3& c : {pts[size_t(a)], pts[size_t(b)]})
                if (errorAt(s, c) < errorAt(s, at)) at = c;
        }
        heap.push(Candidate{std::max(0.0, errorAt(s, at)), a, b, stamp[size_t(a)], stamp[size_t(b)], at});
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
    if (num(n, "useVirtualSymmetry") != 0)
        warnOnce(n, n.name + " (polyReduce): virtual symmetry is not followed; each side is reduced on its own");
    if (num(n, "triangulate") == 0)
        warnOnce(n, n.name + " (polyReduce): the result is triangles even with triangulate off");
    for (int f = 0; f < m.numFaces(); ++f) {
        if (m.faceHasHoles(f)) {
            err = "face " + std::to_string(f) + " has holes";
            return false;
        }
        for (int i = 1; i + 1 < m.faceCount(f); ++i) {
            Tri t;
            t.v = {m.faceVertex(f, 0), m.faceVertex(f, i), m.faceVertex(f, i + 1)};
            t.fv = {m.faceOffset(f), m.faceOffset(f) + i, m.faceOffset(f) + i + 1};
            r.tris.push_back(t);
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
    case 1: target = size_t(std::max(0.0, num(n, "vertexCount"))); break;
    case 2: {
        // Collapsing an inner edge takes two triangles and one vertex.
        double drop = (double(r.tris.size()) - std::max(0.0, num(n, "triangleCount"))) / 2;
        target = drop > 0 ? nv - std::min(nv, size_t(drop)) : nv;
        break;
    }
    default: target = size_t(std::lround(double(nv) * (1 - std::clamp(num(n, "percentage"), 0.0, 100.0) / 100)));
    }
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i] != sorted[i - 1]) r.push(sorted[i].first, sorted[i].second);
    size_t live = nv;
    while (live > target && !r.heap.empty()) {
        Reducer::Candidate c = r.heap.top();
        r.heap.pop();
        if (r.dead[size_t(c.a)] || r.dead[size_t(c.b)] || r.stamp[size_t(c.a)] != c.sa || r.stamp[size_t(c.b)] != c.sb)
            continue;
        // The locked end stays where it is and keeps its number.
        int keep = c.a, go = c.b;
        if (r.locked[size_t(go)] || (!r.locked[size_t(keep)] && go < keep)) std::swap(keep, go);
        if (!r.allowed(keep, go, c.at)) continue;
        r.collapse(keep, go, c.at);
        --live;
    }
    // The mesh again: live vertices in their order, live triangles in theirs.
    std::vector<int> number(nv, -1);
    std::vector<Vec3f> pts;
    for (size_t v = 0; v < nv; ++v)
        if (!r.dead[v] && !r.around[v].empty()) {
            number[v] = int(pts.size());
            pts.emplace_back(r.pts[v]);
        }
    std::vector<int> counts, connects, uvCounts, uvIds;
    const int set = m.numUVSets() > 0 ? m.currentUVSet() : -1;
    for (const Tri& t : r.tris) {
        if (t.dead) continue;
        counts.push_back(3);
        for (int v : t.v) connects.push_back(number[size_t(v)]);
        bool mapped = set >= 0;
        for (int fv : t.fv) mapped = mapped && m.uvId(set, fv) >= 0;
        uvCounts.push_back(mapped ? 3 : 0);
        if (mapped)
            for (int fv : t.fv) uvIds.push_back(m.uvId(set, fv));
    }
    if (!out.create(pts, counts, connects, true, &err)) return false;
    if (set >= 0 && out.numUVSets() > 0) {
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
