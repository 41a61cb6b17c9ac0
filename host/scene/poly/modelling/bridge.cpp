// polyBridgeEdge: two chains of border edges joined by a strip of faces.
//
// The chosen edges fall into two connected chains (open or closed) of equal
// length. The chain holding the lowest chosen edge is A, walked the way its
// faces walk it; B is walked the other way so that every bridge face runs
// against its neighbours across both chains and the normals agree. Open
// chains pair end to end; closed loops pair startVert1 with startVert2 when
// they lie on the two loops (else each A vertex with the nearest B vertex
// for the first pair), turned on by bridgeOffset.
//
// `divisions` rows of new vertices sit between the chains, row by row from A,
// each row in chain order; the faces follow row by row from A, each row in
// chain order; new edges are numbered as the faces first use them. Rows are
// placed on a straight line (curveType Linear) or a cubic leaving each
// chain across its faces (Blend, Curve), turned by twist about the line
// between the chains' centres and drawn in towards it by taper (strongest
// half-way). Edges of the bridge meeting at less than smoothingAngle are
// smooth. The bridge faces share the UVs of the chains' faces at the
// chains' vertices; a row between takes new UVs blended between the two.
#include "scene/poly/modelling/picks.h"

#include <cmath>
#include <algorithm>
#include <numeric>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace histeval;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Step {
    int from = -1, to = -1, face = -1;
};

// A chain of border steps in walking order; `closed` when it is a loop.
struct Chain {
    std::vector<Step> steps;
    bool closed = false;
    // Vertices along the chain: steps+1 of them when open, steps when closed.
    std::vector<int> vertices() const {
        std::vector<int> v;
        for (const Step& s : steps) v.push_back(s.from);
        if (!closed && !steps.empty()) v.push_back(steps.back().to);
        return v;
    }
};

// The chosen border edges split into chains by the vertices they share.
bool chainsOf(const Mesh& m, const std::vector<int>& edges, std::vector<Chain>& chains, std::string& err) {
    std::vector<Step> step(size_t(m.numEdges()));
    std::vector<char> on(size_t(m.numEdges()), 0);
    for (int e : edges) {
        if (!m.onBoundaryEdge(e) || m.edgeFaces(e).empty()) {
            err = "edge " + std::to_string(e) + " is not on a border";
            return false;
        }
        int f = m.edgeFaces(e)[0];
        for (int i = 0; i < m.faceCount(f); ++i)
            if (m.faceEdge(f, i) == e) step[size_t(e)] = {m.faceVertex(f, i), m.faceVertex(f, m.nextCorner(f, i)), f};
        on[size_t(e)] = 1;
    }
    // Chosen steps leaving and arriving at each vertex.
    std::vector<int> leaving(size_t(m.numVertices()), -1), arriving(size_t(m.numVertices()), -1);
    for (int e : edges) {
        int& l = leaving[size_t(step[size_t(e)].from)];
        int& a = arriving[size_t(step[size_t(e)].to)];
        if (l >= 0 || a >= 0) {
            err = "the chosen edges branch at vertex " +
                  std::to_string(l >= 0 ? step[size_t(e)].from : step[size_t(e)].to);
            return false;
        }
        l = e, a = e;
    }
    std::vector<char> used(size_t(m.numEdges()), 0);
    for (int e : edges) {
        if (used[size_t(e)]) continue;
        // Back to the chain's first step (or round to e on a loop).
        int first = e;
        bool closed = false;
        for (;;) {
            int prev = arriving[size_t(step[size_t(first)].from)];
            if (prev < 0) break;
            if (prev == e) {
                closed = true;
                break;
            }
            first = prev;
        }
        Chain c;
        c.closed = closed;
        for (int at = first; at >= 0 && !used[size_t(at)]; at = leaving[size_t(step[size_t(at)].to)]) {
            used[size_t(at)] = 1;
            c.steps.push_back(step[size_t(at)]);
        }
        chains.push_back(std::move(c));
    }
    return true;
}

double number(Node& n, const char* a, double def) {
    Plug p = n.plug(a);
    return p.isNull() ? def : scene().getDouble(p);
}

// The direction leaving the chain across its faces at each chain vertex.
std::vector<Vec3> outward(const Mesh& m, const Chain& c) {
    std::vector<int> verts = c.vertices();
    std::vector<Vec3> out(verts.size());
    const size_t ns = c.steps.size();
    for (size_t k = 0; k < ns; ++k) {
        const Step& s = c.steps[k];
        Vec3 d = m.points()[size_t(s.to)].d() - m.points()[size_t(s.from)].d();
        Vec3 o = d.cross(m.faceNormal(s.face)).normal();
        out[k] += o;
        out[(k + 1) % verts.size()] += o;
    }
    for (Vec3& o : out) o = o.normal();
    return out;
}

