// Many edges or vertices dissolved at once, with exactly the mesh that
// dissolving them one by one in the order given would leave
// (dissolveEdge, dissolveVertex), in time linear in the mesh. One at a time,
// a face that keeps growing (a strip of faces joined edge after edge) is
// copied and searched again at every step, and the time grows with the
// square of its length or worse.
#include "scene/poly/topology.h"

#include <algorithm>

namespace host::scene::topo {

namespace {

// Faces joined so far: a union-find whose root holds the group's vertices
// (the shorter list moves into the longer one), its corner count and its
// lowest face number, which is the face the group is.
struct FaceGroups {
    std::vector<int> root, low, corners;
    std::vector<std::vector<int>> vertices;
    std::vector<char> repeats, joined;

    int find(int f) {
        while (root[size_t(f)] != f) {
            root[size_t(f)] = root[size_t(root[size_t(f)])];
            f = root[size_t(f)];
        }
        return f;
    }
};

}  // namespace

std::vector<int> EditMesh::dissolveEdges(const std::vector<int>& es) {
    std::vector<int> kept(es.size(), -1);
    const size_t nf = faces.size();
    FaceGroups g;
    g.root.resize(nf);
    g.low.resize(nf);
    g.corners.resize(nf);
    g.vertices.resize(nf);
    g.repeats.assign(nf, 0);
    g.joined.assign(nf, 0);
    std::vector<int> stamp(points.size(), -1);
    for (size_t f = 0; f < nf; ++f) {
        g.root[f] = g.low[f] = int(f);
        g.corners[f] = faceSize(int(f));
        for (const Corner& c : faces[f].corners) {
            if (stamp[size_t(c.vertex)] == int(f)) g.repeats[f] = 1;
            stamp[size_t(c.vertex)] = int(f);
            g.vertices[f].push_back(c.vertex);
        }
    }
    // Whether vertex w is on a face of group r: every face at w uses one of
    // w's edges, and those are all still live while planning.
    auto onGroup = [&](int w, int r) {
        for (int e : vertexEdges_[size_t(w)])
            for (const EdgeUse& u : uses_[size_t(e)])
                if (g.find(u.face) == r) return true;
        return false;
    };
    std::vector<char> gone(edges.size(), 0);
    for (size_t k = 0; k < es.size(); ++k) {
        const int e = es[k];
        if (e < 0 || e >= numEdges() || edges[size_t(e)].dead || gone[size_t(e)]) continue;
        const auto& U = uses_[size_t(e)];
        if (U.size() != 2) continue;
        const int a = g.find(U[0].face), b = g.find(U[1].face);
        if (a == b || g.repeats[size_t(a)] || g.repeats[size_t(b)]) continue;
        // Faces running along e the same way would repeat its far end.
        if (corner(U[0].face, U[0].corner).vertex == corner(U[1].face, U[1].corner).vertex) continue;
        if (g.corners[size_t(a)] + g.corners[size_t(b)] - 2 < 3) continue;
        // The joined face would repeat any other vertex the two share.
        const int small = g.vertices[size_t(a)].size() <= g.vertices[size_t(b)].size() ? a : b;
        const int large = small == a ? b : a;
        const Edge& ed = edges[size_t(e)];
        bool shared = false;
        for (int w : g.vertices[size_t(small)])
            if (w != ed.v0 && w != ed.v1 && onGroup(w, large)) {
                shared = true;
                break;
            }
        if (shared) continue;
        auto& into = g.vertices[size_t(large)];
        into.insert(into.end(), g.vertices[size_t(small)].begin(), g.vertices[size_t(small)].end());
        std::vector<int>().swap(g.vertices[size_t(small)]);
        g.root[size_t(small)] = large;
        g.corners[size_t(large)] += g.corners[size_t(small)] - 2;
        g.low[size_t(large)] = std::min(g.low[size_t(a)], g.low[size_t(b)]);
        g.joined[size_t(large)] = 1;
        gone[size_t(e)] = 1;
        kept[k] = g.low[size_t(large)];
    }

    // Each joined group's face: the corners not leaving along a dissolved
    // edge, walked round its border from the vertex its lowest face started
    // with (dissolveEdge keeps the kept face's first vertex first).
    struct At {
        int f, i;
        bool operator==(const At& o) const { return f == o.f && i == o.i; }
    };
    auto live = [&](At at) {
        // Round the vertex past dissolved edges: across each one, the
        // corner after it in the face beyond starts at the same vertex.
        for (size_t guard = 0; guard <= edges.size(); ++guard) {
            const int e = corner(at.f, at.i).edge;
            if (!gone[size_t(e)]) return at;
            const auto& U = uses_[size_t(e)];
            const EdgeUse& o = U[0].face == at.f && U[0].corner == at.i ? U[1] : U[0];
            at = At{o.face, next(o.face, o.corner)};
        }
        return At{-1, -1};
    };
    std::vector<std::pair<int, std::vector<Corner>>> joinedFaces;
    for (size_t r = 0; r < nf; ++r) {
        if (!g.joined[r] || g.root[r] != int(r)) continue;
        const int n = g.corners[r];
        std::vector<Corner> loop;
        loop.reserve(size_t(n));
        const At start = live(At{g.low[r], 0});
        At at = start;
        while (at.f >= 0 && int(loop.size()) < n) {
            loop.push_back(corner(at.f, at.i));
            at = live(At{at.f, next(at.f, at.i)});
            if (at == start) break;
        }
        if (!(at == start) || int(loop.size()) != n) {
            // Not a plain border (cannot happen for what the checks above
            // let through): take the edges one at a time instead.
            std::vector<int> one(es.size(), -1);
            for (size_t k = 0; k < es.size(); ++k) one[k] = dissolveEdge(es[k]);
            return one;
        }
        joinedFaces.emplace_back(g.low[r], std::move(loop));
    }

    for (size_t f = 0; f < nf; ++f)
        if (g.joined[size_t(g.find(int(f)))]) unhook(int(f));
    for (size_t f = 0; f < nf; ++f)
        if (g.joined[size_t(g.find(int(f)))] && g.low[size_t(g.find(int(f)))] != int(f)) {
            faces[f].corners.clear();
            faces[f].dead = true;
        }
    for (auto& [f, loop] : joinedFaces) {
        faces[size_t(f)].corners = std::move(loop);
        hook(f);
    }
    for (size_t e = 0; e < edges.size(); ++e) {
        if (!gone[e]) continue;
        edges[e].dead = true;
        for (int v : {edges[e].v0, edges[e].v1}) {
            auto& L = vertexEdges_[size_t(v)];
            L.erase(std::remove(L.begin(), L.end(), int(e)), L.end());
        }
    }
    return kept;
}

void EditMesh::dissolveVertices(const std::vector<int>& vs) {
    // A face naming a vertex twice loses one corner per dissolve: the
    // bookkeeping below assumes one, so such meshes go one at a time.
    std::vector<int> stamp(points.size(), -1);
    for (size_t f = 0; f < faces.size(); ++f)
        for (const Corner& c : faces[f].corners) {
            if (stamp[size_t(c.vertex)] == int(f)) {
                for (int v : vs) dissolveVertex(v);
                return;
            }
            stamp[size_t(c.vertex)] = int(f);
        }
    // Faces keep their corners until the end; their sizes, the edges, and
    // which faces use which edge follow each dissolve at once.
    std::vector<int> size(faces.size()), when(points.size(), -1), keepOf(points.size(), -1);
    for (size_t f = 0; f < faces.size(); ++f) size[f] = faceSize(int(f));
    std::vector<char> touched(faces.size(), 0);
    std::vector<int> fs;
    int t = 0;
    for (int v : vs) {
        if (v < 0 || v >= numVertices() || deadVertex[size_t(v)]) continue;
        const auto& L = vertexEdges_[size_t(v)];
        if (L.size() != 2) continue;
        const int keep = std::min(L[0], L[1]), gone = std::max(L[0], L[1]);
        const int far = edges[size_t(gone)].other(v);
        if (far == edges[size_t(keep)].other(v)) continue;
        fs.clear();
        for (const EdgeUse& u : uses_[size_t(keep)]) fs.push_back(u.face);
        for (const EdgeUse& u : uses_[size_t(gone)]) fs.push_back(u.face);
        std::sort(fs.begin(), fs.end());
        fs.erase(std::unique(fs.begin(), fs.end()), fs.end());
        if (std::any_of(fs.begin(), fs.end(), [&](int f) { return size[size_t(f)] <= 3; })) continue;
        auto& K = uses_[size_t(keep)];
        K.clear();
        for (int f : fs) {
            --size[size_t(f)];
            touched[size_t(f)] = 1;
            K.push_back(EdgeUse{f, -1});  // corners are numbered again below
        }
        uses_[size_t(gone)].clear();
        dropVertexBetween(v, far, keep, gone);
        keepOf[size_t(v)] = keep;
        when[size_t(v)] = t++;
    }
    // Each corner before a run of dissolved ones runs along the edge kept by
    // the last of them dissolved: that dissolve found it just before.
    for (size_t f = 0; f < faces.size(); ++f) {
        if (!touched[f]) continue;
        auto& C = faces[f].corners;
        const size_t n = C.size();
        size_t first = 0;
        while (first < n && when[size_t(C[first].vertex)] >= 0) ++first;
        if (first == n) continue;
        size_t p = first;
        int latest = -1;
        for (size_t s = 1; s <= n; ++s) {
            const size_t i = (first + s) % n;
            const int w = when[size_t(C[i].vertex)];
            if (w < 0) {
                p = i;
                latest = -1;
            } else if (w > latest) {
                latest = w;
                C[p].edge = keepOf[size_t(C[i].vertex)];
            }
        }
        C.erase(std::remove_if(C.begin(), C.end(), [&](const Corner& c) { return when[size_t(c.vertex)] >= 0; }), C.end());
        unhook(int(f));
        hook(int(f));
    }
}

}  // namespace host::scene::topo
