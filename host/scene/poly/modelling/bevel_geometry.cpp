// Where the bevel's new points go.
//
// Every bevelled edge gets one width across its face: the faces draw back
// from it by w / sin(half the angle between them), so the new face keeps
// the width 2w whatever the angle. The angle is taken at each end of the
// edge between the faces' corners there (the plane of a corner's two
// edges), so a twisted face draws back as it leans at that corner; faces
// folded almost onto each other count as flat. A point sliding along an
// unbevelled edge at a sharp corner slides only as far as the faces draw
// back, the other face's point making up the width. Four-sided vertices
// whose faces barely turn take one offset per corner, and a quad's almost
// straight corner puts its point in the plane of one of the quad's
// triangles. As a fraction, w is the largest for which no corner slides
// further along any edge than the fraction of half that edge (at 1 the
// bevels of an edge's two ends meet in its middle).
#include "scene/poly/modelling/bevel_parts.h"

#include <algorithm>
#include <cmath>

namespace host::scene::bevelling {

using namespace modelling;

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

double cornerSine(const Mesh& m, const std::vector<Vec3>& P, int f, int i) {
    const int c = m.faceCount(f), v = m.faceVertex(f, i);
    const Vec3 a = unitTo(P, v, m.faceVertex(f, (i + c - 1) % c)), b = unitTo(P, v, m.faceVertex(f, (i + 1) % c));
    return a.cross(b).length();
}

double DrawBack::across(const Mesh& m, int e, int v, int f) const {
    const size_t end = m.edge(e).v0 == v ? 0 : 1, k = m.edgeFaces(e)[0] == f ? 0 : 1;
    return side[4 * size_t(e) + 2 * end + k];
}

double DrawBack::cosAt(const Mesh& m, int e, int v) const { return cosTurn[2 * size_t(e) + (m.edge(e).v0 == v ? 0 : 1)]; }

DrawBack drawBack(const Mesh& m, const std::vector<char>& on, const std::vector<Vec3>& P) {
    const int F = m.numFaces(), E = m.numEdges();
    DrawBack db;
    db.cosTurn.assign(2 * static_cast<size_t>(E), 1);
    db.side.assign(4 * static_cast<size_t>(E), 0);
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
    // How much of its draw-back a face's point keeps across the edge: all
    // of it, but where the point slides along an unbevelled edge that meets
    // the bevelled one at a sharp corner. There it slides only as far as the
    // others draw back, rather than out to where the draw-back would put it.
    auto keeps = [&](int e, int v, int f) {
        const int c = m.faceCount(f), i = m.findCorner(f, v) - m.faceOffset(f);
        const int out = m.faceEdge(f, i), inward = m.faceEdge(f, (i + c - 1) % c);
        const int other = out == e ? inward : out;
        if (on[size_t(other)]) return 1.0;
        const double s = cornerSine(m, P, f, i);
        return s < kSharpSine ? std::max(kMinSine, s) : 1.0;
    };
    for (int e = 0; e < E; ++e) {
        if (!on[size_t(e)]) continue;
        const auto& fs = m.edgeFaces(e);
        for (int end = 0; end < 2; ++end) {
            const int v = end ? m.edge(e).v1 : m.edge(e).v0;
            double c = std::max(-1.0, std::min(1.0, cornerNormal(fs[0], v).dot(cornerNormal(fs[1], v))));
            db.cosTurn[2 * size_t(e) + size_t(end)] = c;
            // Half the angle between the faces is (pi - acos c) / 2; its sine is cos(acos(c) / 2).
            if (std::cos(std::acos(c) / 2) < kFoldedCos) c = 1;
            // The two points stay 2w apart across the edge (measured square
            // to it): at g0 D and g1 D from it on faces that turn by acos c,
            // (2w)^2 = D^2 (g0^2 + g1^2 + 2 g0 g1 c). With g0 = g1 = 1 that is
            // w / sin(half the angle between the faces).
            const double g0 = keeps(e, v, fs[0]), g1 = keeps(e, v, fs[1]);
            const double D = 2 / std::sqrt(g0 * g0 + g1 * g1 + 2 * g0 * g1 * c);
            db.side[4 * size_t(e) + 2 * size_t(end)] = g0 * D;
            db.side[4 * size_t(e) + 2 * size_t(end) + 1] = g1 * D;
        }
    }
    return db;
}

bool oneOffsetPerCorner(const BevelInput& in, const Fan& fan, const DrawBack& db, int v) {
    if (!fan.closed || fan.corners.size() != 4 || fan.groupStart.size() != 4) return false;
    for (int c : fan.corners)
        if (db.cosAt(in.m, in.outEdge(c), v) < std::cos(kUniformTurn)) return false;
    return true;
}

Vec3 cornerDir(const Mesh& m, const std::vector<Vec3>& P, int f, int v, double sIn, double sOut) {
    const int c = m.faceCount(f), i = m.findCorner(f, v) - m.faceOffset(f);
    const int prev = m.faceVertex(f, (i + c - 1) % c), next = m.faceVertex(f, (i + 1) % c);
    const Vec3 at = P[size_t(v)], u1 = unitTo(P, v, prev), u2 = unitTo(P, v, next);
    const double s = cornerSine(m, P, f, i);
    const Vec3 dir = (u1 * sOut + u2 * sIn) * (1 / std::max(kMinSine, s));
    if (c != 4 || s >= kSharpSine || !(s > 1e-9) || !(sIn > 0 && sOut > 0)) return dir;
    // A quad's corner that runs almost straight on gives its point no plane
    // of its own: it goes, square to the corner, into the plane of the
    // quad's triangle (split along the shorter diagonal) that holds the
    // corner's outgoing edge.
    const int opp = m.faceVertex(f, (i + 2) % c);
    const bool viaCorner = (P[size_t(v)] - P[size_t(opp)]).length() < (P[size_t(prev)] - P[size_t(next)]).length();
    const Vec3 tn = viaCorner ? (P[size_t(next)] - at).cross(P[size_t(opp)] - at) : (P[size_t(next)] - at).cross(P[size_t(prev)] - at);
    const Vec3 un = u2.cross(u1) * (1 / s);
    const double along = un.dot(tn);
    if (!(std::fabs(along) > 1e-9 * tn.length())) return dir;
    return dir - un * (dir.dot(tn) / along);
}

double bevelWidth(const Mesh& m, const std::vector<Vec3>& P, const std::vector<Slide>& slides, bool asFraction,
                  double fraction, double offset) {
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
    return asFraction ? limit : std::min(offset * std::sqrt(0.5), limitWhole);
}

std::vector<Vec3> placePoints(const Mesh& m, const std::vector<Vec3>& P, const std::vector<NewPoint>& pts,
                              const std::vector<Patch>& patches, double width, double depth, bool chamfer) {
    // Points between segments follow a quarter round from one piece to the
    // other, bent towards the edge by depth (0 leaves them on the chord).
    // Without chamfer they stay on the old faces: from one piece to the
    // old edge, then on to the other piece, so the shape is kept.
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
    return at;
}

}  // namespace host::scene::bevelling
