// Putting a modelling node's output together with the host's numbering.
#include "scene/poly/modelling/rebuild.h"

#include <algorithm>
#include <cmath>

namespace host::scene::modelling {

using namespace histeval;

// Scans `made` in order and returns the first UV whose u and v each lie within 1e-6 of the value.
// Otherwise it appends the value to U and V and records the new id in `made`. For example, with U
// holding 7 values and `made` empty, the result is 7. Keeping one list per vertex means equal
// values are shared only among corners on that vertex.
int uvOnVertex(std::vector<int>& made, std::vector<float>& U, std::vector<float>& V, double u, double v) {
    for (int id : made)
        if (std::fabs(U[size_t(id)] - u) <= 1e-6 && std::fabs(V[size_t(id)] - v) <= 1e-6) return id;
    U.push_back(float(u)), V.push_back(float(v));
    made.push_back(int(U.size()) - 1);
    return made.back();
}

void Rebuild::startFrom(const Mesh& m) {
    points = m.points();
    edges = m.edges();
    index_.clear();
    index_.reserve(edges.size() * 2);
    // Edges are keyed by their unordered end pair. If two source edges join the same pair, emplace
    // keeps the first edge's number.
    for (size_t e = 0; e < edges.size(); ++e) index_.emplace(key(edges[e].v0, edges[e].v1), int(e));
    faces.clear();
    corners.clear();
}

// The key sorts its ends, so findEdge(a, b) and findEdge(b, a) give the same edge. The result is
// -1 when no edge joins them.
int Rebuild::findEdge(int a, int b) const {
    auto it = index_.find(key(a, b));
    return it == index_.end() ? -1 : it->second;
}

int Rebuild::edge(int a, int b) {
    // The new edge's number is offered as edges.size(). An edge is pushed only when that key was
    // absent, so an existing edge keeps its number and direction.
    auto [it, fresh] = index_.emplace(key(a, b), int(edges.size()));
    if (fresh) edges.push_back(MeshEdge{a, b, false});
    return it->second;
}

void Rebuild::reattach(int e, int from, int to) {
    MeshEdge& ed = edges[size_t(e)];
    auto it = index_.find(key(ed.v0, ed.v1));
    // The old key is erased only if it still names this edge, so another edge indexed under the
    // same pair keeps its entry.
    if (it != index_.end() && it->second == e) index_.erase(it);
    if (ed.v0 == from) ed.v0 = to;
    else if (ed.v1 == from) ed.v1 = to;
    // If neither end equals `from`, the edge is unchanged but re-indexed. Assignment replaces any
    // other edge already indexed at the new pair.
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
    // Kept edges shift down, so the whole index is rebuilt. For example, 5 edges with drop = {0,
    // 1} keep edges 0, 2, 3 and 4 as 0 to 3, and the call returns 1.
    for (size_t e = 0; e < edges.size(); ++e) index_.emplace(key(edges[e].v0, edges[e].v1), int(e));
    return gone;
}

void Rebuild::blendNewPoints(const Mesh& m, const std::vector<Vec3>& P, const std::vector<int>& cornerFace, int first,
                             const std::vector<Vec3>& at, const std::vector<int>& uvFace, int set) {
    std::vector<Vec3> poly;
    for (size_t f = 0; f < faces.size(); ++f) {
        for (size_t i = 0; i < faces[f].size(); ++i) {
            const int p = faces[f][i] - first, c = corners[f][i];
            // A per-face source face is used only when the corner itself has a source corner.
            int own = f < uvFace.size() && c >= 0 ? uvFace[f] : -1;
            // A corner whose own face lies in the same piece of the layout
            // (one UV at the old vertex) goes by its own face.
            if (own >= 0 && set >= 0 && m.faceHasUVs(set, cornerFace[size_t(c)])) {
                const int oc = m.findCorner(own, m.faceVertexList()[size_t(c)]);
                // The own face's corner at this corner's old vertex shares the source UV id, so
                // the corner's own face already lies in that piece and the override is dropped.
                if (oc >= 0 && m.uvId(set, oc) == m.uvId(set, c)) own = -1;
            }
            const bool moved = p >= 0 && size_t(p) < at.size();
            // Corners with no source corner, or with neither an override face nor a moved
            // position, keep the UV that finish gives them by copy or reuse.
            if (c < 0 || (own < 0 && !moved)) continue;
            // `o` is the source face's first face-vertex, so o + j below names its corner j.
            const int sf = own >= 0 ? own : cornerFace[size_t(c)], k = m.faceCount(sf), o = m.faceOffset(sf);
            poly.clear();
            for (int j = 0; j < k; ++j) poly.push_back(P[size_t(m.faceVertex(sf, j))]);
            // A corner that did not move is blended at its source corner's vertex, which matters
            // only when it is taken into another face.
            Vec3 x = moved ? at[size_t(p)] : P[size_t(m.faceVertexList()[size_t(c)])];
            // A point across the face's edge comes into its plane first.
            if (own >= 0 && cornerFace[size_t(c)] != own) {
                Vec3 nrm = newell(poly);
                if (nrm.length() > 0) {
                    nrm = nrm * (1.0 / nrm.length());
                    // Subtracts the distance along the unit Newell normal from poly[0]'s plane.
                    // When the normal is zero the point is left as it is.
                    x = x - nrm * (x - poly[0]).dot(nrm);
                }
            }
            const std::vector<double> w = meanValueWeights(poly, x);
            CornerBlend ws;
            for (int j = 0; j < k; ++j)
                if (w[size_t(j)] != 0) ws.emplace_back(o + j, w[size_t(j)]);
            blendUV(int(f), int(i), std::move(ws));
        }
    }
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
            // Every side was indexed just above. ~e marks an edge walked from v1 to v0; for
            // example, edge 3 walked backwards is -4.
            refs.push_back(edges[size_t(e)].v0 == a ? e : ~e);
        }
        if (!out.addFaceFromEdges(refs, &err)) {
            err = "face " + std::to_string(f) + ": " + err;
            return false;
        }
    }
    // Each corner's blend and fixed value (or none), looked up once.
    std::vector<const CornerBlend*> blendOf;
    std::vector<const std::pair<double, double>*> fixedOf;
    if (m.numUVSets() > 0) {
        // Both lists are filled in output corner order (face by face), matching the `ids` order
        // used below via fo + i. The pointers stay valid because the maps are not changed in
        // finish.
        blendOf.reserve(size_t(out.numFaceVertices())), fixedOf.reserve(size_t(out.numFaceVertices()));
        for (size_t f = 0; f < faces.size(); ++f)
            for (size_t i = 0; i < corners[f].size(); ++i) {
                auto b = blends_.find(cornerKey(int(f), int(i)));
                auto fx = fixed_.find(cornerKey(int(f), int(i)));
                blendOf.push_back(b == blends_.end() ? nullptr : &b->second);
                fixedOf.push_back(fx == fixed_.end() ? nullptr : &fx->second);
            }
    }
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        // UV set 0 already exists in the new mesh and is only renamed; further sets are created.
        int os = s == 0 ? 0 : out.createUVSet(set.name);
        if (s == 0) out.renameUVSet(0, set.name);
        // New UVs are appended after a copy of the source's UVs, so source ids stay valid until
        // compaction.
        std::vector<float> U = set.u, V = set.v;
        // New UVs made so far on each vertex: copies by source UV, blends by value.
        std::unordered_map<uint64_t, int> copies;
        std::unordered_map<int, std::vector<int>> blended;
        auto blendAt = [&](int vert, double u, double v) { return uvOnVertex(blended[vert], U, V, u, v); };
        std::vector<int> ids;  // per output corner, -1 for a face left unmapped
        ids.reserve(size_t(out.numFaceVertices()));
        for (size_t f = 0; f < faces.size(); ++f) {
            const size_t fo = ids.size();  // the face's first corner
            bool all = true;
            for (size_t i = 0; i < corners[f].size(); ++i) {
                const CornerBlend* b = blendOf[fo + i];
                if (!b) {
                    // A face is mapped only if each plain or fixed corner has a mapped source
                    // corner, and each blended corner's source corners are all mapped. Otherwise
                    // all its corners get -1.
                    all = all && corners[f][i] >= 0 && m.uvId(s, corners[f][i]) >= 0;
                    continue;
                }
                for (auto [c, w] : *b) all = all && m.uvId(s, c) >= 0;
            }
            for (size_t i = 0; i < corners[f].size(); ++i) {
                if (!all) {
                    ids.push_back(-1);
                    continue;
                }
                const int vert = faces[f][i], old = corners[f][i] >= 0 ? m.uvId(s, corners[f][i]) : -1;
                const CornerBlend* b = blendOf[fo + i];
                // A fixed value takes precedence over a blend on the same corner.
                if (const auto* fx = fixedOf[fo + i]) {
                    ids.push_back(blendAt(vert, fx->first, fx->second));
                } else if (b) {
                    double u = 0, v = 0;
                    for (auto [c, w] : *b) {
                        const int id = m.uvId(s, c);
                        // Weights summing to one give a UV inside the source corners' UVs.
                        u += w * set.u[size_t(id)], v += w * set.v[size_t(id)];
                    }
                    ids.push_back(blendAt(vert, u, v));
                } else if (vert >= freshFrom) {
                    // Copies are keyed by (vertex, source UV): two corners on one new vertex with
                    // the same source UV share one copy. With the default freshFrom this branch is
                    // never taken.
                    auto [it, made] = copies.emplace(cornerKey(vert, old), int(U.size()));
                    if (made) U.push_back(U[size_t(old)]), V.push_back(V[size_t(old)]);
                    ids.push_back(it->second);
                } else {
                    ids.push_back(old);
                }
            }
        }
        // UVs whose corners all went (a bevelled vertex's) go with them;
        // the rest close up in their order.
        std::vector<char> was(set.u.size(), 0), is(U.size(), 0);
        for (int fv = 0; fv < m.numFaceVertices(); ++fv)
            if (m.uvId(s, fv) >= 0) was[size_t(m.uvId(s, fv))] = 1;
        for (int id : ids)
            if (id >= 0) is[size_t(id)] = 1;
        std::vector<int> to(U.size(), -1);
        int kept = 0;
        for (size_t id = 0; id < U.size(); ++id) {
            // Drops only source UVs that some source corner used but no output corner uses. Source
            // UVs that were never used, and every new UV, are kept.
            if (id < was.size() && was[id] && !is[id]) continue;
            U[size_t(kept)] = U[id], V[size_t(kept)] = V[id];
            // kept never exceeds id, so compacting in place reads each value before it is
            // overwritten. For example, with 6 UVs and id 2 dropped, ids 0, 1, 3, 4 and 5 become 0
            // to 4.
            to[id] = kept++;
        }
        U.resize(size_t(kept)), V.resize(size_t(kept));
        out.setUVs(os, std::move(U), std::move(V));
        for (size_t fv = 0; fv < ids.size(); ++fv)
            if (ids[fv] >= 0) out.setCornerUV(os, int(fv), to[size_t(ids[fv])]);
    }
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        int cs = out.createColorSet(set.name);
        out.setColorRepresentation(cs, set.representation);
        out.setColors(cs, set.colors);
        for (size_t f = 0; f < faces.size(); ++f) {
            std::vector<int> ids;
            // Colour ids pass through unchanged from the source corner; a corner without a source
            // gets -1.
            for (int c : corners[f]) ids.push_back(c >= 0 ? m.colorId(s, c) : -1);
            if (!out.setFaceColorIds(cs, int(f), ids, &err)) return false;
        }
    }
    for (size_t f = 0; f < faces.size(); ++f)
        for (size_t i = 0; i < corners[f].size(); ++i) {
            int c = corners[f][i];
            // Only locked normals are carried over, placed at the output face's offset plus the
            // corner index.
            if (c >= 0 && m.isNormalLocked(c)) out.setFaceVertexNormal(out.faceOffset(int(f)) + int(i), m.faceVertexNormal(c));
        }
    if (m.numUVSets() > 0) out.setCurrentUVSet(m.currentUVSet());
    if (m.numColorSets() > 0) out.setCurrentColorSet(m.currentColorSet());
    return true;
}

