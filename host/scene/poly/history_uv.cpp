// UV edits of the modelling history: tweaks, deleting, flipping, planar
// projection, cutting and sewing. Each works on one UV set (uvSetName, else
// the current one) of the mesh it is given.
#include "scene/commands/cmd_common.h"
#include "scene/poly/history_common.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace histeval;

// ------------------------------------------------------------ projections

namespace histeval {

// The set with only the UVs some corner uses, in their order.
void compactUVs(Mesh& m, int s) {
    const MeshUVSet& set = m.uvSet(s);
    std::vector<char> used(set.u.size(), 0);
    for (int id : set.fvIds)
        if (id >= 0 && size_t(id) < used.size()) used[size_t(id)] = 1;
    std::vector<int> order;
    for (size_t k = 0; k < used.size(); ++k)
        if (used[k]) order.push_back(int(k));
    reorderUVs(m, s, order);
}

void reorderUVs(Mesh& m, int s, const std::vector<int>& order) {
    const MeshUVSet& set = m.uvSet(s);
    std::vector<int> to(set.u.size(), -1);
    std::vector<float> u, v;
    u.reserve(order.size()), v.reserve(order.size());
    for (int id : order) {
        to[size_t(id)] = int(u.size());
        u.push_back(set.u[size_t(id)]);
        v.push_back(set.v[size_t(id)]);
    }
    std::vector<int> ids = set.fvIds;
    m.setUVs(s, std::move(u), std::move(v));
    for (size_t fv = 0; fv < ids.size(); ++fv)
        if (ids[fv] >= 0 && size_t(ids[fv]) < to.size()) m.setCornerUV(s, int(fv), to[size_t(ids[fv])]);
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
    for (int f : m.edgeFaces(e)) out.push_back(m.findCorner(f, v));  // a face on e has both its ends
    return out;
}

// The face in which edge e runs into vertex v (v follows the edge's other
// end); on a border edge running out of v, its only face; -1 without faces.
int faceEnteringAt(const Mesh& m, int e, int v) {
    const std::vector<int>& fs = m.edgeFaces(e);
    for (int f : fs) {
        int c = m.findCorner(f, v);
        if (c >= 0 && m.faceEdge(f, m.prevCorner(f, c - m.faceOffset(f))) == e) return f;
    }
    return fs.empty() ? -1 : fs[0];
}

// The faces round vertex v in the order the application visits them: from
// the face its highest-numbered edge runs into (at a border, from the first
// face of the fan holding that one), each next one across the edge leaving
// v. Faces the walk cannot reach (fans joined only at v) follow in face
// order. `mark` has a zero per face and is handed back so.
std::vector<int> facesRound(const Mesh& m, int v, std::vector<char>& mark) {
    const std::vector<int>& all = m.vertexFaces(v);
    std::vector<int> order;
    if (all.empty() || m.vertexEdges(v).empty()) return all;
    int start = faceEnteringAt(m, m.vertexEdges(v).back(), v);
    if (start < 0) return all;
    // Across the edge leaving v (forward) or entering it (backward).
    auto step = [&](int f, bool forward) {
        int li = m.findCorner(f, v) - m.faceOffset(f);
        int e = m.faceEdge(f, forward ? li : m.prevCorner(f, li));
        for (int g : m.edgeFaces(e))
            if (g != f && m.findCorner(g, v) >= 0) return g;
        return -1;
    };
    auto take = [&](int f) {
        mark[size_t(f)] = 1;
        order.push_back(f);
    };
    // Back to the fan's first face; round a closed fan this comes full
    // circle and the start stays.
    for (int f = start, guard = int(all.size()); guard-- > 0;) {
        int b = step(f, false);
        if (b < 0) start = f;
        if (b < 0 || b == start) break;
        f = b;
    }
    for (int f = start; f >= 0 && !mark[size_t(f)]; f = step(f, true)) take(f);
    for (int g : all)
        if (!mark[size_t(g)]) take(g);
    for (int g : order) mark[size_t(g)] = 0;
    return order;
}

// Cutting UVs along edges: round each end of a cut edge, corners keep one
// UV only while they are joined across edges that are neither cut nor UV
// borders.
MStatus computeMapCut(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        std::vector<char> cut = chosen(n, "e", r.numEdges());
        for (int s = 0; s < r.numUVSets(); ++s) {
            std::vector<int> parent(size_t(r.numFaceVertices()));
            std::iota(parent.begin(), parent.end(), 0);
            // Corners stay joined across an edge that is not cut only where
            // the edge is no UV border: its faces share the UV at both ends.
            for (int e = 0; e < r.numEdges(); ++e) {
                if (cut[size_t(e)]) continue;
                // One corner per face at each end.
                std::vector<int> c0 = cornersAt(r, e, r.edge(e).v0), c1 = cornersAt(r, e, r.edge(e).v1);
                for (size_t k = 1; k < c0.size(); ++k) {
                    bool shared = true;
                    for (const std::vector<int>* cs : {&c0, &c1})
                        shared = shared && r.uvId(s, (*cs)[0]) >= 0 && r.uvId(s, (*cs)[0]) == r.uvId(s, (*cs)[k]);
                    if (!shared) continue;
                    for (const std::vector<int>* cs : {&c0, &c1}) unionLow(parent, (*cs)[0], (*cs)[k]);
                }
            }
            std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
            std::vector<int> ids = r.uvSet(s).fvIds;
            std::vector<int> owner(u.size(), -1);    // uv id -> group that keeps it
            std::unordered_map<uint64_t, int> copy;  // (uv, group) -> new id
            auto copyKey = [](int id, int g) { return (uint64_t(uint32_t(id)) << 32) | uint32_t(g); };
            // Later nodes (UV tweaks) name UVs by number, so new ones are
            // numbered as the application does: vertices in the order of
            // their highest cut edge, from the top (each edge's first end
            // first). Round each, the faces are visited from the one its
            // highest edge runs into; the first group met with a UV keeps
            // it, each other group gets a new one as it is met.
            std::vector<char> done(size_t(r.numVertices()), 0), mark(size_t(r.numFaces()), 0);
            auto split = [&](int fv) {
                int id = ids[size_t(fv)];
                if (id < 0) return;
                const int g = unionRoot(parent, fv);
                int& own = owner[size_t(id)];
                if (own < 0) own = g;
                if (own == g) return;
                if (copy.emplace(copyKey(id, g), int(u.size())).second) {
                    u.push_back(u[size_t(id)]);
                    v.push_back(v[size_t(id)]);
                }
            };
            for (int e = r.numEdges(); e-- > 0;) {
                if (!cut[size_t(e)]) continue;
                for (int vx : {r.edge(e).v0, r.edge(e).v1}) {
                    if (done[size_t(vx)]) continue;
                    done[size_t(vx)] = 1;
                    for (int f : facesRound(r, vx, mark)) split(r.findCorner(f, vx));
                }
            }
            for (int fv = 0; fv < r.numFaceVertices(); ++fv) {
                if (ids[size_t(fv)] < 0) continue;
                auto cit = copy.find(copyKey(ids[size_t(fv)], unionRoot(parent, fv)));
                if (cit != copy.end()) ids[size_t(fv)] = cit->second;
            }
            r.setUVs(s, std::move(u), std::move(v));
            for (int fv = 0; fv < r.numFaceVertices(); ++fv)
                if (ids[size_t(fv)] >= 0) r.setCornerUV(s, fv, ids[size_t(fv)]);
        }
        (void)err;
        return true;
    });
}

