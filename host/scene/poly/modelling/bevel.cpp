// Bevelling edges: each chosen edge becomes a face (one per segment)
// between its two faces, which draw back from it; a vertex where three or
// more chosen edges meet becomes a face of its own, or with more segments
// a patch of quads rounded like the edges' rounds.
//
// Every bevelled edge gets one width across its face: the faces draw back
// from it by w / sin(half the angle between them), so the new face keeps
// the width 2w whatever the angle. The angle is taken at each end of the
// edge between the faces' corners there (the plane of a corner's two
// edges), so a twisted face draws back as it leans at that corner; faces
// folded almost onto each other count as flat. As a fraction, w is the largest for
// which no corner slides further along any edge than the fraction of half
// that edge (at 1 the bevels of an edge's two ends meet in its middle).
//
// Numbering, as the modelling application gives it: vertices away from
// the bevel keep their order, then come the ends of bevelled edges, in the
// order the bevelled edges name them, each with its pieces in the order
// its faces turn round it. Old edges keep their order but for the
// bevelled ones and those at a vertex where a bevel ends; new edges
// follow, in the order the new faces meet them. Faces: the bevelled edges' faces (met
// vertex by vertex in that same turn), then the old faces in their order,
// then the faces of the vertices. With more segments each vertex's points
// between segments follow its pieces, then the inside of its patch.
#include "scene/poly/modelling/rebuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace host::scene {

using namespace histeval;
using namespace modelling;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this sine an angle counts as folded flat, so widths stay finite.
constexpr double kMinSine = 0.05;
// Faces whose corners meet at an edge with less than this cosine of half
// the angle between them fold back on each other: the edge bevels as if
// flat rather than sending its points far off.
constexpr double kFoldedCos = 0.1;
// Points inside corner patches, all together, a bevel may make.
constexpr double kMaxCornerPoints = 2e6;
// How far, per unit width, the points at a bevel's end slide along the
// edges away from it (three quarters of the bevel's face across).
constexpr double kEndSlide = 1.5;

// The corners round one vertex, turning from each face to the one across
// its incoming edge, split into groups between bevelled edges.
struct Fan {
    std::vector<int> corners;  // face-vertex ids in turning order
    std::vector<int> groupStart;  // index into corners where each group starts
    bool closed = false;
};

struct BevelInput {
    const Mesh& m;
    const std::vector<char>& on;
    const std::vector<Vec3>& P;
    std::vector<int> cornerFace;  // face of each face-vertex
    int inEdge(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceEdge(f, (i + c - 1) % c);
    }
    int outEdge(int fv) const {
        int f = cornerFace[size_t(fv)];
        return m.faceEdge(f, fv - m.faceOffset(f));
    }
    int vertexOf(int fv) const {
        int f = cornerFace[size_t(fv)];
        return m.faceVertex(f, fv - m.faceOffset(f));
    }
    int prevOf(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceVertex(f, (i + c - 1) % c);
    }
    int nextOf(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceVertex(f, (i + 1) % c);
    }
    bool bevelled(int e) const { return on[size_t(e)] != 0; }
};

// The turn of corners round v (false when v is not a simple fan).
bool makeFan(const BevelInput& in, const std::vector<int>& cornersAtV, Fan& fan) {
    // Corners by outgoing edge, to find the face across an incoming edge.
    std::vector<std::pair<int, int>> byOut;
    byOut.reserve(cornersAtV.size());
    for (int fv : cornersAtV) byOut.emplace_back(in.outEdge(fv), fv);
    std::sort(byOut.begin(), byOut.end());
    for (size_t k = 1; k < byOut.size(); ++k)
        if (byOut[k].first == byOut[k - 1].first) return false;
    auto across = [&](int e) {
        auto it = std::lower_bound(byOut.begin(), byOut.end(), std::make_pair(e, -1));
        return it != byOut.end() && it->first == e ? it->second : -1;
    };
    std::vector<char> isIn(byOut.size(), 0);
    for (int fv : cornersAtV) {
        int k = int(std::lower_bound(byOut.begin(), byOut.end(), std::make_pair(in.inEdge(fv), -1)) - byOut.begin());
        if (k < int(byOut.size()) && byOut[size_t(k)].first == in.inEdge(fv)) isIn[size_t(k)] = 1;
    }
    // An open fan starts where its outgoing edge is a border; a closed one
    // at the face after its highest-numbered bevelled edge.
    int start = -1, opens = 0;
    for (size_t k = 0; k < byOut.size(); ++k)
        if (!isIn[k]) ++opens, start = byOut[k].second;
    if (opens > 1) return false;
    fan.closed = opens == 0;
    if (fan.closed) {
        int best = -1;
        for (auto& [e, fv] : byOut)
            if (in.bevelled(e) && e > best) best = e, start = fv;
        if (start < 0) return false;
    }
    fan.corners.clear();
    fan.groupStart.clear();
    int fv = start;
    do {
        // A new group starts wherever the turn crosses a bevelled edge.
        if (fan.corners.empty() || in.bevelled(in.outEdge(fv))) fan.groupStart.push_back(int(fan.corners.size()));
        fan.corners.push_back(fv);
        fv = across(in.inEdge(fv));
    } while (fv >= 0 && fv != start && fan.corners.size() < cornersAtV.size());
    return fan.corners.size() == cornersAtV.size();
}

Vec3 unitTo(const std::vector<Vec3>& P, int from, int to) { return (P[size_t(to)] - P[size_t(from)]).normal(); }

