// Mirroring a mesh across a plane square to one axis: the copy's vertices
// and faces follow the originals in their order, its faces turned to face
// out, and (merge mode 1) copies of vertices on the plane are the
// originals themselves, so the halves join; mode 2 also bridges the border
// nearest the plane to its copy. With cutMesh the input is
// first cut at the plane and what lies on the side the copy goes to is
// dropped, so the result is symmetric.
#include "scene/poly/modelling/modelling.h"
#include "scene/poly/modelling/rebuild.h"

#include <cmath>

namespace host::scene {

using namespace histeval;
using namespace modelling;

namespace {

constexpr double kPi = 3.14159265358979323846;

// m cut at the plane: edges crossing it are split (their new vertices are
// appended in edge order), faces crossing it are cut between their two
// points on it, and faces with a corner beyond it (side(p) > 0) go with the
// edges and vertices only they used. P holds m's points in work space.
template <class Side>
bool cutAtPlane(const Mesh& m, const std::vector<Vec3>& P, Side side, double eps, Mesh& out, std::string& err) {
    topo::EditMesh em;
    if (!em.load(m, &err)) return false;
    std::vector<double> d;
    for (const Vec3& p : P) d.push_back(side(p));
    auto sideOf = [&](int v) { return d[size_t(v)] > eps ? 1 : d[size_t(v)] < -eps ? -1 : 0; };
    const int E = em.numEdges(), F = em.numFaces();
    for (int e = 0; e < E; ++e) {
        const topo::Edge ed = em.edges[size_t(e)];
        if (sideOf(ed.v0) * sideOf(ed.v1) >= 0) continue;
        const double a = d[size_t(ed.v0)], b = d[size_t(ed.v1)];
        em.splitEdge(e, a / (a - b));
        d.push_back(0);
    }
    for (int f = 0; f < F; ++f) {
        std::vector<int> onPlane;
        bool above = false, below = false;
        for (int i = 0; i < em.faceSize(f); ++i) {
            int s = sideOf(em.corner(f, i).vertex);
            if (s == 0) onPlane.push_back(i);
            above = above || s > 0, below = below || s < 0;
        }
        // A face the plane crosses more than once (not convex) is cut at
        // its first two points; the rest of it beyond the plane goes.
        if (above && below && onPlane.size() >= 2) {
            int g = em.splitFace(f, onPlane[0], onPlane[1], true);
            if (g < 0) continue;
        }
    }
    std::vector<char> used(em.edges.size(), 0);
    for (auto& face : em.faces) {
        if (face.dead) continue;
        for (const topo::Corner& c : face.corners) face.dead = face.dead || sideOf(c.vertex) > 0;
        if (!face.dead)
            for (const topo::Corner& c : face.corners) used[size_t(c.edge)] = 1;
    }
    std::vector<char> keepV(em.points.size(), 0);
    em.deadVertex.resize(em.points.size(), 0);
    for (size_t e = 0; e < em.edges.size(); ++e) {
        topo::Edge& ed = em.edges[e];
        if (ed.dead) continue;
        // Loose edges stay unless they reach beyond the plane.
        const bool loose = em.uses(int(e)).empty();
        ed.dead = loose ? (sideOf(ed.v0) > 0 || sideOf(ed.v1) > 0) : !used[e];
        if (!ed.dead) keepV[size_t(ed.v0)] = keepV[size_t(ed.v1)] = 1;
    }
    for (size_t v = 0; v < em.points.size(); ++v)
        if (!keepV[v] && (sideOf(int(v)) > 0 || !em.vertexEdges(int(v)).empty())) em.deadVertex[v] = 1;
    em.relink();
    em.compact();
    return em.build(out, &err);
}

bool mirror(Node& n, const Mesh& input, Mesh& out, std::string& err) {
    const Mesh* src = &input;
    Mesh cut;
    for (int f = 0; f < input.numFaces(); ++f)
        if (input.faceHasHoles(f)) {
            err = "mirroring faces with holes is not supported";
            return false;
        }
    const int axis = int(num(n, "axis"));
    if (axis < 0 || axis > 2) {
        err = "axis " + std::to_string(axis) + " is not one of 0 (x), 1 (y), 2 (z)";
        return false;
    }
    const int mergeMode = int(num(n, "mergeMode"));
    const double threshold = std::max(0.0, num(n, "mergeThreshold"));
    const Matrix4 w = workSpace(n), wi = w.inverse();
    std::vector<Vec3> P = pointsThrough(*src, w);
    Plug pp = n.plug("pivot");
    std::vector<double> piv = pp.isNull() ? std::vector<double>{} : scene().getNumbers(pp);
    double plane = piv.size() == 3 ? piv[size_t(axis)] : 0.0;
    if (num(n, "mirrorAxis") == 0 && !P.empty()) {
        // Bounding box: the side the direction names.
        double lo = 1e300, hi = -1e300;
        for (const Vec3& p : P) {
            double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            lo = std::min(lo, c), hi = std::max(hi, c);
        }
        plane = num(n, "axisDirection") != 0 ? hi : lo;
    }
    plane += num(n, "mirrorPosition");
    if (num(n, "cutMesh") != 0) {
        // The copy lands on the side axisDirection names: that side goes.
        const double sign = num(n, "axisDirection") != 0 ? 1.0 : -1.0;
        double extent = 1;
        for (const Vec3& p : P) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        auto side = [&](const Vec3& p) { return sign * ((axis == 0 ? p.x : axis == 1 ? p.y : p.z) - plane); };
        if (!cutAtPlane(input, P, side, 1e-9 * extent, cut, err)) return false;
        src = &cut;
        P = pointsThrough(cut, w);
    }
    const Mesh& m = *src;
    auto reflect = [&](Vec3 p) {
        double& c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        c = 2 * plane - c;
        return p;
    };
    auto onPlane = [&](const Vec3& p) { return std::fabs((axis == 0 ? p.x : axis == 1 ? p.y : p.z) - plane) <= threshold; };
    Rebuild b;
    b.startFrom(m);
    b.freshFrom = m.numVertices();  // the copy's own vertices take UVs of their own
    std::vector<int> copy(P.size());
    for (size_t v = 0; v < P.size(); ++v) {
        bool border = false;
        for (int e : m.vertexEdges(int(v))) border = border || m.onBoundaryEdge(e);
        copy[v] = mergeMode != 0 && border && onPlane(P[v]) ? int(v) : b.addPoint(apply(wi, reflect(P[v])));
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> vs, cs;
        for (int i = 0; i < m.faceCount(f); ++i) vs.push_back(m.faceVertex(f, i)), cs.push_back(m.faceOffset(f) + i);
        b.addFace(vs, cs);
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> vs, cs;
        const int c = m.faceCount(f);
        for (int k = 0; k < c; ++k) {
            int i = (c - k) % c;
            vs.push_back(copy[size_t(m.faceVertex(f, i))]);
            cs.push_back(m.faceOffset(f) + i);
        }
        b.addFace(vs, cs);
    }
    // Bridging (merge mode 2): points on the plane still join; the border
    // nearest the plane (within the threshold of its closest approach), when
    // it stands off the plane, is joined to its copy by a face per edge, in
    // edge order.
    if (mergeMode == 2) {
        auto gap = [&](int v) { return std::fabs((axis == 0 ? P[size_t(v)].x : axis == 1 ? P[size_t(v)].y : P[size_t(v)].z) - plane); };
        double nearest = 1e300;
        for (int e = 0; e < m.numEdges(); ++e)
            if (m.onBoundaryEdge(e))
                for (int v : {m.edge(e).v0, m.edge(e).v1}) nearest = std::min(nearest, gap(v));
        for (int e = 0; e < m.numEdges(); ++e) {
            if (!m.onBoundaryEdge(e) || m.edgeFaces(e).empty()) continue;
            const int f = m.edgeFaces(e)[0];
            int a = -1, z = -1;
            for (int i = 0; i < m.faceCount(f); ++i)
                if (m.faceEdge(f, i) == e) a = m.faceVertex(f, i), z = m.faceVertex(f, (i + 1) % m.faceCount(f));
            if (a < 0 || copy[size_t(a)] == a || copy[size_t(z)] == z) continue;
            if (gap(a) > nearest + threshold || gap(z) > nearest + threshold) continue;
            // The face runs its edge z -> a, against the face it borders.
            b.addFace({z, a, copy[size_t(a)], copy[size_t(z)]}, {-1, -1, -1, -1});
        }
    }
    // Copies of edges keep the smoothness of their originals.
    const int firstNew = m.numEdges();
    if (!b.finish(m, out, err)) return false;
    std::vector<int> original(size_t(out.numVertices()), -1);
    for (int v = 0; v < m.numVertices(); ++v) original[size_t(copy[size_t(v)])] = v;
    for (int e = firstNew; e < out.numEdges(); ++e) {
        int a = original[size_t(out.edge(e).v0)], z = original[size_t(out.edge(e).v1)];
        int src = a >= 0 && z >= 0 ? m.findEdge(a, z) : -1;
        if (src >= 0) out.setEdgeSmooth(e, m.edge(src).smooth);
    }
    return true;
}

MStatus computeMirror(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return mirror(n, m, r, e); });
}

}  // namespace

