// Modelling history that real scenes keep between a creation node and the
// mesh shown: combining and separating, triangulating, merging vertices,
// normals and edge smoothing, colour sets and transformGeometry (UV edits
// are in history_uv.cpp).
// Each node hands on a new mesh built from its input; one that cannot do
// what it is asked gives no mesh and says why, so the shape names it.
#include "scene/commands/cmd_common.h"
#include "scene/poly/history_common.h"
#include "scene/poly/modelling/rebuild.h"
#include "scene/poly/modelling/modelling.h"
#include "scene/poly/poly_nodes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace polyeval;
using namespace histeval;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A mesh made of new faces over a point list, every corner taking the
// data (UVs, colours, locked normal) of a corner of the source mesh. Edge
// smoothness comes from the source edge joining the same two source
// vertices; edges the source lacks get `newSmooth`.
struct Assembly {
    bool sameEdges = false;  // the source's edge list, in its order, comes first
    std::vector<Vec3f> points;
    std::vector<std::vector<int>> faces;    // new vertex ids
    std::vector<std::vector<int>> corners;  // source face-vertex per corner
    std::vector<int> sourceVertex;          // per new vertex: a source vertex (for edge smoothness)
};

bool assemble(const Mesh& m, const Assembly& a, bool newSmooth, Mesh& out, std::string& err) {
    out = Mesh();
    out.setNormalMethod(m.normalMethod());
    out.setPointList(a.points);
    if (a.sameEdges && !out.setEdgeList(m.edges(), &err)) return false;
    for (size_t f = 0; f < a.faces.size(); ++f)
        if (!out.addFaceFromVertices(a.faces[f], newSmooth, &err)) {
            err = "face " + std::to_string(f) + ": " + err;
            return false;
        }
    for (int e = 0; e < out.numEdges(); ++e) {
        const MeshEdge& ed = out.edge(e);
        int v0 = a.sourceVertex[size_t(ed.v0)], v1 = a.sourceVertex[size_t(ed.v1)];
        int se = v0 >= 0 && v1 >= 0 && v0 != v1 ? m.findEdge(v0, v1) : -1;
        if (se >= 0) out.setEdgeSmooth(e, m.edge(se).smooth);
    }
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        int os = s == 0 ? 0 : out.createUVSet(set.name);
        if (s == 0) out.renameUVSet(0, set.name);
        out.setUVs(os, set.u, set.v);
        for (size_t f = 0; f < a.faces.size(); ++f)
            for (size_t i = 0; i < a.corners[f].size(); ++i) {
                int id = m.uvId(s, a.corners[f][i]);
                if (id >= 0) out.setCornerUV(os, out.faceOffset(int(f)) + int(i), id);
            }
    }
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        int cs = out.createColorSet(set.name);
        out.setColorRepresentation(cs, set.representation);
        out.setColors(cs, set.colors);
        for (size_t f = 0; f < a.faces.size(); ++f) {
            std::vector<int> ids;
            for (int fv : a.corners[f]) ids.push_back(m.colorId(s, fv));
            if (!out.setFaceColorIds(cs, int(f), ids, &err)) return false;
        }
    }
    for (size_t f = 0; f < a.faces.size(); ++f)
        for (size_t i = 0; i < a.corners[f].size(); ++i)
            if (m.isNormalLocked(a.corners[f][i]))
                out.setFaceVertexNormal(out.faceOffset(int(f)) + int(i), m.faceVertexNormal(a.corners[f][i]));
    if (m.numUVSets() > 0) out.setCurrentUVSet(m.currentUVSet());
    if (m.numColorSets() > 0) out.setCurrentColorSet(m.currentColorSet());
    return true;
}

Assembly sameVertices(const Mesh& m) {
    Assembly a;
    a.points = m.points();
    a.sourceVertex.resize(a.points.size());
    std::iota(a.sourceVertex.begin(), a.sourceVertex.end(), 0);
    a.sameEdges = true;
    return a;
}

