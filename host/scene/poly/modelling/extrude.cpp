// Extruding faces and edges. The extruded faces keep their numbers and take
// new vertices where they part from the rest of the mesh; the walls follow
// the old faces, one per border edge and division, in the order the chosen
// faces (group by group) or edges walk them. New vertices take copies of the UVs they rise
// from, so the walls of faces lie flat along the old border in UV space, as
// the application leaves them, and the neighbours keep the old UVs; a wall
// of an edge is mapped on the unit square instead.
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace host::scene {

using namespace histeval;
using namespace modelling;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Beyond this a division count is a typing slip, not a model.
constexpr int kMaxDivisions = 10000;
// Rows of walls: at least one; past kMaxDivisions, or not a number, refused.
bool divisionsOf(Node& n, int& div, std::string& err) {
    if (!wholeNumber(n, "divisions", INT_MIN, kMaxDivisions, div, err)) return false;
    div = std::max(1, div);
    return true;
}

// Refuses `div` rows of walls along `sides` chosen face sides or edges.
bool wallsFit(int div, double sides, std::string& err) {
    return newElementsFit(double(div) * sides, "faces",
                          "divisions " + std::to_string(div) + " along " + std::to_string(long(sides)) + " sides", err);
}

Vec3 vec3(Node& n, const char* a, double def) {
    Plug p = n.plug(a);
    std::vector<double> v = p.isNull() ? std::vector<double>{} : scene().getNumbers(p);
    if (v.size() < 3) return {def, def, def};
    return {v[0], v[1], v[2]};
}

// The move of the extruded part: local parts about its own centre and
// frame, then the world parts about the pivot.
struct Move {
    Vec3 lt, ls{1, 1, 1}, lr, t, s{1, 1, 1}, r, pivot;
    double thickness = 0;
    bool world = false;  // t/r/s set

    static Move of(Node& n) {
        Move mv;
        mv.lt = vec3(n, "localTranslate", 0);
        mv.ls = vec3(n, "localScale", 1);
        mv.lr = vec3(n, "localRotate", 0);
        mv.t = vec3(n, "translate", 0);
        mv.s = vec3(n, "scale", 1);
        mv.r = vec3(n, "rotate", 0);
        mv.pivot = vec3(n, "pivot", 0);
        mv.thickness = num(n, "thickness");
        mv.world = mv.t.length() > 0 || mv.r.length() > 0 || (mv.s - Vec3(1, 1, 1)).length() > 0;
        return mv;
    }
    // p about centre c in frame (X, Y, Z); nrm the point's own normal for
    // the moves along the surface.
    Vec3 local(const Vec3& p, const Vec3& c, const Vec3& X, const Vec3& Y, const Vec3& Z, const Vec3& nrm) const {
        Vec3 q = p - c;
        Vec3 l(q.dot(X) * ls.x, q.dot(Y) * ls.y, q.dot(Z) * ls.z);
        Matrix4 R = eulerXYZ(lr.x, lr.y, lr.z);
        l = apply(R, l, 0);
        return c + X * (l.x + lt.x) + Y * (l.y + lt.y) + Z * l.z + nrm * (lt.z + thickness);
    }
    Vec3 global(const Vec3& p) const {
        if (!world) return p;
        Matrix4 R = eulerXYZ(r.x, r.y, r.z);
        Vec3 q = p - pivot;
        q = Vec3(q.x * s.x, q.y * s.y, q.z * s.z);
        return pivot + apply(R, q, 0) + t;
    }
};

// A frame whose Z is `z`: X along `hint` (made square to Z).
void frame(const Vec3& z, const Vec3& hint, Vec3& X, Vec3& Y, Vec3& Z) {
    Z = z.normal();
    X = (hint - Z * hint.dot(Z)).normal();
    if (X.length() == 0) X = (std::fabs(Z.x) < 0.9 ? Vec3(1, 0, 0) : Vec3(0, 1, 0)).cross(Z).normal();
    Y = Z.cross(X);
}

// Union-find roots.
int rootOf(std::vector<int>& parent, int x) {
    while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
    return x;
}

// ------------------------------------------------------------ polyExtrudeFace

bool extrudeFaces(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    const int F = m.numFaces();
    for (int f = 0; f < F; ++f)
        if (m.faceHasHoles(f)) {
            err = "extruding faces with holes is not supported";
            return false;
        }
    const std::vector<char> on = chosen(n, "f", F);
    const bool together = num(n, "keepFacesTogether") != 0;
    int div = 1;
    if (!divisionsOf(n, div, err)) return false;
    double sides = 0;
    for (int f = 0; f < F; ++f)
        if (on[size_t(f)]) sides += m.faceCount(f);
    if (!wallsFit(div, sides, err)) return false;
    const double offset = num(n, "offset");
    const Move mv = Move::of(n);
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);

    // Groups: chosen faces joined by edges (each face alone when the
    // faces are not kept together), named by their lowest face.
    std::vector<int> parent(static_cast<size_t>(F));
    std::iota(parent.begin(), parent.end(), 0);
    if (together)
        for (int e = 0; e < m.numEdges(); ++e) {
            const auto& fs = m.edgeFaces(e);
            for (size_t k = 1; k < fs.size(); ++k)
                if (on[size_t(fs[0])] && on[size_t(fs[k])]) {
                    int a = rootOf(parent, fs[0]), b = rootOf(parent, fs[k]);
                    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
                }
        }
    std::vector<int> group(size_t(F), -1);
    for (int f = 0; f < F; ++f)
        if (on[size_t(f)]) group[size_t(f)] = rootOf(parent, f);
    // New vertices, edges and walls come group by group (groups in the
    // order of their lowest face, faces in order within a group), so two
    // groups whose faces interleave each get a run of numbers.
    std::vector<int> walk;
    for (int f = 0; f < F; ++f)
        if (on[size_t(f)]) walk.push_back(f);
    std::stable_sort(walk.begin(), walk.end(), [&](int a, int b) { return group[size_t(a)] < group[size_t(b)]; });
    // A border edge of a face: no other face of its group shares it.
    auto border = [&](int f, int i) {
        for (int g : m.edgeFaces(m.faceEdge(f, i)))
            if (g != f && group[size_t(g)] == group[size_t(f)]) return false;
        return true;
    };

    // Per group: centre, summed normal, the first border edge (for the
    // frame), and the vertices in first-met order.
    struct Group {
        Vec3 centre, normal, hint;
        std::vector<int> verts;
        bool hinted = false;
    };
    std::unordered_map<int, Group> groups;
    std::unordered_map<uint64_t, int> slot;  // (group, vertex) -> index in Group::verts
    auto gkey = [](int g, int v) { return (uint64_t(uint32_t(g)) << 32) | uint32_t(v); };
    std::vector<Vec3> vnormal(P.size());  // per (vertex) summed normal of chosen faces; per face when apart
    for (int f = 0; f < F; ++f) {
        if (!on[size_t(f)]) continue;
        Group& g = groups[group[size_t(f)]];
        std::vector<int> vs;
        for (int i = 0; i < m.faceCount(f); ++i) vs.push_back(m.faceVertex(f, i));
        Vec3 nf = newell(P, vs);
        g.normal += nf;
        for (int i = 0; i < m.faceCount(f); ++i) {
            int v = vs[size_t(i)];
            if (slot.emplace(gkey(group[size_t(f)], v), int(g.verts.size())).second) {
                g.verts.push_back(v);
                g.centre += P[size_t(v)];
            }
            if (!g.hinted && border(f, i)) {
                g.hint = P[size_t(vs[size_t((i + 1) % vs.size())])] - P[size_t(v)];
                g.hinted = true;
            }
            vnormal[size_t(v)] += nf.normal();
        }
    }
    for (auto& [id, g] : groups) g.centre = g.centre * (1.0 / double(std::max<size_t>(1, g.verts.size())));

    // A group that is a whole open shell leaves its faces behind, turned
    // over, so the shell becomes a closed slab: all its vertices get copies.
    std::vector<int> shell(static_cast<size_t>(F));
    std::iota(shell.begin(), shell.end(), 0);
    std::vector<char> open(static_cast<size_t>(F), 0);
    for (int e = 0; e < m.numEdges(); ++e) {
        const auto& fs = m.edgeFaces(e);
        if (fs.size() == 1) open[size_t(fs[0])] = 1;
        for (size_t k = 1; k < fs.size(); ++k) {
            int a = rootOf(shell, fs[0]), z = rootOf(shell, fs[k]);
            if (a != z) shell[size_t(std::max(a, z))] = std::min(a, z);
        }
    }
    std::unordered_map<int, int> shellGroup;  // shell -> its one group, -1 when not wholly one group
    std::unordered_map<int, char> shellOpen;
    for (int f = 0; f < F; ++f) {
        int sh = rootOf(shell, f);
        auto [it, fresh] = shellGroup.emplace(sh, group[size_t(f)]);
        if (!fresh && it->second != group[size_t(f)]) it->second = -1;
        if (group[size_t(f)] < 0) it->second = -1;
        shellOpen[sh] |= open[size_t(f)];
    }
    std::vector<char> slab(static_cast<size_t>(F), 0);
    for (int f = 0; f < F; ++f) {
        int sh = rootOf(shell, f);
        slab[size_t(f)] = on[size_t(f)] && together && shellGroup[sh] >= 0 && shellOpen[sh];
    }

    // Border vertices of each group get new vertices (one per division);
    // the others move with the group.
    std::unordered_map<uint64_t, int> firstNew;  // (group, vertex) -> id of its division-1 copy
    std::vector<std::pair<int, int>> borderVerts;  // (group, vertex) in first-met order
    std::unordered_set<uint64_t> walled;           // (group, vertex) on a wall
    // New vertices come as each face's border edges (from its first corner)
    // name them, each edge its own start then its end: a face alone, whose
    // edges run either way, shows it.
    for (int f : walk) {
        const int c = m.faceCount(f);
        for (int i = 0; i < c; ++i) {
            if (!border(f, i) && !slab[size_t(f)]) continue;
            const MeshEdge ed = m.edge(m.faceEdge(f, i));
            for (int v : {ed.v0, ed.v1}) {
                if (firstNew.emplace(gkey(group[size_t(f)], v), -1).second) borderVerts.push_back({group[size_t(f)], v});
                if (border(f, i)) walled.insert(gkey(group[size_t(f)], v));
            }
        }
    }
    // The vertex normal used for moves along the surface: the group's own
    // faces around the vertex (the face alone when faces are apart).
    auto normalAt = [&](int g, int v, int f) {
        if (!together) return newell(P, [&] {
            std::vector<int> vs;
            for (int i = 0; i < m.faceCount(f); ++i) vs.push_back(m.faceVertex(f, i));
            return vs;
        }()).normal();
        (void)g;
        return vnormal[size_t(v)].normal();
    };
    // The local moves work face by face, each about the middle of its
    // outline (its edges' midpoints weighted by their lengths) in its own
    // frame; a vertex shared by faces kept together takes the mean.
    std::unordered_map<uint64_t, std::pair<Vec3, int>> local;
    for (int f = 0; f < F; ++f) {
        if (!on[size_t(f)]) continue;
        const int g = group[size_t(f)], c = m.faceCount(f);
        const Group& gr = groups[g];
        std::vector<int> vs;
        for (int i = 0; i < c; ++i) vs.push_back(m.faceVertex(f, i));
        Vec3 mid;
        double perimeter = 0;
        for (int i = 0; i < c; ++i) {
            const Vec3 &a = P[size_t(vs[size_t(i)])], &z = P[size_t(vs[size_t((i + 1) % c)])];
            double len = (z - a).length();
            mid += (a + z) * (0.5 * len);
            perimeter += len;
        }
        mid = perimeter > 0 ? mid * (1.0 / perimeter) : P[size_t(vs[0])];
        Vec3 X, Y, Z;
        frame(newell(P, vs), P[size_t(vs[1 % c])] - P[size_t(vs[0])], X, Y, Z);
        for (int v : vs) {
            Vec3 p = P[size_t(v)];
            if (offset != 0) {
                // Inset towards the group's centre within its plane.
                Vec3 in = gr.centre - p;
                in = in - Z * in.dot(Z);
                double len = in.length();
                if (len > 0) p = p + in * (std::min(offset, len) / len);
            }
            auto& acc = local[gkey(g, v)];
            acc.first += mv.local(p, mid, X, Y, Z, normalAt(g, v, f));
            acc.second += 1;
        }
    }
    auto target = [&](int g, int v, int) {
        const auto& acc = local[gkey(g, v)];
        return mv.global(acc.first * (1.0 / std::max(1, acc.second)));
    };

    Rebuild b;
    b.startFrom(m);
    std::vector<int> faceOfBorder(borderVerts.size(), -1);
    // New vertices: per division, the border vertices in first-met order.
    for (size_t k = 0; k < borderVerts.size(); ++k) firstNew[gkey(borderVerts[k].first, borderVerts[k].second)] = int(k);
    const int baseV = int(b.points.size()), nb = int(borderVerts.size());
    b.points.resize(size_t(baseV + nb * div));
    b.freshFrom = baseV;
    auto copyOf = [&](int g, int v, int level) {  // level 0 is the old vertex
        if (level == 0) return v;
        auto it = firstNew.find(gkey(g, v));
        if (it == firstNew.end()) return v;
        return baseV + (level - 1) * nb + it->second;
    };
    std::vector<char> moved(P.size(), 0);
    for (int f = 0; f < F; ++f) {
        if (!on[size_t(f)]) continue;
        const int g = group[size_t(f)];
        for (int i = 0; i < m.faceCount(f); ++i) {
            int v = m.faceVertex(f, i);
            auto it = firstNew.find(gkey(g, v));
            if (it == firstNew.end()) {
                if (!moved[size_t(v)]) b.points[size_t(v)] = Vec3f(apply(wi, target(g, v, f)));
                moved[size_t(v)] = 1;
                continue;
            }
            if (faceOfBorder[size_t(it->second)] < 0) {
                faceOfBorder[size_t(it->second)] = f;
                Vec3 q = target(g, v, f);
                for (int l = 1; l <= div; ++l)
                    b.points[size_t(copyOf(g, v, l))] = Vec3f(apply(wi, P[size_t(v)] + (q - P[size_t(v)]) * (double(l) / div)));
            }
        }
    }
    // A wall whose face runs its old edge against the edge's own direction,
    // from the lower-numbered end to the higher, is made late: after every
    // other wall but the last, its missing edges in its own corner order
    // (its rising edge at the far end, its top, then the one at its start,
    // which runs down and is left to it by the walls before).
    auto late = [&](int f, int i) {
        const MeshEdge ed = m.edge(m.faceEdge(f, i));
        return border(f, i) && ed.v0 > ed.v1 && ed.v0 != m.faceVertex(f, i);
    };
    std::pair<int, int> lastWall{-1, -1};
    for (int f : walk)
        for (int i = 0; i < m.faceCount(f); ++i)
            if (border(f, i)) lastWall = {f, i};
    // The last wall stays last, whatever its edge.
    auto isLate = [&](int f, int i) { return late(f, i) && std::make_pair(f, i) != lastWall; };
    std::vector<std::pair<int, int>> lateWalls;  // (face, corner) in walk order
    std::unordered_set<uint64_t> lateStart;  // (group, vertex) whose rising edges a late wall makes
    for (int f : walk)
        for (int i = 0; i < m.faceCount(f); ++i)
            if (isLate(f, i)) {
                lateWalls.push_back({f, i});
                lateStart.insert(gkey(group[size_t(f)], m.faceVertex(f, i)));
            }
    auto lateEdges = [&] {
        for (auto [f, i] : lateWalls) {
            const int g = group[size_t(f)], c = m.faceCount(f);
            const MeshEdge ed = m.edge(m.faceEdge(f, i));
            const int a = m.faceVertex(f, i), bv = m.faceVertex(f, (i + 1) % c);
            for (int l = 1; l <= div; ++l) {
                b.edge(copyOf(g, bv, l - 1), copyOf(g, bv, l));
                b.edge(copyOf(g, ed.v0, l), copyOf(g, ed.v1, l));
                b.edge(copyOf(g, a, l), copyOf(g, a, l - 1));
            }
        }
    };
    // The places (in first-met order of a group's border vertices) of the
    // starts a group's late walls hold back stay open for the next group:
    // it opens its new edges with the risers at its own vertices in those
    // places, before its walk comes to them.
    std::unordered_map<int, std::vector<int>> groupBorder;
    for (auto [g, v] : borderVerts) groupBorder[g].push_back(v);
    auto lateSlots = [&](int g) {
        std::vector<int> slots;
        const std::vector<int>& vs = groupBorder[g];
        for (size_t k = 0; k < vs.size(); ++k)
            if (lateStart.count(gkey(g, vs[k]))) slots.push_back(int(k));
        return slots;
    };
    std::vector<int> pending;
    int prevGroup = -1;
    // New edges, walking the chosen faces in order and each face's edges
    // from its first corner: every edge first gives the rising edges at its
    // start and at its end (each once, and only where a wall rises), then
    // its top; a border edge's top runs the way the old edge does, an edge
    // inside the group is made again between the top copies (once). The
    // old inner edges then have no face left and go, unless the faces stay
    // behind as a slab's underside.
    const int firstNewEdge = int(b.edges.size());
    for (int f : walk) {
        const int g = group[size_t(f)], c = m.faceCount(f);
        if (g != prevGroup) {
            const std::vector<int>& vs = groupBorder[g];
            for (int slotAt : pending)
                if (size_t(slotAt) < vs.size() && !lateStart.count(gkey(g, vs[size_t(slotAt)])))
                    for (int l = 1; l <= div; ++l) b.edge(copyOf(g, vs[size_t(slotAt)], l - 1), copyOf(g, vs[size_t(slotAt)], l));
            pending = lateSlots(g);
            prevGroup = g;
        }
        for (int i = 0; i < c; ++i) {
            const MeshEdge ed = m.edge(m.faceEdge(f, i));
            if (!border(f, i)) {
                for (int v : {m.faceVertex(f, i), m.faceVertex(f, (i + 1) % c)})
                    if (walled.count(gkey(g, v)) && !lateStart.count(gkey(g, v)))
                        for (int l = 1; l <= div; ++l) b.edge(copyOf(g, v, l - 1), copyOf(g, v, l));
                b.edge(copyOf(g, ed.v0, div), copyOf(g, ed.v1, div));
                continue;
            }
            if (std::make_pair(f, i) == lastWall) lateEdges();
            if (isLate(f, i)) continue;
            const int a = m.faceVertex(f, i), bv = m.faceVertex(f, (i + 1) % c);
            const bool riseA = !lateStart.count(gkey(g, a)), riseB = !lateStart.count(gkey(g, bv));
            for (int l = 1; l <= div; ++l) {
                if (riseA) b.edge(copyOf(g, a, l - 1), copyOf(g, a, l));
                if (riseB) b.edge(copyOf(g, bv, l - 1), copyOf(g, bv, l));
                b.edge(copyOf(g, ed.v0, l), copyOf(g, ed.v1, l));
            }
        }
    }
    // Faces: every old face in place (chosen ones on their top copies),
    // a slab's faces left behind turned over, then the walls.
    for (int f = 0; f < F; ++f) {
        std::vector<int> vs, cs;
        for (int i = 0; i < m.faceCount(f); ++i) {
            int v = m.faceVertex(f, i);
            vs.push_back(on[size_t(f)] ? copyOf(group[size_t(f)], v, div) : v);
            cs.push_back(m.faceOffset(f) + i);
        }
        b.faces.push_back(vs);
        b.corners.push_back(cs);
    }
    // Turned over: the same first corner, then the others walked back.
    for (int f = 0; f < F; ++f) {
        if (!slab[size_t(f)]) continue;
        std::vector<int> vs, cs;
        const int c = m.faceCount(f);
        for (int k = 0; k < c; ++k) {
            int i = (c - k) % c;
            vs.push_back(m.faceVertex(f, i));
            cs.push_back(m.faceOffset(f) + i);
        }
        b.addFace(vs, cs);
    }
    auto wall = [&](int f, int i) {
        const int g = group[size_t(f)], c = m.faceCount(f);
        const int a = m.faceVertex(f, i), bv = m.faceVertex(f, (i + 1) % c);
        const int ca = m.faceOffset(f) + i, cb = m.faceOffset(f) + (i + 1) % c;
        for (int l = 1; l <= div; ++l)
            b.addFace({copyOf(g, a, l - 1), copyOf(g, bv, l - 1), copyOf(g, bv, l), copyOf(g, a, l)}, {ca, cb, cb, ca});
    };
    for (int f : walk)
        for (int i = 0; i < m.faceCount(f); ++i) {
            if (!border(f, i) || isLate(f, i)) continue;
            if (std::make_pair(f, i) == lastWall)
                for (auto [lf, li] : lateWalls) wall(lf, li);
            wall(f, i);
        }
    std::vector<char> used(b.edges.size(), 0), drop(b.edges.size(), 0);
    for (const auto& vs : b.faces)
        for (size_t i = 0; i < vs.size(); ++i) {
            int e = b.findEdge(vs[i], vs[(i + 1) % vs.size()]);
            if (e >= 0) used[size_t(e)] = 1;
        }
    for (int e = 0; e < m.numEdges(); ++e) drop[size_t(e)] = !used[size_t(e)] && !m.edgeFaces(e).empty();
    const int dropped = b.dropEdges(drop);
    if (!b.finish(m, out, err)) return false;
    smoothByAngle(out, firstNewEdge - dropped, num(n, "smoothingAngle"));
    return true;
}

