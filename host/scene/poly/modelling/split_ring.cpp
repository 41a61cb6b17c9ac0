// polySplitRing: new edge loops across a ring of edges (the insert edge
// loop tool's node). The ring is the node's chosen edges; faces between two
// ring edges are cut from point to point, a ring ending in a triangle cuts
// it to the far corner.
//
// The walk: from the root edge (else the lowest chosen edge) into the face
// that runs it from its first vertex to its second, on round the ring, and
// for an open ring then the other way from the root. The weight is the
// fraction along each edge from the side of the root's first vertex.
//
// Numbering: in walking order each edge is split (its new vertex appended;
// the edge keeps its half at its first vertex, the other half is appended),
// then the face back to the edge before is cut (the cut edge appended,
// running the way of the walk); a closed ring's last cut comes last. A cut
// face keeps its number for the part whose outline runs the cut the way of
// the walk, its corners in their old places (a cut point in the place of
// the corner lost along its edge); the other part is appended, laid out
// the same way in a closed ring's first face, elsewhere starting with the
// cut (or at the face's first corner when it has that).
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace host::scene {

using meshgeom::Vec3;
using namespace histeval;
using topo::EditMesh;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Link {
    int face = -1, edge = -1;
};

// The chosen edge across face f from the ring edge leaving corner c, or -1:
// the opposite side of a quad, else the chosen edge farthest round the face.
int across(const EditMesh& em, int f, int c, const std::vector<char>& on) {
    const int n = em.faceSize(f);
    int best = -1, bestD = 0;
    for (int k = 0; k < n; ++k) {
        if (k == c || !on[size_t(em.corner(f, k).edge)]) continue;
        int d = std::min((k - c + n) % n, (c - k + n) % n);
        if (n == 4 && d != 2) continue;
        if (d > bestD) best = em.corner(f, k).edge, bestD = d;
    }
    return best;
}

// The vertex of edge `to` on the same side of face f as vertex `start` of
// edge `from`: walking the face away from `from` reaches it first.
int sameSide(const EditMesh& em, int f, int from, int start, int to) {
    int cf = em.cornerOfEdge(f, from), ct = em.cornerOfEdge(f, to);
    const bool fromStartFirst = em.corner(f, cf).vertex == start;
    // The start is the first corner of `from`: the side behind it meets the
    // end of `to`; otherwise the start of `to`.
    return fromStartFirst ? em.corner(f, em.next(f, ct)).vertex : em.corner(f, ct).vertex;
}

// A ring edge as the walk reaches it: from the ring edge before it
// through a face (-1 for the edge the walk starts from).
struct Step {
    int edge = -1, from = -1, face = -1;
};

struct Ring {
    std::vector<Step> steps;
    bool closed = false;
    int closingFace = -1;  // a closed ring's face from its last edge back to its first
};

struct Settings {
    double weight = 0.5;
    bool direction = true;
    int splitType = 1;  // 0 absolute, 1 relative, 2 multi
    int divisions = 2;
    int rootEdge = -1;
    double smoothing = kPi;
    Matrix4 world;
    double edgeFlow = 0;  // 0: new points on their edges; 1: on the curve through the loop around
};

// The vertex that carries edge e's line on past its end `a`: the far end of
// the one edge at `a` that shares no face with e (the opposite edge of a
// regular vertex, the border's next edge), or -1 when there is not just one.
int beyond(const EditMesh& em, int e, int a) {
    int found = -1;
    for (int g : em.vertexEdges(a)) {
        if (g == e) continue;
        bool shares = false;
        for (const topo::EdgeUse& ug : em.uses(g))
            for (const topo::EdgeUse& ue : em.uses(e)) shares = shares || ug.face == ue.face;
        if (shares) continue;
        if (found >= 0) return -1;
        found = em.edges[size_t(g)].other(a);
    }
    return found;
}

double worldLength(const EditMesh& em, int e, const Matrix4& w) {
    const auto& E = em.edges[size_t(e)];
    return (apply(w, em.points[size_t(E.v1)]) - apply(w, em.points[size_t(E.v0)])).length();
}

bool splitRing(Node& n, EditMesh& em, const Settings& st, std::string& err) {
    std::vector<int> list = modelling::listedOrWarn(n, "e", em.numEdges());
    if (list.empty()) return true;  // nothing asked: the mesh passes
    if (st.splitType == 2 &&
        !modelling::newElementsFit(std::max(1.0, double(st.divisions)) * double(list.size()), "points",
                                   "divisions " + std::to_string(st.divisions) + " across " + std::to_string(list.size()) + " edges", err))
        return false;
    std::vector<char> on(size_t(em.numEdges()), 0);
    for (int e : list) on[size_t(e)] = 1;
    const int firstNewVertex = em.numVertices();

    // Each ring edge's neighbours through the faces it shares with the ring.
    std::map<int, std::vector<Link>> links;
    for (int e : list)
        for (const topo::EdgeUse& u : em.uses(e)) {
            int o = across(em, u.face, u.corner, on);
            if (o >= 0) links[e].push_back(Link{u.face, o});
        }

    // Rings, the root edge's first. Each is walked from its first edge one
    // way round, then (an open ring) the other way from it.
    std::vector<char> seen(on.size(), 0);
    std::vector<Ring> rings;
    std::vector<int> order = list;
    if (st.rootEdge >= 0 && st.rootEdge < em.numEdges() && on[size_t(st.rootEdge)]) {
        order.erase(std::find(order.begin(), order.end(), st.rootEdge));
        order.insert(order.begin(), st.rootEdge);
    }
    // Sides: the root's start, carried across each face of its ring. The
    // start is the root's first vertex; an absolute split against the
    // direction measures from its second (a relative split ignores it).
    std::vector<int> startVertex(on.size(), -1);
    for (int first : order) {
        if (seen[size_t(first)]) continue;
        const auto& fe = em.edges[size_t(first)];
        const bool flip = first == order[0] && st.splitType == 0 && !st.direction;
        startVertex[size_t(first)] = flip ? fe.v1 : fe.v0;
        seen[size_t(first)] = 1;
        Ring r;
        r.steps.push_back(Step{first, -1, -1});
        // The walk starts into the face that runs the first edge from its
        // first vertex to its second.
        auto& L = links[first];
        if (L.size() == 2 && !em.forward(L[0].face, first) && em.forward(L[1].face, first)) std::swap(L[0], L[1]);
        for (size_t way = 0; way < links[first].size() && !r.closed; ++way) {
            int e = first;
            Link l = links[first][way];
            while (true) {
                if (l.edge == first) {
                    if (way == 0 && r.steps.size() > 2) r.closingFace = l.face, r.closed = true;
                    break;
                }
                if (seen[size_t(l.edge)]) break;
                seen[size_t(l.edge)] = 1;
                startVertex[size_t(l.edge)] = sameSide(em, l.face, e, startVertex[size_t(e)], l.edge);
                r.steps.push_back(Step{l.edge, e, l.face});
                const int came = l.face;
                e = l.edge;
                auto it = std::find_if(links[e].begin(), links[e].end(), [&](const Link& k) { return k.face != came; });
                if (it == links[e].end()) break;
                l = *it;
            }
        }
        rings.push_back(std::move(r));
    }

    // Where each ring edge is cut, as fractions from its start side.
    std::vector<double> fracs;
    if (st.splitType == 2) {
        const int d = std::max(1, st.divisions);
        for (int k = 1; k <= d; ++k) fracs.push_back(double(k) / (d + 1));
    } else {
        fracs.push_back(std::min(1.0, std::max(0.0, st.weight)));
    }
    const double rootLen = worldLength(em, order[0], st.world);
    // With edge flow a new point follows the Catmull-Rom curve through the
    // edge's ends and the points carrying its line on either side (the
    // line itself continued where there is none), blended by edgeFlow.
    std::map<int, std::pair<Vec3, Vec3>> outer;  // ring edge -> points past its v0, its v1
    if (st.edgeFlow != 0)
        for (int e : list) {
            const topo::Edge ed = em.edges[size_t(e)];
            const Vec3 &a = em.points[size_t(ed.v0)], &b = em.points[size_t(ed.v1)];
            int pa = beyond(em, e, ed.v0), pb = beyond(em, e, ed.v1);
            outer[e] = {pa >= 0 ? em.points[size_t(pa)] : a * 2.0 - b, pb >= 0 ? em.points[size_t(pb)] : b * 2.0 - a};
        }
    std::map<int, std::vector<int>> points;  // edge -> new vertices from its start side
    auto splitAt = [&](int e) {
        std::vector<double> at = fracs;
        if (st.splitType == 0) {
            double len = worldLength(em, e, st.world);
            at[0] = len > 0 ? std::min(1.0, st.weight * rootLen / len) : 0.5;
        }
        const bool fromV0 = startVertex[size_t(e)] == em.edges[size_t(e)].v0;
        // Parameters from v0, ascending, split one after the other along the
        // remaining piece.
        std::vector<double> t;
        for (double a : at) t.push_back(fromV0 ? a : 1 - a);
        std::sort(t.begin(), t.end());
        std::vector<int> made;
        int piece = e;
        double done = 0;
        const topo::Edge ed = em.edges[size_t(e)];
        const Vec3 p1 = em.points[size_t(ed.v0)], p2 = em.points[size_t(ed.v1)];
        for (double x : t) {
            x = std::min(1 - 1e-9, std::max(1e-9, x));
            made.push_back(em.splitEdge(piece, (x - done) / (1 - done)));
            piece = em.numEdges() - 1;
            done = x;
            if (st.edgeFlow == 0) continue;
            const Vec3 &p0 = outer[e].first, &p3 = outer[e].second;
            const Vec3 lin = p1 + (p2 - p1) * x;
            const Vec3 curve = (p1 * 2.0 + (p2 - p0) * x + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * (x * x) +
                                (p1 * 3.0 - p0 - p2 * 3.0 + p3) * (x * x * x)) *
                               0.5;
            em.points[size_t(made.back())] = lin + (curve - lin) * st.edgeFlow;
        }
        if (!fromV0) std::reverse(made.begin(), made.end());
        points[e] = made;
    };

    // A face cut more than once is looked for among the pieces already cut
    // off it.
    std::map<int, std::vector<int>> pieces;
    // The part of a cut face that keeps its number keeps its corners in the
    // places they had in the face, a cut point taking the place of the
    // corner the part lost along the point's edge, and starts at the
    // face's first place. `slots` are the face's corners before the cut,
    // less the cut's new points.
    auto settle = [&](int g, const std::vector<int>& before, const std::vector<int>& slots) {
        const int n = em.faceSize(g), m = int(slots.size());
        auto slotOf = [&](int v) {
            auto it = std::find(slots.begin(), slots.end(), v);
            return it == slots.end() ? -1 : int(it - slots.begin());
        };
        std::vector<int> key(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int v = em.corner(g, i).vertex;
            int k = slotOf(v);
            if (k < 0) {
                const auto at = std::find(before.begin(), before.end(), v);
                const size_t pos = size_t(at - before.begin()), b = before.size();
                const int prev = slotOf(before[(pos + b - 1) % b]), next = slotOf(before[(pos + 1) % b]);
                const bool hasPrev = prev >= 0 && em.cornerOf(g, slots[size_t(prev)]) >= 0;
                k = hasPrev ? next : prev;
                if (k < 0) k = std::max(prev, next);
            }
            key[size_t(i)] = k < 0 ? m : k;
        }
        int start = 0;
        for (int i = 0; i < n; ++i)
            if (key[size_t(i)] < key[size_t((i + n - 1) % n)]) start = i;
        em.turnFace(g, start);
    };
    auto cut = [&](int f, int va, int vb, bool rootFace) {
        auto& P = pieces[f];
        if (P.empty()) P.push_back(f);
        for (int g : P) {
            int ia = em.cornerOf(g, va), ib = em.cornerOf(g, vb);
            if (ia < 0 || ib < 0) continue;
            std::vector<int> before, slots;
            for (int i = 0; i < em.faceSize(g); ++i) {
                const int v = em.corner(g, i).vertex;
                before.push_back(v);
                if (!((v == va || v == vb) && v >= firstNewVertex)) slots.push_back(v);
            }
            // The face keeps its number for the part whose outline runs the
            // cut the way the walk goes; the other part is appended. In a
            // closed ring's first face both parts keep their corners in
            // their places; elsewhere the appended part starts with the cut
            // as it runs it, or at the face's first corner when it has that.
            int made = em.splitFace(g, ib, ia, true);
            if (made < 0) return;
            settle(g, before, slots);
            if (rootFace) settle(made, before, slots);
            else if (const int first = em.cornerOf(made, before[0]); first >= 0) em.turnFace(made, first);
            P.push_back(made);
            // The cut runs the way the walk goes.
            topo::Edge& ce = em.edges.back();
            if (ce.v0 != va) std::swap(ce.v0, ce.v1);
            double c = std::max(-1.0, std::min(1.0, em.faceNormal(g).dot(em.faceNormal(made))));
            em.edges.back().smooth = std::acos(c) <= st.smoothing + 1e-9;
            return;
        }
    };
    auto cutBetween = [&](int a, int b, int face, bool rootFace) {
        const auto& pa = points[a];
        const auto& pb = points[b];
        for (size_t k = 0; k < pa.size() && k < pb.size(); ++k) cut(face, pa[k], pb[k], rootFace);
    };
    // Triangles beyond the ends of open rings, with their far corners,
    // found before any face is cut (the cuts renumber the parts).
    std::map<int, std::vector<std::pair<int, int>>> endTriangles;
    for (const Ring& r : rings) {
        if (r.closed) continue;
        for (const Step& s : r.steps) {
            const int end = s.edge;
            if (links[end].size() > 1) continue;
            const topo::Edge ed = em.edges[size_t(end)];
            for (const topo::EdgeUse& u : em.uses(end)) {
                if ((!links[end].empty() && links[end][0].face == u.face) || em.faceSize(u.face) != 3) continue;
                for (int i = 0; i < 3; ++i) {
                    const int v = em.corner(u.face, i).vertex;
                    if (v != ed.v0 && v != ed.v1) endTriangles[end].push_back({u.face, v});
                }
            }
        }
    }
    // Each edge in walking order is split, then the face back to the edge
    // the walk came from is cut.
    for (const Ring& r : rings) {
        for (const Step& s : r.steps) {
            splitAt(s.edge);
            if (s.from >= 0) cutBetween(s.from, s.edge, s.face, r.closed && s.from == r.steps.front().edge);
        }
        if (r.closed) {
            cutBetween(r.steps.back().edge, r.steps.front().edge, r.closingFace, false);
            continue;
        }
        // Open ends: a triangle beyond an end edge is cut to its far corner.
        for (const Step& s : r.steps)
            for (const auto& [tri, far] : endTriangles[s.edge])
                for (int v : points[s.edge]) cut(tri, v, far, false);
    }
    (void)err;
    return true;
}

MStatus compute(Node& n, const Plug& p) {
    return modelling::edit(n, p, [&](EditMesh& em, std::string& err) {
        Settings st;
        st.weight = num(n, "weight");
        st.direction = num(n, "direction") != 0;
        st.splitType = int(num(n, "splitType"));
        if (!wholeNumber(n, "divisions", INT_MIN, INT_MAX, st.divisions, err) ||
            !wholeNumber(n, "rootEdge", INT_MIN, INT_MAX, st.rootEdge, err))
            return false;
        st.smoothing = num(n, "smoothingAngle");
        st.world = scene().getMatrix(n.plug("inputMatrix"));
        // A profile lifts the loops of a multiple split off the surface; it
        // is not built, and a profile that would move them is named.
        if (st.splitType == 2 && num(n, "enableProfileCurve") != 0) {
            Plug pc = n.plug("profileCurve");
            Attribute* value = n.type->attribute("profileCurve_FloatValue");
            bool flat = true;
            if (!pc.isNull() && value)
                for (unsigned i : scene().logicalIndices(pc)) flat = flat && scene().getDouble(pc.element(i).child(value)) == 0;
            if (!flat)
                warnOnce(n, n.name + " (polySplitRing): the profile curve is not applied; the new loops lie on their edges");
        }
        // Edge flow bends the new loop to the surface's curvature.
        if (num(n, "insertWithEdgeFlow") != 0) {
            st.edgeFlow = num(n, "adjustEdgeFlow");
            if (!std::isfinite(st.edgeFlow)) {
                err = "adjustEdgeFlow is not a finite number";
                return false;
            }
        }
        return splitRing(n, em, st, err);
    });
}

}  // namespace

