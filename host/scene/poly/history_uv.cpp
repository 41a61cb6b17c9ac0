// UV edits of the modelling history: tweaks, deleting, flipping, planar
// projection, cutting and sewing. Each works on one UV set (uvSetName, else
// the current one) of the mesh it is given.
#include "scene/commands/cmd_common.h"
#include "scene/poly/history_common.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace histeval;

// ------------------------------------------------------------ projections

namespace histeval {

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

// Worldspace modifiers work in the space of the shape they feed.
Matrix4 downstreamShapeMatrix(Node& n) {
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
    return Matrix4();
}

Matrix4 rotationXYZ(double rx, double ry, double rz) {
    Matrix4 x, y, z;
    x.m[1][1] = std::cos(rx), x.m[1][2] = std::sin(rx), x.m[2][1] = -std::sin(rx), x.m[2][2] = std::cos(rx);
    y.m[0][0] = std::cos(ry), y.m[0][2] = -std::sin(ry), y.m[2][0] = std::sin(ry), y.m[2][2] = std::cos(ry);
    z.m[0][0] = std::cos(rz), z.m[0][1] = std::sin(rz), z.m[1][0] = -std::sin(rz), z.m[1][1] = std::cos(rz);
    return x * y * z;
}

Matrix4 projectionFrame(Node& n) {
    Scene& sc = scene();
    std::vector<double> pc = sc.getNumbers(n.plug("projectionCenter"));
    std::vector<double> ro = sc.getNumbers(n.plug("rotate"));
    pc.resize(3, 0), ro.resize(3, 0);
    Matrix4 frame = rotationXYZ(ro[0], ro[1], ro[2]);
    frame.m[3][0] = pc[0], frame.m[3][1] = pc[1], frame.m[3][2] = pc[2];
    Matrix4 world = num(n, "worldSpace") != 0 ? downstreamShapeMatrix(n) : Matrix4();
    return world * frame.inverse();
}

void placeInImage(Node& n, double& u, double& v) {
    Scene& sc = scene();
    std::vector<double> ic = sc.getNumbers(n.plug("imageCenter"));
    std::vector<double> is = sc.getNumbers(n.plug("imageScale"));
    ic.resize(2, 0.5), is.resize(2, 1);
    const double ra = num(n, "rotationAngle");
    double cu = u * std::cos(ra) - v * std::sin(ra), cv = u * std::sin(ra) + v * std::cos(ra);
    u = cu * is[0] + ic[0];
    v = cv * is[1] + ic[1];
}

bool assignProjectedUVs(Mesh& r, int s, const std::vector<char>& faces, const ProjectFn& uvOf, std::string& err) {
    std::vector<int> ids = r.uvSet(s).fvIds;
    std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
    std::map<std::pair<int, int>, int> shared;  // (vertex, variant) -> uv id
    for (int f = 0; f < r.numFaces(); ++f) {
        if (!faces[size_t(f)]) continue;
        for (int i = 0; i < r.faceCount(f); ++i) {
            int vert = r.faceVertex(f, i);
            double uu = 0, vv = 0;
            int variant = uvOf(f, vert, uu, vv);
            auto [it, fresh] = shared.emplace(std::make_pair(vert, variant), int(u.size()));
            if (fresh) {
                u.push_back(float(uu));
                v.push_back(float(vv));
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
}

int projectionSet(Node& n, Mesh& r) {
    std::string name = text(n, "uvSetName");
    int s = name.empty() ? (r.numUVSets() ? r.currentUVSet() : -1) : r.findUVSet(name);
    return s < 0 ? r.createUVSet(name.empty() ? "map1" : name) : s;
}

}  // namespace histeval

namespace {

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

// Planar projection: the frame sits at projectionCenter turned by rotate
// (X, then Y, then Z, as transforms turn), looking down its Z axis. A point
// at frame coordinates (x, y) gets u = x / width + 1/2, v = y / height + 1/2,
// turned by rotationAngle about (1/2, 1/2), then scaled by imageScale and
// moved so that (1/2, 1/2) lands on imageCenter. Each vertex of the chosen
// faces gets one new UV; the faces' old UVs go.
MStatus computePlanarProj(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = projectionSet(n, r);
        std::vector<char> faces = chosen(n, "f", r.numFaces());
        double w = num(n, "projectionWidth"), h = num(n, "projectionHeight");
        if (!(std::fabs(w) > 1e-12) || !(std::fabs(h) > 1e-12)) {
            err = "the projection has no width or height";
            return false;
        }
        Matrix4 toFrame = projectionFrame(n);
        return assignProjectedUVs(r, s, faces, [&](int, int vert, double& uu, double& vv) {
            Vec3 q = apply(toFrame, r.points()[size_t(vert)].d());
            uu = q.x / w, vv = q.y / h;  // centred on 0
            placeInImage(n, uu, vv);
            return 0;
        }, err);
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
            // New UVs are numbered as the application does: cut edges from
            // the highest down, each end once. Round an inner vertex the
            // group with the face the edge runs into keeps the UV; round a
            // border vertex the one with the face it runs out of. The other
            // groups get new UVs in face order. (Corners no cut edge reaches
            // are left to the pass below.)
            for (int e = r.numEdges(); e-- > 0;) {
                if (!cut[size_t(e)]) continue;
                for (int vx : {r.edge(e).v0, r.edge(e).v1}) {
                    int keepFv = -1;
                    bool border = false;
                    for (int ve : r.vertexEdges(vx)) border = border || r.onBoundaryEdge(ve);
                    for (int f : r.edgeFaces(e)) {
                        int c = r.findCorner(f, vx);
                        if (c < 0) continue;
                        int k = r.faceCount(f), off = r.faceOffset(f), li = c - off;
                        int prevV = r.faceVertex(f, (li + k - 1) % k);
                        int other = r.edge(e).v0 == vx ? r.edge(e).v1 : r.edge(e).v0;
                        if ((prevV == other) != border) keepFv = c;
                    }
                    if (keepFv < 0 || ids[size_t(keepFv)] < 0) continue;
                    int id = ids[size_t(keepFv)];
                    if (owner.count(id)) continue;
                    owner[id] = root(keepFv);
                    // The other groups get new UVs in face order (vertexFaces' order).
                    for (int f : r.vertexFaces(vx)) {
                        int c = r.findCorner(f, vx);
                        if (c < 0 || ids[size_t(c)] != id || root(c) == owner[id]) continue;
                        auto [ct, made] = copy.emplace(std::make_pair(id, root(c)), int(u.size()));
                        if (made) {
                            u.push_back(u[size_t(id)]);
                            v.push_back(v[size_t(id)]);
                        }
                    }
                }
            }
            for (int fv = 0; fv < r.numFaceVertices(); ++fv) {
                int id = ids[size_t(fv)];
                if (id < 0) continue;
                int g = root(fv);
                auto cit = copy.find(std::make_pair(id, g));
                if (cit != copy.end()) { ids[size_t(fv)] = cit->second; continue; }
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
            // The UVs along the edge become one each; the lower id stays, as
            // in polyMapSew (a cut gives the split-off side the higher one).
            std::map<int, int> join{{std::max(a0, a1), std::min(a0, a1)}, {std::max(b0, b1), std::min(b0, b1)}};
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

// Sewing UVs along edges in place: the UVs on either side of each chosen
// edge become one, at the middle of where they were; the lowest id stays,
// the others go.
MStatus computeMapSew(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        std::vector<char> sew = chosen(n, "e", r.numEdges());
        std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
        std::vector<int> parent(u.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](int x) {
            while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            return x;
        };
        for (int e = 0; e < r.numEdges(); ++e) {
            if (!sew[size_t(e)] || r.edgeFaces(e).size() != 2) continue;
            for (int vert : {r.edge(e).v0, r.edge(e).v1}) {
                std::vector<int> cs = cornersAt(r, e, vert);
                if (cs.size() != 2) continue;
                int x = r.uvId(s, cs[0]), y = r.uvId(s, cs[1]);
                if (x < 0 || y < 0) continue;
                x = root(x), y = root(y);
                if (x != y) parent[size_t(std::max(x, y))] = std::min(x, y);
            }
        }
        std::vector<double> su(u.size(), 0), sv(u.size(), 0), cnt(u.size(), 0);
        for (size_t k = 0; k < u.size(); ++k) {
            int g = root(int(k));
            su[size_t(g)] += u[k], sv[size_t(g)] += v[k], cnt[size_t(g)] += 1;
        }
        for (size_t k = 0; k < u.size(); ++k)
            if (cnt[k] > 1) u[k] = float(su[k] / cnt[k]), v[k] = float(sv[k] / cnt[k]);
        std::vector<int> ids = r.uvSet(s).fvIds;
        r.setUVs(s, std::move(u), std::move(v));
        for (int fv = 0; fv < r.numFaceVertices(); ++fv)
            if (ids[size_t(fv)] >= 0) r.setCornerUV(s, fv, root(ids[size_t(fv)]));
        compactUVs(r, s);
        return true;
    });
}

}  // namespace

void installUVTypes(Scene& s) {
    auto mod = [&](const char* name, MFn::Type api, unsigned id, ComputeFn fn, std::vector<AttrPtr> attrs) {
        type(s, name, "polyModifier", api, id, std::move(fn), std::move(attrs));
    };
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
         makeUnitCompound("projectionSize", "ps", UnitType::kDistance, {"projectionWidth", "projectionHeight"},
                          {"pw", "ph"}, 1),
         angle("rotationAngle", "ra"),
         str("uvSetName", "uvs"), boolean("createNewMap", "cm"), boolean("worldSpace", "ws"),
         boolean("insertBeforeDeformers", "ibd", true), makeMatrix("inputMatrix", "ix"),
         // Where the tool was used from; the projection does not depend on them.
         makeMatrix("manipMatrix", "mp"), makeMatrix("cameraMatrix", "cam")});
    mod("polyMapCut", MFn::kPolyMapCut, 0x504d4354, computeMapCut, {});
    mod("polyMapSewMove", MFn::kPolyMapSewMove, 0x504d534d, computeMapSewMove,
        {str("uvSetName", "uvs"), lng("numberFaces", "nf", 10), boolean("limitPieceSize", "lps")});
    mod("polyMapSew", MFn::kPolyMapSew, 0x504d5357, computeMapSew, {str("uvSetName", "uvs")});
}

}  // namespace host::scene
