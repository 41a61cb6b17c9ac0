// Bevelling edges: each chosen edge becomes a face (one per segment)
// between its two faces, which draw back from it; a vertex where three or
// more chosen edges meet becomes a face of its own, or with more segments
// a patch of quads rounded like the edges' rounds. Where the points go
// is in bevel_geometry.cpp.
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
#include "scene/poly/modelling/bevel_parts.h"
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <unordered_map>

namespace host::scene {

using namespace histeval;
using namespace modelling;
using namespace bevelling;

namespace {

// Options this host does not follow, named in one warning, each only
// where its value would change this bevel: the mitering settings where
// bevelled edges meet (angleTolerance below a half turn), roundness when it is not fitted and there are
// segments to round, fillNgons where the bevel leaves faces of more than
// four sides, uvAssignment on a mesh with UVs.
void warnUnfollowed(Node& n, const Mesh& m, const std::vector<char>& on, const Rebuild& b, const std::vector<char>& oldFace,
                    int segments) {
    const int E = m.numEdges();
    std::vector<int> met(static_cast<size_t>(m.numVertices()), 0);
    bool any = false, corner = false;
    for (int e = 0; e < E; ++e)
        if (on[size_t(e)]) {
            any = true;
            for (int v : {m.edge(e).v0, m.edge(e).v1}) corner = ++met[size_t(v)] >= 2 || corner;
        }
    if (!any) return;
    bool ngon = false;
    for (size_t f = 0; f < b.faces.size(); ++f) {
        ngon = ngon || (!oldFace[f] && b.faces[f].size() > 4);
    }
    bool uvs = false;
    for (int s = 0; s < m.numUVSets(); ++s) uvs = uvs || !m.uvSet(s).u.empty();
    std::vector<std::string> names;
    auto name = [&](bool when, const char* what) {
        if (when) names.push_back(what);
    };
    name(corner && num(n, "mitering") != 0, "mitering");
    name(corner && num(n, "miterAlong") != 0, "miterAlong");
    // No corner is wider than a half turn, the default.
    name(corner && num(n, "miteringAngle") < kPi - 1e-9, "miteringAngle");
    // Corners are made as the application makes them with a half-turn
    // tolerance (which is what its files set); below it, it may add faces.
    name(corner && num(n, "angleTolerance") < kPi - 1e-9, "angleTolerance");
    name(segments > 1 && num(n, "autoFit") == 0, "roundness (autoFit off)");
    name(ngon && num(n, "fillNgons") != 0, "fillNgons");
    name(uvs && num(n, "uvAssignment") != 0, "uvAssignment");
    name(num(n, "maxEdgeLength") > 0 || num(n, "segmentsPerEdge") > 1, "maxEdgeLength/segmentsPerEdge");
    if (names.empty()) return;
    std::string list;
    for (const std::string& s : names) list += (list.empty() ? "" : ", ") + s;
    warnOnce(n, n.name + " (" + n.typeName() + "): " + list + (names.size() > 1 ? " are" : " is") +
                    " not followed; the bevel is made as with the defaults");
}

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
    if (!newElementsFit(double(bevelled) * segments, "faces",
                        std::to_string(bevelled) + " edges in " + std::to_string(segments) + " segments", err, kMaxBevelFaces))
        return false;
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
        if (!newElementsFit(inside, "points", "corners in " + std::to_string(segments) + " segments", err, kMaxCornerPoints))
            return false;
    }
    // Vertices in the order the bevelled edges name them.
    std::vector<int> order;
    std::vector<char> touched(static_cast<size_t>(V), 0);
    for (int e = 0; e < E; ++e)
        if (on[size_t(e)])
            for (int v : {m.edge(e).v0, m.edge(e).v1})
                if (!touched[size_t(v)]) touched[size_t(v)] = 1, order.push_back(v);