void addSourceFace(const Mesh& m, int f, Assembly& a) {
    a.faces.emplace_back();
    a.corners.emplace_back();
    for (int i = 0; i < m.faceCount(f); ++i) {
        a.faces.back().push_back(m.faceVertex(f, i));
        a.corners.back().push_back(m.faceOffset(f) + i);
    }
}

// Normals follow a matrix through its inverse transpose.
Vec3 applyNormal(const Matrix4& w, const Vec3& n) {
    Matrix4 inv = w.inverse();
    Vec3 r(n.x * inv.m[0][0] + n.y * inv.m[0][1] + n.z * inv.m[0][2],
           n.x * inv.m[1][0] + n.y * inv.m[1][1] + n.z * inv.m[1][2],
           n.x * inv.m[2][0] + n.y * inv.m[2][1] + n.z * inv.m[2][2]);
    return r.normal();
}

double det3(const Matrix4& w) {
    const auto& m = w.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// ------------------------------------------------------------ polyUnite

// m with each UV set's UVs numbered in the order its mapped faces first
// use them (face by face, corner by corner); UVs no such face uses go.
Mesh uvsByFirstUse(const Mesh& m) {
    Mesh out = m;
    for (int s = 0; s < m.numUVSets(); ++s) {
        std::vector<char> placed(m.uvSet(s).u.size(), 0);
        std::vector<int> order;
        for (int f = 0; f < m.numFaces(); ++f)
            for (int i = 0; m.faceHasUVs(s, f) && i < m.faceCount(f); ++i) {
                const int id = m.uvId(s, m.faceOffset(f) + i);
                if (!placed[size_t(id)]) placed[size_t(id)] = 1, order.push_back(id);
            }
        reorderUVs(out, s, order);
    }
    return out;
}

// Appends `m`, moved by w, to `out`: points, edges and faces in their own
// order after what is there; UV and colour sets join the set of the same
// name (a new one when the name is new).
bool appendMesh(Mesh& out, const Mesh& m, const Matrix4& w, std::string& err) {
    const int baseV = out.numVertices(), baseE = out.numEdges(), baseFv = out.numFaceVertices();
    const int baseF = out.numFaces();
    std::vector<Vec3f> pts = out.points();
    for (const Vec3f& p : m.points()) pts.emplace_back(apply(w, p.d()));
    std::vector<MeshEdge> edges = out.edges();
    for (const MeshEdge& e : m.edges()) edges.push_back(MeshEdge{e.v0 + baseV, e.v1 + baseV, e.smooth});
    // Setting the lists clears the faces: collect what is there first.
    Mesh prev = out;
    out.setPointList(pts);
    if (!out.setEdgeList(std::move(edges), &err)) return false;
    auto addFaces = [&](const Mesh& src, int vOff, int eOff) {
        for (int f = 0; f < src.numFaces(); ++f) {
            std::vector<std::vector<int>> loops;
            for (int l = 0; l < src.faceLoopCount(f); ++l) {
                loops.emplace_back();
                for (int i = 0; i < src.faceLoopSize(f, l); ++i) {
                    int r = src.faceEdgeRef(f, src.faceLoopStart(f, l) + i);
                    loops.back().push_back(r < 0 ? ~(~r + eOff) : r + eOff);
                }
            }
            std::vector<int> outer = std::move(loops[0]);
            loops.erase(loops.begin());
            if (!out.addFaceFromEdges(outer, loops, &err)) return false;
        }
        (void)vOff;
        return true;
    };
    if (!addFaces(prev, 0, 0) || !addFaces(m, baseV, baseE)) return false;
    // Corner data of what was there.
    auto copyCorners = [&](const Mesh& src, int fvOff, const std::vector<int>& uvOff, const std::vector<int>& uvSet,
                           const std::vector<int>& colOff, const std::vector<int>& colSet) {
        for (int fv = 0; fv < src.numFaceVertices(); ++fv) {
            for (int s = 0; s < src.numUVSets(); ++s) {
                int id = src.uvId(s, fv);
                if (id >= 0) out.setCornerUV(uvSet[size_t(s)], fvOff + fv, id + uvOff[size_t(s)]);
            }
            if (src.isNormalLocked(fv)) out.setFaceVertexNormal(fvOff + fv, src.faceVertexNormal(fv));
        }
        for (int s = 0; s < src.numColorSets(); ++s)
            for (int f = 0; f < src.numFaces(); ++f) {
                std::vector<int> ids;
                for (int i = 0; i < src.faceCount(f); ++i) {
                    int id = src.colorId(s, src.faceOffset(f) + i);
                    ids.push_back(id >= 0 ? id + colOff[size_t(s)] : -1);
                }
                int of = fvOff == 0 ? f : baseF + f;
                if (!out.setFaceColorIds(colSet[size_t(s)], of, ids, &err)) return false;
            }
        return true;
    };
    // Sets of what was there keep their place and contents.
    std::vector<int> prevUvOff, prevUvSet, prevColOff, prevColSet;
    for (int s = 0; s < prev.numUVSets(); ++s) {
        int os = s == 0 ? 0 : out.createUVSet(prev.uvSet(s).name);
        if (s == 0) out.renameUVSet(0, prev.uvSet(0).name);
        out.setUVs(os, prev.uvSet(s).u, prev.uvSet(s).v);
        prevUvOff.push_back(0);
        prevUvSet.push_back(os);
    }
    for (int s = 0; s < prev.numColorSets(); ++s) {
        int cs = out.createColorSet(prev.colorSet(s).name);
        out.setColorRepresentation(cs, prev.colorSet(s).representation);
        out.setColors(cs, prev.colorSet(s).colors);
        prevColOff.push_back(0);
        prevColSet.push_back(cs);
    }
    std::vector<int> uvOff, uvSet, colOff, colSet;
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        int os = out.findUVSet(set.name);
        if (os < 0 && baseF == 0 && s == 0) {
            os = 0;
            out.renameUVSet(0, set.name);
        }
        if (os < 0) os = out.createUVSet(set.name);
        std::vector<float> u = out.uvSet(os).u, v = out.uvSet(os).v;
        uvOff.push_back(int(u.size()));
        uvSet.push_back(os);
        u.insert(u.end(), set.u.begin(), set.u.end());
        v.insert(v.end(), set.v.begin(), set.v.end());
        out.setUVs(os, std::move(u), std::move(v));
    }
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        int cs = out.findColorSet(set.name);
        if (cs < 0) {
            cs = out.createColorSet(set.name);
            out.setColorRepresentation(cs, set.representation);
        }
        std::vector<Rgba> cols = out.colorSet(cs).colors;
        colOff.push_back(int(cols.size()));
        colSet.push_back(cs);
        cols.insert(cols.end(), set.colors.begin(), set.colors.end());
        out.setColors(cs, cols);
    }
    if (!copyCorners(prev, 0, prevUvOff, prevUvSet, prevColOff, prevColSet)) return false;
    if (!copyCorners(m, baseFv, uvOff, uvSet, colOff, colSet)) return false;
    // Locked normals of the added mesh turn with it.
    for (int fv = 0; fv < m.numFaceVertices(); ++fv)
        if (m.isNormalLocked(fv)) out.setFaceVertexNormal(baseFv + fv, applyNormal(w, m.faceVertexNormal(fv)));
    return true;
}