// ------------------------------------------------------------ polyExtrudeEdge

bool extrudeEdges(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    const int E = m.numEdges();
    const std::vector<char> on = chosen(n, "e", E);
    const bool together = num(n, "keepFacesTogether") != 0;
    int div = 1;
    if (!divisionsOf(n, div, err)) return false;
    if (!wallsFit(div, double(std::count(on.begin(), on.end(), 1)), err)) return false;
    const Move mv = Move::of(n);
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);

    // Each chosen edge walked as its first face walks it (the new face runs
    // it the other way); the edge's frame: X along it, Z the face's normal,
    // Y away from the face.
    struct Side {
        int e, a, b, ca, cb;
        Vec3 X, Y, Z;
    };
    std::vector<Side> sides;
    for (int e = 0; e < E; ++e) {
        if (!on[size_t(e)]) continue;
        Side s{e, m.edge(e).v0, m.edge(e).v1, -1, -1, {}, {}, {}};
        const auto& fs = m.edgeFaces(e);
        Vec3 z;
        if (!fs.empty()) {
            int f = fs[0], c = m.faceCount(f);
            std::vector<int> vs;
            for (int i = 0; i < c; ++i) vs.push_back(m.faceVertex(f, i));
            z = newell(P, vs);
            for (int i = 0; i < c; ++i)
                if (m.faceEdge(f, i) == e) {
                    s.a = m.faceVertex(f, i), s.b = m.faceVertex(f, (i + 1) % c);
                    s.ca = m.faceOffset(f) + i, s.cb = m.faceOffset(f) + (i + 1) % c;
                }
        }
        Vec3 d = P[size_t(s.b)] - P[size_t(s.a)];
        frame(z.length() > 0 ? z : Vec3(0, 1, 0), d, s.X, s.Y, s.Z);
        s.Y = s.Y * -1.0;
        sides.push_back(s);
    }
    // Vertices shared by chosen edges move once (kept together) with the
    // average of their edges' moves.
    std::unordered_map<uint64_t, int> copy;  // (key, vertex) -> first new id
    std::vector<std::pair<uint64_t, int>> order;
    std::unordered_map<uint64_t, std::pair<Vec3, int>> moveSum;
    auto vkey = [&](size_t side, int v) { return together ? uint64_t(uint32_t(v)) : (uint64_t(side + 1) << 32) | uint32_t(v); };
    Vec3 centre;
    for (size_t k = 0; k < sides.size(); ++k) {
        const Side& s = sides[k];
        Vec3 c = (P[size_t(s.a)] + P[size_t(s.b)]) * 0.5;
        // New vertices follow the edge's own ends (start, then end), not
        // the way its face walks it.
        for (int v : {m.edge(s.e).v0, m.edge(s.e).v1}) {
            uint64_t key = vkey(k, v);
            if (copy.emplace(key, int(order.size())).second) order.push_back({key, v});
            Vec3 q = mv.global(mv.local(P[size_t(v)], c, s.X, s.Y, s.Z, s.Z));
            auto& acc = moveSum[key];
            acc.first += q - P[size_t(v)];
            acc.second += 1;
        }
        centre += c;
    }
    Rebuild b;
    b.startFrom(m);
    const int baseV = int(b.points.size()), nv = int(order.size());
    b.points.resize(size_t(baseV + nv * div));
    b.freshFrom = baseV;
    for (int k = 0; k < nv; ++k) {
        const auto& acc = moveSum[order[size_t(k)].first];
        Vec3 p = P[size_t(order[size_t(k)].second)], d = acc.first * (1.0 / acc.second);
        for (int l = 1; l <= div; ++l) b.points[size_t(baseV + (l - 1) * nv + k)] = Vec3f(apply(wi, p + d * (double(l) / div)));
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> vs, cs;
        for (int i = 0; i < m.faceCount(f); ++i) {
            vs.push_back(m.faceVertex(f, i));
            cs.push_back(m.faceOffset(f) + i);
        }
        b.addFace(vs, cs);
    }
    const int firstNewEdge = int(b.edges.size());
    for (size_t k = 0; k < sides.size(); ++k) {
        const Side& s = sides[k];
        auto at = [&](int v, int l) { return l == 0 ? v : baseV + (l - 1) * nv + copy[vkey(k, v)]; };
        const int u = m.edge(s.e).v0, v = m.edge(s.e).v1;
        for (int l = 1; l <= div; ++l) {
            int a0 = at(s.a, l - 1), b0 = at(s.b, l - 1), a1 = at(s.a, l), b1 = at(s.b, l);
            // The new edges of a wall: the rising edge at the edge's start,
            // at its end, then the top, each made once.
            b.edge(at(u, l - 1), at(u, l));
            b.edge(at(v, l - 1), at(v, l));
            b.edge(at(u, l), at(v, l));
            b.addFace({b0, a0, a1, b1}, {s.cb, s.ca, s.ca, s.cb});
            // Each wall is mapped on the whole unit square, corner by corner.
            const int wall = int(b.faces.size()) - 1;
            const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int q = 0; q < 4; ++q) b.fixedUV(wall, q, square[q][0], square[q][1]);
        }
    }
    if (!b.finish(m, out, err)) return false;
    smoothByAngle(out, firstNewEdge, num(n, "smoothingAngle"));
    return true;
}