std::vector<Vec3> pointsThrough(const Mesh& m, const Matrix4& w) {
    std::vector<Vec3> P;
    P.reserve(m.points().size());
    // Each point is widened to double before the matrix is applied.
    for (const Vec3f& p : m.points()) P.push_back(apply(w, p.d()));
    return P;
}

std::vector<double> meanValueWeights(const std::vector<Vec3>& corners, const Vec3& x) {
    const size_t n = corners.size();
    std::vector<double> w(n, 0.0);
    if (n == 0) return w;
    const Vec3 nrm = newell(corners);
    std::vector<Vec3> d(n);
    std::vector<double> r(n), tanHalf(n);
    for (size_t i = 0; i < n; ++i) {
        d[i] = corners[i] - x;
        r[i] = d[i].length();
        // When x coincides with a corner, that corner alone takes the whole weight.
        if (r[i] < 1e-9) {
            w[i] = 1;
            return w;
        }
    }
    auto cross = [](const Vec3& a, const Vec3& b) { return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); };
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const double c = d[i].dot(d[j]) / (r[i] * r[j]);
        // The Newell normal gives the angle at x a sign, so a point outside the polygon, or seen
        // across a concave side, gets negative tangents.
        const double sn = cross(d[i], d[j]).dot(nrm) >= 0 ? 1 : -1;
        const double ang = sn * std::acos(std::max(-1.0, std::min(1.0, c)));
        if (std::fabs(std::fabs(ang) - 3.14159265358979323846) < 1e-9) {
            // On the side i..j: along it.
            const double t = r[i] / (r[i] + r[j]);
            std::fill(w.begin(), w.end(), 0.0);
            // x lies on side i..j and is split by distance. For example, r[i] = 1 and r[j] = 3
            // give t = 0.25, so w[i] = 0.75 and w[j] = 0.25.
            w[i] = 1 - t, w[j] = t;
            return w;
        }
        tanHalf[i] = std::tan(ang / 2);
    }
    double sum = 0;
    // Mean value formula (tan(a_prev / 2) + tan(a_i / 2)) / r_i. At the centre of a unit square
    // each angle is pi/2, so each tangent is 1 and each r is 0.707. Each weight is then 2.83
    // before normalising, and 0.25 after.
    for (size_t i = 0; i < n; ++i) sum += w[i] = (tanHalf[(i + n - 1) % n] + tanHalf[i]) / r[i];
    if (std::fabs(sum) < 1e-300) {
        std::fill(w.begin(), w.end(), 0.0);
        // A vanishing sum falls back to corner 0 to avoid dividing by it.
        w[0] = 1;
        return w;
    }
    for (double& x : w) x /= sum;
    return w;
}

