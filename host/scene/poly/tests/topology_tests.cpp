// The editable mesh modelling nodes share: component numbering through
// edge splits, face cuts, edge and vertex removal, and the data of corners.
#include "scene/poly/primitives.h"
#include "scene/poly/topology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

using host::scene::Mesh;
using host::scene::meshgeom::Vec3f;
using host::scene::topo::EditMesh;

// Two unit quads side by side in z=0: vertices 0 1 2 along y=0, 3 4 5 along
// y=1; edges in order of first use (1 is the shared edge 1-4); one UV per
// vertex at (x/2, y).
Mesh twoQuads() {
    Mesh m;
    std::vector<Vec3f> p{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    std::string err;
    EXPECT_TRUE(m.create(p, {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}, false, &err)) << err;
    std::vector<float> u, v;
    for (auto& q : p) u.push_back(q.x / 2), v.push_back(q.y);
    m.setUVs(0, u, v);
    EXPECT_TRUE(m.assignUVs(0, {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}, &err)) << err;
    return m;
}

std::vector<int> verts(const Mesh& m, int f) {
    std::vector<int> r;
    for (int i = 0; i < m.faceCount(f); ++i) r.push_back(m.faceVertex(f, i));
    return r;
}

std::vector<int> uvs(const Mesh& m, int f) {
    std::vector<int> r;
    for (int i = 0; i < m.faceCount(f); ++i) r.push_back(m.uvId(0, m.faceOffset(f) + i));
    return r;
}

TEST(Topology, SplitsCutsAndRemovalsKeepTheNumbering) {
    const Mesh src = twoQuads();
    ASSERT_EQ(src.findEdge(1, 4), 1);
    EditMesh em;
    std::string err;
    ASSERT_TRUE(em.load(src, &err)) << err;
    ASSERT_EQ(em.uses(1).size(), 2u);

    // The shared edge split a quarter of the way up: one new vertex, the
    // upper half appended as edge 7, one new UV both faces share.
    int v = em.splitEdge(1, 0.25);
    EXPECT_EQ(v, 6);
    // Face 0 cut from the new vertex to vertex 3.
    int f = em.splitFace(0, em.cornerOf(0, 6), em.cornerOf(0, 3), true);
    EXPECT_EQ(f, 2);
    Mesh out;
    ASSERT_TRUE(em.build(out, &err)) << err;
    ASSERT_TRUE(out.validate(&err)) << err;
    EXPECT_EQ(out.numVertices(), 7);
    EXPECT_EQ(out.numEdges(), 9);
    ASSERT_EQ(out.numFaces(), 3);
    EXPECT_EQ(out.points()[6], Vec3f(1, 0.25f, 0));
    EXPECT_EQ(out.edge(1).v0, 1);
    EXPECT_EQ(out.edge(1).v1, 6);
    EXPECT_EQ(out.edge(7).v0, 6);
    EXPECT_EQ(out.edge(7).v1, 4);
    EXPECT_EQ(out.edge(8).v0, 6);
    EXPECT_EQ(out.edge(8).v1, 3);
    EXPECT_EQ(verts(out, 0), (std::vector<int>{6, 4, 3}));
    EXPECT_EQ(verts(out, 1), (std::vector<int>{1, 2, 5, 4, 6}));
    // The appended part starts with the cut, from its far end.
    EXPECT_EQ(verts(out, 2), (std::vector<int>{6, 3, 0, 1}));
    ASSERT_EQ(out.uvSet(0).u.size(), 7u);
    EXPECT_FLOAT_EQ(out.uvSet(0).u[6], 0.5f);
    EXPECT_FLOAT_EQ(out.uvSet(0).v[6], 0.25f);
    EXPECT_EQ(uvs(out, 1), (std::vector<int>{1, 2, 5, 4, 6}));
    EXPECT_EQ(uvs(out, 2), (std::vector<int>{6, 3, 0, 1}));

    // Removing the cut joins the faces again (the lower number stays, the
    // last face goes); removing the vertex joins the split edge again.
    EXPECT_EQ(em.dissolveEdge(8), 0);
    EXPECT_TRUE(em.dissolveVertex(6));
    EXPECT_FALSE(em.dissolveVertex(1)) << "vertex 1 has three edges";
    ASSERT_TRUE(em.build(out, &err)) << err;
    EXPECT_EQ(out.numVertices(), 6);
    EXPECT_EQ(out.numEdges(), 7);
    ASSERT_EQ(out.numFaces(), 2);
    // Face 0 starts where its kept part of the cut started (vertex 6 went,
    // so at the corner after it).
    EXPECT_EQ(verts(out, 0), (std::vector<int>{4, 3, 0, 1}));
    EXPECT_EQ(verts(out, 1), verts(src, 1));
    EXPECT_EQ(out.findEdge(1, 4), 1);
    EXPECT_EQ(uvs(out, 0), (std::vector<int>{4, 3, 0, 1}));
}

TEST(Topology, RefusesWhatItCannotEdit) {
    EditMesh em;
    std::string err;
    ASSERT_TRUE(em.load(twoQuads(), &err)) << err;
    // Neighbouring corners, the same corner, out of range: no cut.
    EXPECT_EQ(em.splitFace(0, 0, 1, true), -1);
    EXPECT_EQ(em.splitFace(0, 2, 2, true), -1);
    EXPECT_EQ(em.splitFace(0, 0, 9, true), -1);
    // A border edge has one face: it cannot be dissolved.
    EXPECT_EQ(em.dissolveEdge(0), -1);
    EXPECT_EQ(em.dissolveEdge(99), -1);
    EXPECT_EQ(em.numFaces(), 2);

    Mesh holed;
    std::vector<Vec3f> p{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}};
    holed.setPointList(p);
    ASSERT_TRUE(holed.setEdgeList({{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 4}}, &err)) << err;
    ASSERT_TRUE(holed.addFaceFromEdges({0, 1, 2, 3}, {{4, 5, 6}}, &err)) << err;
    EXPECT_FALSE(em.load(holed, &err));
    EXPECT_NE(err.find("holes"), std::string::npos) << err;

    // A face through vertex 1 twice (0 1 2 3 2 1, a fin folded back): 1 has
    // two edges, but dissolving it would leave the face a corner on the
    // edge that goes.
    Mesh fin;
    ASSERT_TRUE(fin.create({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {6}, {0, 1, 2, 3, 2, 1}, false, &err)) << err;
    ASSERT_TRUE(em.load(fin, &err)) << err;
    ASSERT_EQ(em.vertexEdges(1).size(), 2u);
    EXPECT_FALSE(em.dissolveVertex(1));
    em.dissolveVertices({1});
    Mesh back;
    ASSERT_TRUE(em.build(back, &err)) << err;
    EXPECT_EQ(back.numVertices(), 4);
    EXPECT_EQ(back.faceCount(0), 6);
    // A face left on an edge that is gone is refused by name, not read past,
    // and compacting first leaves it for build() to refuse the same way.
    em.edges[0].dead = true;
    EXPECT_FALSE(em.build(back, &err));
    EXPECT_NE(err.find("face 0 runs through a vertex or along an edge that is gone"), std::string::npos) << err;
    em.compact();
    err.clear();
    EXPECT_FALSE(em.build(back, &err));
    EXPECT_NE(err.find("face 0 runs through a vertex or along an edge that is gone"), std::string::npos) << err;
    // So is an edge left on a vertex that is gone.
    em.edges[0].dead = false;
    em.deadVertex[size_t(em.edges[1].v0)] = 1;
    err.clear();
    EXPECT_FALSE(em.build(back, &err));
    EXPECT_NE(err.find(" ends at a vertex that is gone"), std::string::npos) << err;
}

// A unit square cut into four triangles round its centre (vertex 4, one UV
// per vertex at its x, y): the centre goes with its four edges and the
// triangles become the square, in the first triangle's place and starting
// after the centre there; border and two-edge vertices are refused.
TEST(Topology, MergingAroundAVertex) {
    Mesh m;
    std::vector<Vec3f> p{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}};
    const std::vector<int> counts{3, 3, 3, 3}, fv{0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    std::string err;
    ASSERT_TRUE(m.create(p, counts, fv, false, &err)) << err;
    std::vector<float> u, v;
    for (auto& q : p) u.push_back(q.x), v.push_back(q.y);
    m.setUVs(0, u, v);
    ASSERT_TRUE(m.assignUVs(0, counts, fv, &err)) << err;
    EditMesh em;
    ASSERT_TRUE(em.load(m, &err)) << err;
    EXPECT_FALSE(em.mergeAroundVertex(0)) << "a border vertex";
    EXPECT_FALSE(em.mergeAroundVertex(9));
    EXPECT_EQ(em.faceSize(0), 3);
    ASSERT_TRUE(em.mergeAroundVertex(4));
    EXPECT_FALSE(em.mergeAroundVertex(4)) << "already gone";
    EXPECT_FALSE(em.mergeAroundVertex(1)) << "now between two edges";
    em.compact();
    Mesh out;
    ASSERT_TRUE(em.build(out, &err)) << err;
    EXPECT_EQ(out.numVertices(), 4);
    EXPECT_EQ(out.numEdges(), 4);
    ASSERT_EQ(out.numFaces(), 1);
    EXPECT_EQ(verts(out, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(uvs(out, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(out.validate(&err)) << err;
}

// The whole built mesh as text: faces with vertices and UVs, then edges.
std::string describe(const EditMesh& em) {
    Mesh m;
    std::string err;
    if (!em.build(m, &err)) return "build failed: " + err;
    std::ostringstream o;
    for (int f = 0; f < m.numFaces(); ++f) {
        o << "f" << f << ":";
        for (int i = 0; i < m.faceCount(f); ++i) o << " " << m.faceVertex(f, i) << "/" << m.uvId(0, m.faceOffset(f) + i);
        o << "\n";
    }
    for (int e = 0; e < m.numEdges(); ++e) o << "e" << e << ": " << m.edge(e).v0 << " " << m.edge(e).v1 << "\n";
    return o.str();
}

// Edges, then the vertices left between two edges at their ends, dissolved
// in one call each give what dissolving them one at a time gives (the
// definition), on closed and open meshes, triangles and quads, with lists
// in any order, repeated, and long runs that join faces into strips.
TEST(Topology, DissolvingManyAtOnceMatchesOneAtATime) {
    namespace prim = host::scene::primitives;
    const host::scene::meshgeom::Vec3 up{0, 1, 0};
    std::vector<std::pair<std::string, Mesh>> meshes(4);
    std::string err;
    prim::PlaneParams plane;
    plane.subdivX = 12;
    plane.subdivY = 9;
    ASSERT_TRUE(prim::makePlane(plane, up, true, meshes[0].second, &err)) << err;
    prim::SphereParams sphere;
    sphere.subdivAxis = 10;
    sphere.subdivHeight = 8;
    ASSERT_TRUE(prim::makeSphere(sphere, up, true, meshes[1].second, &err)) << err;
    prim::TorusParams torus;
    torus.subdivAxis = 8;
    torus.subdivHeight = 6;
    ASSERT_TRUE(prim::makeTorus(torus, up, true, meshes[2].second, &err)) << err;
    prim::CubeParams cube;
    cube.subdivX = 3;
    cube.subdivY = 2;
    cube.subdivZ = 2;
    ASSERT_TRUE(prim::makeCube(cube, up, true, meshes[3].second, &err)) << err;
    meshes[0].first = "plane", meshes[1].first = "sphere", meshes[2].first = "torus", meshes[3].first = "cube";
    // Strips: deleting their edges leaves long runs of vertices between two edges.
    for (int across : {1, 2}) {
        prim::PlaneParams strip;
        strip.subdivX = 9;
        strip.subdivY = across;
        meshes.emplace_back("strip", Mesh());
        ASSERT_TRUE(prim::makePlane(strip, up, true, meshes.back().second, &err)) << err;
        strip.subdivX = across;
        strip.subdivY = 9;
        meshes.emplace_back("column", Mesh());
        ASSERT_TRUE(prim::makePlane(strip, up, true, meshes.back().second, &err)) << err;
    }
    std::mt19937 rng(7);
    for (const auto& [name, mesh] : meshes) {
        const int ne = mesh.numEdges();
        std::vector<std::vector<int>> lists;
        std::vector<int> all(static_cast<size_t>(ne));
        for (int e = 0; e < ne; ++e) all[size_t(e)] = e;
        lists.push_back(all);
        lists.push_back(std::vector<int>(all.rbegin(), all.rend()));
        for (int round = 0; round < 6; ++round) {
            std::vector<int> some;
            std::bernoulli_distribution pick(round < 3 ? 0.3 : 0.7);
            for (int e : all)
                if (pick(rng)) some.push_back(e);
            if (round % 2) std::shuffle(some.begin(), some.end(), rng);
            if (round == 5 && !some.empty()) some.push_back(some.front());
            lists.push_back(some);
        }
        for (size_t l = 0; l < lists.size(); ++l) {
            SCOPED_TRACE(name + " list " + std::to_string(l));
            const std::vector<int>& es = lists[l];
            EditMesh one, many;
            ASSERT_TRUE(one.load(mesh, &err)) << err;
            ASSERT_TRUE(many.load(mesh, &err)) << err;
            std::vector<int> kept;
            std::vector<int> ends;
            for (int e : es) {
                const host::scene::topo::Edge ed = one.edges[size_t(e)];
                kept.push_back(one.dissolveEdge(e));
                if (kept.back() >= 0) ends.insert(ends.end(), {ed.v0, ed.v1});
            }
            EXPECT_EQ(many.dissolveEdges(es), kept);
            ASSERT_EQ(describe(many), describe(one));
            EXPECT_GT(std::count_if(kept.begin(), kept.end(), [](int f) { return f >= 0; }), 0);
            std::vector<int> between;
            for (int v : ends) {
                if (!one.vertexEdges(v).empty()) one.dissolveVertex(v);
                if (!many.vertexEdges(v).empty()) between.push_back(v);
            }
            many.dissolveVertices(between);
            EXPECT_EQ(describe(many), describe(one));
        }
    }
    // Two faces along a chain 1-2-3-4, the second walking it against the
    // first's edge numbers: the corner before a run keeps the lowest edge.
    Mesh chain;
    const std::vector<Vec3f> ring{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, -1, 0}, {1, 1, 0}, {3, 1, 0}};
    ASSERT_TRUE(chain.create(ring, {6, 6}, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 6, 7}, false, &err)) << err;
    for (const std::vector<int>& vs : {std::vector<int>{2, 3}, std::vector<int>{3, 2}}) {
        EditMesh one, many;
        ASSERT_TRUE(one.load(chain, &err)) << err;
        ASSERT_TRUE(many.load(chain, &err)) << err;
        for (int v : vs) EXPECT_TRUE(one.dissolveVertex(v));
        many.dissolveVertices(vs);
        EXPECT_EQ(describe(many), describe(one)) << vs[0];
    }
}

}  // namespace
