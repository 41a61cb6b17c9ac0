// Modelling history that real scenes keep between a creation node and the
// mesh shown: combining and separating, triangulating, merging vertices,
// normals and edge smoothing, UV edits, colour sets and transformGeometry.
// Each node hands on a new mesh built from its input; one that cannot do
// what it is asked gives no mesh and says why, so the shape names it.
#include "scene/commands/cmd_common.h"
#include "scene/poly/poly_eval.h"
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

namespace {

constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------ attributes

AttrPtr out(AttrPtr a) {
    a->computed = true;
    a->storable = false;
    return a;
}
AttrPtr arr(AttrPtr a) {
    a->array = true;
    return a;
}
AttrPtr boolean(const char* l, const char* s, bool def = false) {
    return makeNumeric(l, s, NumericType::kBoolean, def ? 1 : 0);
}
AttrPtr dbl(const char* l, const char* s, double def = 0) { return makeNumeric(l, s, NumericType::kDouble, def); }
AttrPtr lng(const char* l, const char* s, double def = 0) { return makeNumeric(l, s, NumericType::kLong, def); }
AttrPtr str(const char* l, const char* s) { return makeTyped(l, s, "string"); }
AttrPtr angle(const char* l, const char* s, double def = 0) { return makeUnit(l, s, UnitType::kAngle, def); }
AttrPtr dist(const char* l, const char* s, double def = 0) { return makeUnit(l, s, UnitType::kDistance, def); }
AttrPtr double2(const char* l, const char* s, const char* c0, const char* s0, const char* c1, const char* s1,
                double d0, double d1) {
    return makeNumericCompound(l, s, NumericType::k2Double,
                               {makeNumeric(c0, s0, NumericType::kDouble, d0), makeNumeric(c1, s1, NumericType::kDouble, d1)});
}

NodeType* type(Scene& s, const char* name, const char* parent, MFn::Type api, unsigned id, ComputeFn fn,
               std::vector<AttrPtr> attrs) {
    NodeType* t = s.findType(name);
    if (t) return t;
    t = s.registerType(name, parent, api, id);
    for (auto& a : attrs) t->addAttribute(a);
    t->compute = std::move(fn);
    return t;
}

// ------------------------------------------------------------ common steps

double num(Node& n, const char* a) {
    Plug p = n.plug(a);
    return p.isNull() ? 0.0 : scene().getDouble(p);
}

std::string text(Node& n, const char* a) {
    Plug p = n.plug(a);
    return p.isNull() ? std::string() : scene().getString(p);
}

// Which components of `kind` the node's inputComponents name; all of them
// when the list is empty or missing, as the host treats a modifier applied
// to a whole object.
std::vector<char> chosen(Node& n, const char* kind, int count) {
    std::vector<char> on(size_t(std::max(count, 0)), 0);
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list || list->items.empty()) {
        std::fill(on.begin(), on.end(), 1);
        return on;
    }
    for (int i : list->indices(kind, count))
        if (i >= 0 && i < count) on[size_t(i)] = 1;
    return on;
}

// The usual shape of a modifier's compute: the input mesh in, a mesh out,
// a failure named on the node and handing on nothing.
template <class Fn>
MStatus modify(Node& n, const Plug& p, const char* inAttr, const char* outAttr, Fn&& fn) {
    Scene& s = scene();
    Plug o = n.plug(outAttr);
    if (o.isNull() || p.attr() != o.attr()) return MStatus::kSuccess;
    Value in = s.get(n.plug(inAttr));
    MeshDataPtr src = meshOf(in);
    if (!src) {
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    }
    Mesh m;
    std::string err;
    if (!fn(src->mesh, m, err)) {
        warnOnce(n, n.name + " (" + n.typeName() + "): " + err + "; it gives no geometry");
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    }
    s.setComputed(o, meshValue(std::move(m)));
    return MStatus::kSuccess;
}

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