Vec3 newell(const std::vector<Vec3>& corners) {
    Vec3 n;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec3 &a = corners[i], &b = corners[(i + 1) % corners.size()];
        // Each side adds its projected trapezoid area on the three axis planes. For a planar
        // polygon this gives twice the area along the normal, directed by the right-hand winding.
        n += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return n;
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
    // Returns identity when worldSpace is zero or the node has no inputMatrix plug.
    if (num(n, "worldSpace") == 0) return Matrix4();
    Plug p = n.plug("inputMatrix");
    return p.isNull() ? Matrix4() : scene().getMatrix(p);
}

Matrix4 eulerXYZ(double rx, double ry, double rz) {
    Matrix4 x, y, z;
    x.m[1][1] = std::cos(rx), x.m[1][2] = std::sin(rx), x.m[2][1] = -std::sin(rx), x.m[2][2] = std::cos(rx);
    y.m[0][0] = std::cos(ry), y.m[0][2] = -std::sin(ry), y.m[2][0] = std::sin(ry), y.m[2][2] = std::cos(ry);
    z.m[0][0] = std::cos(rz), z.m[0][1] = std::sin(rz), z.m[1][0] = -std::sin(rz), z.m[1][1] = std::cos(rz);
    // With row vectors, x * y * z rotates about X first, then Y, then Z. This is why the sine
    // signs sit as transposed.
    return x * y * z;
}

void smoothByAngle(Mesh& out, int first, double angle) {
    // A negative `first` starts at edge 0.
    for (int e = std::max(first, 0); e < out.numEdges(); ++e) {
        const std::vector<int>& fs = out.edgeFaces(e);
        // Border and non-manifold edges, which have other than two faces, are made hard.
        if (fs.size() != 2) {
            out.setEdgeSmooth(e, false);
            continue;
        }
        // Clamping keeps acos defined when rounding pushes the dot product just past plus or minus
        // 1. The 1e-9 tolerance makes an edge at exactly `angle` soft.
        double c = std::max(-1.0, std::min(1.0, out.faceNormal(fs[0]).dot(out.faceNormal(fs[1]))));
        out.setEdgeSmooth(e, std::acos(c) <= angle + 1e-9);
    }
}

}  // namespace host::scene::modelling
