// Bevelling edges with one segment: each chosen edge becomes a face
// between its two faces, which draw back from it; a vertex where three or
// more chosen edges meet becomes a face of its own. Old vertices, edges and
// faces keep their numbers (a vertex stays with the first of its pieces);
// new vertices, edges and faces go last, the edges' faces first in edge
// order, then the vertices' faces in vertex order.
#include "scene/poly/modelling/rebuild.h"

#include <cmath>
#include <map>
#include <numeric>

namespace host::scene {

using namespace histeval;
using namespace modelling;

namespace {

constexpr double kPi = 3.14159265358979323846;

int rootOf(std::vector<int>& parent, int x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
}

bool bevel(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    const int F = m.numFaces(), E = m.numEdges(), V = m.numVertices();
    for (int f = 0; f < F; ++f)
        if (m.faceHasHoles(f)) {
            err = "bevelling faces with holes is not supported";
            return false;
        }
    const int segments = std::max(1, int(num(n, "segments")));
    if (segments > 1) {
        err = "bevels of " + std::to_string(segments) + " segments are not supported (one segment is)";
        return false;
    }
    std::vector<char> on = chosen(n, "e", E);
    // Only edges between two faces bevel.
    for (int e = 0; e < E; ++e)
        if (on[size_t(e)] && m.edgeFaces(e).size() != 2) on[size_t(e)] = 0;
    const bool asFraction = num(n, "offsetAsFraction") != 0;
    Plug fp = n.plug("fraction");
    const double fraction = std::max(0.0, std::min(1.0, fp.isNull() ? 0.5 : scene().getDouble(fp)));
    const double offset = std::max(0.0, num(n, "offset"));
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);

    // How far the pieces draw back: as a fraction, a share of half the
    // shortest bevelled edge, the same everywhere so the bevel keeps one
    // width; else the offset itself (kept short of each vertex's edges'
    // middles so bevels do not cross).
    double shortestChosen = 1e300;
    for (int e = 0; e < E; ++e)
        if (on[size_t(e)]) shortestChosen = std::min(shortestChosen, (P[size_t(m.edge(e).v0)] - P[size_t(m.edge(e).v1)]).length());
    if (shortestChosen == 1e300) shortestChosen = 0;
    std::vector<double> reach(static_cast<size_t>(V), 0);
    std::vector<int> chosenAt(static_cast<size_t>(V), 0);
    for (int v = 0; v < V; ++v) {
        double shortest = 1e300;
        for (int e : m.vertexEdges(v)) {
            const MeshEdge& ed = m.edge(e);
            shortest = std::min(shortest, (P[size_t(ed.v0)] - P[size_t(ed.v1)]).length());
            chosenAt[size_t(v)] += on[size_t(e)];
        }
        if (shortest == 1e300) shortest = 0;
        reach[size_t(v)] = asFraction ? fraction * 0.5 * shortestChosen : std::min(offset, 0.5 * shortest);
    }

