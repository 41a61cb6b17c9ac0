/*
 * Exercises Mesh under gtest: cube topology and edge order, then hard, smooth, mixed, weighted,
 * locked and stored normals. It also covers corner id lists and edge-referenced faces as scene
 * files give them, UV and colour sets, triangulation and closest-point queries. Most tests start
 * from cube(), which builds a fresh mesh from the fixed tables, so no test shares state with
 * another. Refused calls are checked through a substring of the err text and through ids or counts
 * that must stay unchanged.
 */
#include "scene/mesh/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using host::scene::Mesh;
using host::scene::MeshEdge;
using host::scene::MeshHit;
using host::scene::VertexNormalMethod;
using host::scene::meshgeom::Rgba;
using host::scene::meshgeom::Vec3;
using host::scene::meshgeom::Vec3f;

namespace {

// Unit cube centred on the origin, faces wound outwards.
const std::vector<Vec3f> kCubePts = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f},
                                     {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                     {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};
// Six quads. kCubeConnects lists their 24 corners four at a time, and kCubeFaceNormals follows the
// same face order: face 0 uses points 0, 1, 3 and 2, all at z = 0.5, hence +z.
const std::vector<int> kCubeCounts = {4, 4, 4, 4, 4, 4};
const std::vector<int> kCubeConnects = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
const Vec3 kCubeFaceNormals[6] = {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};

// Uses EXPECT_TRUE because gtest's ASSERT macros return void and cannot appear in a function that
// returns a value; a failed create is still recorded.
Mesh cube(bool smooth) {
    Mesh m;
    std::string err;
    EXPECT_TRUE(m.create(kCubePts, kCubeCounts, kCubeConnects, smooth, &err)) << err;
    return m;
}

void expectNear(const Vec3& a, const Vec3& b, double tol = 1e-5) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// A closed quad cube has 24 corners and 12 edges, because each edge is shared by two of the 24
// face sides.
TEST(MeshTopology, CubeCountsAndEdges) {
    Mesh m = cube(false);
    EXPECT_EQ(m.numVertices(), 8);
    EXPECT_EQ(m.numFaces(), 6);
    EXPECT_EQ(m.numFaceVertices(), 24);
    EXPECT_EQ(m.numEdges(), 12);
    // Every edge joins two distinct vertices, is used by exactly two faces and appears once.
    std::set<std::pair<int, int>> seen;
    for (int e = 0; e < m.numEdges(); ++e) {
        const MeshEdge& ed = m.edge(e);
        // Pairs are stored lowest vertex first, so an edge repeated in the opposite direction
        // would also fail the insert.
        EXPECT_TRUE(seen.insert({std::min(ed.v0, ed.v1), std::max(ed.v0, ed.v1)}).second) << "edge " << e;
        EXPECT_EQ(m.edgeFaces(e).size(), 2u) << "edge " << e;
        EXPECT_FALSE(m.onBoundaryEdge(e));
    }
    // First edges follow first use: face 0 walks 0-1, 1-3, 3-2, 2-0.
    EXPECT_EQ(m.edge(0).v0, 0); EXPECT_EQ(m.edge(0).v1, 1);
    // Edge 2 runs from 3 to 2 because face 0 first walked it in that direction.
    EXPECT_EQ(m.edge(2).v0, 3); EXPECT_EQ(m.edge(2).v1, 2);
    // Face edge references run in the face's direction, reversed ones as ~e.
    for (int f = 0; f < m.numFaces(); ++f)
        for (int i = 0; i < 4; ++i) {
            // A reversed reference is stored as ~e, so ~r gives the edge back: r = -1 is edge 0,
            // and r = -4 is edge 3.
            int r = m.faceEdgeRef(f, i), e = r < 0 ? ~r : r;
            int start = r < 0 ? m.edge(e).v1 : m.edge(e).v0;
            EXPECT_EQ(start, m.faceVertex(f, i));
        }
    for (int v = 0; v < 8; ++v) {
        EXPECT_EQ(m.vertexFaces(v).size(), 3u);
        EXPECT_EQ(m.vertexEdges(v).size(), 3u);
    }
}

TEST(MeshTopology, FaceNormalsAreaAndBounds) {
    Mesh m = cube(false);
    // Normals must match the table in face order; the six unit squares give area 6, and face 0's
    // centre lies at z = 0.5.
    for (int f = 0; f < 6; ++f) expectNear(m.faceNormal(f), kCubeFaceNormals[f]);
    EXPECT_NEAR(m.area(), 6.0, 1e-9);
    Vec3 lo, hi;
    ASSERT_TRUE(m.bounds(lo, hi));
    expectNear(lo, {-0.5, -0.5, -0.5});
    expectNear(hi, {0.5, 0.5, 0.5});
    expectNear(m.faceCenter(0), {0, 0, 0.5});
}

// Without smoothing, every corner owns its normal: 24 normals for 24 corners, and the three
// corners at each vertex hold three different ids.
TEST(MeshNormals, HardCubeHasThreeNormalsPerCorner) {
    Mesh m = cube(false);
    EXPECT_EQ(m.numNormals(), 24);
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i) expectNear(m.faceVertexNormal(m.faceOffset(f) + i), kCubeFaceNormals[f]);
    for (int v = 0; v < 8; ++v) {
        std::set<int> ids;
        for (int f : m.vertexFaces(v)) ids.insert(m.normalId(m.findCorner(f, v)));
        EXPECT_EQ(ids.size(), 3u) << "vertex " << v;
    }
}