MStatus computeUnite(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug o = n.plug("output");
    if (o.isNull() || p.attr() != o.attr()) return MStatus::kSuccess;
    Plug ip = n.plug("inputPoly"), im = n.plug("inputMat");
    Mesh result;
    bool first = true;
    std::string err;
    for (unsigned i : s.logicalIndices(ip)) {
        MeshDataPtr in = meshOf(s.get(ip.element(i)));
        if (!in) {
            // An input without geometry leaves the combined mesh incomplete.
            s.setComputed(o, Value());
            return MStatus::kSuccess;
        }
        Matrix4 w = s.getMatrix(im.element(i));
        // The first mesh comes over as it is; the others are added face by
        // face, their UVs numbered as those faces first use them.
        const bool firstMesh = first;
        if (first) {
            result = Mesh();
            result.setNormalMethod(in->mesh.normalMethod());
            first = false;
        }
        if (!(firstMesh ? appendMesh(result, in->mesh, w, err) : appendMesh(result, uvsByFirstUse(in->mesh), w, err))) {
            warnOnce(n, n.name + " (polyUnite): " + err + "; it gives no geometry");
            s.setComputed(o, Value());
            return MStatus::kSuccess;
        }
        if (firstMesh) {
            if (in->mesh.numUVSets() > 0) result.setCurrentUVSet(result.findUVSet(in->mesh.uvSet(in->mesh.currentUVSet()).name));
            if (in->mesh.numColorSets() > 0)
                result.setCurrentColorSet(result.findColorSet(in->mesh.colorSet(in->mesh.currentColorSet()).name));
        }
    }
    if (first) {
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    }
    s.setComputed(o, meshValue(std::move(result)));
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ polySeparate

// Shells: faces joined through shared vertices (a vertex can go to one
// piece only), in the order of each shell's lowest face.
std::vector<std::vector<int>> shells(const Mesh& m) {
    std::vector<int> parent(size_t(m.numFaces()));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int f) {
        while (parent[size_t(f)] != f) f = parent[size_t(f)] = parent[size_t(parent[size_t(f)])];
        return f;
    };
    for (int v = 0; v < m.numVertices(); ++v) {
        const std::vector<int>& fs = m.vertexFaces(v);
        for (size_t k = 1; k < fs.size(); ++k) {
            int a = root(fs[0]), b = root(fs[k]);
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
        }
    }
    std::map<int, size_t> index;
    std::vector<std::vector<int>> out;
    for (int f = 0; f < m.numFaces(); ++f) {
        int r = root(f);
        auto [it, fresh] = index.emplace(r, out.size());
        if (fresh) out.emplace_back();
        out[it->second].push_back(f);
    }
    return out;
}