// ------------------------------------------------------------ polyChipOff

// The chosen faces come away from the rest with vertices of their own
// (kept as one piece or each face alone), moved like an extrusion; with
// duplicateFaces the originals stay and the copies go last.
bool chipOff(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    const int F = m.numFaces();
    const std::vector<char> on = chosen(n, "f", F);
    const bool together = num(n, "keepFacesTogether") != 0, dup = num(n, "duplicateFaces") != 0;
    const Move mv = Move::of(n);
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);
    Rebuild b;
    b.startFrom(m);
    std::unordered_map<uint64_t, int> copy;
    b.freshFrom = m.numVertices();
    Vec3 centre, normal;
    int count = 0;
    for (int f = 0; f < F; ++f)
        if (on[size_t(f)]) {
            std::vector<int> vs;
            for (int i = 0; i < m.faceCount(f); ++i) vs.push_back(m.faceVertex(f, i)), centre += P[size_t(vs.back())], ++count;
            normal += newell(P, vs);
        }
    if (count) centre = centre * (1.0 / count);
    Vec3 X, Y, Z;
    frame(normal.length() > 0 ? normal : Vec3(0, 1, 0), Vec3(1, 0, 0), X, Y, Z);
    std::vector<int> unchosenUse(P.size(), 0);
    for (int f = 0; f < F; ++f)
        if (!on[size_t(f)] || dup)
            for (int i = 0; i < m.faceCount(f); ++i) unchosenUse[size_t(m.faceVertex(f, i))] = 1;
    std::vector<std::vector<int>> chipped(static_cast<size_t>(F));
    for (int f = 0; f < F; ++f) {
        if (!on[size_t(f)]) continue;
        for (int i = 0; i < m.faceCount(f); ++i) {
            int v = m.faceVertex(f, i);
            uint64_t key = together ? uint64_t(uint32_t(v)) : (uint64_t(f + 1) << 32) | uint32_t(v);
            auto [it, fresh] = copy.emplace(key, -1);
            if (fresh) {
                Vec3 q = apply(wi, mv.global(mv.local(P[size_t(v)], centre, X, Y, Z, Z)));
                if (!unchosenUse[size_t(v)] && together) {
                    it->second = v;  // nothing else holds it: it moves
                    b.points[size_t(v)] = Vec3f(q);
                } else {
                    it->second = b.addPoint(q);
                }
            }
            chipped[size_t(f)].push_back(it->second);
        }
    }
    for (int f = 0; f < F; ++f) {
        std::vector<int> vs, cs;
        for (int i = 0; i < m.faceCount(f); ++i) {
            vs.push_back(on[size_t(f)] && !dup ? chipped[size_t(f)][size_t(i)] : m.faceVertex(f, i));
            cs.push_back(m.faceOffset(f) + i);
        }
        b.addFace(vs, cs);
    }
    if (dup)
        for (int f = 0; f < F; ++f)
            if (on[size_t(f)]) {
                std::vector<int> cs;
                for (int i = 0; i < m.faceCount(f); ++i) cs.push_back(m.faceOffset(f) + i);
                b.addFace(chipped[size_t(f)], cs);
            }
    // Old edges whose faces all left keep their number on the moved copy.
    if (!dup)
        for (int e = 0; e < m.numEdges(); ++e) {
            const auto& fs = m.edgeFaces(e);
            bool allOn = !fs.empty();
            for (int f : fs) allOn = allOn && on[size_t(f)];
            if (!allOn || !together) continue;
            const MeshEdge ed = m.edge(e);
            int a = copy[uint64_t(uint32_t(ed.v0))], c = copy[uint64_t(uint32_t(ed.v1))];
            if (a != ed.v0) b.reattach(e, ed.v0, a);
            if (c != ed.v1) b.reattach(e, ed.v1, c);
        }
    if (!b.finish(m, out, err)) return false;
    // Old edges no face uses any more (the chipped faces' seams stay).
    return true;
}

