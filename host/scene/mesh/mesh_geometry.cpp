// Face geometry (normals, areas, triangles) and the mesh's shading normals.
#include "scene/mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

// Writes the message only when err is given and returns false, so callers can return its result
// directly.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

// --- Face geometry ------------------------------------------------------------

namespace {

// Newell's method: robust for non-planar and concave polygons; its length is
// twice the area of a planar polygon.
Vec3 newell(const std::vector<Vec3f>& pts, const int* verts, int n) {
    // Each edge adds terms whose sum gives the normal; a counterclockwise unit square in the xy
    // plane yields (0, 0, 2), whose length is twice its area of 1.
    Vec3 s;
    for (int i = 0; i < n; ++i) {
        Vec3 a = pts[verts[i]].d(), b = pts[verts[(i + 1) % n]].d();
        s.x += (a.y - b.y) * (a.z + b.z);
        s.y += (a.z - b.z) * (a.x + b.x);
        s.z += (a.x - b.x) * (a.y + b.y);
    }
    return s;
}

double cornerAngle(const Vec3& prev, const Vec3& cur, const Vec3& next) {
    Vec3 a = (prev - cur).normal(), b = (next - cur).normal();
    // The clamp keeps acos defined when rounding pushes the dot product just past ±1; the angle is
    // in radians, in [0, π].
    double c = std::max(-1.0, std::min(1.0, a.dot(b)));
    return std::acos(c);
}

}  // namespace

Vec3 Mesh::newellOf(int f) const {
    // For faces with holes, every loop's vector is summed, each loop walked from its own start
    // corner.
    if (!faceHasHoles(f)) return newell(points_, &fvVerts_[offsets_[f]], counts_[f]);
    Vec3 s;
    for (int l = 0; l < faceLoopCount(f); ++l) s += newell(points_, &fvVerts_[offsets_[f] + faceLoopStart(f, l)], faceLoopSize(f, l));
    return s;
}

Vec3 Mesh::faceNormal(int f) const {
    return newellOf(f).normal();
}

double Mesh::faceArea(int f) const {
    // Sum of the triangulation's areas, so non-planar faces measure what is drawn.
    const auto& tri = faceTriangles(f);
    double a = 0;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        Vec3 p0 = points_[faceVertex(f, tri[t])].d(), p1 = points_[faceVertex(f, tri[t + 1])].d(),
             p2 = points_[faceVertex(f, tri[t + 2])].d();
        a += 0.5 * (p1 - p0).cross(p2 - p0).length();
    }
    return a;
}

Vec3 Mesh::faceCenter(int f) const {
    Vec3 c;
    for (int i = 0; i < counts_[f]; ++i) c += points_[faceVertex(f, i)].d();
    // Plain average of the corner positions, not the area centroid.
    return c * (1.0 / counts_[f]);
}

double Mesh::area() const {
    double a = 0;
    for (int f = 0; f < numFaces(); ++f) a += faceArea(f);
    return a;
}

namespace {

double cross2d(const std::vector<double>& px, const std::vector<double>& py, int a, int b, int c) {
    // Positive when c lies to the left of a→b, that is, counterclockwise.
    return (px[b] - px[a]) * (py[c] - py[a]) - (py[b] - py[a]) * (px[c] - px[a]);
}

// True when segments (a,b) and (c,d) cross at a point inside both.
bool segmentsCross(const std::vector<double>& px, const std::vector<double>& py, int a, int b, int c, int d) {
    double d1 = cross2d(px, py, a, b, c), d2 = cross2d(px, py, a, b, d);
    double d3 = cross2d(px, py, c, d, a), d4 = cross2d(px, py, c, d, b);
    // Strict signs mean touching or collinear segments do not count, so a bridge may end on
    // corners shared with the edges it is tested against.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double signedArea(const std::vector<double>& px, const std::vector<double>& py, const std::vector<int>& loop) {
    double a = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        int p = loop[i], q = loop[(i + 1) % loop.size()];
        // Shoelace sum: positive for counterclockwise loops in the projected plane.
        a += px[p] * py[q] - px[q] * py[p];
    }
    return a * 0.5;
}

}  // namespace