// A new point: where it starts and how far it moves per unit of width;
// or, between segments, a step along the profile from piece `from` to
// piece `to` round the bevelled edge.
struct NewPoint {
    int vertex;  // the old vertex it comes from
    Vec3 dir;
    int corner;  // a source corner for its face-vertex data
    int from = -1, to = -1, edge = -1;
    double t = 0;
    // Inside a corner patch: at place u along its rim (in points), drawn
    // towards the rim's middle by `inward`, then rounded.
    int patch = -1;
    double u = 0, inward = 0;
};

// Where three or more bevelled edges meet, in more segments than one: the
// rim of new points round the vertex, filled ring by ring with quads.
struct Patch {
    std::vector<int> rim;
    std::vector<std::array<int, 3>> ends;  // piece, piece, bevelled edge
};

struct PatchFace {
    std::vector<int> pts, corners;
};

struct Slide {
    int edge;
    double perWidth;  // distance slid along the edge per unit width
    bool whole = false;  // nothing comes the other way: it may take the whole edge
};

bool bevel(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    const int F = m.numFaces(), E = m.numEdges(), V = m.numVertices();
    for (int f = 0; f < F; ++f)
        if (m.faceHasHoles(f)) {
            err = "bevelling faces with holes is not supported";
            return false;
        }
    const double segmentsAsked = num(n, "segments");
    if (!(segmentsAsked >= 1 && segmentsAsked <= 1000)) {
        err = "segments must be between 1 and 1000, not " + std::to_string(segmentsAsked);
        return false;
    }
    const int segments = int(segmentsAsked);
    std::vector<char> on = chosen(n, "e", E);
    // Only edges between two faces bevel.
    long long bevelled = 0;
    for (int e = 0; e < E; ++e) {
        if (on[size_t(e)] && m.edgeFaces(e).size() != 2) on[size_t(e)] = 0;
        bevelled += on[size_t(e)];
    }
    if (bevelled * segments > 20000000) {
        err = std::to_string(bevelled) + " edges in " + std::to_string(segments) + " segments would make too many faces";
        return false;
    }
    const bool asFraction = num(n, "offsetAsFraction") != 0;
    Plug fp = n.plug("fraction");
    const double fraction = std::max(0.0, std::min(1.0, fp.isNull() ? 0.5 : scene().getDouble(fp)));
    const double offset = std::max(0.0, num(n, "offset"));
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);

    BevelInput in{m, on, P, std::vector<int>(size_t(m.numFaceVertices()))};
    std::vector<std::vector<int>> cornersAt(static_cast<size_t>(V));
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            in.cornerFace[size_t(m.faceOffset(f) + i)] = f;
            cornersAt[size_t(m.faceVertex(f, i))].push_back(m.faceOffset(f) + i);
        }
    // Corners in many segments fill with about (edges met) s^2 / 4 points:
    // refuse before making any.
    if (segments > 1) {
        std::vector<int> met(static_cast<size_t>(V), 0);
        for (int e = 0; e < E; ++e)
            if (on[size_t(e)]) ++met[size_t(m.edge(e).v0)], ++met[size_t(m.edge(e).v1)];
        double inside = 0;
        for (int k : met) inside += k >= 3 ? double(k) * segments * segments / 4 : 0;
        if (inside > kMaxCornerPoints) {
            err = "corners in " + std::to_string(segments) + " segments would make too many points (" + std::to_string(static_cast<long long>(inside)) + ")";
            return false;
        }
    }
    // Vertices in the order the bevelled edges name them.
    std::vector<int> order;
    std::vector<char> touched(static_cast<size_t>(V), 0);
    for (int e = 0; e < E; ++e)
        if (on[size_t(e)])
            for (int v : {m.edge(e).v0, m.edge(e).v1})
                if (!touched[size_t(v)]) touched[size_t(v)] = 1, order.push_back(v);

    // How far each face draws back from a bevelled edge, per unit width,
    // at each end of the edge (v0's, then v1's).
    std::vector<double> acrossEnd(2 * static_cast<size_t>(E), 0);
    std::vector<Vec3> faceN(static_cast<size_t>(F));
    for (int f = 0; f < F; ++f) {
        std::vector<int> vs(static_cast<size_t>(m.faceCount(f)));
        for (int i = 0; i < m.faceCount(f); ++i) vs[size_t(i)] = m.faceVertex(f, i);
        faceN[size_t(f)] = newell(P, vs).normal();
    }
    // The normal of face f at its corner on v: across its two edges there,
    // facing as the face does (a reflex corner of a flat face keeps the
    // face's side); the face's own where the corner has no plane.
    auto cornerNormal = [&](int f, int v) {
        const int c = m.faceCount(f), i = m.findCorner(f, v) - m.faceOffset(f);
        const Vec3 at = P[size_t(v)];
        Vec3 n = (P[size_t(m.faceVertex(f, (i + 1) % c))] - at).cross(P[size_t(m.faceVertex(f, (i + c - 1) % c))] - at);
        const double len = n.length();
        if (!(len > 1e-12)) return faceN[size_t(f)];
        n = n * (1 / len);
        return n.dot(faceN[size_t(f)]) < 0 ? n * -1.0 : n;
    };
    for (int e = 0; e < E; ++e) {
        if (!on[size_t(e)]) continue;
        const auto& fs = m.edgeFaces(e);
        for (int end = 0; end < 2; ++end) {
            const int v = end ? m.edge(e).v1 : m.edge(e).v0;
            double c = std::max(-1.0, std::min(1.0, cornerNormal(fs[0], v).dot(cornerNormal(fs[1], v))));
            // Half the angle between the faces is (pi - acos c) / 2; its sine is cos(acos(c) / 2).
            const double half = std::cos(std::acos(c) / 2);
            acrossEnd[2 * size_t(e) + size_t(end)] = half < kFoldedCos ? 1.0 : 1.0 / half;
        }
    }
    auto across = [&](int e, int v) { return acrossEnd[2 * size_t(e) + (m.edge(e).v0 == v ? 0 : 1)]; };

    // Pieces of every corner: the new points of its face there, and which
    // of them touch its incoming and outgoing edges.
    const int FV = m.numFaceVertices();
    std::vector<std::vector<int>> cornerPts(static_cast<size_t>(FV));
    std::vector<int> ptIn(static_cast<size_t>(FV), -1), ptOut(static_cast<size_t>(FV), -1);
    std::vector<NewPoint> pts;
    std::vector<Slide> slides;
    std::vector<Fan> fans(static_cast<size_t>(V));
    std::vector<int> keptAt(static_cast<size_t>(V), -1);
    std::vector<std::vector<char>> holds(static_cast<size_t>(V));  // per vertex, per group: keeps the vertex
    // Ends of bevelled edges by their two end pieces (either order).
    std::unordered_map<uint64_t, std::vector<int>> ends;
    auto endKey = [](int a, int z) { return (uint64_t(uint32_t(std::min(a, z))) << 32) | uint32_t(std::max(a, z)); };
    // The end from piece a to piece z, in that order (empty when there is none).
    auto endChain = [&](int a, int z) {
        auto it = ends.find(endKey(a, z));
        std::vector<int> chain = it == ends.end() ? std::vector<int>() : it->second;
        if (!chain.empty() && chain.front() != a) std::reverse(chain.begin(), chain.end());
        return chain;
    };
    auto sine = [&](int fv) {
        Vec3 u1 = unitTo(P, in.vertexOf(fv), in.prevOf(fv)), u2 = unitTo(P, in.vertexOf(fv), in.nextOf(fv));
        return std::max(kMinSine, u1.cross(u2).length());
    };
    auto addPt = [&](int v, const Vec3& dir, int fv) {
        pts.push_back(NewPoint{v, dir, fv});
        return int(pts.size()) - 1;
    };
    // A point on the corner's incoming (or outgoing) edge, at the width of
    // the bevelled edge on its other side.
    auto along = [&](int fv, bool onIncoming, double scale = 1) {
        int v = in.vertexOf(fv);
        int e = onIncoming ? in.outEdge(fv) : in.inEdge(fv);  // the bevelled edge it keeps clear of
        double a = across(e, v) / sine(fv) * scale;
        int side = onIncoming ? in.inEdge(fv) : in.outEdge(fv);
        slides.push_back(Slide{side, a});
        return addPt(v, unitTo(P, v, onIncoming ? in.prevOf(fv) : in.nextOf(fv)) * a, fv);
    };
    std::vector<Patch> patches;
    std::vector<PatchFace> patchFaces;  // in the order they are numbered, after the old faces
    // The patch round v: its rim runs as a one-segment corner face would,
    // through the points between segments. A closed rim of one piece per
    // face is filled ring by ring (quads, then one point or a polygon in
    // the middle); any other rim is a fan of triangles round one point.
    auto fillCorner = [&](int v, size_t G, const Fan& fan, const std::vector<char>& held) {
        const size_t C = fan.corners.size();
        auto groupEnd = [&](size_t g) { return g + 1 < G ? size_t(fan.groupStart[g + 1]) - 1 : C - 1; };
        Patch patch;
        std::vector<int> rimCorner, sideCorner;
        bool regular = fan.closed;
        auto put = [&](int p, int c) {
            if (patch.rim.empty() || (patch.rim.back() != p && patch.rim.front() != p)) patch.rim.push_back(p), rimCorner.push_back(c);
        };
        for (size_t g = 0; g < G; ++g) {
            const int first = fan.corners[size_t(fan.groupStart[g])], last = fan.corners[groupEnd(g)];
            sideCorner.push_back(first);
            regular = regular && !held[g] && ptOut[size_t(first)] == ptIn[size_t(last)];
            put(ptOut[size_t(first)], first);
            if (held[g]) put(keptAt[size_t(v)], first);
            put(ptIn[size_t(last)], last);
            if (g + 1 == G && !fan.closed) break;
            const int next = fan.corners[size_t(fan.groupStart[(g + 1) % G])];
            const std::vector<int> chain = endChain(ptIn[size_t(last)], ptOut[size_t(next)]);
            for (size_t r = 1; r + 1 < chain.size(); ++r) put(chain[r], next);
            if (!chain.empty()) patch.ends.push_back({chain.front(), chain.back(), in.outEdge(next)});
        }
        if (!fan.closed && std::find(held.begin(), held.end(), 1) == held.end()) put(keptAt[size_t(v)], fan.corners.back());
        const size_t N = patch.rim.size();
        regular = regular && N == G * size_t(segments);
        const int id = int(patches.size());
        auto inside = [&](double u, double inward, int c) {
            int p = addPt(v, Vec3(0, 0, 0), c);
            pts.back().patch = id, pts.back().u = u, pts.back().inward = inward;
            return p;
        };
        auto face = [&](std::vector<int> vs, int c) { patchFaces.push_back(PatchFace{vs, std::vector<int>(vs.size(), c)}); };
        if (!regular) {
            const int mid = inside(0, 1, fan.corners[0]);
            for (size_t i = 0; i < N; ++i)
                patchFaces.push_back(PatchFace{{patch.rim[i], patch.rim[(i + 1) % N], mid}, {rimCorner[i], rimCorner[(i + 1) % N], rimCorner[i]}});
        } else {
            std::vector<int> ring = patch.rim;
            int n = segments;
            for (int layer = 1; n >= 2; ++layer) {
                const int m = n - 2;
                std::vector<int> next;
                if (m == 0) next.push_back(inside(0, 1, sideCorner[0]));
                for (size_t j = 0; j < G && m > 0; ++j)
                    for (int k = 0; k < m; ++k)
                        next.push_back(inside(double(j * size_t(segments)) + double(segments) * k / m, 2.0 * layer / segments, sideCorner[j]));
                const size_t R = ring.size(), I = next.size();
                auto in2 = [&](size_t j, int k) { return next[(j * size_t(m) + size_t(k)) % I]; };
                for (size_t j = 0; j < G; ++j) {
                    const size_t o = j * size_t(n);
                    face({ring[(o + R - 1) % R], ring[o], ring[o + 1], in2(j, 0)}, sideCorner[j]);
                    for (int k = 1; k <= n - 2; ++k) face({ring[o + size_t(k)], ring[(o + size_t(k) + 1) % R], in2(j, k), in2(j, k - 1)}, sideCorner[j]);
                }
                ring = std::move(next);
                n = m;
            }
            if (n == 1) face(ring, sideCorner[0]);
        }
        patches.push_back(std::move(patch));
        return true;
    };
    // Where a lone bevelled edge ends among four or more faces the vertex
    // splits into one point on each other edge there. The bevel's faces
    // run through them all (an n-gon at the end) or, with subdivideNgons,
    // end straight across between the two beside the bevel while the
    // points close the hole with a face of their own. With one edge
    // between those two its point stays on the vertex; with more, all of
    // them slide along their edges, as far as their far ends at most (or
    // to the middle, where the far end is bevelled too). The
    // points are numbered round the turn from the one on the
    // highest-numbered edge.
    const bool subdivide = num(n, "subdivideNgons") != 0;
    std::vector<std::vector<int>> caps(static_cast<size_t>(V));
    auto endCap = [&](int v, const Fan& fan) {
        const size_t k = fan.corners.size();
        // q[i] lies on the edge between corners i and i + 1 (corner i's incoming edge).
        std::vector<int> q(k - 1, -1);
        size_t first = 0;
        for (size_t i = 0; i + 1 < k; ++i)
            if (in.inEdge(fan.corners[i]) > in.inEdge(fan.corners[first])) first = i;
        for (size_t j = 0; j + 1 < k; ++j) {
            const size_t i = (first + j) % (k - 1);
            const int c = fan.corners[i];
            if (i == 0) q[i] = along(c, true);
            else if (i + 2 == k) q[i] = along(fan.corners[k - 1], false);
            else if (k == 4) q[i] = addPt(v, Vec3(0, 0, 0), c);
            else {
                // Its far end may take it all, unless a bevel moves that end too.
                slides.push_back(Slide{in.inEdge(c), kEndSlide, !touched[size_t(in.prevOf(c))]});
                q[i] = addPt(v, unitTo(P, v, in.prevOf(c)) * kEndSlide, c);
            }
        }
        for (size_t i = 0; i < k; ++i) {
            const int c = fan.corners[i];
            std::vector<int>& cp = cornerPts[size_t(c)];
            if (i == 0) cp = {q[0]};
            else if (i + 1 == k) cp = {q[k - 2]};
            else cp = {q[i], q[i - 1]};
            ptIn[size_t(c)] = cp.front();
            ptOut[size_t(c)] = cp.back();
        }
        if (subdivide || segments > 1) caps[size_t(v)] = q;
        else ends.emplace(endKey(q.front(), q.back()), q);
    };
    for (int v : order) {
        Fan& fan = fans[size_t(v)];
        if (!makeFan(in, cornersAt[size_t(v)], fan)) {
            err = "vertex " + std::to_string(v) + " is not shared by one fan of faces, so it cannot be bevelled";
            return false;
        }
        const size_t G = fan.groupStart.size();
        for (size_t g = 0; g < G; ++g) {
            const int s = fan.groupStart[g];
            const int t = g + 1 < G ? fan.groupStart[g + 1] - 1 : int(fan.corners.size()) - 1;
            const int k = t - s + 1;
            const int Y = fan.corners[size_t(s)], X = fan.corners[size_t(t)];
            const bool startBev = in.bevelled(in.outEdge(Y)), endBev = in.bevelled(in.inEdge(X));
            if (k == 1) {
                // Clear of both its edges, each at its own width.
                double s1 = in.bevelled(in.inEdge(Y)) ? across(in.inEdge(Y), v) : 0;
                double s2 = in.bevelled(in.outEdge(Y)) ? across(in.outEdge(Y), v) : 0;
                double sn = sine(Y);
                Vec3 u1 = unitTo(P, v, in.prevOf(Y)), u2 = unitTo(P, v, in.nextOf(Y));
                if (s2 > 0) slides.push_back(Slide{in.inEdge(Y), s2 / sn});
                if (s1 > 0) slides.push_back(Slide{in.outEdge(Y), s1 / sn});
                int p = addPt(v, (u1 * s2 + u2 * s1) * (1 / sn), Y);
                cornerPts[size_t(Y)] = {p};
                ptIn[size_t(Y)] = ptOut[size_t(Y)] = p;
                continue;
            }
            if (k == 2 && startBev && endBev) {
                // Both faces slide one point along the edge they share.
                double aY = across(in.outEdge(Y), v) / sine(Y), aX = across(in.inEdge(X), v) / sine(X);
                int p = along(Y, true, 0.5 * (aY + aX) / aY);
                for (int c : {Y, X}) cornerPts[size_t(c)] = {p}, ptIn[size_t(c)] = ptOut[size_t(c)] = p;
                continue;
            }
            if (G == 1 && fan.closed && startBev && endBev && (k >= 5 || (k == 4 && segments == 1))) {
                endCap(v, fan);
                continue;
            }
            // Longer runs: the end faces slide along their inner edges; the
            // faces between keep the vertex, which goes when only one
            // face would be left holding it.
            int pY = startBev ? along(Y, true) : -1;
            int kept = -1;
            int holders = 0;
            for (int i = 0; i < k; ++i)
                if (!((i == 0 && startBev) || (i == k - 1 && endBev))) ++holders;
            const bool keep = holders >= 2 || !fan.closed;
            if (keep && holders > 0)
                kept = keptAt[size_t(v)] >= 0 ? keptAt[size_t(v)] : addPt(v, Vec3(0, 0, 0), fan.corners[size_t(s + (startBev ? 1 : 0))]);
            int pX = endBev ? along(X, false) : -1;
            if (kept >= 0) keptAt[size_t(v)] = kept;
            for (int i = 0; i < k; ++i) {
                int c = fan.corners[size_t(s + i)];
                std::vector<int>& cp = cornerPts[size_t(c)];
                if (i == 0 && startBev) cp = {pY};
                else if (i == k - 1 && endBev) cp = {pX};
                else {
                    if (i == k - 2 && endBev) cp.push_back(pX);
                    if (kept >= 0) cp.push_back(kept);
                    if (i == 1 && startBev) cp.push_back(pY);
                }
                ptIn[size_t(c)] = cp.front();
                ptOut[size_t(c)] = cp.back();
            }
        }
        // At the border the face of the vertex keeps the vertex, so the
        // border keeps its shape.
        if (!fan.closed && G >= 3 && keptAt[size_t(v)] < 0) keptAt[size_t(v)] = addPt(v, Vec3(0, 0, 0), fan.corners.back());
        // Which groups keep the vertex itself.
        const size_t C = fan.corners.size();
        std::vector<int> groupAt(C);
        holds[size_t(v)].assign(G, 0);
        for (size_t g = 0; g < G; ++g)
            for (size_t j = size_t(fan.groupStart[g]); j < (g + 1 < G ? size_t(fan.groupStart[g + 1]) : C); ++j) {
                groupAt[j] = int(g);
                const std::vector<int>& cp = cornerPts[size_t(fan.corners[j])];
                if (keptAt[size_t(v)] >= 0 && std::find(cp.begin(), cp.end(), keptAt[size_t(v)]) != cp.end()) holds[size_t(v)][g] = 1;
            }
        // The end of each bevelled edge here runs from the piece of the face
        // it leaves to that of the face across; it passes the kept vertex
        // when a group beside it holds it (and no vertex face takes it), or
        // the points between segments, added here.
        for (size_t j = 0; j < C; ++j) {
            const int c = fan.corners[j];
            if (!in.bevelled(in.outEdge(c))) continue;
            const int a = ptOut[size_t(c)], z = ptIn[size_t(fan.corners[(j + C - 1) % C])];
            if (ends.count(endKey(a, z))) continue;
            std::vector<int> chain{a};
            const bool byKept = G <= 2 && (holds[size_t(v)][size_t(groupAt[j])] || holds[size_t(v)][size_t(groupAt[(j + C - 1) % C])]);
            // Through the kept vertex the bevel's end closes: with more
            // segments all its points between are that vertex, so the
            // segments fan out from it.
            if (byKept) chain.insert(chain.end(), size_t(std::max(1, segments - 1)), keptAt[size_t(v)]);
            for (int k = 1; k < segments && !byKept; ++k) {
                chain.push_back(addPt(v, Vec3(0, 0, 0), c));
                NewPoint& np = pts.back();
                np.from = a, np.to = z, np.edge = in.outEdge(c), np.t = double(k) / segments;
            }
            chain.push_back(z);
            ends.emplace(endKey(a, z), std::move(chain));
        }
        if (segments > 1 && G >= 3 && !fillCorner(v, G, fan, holds[size_t(v)])) return false;
    }

    // The width: as asked, or as a fraction held back by every slide.
    double limit = 1e300, limitWhole = 1e300;
    for (const Slide& sl : slides) {
        if (sl.perWidth <= 0) continue;
        const MeshEdge& ed = m.edge(sl.edge);
        double len = (P[size_t(ed.v0)] - P[size_t(ed.v1)]).length();
        const double reach = sl.whole ? len : 0.5 * len;
        limit = std::min(limit, fraction * reach / sl.perWidth);
        limitWhole = std::min(limitWhole, reach / sl.perWidth);
    }
    if (limit == 1e300) limit = limitWhole = 0;
    // An offset is how far the faces beside a right-angled edge draw back.
    const double width = asFraction ? limit : std::min(offset * std::sqrt(0.5), limitWhole);

    // Points between segments follow a quarter round from one piece to the
    // other, bent towards the edge by depth (0 leaves them on the chord).
    // Without chamfer they stay on the old faces: from one piece to the
    // old edge, then on to the other piece, so the shape is kept.
    const double depth = num(n, "depth");
    const bool chamfer = num(n, "chamfer") != 0;
    std::vector<Vec3> at(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        if (pts[i].from < 0 && pts[i].patch < 0) at[i] = P[size_t(pts[i].vertex)] + pts[i].dir * width;
    for (size_t i = 0; i < pts.size(); ++i) {
        const NewPoint& np = pts[i];
        if (np.from < 0) continue;
        const Vec3 A = at[size_t(np.from)], B = at[size_t(np.to)];
        const Vec3 e0 = P[size_t(m.edge(np.edge).v0)], ed = P[size_t(m.edge(np.edge).v1)] - e0;
        const Vec3 mid = (A + B) * 0.5;
        const double len2 = ed.dot(ed);
        const Vec3 O = len2 > 0 ? e0 + ed * ((mid - e0).dot(ed) / len2) : mid;
        const double phi = 0.5 * kPi * np.t;
        const Vec3 round = O + (A - O) * (1 - std::sin(phi)) + (B - O) * (1 - std::cos(phi));
        const Vec3 chord = A + (B - A) * np.t;
        if (!chamfer) at[i] = np.t <= 0.5 ? A + (O - A) * (2 * np.t) : O + (B - O) * (2 * np.t - 1);
        else at[i] = chord + (round - chord) * depth;
    }
    // Inside a corner: a point between the rim and its middle, pushed out
    // onto the ball the edges' rounds share (each round turns about
    // A + B - O, the same point at a symmetric corner). Rounds flatten as
    // their faces do, so the push is held by the flattest edge's sine.
    std::vector<Vec3> centre(patches.size()), middle(patches.size());
    std::vector<double> radius(patches.size(), 0), bend(patches.size(), 1);
    for (size_t q = 0; q < patches.size(); ++q) {
        const Patch& pa = patches[q];
        for (int p : pa.rim) middle[q] = middle[q] + at[size_t(p)] * (1.0 / double(pa.rim.size()));
        for (const auto& [a, z, e] : pa.ends) {
            const Vec3 A = at[size_t(a)], B = at[size_t(z)], e0 = P[size_t(m.edge(e).v0)], ed = P[size_t(m.edge(e).v1)] - e0;
            const double len2 = ed.dot(ed);
            const Vec3 mid = (A + B) * 0.5, O = len2 > 0 ? e0 + ed * ((mid - e0).dot(ed) / len2) : mid;
            centre[q] = centre[q] + (A + B - O) * (1.0 / double(pa.ends.size()));
            const double la = (A - O).length(), lb = (B - O).length();
            bend[q] = std::min(bend[q], la > 0 && lb > 0 ? (A - O).cross(B - O).length() / (la * lb) : 0.0);
        }
        if (pa.ends.empty()) centre[q] = middle[q], bend[q] = 0;
        for (int p : pa.rim) radius[q] += (at[size_t(p)] - centre[q]).length() / double(pa.rim.size());
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        const NewPoint& np = pts[i];
        if (np.patch < 0) continue;
        const size_t q = size_t(np.patch);
        const std::vector<int>& rim = patches[q].rim;
        const size_t i0 = size_t(np.u) % rim.size(), i1 = (i0 + 1) % rim.size();
        const double f = np.u - std::floor(np.u);
        const Vec3 onRim = at[size_t(rim[i0])] * (1 - f) + at[size_t(rim[i1])] * f;
        if (!chamfer) {
            // Towards the old vertex, on the faces round it.
            at[i] = onRim + (P[size_t(np.vertex)] - onRim) * np.inward;
            continue;
        }
        const Vec3 flat = onRim + (middle[q] - onRim) * np.inward;
        const Vec3 out = flat - centre[q];
        const Vec3 round = out.length() > 1e-12 ? centre[q] + out * (radius[q] / out.length()) : flat;
        at[i] = flat + (round - flat) * (depth * bend[q]);
    }
    // Vertices away from the bevel keep their order (the bevelled ones
    // close up); the new points follow.
    Rebuild b;
    std::vector<int> oldId(static_cast<size_t>(V), -1);
    for (int v = 0; v < V; ++v)
        if (!touched[size_t(v)]) {
            const Vec3f& q = m.points()[size_t(v)];
            oldId[size_t(v)] = b.addPoint(Vec3(q.x, q.y, q.z));
        }
    std::vector<int> vid(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) vid[i] = b.addPoint(apply(wi, at[i]));
    auto idOf = [&](int p) { return vid[size_t(p)]; };

    // The faces of the bevelled edges.
    std::vector<char> done(static_cast<size_t>(E), 0);
    for (int v : order)
        for (int c : fans[size_t(v)].corners) {
            int e = in.outEdge(c);
            if (!on[size_t(e)] || done[size_t(e)]) continue;
            done[size_t(e)] = 1;
            int f = in.cornerFace[size_t(c)];
            int other = m.edgeFaces(e)[0] == f ? m.edgeFaces(e)[1] : m.edgeFaces(e)[0];
            int wv = in.nextOf(c);
            int oc = m.findCorner(other, v);
            int ow = m.findCorner(other, wv), cw = m.findCorner(f, wv);
            const std::vector<int> atV = endChain(ptOut[size_t(c)], ptIn[size_t(oc)]);
            const std::vector<int> atW = endChain(ptIn[size_t(cw)], ptOut[size_t(ow)]);
            if (atV.size() != size_t(segments) + 1 || atW.size() != size_t(segments) + 1) {
                if (segments > 1 || atV.empty() || atW.empty()) {
                    err = "the faces round bevelled edge " + std::to_string(e) + " do not meet as a simple fan";
                    return false;
                }
            }
            // One face per segment, from this face's side to the other's.
            for (int k = 0; k < segments; ++k) {
                std::vector<int> vs, cs, v2, c2;
                if (segments == 1) {
                    for (size_t q = 0; q < atV.size(); ++q) vs.push_back(atV[q]), cs.push_back(q + 1 < atV.size() ? c : oc);
                    for (size_t q = atW.size(); q-- > 0;) vs.push_back(atW[q]), cs.push_back(q + 1 < atW.size() ? cw : ow);
                } else {
                    vs = {atV[size_t(k)], atV[size_t(k + 1)], atW[size_t(k + 1)], atW[size_t(k)]};
                    cs = {k == 0 ? c : oc, oc, ow, k == 0 ? cw : ow};
                }
                for (size_t q = 0; q < vs.size(); ++q)
                    if (v2.empty() || v2.back() != idOf(vs[q])) v2.push_back(idOf(vs[q])), c2.push_back(cs[q]);
                if (v2.size() > 1 && v2.front() == v2.back()) v2.pop_back(), c2.pop_back();
                if (v2.size() >= 3) b.addFace(v2, c2);
            }
        }
    const int edgeFaces = int(b.faces.size());
    // The old faces, each corner on its pieces. One that starts on a
    // bevelled vertex at the border starts a corner earlier.
    std::vector<int> firstCorner(static_cast<size_t>(F), 0);
    std::vector<int> lastOf(static_cast<size_t>(FV), 0);  // place of each corner's last point in its new face
    for (int f = 0; f < F; ++f) {
        std::vector<int> vs, cs;
        const int c = m.faceCount(f), v0 = m.faceVertex(f, 0);
        const int from = touched[size_t(v0)] && !fans[size_t(v0)].closed ? c - 1 : 0;
        firstCorner[size_t(f)] = from;
        for (int k = 0; k < c; ++k) {
            const int i = (from + k) % c, fv = m.faceOffset(f) + i, v = m.faceVertex(f, i);
            if (!touched[size_t(v)]) {
                vs.push_back(oldId[size_t(v)]), cs.push_back(fv);
                lastOf[size_t(fv)] = int(vs.size()) - 1;
                continue;
            }
            // Between two pieces of one corner the face follows the bevel's end.
            const std::vector<int>& cp = cornerPts[size_t(fv)];
            for (size_t q = 0; q < cp.size(); ++q) {
                if (q > 0 && ends.count(endKey(cp[q - 1], cp[q]))) {
                    const std::vector<int> chain = endChain(cp[q - 1], cp[q]);
                    for (size_t r = 1; r + 1 < chain.size(); ++r)
                        if (r == 1 || chain[r] != chain[r - 1]) vs.push_back(idOf(chain[r])), cs.push_back(fv);
                }
                vs.push_back(idOf(cp[q])), cs.push_back(fv);
            }
            lastOf[size_t(fv)] = int(vs.size()) - 1;
        }
        b.addFace(vs, cs);
    }
    // Old edges keep their order ahead of every new one, on the new points
    // of their ends; those round a vertex where a bevel ends go with it
    // (the faces there are remade), as do the bevelled edges.
    for (int e = 0; e < E; ++e) {
        const MeshEdge& ed = m.edge(e);
        if (on[size_t(e)]) continue;
        bool ending = false;
        for (int v : {ed.v0, ed.v1}) ending = ending || (touched[size_t(v)] && fans[size_t(v)].groupStart.size() < 2);
        if (ending || m.edgeFaces(e).empty()) continue;
        const int f = m.edgeFaces(e)[0];
        int i = 0;
        while (i < m.faceCount(f) && m.faceEdge(f, i) != e) ++i;
        if (i == m.faceCount(f)) continue;
        const std::vector<int>& nf = b.faces[size_t(edgeFaces + f)];
        const int at = lastOf[size_t(m.faceOffset(f) + i)];
        int a = nf[size_t(at)], z = nf[(size_t(at) + 1) % nf.size()];
        if (m.faceVertex(f, i) != ed.v0) std::swap(a, z);
        if (a != z) b.edge(a, z);
    }
    // The faces of vertices where three or more bevelled edges meet.
    for (const PatchFace& pf : patchFaces) {
        std::vector<int> vs, cs;
        for (size_t q = 0; q < pf.pts.size(); ++q)
            if (vs.empty() || (vs.back() != idOf(pf.pts[q]) && vs.front() != idOf(pf.pts[q]))) vs.push_back(idOf(pf.pts[q])), cs.push_back(pf.corners[q]);
        if (vs.size() >= 3) b.addFace(vs, cs);
    }
    for (int v : order) {
        const std::vector<int>& q = caps[size_t(v)];
        if (q.empty()) continue;
        std::vector<int> vs, cs;
        const Fan& fan = fans[size_t(v)];
        for (size_t i = 0; i < q.size(); ++i) vs.push_back(idOf(q[i])), cs.push_back(fan.corners[i + 1]);
        // In more segments the bevel's round closes it on the way back.
        const std::vector<int> round = endChain(q.back(), q.front());
        for (size_t r = 1; r + 1 < round.size(); ++r) vs.push_back(idOf(round[r])), cs.push_back(fan.corners[0]);
        b.addFace(vs, cs);
    }
    for (int v : order) {
        const Fan& fan = fans[size_t(v)];
        if (segments > 1 || fan.groupStart.size() < 3) continue;
        std::vector<int> vs, cs;
        for (size_t g = 0; g < fan.groupStart.size(); ++g) {
            const int s = fan.groupStart[g];
            const int t = g + 1 < fan.groupStart.size() ? fan.groupStart[g + 1] - 1 : int(fan.corners.size()) - 1;
            const int first = fan.corners[size_t(s)], last = fan.corners[size_t(t)];
            std::vector<std::pair<int, int>> run{{ptOut[size_t(first)], first}};
            if (holds[size_t(v)][g]) run.emplace_back(keptAt[size_t(v)], first);
            run.emplace_back(ptIn[size_t(last)], last);
            for (auto [p, c] : run) {
                int id = idOf(p);
                if (vs.empty() || (vs.back() != id && vs.front() != id)) vs.push_back(id), cs.push_back(c);
            }
        }
        if (!fan.closed && std::find(holds[size_t(v)].begin(), holds[size_t(v)].end(), 1) == holds[size_t(v)].end())
            vs.push_back(idOf(keptAt[size_t(v)])), cs.push_back(fan.corners.back());
        if (vs.size() >= 3) b.addFace(vs, cs);
    }
    // The straight end of a bevel beside an end face runs the way that
    // face goes round it (the bevel's n-gon split there).
    bool anyCap = false;
    for (const auto& q : caps) anyCap = anyCap || !q.empty();
    if (anyCap) {
        for (const auto& f : b.faces)
            for (size_t i = 0; i < f.size(); ++i) b.edge(f[i], f[(i + 1) % f.size()]);
        for (const auto& q : caps)
            if (!q.empty()) {
                const int e = b.findEdge(idOf(q.back()), idOf(q.front()));
                if (e >= 0) b.edges[size_t(e)].v0 = idOf(q.back()), b.edges[size_t(e)].v1 = idOf(q.front());
            }
    }
    if (!b.finish(m, out, err)) return false;
    smoothByAngle(out, 0, num(n, "smoothingAngle"));
    // Edges the bevel left alone keep their smoothing.
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            const int e = m.faceEdge(f, i), of = edgeFaces + f;
            if (!on[size_t(e)]) out.setEdgeSmooth(out.faceEdge(of, lastOf[size_t(m.faceOffset(f) + i)]), m.edge(e).smooth);
        }
    // New points that came together (bevels meeting at fraction 1) become
    // one, and the faces between them go.
    if (num(n, "mergeVertices") != 0) {
        std::vector<char> fresh(static_cast<size_t>(out.numVertices()), 0);
        for (int id : vid) fresh[size_t(id)] = 1;
        Mesh merged;
        if (!mergeCloseVertices(out, fresh, std::max(0.0, num(n, "mergeVertexTolerance")), false, merged, err)) return false;
        // The merge renumbers edges by face; when nothing met, keep ours.
        if (merged.numVertices() != out.numVertices()) out = std::move(merged);
    }
    return true;
}