Vec3 centre(const Mesh& m, const std::vector<int>& verts) {
    Vec3 c;
    for (int v : verts) c += m.points()[size_t(v)].d();
    return verts.empty() ? c : c * (1.0 / double(verts.size()));
}

Vec3 rotateAbout(const Vec3& p, const Vec3& axis, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return p * c + axis.cross(p) * s + axis * (axis.dot(p) * (1 - c));
}

bool bridge(Node& n, const Mesh& m, Mesh& r, std::string& err) {
    std::vector<Chain> chains;
    if (!chainsOf(m, modelling::picked(n, "e", m.numEdges(), false), chains, err)) return false;
    if (chains.size() != 2) {
        err = "the chosen edges make " + std::to_string(chains.size()) + " chains of border edges; a bridge needs two";
        return false;
    }
    Chain& A = chains[0];
    Chain& B = chains[1];
    if (A.steps.size() != B.steps.size() || A.closed != B.closed) {
        err = "the two edge chains differ (" + std::to_string(A.steps.size()) + " and " + std::to_string(B.steps.size()) +
              " edges" + (A.closed != B.closed ? ", one of them closed" : "") + ")";
        return false;
    }
    std::vector<int> va = A.vertices(), vb = B.vertices();
    std::vector<Vec3> oa = outward(m, A), ob = outward(m, B);
    const size_t n1 = va.size();
    // partner[i]: the place along B of A's vertex i.
    std::vector<size_t> partner(n1);
    if (!A.closed) {
        for (size_t i = 0; i < n1; ++i) partner[i] = n1 - 1 - i;
    } else {
        int s1 = -1, s2 = -1, offset = 0;
        if (!wholeNumber(n, "startVert1", INT_MIN, INT_MAX, s1, err) || !wholeNumber(n, "startVert2", INT_MIN, INT_MAX, s2, err) ||
            !wholeNumber(n, "bridgeOffset", INT_MIN, INT_MAX, offset, err))
            return false;
        auto at = [](const std::vector<int>& vs, int v) {
            auto it = std::find(vs.begin(), vs.end(), v);
            return it == vs.end() ? -1L : long(it - vs.begin());
        };
        long ia = at(va, s1), ib = at(vb, s2);
        if (ia < 0 || ib < 0) ia = at(va, s2), ib = at(vb, s1);
        if (ia < 0 || ib < 0) {
            ia = 0, ib = 0;
            double best = 1e300;
            for (size_t j = 0; j < n1; ++j) {
                double d = (m.points()[size_t(vb[j])].d() - m.points()[size_t(va[0])].d()).length();
                if (d < best) best = d, ib = long(j);
            }
        }
        long k = ((ib + ia + offset) % long(n1) + long(n1)) % long(n1);
        for (size_t i = 0; i < n1; ++i) partner[i] = size_t(((k - long(i)) % long(n1) + long(n1)) % long(n1));
    }
    int rows = 0;
    if (!wholeNumber(n, "divisions", 0, 10000, rows, err) ||
        !modelling::newElementsFit(double(rows + 1) * double(n1), "faces",
                                   "divisions " + std::to_string(rows) + " between chains of " + std::to_string(n1) + " vertices", err))
        return false;
    const int curve = int(number(n, "curveType", 0));
    const double twist = number(n, "twist", 0), taper = number(n, "taper", 1);
    if (taper != 1) {
        // The taper's own curve along the bridge is not built; one that is
        // not flat at 1 (the stored default) is named.
        Plug tc = n.plug("taperCurve");
        Attribute* value = n.type->attribute("taperCurve_FloatValue");
        bool flat = true;
        if (!tc.isNull() && value)
            for (unsigned i : scene().logicalIndices(tc)) flat = flat && scene().getDouble(tc.element(i).child(value)) == 1;
        if (!flat)
            warnOnce(n, n.name + " (polyBridgeEdge): the taper curve is not applied; the taper is strongest half way");
    }
    const Vec3 ca = centre(m, va), cb = centre(m, vb);
    const Vec3 axis = (cb - ca).normal();

    r = m;
    std::vector<Vec3f> pts = m.points();
    // grid[row][i]: vertex of row `row` (0 = A, rows+1 = B) at A's place i.
    std::vector<std::vector<int>> grid(size_t(rows + 2), std::vector<int>(n1));
    for (size_t i = 0; i < n1; ++i) {
        grid[0][i] = va[i];
        grid[size_t(rows + 1)][i] = vb[partner[i]];
    }
    for (int row = 1; row <= rows; ++row) {
        const double t = double(row) / double(rows + 1);
        const Vec3 c = ca + (cb - ca) * t;
        for (size_t i = 0; i < n1; ++i) {
            Vec3 p0 = m.points()[size_t(va[i])].d(), p1 = m.points()[size_t(vb[partner[i]])].d();
            Vec3 p = p0 + (p1 - p0) * t;
            if (curve != 0) {
                double len = (p1 - p0).length();
                Vec3 t0 = oa[i] * len, t1 = ob[partner[i]] * -len;
                double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
                double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
                p = p0 * h00 + t0 * h10 + p1 * h01 + t1 * h11;
            }
            Vec3 rel = p - c;
            if (twist != 0 && axis.length() > 0) rel = rotateAbout(rel, axis, twist * t);
            rel = rel * (1 + (taper - 1) * 4 * t * (1 - t));
            grid[size_t(row)][i] = int(pts.size());
            pts.push_back(Vec3f(c + rel));
        }
    }
    r.setPointList(std::move(pts));
    const size_t strips = A.steps.size();
    const int firstFace = r.numFaces();
    for (int row = 0; row <= rows; ++row)
        for (size_t k = 0; k < strips; ++k) {
            size_t i = k, j = (k + 1) % n1;
            const auto& lo = grid[size_t(row)];
            const auto& hi = grid[size_t(row + 1)];
            if (!r.addFaceFromVertices({lo[j], lo[i], hi[i], hi[j]}, false, &err)) return false;
        }
    // Each strip's UVs run from its A edge's face to its B edge's face.
    // Per strip, the corners at its start (i) and end (j) on the faces
    // beyond its A and B edges.
    struct Ends {
        int ai, aj, bi, bj;
    };
    std::vector<Ends> ends(strips);
    for (size_t k = 0; k < strips; ++k) {
        const size_t i = k, j = (k + 1) % n1;
        const int ea = m.findEdge(va[i], va[j]), eb = m.findEdge(vb[partner[i]], vb[partner[j]]);
        ends[k] = {modelling::cornerAcross(m, ea, -1, va[i]), modelling::cornerAcross(m, ea, -1, va[j]),
                   modelling::cornerAcross(m, eb, -1, vb[partner[i]]), modelling::cornerAcross(m, eb, -1, vb[partner[j]])};
    }
    std::vector<std::vector<modelling::CornerBlend>> uvs;
    uvs.reserve(size_t(rows + 1) * strips);
    for (int row = 0; row <= rows; ++row)
        for (size_t k = 0; k < strips; ++k) {
            auto at = [&](int fa, int fb, int level) {
                const double t = double(level) / double(rows + 1);
                if (level == 0) return modelling::CornerBlend{{fa, 1.0}};
                if (level == rows + 1) return modelling::CornerBlend{{fb, 1.0}};
                return modelling::CornerBlend{{fa, 1 - t}, {fb, t}};
            };
            const Ends& e = ends[k];
            uvs.push_back({at(e.aj, e.bj, row), at(e.ai, e.bi, row), at(e.ai, e.bi, row + 1), at(e.aj, e.bj, row + 1)});
        }
    modelling::uvsFromCorners(r, firstFace, uvs);
    const double smoothing = number(n, "smoothingAngle", 30.0 * kPi / 180.0);
    for (int f = firstFace; f < r.numFaces(); ++f)
        for (int i = 0; i < r.faceCount(f); ++i) {
            int e = r.faceEdge(f, i);
            const std::vector<int>& fs = r.edgeFaces(e);
            if (fs.size() != 2) continue;
            double c = std::clamp(r.faceNormal(fs[0]).dot(r.faceNormal(fs[1])), -1.0, 1.0);
            r.setEdgeSmooth(e, std::acos(c) < smoothing);
        }
    return true;
}

MStatus computeBridge(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return bridge(n, m, r, e); });
}

}  // namespace

void installBridgeTypes(Scene& s) {
    AttrPtr taperCurve = makeNumericCompound(
        "taperCurve", "c", NumericType::k3Double,
        {dbl("taperCurve_Position", "cp"), dbl("taperCurve_FloatValue", "cfv"), lng("taperCurve_Interp", "ci")});
    taperCurve->array = true;
    type(s, "polyBridgeEdge", "polyModifier", MFn::kPolyBridgeEdge, 0x50425245, computeBridge,
         {makeMatrix("inputMatrix", "ix"), boolean("worldSpace", "ws", true), lng("divisions", "dv", 5),
          angle("twist", "twt"), dbl("taper", "tp", 1), taperCurve,
          makeEnum("curveType", "ctp", {{"Linear", 0}, {"Blend", 1}, {"Curve", 2}}, 0),
          angle("smoothingAngle", "sma", 30.0 * kPi / 180.0), lng("bridgeOffset", "bo"), lng("direction", "d"),
          lng("sourceDirection", "sd"), lng("targetDirection", "td"), lng("startVert1", "sv1", -1),
          lng("startVert2", "sv2", -1), boolean("reverse", "rev")});
}

}  // namespace host::scene