// One outline of the face with every hole joined to it by a pair of bridge
// edges (the hole's rightmost corner to the nearest outline corner it can
// see), so that ear clipping leaves the holes open. Corner numbers repeat at
// the bridges' ends.
std::vector<int> Mesh::bridgeHoles(int f, const std::vector<double>& px, const std::vector<double>& py) const {
    std::vector<int> ring;
    // The outline is loop 0, numbered from corner 0, and is turned counterclockwise.
    for (int i = 0; i < faceLoopSize(f, 0); ++i) ring.push_back(i);
    if (signedArea(px, py, ring) < 0) std::reverse(ring.begin(), ring.end());
    std::vector<std::vector<int>> holes;
    for (int l = 1; l < faceLoopCount(f); ++l) {
        std::vector<int> h;
        for (int i = 0; i < faceLoopSize(f, l); ++i) h.push_back(faceLoopStart(f, l) + i);
        if (signedArea(px, py, h) > 0) std::reverse(h.begin(), h.end());  // holes run clockwise
        holes.push_back(std::move(h));
    }
    auto rightmost = [&](const std::vector<int>& h) {
        size_t best = 0;
        for (size_t i = 1; i < h.size(); ++i)
            if (px[h[i]] > px[h[best]]) best = i;
        return best;
    };
    // Holes with the rightmost corner go first, so later holes can also bridge to corners of
    // earlier holes that are already spliced into the ring.
    std::sort(holes.begin(), holes.end(),
              [&](const std::vector<int>& a, const std::vector<int>& b) { return px[a[rightmost(a)]] > px[b[rightmost(b)]]; });
    for (size_t hi = 0; hi < holes.size(); ++hi) {
        const std::vector<int>& h = holes[hi];
        const size_t start = rightmost(h);
        const int hv = h[start];
        // The nearest ring corner whose bridge crosses no ring or hole edge.
        int bestPos = -1;
        double bestD = 0;
        for (size_t r = 0; r < ring.size(); ++r) {
            const int rv = ring[r];
            double dx = px[rv] - px[hv], dy = py[rv] - py[hv], d = dx * dx + dy * dy;
            // Only candidates closer than the current best are tested.
            if (bestPos >= 0 && d >= bestD) continue;
            bool blocked = false;
            for (size_t k = 0; k < ring.size() && !blocked; ++k)
                blocked = segmentsCross(px, py, hv, rv, ring[k], ring[(k + 1) % ring.size()]);
            // Only holes not yet spliced are checked here; earlier ones are already edges of the
            // ring.
            for (size_t o = hi; o < holes.size() && !blocked; ++o)
                for (size_t k = 0; k < holes[o].size() && !blocked; ++k)
                    blocked = segmentsCross(px, py, hv, rv, holes[o][k], holes[o][(k + 1) % holes[o].size()]);
            // The bridge must leave the ring corner into the face, not outside it.
            if (!blocked) {
                int prev = ring[(r + ring.size() - 1) % ring.size()], next = ring[(r + 1) % ring.size()];
                bool convex = cross2d(px, py, prev, rv, next) >= 0;
                double a = cross2d(px, py, prev, rv, hv), b = cross2d(px, py, rv, next, hv);
                // At a convex corner the hole corner must lie left of both adjacent edges (inside
                // the wedge); at a reflex corner, left of either is enough.
                blocked = convex ? (a < 0 || b < 0) : (a < 0 && b < 0);
            }
            if (!blocked) {
                bestPos = int(r);
                bestD = d;
            }
        }
        if (bestPos < 0) bestPos = 0;  // nothing visible (a hole outside its face): bridge anyway
        std::vector<int> insert;
        // Walks the hole from its rightmost corner all the way back to it, then returns to the
        // ring corner; for hole [7,8,9] with start 1 and ring corner r this splices r,8,9,7,8,r
        // into the ring.
        for (size_t k = 0; k <= h.size(); ++k) insert.push_back(h[(start + k) % h.size()]);
        insert.push_back(ring[size_t(bestPos)]);
        ring.insert(ring.begin() + bestPos + 1, insert.begin(), insert.end());
    }
    return ring;
}

