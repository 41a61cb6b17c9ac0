/*
 * Implements EditMesh, which takes a Mesh apart into points, edges, per-face corner loops and rows
 * of per-corner data, edits them, and puts a Mesh back together. Edits append new components and
 * only mark removed ones dead, so numbering holds until compact(). Two indexes must stay in step
 * with the corners: uses_ (edge to face and corner) and vertexEdges_ (vertex to edges). Every edit
 * therefore calls unhook on a face before changing its corners and hook afterwards. build()
 * refuses what gone() names, compacts a copy when gaps exist, and rebuilds faces from signed edge
 * references before writing UVs, colours and locked normals.
 */
#include "scene/poly/topology.h"

#include <algorithm>
#include <cmath>

namespace host::scene::topo {

using meshgeom::Rgba;
using meshgeom::Vec3f;

namespace {

// Writes msg only when err is non-null and always returns false, so callers can write `return
// fail(...)`.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

bool EditMesh::load(const Mesh& m, std::string* err) {
    // Checked before the reset below, so a mesh with holes leaves the current contents untouched.
    if (!m.holeStarts().empty())
        return fail(err, "face " + std::to_string(m.holeStarts().begin()->first) +
                             " has holes, which modelling nodes cannot edit");
    *this = EditMesh();
    nUV_ = m.numUVSets();
    nCol_ = m.numColorSets();
    points.reserve(size_t(m.numVertices()));
    for (const Vec3f& p : m.points()) points.push_back(p.d());
    deadVertex.assign(points.size(), 0);
    edges.reserve(size_t(m.numEdges()));
    for (const MeshEdge& e : m.edges()) edges.push_back(Edge{e.v0, e.v1, e.smooth, false});
    // One empty use list per edge; the lists are filled by hook() once each face's corners are in
    // place.
    uses_.assign(edges.size(), {});
    vertexEdges_.assign(points.size(), {});
    for (int e = 0; e < m.numEdges(); ++e) {
        const MeshEdge& ed = m.edge(e);
        // The bounds check must come before vertexEdges_ is indexed with these ends.
        if (ed.v0 < 0 || ed.v1 < 0 || ed.v0 >= m.numVertices() || ed.v1 >= m.numVertices())
            return fail(err, "edge " + std::to_string(e) + " names a vertex the mesh does not have");
        vertexEdges_[size_t(ed.v0)].push_back(e);
        // A loop edge (v0 == v1) is listed once at its vertex, not twice.
        if (ed.v1 != ed.v0) vertexEdges_[size_t(ed.v1)].push_back(e);
    }
    for (int s = 0; s < nUV_; ++s) {
        us.push_back(m.uvSet(s).u);
        vs.push_back(m.uvSet(s).v);
        uvNames_.push_back(m.uvSet(s).name);
    }
    for (int s = 0; s < nCol_; ++s) {
        colors.push_back(m.colorSet(s).colors);
        colNames_.push_back(m.colorSet(s).name);
        colRep_.push_back(m.colorSet(s).representation);
    }
    currentUV_ = m.currentUVSet();
    currentCol_ = m.currentColorSet();
    method_ = m.normalMethod();
    tags_ = m.componentTags();
    const int fvs = m.numFaceVertices();
    // One row per face-vertex, so c.data starts equal to the mesh's face-vertex number; with 2 UV
    // sets and 1 colour set, stride() is 3 and face-vertex 5 fills cornerData[15..17].
    cornerData.resize(size_t(fvs) * size_t(stride()));
    lockedRow.assign(size_t(fvs), 0);
    // Unlocked rows keep a zero normal; only rows with lockedRow set are ever read back.
    rowNormal.assign(size_t(fvs), Vec3());
    faces.resize(size_t(m.numFaces()));
    for (int f = 0; f < m.numFaces(); ++f) {
        Face& F = faces[size_t(f)];
        F.corners.resize(size_t(m.faceCount(f)));
        for (int i = 0; i < m.faceCount(f); ++i) {
            const int fv = m.faceOffset(f) + i;
            Corner& c = F.corners[size_t(i)];
            c.vertex = m.faceVertex(f, i);
            c.edge = m.faceEdge(f, i);
            c.data = fv;
            for (int s = 0; s < nUV_; ++s) cornerData[size_t(fv) * size_t(stride()) + size_t(s)] = m.uvId(s, fv);
            for (int s = 0; s < nCol_; ++s)
                cornerData[size_t(fv) * size_t(stride()) + size_t(nUV_ + s)] = m.colorId(s, fv);
            if (m.isNormalLocked(fv)) {
                lockedRow[size_t(fv)] = 1;
                rowNormal[size_t(fv)] = m.faceVertexNormal(fv);
            }
        }
        // Hooked only after all of the face's corners exist, so every EdgeUse names a filled
        // corner.
        hook(f);
    }
    return true;
}

// Returns the first match, so for a face passing through v twice only the earlier corner is found.
int EditMesh::cornerOf(int f, int v) const {
    const auto& C = faces[size_t(f)].corners;
    for (size_t i = 0; i < C.size(); ++i)
        if (C[i].vertex == v) return int(i);
    return -1;
}

int EditMesh::cornerOfEdge(int f, int e) const {
    const auto& C = faces[size_t(f)].corners;
    for (size_t i = 0; i < C.size(); ++i)
        if (C[i].edge == e) return int(i);
    return -1;
}

// Only a's edge list is scanned; an out-of-range b simply matches nothing, and a loop edge is
// found when a == b.
int EditMesh::findEdge(int a, int b) const {
    if (a < 0 || a >= numVertices()) return -1;
    for (int e : vertexEdges_[size_t(a)])
        if (edges[size_t(e)].other(a) == b) return e;
    return -1;
}

// Uses the first corner of f whose outgoing edge is e; false also when f does not use e.
bool EditMesh::forward(int f, int e) const {
    int c = cornerOfEdge(f, e);
    return c >= 0 && corner(f, c).vertex == edges[size_t(e)].v0;
}

// Newell's method: summing these per-edge terms gives a normal that stays well defined for
// non-planar polygons. For the unit square (0,0,0),(1,0,0),(1,1,0),(0,1,0), only the third edge
// adds anything, (0,0,2), which normalises to (0,0,1), following the corner winding.
Vec3 EditMesh::faceNormal(int f) const {
    const auto& C = faces[size_t(f)].corners;
    Vec3 n;
    for (size_t i = 0; i < C.size(); ++i) {
        const Vec3& a = points[size_t(C[i].vertex)];
        const Vec3& b = points[size_t(C[(i + 1) % C.size()].vertex)];
        n += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    return n.normal();
}

int EditMesh::mixRow(int a, int b, double t) {
    // lockedRow has one entry per row, so its size is the index the new row will take.
    const int row = int(lockedRow.size());
    for (int s = 0; s < stride(); ++s) {
        // A slot stays -1 when either side has no id; equal ids are shared rather than copied.
        int ia = cornerValue(a, s), ib = cornerValue(b, s), id = -1;
        if (ia >= 0 && ib >= 0) {
            if (ia == ib) {
                id = ia;
            } else if (s < nUV_) {
                auto& U = us[size_t(s)];
                auto& V = vs[size_t(s)];
                // For example, t = 0.25 with U[ia] = 0.2 and U[ib] = 0.6 appends 0.3 as a new UV
                // at the end of set s.
                U.push_back(float(U[size_t(ia)] + (U[size_t(ib)] - U[size_t(ia)]) * t));
                V.push_back(float(V[size_t(ia)] + (V[size_t(ib)] - V[size_t(ia)]) * t));
                id = int(U.size()) - 1;
            } else {
                auto& C = colors[size_t(s - nUV_)];
                Rgba x = C[size_t(ia)], y = C[size_t(ib)];
                auto mix = [&](float p, float q) { return float(p + (q - p) * t); };
                C.push_back(Rgba{mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)});
                id = int(C.size()) - 1;
            }
        }
        cornerData.push_back(id);
    }
    // The new row is locked only when both sources are; its normal is the normalised linear blend
    // of theirs.
    const bool locked = lockedRow[size_t(a)] && lockedRow[size_t(b)];
    lockedRow.push_back(locked);
    rowNormal.push_back(locked ? (rowNormal[size_t(a)] * (1 - t) + rowNormal[size_t(b)] * t).normal() : Vec3());
    return row;
}

int EditMesh::addVertex(const Vec3& p) {
    points.push_back(p);
    deadVertex.push_back(0);
    vertexEdges_.emplace_back();
    return numVertices() - 1;
}

// Removes every use of e by f, including a second one when f runs along e twice.
void EditMesh::dropUse(int e, int f) {
    auto& U = uses_[size_t(e)];
    U.erase(std::remove_if(U.begin(), U.end(), [&](const EdgeUse& u) { return u.face == f; }), U.end());
}

// EdgeUse stores a corner index, which goes stale as soon as corners are inserted, removed or
// rotated; hence the unhook-edit-hook pairing in every edit.
void EditMesh::unhook(int f) {
    for (const Corner& c : faces[size_t(f)].corners) dropUse(c.edge, f);
}

// Appends at the end, so uses(e) lists faces in the order they were last hooked.
void EditMesh::hook(int f) {
    const auto& C = faces[size_t(f)].corners;
    for (size_t i = 0; i < C.size(); ++i) addUse(C[i].edge, f, int(i));
}

void EditMesh::dropVertexBetween(int v, int far, int keep, int gone) {
    // Assumes keep touches v: when its v0 is not v, its v1 is taken to be v.
    Edge& k = edges[size_t(keep)];
    if (k.v0 == v) k.v0 = far;
    else k.v1 = far;
    edges[size_t(gone)].dead = true;
    // far now reaches v's place through keep, so its list entry for gone is rewritten in place.
    replaceVertexEdge(far, gone, keep);
    vertexEdges_[size_t(v)].clear();
    deadVertex[size_t(v)] = 1;
}

void EditMesh::replaceVertexEdge(int v, int from, int to) {
    for (int& e : vertexEdges_[size_t(v)])
        if (e == from) e = to;
}

int EditMesh::splitEdge(int e, double t) {
    // A copy, because edges.push_back below can reallocate and invalidate a reference.
    const Edge old = edges[size_t(e)];
    const Vec3& a = points[size_t(old.v0)];
    const Vec3& b = points[size_t(old.v1)];
    const int nv = addVertex(a + (b - a) * t);
    const int ne = numEdges();
    // The new edge ne is nv to old.v1; e is cut back to old.v0 to nv on the next line.
    edges.push_back(Edge{nv, old.v1, old.smooth, false});
    uses_.emplace_back();
    edges[size_t(e)].v1 = nv;
    // old.v1 now reaches the middle through ne, so its list swaps e for ne; nv's list holds both
    // halves.
    replaceVertexEdge(old.v1, e, ne);
    vertexEdges_[size_t(nv)] = {e, ne};
    // Copied because unhook and hook rewrite uses_[e] while this loop runs.
    std::vector<EdgeUse> was = uses_[size_t(e)];
    // Along a seam the faces running the edge from its first vertex take
    // their new UVs first, as the application numbers them.
    std::stable_partition(was.begin(), was.end(), [&](const EdgeUse& u) {
        return faces[size_t(u.face)].corners[size_t(u.corner)].vertex == old.v0;
    });
    std::vector<int> done;
    // Faces that agree on the data at both ends share the new corner's data
    // (one new UV where no seam runs along the edge).
    struct Mixed {
        int at0, at1, row;
    };
    std::vector<Mixed> mixed;
    // Two rows count as the same when every slot matches and neither is locked, so locked normals
    // never share a mixed row.
    auto sameRow = [&](int r, int q) {
        for (int s = 0; s < stride(); ++s)
            if (cornerValue(r, s) != cornerValue(q, s)) return false;
        return lockedRow[size_t(r)] == 0 && lockedRow[size_t(q)] == 0;
    };
    // Rows are always passed with the v0 end first, so t is measured from old.v0 for every face.
    // For example, if face A walks v0 to v1 with rows r1 and r2, and face B walks back with r3 at
    // v1 and r4 at v0, B asks mixAt(r4, r3); when those rows hold the same values as r1 and r2, B
    // reuses A's new row.
    auto mixAt = [&](int at0, int at1) {
        for (const Mixed& x : mixed)
            if (sameRow(x.at0, at0) && sameRow(x.at1, at1)) return x.row;
        int row = mixRow(at0, at1, t);
        mixed.push_back(Mixed{at0, at1, row});
        return row;
    };
    for (const EdgeUse& u : was) {
        // A face using e twice appears twice in was; its first visit already handles all of its
        // corners.
        if (std::find(done.begin(), done.end(), u.face) != done.end()) continue;
        done.push_back(u.face);
        unhook(u.face);
        auto& C = faces[size_t(u.face)].corners;
        // Every corner of this face on e (normally one).
        for (size_t i = 0; i < C.size(); ++i) {
            if (C[i].edge != e) continue;
            const Corner here = C[i], there = C[(i + 1) % C.size()];
            Corner mid;
            mid.vertex = nv;
            // A corner leaving old.v0 keeps e, now ending at nv, and the inserted corner carries
            // ne. A corner leaving old.v1 moves onto ne, now ending at nv, and the inserted corner
            // carries e back to v0.
            if (here.vertex == old.v0) {
                mid.edge = ne;
                mid.data = mixAt(here.data, there.data);
            } else {
                C[i].edge = ne;
                mid.edge = e;
                mid.data = mixAt(there.data, here.data);
            }
            C.insert(C.begin() + long(i) + 1, mid);
            // Skips the corner just inserted, whose edge is no longer e.
            ++i;
        }
        hook(u.face);
    }
    return nv;
}

int EditMesh::splitFace(int f, int ia, int ib, bool smooth) {
    auto& C = faces[size_t(f)].corners;
    const int n = int(C.size());
    // For example, n = 5, ia = 1, ib = 3: first takes corners 1,2,3 and second takes 3,4,0,1.
    // Equal or adjacent corners would give a part with fewer than three corners, so they are
    // refused.
    if (ia < 0 || ib < 0 || ia >= n || ib >= n || ia == ib || (ia + 1) % n == ib || (ib + 1) % n == ia) return -1;
    const int va = C[size_t(ia)].vertex, vb = C[size_t(ib)].vertex;
    const int ne = numEdges();
    edges.push_back(Edge{va, vb, smooth, false});
    uses_.emplace_back();
    // The vertex lists are updated directly; the new edge's uses come from hook() below.
    vertexEdges_[size_t(va)].push_back(ne);
    if (vb != va) vertexEdges_[size_t(vb)].push_back(ne);
    unhook(f);
    std::vector<Corner> first, second;
    for (int i = ia;; i = (i + 1) % n) {
        first.push_back(C[size_t(i)]);
        if (i == ib) break;
    }
    for (int i = ib;; i = (i + 1) % n) {
        second.push_back(C[size_t(i)]);
        if (i == ia) break;
    }
    // first's last corner (at vb) now returns to va along ne; second's last corner (at va) now
    // goes to vb along ne.
    first.back().edge = ne;
    second.back().edge = ne;
    // The kept part starts where the face started when that corner is in it.
    auto start = std::find_if(first.begin(), first.end(), [&](const Corner& c) { return c.vertex == C[0].vertex; });
    // With ia = 3, ib = 1, first is 3,4,0,1 and rotates to 0,1,3,4. When ia is 0, first already
    // starts there.
    if (start != first.end() && ia != 0) std::rotate(first.begin(), start, first.end());
    // The appended part starts with the new edge.
    std::rotate(second.begin(), second.end() - 1, second.end());
    C = std::move(first);
    faces.push_back(Face{std::move(second), false});
    const int nf = numFaces() - 1;
    hook(f);
    hook(nf);
    return nf;
}

void EditMesh::turnFace(int f, int i) {
    auto& C = faces[size_t(f)].corners;
    // Zero or an out-of-range i leaves the face as it is.
    if (i <= 0 || i >= int(C.size())) return;
    unhook(f);
    std::rotate(C.begin(), C.begin() + i, C.end());
    hook(f);
}

int EditMesh::dissolveEdge(int e) {
    if (e < 0 || e >= numEdges() || edges[size_t(e)].dead) return -1;
    const auto& U = uses_[size_t(e)];
    // A border edge, a non-manifold edge, or an edge used twice by one face cannot be dissolved.
    if (U.size() != 2 || U[0].face == U[1].face) return -1;
    int f = std::min(U[0].face, U[1].face), g = std::max(U[0].face, U[1].face);
    int cf = cornerOfEdge(f, e), cg = cornerOfEdge(g, e);
    const auto& F = faces[size_t(f)].corners;
    const auto& G = faces[size_t(g)].corners;
    std::vector<Corner> merged;
    const int nf = int(F.size()), ng = int(G.size());
    // f without its corner on e, then g without its corner on e.
    for (int k = 1; k < nf; ++k) merged.push_back(F[size_t((cf + k) % nf)]);
    for (int k = 1; k < ng; ++k) merged.push_back(G[size_t((cg + k) % ng)]);
    // Merging faces that share more than this edge would repeat a vertex.
    for (size_t i = 0; i < merged.size(); ++i)
        for (size_t j = i + 1; j < merged.size(); ++j)
            if (merged[i].vertex == merged[j].vertex) return -1;
    // Checked after the duplicate test; all checks run before unhook, so a refusal changes
    // nothing.
    if (merged.size() < 3) return -1;
    // Keep f's first corner first when it is still there.
    const int first = F[0].vertex;
    auto it = std::find_if(merged.begin(), merged.end(), [&](const Corner& c) { return c.vertex == first; });
    if (it != merged.end()) std::rotate(merged.begin(), it, merged.end());
    unhook(f);
    unhook(g);
    faces[size_t(f)].corners = std::move(merged);
    // g keeps its slot so numbering holds; it is left empty and dead until compact().
    faces[size_t(g)].corners.clear();
    faces[size_t(g)].dead = true;
    hook(f);
    Edge& ed = edges[size_t(e)];
    ed.dead = true;
    auto drop = [&](int v) {
        auto& L = vertexEdges_[size_t(v)];
        L.erase(std::remove(L.begin(), L.end(), e), L.end());
    };
    // ed stays valid here because nothing was appended to edges since it was taken.
    drop(ed.v0);
    drop(ed.v1);
    return f;
}

bool EditMesh::dissolveVertex(int v) {
    if (v < 0 || v >= numVertices() || deadVertex[size_t(v)]) return false;
    const auto& L = vertexEdges_[size_t(v)];
    if (L.size() != 2) return false;
    const int keep = std::min(L[0], L[1]), gone = std::max(L[0], L[1]);
    const int far = edges[size_t(gone)].other(v);
    // When both edges end at the same vertex, joining them would make a loop edge.
    if (far == edges[size_t(keep)].other(v)) return false;
    std::vector<int> fs;
    for (const EdgeUse& u : uses_[size_t(keep)]) fs.push_back(u.face);
    for (const EdgeUse& u : uses_[size_t(gone)]) fs.push_back(u.face);
    std::sort(fs.begin(), fs.end());
    fs.erase(std::unique(fs.begin(), fs.end()), fs.end());
    for (int f : fs) {
        // Removing a corner from a triangle would leave two corners, so any triangle among these
        // faces refuses the whole dissolve.
        if (faceSize(f) <= 3) return false;
        // A face through v twice would keep a corner on the edge that goes.
        int at = 0;
        for (const Corner& c : faces[size_t(f)].corners) at += c.vertex == v;
        if (at != 1) return false;
    }
    // Every check has passed before this point, so a false return always leaves the mesh
    // unchanged.
    for (int f : fs) unhook(f);
    for (int f : fs) {
        auto& C = faces[size_t(f)].corners;
        const int n = int(C.size());
        int i = cornerOf(f, v);
        if (i < 0) continue;
        // The corner before v ran into v along one of the two edges; it now reaches the corner
        // after v along keep, which joins those two vertices once dropVertexBetween has run.
        C[size_t((i + n - 1) % n)].edge = keep;
        C.erase(C.begin() + i);
    }
    dropVertexBetween(v, far, keep, gone);
    for (int f : fs) hook(f);
    return true;
}

bool EditMesh::mergeAroundVertex(int v) {
    if (v < 0 || v >= numVertices() || deadVertex[size_t(v)]) return false;
    const std::vector<int> spokes = vertexEdges_[size_t(v)];
    if (spokes.size() < 3) return false;
    int f0 = -1;
    for (int e : spokes) {
        // Every spoke must have exactly two uses, so any spoke on a border makes the merge refuse.
        if (uses_[size_t(e)].size() != 2) return false;
        for (const EdgeUse& u : uses_[size_t(e)])
            if (f0 < 0 || u.face < f0) f0 = u.face;
    }
    // Round the fan: each face gives its corners but v and the one before
    // v (whose edge runs into v); the face across that edge starts there.
    std::vector<int> fan;
    std::vector<Corner> merged;
    for (int f = f0;;) {
        const int i = cornerOf(f, v);
        if (i < 0 || std::find(fan.begin(), fan.end(), f) != fan.end()) return false;
        fan.push_back(f);
        const int n = faceSize(f);
        // Takes corners i+1 to i+n-2, leaving out v and the corner before it, whose vertex is then
        // contributed by the next face g, which leaves v along that spoke.
        for (int k = 1; k + 1 < n; ++k) merged.push_back(corner(f, (i + k) % n));
        const int in = corner(f, prev(f, i)).edge;
        const auto& U = uses_[size_t(in)];
        // The face across the spoke running into v; this is the next face clockwise or
        // counter-clockwise depending on winding.
        const int g = U[0].face == f ? U[1].face : U[0].face;
        if (g == f) return false;
        if (g == f0) break;
        f = g;
    }
    // A single complete ring visits one face per spoke; anything else means v's faces form more
    // than one fan.
    if (fan.size() != spokes.size() || merged.size() < 3) return false;
    for (size_t i = 0; i < merged.size(); ++i)
        for (size_t j = i + 1; j < merged.size(); ++j)
            if (merged[i].vertex == merged[j].vertex) return false;
    for (int f : fan) unhook(f);
    for (int f : fan)
        if (f != f0) {
            faces[size_t(f)].corners.clear();
            faces[size_t(f)].dead = true;
        }
    faces[size_t(f0)].corners = std::move(merged);
    // Each spoke dies and leaves its outer vertex's list; v's own list is cleared afterwards in a
    // single step.
    for (int e : spokes) {
        edges[size_t(e)].dead = true;
        auto& L = vertexEdges_[size_t(edges[size_t(e)].other(v))];
        L.erase(std::remove(L.begin(), L.end(), e), L.end());
    }
    vertexEdges_[size_t(v)].clear();
    deadVertex[size_t(v)] = 1;
    hook(f0);
    return true;
}

void EditMesh::compact() {
    // Gaps that live faces or edges still reach would be renumbered to
    // nothing; they stay for build() to refuse by name.
    if (!gone().empty()) return;
    // Old index to new index; for example, five points with point 2 dead give vmap {0,1,-1,2,3}.
    std::vector<int> vmap(points.size(), -1), emap(edges.size(), -1);
    std::vector<Vec3> P;
    std::vector<Edge> E;
    std::vector<Face> F;
    for (size_t v = 0; v < points.size(); ++v)
        if (!deadVertex[v]) {
            vmap[v] = int(P.size());
            P.push_back(points[v]);
        }
    for (size_t e = 0; e < edges.size(); ++e)
        if (!edges[e].dead) {
            emap[e] = int(E.size());
            Edge ed = edges[e];
            ed.v0 = vmap[size_t(ed.v0)];
            ed.v1 = vmap[size_t(ed.v1)];
            E.push_back(ed);
        }
    for (Face& f : faces)
        if (!f.dead) {
            for (Corner& c : f.corners) {
                c.vertex = vmap[size_t(c.vertex)];
                c.edge = emap[size_t(c.edge)];
            }
            // Rows in cornerData are not compacted: corner data indices stay as they are, and
            // appended rows remain.
            F.push_back(std::move(f));
        }
    points = std::move(P);
    edges = std::move(E);
    faces = std::move(F);
    deadVertex.assign(points.size(), 0);
    // The edge and vertex indexes are rebuilt to match the new numbers.
    relink();
}

void EditMesh::relink() {
    // Points appended directly by a node get a live flag here.
    deadVertex.resize(points.size(), 0);
    uses_.assign(edges.size(), {});
    vertexEdges_.assign(points.size(), {});
    for (size_t e = 0; e < edges.size(); ++e) {
        // Dead edges and dead faces stay out of both indexes.
        if (edges[e].dead) continue;
        vertexEdges_[size_t(edges[e].v0)].push_back(int(e));
        if (edges[e].v1 != edges[e].v0) vertexEdges_[size_t(edges[e].v1)].push_back(int(e));
    }
    for (int f = 0; f < numFaces(); ++f)
        if (!faces[size_t(f)].dead) hook(f);
}

std::string EditMesh::gone() const {
    auto vertexGone = [&](int v) {
        // Out-of-range indices count as gone as well as ones marked dead.
        return v < 0 || v >= numVertices() || (size_t(v) < deadVertex.size() && deadVertex[size_t(v)]);
    };
    for (size_t e = 0; e < edges.size(); ++e)
        if (!edges[e].dead && (vertexGone(edges[e].v0) || vertexGone(edges[e].v1)))
            return "edge " + std::to_string(e) + " ends at a vertex that is gone";
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].dead) continue;
        // A corner's data row must also exist; lockedRow has one entry per row.
        for (const Corner& c : faces[f].corners)
            if (c.edge < 0 || c.edge >= numEdges() || edges[size_t(c.edge)].dead || vertexGone(c.vertex) || c.data < 0 ||
                size_t(c.data) >= lockedRow.size())
                return "face " + std::to_string(f) + " runs through a vertex or along an edge that is gone";
    }
    return {};
}