MStatus computeSeparate(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug o = n.plug("output");
    if (o.isNull() || p.path.empty() || p.path[0].attr != o.attr()) return MStatus::kSuccess;
    MeshDataPtr src = meshOf(s.get(n.plug("inPolygon")));
    std::vector<std::vector<int>> pieces = src ? shells(src->mesh) : std::vector<std::vector<int>>{};
    for (unsigned i : s.logicalIndices(o)) {
        if (i >= pieces.size()) {
            if (src) warnOnce(n, n.name + " (polySeparate): output " + std::to_string(i) + " asks for a piece the mesh does not have (" +
                                     std::to_string(pieces.size()) + " shells)");
            s.setComputed(o.element(i), Value());
            continue;
        }
        std::vector<char> keep(size_t(src->mesh.numFaces()), 0);
        for (int f : pieces[i]) keep[size_t(f)] = 1;
        Mesh m;
        std::string err;
        if (!keepFaces(src->mesh, keep, m, &err)) {
            warnOnce(n, n.name + " (polySeparate): " + err);
            s.setComputed(o.element(i), Value());
            continue;
        }
        s.setComputed(o.element(i), meshValue(std::move(m)));
    }
    if (p.isElement() && p.path[0].index >= 0 && !s.slot(p, false)) s.setComputed(p, Value());
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ polyTriangulate

// Each chosen face becomes its triangles, in its place; the new inner edges
// are soft, so the face shades as before.
bool triangulate(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    std::vector<char> on = chosen(n, "f", m.numFaces());
    Assembly a = sameVertices(m);
    for (int f = 0; f < m.numFaces(); ++f) {
        if (!on[size_t(f)] || (m.faceCount(f) == 3 && !m.faceHasHoles(f))) {
            addSourceFace(m, f, a);
            continue;
        }
        const std::vector<int>& tri = m.faceTriangles(f);
        for (size_t k = 0; k + 2 < tri.size(); k += 3) {
            a.faces.emplace_back();
            a.corners.emplace_back();
            for (int c = 0; c < 3; ++c) {
                a.faces.back().push_back(m.faceVertex(f, tri[k + size_t(c)]));
                a.corners.back().push_back(m.faceOffset(f) + tri[k + size_t(c)]);
            }
        }
    }
    return assemble(m, a, true, out, err);
}

// ------------------------------------------------------------ polyMergeVert

// Chosen vertices closer than the distance merge, in vertex order: each
// joins the first earlier kept vertex within reach, and a merged vertex sits
// at the average of its group. Faces drop corners that became repeats and
// go when fewer than three remain.
bool mergeVertices(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    return mergeCloseVertices(m, chosen(n, "vtx", m.numVertices()), std::max(0.0, num(n, "distance")),
                              num(n, "alwaysMergeTwoVertices") != 0, out, err);
}

}  // namespace