    const DrawBack back = drawBack(m, on, P);
    auto across = [&](int e, int v, int fv) { return back.across(m, e, v, in.cornerFace[size_t(fv)]); };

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
        const int f = in.cornerFace[size_t(fv)];
        return std::max(kMinSine, cornerSine(m, P, f, fv - m.faceOffset(f)));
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
        double a = across(e, v, fv) / sine(fv) * scale;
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
        const bool perCorner = oneOffsetPerCorner(in, fan, back, v);
        for (size_t g = 0; g < G; ++g) {
            const int s = fan.groupStart[g];
            const int t = g + 1 < G ? fan.groupStart[g + 1] - 1 : int(fan.corners.size()) - 1;
            const int k = t - s + 1;
            const int Y = fan.corners[size_t(s)], X = fan.corners[size_t(t)];
            const bool startBev = in.bevelled(in.outEdge(Y)), endBev = in.bevelled(in.inEdge(X));
            if (k == 1) {
                // Clear of both its edges, each at its own width (or both at
                // one, where the vertex takes one offset per corner).
                double s1 = in.bevelled(in.inEdge(Y)) ? across(in.inEdge(Y), v, Y) : 0;
                double s2 = in.bevelled(in.outEdge(Y)) ? across(in.outEdge(Y), v, Y) : 0;
                if (perCorner) s1 = s2 = across(g + 1 < G ? in.outEdge(Y) : in.inEdge(Y), v, Y);
                double sn = sine(Y);
                if (s2 > 0) slides.push_back(Slide{in.inEdge(Y), s2 / sn});
                if (s1 > 0) slides.push_back(Slide{in.outEdge(Y), s1 / sn});
                int p = addPt(v, cornerDir(m, P, in.cornerFace[size_t(Y)], v, s1, s2), Y);
                cornerPts[size_t(Y)] = {p};
                ptIn[size_t(Y)] = ptOut[size_t(Y)] = p;
                continue;
            }
            if (k == 2 && startBev && endBev) {
                // Both faces slide one point along the edge they share.
                double aY = across(in.outEdge(Y), v, Y) / sine(Y), aX = across(in.inEdge(X), v, X) / sine(X);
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

    const double width = bevelWidth(m, P, slides, asFraction, fraction, offset);

    const std::vector<Vec3> at = placePoints(m, P, pts, patches, width, num(n, "depth"), num(n, "chamfer") != 0);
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

    // The faces of the bevelled edges (placed after the old faces the
    // bevel does not reach, below).
    struct Strip {
        std::vector<int> vs, cs;
        int uvFace;  // the old face whose UVs it keeps to, or -1 for each side's own
    };
    std::vector<Strip> strips;
    std::vector<char> done(static_cast<size_t>(E), 0);
    const int uvSet = m.numUVSets() > 0 ? m.currentUVSet() : -1;
    // A face round a vertex takes each corner's UV from its own face where
    // they all share one UV there; across a seam, or beside a face without
    // UVs, it keeps to the lowest-numbered mapped face's UVs.
    auto vertexUVFace = [&](const std::vector<int>& cs) {
        int lowest = -1, id0 = -1;
        bool one = true;
        for (int c : cs) {
            if (c < 0) continue;
            const int f = in.cornerFace[size_t(c)];
            if (!m.faceHasUVs(uvSet, f)) {
                one = false;
                continue;
            }
            if (lowest < 0 || f < lowest) lowest = f;
            if (id0 < 0) id0 = m.uvId(uvSet, c);
            one = one && m.uvId(uvSet, c) == id0;
        }
        return one ? -1 : lowest;
    };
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
            // Across a seam (at either end) or beside a face without UVs the
            // bevel's faces keep to one side's UVs, the lower-numbered
            // face's, as the application does; elsewhere each side lends its own.
            const int seamFace = std::max(vertexUVFace({c, oc}), vertexUVFace({cw, ow}));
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
                if (v2.size() >= 3) strips.push_back({std::move(v2), std::move(c2), seamFace});
            }
        }
    // The old faces, each corner on its pieces. One that starts on a
    // bevelled vertex at the border starts a corner earlier.
    std::vector<int> firstCorner(static_cast<size_t>(F), 0);
    std::vector<int> lastOf(static_cast<size_t>(FV), 0);  // place of each corner's last point in its new face
    std::vector<std::vector<int>> oldVs(static_cast<size_t>(F)), oldCs(static_cast<size_t>(F));
    for (int f = 0; f < F; ++f) {
        std::vector<int>& vs = oldVs[size_t(f)];
        std::vector<int>& cs = oldCs[size_t(f)];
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
    }
    // Old faces without a bevelled edge keep their order ahead of the
    // bevel's faces; those the bevel draws back from follow them, in order.
    std::vector<int> posOf(static_cast<size_t>(F), -1);
    std::vector<char> oldFace;  // per new face: one of the old faces
    std::vector<int> uvFace;  // per new face: see blendNewPoints
    auto place = [&](std::vector<int> vs, std::vector<int> cs, bool old, int uvf) {
        b.addFace(std::move(vs), std::move(cs));
        oldFace.push_back(old);
        uvFace.push_back(uvf);
        return int(b.faces.size()) - 1;
    };
    std::vector<char> drawnBack(static_cast<size_t>(F), 0);
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < m.faceCount(f); ++i) drawnBack[size_t(f)] |= on[size_t(m.faceEdge(f, i))];
    for (int f = 0; f < F; ++f)
        if (!drawnBack[size_t(f)]) posOf[size_t(f)] = place(oldVs[size_t(f)], oldCs[size_t(f)], true, -1);
    const int firstStrip = int(b.faces.size()), stripCount = int(strips.size());
    for (Strip& st : strips) place(std::move(st.vs), std::move(st.cs), false, st.uvFace);
    for (int f = 0; f < F; ++f)
        if (drawnBack[size_t(f)]) posOf[size_t(f)] = place(oldVs[size_t(f)], oldCs[size_t(f)], true, -1);
    // Old edges keep their order ahead of every new one, those at a
    // bevel's end on the point of it they lead to; the bevelled ones and
    // those where a bevel runs through a vertex go (the faces there are
    // remade).
    auto through = [&](int v) { return touched[size_t(v)] && fans[size_t(v)].groupStart.size() >= 2; };
    for (int e = 0; e < E; ++e) {
        const MeshEdge& ed = m.edge(e);
        if (on[size_t(e)] || through(ed.v0) || through(ed.v1) || m.edgeFaces(e).empty()) continue;
        const int f = m.edgeFaces(e)[0];
        int i = 0;
        while (i < m.faceCount(f) && m.faceEdge(f, i) != e) ++i;
        if (i == m.faceCount(f)) continue;
        const std::vector<int>& nf = b.faces[size_t(posOf[size_t(f)])];
        const int at = lastOf[size_t(m.faceOffset(f) + i)];
        int a = nf[size_t(at)], z = nf[(size_t(at) + 1) % nf.size()];
        if (m.faceVertex(f, i) != ed.v0) std::swap(a, z);
        if (a != z) b.edge(a, z);
    }
    // Then the edges between the points of each bevel's end: first, end by
    // end, the two beside the bevel's face, each into it (the one on the
    // bevelled edge's first face first); then, end by end, the rest from
    // the first's far point to the second's; the rest as the faces meet them.
    std::vector<std::vector<int>> paths;  // per end: its points from the first face's side of the bevel to the other's
    for (int v : order) {
        const std::vector<int>& q = caps[size_t(v)];
        if (q.size() < 2) continue;
        const Fan& fan = fans[size_t(v)];
        const int e = in.outEdge(fan.corners[0]);
        std::vector<int> path(q.begin(), q.end());
        if (on[size_t(e)] && m.edgeFaces(e)[0] != in.cornerFace[size_t(fan.corners[0])]) std::reverse(path.begin(), path.end());
        for (int& p : path) p = idOf(p);
        paths.push_back(std::move(path));
    }
    auto join = [&](int a, int z) {
        if (a != z) b.edge(a, z);
    };
    for (const auto& path : paths) {
        const size_t n = path.size();
        join(path[1], path[0]);
        if (n > 2) join(path[n - 2], path[n - 1]);
    }
    for (const auto& path : paths)
        for (size_t i = 1; i + 2 < path.size(); ++i) join(path[i], path[i + 1]);
    // The faces of vertices where three or more bevelled edges meet.
    for (const PatchFace& pf : patchFaces) {
        std::vector<int> vs, cs;
        for (size_t q = 0; q < pf.pts.size(); ++q)
            if (vs.empty() || (vs.back() != idOf(pf.pts[q]) && vs.front() != idOf(pf.pts[q]))) vs.push_back(idOf(pf.pts[q])), cs.push_back(pf.corners[q]);
        if (vs.size() >= 3) place(vs, cs, false, vertexUVFace(cs));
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
        place(vs, cs, false, vertexUVFace(cs));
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
        if (vs.size() >= 3) place(vs, cs, false, vertexUVFace(cs));
    }
    warnUnfollowed(n, m, on, b, oldFace, segments);
    // The new points' UVs come from where they lie in the old faces, so the
    // bevel's faces span the UVs between their neighbours'.
    const int firstNewPoint = vid.empty() ? int(b.points.size()) : vid[0];
    b.blendNewPoints(m, P, in.cornerFace, firstNewPoint, at, uvFace, uvSet);
    if (!b.finish(m, out, err)) return false;
    numberNewUVs(m, out, BevelFaces{firstStrip, stripCount, &b.corners, &uvFace, &in.cornerFace, firstNewPoint});
    smoothByAngle(out, 0, num(n, "smoothingAngle"));
    // Edges the bevel left alone keep their smoothing.
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            const int e = m.faceEdge(f, i), of = posOf[size_t(f)];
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