void installMirrorTypes(Scene& s) {
    type(s, "polyMirror", "polyModifier", MFn::kPolyMirror, 0x504d4952, computeMirror,
         {makeEnum("axis", "a", {{"X", 0}, {"Y", 1}, {"Z", 2}}, 0),
          makeEnum("axisDirection", "ad", {{"Negative", 0}, {"Positive", 1}}, 1),
          makeEnum("mirrorAxis", "ma", {{"Bounding Box", 0}, {"Object", 1}, {"World", 2}}, 1), dist("mirrorPosition", "mps"),
          makeEnum("mergeMode", "mm", {{"None", 0}, {"Merge Border Vertices", 1}, {"Bridge Border Edges", 2}}, 1),
          dist("mergeThreshold", "mt", 0.001), makeEnum("mergeThresholdType", "mtt", {{"Automatic", 0}, {"Custom", 1}}, 0),
          makeEnum("direction", "d", {{"+X", 0}, {"-X", 1}, {"+Y", 2}, {"-Y", 3}, {"+Z", 4}, {"-Z", 5}}, 0),
          makeUnitCompound("pivot", "p", UnitType::kDistance, {"pivotX", "pivotY", "pivotZ"}, {"px", "py", "pz"}),
          boolean("cutMesh", "cm"), boolean("flipUVs", "fuv"), makeEnum("mirrorU", "mu", {{"None", 0}, {"Flip", 1}}, 0),
          angle("smoothingAngle", "sa", 30.0 * kPi / 180.0), boolean("worldSpace", "ws", true), makeMatrix("inputMatrix", "ix"),
          makeMatrix("manipMatrix", "mp")});
}

}  // namespace host::scene