bool histeval::mergeCloseVertices(const Mesh& m, const std::vector<char>& on, double d, bool always, Mesh& out, std::string& err) {
    for (int f = 0; f < m.numFaces(); ++f)
        if (m.faceHasHoles(f)) {
            err = "merging vertices of faces with holes is not supported";
            return false;
        }
    std::vector<int> chosenIds;
    for (int v = 0; v < m.numVertices(); ++v)
        if (on[size_t(v)]) chosenIds.push_back(v);
    std::vector<int> rep(size_t(m.numVertices()));
    std::iota(rep.begin(), rep.end(), 0);
    const auto& P = m.points();
    if (always && chosenIds.size() == 2) {
        rep[size_t(chosenIds[1])] = chosenIds[0];
    } else {
        // Kept vertices in a grid of cells as wide as the distance: a vertex
        // looks in the 27 cells around it for the lowest-numbered kept vertex
        // within reach, which is what a scan of all earlier ones would find.
        const double cell = d > 0 ? d : 1e-9;
        struct Key {
            long long x, y, z;
            bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
        };
        struct Hash {
            size_t operator()(const Key& k) const {
                // Unsigned: far cells would overflow a signed product.
                return size_t(k.x) * 73856093u ^ size_t(k.y) * 19349663u ^ size_t(k.z) * 83492791u;
            }
        };
        auto keyOf = [&](const Vec3& q) {
            auto c = [&](double x) { return (long long)std::floor(std::max(-1e15, std::min(1e15, x / cell))); };
            return Key{c(q.x), c(q.y), c(q.z)};
        };
        std::unordered_map<Key, std::vector<int>, Hash> grid;
        for (int v : chosenIds) {
            const Vec3 q = P[size_t(v)].d();
            const Key k = keyOf(q);
            int best = -1;
            for (long long dx = -1; dx <= 1; ++dx)
                for (long long dy = -1; dy <= 1; ++dy)
                    for (long long dz = -1; dz <= 1; ++dz) {
                        auto it = grid.find(Key{k.x + dx, k.y + dy, k.z + dz});
                        if (it == grid.end()) continue;
                        for (int h : it->second)
                            if ((best < 0 || h < best) && (q - P[size_t(h)].d()).length() <= d) best = h;
                    }
            if (best >= 0) rep[size_t(v)] = best;
            else grid[k].push_back(v);
        }
    }
    std::map<int, std::pair<Vec3, int>> sum;
    for (int v = 0; v < m.numVertices(); ++v) {
        auto& e = sum[rep[size_t(v)]];
        e.first += P[size_t(v)].d();
        e.second += 1;
    }
    Assembly a;
    std::vector<int> newId(size_t(m.numVertices()), -1);
    for (int v = 0; v < m.numVertices(); ++v) {
        if (rep[size_t(v)] != v) continue;
        newId[size_t(v)] = int(a.points.size());
        const auto& e = sum[v];
        a.points.emplace_back(e.second > 1 ? e.first * (1.0 / e.second) : P[size_t(v)].d());
        a.sourceVertex.push_back(v);
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> verts, corners;
        for (int i = 0; i < m.faceCount(f); ++i) {
            int v = newId[size_t(rep[size_t(m.faceVertex(f, i))])];
            if (!verts.empty() && verts.back() == v) continue;
            verts.push_back(v);
            corners.push_back(m.faceOffset(f) + i);
        }
        while (verts.size() > 1 && verts.front() == verts.back()) {
            verts.pop_back();
            corners.pop_back();
        }
        if (verts.size() < 3) continue;
        a.faces.push_back(verts);
        a.corners.push_back(corners);
    }
    // Vertices no face uses any more go.
    std::vector<int> used(a.points.size(), 0);
    for (const auto& f : a.faces)
        for (int v : f) used[size_t(v)] = 1;
    std::vector<int> remap(a.points.size(), -1);
    Assembly b;
    for (size_t v = 0; v < a.points.size(); ++v)
        if (used[v]) {
            remap[v] = int(b.points.size());
            b.points.push_back(a.points[v]);
            b.sourceVertex.push_back(a.sourceVertex[v]);
        }
    for (size_t f = 0; f < a.faces.size(); ++f) {
        b.faces.emplace_back();
        for (int v : a.faces[f]) b.faces.back().push_back(remap[size_t(v)]);
    }
    b.corners = a.corners;
    return assemble(m, b, false, out, err);
}

