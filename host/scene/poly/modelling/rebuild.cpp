// Putting a modelling node's output together with the host's numbering.
#include "scene/poly/modelling/rebuild.h"

#include <cmath>

namespace host::scene::modelling {

using namespace histeval;

void Rebuild::startFrom(const Mesh& m) {
    points = m.points();
    edges = m.edges();
    index_.clear();
    index_.reserve(edges.size() * 2);
    for (size_t e = 0; e < edges.size(); ++e) index_.emplace(key(edges[e].v0, edges[e].v1), int(e));
    faces.clear();
    corners.clear();
}

int Rebuild::findEdge(int a, int b) const {
    auto it = index_.find(key(a, b));
    return it == index_.end() ? -1 : it->second;
}

int Rebuild::edge(int a, int b) {
    auto [it, fresh] = index_.emplace(key(a, b), int(edges.size()));
    if (fresh) edges.push_back(MeshEdge{a, b, false});
    return it->second;
}

void Rebuild::reattach(int e, int from, int to) {
    MeshEdge& ed = edges[size_t(e)];
    auto it = index_.find(key(ed.v0, ed.v1));
    if (it != index_.end() && it->second == e) index_.erase(it);
    if (ed.v0 == from) ed.v0 = to;
    else if (ed.v1 == from) ed.v1 = to;
    index_[key(ed.v0, ed.v1)] = e;
}

int Rebuild::dropEdges(const std::vector<char>& drop) {
    std::vector<MeshEdge> kept;
    kept.reserve(edges.size());
    for (size_t e = 0; e < edges.size(); ++e)
        if (e >= drop.size() || !drop[e]) kept.push_back(edges[e]);
    const int gone = int(edges.size() - kept.size());
    edges = std::move(kept);
    index_.clear();
    for (size_t e = 0; e < edges.size(); ++e) index_.emplace(key(edges[e].v0, edges[e].v1), int(e));
    return gone;
}

bool Rebuild::finish(const Mesh& m, Mesh& out, std::string& err) {
    out = Mesh();
    out.setNormalMethod(m.normalMethod());
    // Edges the faces need but nobody added go last, in order of use.
    for (const auto& f : faces)
        for (size_t i = 0; i < f.size(); ++i) edge(f[i], f[(i + 1) % f.size()]);
    out.setPointList(points);
    if (!out.setEdgeList(edges, &err)) return false;
    out.reserveFaces(faces.size(), 0);
    std::vector<int> refs;
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& vs = faces[f];
        refs.clear();
        for (size_t i = 0; i < vs.size(); ++i) {
            int a = vs[i], b = vs[(i + 1) % vs.size()];
            int e = findEdge(a, b);
            refs.push_back(edges[size_t(e)].v0 == a ? e : ~e);
        }
        if (!out.addFaceFromEdges(refs, &err)) {
            err = "face " + std::to_string(f) + ": " + err;
            return false;
        }
    }
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        int os = s == 0 ? 0 : out.createUVSet(set.name);
        if (s == 0) out.renameUVSet(0, set.name);
        out.setUVs(os, set.u, set.v);
        for (size_t f = 0; f < faces.size(); ++f) {
            bool all = true;
            for (int c : corners[f]) all = all && c >= 0 && m.uvId(s, c) >= 0;
            if (!all) continue;
            for (size_t i = 0; i < corners[f].size(); ++i)
                out.setCornerUV(os, out.faceOffset(int(f)) + int(i), m.uvId(s, corners[f][i]));
        }
    }
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        int cs = out.createColorSet(set.name);
        out.setColorRepresentation(cs, set.representation);
        out.setColors(cs, set.colors);
        for (size_t f = 0; f < faces.size(); ++f) {
            std::vector<int> ids;
            for (int c : corners[f]) ids.push_back(c >= 0 ? m.colorId(s, c) : -1);
            if (!out.setFaceColorIds(cs, int(f), ids, &err)) return false;
        }
    }
    for (size_t f = 0; f < faces.size(); ++f)
        for (size_t i = 0; i < corners[f].size(); ++i) {
            int c = corners[f][i];
            if (c >= 0 && m.isNormalLocked(c)) out.setFaceVertexNormal(out.faceOffset(int(f)) + int(i), m.faceVertexNormal(c));
        }
    if (m.numUVSets() > 0) out.setCurrentUVSet(m.currentUVSet());
    if (m.numColorSets() > 0) out.setCurrentColorSet(m.currentColorSet());
    return true;
}

std::vector<Vec3> pointsThrough(const Mesh& m, const Matrix4& w) {
    std::vector<Vec3> P;
    P.reserve(m.points().size());
    for (const Vec3f& p : m.points()) P.push_back(apply(w, p.d()));
    return P;
}

Vec3 newell(const std::vector<Vec3>& P, const std::vector<int>& verts) {
    Vec3 n;
    for (size_t i = 0; i < verts.size(); ++i) {
        const Vec3& a = P[size_t(verts[i])];
        const Vec3& b = P[size_t(verts[(i + 1) % verts.size()])];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

Matrix4 workSpace(Node& n) {
    if (num(n, "worldSpace") == 0) return Matrix4();
    Plug p = n.plug("inputMatrix");
    return p.isNull() ? Matrix4() : scene().getMatrix(p);
}

Matrix4 eulerXYZ(double rx, double ry, double rz) {
    Matrix4 x, y, z;
    x.m[1][1] = std::cos(rx), x.m[1][2] = std::sin(rx), x.m[2][1] = -std::sin(rx), x.m[2][2] = std::cos(rx);
    y.m[0][0] = std::cos(ry), y.m[0][2] = -std::sin(ry), y.m[2][0] = std::sin(ry), y.m[2][2] = std::cos(ry);
    z.m[0][0] = std::cos(rz), z.m[0][1] = std::sin(rz), z.m[1][0] = -std::sin(rz), z.m[1][1] = std::cos(rz);
    return x * y * z;
}

void smoothByAngle(Mesh& out, int first, double angle) {
    for (int e = std::max(first, 0); e < out.numEdges(); ++e) {
        const std::vector<int>& fs = out.edgeFaces(e);
        if (fs.size() != 2) {
            out.setEdgeSmooth(e, false);
            continue;
        }
        double c = std::max(-1.0, std::min(1.0, out.faceNormal(fs[0]).dot(out.faceNormal(fs[1]))));
        out.setEdgeSmooth(e, std::acos(c) <= angle + 1e-9);
    }
}

}  // namespace host::scene::modelling