MStatus computeBevel(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return bevel(n, m, r, e); });
}

}  // namespace

void installBevelTypes(Scene& s) {
    auto attrs = [] { return std::vector<AttrPtr>{dist("offset", "o", 0.2), dbl("fraction", "f", 0.5), boolean("offsetAsFraction", "oaf"),
                               lng("segments", "sg", 1), dbl("depth", "d", 1), boolean("chamfer", "c", true),
                               boolean("autoFit", "af", true), dbl("roundness", "r", 0.5),
                               makeEnum("mitering", "mia", {{"Auto", 0}, {"Uniform", 1}, {"Patch", 2}, {"Radial", 3}, {"None", 4}}, 0),
                               angle("miteringAngle", "ma", kPi), angle("angleTolerance", "at", 20.0 * kPi / 180.0),
                               boolean("subdivideNgons", "sn"), boolean("mergeVertices", "mv"),
                               dist("mergeVertexTolerance", "mvt"), angle("smoothingAngle", "sa", 30.0 * kPi / 180.0),
                               boolean("fillNgons", "fn"), boolean("uvAssignment", "uva"), boolean("worldSpace", "ws", true),
                               makeMatrix("inputMatrix", "ix"), makeMatrix("manipMatrix", "mp"),
                               makeEnum("miterAlong", "mal", {{"Auto", 0}, {"Center", 1}, {"Edge1", 2}, {"Edge2", 3}}, 0),
                               lng("segmentsPerEdge", "spe"), lng("maxEdgeLength", "mel")}; };
    for (const char* name : {"polyBevel", "polyBevel2", "polyBevel3"}) {
        MFn::Type api = name[9] == '2' ? MFn::kPolyBevel2 : name[9] == '3' ? MFn::kPolyBevel3 : MFn::kPolyBevel;
        type(s, name, "polyModifier", api, 0x50424556 + unsigned(name[9] ? name[9] - '0' : 0), computeBevel, attrs());
    }
}

}  // namespace host::scene
