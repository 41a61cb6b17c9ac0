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
    std::vector<FaceLoops> faces;
    for (int f = 0; f < m.numFaces(); ++f) faces.push_back(loopsOf(m, f));
    std::vector<char> alive(faces.size(), 1);
    auto edgeOf = [](int r) { return r < 0 ? ~r : r; };
    for (int e : doomed) {
        if (e < 0 || e >= m.numEdges()) continue;
        // Where the edge is now (earlier merges move corners between faces).
        std::vector<std::pair<size_t, size_t>> uses;  // (face, corner) on the outline
        bool inHole = false;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (!alive[f]) continue;
            for (size_t l = 0; l < faces[f].size(); ++l)
                for (size_t i = 0; i < faces[f][l].size(); ++i)
                    if (edgeOf(faces[f][l][i].edgeRef) == e) {
                        if (l == 0) uses.emplace_back(f, i);
                        else inHole = true;
                    }
        }
        if (inHole || uses.size() > 2 || (uses.size() == 2 && uses[0].first == uses[1].first)) {
            if (warning && warning->empty())
                *warning = "edge " + std::to_string(e) + (inHole ? " bounds a hole" : " is not between two faces") +
                           " and is kept";
            continue;
        }
        if (uses.size() == 1) {
            alive[uses[0].first] = 0;
            continue;
        }
        if (uses.empty()) continue;
        auto [fa, ia] = uses[0];
        auto [fb, ib] = uses[1];
        const auto& a = faces[fa][0];
        auto b = faces[fb][0];
        bool sameWay = (a[ia].edgeRef < 0) == (b[ib].edgeRef < 0);
        if (sameWay) {
            // The faces disagree about their winding: walk the second one backwards.
            std::vector<CornerRef> rev;
            const size_t n = b.size();
            for (size_t k = 0; k < n; ++k) {
                // Reversed, the corner at old corner j+1 leaves along old ref j turned round.
                size_t j = (n + ib - k) % n;  // old ref index, walking back from the doomed edge
                rev.push_back({~b[j].edgeRef, b[(j + 1) % n].faceVertex});
            }
            b = rev;
            ib = 0;
        }
        std::vector<CornerRef> merged;
        for (size_t k = 1; k < a.size(); ++k) merged.push_back(a[(ia + k) % a.size()]);
        for (size_t k = 1; k < b.size(); ++k) merged.push_back(b[(ib + k) % b.size()]);
        faces[fa][0] = std::move(merged);
        for (size_t l = 1; l < faces[fb].size(); ++l) faces[fa].push_back(faces[fb][l]);
        alive[fb] = 0;
    }
    std::vector<FaceLoops> kept;
    for (size_t f = 0; f < faces.size(); ++f)
        if (alive[f]) kept.push_back(std::move(faces[f]));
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