// Every cube corner has the same 90-degree angle and unit face area, so all four weightings reduce
// to the plain average of three axis normals. That is (±1, ±1, ±1)/√3 with signs taken from the
// point, e.g. (k, k, k) at vertex 3.
TEST(MeshNormals, SmoothCubeAveragesPerVertex) {
    for (auto method : {VertexNormalMethod::kUnweighted, VertexNormalMethod::kAngleWeighted,
                        VertexNormalMethod::kAreaWeighted, VertexNormalMethod::kAngleAndAreaWeighted}) {
        Mesh m = cube(true);
        m.setNormalMethod(method);
        EXPECT_EQ(m.numNormals(), 8);
        double k = 1.0 / std::sqrt(3.0);
        for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
            Vec3f p = m.points()[m.faceVertexList()[fv]];
            expectNear(m.faceVertexNormal(fv), {std::copysign(k, p.x), std::copysign(k, p.y), std::copysign(k, p.z)});
        }
    }
}

TEST(MeshNormals, MixedEdgesSplitFans) {
    // Harden the four edges around the top face: top corners split from the sides,
    // the sides stay smooth among themselves.
    Mesh m = cube(true);
    int top = 1;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(m.setEdgeSmooth(m.faceEdge(top, i), false));
    for (int i = 0; i < 4; ++i) expectNear(m.faceVertexNormal(m.faceOffset(top) + i), {0, 1, 0});
    // Vertex 2 is on the top: its front and left corners still share one normal, not pointing up.
    int front = m.findCorner(0, 2), left = m.findCorner(5, 2);
    EXPECT_EQ(m.normalId(front), m.normalId(left));
    double k = 1.0 / std::sqrt(2.0);
    // Front is +z and left is -x, so their average at vertex 2 normalises to (-1, 0, 1)/√2.
    expectNear(m.faceVertexNormal(front), {-k, 0, k});
    // Bottom corners are untouched: one normal each.
    int bottomFront = m.findCorner(0, 0), bottom = m.findCorner(3, 0);
    EXPECT_EQ(m.normalId(bottomFront), m.normalId(bottom));
    // Twelve normals: each of the four top corners stands alone, each top vertex has one shared
    // side normal, and each bottom vertex has one normal.
    EXPECT_EQ(m.numNormals(), 4 + 4 * 1 + 4);
}

