// polySplitVert and polySplitEdge: faces that met at the chosen vertices or
// along the chosen edges come apart.
//
// Around a vertex, faces stay together when an edge that is not cut joins
// them; each such group of faces gets its own vertex. The group holding the
// lowest-numbered face keeps the vertex's number, the others get new
// vertices at the same place, appended vertex by vertex in ascending order
// and, around one vertex, group by group in the order of their lowest face.
// An edge whose faces now see different ends keeps its number for its
// lowest-numbered face; copies for the other faces are appended in edge
// order.
#include "scene/poly/modelling/modelling.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace host::scene {

using namespace histeval;
using topo::EditMesh;

namespace {

// cut[e]: faces on edge e no longer join through it; at[v]: vertex v may
// come apart.
void separate(EditMesh& em, const std::vector<char>& cut, const std::vector<char>& at) {
    const int nv = em.numVertices();
    // Corners at each vertex that may come apart, in face order.
    std::vector<std::vector<std::pair<int, int>>> corners(static_cast<size_t>(nv));
    for (int f = 0; f < em.numFaces(); ++f)
        for (int i = 0; i < em.faceSize(f); ++i) {
            int v = em.corner(f, i).vertex;
            if (at[size_t(v)]) corners[size_t(v)].emplace_back(f, i);
        }
    std::vector<std::vector<int>> newVertex(size_t(em.numFaces()));
    for (int f = 0; f < em.numFaces(); ++f) newVertex[size_t(f)].assign(size_t(em.faceSize(f)), -1);
    for (int v = 0; v < nv; ++v) {
        const auto& C = corners[size_t(v)];
        if (C.size() < 2) continue;
        std::vector<int> parent(C.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](int k) {
            while (parent[size_t(k)] != k) k = parent[size_t(k)] = parent[size_t(parent[size_t(k)])];
            return k;
        };
        // Corners joined by an uncut edge at v that both their faces use.
        std::map<int, int> byEdge;  // edge -> a corner using it
        for (size_t k = 0; k < C.size(); ++k) {
            auto [f, i] = C[k];
            for (int e : {em.corner(f, i).edge, em.corner(f, em.prev(f, i)).edge}) {
                if (cut[size_t(e)]) continue;
                auto [it, fresh] = byEdge.emplace(e, int(k));
                if (!fresh) {
                    int a = root(it->second), b = root(int(k));
                    if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
                }
            }
        }
        // Groups in the order of their lowest face: corners come in face order.
        std::map<int, int> groupVertex;
        for (size_t k = 0; k < C.size(); ++k) {
            int r = root(int(k));
            auto it = groupVertex.find(r);
            if (it == groupVertex.end())
                it = groupVertex.emplace(r, groupVertex.empty() ? v : em.addVertex(em.points[size_t(v)])).first;
            newVertex[size_t(C[k].first)][size_t(C[k].second)] = it->second;
        }
    }
    // Corners take their vertices.
    std::vector<int> origin(size_t(em.numVertices()));
    std::iota(origin.begin(), origin.begin() + nv, 0);
    for (int f = 0; f < em.numFaces(); ++f)
        for (int i = 0; i < em.faceSize(f); ++i) {
            auto& c = em.faces[size_t(f)].corners[size_t(i)];
            int x = newVertex[size_t(f)][size_t(i)];
            if (x >= 0) {
                origin[size_t(x)] = c.vertex;
                c.vertex = x;
            }
        }
    // Edge numbers: the lowest face on an edge keeps it; faces seeing other
    // ends get copies. Copies run the way their edge ran.
    using Ends = std::pair<int, int>;
    auto endsOf = [&](int f, int i) {
        int a = em.corner(f, i).vertex, b = em.corner(f, em.next(f, i)).vertex;
        return Ends(std::min(a, b), std::max(a, b));
    };
    auto oriented = [&](const topo::Edge& src, Ends k) {
        topo::Edge e = src;
        bool firstIsV0 = origin[size_t(k.first)] == src.v0;
        e.v0 = firstIsV0 ? k.first : k.second;
        e.v1 = firstIsV0 ? k.second : k.first;
        return e;
    };
    const int ne = em.numEdges();
    std::vector<Ends> kept(size_t(ne), {-1, -1});
    std::vector<std::vector<std::pair<int, int>>> extra(static_cast<size_t>(ne));  // per edge: corners needing a copy
    for (int f = 0; f < em.numFaces(); ++f)
        for (int i = 0; i < em.faceSize(f); ++i) {
            int e = em.corner(f, i).edge;
            Ends k = endsOf(f, i);
            if (kept[size_t(e)].first < 0) kept[size_t(e)] = k;
            else if (kept[size_t(e)] != k) extra[size_t(e)].emplace_back(f, i);
        }
    std::map<Ends, int> made;
    for (int e = 0; e < ne; ++e) {
        if (kept[size_t(e)].first < 0) continue;
        const topo::Edge src = em.edges[size_t(e)];
        em.edges[size_t(e)] = oriented(src, kept[size_t(e)]);
        for (auto [f, i] : extra[size_t(e)]) {
            Ends k = endsOf(f, i);
            auto it = made.find(k);
            if (it == made.end()) {
                em.edges.push_back(oriented(src, k));
                it = made.emplace(k, em.numEdges() - 1).first;
            }
            em.faces[size_t(f)].corners[size_t(i)].edge = it->second;
        }
    }
    em.relink();
}

bool splitVertices(Node& n, EditMesh& em, std::string&) {
    std::vector<int> vs = modelling::listedOrWarn(n, "vtx", em.numVertices());
    std::vector<char> cut(size_t(em.numEdges()), 0), at(size_t(em.numVertices()), 0);
    for (int v : vs) {
        at[size_t(v)] = 1;
        for (int e : em.vertexEdges(v)) cut[size_t(e)] = 1;
    }
    separate(em, cut, at);
    return true;
}

bool splitEdges(Node& n, EditMesh& em, std::string&) {
    std::vector<int> es = modelling::listedOrWarn(n, "e", em.numEdges());
    std::vector<char> cut(size_t(em.numEdges()), 0), at(size_t(em.numVertices()), 0);
    for (int e : es) {
        cut[size_t(e)] = 1;
        at[size_t(em.edges[size_t(e)].v0)] = at[size_t(em.edges[size_t(e)].v1)] = 1;
    }
    separate(em, cut, at);
    return true;
}

}  // namespace

void installSplitComponentTypes(Scene& s) {
    type(s, "polySplitVert", "polyModifier", MFn::kPolySplitVert, 0x50535654,
         [](Node& n, const Plug& p) {
             return modelling::edit(n, p, [&](EditMesh& em, std::string& e) { return splitVertices(n, em, e); });
         },
         {makeMatrix("inputMatrix", "ix"), boolean("worldSpace", "ws", true)});
    type(s, "polySplitEdge", "polyModifier", MFn::kPolySplitEdge, 0x50534547,
         [](Node& n, const Plug& p) {
             return modelling::edit(n, p, [&](EditMesh& em, std::string& e) { return splitEdges(n, em, e); });
         },
         {makeMatrix("inputMatrix", "ix"), boolean("worldSpace", "ws", true),
          makeEnum("operation", "op", {{"Split All", 0}, {"Split Edges With Non Manifold Vertices", 1}}, 0)});
}

}  // namespace host::scene