// ------------------------------------------------------------ registration

std::vector<AttrPtr> moveAttrs() {
    auto d3 = [](const char* l, const char* s, double def) {
        return makeNumericCompound(l, s, NumericType::k3Double, {"X", "Y", "Z"}, def);
    };
    auto ang3 = [](const char* l, const char* s, const char* a, const char* b, const char* c) {
        return makeUnitCompound(l, s, UnitType::kAngle, {std::string(l) + "X", std::string(l) + "Y", std::string(l) + "Z"},
                                {a, b, c});
    };
    auto taper = makeCompound("taperCurve", "c",
                              {makeNumeric("taperCurve_Position", "cp", NumericType::kFloat),
                               makeNumeric("taperCurve_FloatValue", "cfv", NumericType::kFloat),
                               makeEnum("taperCurve_Interp", "ci", {{"None", 0}, {"Linear", 1}, {"Smooth", 2}, {"Spline", 3}}, 0)});
    taper->array = true;
    return {d3("localTranslate", "lt", 0), d3("localDirection", "ld", 0), ang3("localRotate", "lr", "lrx", "lry", "lrz"),
            d3("localScale", "ls", 1), d3("localCenter", "lc", 0), d3("translate", "t", 0),
            ang3("rotate", "ro", "rx", "ry", "rz"), d3("scale", "s", 1),
            makeNumericCompound("pivot", "pvt", NumericType::k3Float, {"X", "Y", "Z"}, 0),
            boolean("worldSpace", "ws"), makeMatrix("inputMatrix", "ix"), makeMatrix("manipMatrix", "mp"),
            lng("randomSeed", "rs"), dbl("random", "ran"), d3("compBoundingBoxMin", "cbn", 0),
            d3("compBoundingBoxMax", "cbx", 0), boolean("keepFacesTogether", "kft", true), lng("divisions", "d", 1),
            dbl("twist", "twt"), dbl("taper", "tp", 1), dist("offset", "off"), dist("thickness", "tk"),
            angle("smoothingAngle", "sma", 30.0 * kPi / 180.0), taper, boolean("reverseAllFaces", "raf", true),
            boolean("createCurve", "cc"), makeGeneric("inputProfile", "ipr")};
}

template <bool (*Fn)(Node&, const Mesh&, Mesh&, std::string&)>
MStatus computeWith(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return Fn(n, m, r, e); });
}

}  // namespace

void installExtrudeTypes(Scene& s) {
    type(s, "polyExtrudeFace", "polyModifier", MFn::kPolyExtrudeFacet, 0x50455846, computeWith<extrudeFaces>, moveAttrs());
    type(s, "polyExtrudeEdge", "polyModifier", MFn::kPolyExtrudeEdge, 0x50455845, computeWith<extrudeEdges>, moveAttrs());
    auto chip = moveAttrs();
    chip.push_back(boolean("duplicateFaces", "dup", true));
    type(s, "polyChipOff", "polyModifier", MFn::kPolyChipOff, 0x50434f46, computeWith<chipOff>, chip);
}

}  // namespace host::scene