TEST(MeshNormals, AngleWeightingFavoursWideCorners) {
    // A fan of a big quad and a thin sliver triangle sharing a smooth edge at vertex 0:
    // unweighted gives the plain average, angle weighting leans to the quad.
    std::vector<Vec3f> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, -0.1f, 0.1f}};
    Mesh m;
    ASSERT_TRUE(m.create(pts, {4, 3}, {0, 1, 2, 3, 0, 4, 1}, true));
    m.setNormalMethod(VertexNormalMethod::kUnweighted);
    Vec3 plain = m.faceVertexNormal(m.findCorner(0, 0));
    m.setNormalMethod(VertexNormalMethod::kAngleWeighted);
    Vec3 weighted = m.faceVertexNormal(m.findCorner(0, 0));
    Vec3 quadN = m.faceNormal(0);
    EXPECT_GT(weighted.dot(quadN), plain.dot(quadN) + 0.01);
}

TEST(MeshNormals, LockedNormalsKept) {
    Mesh m = cube(true);
    int fv = m.findCorner(0, 0);
    // Locking splits this corner from vertex 0's shared normal, so the count rises from 8 to 9.
    m.setFaceVertexNormal(fv, {0, 0, 1});
    EXPECT_TRUE(m.isNormalLocked(fv));
    expectNear(m.faceVertexNormal(fv), {0, 0, 1});
    EXPECT_EQ(m.numNormals(), 9);
    // Moving points recomputes the others but not the locked one.
    ASSERT_TRUE(m.setPoint(0, Vec3f(-2, -2, 2)));
    expectNear(m.faceVertexNormal(fv), {0, 0, 1});
    m.unlockFaceVertexNormal(fv);
    // Unlocking rejoins the shared normal: the count is back to 8, and the id matches vertex 0's
    // corner on face 3.
    EXPECT_EQ(m.numNormals(), 8);
    EXPECT_EQ(m.normalId(fv), m.normalId(m.findCorner(3, 0)));
}

TEST(MeshNormals, StoredNormalsFromFileData) {
    // The same list through each setter: double, float copied, float taken over.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        Mesh m = cube(false);
        // A corner locked before is unlocked unless the list sets it.
        m.setFaceVertexNormal(4, {1, 0, 0});
        // Per the check below, only entries 5 and 8 end up locked; the 1e20 filler and the
        // infinite and NaN entries leave their corners computed.
        std::vector<Vec3f> stored(24, Vec3f(1e20f, 1e20f, 1e20f));
        // Corner 5 is on face 1 and corner 8 on face 2; both entries are unit length.
        stored[5] = Vec3f(0, 0.6f, 0.8f);
        stored[6] = Vec3f(0, inf, 0);
        stored[7] = Vec3f(nan, 0, 1);
        stored[8] = Vec3f(0, 0, -1);
        std::vector<Vec3> wide;
        for (const Vec3f& n : stored) wide.push_back(Vec3(n.x, n.y, n.z));
        ASSERT_TRUE(how == 0 ? m.setStoredNormals(wide) : how == 1 ? m.setStoredNormals(stored) : m.setStoredNormals(std::move(stored)));
        for (int fv = 0; fv < 24; ++fv) EXPECT_EQ(m.isNormalLocked(fv), fv == 5 || fv == 8) << fv;
        expectNear(m.faceVertexNormal(5), {0, 0.6, 0.8});
        expectNear(m.faceVertexNormal(8), {0, 0, -1});
        // Corner 4 was locked to (1, 0, 0) above and gets filler in the list, so it is unlocked
        // and back to face 1's normal.
        expectNear(m.faceVertexNormal(4), {0, 1, 0});
        for (int fv : {6, 7}) EXPECT_TRUE(std::isfinite(m.faceVertexNormal(fv).x)) << fv;
        EXPECT_TRUE(m.validate());
        // A list of the wrong length is refused and the normals stay.
        std::string err;
        std::vector<Vec3f> shortList(3, Vec3f(1, 0, 0));
        EXPECT_FALSE(how == 0 ? m.setStoredNormals(std::vector<Vec3>(3), &err) : how == 1 ? m.setStoredNormals(shortList, &err)
                                                                                         : m.setStoredNormals(std::move(shortList), &err));
        EXPECT_NE(err.find("face-vertices"), std::string::npos);
        EXPECT_TRUE(m.isNormalLocked(5));
        expectNear(m.faceVertexNormal(5), {0, 0.6, 0.8});
    }
}