Vec3 apply(const Matrix4& w, const Vec3& p, double h = 1.0) {
    return Vec3(p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + h * w.m[3][0],
                p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + h * w.m[3][1],
                p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + h * w.m[3][2]);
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
        if (first) {
            result = Mesh();
            result.setNormalMethod(in->mesh.normalMethod());
            first = false;
        }
        if (!appendMesh(result, in->mesh, w, err)) {
            warnOnce(n, n.name + " (polyUnite): " + err + "; it gives no geometry");
            s.setComputed(o, Value());
            return MStatus::kSuccess;
        }
        if (i == s.logicalIndices(ip).front()) {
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
    for (int f = 0; f < m.numFaces(); ++f)
        if (m.faceHasHoles(f)) {
            err = "merging vertices of faces with holes is not supported";
            return false;
        }
    const double d = std::max(0.0, num(n, "distance"));
    const bool always = num(n, "alwaysMergeTwoVertices") != 0;
    std::vector<char> on = chosen(n, "vtx", m.numVertices());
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
                return size_t(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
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

// ------------------------------------------------------------ UVs

// The UV set a node edits; -1 (with a warning) when the mesh lacks it, and
// the node then hands the mesh on as it is: a UV edit is no reason to lose
// the geometry.
int uvSetOf(Node& n, const Mesh& m, std::string&) {
    std::string name = text(n, "uvSetName");
    int s = name.empty() ? (m.numUVSets() ? m.currentUVSet() : -1) : m.findUVSet(name);
    if (s < 0 || s >= m.numUVSets())
        warnOnce(n, n.name + " (" + n.typeName() + "): the mesh has no UV set" + (name.empty() ? "" : " " + name) +
                        "; the mesh is handed on unchanged");
    return s < m.numUVSets() ? s : -1;
}

// The set with only the UVs some corner uses, in their order.
void compactUVs(Mesh& m, int s) {
    const MeshUVSet& set = m.uvSet(s);
    std::vector<int> map(set.u.size(), -1);
    for (int id : set.fvIds)
        if (id >= 0 && size_t(id) < map.size()) map[size_t(id)] = 0;
    std::vector<float> u, v;
    for (size_t k = 0; k < map.size(); ++k)
        if (map[k] == 0) {
            map[k] = int(u.size());
            u.push_back(set.u[k]);
            v.push_back(set.v[k]);
        }
    std::vector<int> ids = set.fvIds;
    m.setUVs(s, std::move(u), std::move(v));
    for (size_t fv = 0; fv < ids.size(); ++fv)
        if (ids[fv] >= 0) m.setCornerUV(s, int(fv), map[size_t(ids[fv])]);
}

// Faces the node names lose their UVs in one set; UVs no corner uses go.
bool clearFaceUVs(Mesh& m, int s, const std::vector<char>& faces) {
    // Rebuilding the assignments: a set's ids can only be given, so copy the
    // kept ones into a fresh set of the same name and place.
    std::vector<int> ids = m.uvSet(s).fvIds;
    std::vector<float> u = m.uvSet(s).u, v = m.uvSet(s).v;
    std::string name = m.uvSet(s).name;
    std::vector<int> counts, flat;
    for (int f = 0; f < m.numFaces(); ++f) {
        bool keep = !faces[size_t(f)] && m.faceHasUVs(s, f);
        counts.push_back(keep ? m.faceCount(f) : 0);
        if (keep)
            for (int i = 0; i < m.faceCount(f); ++i) flat.push_back(ids[size_t(m.faceOffset(f) + i)]);
    }
    m.setUVs(s, u, v);
    std::string err;
    if (!m.assignUVs(s, counts, flat, &err)) return false;
    compactUVs(m, s);
    return true;
}

MStatus computeTweakUV(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
        Plug tk = n.plug("uvTweak");
        for (unsigned i : scene().logicalIndices(tk)) {
            if (i >= u.size()) continue;
            std::vector<double> d = scene().getNumbers(tk.element(i));
            if (d.size() != 2) continue;
            u[i] = float(u[i] + d[0]);
            v[i] = float(v[i] + d[1]);
        }
        return r.setUVs(s, std::move(u), std::move(v));
    });
}

MStatus computeMapDel(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        if (!clearFaceUVs(r, s, chosen(n, "f", r.numFaces()))) {
            err = "the UVs could not be rebuilt";
            return false;
        }
        return true;
    });
}