void Mesh::buildTriangles() const {
    // The triangulation is cached for all faces until trianglesValid_ is cleared.
    if (trianglesValid_) return;
    triangles_.assign(counts_.size(), {});
    for (int f = 0; f < numFaces(); ++f) {
        int n = counts_[f];
        auto& out = triangles_[f];
        // Triangles hold face-local corner numbers 0..n-1.
        if (n == 3) { out = {0, 1, 2}; continue; }
        Vec3 nrm = newellOf(f);
        // Project onto the plane that drops the normal's dominant axis, keeping orientation.
        int ax = 2;
        double ab[3] = {std::fabs(nrm.x), std::fabs(nrm.y), std::fabs(nrm.z)};
        // The axis with the largest normal component is dropped; for normal (0,0,-3), ax is 2 and
        // sign is -1, so py is flipped and the outline stays counterclockwise.
        if (ab[0] >= ab[1] && ab[0] >= ab[2]) ax = 0; else if (ab[1] >= ab[2]) ax = 1;
        double sign = (ax == 0 ? nrm.x : ax == 1 ? nrm.y : nrm.z) < 0 ? -1.0 : 1.0;
        std::vector<double> px(n), py(n);
        for (int i = 0; i < n; ++i) {
            Vec3 p = points_[faceVertex(f, i)].d();
            // The pairs (y,z), (z,x) and (x,y) are cyclic, so a positive dominant component always
            // projects counterclockwise.
            if (ax == 0) { px[i] = p.y; py[i] = p.z; }
            else if (ax == 1) { px[i] = p.z; py[i] = p.x; }
            else { px[i] = p.x; py[i] = p.y; }
            py[i] *= sign;
        }
        auto cross2 = [&](int a, int b, int c) {
            return (px[b] - px[a]) * (py[c] - py[a]) - (py[b] - py[a]) * (px[c] - px[a]);
        };
        std::vector<int> ring(n);
        std::iota(ring.begin(), ring.end(), 0);
        // A zero normal skips bridging and clipping, and the whole ring is fanned.
        bool degenerate = ab[0] + ab[1] + ab[2] == 0;
        if (faceHasHoles(f) && !degenerate) ring = bridgeHoles(f, px, py);
        while (ring.size() > 3 && !degenerate) {
            int m = int(ring.size());
            int ear = -1;
            for (int k = 0; k < m && ear < 0; ++k) {
                int a = ring[(k + m - 1) % m], b = ring[k], c = ring[(k + 1) % m];
                // Ears must be strictly convex in the counterclockwise ring.
                if (cross2(a, b, c) <= 0) continue;  // reflex or flat corner
                bool inside = false;
                for (int j = 0; j < m && !inside; ++j) {
                    int q = ring[j];
                    // Skipped by corner number, so the repeated corners at bridge ends never block
                    // their own ears.
                    if (q == a || q == b || q == c) continue;
                    // Points on the ear's edges count as inside, which rejects ears that touch
                    // other corners.
                    inside = cross2(a, b, q) >= 0 && cross2(b, c, q) >= 0 && cross2(c, a, q) >= 0;
                }
                if (!inside) ear = k;
            }
            if (ear < 0) break;  // self-intersecting outline: fan the rest
            out.insert(out.end(), {ring[(ear + m - 1) % m], ring[ear], ring[(ear + 1) % m]});
            ring.erase(ring.begin() + ear);
        }
        // Fans whatever remains from ring[0]; a ring of three adds one triangle, and an n-corner
        // ring adds n-2.
        for (size_t k = 1; k + 1 < ring.size(); ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
    }
    trianglesValid_ = true;
}

const std::vector<int>& Mesh::faceTriangles(int f) const {
    buildTriangles();
    // Indexed by face; the reference stays valid only until the triangles are rebuilt.
    return triangles_[f];
}

// --- Normals --------------------------------------------------------------------

void Mesh::buildNormals() const {
    if (normalsValid_) return;
    // Union-find over face-vertices; each root stands for one fan of corners that share a smooth
    // normal.
    int nfv = numFaceVertices();
    // Corners at the same vertex join when a smooth edge connects their faces.
    std::vector<int> parent(nfv);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    auto unite = [&](int a, int b) {
        a = find(a); b = find(b);
        // The smaller index becomes the root, so a fan's root is its lowest face-vertex.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    std::vector<int> firstAt0(edges_.size(), -1), firstAt1(edges_.size(), -1);
    for (int f = 0; f < numFaces(); ++f) {
        int n = counts_[f], off = offsets_[f];
        for (int i = 0; i < n; ++i) {
            int r = fvEdges_[off + i];
            // Negative entries hold the complement of the edge index and mean the face walks the
            // edge from its end vertex to its start vertex.
            int e = r < 0 ? ~r : r;
            if (!edges_[e].smooth) continue;
            int cA = off + i, cB = off + nextCorner(f, i);  // corners at the edge's start and end in walk order
            // at0 and at1 are the corners at the edge's first and second vertex; the first face
            // seen records them, and later faces unite with them, so hard edges never merge
            // corners and split the fans.
            int at0 = r < 0 ? cB : cA, at1 = r < 0 ? cA : cB;
            if (firstAt0[e] < 0) { firstAt0[e] = at0; firstAt1[e] = at1; }
            else { unite(firstAt0[e], at0); unite(firstAt1[e], at1); }
        }
    }
    // Weighted sums per fan.
    std::vector<Vec3> sum(nfv);
    // With neither angle nor area weighting, every corner weighs 1.
    bool angle = method_ == VertexNormalMethod::kAngleWeighted || method_ == VertexNormalMethod::kAngleAndAreaWeighted;
    bool areaW = method_ == VertexNormalMethod::kAreaWeighted || method_ == VertexNormalMethod::kAngleAndAreaWeighted;
    std::vector<Vec3> faceN(counts_.size());
    for (int f = 0; f < numFaces(); ++f) {
        int n = counts_[f], off = offsets_[f];
        Vec3 raw = newellOf(f);
        Vec3 unit = raw.normal();
        faceN[f] = unit;
        // Half the Newell length is the face's area.
        double area = 0.5 * raw.length();
        for (int i = 0; i < n; ++i) {
            double w = 1.0;
            if (angle) {
                Vec3 prev = points_[fvVerts_[off + prevCorner(f, i)]].d(), cur = points_[fvVerts_[off + i]].d(),
                     next = points_[fvVerts_[off + nextCorner(f, i)]].d();
                w *= cornerAngle(prev, cur, next);
            }
            if (areaW) w *= area;
            sum[find(off + i)] += unit * w;
        }
    }
    normals_.clear();
    normalIds_.assign(nfv, -1);
    std::vector<int> fanId(nfv, -1);
    std::vector<std::vector<std::pair<Vec3f, int>>> lockedIds(nfv);
    for (int f = 0; f < numFaces(); ++f) {
        for (int i = 0; i < counts_[f]; ++i) {
            int fv = offsets_[f] + i, root = find(fv);
            // Locked corners take their stored normal; equal locked normals within one fan share
            // an id, and locked corners never add a fan normal.
            if (locked_[fv]) {
                auto& lst = lockedIds[root];
                auto it = std::find_if(lst.begin(), lst.end(), [&](const auto& p) { return p.first == lockedNormals_[fv]; });
                if (it != lst.end()) { normalIds_[fv] = it->second; continue; }
                lst.emplace_back(lockedNormals_[fv], int(normals_.size()));
                normalIds_[fv] = int(normals_.size());
                normals_.push_back(lockedNormals_[fv]);
                continue;
            }
            // The fan's normal is created by the first unlocked corner met in face order; the
            // fan's other unlocked corners reuse its id.
            if (fanId[root] < 0) {
                Vec3 nrm = sum[root].normal();
                // Zero-area or zero-angle fans fall back to the face's own normal.
                if (nrm.length() == 0) nrm = faceN[f];
                fanId[root] = int(normals_.size());
                normals_.push_back(Vec3f(nrm));
            }
            normalIds_[fv] = fanId[root];
        }
    }
    normalsValid_ = true;
}

// Each accessor rebuilds the normals lazily when they are out of date.
int Mesh::numNormals() const { buildNormals(); return int(normals_.size()); }
const std::vector<Vec3f>& Mesh::normals() const { buildNormals(); return normals_; }
int Mesh::normalId(int fv) const { buildNormals(); return normalIds_[fv]; }

// Locking marks the normals stale; they are rebuilt on the next access.
void Mesh::setFaceVertexNormal(int fv, const Vec3& n) {
    lockedNormals_[fv] = Vec3f(n);
    locked_[fv] = 1;
    normalsValid_ = false;
}

void Mesh::unlockFaceVertexNormal(int fv) {
    locked_[fv] = 0;
    normalsValid_ = false;
}

namespace {
template <typename V>
bool unsetNormal(const V& n) {
    // A component at or above kUnsetNormal in magnitude, or one that is not finite, marks the
    // entry as unset.
    return std::fabs(n.x) >= Mesh::kUnsetNormal || std::fabs(n.y) >= Mesh::kUnsetNormal || std::fabs(n.z) >= Mesh::kUnsetNormal ||
           !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z);
}
}  // namespace

template <typename V>
bool Mesh::storeNormals(const std::vector<V>& n, std::string* err) {
    // The list must hold one entry per face-vertex; on a mismatch nothing changes.
    if (n.size() != size_t(numFaceVertices()))
        return fail(err, "normal data holds " + std::to_string(n.size()) + " entries for " +
                             std::to_string(numFaceVertices()) + " face-vertices");
    for (size_t i = 0; i < n.size(); ++i) {
        bool unset = unsetNormal(n[i]);
        locked_[i] = unset ? 0 : 1;
        // Unset entries unlock their corner and store a zero vector.
        lockedNormals_[i] = unset ? Vec3f() : Vec3f(float(n[i].x), float(n[i].y), float(n[i].z));
    }
    normalsValid_ = false;
    return true;
}

bool Mesh::setStoredNormals(const std::vector<Vec3>& n, std::string* err) { return storeNormals(n, err); }
bool Mesh::setStoredNormals(const std::vector<Vec3f>& n, std::string* err) { return storeNormals(n, err); }
bool Mesh::setStoredNormals(std::vector<Vec3f>&& n, std::string* err) {
    // This overload reuses the caller's buffer: after the swap, the caller's vector holds the
    // previous locked normals.
    if (n.size() != size_t(numFaceVertices()))
        return fail(err, "normal data holds " + std::to_string(n.size()) + " entries for " +
                             std::to_string(numFaceVertices()) + " face-vertices");
    // Cleared in place, then the list becomes the mesh's own.
    for (size_t i = 0; i < n.size(); ++i) {
        const bool unset = unsetNormal(n[i]);
        locked_[i] = unset ? 0 : 1;
        if (unset) n[i] = Vec3f();
    }
    lockedNormals_.swap(n);
    normalsValid_ = false;
    return true;
}

Vec3 Mesh::vertexNormal(int v, bool angleWeighted) const {
    // Sums the shading normal of every corner at v, weighted by its corner angle when requested; a
    // face that visits v twice contributes both corners, and the result is normalized.
    Vec3 s;
    for (int f : vertexFaces(v)) {
        int n = counts_[f], off = offsets_[f];
        for (int i = 0; i < n; ++i) {
            if (fvVerts_[off + i] != v) continue;
            double w = 1.0;
            if (angleWeighted)
                w = cornerAngle(points_[fvVerts_[off + prevCorner(f, i)]].d(), points_[v].d(),
                                points_[fvVerts_[off + nextCorner(f, i)]].d());
            s += faceVertexNormal(off + i) * w;
        }
    }
    return s.normal();
}

}  // namespace host::scene