TEST(MeshFileData, CornerIdsFromAList) {
    // Ids straight from a file's face record: a pointer and a count, the
    // count checked against the face and each id against the set.
    Mesh m = cube(false);
    // With four UVs, valid UV ids are 0 to 3; the colour set holds two colours, ids 0 and 1.
    ASSERT_TRUE(m.setUVs(0, {0, 1, 1, 0}, {0, 0, 1, 1}));
    const int cs = m.createColorSet("c");
    ASSERT_TRUE(m.setColors(cs, {Rgba{1, 0, 0, 1}, Rgba{0, 1, 0, 1}}));
    const int record[] = {3, 2, 1, 0, 99};
    std::string err;
    // Only the first four entries are read: face 2 gets 3, 2, 1, 0, and 99 is never looked at.
    ASSERT_TRUE(m.setFaceUVIds(0, 2, record, 4, &err)) << err;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.uvId(0, m.faceOffset(2) + i), 3 - i);
    EXPECT_FALSE(m.faceHasUVs(0, 1));
    EXPECT_FALSE(m.setFaceUVIds(0, 1, record, 3, &err));
    EXPECT_NE(err.find("3 UV ids given"), std::string::npos) << err;
    // record + 1 reads 2, 1, 0, 99. The last id fails, and because ids are checked before the
    // copy, face 1 stays without UVs.
    EXPECT_FALSE(m.setFaceUVIds(0, 1, record + 1, 4, &err));
    EXPECT_NE(err.find("UV id 99 out of range"), std::string::npos) << err;
    EXPECT_FALSE(m.faceHasUVs(0, 1));
    // -1 is accepted for colours and leaves corner 1 of face 3 without one.
    const int colours[] = {1, -1, 0, 1};
    ASSERT_TRUE(m.setFaceColorIds(cs, 3, colours, 4, &err)) << err;
    EXPECT_EQ(m.colorId(cs, m.faceOffset(3) + 1), -1);
    EXPECT_EQ(m.colorId(cs, m.faceOffset(3) + 3), 1);
    EXPECT_FALSE(m.setFaceColorIds(cs, 3, record, 4, &err));
    EXPECT_NE(err.find("colour id 3 out of range"), std::string::npos) << err;
    // A count of 5 for a quad is refused, and face 3 keeps its ids.
    EXPECT_FALSE(m.setFaceColorIds(cs, 3, colours, 5, &err));
    EXPECT_EQ(m.colorId(cs, m.faceOffset(3) + 3), 1);
}