// UVs used by the chosen faces mirrored about the pivot (or the middle of
// their bounding box): flipType 0 mirrors u, 1 mirrors v.
MStatus computeFlipUV(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        std::vector<char> faces = chosen(n, "f", r.numFaces());
        std::vector<char> hit(r.uvSet(s).u.size(), 0);
        for (int f = 0; f < r.numFaces(); ++f)
            if (faces[size_t(f)])
                for (int i = 0; i < r.faceCount(f); ++i) {
                    int id = r.uvId(s, r.faceOffset(f) + i);
                    if (id >= 0) hit[size_t(id)] = 1;
                }
        std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
        const bool vertical = int(num(n, "flipType")) == 1;
        std::vector<float>& c = vertical ? v : u;
        double lo = 1e300, hi = -1e300;
        for (size_t k = 0; k < c.size(); ++k)
            if (hit[k]) {
                lo = std::min(lo, double(c[k]));
                hi = std::max(hi, double(c[k]));
            }
        double pivot = num(n, "usePivot") != 0 ? num(n, vertical ? "pivotV" : "pivotU") : (lo + hi) / 2;
        for (size_t k = 0; k < c.size(); ++k)
            if (hit[k]) c[k] = float(2 * pivot - c[k]);
        return r.setUVs(s, std::move(u), std::move(v));
    });
}

// Worldspace modifiers work in the space of the shape they feed.
Matrix4 downstreamShapeMatrix(Node& n) {
    Scene& s = scene();
    std::vector<Node*> todo{&n};
    for (int guard = 0; guard < 64 && !todo.empty(); ++guard) {
        Node* at = todo.back();
        todo.pop_back();
        for (const auto& [path, dst] : at->outputs) {
            (void)path;
            if (!dst.node) continue;
            if (isMeshShape(dst.node)) return cmds::worldMatrix(dst.node);
            todo.push_back(dst.node);
        }
    }
    (void)s;
    return Matrix4();
}

Matrix4 rotationXYZ(double rx, double ry, double rz) {
    Matrix4 x, y, z;
    x.m[1][1] = std::cos(rx), x.m[1][2] = std::sin(rx), x.m[2][1] = -std::sin(rx), x.m[2][2] = std::cos(rx);
    y.m[0][0] = std::cos(ry), y.m[0][2] = -std::sin(ry), y.m[2][0] = std::sin(ry), y.m[2][2] = std::cos(ry);
    z.m[0][0] = std::cos(rz), z.m[0][1] = std::sin(rz), z.m[1][0] = -std::sin(rz), z.m[1][1] = std::cos(rz);
    return x * y * z;
}