namespace {

// ------------------------------------------------------------ normals

// Faces in the other direction: the first corner stays, the rest run back.
void reverseFace(const Mesh& m, int f, Assembly& a) {
    a.faces.emplace_back();
    a.corners.emplace_back();
    const int c = m.faceCount(f);
    for (int k = 0; k < c; ++k) {
        int i = (c - k) % c;
        a.faces.back().push_back(m.faceVertex(f, i));
        a.corners.back().push_back(m.faceOffset(f) + i);
    }
}

// Whether two faces sharing edge e run it in opposite directions (agree).
bool agree(const Mesh& m, int f, int g, int e) {
    int sf = 0, sg = 0;
    for (int i = 0; i < m.faceCount(f); ++i)
        if (m.faceEdge(f, i) == e) sf = m.faceEdgeRef(f, i) < 0 ? -1 : 1;
    for (int i = 0; i < m.faceCount(g); ++i)
        if (m.faceEdge(g, i) == e) sg = m.faceEdgeRef(g, i) < 0 ? -1 : 1;
    return sf != sg;
}

// normalMode 0 reverses the chosen faces; 2 (conform) turns faces so that
// each shell follows its lowest-numbered face.
bool polyNormal(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    int mode = int(num(n, "normalMode"));
    for (int f = 0; f < m.numFaces(); ++f)
        if (m.faceHasHoles(f)) {
            err = "reversing faces with holes is not supported";
            return false;
        }
    std::vector<char> flip(size_t(m.numFaces()), 0);
    if (mode == 0) {
        flip = chosen(n, "f", m.numFaces());
    } else if (mode == 2) {
        std::vector<int> state(size_t(m.numFaces()), -1);
        for (int start = 0; start < m.numFaces(); ++start) {
            if (state[size_t(start)] >= 0) continue;
            state[size_t(start)] = 0;
            std::vector<int> todo{start};
            while (!todo.empty()) {
                int f = todo.back();
                todo.pop_back();
                for (int i = 0; i < m.faceCount(f); ++i) {
                    int e = m.faceEdge(f, i);
                    for (int g : m.edgeFaces(e)) {
                        if (g == f || state[size_t(g)] >= 0) continue;
                        bool same = agree(m, f, g, e);
                        state[size_t(g)] = same ? state[size_t(f)] : 1 - state[size_t(f)];
                        todo.push_back(g);
                    }
                }
            }
        }
        for (size_t f = 0; f < flip.size(); ++f) flip[f] = char(state[f] == 1);
    } else {
        err = "normal mode " + std::to_string(mode) + " is not supported (only reverse and conform are)";
        return false;
    }
    Assembly a = sameVertices(m);
    for (int f = 0; f < m.numFaces(); ++f) {
        if (flip[size_t(f)]) reverseFace(m, f, a);
        else addSourceFace(m, f, a);
    }
    if (!assemble(m, a, false, out, err)) return false;
    // Locked normals of reversed faces point the other way.
    for (int f = 0; f < out.numFaces(); ++f)
        if (flip[size_t(f)])
            for (int i = 0; i < out.faceCount(f); ++i) {
                int fv = out.faceOffset(f) + i;
                if (out.isNormalLocked(fv)) out.setFaceVertexNormal(fv, out.faceVertexNormal(fv) * -1.0);
            }
    return true;
}

// An edge is soft when the faces on it meet at no more than the angle
// (between their normals); angle 0 hardens every chosen edge.
bool softEdge(Node& n, const Mesh& m, Mesh& out, std::string&) {
    out = m;
    const double limit = num(n, "angle");
    std::vector<char> on = chosen(n, "e", m.numEdges());
    for (int e = 0; e < m.numEdges(); ++e) {
        if (!on[size_t(e)]) continue;
        const std::vector<int>& fs = m.edgeFaces(e);
        double a = 0;
        if (fs.size() >= 2) {
            double c = std::max(-1.0, std::min(1.0, m.faceNormal(fs[0]).dot(m.faceNormal(fs[1]))));
            a = std::acos(c);
        }
        out.setEdgeSmooth(e, limit > 0 && a <= limit + 1e-9);
    }
    return true;
}

// ------------------------------------------------------------ colour sets

// createColorSet: the mesh with a new, empty colour set that becomes current.
MStatus computeCreateColorSet(Node& n, const Plug& p) {
    return modify(n, p, "inputGeometry", "outputGeometry", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        std::string name = text(n, "colorSetName");
        if (name.empty()) name = "colorSet1";
        int s = r.findColorSet(name);
        if (s >= 0) {
            err = "the mesh already has a colour set " + name;
            return false;
        }
        s = r.createColorSet(name);
        int rep = int(num(n, "representation"));
        r.setColorRepresentation(s, rep == 1 || rep == 3 ? rep : 4);
        r.setCurrentColorSet(s);
        return true;
    });
}