TEST(MeshFileData, PolyFacesWithReversedEdges) {
    // A unit plane of two quads as a scene file stores it: "ed" triples then
    // "f 4 0 1 2 -4" style loops, where -4 is edge 3 walked backwards.
    Mesh m;
    m.setPointList({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, -1}, {1, 0, -1}, {2, 0, -1}});
    std::vector<MeshEdge> ed = {{0, 1, false}, {1, 2, false}, {0, 3, false}, {1, 4, true},
                                {2, 5, false}, {3, 4, false}, {4, 5, false}};
    ASSERT_TRUE(m.setEdgeList(ed));
    // Edge 0 runs from 0 to 1 and edge 3 from 1 to 4. -6 is edge 5 walked from 4 to 3, and -3 is
    // edge 2 walked from 3 to 0, giving corners 0, 1, 4, 3.
    ASSERT_TRUE(m.addFaceFromEdges({0, 3, -6, -3}));
    ASSERT_TRUE(m.addFaceFromEdges({1, 4, -7, -4}));
    EXPECT_EQ(m.numEdges(), 7);
    EXPECT_EQ(m.numFaces(), 2);
    std::vector<int> expect = {0, 1, 4, 3, 1, 2, 5, 4};
    EXPECT_EQ(m.faceVertexList(), expect);
    // From corner 0, (1,0,0) crossed with (1,0,-1) is (0,1,0), so this winding faces +y.
    expectNear(m.faceNormal(0), {0, 1, 0});
    EXPECT_EQ(m.edgeFaces(3), (std::vector<int>{0, 1}));
    // UVs the way "mu" lines assign them.
    ASSERT_TRUE(m.setUVs(0, {0, 0.5f, 1, 0, 0.5f, 1}, {0, 0, 0, 1, 1, 1}));
    ASSERT_TRUE(m.setFaceUVIds(0, 0, {0, 1, 4, 3}));
    EXPECT_TRUE(m.faceHasUVs(0, 0));
    EXPECT_FALSE(m.faceHasUVs(0, 1));
    EXPECT_TRUE(m.validate());

    // Edges given as a list are found by their vertices either way round
    // (a repeated pair keeps its first index), on a copy too, and faces
    // added by vertices afterwards reuse them.
    ed.push_back({4, 1, false});  // edge 7 repeats edge 3
    ASSERT_TRUE(m.setEdgeList(ed));
    const Mesh copy = m;
    for (const Mesh* x : {static_cast<const Mesh*>(&m), &copy}) {
        EXPECT_EQ(x->findEdge(3, 4), 5);
        EXPECT_EQ(x->findEdge(4, 3), 5);
        EXPECT_EQ(x->findEdge(1, 4), 3);
        EXPECT_EQ(x->findEdge(0, 5), -1);
    }
    // All four edges already exist, so the count stays at the list's 8, and face 0 still refers to
    // edge 3, not its repeat 7.
    ASSERT_TRUE(m.addFaceFromVertices({0, 1, 4, 3}, false));
    EXPECT_EQ(m.numEdges(), 8);
    EXPECT_EQ(m.faceEdgeRef(0, 1), 3);
    // Edges 5-4 and 4-1 exist; 1-5 is new, becomes edge 8 and takes the smooth flag passed in.
    ASSERT_TRUE(m.addFaceFromVertices({1, 5, 4}, true));
    EXPECT_EQ(m.numEdges(), 9);
    EXPECT_EQ(m.findEdge(5, 1), 8);
    EXPECT_TRUE(m.edge(8).smooth);
}