// Planar projection: the frame sits at projectionCenter turned by rotate
// (X, then Y, then Z, as transforms turn), looking down its Z axis. A point
// at frame coordinates (x, y) gets u = x / width + 1/2, v = y / height + 1/2,
// turned by rotationAngle about (1/2, 1/2), then scaled by imageScale and
// moved so that (1/2, 1/2) lands on imageCenter. Each vertex of the chosen
// faces gets one new UV; the faces' old UVs go.
MStatus computePlanarProj(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        std::string name = text(n, "uvSetName");
        int s = name.empty() ? (r.numUVSets() ? r.currentUVSet() : -1) : r.findUVSet(name);
        if (s < 0) s = r.createUVSet(name.empty() ? "map1" : name);
        std::vector<char> faces = chosen(n, "f", r.numFaces());
        Scene& sc = scene();
        std::vector<double> pc = sc.getNumbers(n.plug("projectionCenter"));
        std::vector<double> ro = sc.getNumbers(n.plug("rotate"));
        std::vector<double> ic = sc.getNumbers(n.plug("imageCenter"));
        std::vector<double> is = sc.getNumbers(n.plug("imageScale"));
        pc.resize(3, 0), ro.resize(3, 0), ic.resize(2, 0.5), is.resize(2, 1);
        double w = num(n, "projectionWidth"), h = num(n, "projectionHeight");
        if (!(std::fabs(w) > 1e-12) || !(std::fabs(h) > 1e-12)) {
            err = "the projection has no width or height";
            return false;
        }
        const double ra = num(n, "rotationAngle");
        Matrix4 frame = rotationXYZ(ro[0], ro[1], ro[2]);
        frame.m[3][0] = pc[0], frame.m[3][1] = pc[1], frame.m[3][2] = pc[2];
        Matrix4 toFrame = frame.inverse();
        Matrix4 world = num(n, "worldSpace") != 0 ? downstreamShapeMatrix(n) : Matrix4();
        std::vector<int> ids = r.uvSet(s).fvIds;
        std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
        std::map<int, int> perVertex;
        for (int f = 0; f < r.numFaces(); ++f) {
            if (!faces[size_t(f)]) continue;
            for (int i = 0; i < r.faceCount(f); ++i) {
                int vert = r.faceVertex(f, i);
                auto [it, fresh] = perVertex.emplace(vert, int(u.size()));
                if (fresh) {
                    Vec3 q = apply(toFrame, apply(world, r.points()[size_t(vert)].d()));
                    double uu = q.x / w, vv = q.y / h;  // centred on 0
                    double cu = uu * std::cos(ra) - vv * std::sin(ra), cv = uu * std::sin(ra) + vv * std::cos(ra);
                    u.push_back(float(cu * is[0] + ic[0]));
                    v.push_back(float(cv * is[1] + ic[1]));
                }
                ids[size_t(r.faceOffset(f) + i)] = it->second;
            }
        }
        r.setUVs(s, std::move(u), std::move(v));
        std::vector<int> counts, flat;
        for (int f = 0; f < r.numFaces(); ++f) {
            bool has = true;
            for (int i = 0; i < r.faceCount(f); ++i) has = has && ids[size_t(r.faceOffset(f) + i)] >= 0;
            counts.push_back(has ? r.faceCount(f) : 0);
            if (has)
                for (int i = 0; i < r.faceCount(f); ++i) flat.push_back(ids[size_t(r.faceOffset(f) + i)]);
        }
        if (!r.assignUVs(s, counts, flat, &err)) return false;
        compactUVs(r, s);
        r.setCurrentUVSet(s);
        return true;
    });
}

// The corners at vertex v of the faces on edge e (one per face).
std::vector<int> cornersAt(const Mesh& m, int e, int v) {
    std::vector<int> out;
    for (int f : m.edgeFaces(e)) {
        int c = m.findCorner(f, v);
        if (c >= 0) out.push_back(c);
    }
    return out;
}

// Cutting UVs along edges: corners round a vertex keep one UV only while
// they are joined across edges that are not cut (and shared that UV).
MStatus computeMapCut(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        std::vector<char> cut = chosen(n, "e", r.numEdges());
        for (int s = 0; s < r.numUVSets(); ++s) {
            std::vector<int> parent(size_t(r.numFaceVertices()));
            std::iota(parent.begin(), parent.end(), 0);
            auto root = [&](int x) {
                while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
                return x;
            };
            for (int e = 0; e < r.numEdges(); ++e) {
                if (cut[size_t(e)]) continue;
                for (int v : {r.edge(e).v0, r.edge(e).v1}) {
                    std::vector<int> cs = cornersAt(r, e, v);
                    for (size_t k = 1; k < cs.size(); ++k) {
                        if (r.uvId(s, cs[0]) < 0 || r.uvId(s, cs[0]) != r.uvId(s, cs[k])) continue;
                        int a = root(cs[0]), b = root(cs[k]);
                        if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
                    }
                }
            }
            std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
            std::vector<int> ids = r.uvSet(s).fvIds;
            std::map<int, int> owner;              // uv id -> group that keeps it
            std::map<std::pair<int, int>, int> copy;  // (uv, group) -> new id
            for (int fv = 0; fv < r.numFaceVertices(); ++fv) {
                int id = ids[size_t(fv)];
                if (id < 0) continue;
                int g = root(fv);
                auto [it, fresh] = owner.emplace(id, g);
                if (fresh || it->second == g) continue;
                auto [ct, made] = copy.emplace(std::make_pair(id, g), int(u.size()));
                if (made) {
                    u.push_back(u[size_t(id)]);
                    v.push_back(v[size_t(id)]);
                }
                ids[size_t(fv)] = ct->second;
            }
            r.setUVs(s, std::move(u), std::move(v));
            for (int fv = 0; fv < r.numFaceVertices(); ++fv)
                if (ids[size_t(fv)] >= 0) r.setCornerUV(s, fv, ids[size_t(fv)]);
        }
        (void)err;
        return true;
    });
}