void installSplitRingTypes(Scene& s) {
    AttrPtr profile = makeCompound("profileCurve", "p",
                                   {makeNumeric("profileCurve_Position", "pcp", NumericType::kFloat),
                                    makeNumeric("profileCurve_FloatValue", "pcfv", NumericType::kFloat),
                                    makeEnum("profileCurve_Interp", "pci", {{"None", 0}, {"Linear", 1}, {"Smooth", 2}, {"Spline", 3}}, 0)});
    profile->array = true;
    type(s, "polySplitRing", "polyModifier", MFn::kPolySplitRing, 0x50535247, compute,
         {makeMatrix("inputMatrix", "ix"), makeMatrix("manipMatrix", "mp"), boolean("worldSpace", "ws", true),
          dbl("weight", "wt", 0.5), boolean("direction", "dr", true), lng("rootEdge", "re", -1),
          angle("smoothingAngle", "sma", kPi),
          makeEnum("splitType", "stp", {{"Absolute", 0}, {"Relative", 1}, {"Multi", 2}}, 1), lng("divisions", "div", 2),
          boolean("useEqualMultiplier", "uem", true), boolean("useFaceNormalsAtEnds", "uf", true),
          boolean("insertWithEdgeFlow", "ief"), dbl("adjustEdgeFlow", "aef", 1), boolean("fixQuads", "fq"),
          boolean("enableProfileCurve", "epc", true), profile, dbl("profileCurveInputOffset", "pio"),
          dbl("profileCurveInputScale", "pis", 1)});
}

}  // namespace host::scene