TEST(MeshFileData, BadInputFailsCleanly) {
    struct Case {
        const char* name;
        std::vector<int> refs;
        const char* message;
    };
    Mesh m;
    m.setPointList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_TRUE(m.setEdgeList({{0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 0, false}}));
    // Only edges 0 to 3 exist. In the open loop, edge 2 starts at vertex 2, not at 1 where edge 0
    // ends. In the wrongly reversed case, -2 is edge 1 walked from 2 to 1, which also does not
    // start at 1.
    const Case cases[] = {
        {"missing edge", {0, 1, 9, 3}, "edge 9"},
        {"open loop", {0, 2, 1, 3}, "loop"},
        {"too few edges", {0, 1}, "at least 3"},
        {"empty face", {}, "at least 3"},
        {"reversed wrongly", {0, -2, 2, 3}, "loop"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(m.addFaceFromEdges(c.refs, &err)) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    EXPECT_EQ(m.numFaces(), 0);
    std::string err;
    // The mesh has four points, so vertex 7 does not exist.
    EXPECT_FALSE(m.setEdgeList({{0, 7, false}}, &err));
    EXPECT_NE(err.find("missing vertex"), std::string::npos);
}

TEST(MeshCreate, BadListsLeaveMeshUnchanged) {
    struct Case {
        const char* name;
        std::vector<int> counts, connects;
        const char* message;
    };
    const Case cases[] = {
        {"vertex out of range", {3}, {0, 1, 8}, "references vertex 8"},
        {"negative vertex", {3}, {0, -1, 2}, "references vertex -1"},
        {"zero-length face", {0, 3}, {0, 1, 2}, "has 0 vertices"},
        {"two-vertex face", {2}, {0, 1}, "has 2 vertices"},
        {"short connects", {4, 4}, {0, 1, 2, 3}, "too short"},
        {"long connects", {3}, {0, 1, 2, 3}, "need 3"},
        {"repeated corner", {3}, {0, 0, 1}, "repeats vertex"},
    };
    // Starting from a valid cube shows that each refused create leaves the earlier six faces in
    // place.
    Mesh m = cube(false);
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(m.create(kCubePts, c.counts, c.connects, false, &err)) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(m.numFaces(), 6) << c.name;
    }
}

TEST(MeshUV, SetsAndAssignment) {
    Mesh m = cube(false);
    ASSERT_EQ(m.numUVSets(), 1);
    EXPECT_EQ(m.uvSet(0).name, "map1");
    ASSERT_TRUE(m.setUVs(0, {0, 1, 1, 0}, {0, 0, 1, 1}));
    // A count of 0 leaves that face without UVs and takes no ids; face 0 gets 0 to 3, and face 1
    // gets 3, 2, 1, 0.
    std::vector<int> counts = {4, 4, 0, 0, 0, 0};
    std::vector<int> ids = {0, 1, 2, 3, 3, 2, 1, 0};
    std::string err;
    ASSERT_TRUE(m.assignUVs(0, counts, ids, &err)) << err;
    EXPECT_TRUE(m.faceHasUVs(0, 1));
    EXPECT_FALSE(m.faceHasUVs(0, 2));
    EXPECT_EQ(m.uvId(0, m.faceOffset(1) + 2), 1);
    // Bad assignments are refused without touching the set.
    EXPECT_FALSE(m.assignUVs(0, {4, 4, 0, 0, 0, 0}, {0, 1, 2, 3, 3, 2, 1, 9}, &err));
    EXPECT_FALSE(m.assignUVs(0, {3, 0, 0, 0, 0, 0}, {0, 1, 2}, &err));
    EXPECT_EQ(m.uvId(0, m.faceOffset(1) + 3), 0);
    int s = m.createUVSet("lightmap");
    EXPECT_EQ(s, 1);
    EXPECT_EQ(m.createUVSet("lightmap"), 1);
    EXPECT_FALSE(m.faceHasUVs(s, 0));
    EXPECT_FALSE(m.renameUVSet(s, "map1"));
    ASSERT_TRUE(m.setCurrentUVSet(s));
    EXPECT_EQ(m.currentUVSet(), 1);
    // Shrinking the UV table drops dangling ids.
    ASSERT_TRUE(m.setUVs(0, {0.5f}, {0.5f}));
    // Face 0's ids 1 to 3 were cleared, so the face no longer has UVs.
    EXPECT_FALSE(m.faceHasUVs(0, 0));
    EXPECT_TRUE(m.validate());
}

TEST(MeshColor, SetsPerFaceVertexAndPerVertex) {
    Mesh m = cube(false);
    // A new cube has no colour sets and no current one; the first set created becomes current.
    EXPECT_EQ(m.currentColorSet(), -1);
    int s = m.createColorSet("colorSet1");
    EXPECT_EQ(m.currentColorSet(), s);
    // Vertex 3's single new colour is id 0 on all three of its corners; vertex 0's corners stay at
    // -1.
    ASSERT_TRUE(m.setVertexColor(s, 3, Rgba{1, 0, 0, 1}));
    for (int f : m.vertexFaces(3)) EXPECT_EQ(m.colorSet(s).colors[m.colorId(s, m.findCorner(f, 3))], (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(m.colorId(s, m.findCorner(0, 0)), -1);
    // Appends a second colour, id 1, for this one corner; vertex 0's corner on face 3 stays unset.
    ASSERT_TRUE(m.setFaceVertexColor(s, m.findCorner(0, 0), Rgba{0, 1, 0, 0.5f}));
    EXPECT_EQ(m.colorSet(s).colors.size(), 2u);
    EXPECT_EQ(m.colorId(s, m.findCorner(0, 0)), 1);
    EXPECT_EQ(m.colorId(s, m.findCorner(3, 0)), -1);
    // A one-colour table clears id 1 at vertex 0's face-0 corner and keeps the id-0 entries.
    ASSERT_TRUE(m.setColors(s, {{0, 0, 1, 1}}));
    std::string err;
    EXPECT_TRUE(m.setFaceColorIds(s, 2, {0, -1, 0, -1}, &err)) << err;
    // Id 5 is past the single colour, and face 9 does not exist.
    EXPECT_FALSE(m.setFaceColorIds(s, 2, {0, 5, 0, 0}, &err));
    EXPECT_FALSE(m.setFaceColorIds(s, 9, {0, 0, 0, 0}, &err));
    EXPECT_TRUE(m.validate());
}

TEST(MeshTriangles, CountsOfQuadsAndNgons) {
    struct Case {
        const char* name;
        std::vector<Vec3f> pts;
        int expected;
    };
    // Each n-sided face must split into n - 2 triangles.
    const Case cases[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1},
        {"quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 2},
        {"hexagon", {{2, 0, 0}, {1, 1.7f, 0}, {-1, 1.7f, 0}, {-2, 0, 0}, {-1, -1.7f, 0}, {1, -1.7f, 0}}, 4},
        // Concave arrow head: a fan from corner 0 would leave the outline.
        {"concave", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, 2},
    };
    for (const Case& c : cases) {
        Mesh m;
        std::vector<int> conn(c.pts.size());
        for (size_t i = 0; i < conn.size(); ++i) conn[i] = int(i);
        ASSERT_TRUE(m.create(c.pts, {int(c.pts.size())}, conn, false)) << c.name;
        EXPECT_EQ(m.faceTriangleCount(0), c.expected) << c.name;
        // The triangles cover the face exactly: their areas add up to the polygon area.
        double polyArea = 0.5 * std::fabs([&] {
            double s = 0;
            for (size_t i = 0; i < c.pts.size(); ++i) {
                const Vec3f &a = c.pts[i], &b = c.pts[(i + 1) % c.pts.size()];
                s += double(a.x) * b.y - double(b.x) * a.y;
            }
            return s;
        }());
        EXPECT_NEAR(m.faceArea(0), polyArea, 1e-5) << c.name;
    }
}

TEST(MeshQuery, ClosestPointOnPlaneAndCube) {
    Mesh plane;
    // A 2-by-2 square on y = 0 whose corners have UVs (0,0), (1,0), (1,1) and (0,1), so u = (x +
    // 1)/2 and v = (1 - z)/2. For example, x = 0.25 and z = -0.5 give 0.625 and 0.75.
    ASSERT_TRUE(plane.create({{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}}, {4}, {0, 1, 2, 3}, false));
    ASSERT_TRUE(plane.setUVs(0, {0, 1, 1, 0}, {0, 0, 1, 1}));
    ASSERT_TRUE(plane.setFaceUVIds(0, 0, {0, 1, 2, 3}));
    struct Case {
        Vec3 query, expected;
        float u, v;
    };
    const Case cases[] = {
        {{0.25, 3, -0.5}, {0.25, 0, -0.5}, 0.625f, 0.75f},
        {{0, -2, 0}, {0, 0, 0}, 0.5f, 0.5f},
        {{5, 1, 0}, {1, 0, 0}, 1.0f, 0.5f},  // outside: clamps to the border
    };
    for (const Case& c : cases) {
        MeshHit hit;
        ASSERT_TRUE(plane.closestPoint(c.query, hit));
        expectNear(hit.point, c.expected);
        EXPECT_EQ(hit.face, 0);
        expectNear(plane.normalAtHit(hit), {0, 1, 0});
        float u = 0, v = 0;
        ASSERT_TRUE(plane.uvAtHit(0, hit, u, v));
        EXPECT_NEAR(u, c.u, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
    Mesh c = cube(false);
    MeshHit hit;
    ASSERT_TRUE(c.closestPoint({0.1, 0.2, 3}, hit));
    expectNear(hit.point, {0.1, 0.2, 0.5});
    EXPECT_EQ(hit.face, 0);
    // Straight down from z = 3 to the face at z = 0.5 gives distance 2.5.
    EXPECT_NEAR(hit.distance, 2.5, 1e-9);
    // Beyond the corner, the nearest point is vertex 3 itself.
    ASSERT_TRUE(c.closestPoint({2, 2, 2}, hit));
    expectNear(hit.point, {0.5, 0.5, 0.5});
    ASSERT_TRUE(c.closestPoint({0.4, 0.0, 0.1}, hit));  // inside: nearest face is +x
    expectNear(hit.point, {0.5, 0.0, 0.1});
    EXPECT_EQ(hit.face, 4);
    float u, v;
    EXPECT_FALSE(c.uvAtHit(0, hit, u, v));  // no UVs assigned
    EXPECT_FALSE(Mesh().closestPoint({0, 0, 0}, hit));
}

// The mesh-wide query is the nearest of the per-face ones; on a tie (a
// corner three faces share, an edge two share) the lowest face wins.
TEST(MeshQuery, ClosestPointIsTheFirstNearestOfThePerFaceQueries) {
    Mesh c = cube(false);
    const Vec3 queries[] = {{0.1, 0.2, 3}, {2, 2, 2}, {0.4, 0.0, 0.1}, {0, 3, 3}, {-0.2, 0.1, -0.3}};
    for (const Vec3& q : queries) {
        MeshHit nearest;
        int nearestFace = -1;
        for (int f = 0; f < c.numFaces(); ++f) {
            MeshHit h;
            ASSERT_TRUE(c.closestPointOnFace(q, f, h));
            EXPECT_EQ(h.face, f);
            // Strict < keeps the first face on a tie, which is the rule the mesh-wide query must
            // match.
            if (nearestFace < 0 || h.distance < nearest.distance) {
                nearest = h;
                nearestFace = f;
            }
        }
        MeshHit hit;
        ASSERT_TRUE(c.closestPoint(q, hit));
        EXPECT_EQ(hit.face, nearestFace) << q.x << " " << q.y << " " << q.z;
        EXPECT_EQ(hit.triangle, nearest.triangle);
        // Exact equality, not a tolerance: the mesh-wide hit must reproduce the chosen per-face
        // hit bit for bit.
        EXPECT_EQ(hit.distance, nearest.distance);
        expectNear(hit.point, nearest.point, 0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(hit.corners[k], nearest.corners[k]);
    }
    MeshHit corner;
    ASSERT_TRUE(c.closestPoint({2, 2, 2}, corner));
    MeshHit other;
    // (2,2,2) is nearest vertex 3, which faces 0, 1 and 4 share, so face 0 wins and face 1 ties
    // it.
    ASSERT_TRUE(c.closestPointOnFace({2, 2, 2}, corner.face + 1, other));
    EXPECT_EQ(other.distance, corner.distance);  // a real tie: the lower face was kept
    MeshHit none;
    EXPECT_FALSE(c.closestPointOnFace({0, 0, 0}, -1, none));
    EXPECT_FALSE(c.closestPointOnFace({0, 0, 0}, c.numFaces(), none));
}