// Sewing UVs along edges: the UV pieces on either side of each chosen edge
// become one. Before joining, the piece with fewer UVs is moved (turned,
// scaled and shifted in the UV plane) so that its side of the edge lies on
// the other piece's side. The edges go in order, each seeing the pieces the
// ones before it left; joined UVs keep the lower number, as in polyMapSew
// (a cut gives the split-off side the higher one).
MStatus computeMapSewMove(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        r = m;
        int s = uvSetOf(n, r, err);
        if (s < 0) return true;
        std::vector<char> sew = chosen(n, "e", r.numEdges());
        std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
        const size_t nu = u.size();
        // same: UVs joined into one (the root is the lowest). piece: UVs of
        // one piece (joined through faces), whose root counts the separate
        // UVs in it; ring links each piece's UVs round in a loop.
        std::vector<int> same(nu), piece(nu), count(nu, 1), ring(nu);
        std::iota(same.begin(), same.end(), 0);
        std::iota(piece.begin(), piece.end(), 0);
        std::iota(ring.begin(), ring.end(), 0);
        auto joinPieces = [&](int a, int b) {
            a = unionRoot(piece, a), b = unionRoot(piece, b);
            if (a == b) return;
            piece[size_t(b)] = a;
            count[size_t(a)] += count[size_t(b)];
            std::swap(ring[size_t(a)], ring[size_t(b)]);  // two loops become one
        };
        for (int f = 0; f < r.numFaces(); ++f)
            for (int i = 1; i < r.faceCount(f); ++i) {
                int a = r.uvId(s, r.faceOffset(f)), b = r.uvId(s, r.faceOffset(f) + i);
                if (a >= 0 && b >= 0) joinPieces(a, b);
            }
        for (int e = 0; e < r.numEdges(); ++e) {
            if (!sew[size_t(e)] || r.edgeFaces(e).size() != 2) continue;
            int f0 = r.edgeFaces(e)[0], f1 = r.edgeFaces(e)[1];
            int a = r.edge(e).v0, b = r.edge(e).v1;
            int ids[4] = {r.uvId(s, r.findCorner(f0, a)), r.uvId(s, r.findCorner(f0, b)), r.uvId(s, r.findCorner(f1, a)),
                          r.uvId(s, r.findCorner(f1, b))};
            if (std::min({ids[0], ids[1], ids[2], ids[3]}) < 0) continue;
            for (int& id : ids) id = unionRoot(same, id);
            const int a0 = ids[0], b0 = ids[1], a1 = ids[2], b1 = ids[3];
            if (a0 == a1 && b0 == b1) continue;
            const int p0 = unionRoot(piece, a0), p1 = unionRoot(piece, a1);
            if (p0 != p1) {
                bool moveFirst = count[size_t(p0)] < count[size_t(p1)];
                int fa = moveFirst ? a0 : a1, fb = moveFirst ? b0 : b1;  // from
                int ta = moveFirst ? a1 : a0, tb = moveFirst ? b1 : b0;  // to
                // Similarity z -> k z + t with complex k taking (fa, fb) onto (ta, tb).
                double fx = u[size_t(fb)] - u[size_t(fa)], fy = v[size_t(fb)] - v[size_t(fa)];
                double tx = u[size_t(tb)] - u[size_t(ta)], ty = v[size_t(tb)] - v[size_t(ta)];
                double d = fx * fx + fy * fy;
                double kr = d > 0 ? (tx * fx + ty * fy) / d : 1, ki = d > 0 ? (ty * fx - tx * fy) / d : 0;
                double ox = u[size_t(fa)], oy = v[size_t(fa)];
                const double tu = u[size_t(ta)], tv = v[size_t(ta)];
                const int first = moveFirst ? p0 : p1;
                int k = first;
                do {
                    double x = u[size_t(k)] - ox, y = v[size_t(k)] - oy;
                    u[size_t(k)] = float(kr * x - ki * y + tu);
                    v[size_t(k)] = float(ki * x + kr * y + tv);
                    k = ring[size_t(k)];
                } while (k != first);
                joinPieces(p0, p1);
            }
            // The UVs along the edge become one each; the lower stays.
            const int pr = unionRoot(piece, a0);
            for (auto [x, y] : {std::make_pair(a0, a1), std::make_pair(b0, b1)})
                if (unionLow(same, x, y)) --count[size_t(pr)];
        }
        r.setUVs(s, std::move(u), std::move(v));
        for (int fv = 0; fv < r.numFaceVertices(); ++fv) {
            int id = r.uvId(s, fv);
            if (id >= 0) r.setCornerUV(s, fv, unionRoot(same, id));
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
        for (int e = 0; e < r.numEdges(); ++e) {
            if (!sew[size_t(e)] || r.edgeFaces(e).size() != 2) continue;
            for (int vert : {r.edge(e).v0, r.edge(e).v1}) {
                std::vector<int> cs = cornersAt(r, e, vert);
                if (cs.size() != 2) continue;
                int x = r.uvId(s, cs[0]), y = r.uvId(s, cs[1]);
                if (x < 0 || y < 0) continue;
                unionLow(parent, x, y);
            }
        }
        std::vector<double> su(u.size(), 0), sv(u.size(), 0), cnt(u.size(), 0);
        for (size_t k = 0; k < u.size(); ++k) {
            int g = unionRoot(parent, int(k));
            su[size_t(g)] += u[k], sv[size_t(g)] += v[k], cnt[size_t(g)] += 1;
        }
        for (size_t k = 0; k < u.size(); ++k)
            if (cnt[k] > 1) u[k] = float(su[k] / cnt[k]), v[k] = float(sv[k] / cnt[k]);
        std::vector<int> ids = r.uvSet(s).fvIds;
        r.setUVs(s, std::move(u), std::move(v));
        for (int fv = 0; fv < r.numFaceVertices(); ++fv)
            if (ids[size_t(fv)] >= 0) r.setCornerUV(s, fv, unionRoot(parent, ids[size_t(fv)]));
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
