// deleteComponent: the faces, edges and vertices its list names go from
// the mesh, the rest keeping its order.
#include "scene/poly/poly_eval.h"
#include "scene/poly/topology.h"

#include <algorithm>
#include <map>

namespace host::scene {

using namespace polyeval;

namespace {

// Deleting edges: an edge between two faces goes and the faces become one
// (the first one's corners from the edge's end round to its start, then the
// second's); a border edge takes its face with it, since the face cannot
// stay open. Vertices and edges nothing uses any more go too.
bool deleteEdges(const Mesh& m, const std::vector<int>& doomed, Mesh& out, std::string* warning, std::string* err) {
    // Outlines are rings of corners and every edge knows its corners, so
    // that joining two faces splices two rings in constant time however long
    // the joined faces grow: linear in the mesh where neighbours agree about
    // their winding, as they do in any mesh the application makes. Where
    // they disagree the second face's ring is turned round first, which
    // costs its length; a chain of such joins onto one growing face costs
    // up to the square of its length. A corner's face is the face it
    // started in followed up through the joins.
    const int nf = m.numFaces();
    const size_t faceCount = size_t(nf), edgeCount = size_t(m.numEdges());
    auto edgeOf = [](int r) { return r < 0 ? ~r : r; };
    std::vector<CornerRef> corner;
    std::vector<int> next, prev, owner, start(faceCount);
    std::vector<char> gone;
    std::vector<std::vector<std::vector<CornerRef>>> holes(faceCount);
    std::vector<std::vector<int>> onEdge(edgeCount), holeOn(edgeCount);
    for (int f = 0; f < nf; ++f) {
        FaceLoops loops = loopsOf(m, f);
        const int first = int(corner.size()), n = int(loops[0].size());
        start[size_t(f)] = first;
        for (int i = 0; i < n; ++i) {
            onEdge[size_t(edgeOf(loops[0][size_t(i)].edgeRef))].push_back(first + i);
            corner.push_back(loops[0][size_t(i)]);
            next.push_back(first + (i + 1) % n);
            prev.push_back(first + (i + n - 1) % n);
            owner.push_back(f);
        }
        for (size_t l = 1; l < loops.size(); ++l) {
            for (const CornerRef& c : loops[l]) holeOn[size_t(edgeOf(c.edgeRef))].push_back(f);
            holes[size_t(f)].push_back(std::move(loops[l]));
        }
    }
    gone.assign(corner.size(), 0);
    std::vector<int> up(faceCount);
    for (int f = 0; f < nf; ++f) up[size_t(f)] = f;
    auto faceOf = [&](int f) {
        while (up[size_t(f)] != f) f = up[size_t(f)] = up[size_t(up[size_t(f)])];
        return f;
    };
    std::vector<char> alive(faceCount, 1);
    for (int e : doomed) {
        if (e < 0 || e >= m.numEdges()) continue;
        std::vector<std::pair<int, int>> uses;  // (face, corner) on the outline
        bool inHole = false;
        for (int f : holeOn[size_t(e)]) inHole = inHole || alive[size_t(faceOf(f))];
        for (int c : onEdge[size_t(e)]) {
            const int f = faceOf(owner[size_t(c)]);
            if (!gone[size_t(c)] && alive[size_t(f)]) uses.emplace_back(f, c);
        }
        std::stable_sort(uses.begin(), uses.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        if (inHole || uses.size() > 2 || (uses.size() == 2 && uses[0].first == uses[1].first)) {
            if (warning && warning->empty())
                *warning = "edge " + std::to_string(e) + (inHole ? " bounds a hole" : " is not between two faces") +
                           " and is kept";
            continue;
        }
        if (uses.size() == 1) {
            alive[size_t(uses[0].first)] = 0;
            continue;
        }
        if (uses.empty()) continue;
        auto [fa, ca] = uses[0];
        auto [fb, cb] = uses[1];
        if ((corner[size_t(ca)].edgeRef < 0) == (corner[size_t(cb)].edgeRef < 0)) {
            // The faces disagree about their winding: the second one's ring
            // turns round, each corner now leaving along the edge that came
            // into it, turned round, with the data of the corner after it.
            std::vector<int> ring;
            for (int c = cb;;) {
                ring.push_back(c);
                c = prev[size_t(c)];
                if (c == cb) break;
            }
            const size_t n = ring.size();
            std::vector<CornerRef> was(n);
            for (size_t k = 0; k < n; ++k) was[k] = corner[size_t(ring[k])];
            for (size_t k = 0; k < n; ++k) {
                const int c = ring[k];
                corner[size_t(c)] = {~was[k].edgeRef, was[(k + n - 1) % n].faceVertex};
                next[size_t(c)] = ring[(k + 1) % n];
                prev[size_t(c)] = ring[(k + n - 1) % n];
            }
        }
        // The first face's corners after the edge round to it, then the
        // second's likewise.
        const int a1 = next[size_t(ca)], an = prev[size_t(ca)], b1 = next[size_t(cb)], bn = prev[size_t(cb)];
        next[size_t(an)] = b1, prev[size_t(b1)] = an;
        next[size_t(bn)] = a1, prev[size_t(a1)] = bn;
        gone[size_t(ca)] = gone[size_t(cb)] = 1;
        start[size_t(fa)] = a1;
        for (auto& h : holes[size_t(fb)]) holes[size_t(fa)].push_back(std::move(h));
        holes[size_t(fb)].clear();
        up[size_t(fb)] = fa;
        alive[size_t(fb)] = 0;
    }
    std::vector<FaceLoops> kept;
    for (int f = 0; f < nf; ++f) {
        if (!alive[size_t(f)]) continue;
        FaceLoops loops(1);
        for (int c = start[size_t(f)];;) {
            loops[0].push_back(corner[size_t(c)]);
            c = next[size_t(c)];
            if (c == start[size_t(f)]) break;
        }
        for (auto& h : holes[size_t(f)]) loops.push_back(std::move(h));
        kept.push_back(std::move(loops));
    }
    return rebuildFaces(m, kept, out, err);
}

// Edges and vertices deleted as the modelling application does it, when
// they all lie inside the mesh: an edge joins its two faces, its ends
// staying even when left between two edges (cleaning those is
// polyDelEdge's job); where the two faces also share the next edge through
// an end that only those two edges use, that end goes and the faces join
// along both. A vertex of two edges dissolves into one edge, one of more
// takes its edges with it and the faces round it become one. Vertices left
// without edges go; the rest is renumbered in order. False (nothing made)
// when some component is not like that.
bool deleteInside(const Mesh& m, const ComponentListData& list, Mesh& out, std::string* err) {
    topo::EditMesh em;
    std::string loadErr;
    if (!em.load(m, &loadErr)) return false;
    auto drop = [&](int e) {
        if (em.dissolveEdge(e) >= 0) return true;
        const topo::Edge ed = em.edges[size_t(e)];
        for (int v : {ed.v0, ed.v1}) {
            if (em.vertexEdges(v).size() != 2) continue;
            const int other = em.vertexEdges(v)[0] == e ? em.vertexEdges(v)[1] : em.vertexEdges(v)[0];
            if (!em.dissolveVertex(v)) continue;
            return em.dissolveEdge(std::min(e, other)) >= 0;
        }
        return false;
    };
    std::vector<int> ends;
    for (int e : list.indices("e", m.numEdges())) {
        if (e >= em.numEdges() || em.edges[size_t(e)].dead) continue;
        ends.push_back(em.edges[size_t(e)].v0);
        ends.push_back(em.edges[size_t(e)].v1);
        if (!drop(e)) return false;
    }
    for (int v : list.indices("vtx", m.numVertices())) {
        if (v >= em.numVertices() || em.deadVertex[size_t(v)]) continue;
        if (!em.dissolveVertex(v) && !em.mergeAroundVertex(v)) return false;
    }
    for (int v : ends)
        if (em.vertexEdges(v).empty()) em.deadVertex[size_t(v)] = 1;
    em.compact();
    return em.build(out, err);
}

}  // namespace

// deleteComponent: faces go with what only they used. Edges and vertices
// inside the mesh go as deleteInside says; otherwise a vertex takes every
// face around it and a border edge its face.
MStatus computeDeleteComponent(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.attr() != og.attr()) return MStatus::kSuccess;
    Value in = s.get(n.plug("inputGeometry"));
    MeshDataPtr src = meshOf(in);
    auto list = std::dynamic_pointer_cast<ComponentListData>(s.getData(n.plug("deleteComponents")));
    if (!src || !list || list->items.empty()) {
        s.setComputed(og, in);  // other geometry kinds and empty lists pass through
        return MStatus::kSuccess;
    }
    for (const std::string& item : list->items)
        if (item.rfind("f[", 0) != 0 && item.rfind("vtx[", 0) != 0 && item.rfind("e[", 0) != 0) {
            warnOnce(n, n.name + ": deleting " + item + " (not faces, edges or vertices) is not evaluated");
            s.setComputed(og, Value());
            return MStatus::kSuccess;
        }
    const Mesh& m = src->mesh;
    const std::vector<int> faces = list->indices("f", m.numFaces());
    if (faces.empty()) {
        Mesh out;
        std::string err;
        if (deleteInside(m, *list, out, &err)) {
            s.setComputed(og, meshValue(std::move(out)));
            return MStatus::kSuccess;
        }
        if (!err.empty()) {
            warnOnce(n, n.name + ": " + err);
            s.setComputed(og, Value());
            return MStatus::kSuccess;
        }
    }
    std::vector<char> keep(size_t(m.numFaces()), 1);
    for (int f : faces)
        if (f < m.numFaces()) keep[size_t(f)] = 0;
    for (int v : list->indices("vtx", m.numVertices()))
        if (v < m.numVertices())
            for (int f : m.vertexFaces(v)) keep[size_t(f)] = 0;
    Mesh out;
    std::string err;
    bool ok = keepFaces(m, keep, out, &err);
    std::vector<int> edges = list->indices("e", m.numEdges());
    if (ok && !edges.empty()) {
        // Edge numbers name the input's edges: map them onto what the face deletion kept.
        std::vector<int> renumbered;
        std::map<std::pair<int, int>, int> index;
        for (int e = 0; e < out.numEdges(); ++e) index[{out.edge(e).v0, out.edge(e).v1}] = e;
        Mesh kept = out;
        std::string warning;
        // Faces were only removed, so an edge that survived joins the same
        // two vertices, renumbered in the kept vertex order.
        std::vector<int> oldToNew(size_t(m.numVertices()), -1);
        {
            std::vector<char> used(size_t(m.numVertices()), 0);
            for (int f = 0; f < m.numFaces(); ++f)
                if (keep[size_t(f)])
                    for (int i = 0; i < m.faceCount(f); ++i) used[size_t(m.faceVertex(f, i))] = 1;
            int k = 0;
            for (int v = 0; v < m.numVertices(); ++v)
                if (used[size_t(v)]) oldToNew[size_t(v)] = k++;
        }
        for (int e : edges) {
            if (e >= m.numEdges()) continue;
            int a = oldToNew[size_t(m.edge(e).v0)], b = oldToNew[size_t(m.edge(e).v1)];
            if (a < 0 || b < 0) continue;
            auto it = index.find({a, b});
            if (it != index.end()) renumbered.push_back(it->second);
        }
        ok = deleteEdges(kept, renumbered, out, &warning, &err);
        if (ok && !warning.empty()) warnOnce(n, n.name + ": " + warning);
    }
    if (!ok) {
        warnOnce(n, n.name + ": " + err);
        s.setComputed(og, Value());
        return MStatus::kSuccess;
    }
    s.setComputed(og, meshValue(std::move(out)));
    return MStatus::kSuccess;
}

}  // namespace host::scene