// Faces joined through shared UVs of one set.
std::vector<int> uvShellOfFaces(const Mesh& m, int s) {
    std::vector<int> parent(size_t(m.numFaces()));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int x) {
        while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    };
    std::map<int, int> firstFace;
    for (int f = 0; f < m.numFaces(); ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            int id = m.uvId(s, m.faceOffset(f) + i);
            if (id < 0) continue;
            auto [it, fresh] = firstFace.emplace(id, f);
            if (!fresh) {
                int a = root(it->second), b = root(f);
                if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    std::vector<int> out(size_t(m.numFaces()));
    for (int f = 0; f < m.numFaces(); ++f) out[size_t(f)] = root(f);
    return out;
}

// Sewing UVs along edges: the UV pieces on either side of each chosen edge
// become one. Before joining, the piece with fewer UVs is moved (turned,
// scaled and shifted in the UV plane) so that its side of the edge lies on
// the other piece's side.
MStatus computeMapSewMove(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        std::vector<char> sew = chosen(n, "e", r.numEdges());
        for (int e = 0; e < r.numEdges(); ++e) {
            if (!sew[size_t(e)] || r.edgeFaces(e).size() != 2) continue;
            int f0 = r.edgeFaces(e)[0], f1 = r.edgeFaces(e)[1];
            int a = r.edge(e).v0, b = r.edge(e).v1;
            int a0 = r.uvId(s, r.findCorner(f0, a)), b0 = r.uvId(s, r.findCorner(f0, b));
            int a1 = r.uvId(s, r.findCorner(f1, a)), b1 = r.uvId(s, r.findCorner(f1, b));
            if (a0 < 0 || b0 < 0 || a1 < 0 || b1 < 0 || (a0 == a1 && b0 == b1)) continue;
            std::vector<int> shell = uvShellOfFaces(r, s);
            std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
            std::vector<int> ids = r.uvSet(s).fvIds;
            auto uvsOf = [&](int root) {
                std::vector<char> in(u.size(), 0);
                for (int f = 0; f < r.numFaces(); ++f)
                    if (shell[size_t(f)] == root)
                        for (int i = 0; i < r.faceCount(f); ++i)
                            if (ids[size_t(r.faceOffset(f) + i)] >= 0) in[size_t(ids[size_t(r.faceOffset(f) + i)])] = 1;
                return in;
            };
            std::vector<char> in0 = uvsOf(shell[size_t(f0)]), in1 = uvsOf(shell[size_t(f1)]);
            bool separate = shell[size_t(f0)] != shell[size_t(f1)];
            if (separate) {
                size_t n0 = size_t(std::count(in0.begin(), in0.end(), 1)), n1 = size_t(std::count(in1.begin(), in1.end(), 1));
                bool moveFirst = n0 < n1;
                const std::vector<char>& moving = moveFirst ? in0 : in1;
                int fa = moveFirst ? a0 : a1, fb = moveFirst ? b0 : b1;  // from
                int ta = moveFirst ? a1 : a0, tb = moveFirst ? b1 : b0;  // to
                // Similarity z -> k z + t with complex k taking (fa, fb) onto (ta, tb).
                double fx = u[size_t(fb)] - u[size_t(fa)], fy = v[size_t(fb)] - v[size_t(fa)];
                double tx = u[size_t(tb)] - u[size_t(ta)], ty = v[size_t(tb)] - v[size_t(ta)];
                double d = fx * fx + fy * fy;
                double kr = d > 0 ? (tx * fx + ty * fy) / d : 1, ki = d > 0 ? (ty * fx - tx * fy) / d : 0;
                double ox = u[size_t(fa)], oy = v[size_t(fa)];
                for (size_t k = 0; k < u.size(); ++k)
                    if (moving[k]) {
                        double x = u[k] - ox, y = v[k] - oy;
                        u[k] = float(kr * x - ki * y + u[size_t(ta)]);
                        v[k] = float(ki * x + kr * y + v[size_t(ta)]);
                    }
            }
            // The second face's corners take the first face's UVs along the edge.
            std::map<int, int> join{{a1, a0}, {b1, b0}};
            for (int fv = 0; fv < r.numFaceVertices(); ++fv) {
                auto it = join.find(ids[size_t(fv)]);
                if (it != join.end()) ids[size_t(fv)] = it->second;
            }
            r.setUVs(s, std::move(u), std::move(v));
            for (int fv = 0; fv < r.numFaceVertices(); ++fv)
                if (ids[size_t(fv)] >= 0) r.setCornerUV(s, fv, ids[size_t(fv)]);
        }
        compactUVs(r, s);
        return true;
    });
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
    auto ics = [] { return makeTyped("inputComponents", "ics", "componentList"); };
    (void)ics;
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
    AttrPtr tweak = makeNumericCompound("uvTweak", "uvtk", NumericType::k2Float,
                                        {makeNumeric("uvTweakU", "tu", NumericType::kFloat),
                                         makeNumeric("uvTweakV", "tv", NumericType::kFloat)});
    tweak->array = true;
    mod("polyTweakUV", MFn::kPolyTweakUV, 0x50545556, computeTweakUV, {tweak, str("uvSetName", "uvs")});
    mod("polyMapDel", MFn::kPolyMapDel, 0x504d444c, computeMapDel, {str("uvSetName", "uvs")});
    mod("polyFlipUV", MFn::kPolyFlipUV, 0x50465556, computeFlipUV,
        {makeEnum("flipType", "ft", {{"Horizontal", 0}, {"Vertical", 1}}, 0), boolean("local", "l"),
         str("uvSetName", "uvs"), dbl("pivotU", "pu"), dbl("pivotV", "pv"), boolean("usePivot", "up"),
         boolean("cutUV", "cup")});
    mod("polyPlanarProj", MFn::kPolyPlanProj, 0x50504c50, computePlanarProj,
        {makeUnitCompound("projectionCenter", "pc", UnitType::kDistance,
                          {"projectionCenterX", "projectionCenterY", "projectionCenterZ"}, {"pcx", "pcy", "pcz"}),
         makeUnitCompound("rotate", "ro", UnitType::kAngle, {"rotateX", "rotateY", "rotateZ"}, {"rx", "ry", "rz"}),
         double2("imageCenter", "ic", "imageCenterU", "icu", "imageCenterV", "icv", 0.5, 0.5),
         double2("imageScale", "is", "imageScaleU", "isu", "imageScaleV", "isv", 1, 1),
         dist("projectionWidth", "pw", 1), dist("projectionHeight", "ph", 1), angle("rotationAngle", "ra"),
         str("uvSetName", "uvs"), boolean("createNewMap", "cm"), boolean("worldSpace", "ws"),
         boolean("insertBeforeDeformers", "ibd", true), makeMatrix("inputMatrix", "ix")});
    mod("polyMapCut", MFn::kPolyMapCut, 0x504d4354, computeMapCut, {});
    mod("polyMapSewMove", MFn::kPolyMapSewMove, 0x504d534d, computeMapSewMove,
        {str("uvSetName", "uvs"), lng("numberFaces", "nf", 10), boolean("limitPieceSize", "lps")});
    type(s, "createColorSet", "dependNode", MFn::kCreateColorSet, 0x43435354, computeCreateColorSet,
         {makeGeneric("inputGeometry", "ig"), out(makeGeneric("outputGeometry", "og")), str("colorSetName", "colos"),
          boolean("clamped", "clam"), makeEnum("representation", "rprt", {{"A", 1}, {"RGB", 3}, {"RGBA", 4}}, 4)});
    type(s, "transformGeometry", "dependNode", MFn::kTransformGeometry, 0x54524746, computeTransformGeometry,
         {makeGeneric("inputGeometry", "ig"), out(makeGeneric("outputGeometry", "og")), makeMatrix("transform", "txf"),
          boolean("invertTransform", "itf"),
          makeEnum("freezeNormals", "fn", {{"Never", 0}, {"Always", 1}, {"Non Rigid Transforms Only", 2}}, 0)});
}

}  // namespace host::scene