bool EditMesh::build(Mesh& out, std::string* err) const {
    // Edge problems are reported before face problems; only the first one found is named.
    if (std::string why = gone(); !why.empty()) {
        if (err) *err = why;
        return false;
    }
    bool gaps = std::find(deadVertex.begin(), deadVertex.end(), 1) != deadVertex.end() ||
                std::any_of(edges.begin(), edges.end(), [](const Edge& e) { return e.dead; }) ||
                std::any_of(faces.begin(), faces.end(), [](const Face& f) { return f.dead; });
    // gone() was empty, so compact() on the copy cannot return early, and the copy's build has no
    // gaps, so the recursion stops after one level.
    if (gaps) {
        EditMesh c = *this;
        c.compact();
        return c.build(out, err);
    }
    out = Mesh();
    out.setNormalMethod(method_);
    std::vector<Vec3f> pts;
    pts.reserve(points.size());
    for (const Vec3& p : points) pts.emplace_back(p);
    out.setPointList(std::move(pts));
    std::vector<MeshEdge> E;
    E.reserve(edges.size());
    for (const Edge& e : edges) E.push_back(MeshEdge{e.v0, e.v1, e.smooth});
    // Failure leaves out partly built, with err set by setEdgeList.
    if (!out.setEdgeList(std::move(E), err)) return false;
    size_t fvs = 0;
    for (const Face& f : faces) fvs += f.corners.size();
    out.reserveFaces(faces.size(), fvs);
    std::vector<int> refs;
    for (size_t f = 0; f < faces.size(); ++f) {
        refs.clear();
        for (const Corner& c : faces[f].corners) {
            // ~e (that is, -e-1) marks an edge walked from v1 to v0; for example, edge 4 walked
            // backwards is written as -5.
            refs.push_back(edges[size_t(c.edge)].v0 == c.vertex ? c.edge : ~c.edge);
        }
        if (!out.addFaceFromEdges(refs, err)) {
            if (err) *err = "face " + std::to_string(f) + ": " + *err;
            return false;
        }
    }
    for (int s = 0; s < nUV_; ++s) {
        // Set 0 is written to without being created, only renamed; the other sets are created in
        // order, and their returned indices are used.
        int os = s == 0 ? 0 : out.createUVSet(uvNames_[size_t(s)]);
        if (s == 0) out.renameUVSet(0, uvNames_[0]);
        out.setUVs(os, us[size_t(s)], vs[size_t(s)]);
    }
    for (int s = 0; s < nCol_; ++s) {
        int cs = out.createColorSet(colNames_[size_t(s)]);
        out.setColorRepresentation(cs, colRep_[size_t(s)]);
        out.setColors(cs, colors[size_t(s)]);
    }
    std::vector<int> ids;
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto& C = faces[f].corners;
        // out numbers face-vertices face by face in corner order, so corner i of face f is
        // face-vertex off + i.
        const int off = out.faceOffset(int(f));
        for (size_t i = 0; i < C.size(); ++i) {
            for (int s = 0; s < nUV_; ++s) {
                int id = cornerValue(C[i].data, s);
                // A -1 UV id leaves that corner without a UV in set s.
                if (id >= 0) out.setCornerUV(s, off + int(i), id);
            }
            // Only locked rows set a normal; the rest are left to the normal method.
            if (lockedRow[size_t(C[i].data)]) out.setFaceVertexNormal(off + int(i), rowNormal[size_t(C[i].data)]);
        }
        for (int s = 0; s < nCol_; ++s) {
            ids.clear();
            // Colour ids, including -1, go in per face and in corner order.
            for (const Corner& c : C) ids.push_back(cornerValue(c.data, nUV_ + s));
            if (!out.setFaceColorIds(s, int(f), ids, err)) return false;
        }
    }
    if (nUV_ > 0) out.setCurrentUVSet(currentUV_);
    // A loaded mesh with no current colour set (-1) leaves out's current colour set as it is.
    if (nCol_ > 0 && currentCol_ >= 0) out.setCurrentColorSet(currentCol_);
    out.componentTags() = tags_;
    return true;
}

}  // namespace host::scene::topo