    // Corners (face-vertices) around each vertex fall into pieces: two
    // corners stay together across an edge that is not bevelled.
    const int FV = m.numFaceVertices();
    std::vector<int> parent(static_cast<size_t>(FV));
    std::iota(parent.begin(), parent.end(), 0);
    auto cornerAt = [&](int f, int v) { return m.findCorner(f, v); };
    for (int e = 0; e < E; ++e) {
        if (on[size_t(e)]) continue;
        const auto& fs = m.edgeFaces(e);
        for (int v : {m.edge(e).v0, m.edge(e).v1}) {
            if (!chosenAt[size_t(v)]) continue;
            for (size_t k = 1; k < fs.size(); ++k) {
                int a = rootOf(parent, cornerAt(fs[0], v)), b = rootOf(parent, cornerAt(fs[k], v));
                if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    auto cornerOf = [&](int f, int i) { return m.faceOffset(f) + i; };

    Rebuild b;
    b.startFrom(m);
    // The new vertex of each piece. A vertex with one bevelled edge splits
    // in two along the edges beside it; the faces between keep it.
    std::vector<int> pieceVertex(static_cast<size_t>(FV), -1);  // by piece root
    std::vector<int> cornerVertex(static_cast<size_t>(FV), -1);
    std::vector<std::vector<int>> inserted(static_cast<size_t>(FV));  // corners that become two vertices
    std::vector<char> usedOld(static_cast<size_t>(V), 0);
    auto slide = [&](int v, int other) {
        Vec3 d = P[size_t(other)] - P[size_t(v)];
        double len = d.length();
        return len > 0 ? P[size_t(v)] + d * (std::min(reach[size_t(v)], 0.5 * len) / len) : P[size_t(v)];
    };
    auto place = [&](int v, const Vec3& p) {
        if (!usedOld[size_t(v)]) {
            usedOld[size_t(v)] = 1;
            b.points[size_t(v)] = Vec3f(apply(wi, p));
            return v;
        }
        return b.addPoint(apply(wi, p));
    };
    for (int f = 0; f < F; ++f) {
        const int c = m.faceCount(f);
        for (int i = 0; i < c; ++i) {
            const int v = m.faceVertex(f, i), fv = cornerOf(f, i);
            if (!chosenAt[size_t(v)]) {
                cornerVertex[size_t(fv)] = v;
                continue;
            }
            const int prev = m.faceVertex(f, (i + c - 1) % c), next = m.faceVertex(f, (i + 1) % c);
            const bool inB = on[size_t(m.faceEdge(f, (i + c - 1) % c))] != 0, outB = on[size_t(m.faceEdge(f, i))] != 0;
            if (chosenAt[size_t(v)] == 1) {
                // Beside the one bevelled edge: slide along the face's other edge.
                if (inB) cornerVertex[size_t(fv)] = -2 - next;
                else if (outB) cornerVertex[size_t(fv)] = -2 - prev;
                else cornerVertex[size_t(fv)] = v;
                continue;
            }
            const int root = rootOf(parent, fv);
            if (pieceVertex[size_t(root)] >= 0) {
                cornerVertex[size_t(fv)] = pieceVertex[size_t(root)];
                continue;
            }
            Vec3 p = P[size_t(v)];
            if (inB && outB) {
                // Inside the face, as far from both bevelled edges.
                Vec3 u1 = (P[size_t(prev)] - p).normal(), u2 = (P[size_t(next)] - p).normal();
                Vec3 mid = (u1 + u2).normal();
                double s = std::sqrt(std::max(1e-12, (1 - u1.dot(u2)) * 0.5));
                p = p + mid * std::min(reach[size_t(v)] / s, 4 * reach[size_t(v)]);
            } else {
                // Along the piece's edge that is not bevelled.
                p = slide(v, inB ? next : prev);
            }
            pieceVertex[size_t(root)] = cornerVertex[size_t(fv)] = place(v, p);
        }
    }
    // Vertices with one bevelled edge: one new vertex per edge beside it.
    std::map<std::pair<int, int>, int> besideVertex;  // (vertex, neighbour along the edge slid on)
    for (int f = 0; f < F; ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            int fv = cornerOf(f, i), v = m.faceVertex(f, i);
            if (cornerVertex[size_t(fv)] > -2) continue;
            int other = -2 - cornerVertex[size_t(fv)];
            auto [it, fresh] = besideVertex.emplace(std::make_pair(v, other), -1);
            if (fresh) it->second = place(v, slide(v, other));
            cornerVertex[size_t(fv)] = it->second;
        }
    // Faces: old ones in place with their pieces; where a vertex with one
    // bevelled edge split, the faces on the edges it slid along take both.
    for (int f = 0; f < F; ++f) {
        std::vector<int> vs, cs;
        const int c = m.faceCount(f);
        for (int i = 0; i < c; ++i) {
            int fv = cornerOf(f, i), v = m.faceVertex(f, i);
            int nv = cornerVertex[size_t(fv)];
            if (chosenAt[size_t(v)] == 1 && nv == v) {
                // A face away from the bevelled edge: the pieces on its own edges.
                int prev = m.faceVertex(f, (i + c - 1) % c), next = m.faceVertex(f, (i + 1) % c);
                auto a = besideVertex.find({v, prev}), z = besideVertex.find({v, next});
                if (a != besideVertex.end()) vs.push_back(a->second), cs.push_back(fv);
                if (z != besideVertex.end()) vs.push_back(z->second), cs.push_back(fv);
                if (a != besideVertex.end() || z != besideVertex.end()) continue;
            }
            vs.push_back(nv);
            cs.push_back(fv);
        }
        b.addFace(vs, cs);
    }
    // A bevelled edge keeps its number on its first face's side.
    for (int e = 0; e < E; ++e) {
        if (!on[size_t(e)]) continue;
        const MeshEdge ed = m.edge(e);
        int f = m.edgeFaces(e)[0];
        int na = cornerVertex[size_t(m.findCorner(f, ed.v0))], nb = cornerVertex[size_t(m.findCorner(f, ed.v1))];
        if (na != ed.v0) b.reattach(e, ed.v0, na);
        if (nb != ed.v1) b.reattach(e, ed.v1, nb);
    }
    // Other old edges follow their ends to the pieces they now join.
    for (int e = 0; e < E; ++e) {
        if (on[size_t(e)]) continue;
        const MeshEdge ed = m.edge(e);
        auto end = [&](int v, int other) {
            if (chosenAt[size_t(v)] == 1) {
                auto it = besideVertex.find({v, other});
                return it == besideVertex.end() ? v : it->second;
            }
            if (chosenAt[size_t(v)] >= 2 && !m.edgeFaces(e).empty())
                return cornerVertex[size_t(m.findCorner(m.edgeFaces(e)[0], v))];
            return v;
        };
        int na = end(ed.v0, ed.v1), nb = end(ed.v1, ed.v0);
        if (na != ed.v0) b.reattach(e, ed.v0, na);
        if (nb != ed.v1) b.reattach(e, ed.v1, nb);
    }
    // The faces of the bevelled edges, in edge order.
    std::vector<std::vector<std::pair<int, int>>> around(static_cast<size_t>(V));  // directed edges of vertex faces
    std::vector<std::vector<int>> aroundCorner(static_cast<size_t>(V));
    for (int e = 0; e < E; ++e) {
        if (!on[size_t(e)]) continue;
        int L = m.edgeFaces(e)[0], R = m.edgeFaces(e)[1];
        int a = m.edge(e).v0, z = m.edge(e).v1;
        // L walks a -> z.
        int ia = m.findCorner(L, a) - m.faceOffset(L);
        if (m.faceVertex(L, (ia + 1) % m.faceCount(L)) != z) std::swap(a, z);
        int la = cornerVertex[size_t(m.findCorner(L, a))], lz = cornerVertex[size_t(m.findCorner(L, z))];
        int ra = cornerVertex[size_t(m.findCorner(R, a))], rz = cornerVertex[size_t(m.findCorner(R, z))];
        std::vector<int> vs{la, ra, rz, lz}, cs{m.findCorner(L, a), m.findCorner(R, a), m.findCorner(R, z), m.findCorner(L, z)};
        // Ends where the pieces meet (a vertex's only bevelled edge) close to triangles.
        std::vector<int> v2, c2;
        for (size_t k = 0; k < 4; ++k)
            if (v2.empty() || v2.back() != vs[k]) v2.push_back(vs[k]), c2.push_back(cs[k]);
        if (v2.size() > 1 && v2.front() == v2.back()) v2.pop_back(), c2.pop_back();
        if (v2.size() >= 3) b.addFace(v2, c2);
        if (chosenAt[size_t(a)] >= 3) around[size_t(a)].push_back({ra, la}), aroundCorner[size_t(a)].push_back(m.findCorner(L, a));
        if (chosenAt[size_t(z)] >= 3) around[size_t(z)].push_back({lz, rz}), aroundCorner[size_t(z)].push_back(m.findCorner(L, z));
    }
    // The faces of vertices where three or more bevelled edges meet.
    for (int v = 0; v < V; ++v) {
        auto& es = around[size_t(v)];
        if (es.size() < 3) continue;
        std::map<int, int> next;
        for (auto& [x, y] : es) next[x] = y;
        std::vector<int> loop{es[0].first}, cs{aroundCorner[size_t(v)][0]};
        while (loop.size() <= es.size()) {
            auto it = next.find(loop.back());
            if (it == next.end() || it->second == loop.front()) break;
            loop.push_back(it->second);
            cs.push_back(aroundCorner[size_t(v)][0]);
        }
        if (loop.size() != es.size()) {
            err = "the bevelled edges around vertex " + std::to_string(v) + " do not close a fan";
            return false;
        }
        b.addFace(loop, cs);
    }
    const int firstNew = m.numEdges();
    if (!b.finish(m, out, err)) return false;
    smoothByAngle(out, firstNew, num(n, "smoothingAngle"));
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