// ------------------------------------------------------------ transformGeometry

// Points through the matrix (or its inverse); locked normals follow unless
// freezeNormals says otherwise. A mirroring matrix turns faces inside out,
// as it does in the host.
MStatus computeTransformGeometry(Node& n, const Plug& p) {
    return modify(n, p, "inputGeometry", "outputGeometry", [&](const Mesh& m, Mesh& r, std::string& err) {
        Matrix4 w = scene().getMatrix(n.plug("transform"));
        if (num(n, "invertTransform") != 0) {
            if (std::fabs(det3(w)) < 1e-300) {
                err = "the transform cannot be inverted";
                return false;
            }
            w = w.inverse();
        }
        r = m;
        std::vector<Vec3f> pts = r.points();
        for (Vec3f& q : pts) q = Vec3f(apply(w, q.d()));
        r.setPoints(pts);
        if (int(num(n, "freezeNormals")) == 0)
            for (int fv = 0; fv < r.numFaceVertices(); ++fv)
                if (r.isNormalLocked(fv)) r.setFaceVertexNormal(fv, applyNormal(w, r.faceVertexNormal(fv)));
        return true;
    });
}

}  // namespace

void installHistoryTypes(Scene& s) {
    type(s, "polyUnite", "polyCreator", MFn::kPolyUnite, 0x50554e49, computeUnite,
         {arr(makeTyped("inputPoly", "ip", "mesh")), arr(makeMatrix("inputMat", "im")),
          makeEnum("mergeUVSets", "muv", {{"Merge Nothing", 0}, {"Merge By Name", 1}, {"Merge By UV Links", 2}}, 1),
          boolean("centerPivot", "cp"), boolean("objectPivot", "op")});
    if (NodeType* t = s.findType("polyUnite"))
        if (Attribute* o = t->attribute("output")) o->computed = true, o->storable = false;
    type(s, "polySeparate", "dependNode", MFn::kPolySeparate, 0x50534550, computeSeparate,
         {makeTyped("inPolygon", "ip", "mesh"), out(arr(makeTyped("output", "out", "mesh"))),
          lng("userSpecifiedShells", "uss"), arr(lng("separateSpecificShell", "sss")),
          boolean("removeShells", "rs")});
    auto mod = [&](const char* name, MFn::Type api, unsigned id, ComputeFn fn, std::vector<AttrPtr> attrs) {
        type(s, name, "polyModifier", api, id, std::move(fn), std::move(attrs));
    };
    mod("polyTriangulate", MFn::kPolyTriangulate, 0x50545249,
        [](Node& n, const Plug& p) {
            return modify(n, p, "inputPolymesh", "output",
                          [&](const Mesh& m, Mesh& r, std::string& e) { return triangulate(n, m, r, e); });
        },
        {});
    mod("polyMergeVert", MFn::kPolyMergeVert, 0x504d5654,
        [](Node& n, const Plug& p) {
            return modify(n, p, "inputPolymesh", "output",
                          [&](const Mesh& m, Mesh& r, std::string& e) { return mergeVertices(n, m, r, e); });
        },
        {dist("distance", "d"), boolean("texture", "tx", true), boolean("alwaysMergeTwoVertices", "am"),
         boolean("worldSpace", "ws", true), boolean("mergeToComponents", "mtc"), makeMatrix("inputMatrix", "ix")});
    mod("polyNormal", MFn::kPolyNormal, 0x504e524d,
        [](Node& n, const Plug& p) {
            return modify(n, p, "inputPolymesh", "output",
                          [&](const Mesh& m, Mesh& r, std::string& e) { return polyNormal(n, m, r, e); });
        },
        {makeEnum("normalMode", "nm",
                  {{"Reverse", 0}, {"Propagate", 1}, {"Conform", 2}, {"ReverseAndCut", 3}, {"ReverseAndPropagate", 4}}, 0),
         lng("userNormalMode", "unm")});
    mod("polySoftEdge", MFn::kPolySoftEdge, 0x50534544,
        [](Node& n, const Plug& p) {
            return modify(n, p, "inputPolymesh", "output",
                          [&](const Mesh& m, Mesh& r, std::string& e) { return softEdge(n, m, r, e); });
        },
        {angle("angle", "a", 30.0 * kPi / 180.0), boolean("worldSpace", "ws", true), makeMatrix("inputMatrix", "ix")});
    installUVTypes(s);
    installExtrudeTypes(s);
    installBevelTypes(s);
    installMirrorTypes(s);
    installCloseBorderTypes(s);
    installBridgeTypes(s);
    installProjectionTypes(s);
    installSmoothTypes(s);
    installSplitRingTypes(s);
    installSplitTypes(s);
    installSplitComponentTypes(s);
    installDeleteEdgeTypes(s);
    installBooleanTypes(s);
    installReduceTypes(s);
    type(s, "createColorSet", "dependNode", MFn::kCreateColorSet, 0x43435354, computeCreateColorSet,
         {makeGeneric("inputGeometry", "ig"), out(makeGeneric("outputGeometry", "og")), str("colorSetName", "colos"),
          boolean("clamped", "clam"), makeEnum("representation", "rprt", {{"A", 1}, {"RGB", 3}, {"RGBA", 4}}, 4)});
    type(s, "transformGeometry", "dependNode", MFn::kTransformGeometry, 0x54524746, computeTransformGeometry,
         {makeGeneric("inputGeometry", "ig"), out(makeGeneric("outputGeometry", "og")), makeMatrix("transform", "txf"),
          boolean("invertTransform", "itf"),
          makeEnum("freezeNormals", "fn", {{"Never", 0}, {"Always", 1}, {"Non Rigid Transforms Only", 2}}, 0)});
}

}  // namespace host::scene
