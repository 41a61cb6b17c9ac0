/*
 * Checks the mesh function set and the four mesh iterators against a unit cube built from fixed
 * point and index tables. The cube is used first as a mesh data object with no scene, then as
 * shapes in a new scene. The data-object tests cover creation, bad input, UVs, colours, holes and
 * iteration. The scene tests add transforms and world space, component filters, setIndex jumps,
 * shading-engine membership and upstream connections. Expected values follow from the cube's 8
 * vertices, 12 edges, 6 unit quads and 24 corners.
 */
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshFaceVertex.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Eight corners of a cube with side 1 centred at the origin; vertices 0 to 3 lie on z = 0.5, the
// side that face 0 uses.
MFloatPointArray cubePoints() {
    const float p[8][3] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                           {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};
    MFloatPointArray a;
    for (auto& q : p) a.append(q[0], q[1], q[2]);
    return a;
}
const MIntArray kCounts = {4, 4, 4, 4, 4, 4};
// Four vertex ids per face: face 0 is the z = +0.5 side, face 1 the y = +0.5 side, face 4 the x =
// +0.5 side and face 5 the x = -0.5 side, and later expectations rely on this.
const MIntArray kConnects = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};

// A cube in a mesh data object (no scene involved).
MObject cubeData(MFnMesh& fn) {
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MStatus st;
    MObject r = fn.create(8, 6, cubePoints(), kCounts, kConnects, data, &st);
    EXPECT_EQ(st, MStatus::kSuccess);
    // Given a data object as parent, create returns that same object rather than a new transform.
    EXPECT_EQ(r, data);
    return data;
}

}  // namespace

TEST(MFnMeshData, CreateIntoDataObject) {
    MFnMesh fn;
    MObject data = cubeData(fn);
    EXPECT_TRUE(data.hasFn(MFn::kMeshData));
    EXPECT_EQ(fn.numVertices(), 8);
    EXPECT_EQ(fn.numPolygons(), 6);
    // Each of the cube's 12 edges is shared by two faces, and 6 quads give 24 corners.
    EXPECT_EQ(fn.numEdges(), 12);
    EXPECT_EQ(fn.numFaceVertices(), 24);
    EXPECT_EQ(fn.numNormals(), 24);  // created meshes start with hard edges
    MFnMesh again(data);
    EXPECT_EQ(again.numPolygons(), 6);
    MIntArray verts;
    ASSERT_EQ(fn.getPolygonVertices(2, verts), MStatus::kSuccess);
    EXPECT_EQ(verts.vec(), std::vector<int>({4, 5, 7, 6}));
    MVector n;
    ASSERT_EQ(fn.getPolygonNormal(1, n), MStatus::kSuccess);
    // Face 1 is the y = +0.5 side, so its normal is +y.
    EXPECT_NEAR(n.y, 1.0, 1e-6);
    // Normals through ids: each face-vertex of face 4 points +x.
    MFloatVectorArray normals;
    MIntArray ids;
    ASSERT_EQ(fn.getNormals(normals), MStatus::kSuccess);
    ASSERT_EQ(fn.getFaceNormalIds(4, ids), MStatus::kSuccess);
    for (int id : ids) EXPECT_NEAR(normals[unsigned(id)].x, 1.0f, 1e-6f);
    // Softening every edge leaves one normal per vertex.
    for (int e = 0; e < 12; ++e) ASSERT_EQ(fn.setEdgeSmoothing(e, true), MStatus::kSuccess);
    ASSERT_EQ(fn.cleanupEdgeSmoothing(), MStatus::kSuccess);
    EXPECT_EQ(fn.numNormals(), 8);
    EXPECT_TRUE(fn.isEdgeSmooth(3));
}

TEST(MFnMeshData, BadCreateFails) {
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MFnMesh fn;
    MStatus st;
    MIntArray badConnects = kConnects;
    // 42 names none of the eight vertices.
    badConnects[5] = 42;
    EXPECT_TRUE(fn.create(8, 6, cubePoints(), kCounts, badConnects, data, &st).isNull());
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_TRUE(fn.create(9, 6, cubePoints(), kCounts, kConnects, data, &st).isNull());  // more vertices than given
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_TRUE(fn.create(8, 5, cubePoints(), kCounts, kConnects, data, &st).isNull());  // polygon count mismatch
    // The sizes agree here (two counts, and four ids against a count sum of 4), which leaves the
    // zero-corner first polygon as what is refused.
    EXPECT_TRUE(fn.create(8, 2, cubePoints(), MIntArray({0, 4}), MIntArray({0, 1, 2, 3}), data, &st).isNull());
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    // An unattached function set reports failure instead of crashing.
    MFnMesh none;
    EXPECT_EQ(none.numVertices(&st), 0);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    MPointArray pts;
    EXPECT_EQ(none.getPoints(pts), MStatus::kInvalidParameter);
    MIntArray v;
    MFnMesh fnOk;
    cubeData(fnOk);
    // Face 6 and edge 12 are each one past the last valid index.
    EXPECT_EQ(fnOk.getPolygonVertices(6, v), MStatus::kInvalidParameter);
    int2 ev;
    EXPECT_EQ(fnOk.getEdgeVertices(12, ev), MStatus::kInvalidParameter);
}

TEST(MFnMeshData, UVsColorsAndQueries) {
    MFnMesh fn;
    cubeData(fn);
    MStringArray sets;
    fn.getUVSetNames(sets);
    ASSERT_EQ(sets.length(), 1u);
    EXPECT_EQ(sets[0], "map1");
    EXPECT_EQ(fn.currentUVSetName(), "map1");
    MFloatArray u = {0, 1, 1, 0}, v = {0, 0, 1, 1};
    ASSERT_EQ(fn.setUVs(u, v), MStatus::kSuccess);
    // Only face 0 gets UV ids 0 to 3; the zero counts leave the other faces unmapped.
    ASSERT_EQ(fn.assignUVs(MIntArray({4, 0, 0, 0, 0, 0}), MIntArray({0, 1, 2, 3})), MStatus::kSuccess);
    EXPECT_EQ(fn.numUVs(), 4);
    float uu = 0, vv = 0;
    // Corner 2 of face 0 has UV id 2, which is (1, 1).
    ASSERT_EQ(fn.getPolygonUV(0, 2, uu, vv), MStatus::kSuccess);
    EXPECT_EQ(uu, 1.0f);
    EXPECT_EQ(vv, 1.0f);
    int id = -1;
    EXPECT_EQ(fn.getPolygonUVid(1, 0, id), MStatus::kFailure);  // face 1 has no UVs
    MIntArray counts, uvIds;
    fn.getAssignedUVs(counts, uvIds);
    EXPECT_EQ(counts.vec(), std::vector<int>({4, 0, 0, 0, 0, 0}));
    // UV at a point over the front face (z = 0.5): u = x + 0.5, v = y + 0.5.
    float2 uv;
    int face = -1;
    // The point lies 1.5 above the front face; projected onto it, x 0.25 and y -0.1 give u 0.75
    // and v 0.4.
    ASSERT_EQ(fn.getUVAtPoint(MPoint(0.25, -0.1, 2.0), uv, MSpace::kObject, nullptr, &face), MStatus::kSuccess);
    EXPECT_EQ(face, 0);
    EXPECT_NEAR(uv[0], 0.75f, 1e-5f);
    EXPECT_NEAR(uv[1], 0.4f, 1e-5f);
    MPoint closest;
    // (3, 0.1, 0.2) is nearest the x = +0.5 side, face 4, so the closest point has x 0.5 and the
    // normal there is +x.
    ASSERT_EQ(fn.getClosestPoint(MPoint(3, 0.1, 0.2), closest, MSpace::kObject, &face), MStatus::kSuccess);
    EXPECT_NEAR(closest.x, 0.5, 1e-9);
    EXPECT_EQ(face, 4);
    MVector cn;
    ASSERT_EQ(fn.getClosestNormal(MPoint(3, 0.1, 0.2), cn), MStatus::kSuccess);
    EXPECT_NEAR(cn.x, 1.0, 1e-6);
    // Six unit squares.
    EXPECT_NEAR(fn.area(), 6.0, 1e-9);
    // Colours: none until a set is made; unassigned corners read (-1,-1,-1,-1).
    EXPECT_EQ(fn.numColorSets(), 0);
    ASSERT_EQ(fn.setVertexColor(MColor(1, 0, 0, 1), 0), MStatus::kSuccess);
    // Setting a colour while no colour set exists makes one named colorSet1, and that set becomes
    // current.
    EXPECT_EQ(fn.currentColorSetName(), "colorSet1");
    MColorArray fvc;
    ASSERT_EQ(fn.getFaceVertexColors(fvc), MStatus::kSuccess);
    ASSERT_EQ(fvc.length(), 24u);
    EXPECT_EQ(fvc[0], MColor(1, 0, 0, 1));   // face 0 corner 0 is vertex 0
    // Face 0 corner 1 is vertex 1, which was never coloured.
    EXPECT_EQ(fvc[1], MColor(-1, -1, -1, -1));
    ASSERT_EQ(fn.setFaceVertexColor(MColor(0, 0, 1, 0.5f), 0, 1), MStatus::kSuccess);
    int ci = -1;
    ASSERT_EQ(fn.getFaceVertexColorIndex(0, 1, ci), MStatus::kSuccess);
    // The second distinct colour gets id 1, which brings the colour count to 2.
    EXPECT_EQ(ci, 1);
    EXPECT_EQ(fn.numColors(), 2);
    EXPECT_EQ(fn.setFaceVertexColor(MColor(), 0, 7), MStatus::kInvalidParameter);  // vertex 7 not on face 0
    // Triangles: 2 per quad.
    MIntArray triCounts, triVerts;
    fn.getTriangles(triCounts, triVerts);
    EXPECT_EQ(triCounts.vec(), std::vector<int>({2, 2, 2, 2, 2, 2}));
    // Two triangles per quad gives 12 triangles of 3 vertex ids each.
    EXPECT_EQ(triVerts.length(), 36u);
}

// The corner index points into getFaceVertexColors; the colour id into getColors.
TEST(MFnMeshData, FaceVertexColorIndexAddressesTheCornerArray) {
    MFnMesh fn;
    cubeData(fn);
    int idx = -1;
    // No colour set yet: the corner array still has one (unset) entry per corner.
    ASSERT_EQ(fn.getFaceVertexColorIndex(2, 3, idx), MStatus::kSuccess);
    // Corners are numbered face by face, four per quad, so face 2 corner 3 is 2 * 4 + 3 = 11.
    EXPECT_EQ(idx, 11);
    // Two colours shared by the corners of face 5 only (corners 20..23).
    ASSERT_EQ(fn.setFaceVertexColor(MColor(0, 1, 0, 1), 5, 6), MStatus::kSuccess);
    ASSERT_EQ(fn.setFaceVertexColor(MColor(1, 1, 0, 1), 5, 4), MStatus::kSuccess);
    MColorArray fvc, colours;
    ASSERT_EQ(fn.getFaceVertexColors(fvc), MStatus::kSuccess);
    ASSERT_EQ(fn.getColors(colours), MStatus::kSuccess);
    ASSERT_EQ(colours.length(), 2u);
    // Each row ties a corner to its flat index in the corner array and to its colour id (-1 where
    // unset), and is checked against both arrays.
    struct Case {
        int face, corner, cornerIndex, colourId;
        MColor colour;
    } cases[] = {
        {5, 0, 20, 0, MColor(0, 1, 0, 1)},           // vertex 6
        {5, 3, 23, 1, MColor(1, 1, 0, 1)},           // vertex 4
        {5, 1, 21, -1, MColor(-1, -1, -1, -1)},      // vertex 0, unset
        {0, 0, 0, -1, MColor(-1, -1, -1, -1)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(fn.getFaceVertexColorIndex(c.face, c.corner, idx), MStatus::kSuccess);
        EXPECT_EQ(idx, c.cornerIndex) << c.face << "/" << c.corner;
        EXPECT_EQ(fvc[static_cast<unsigned>(idx)], c.colour) << c.face << "/" << c.corner;
        int id = -2;
        ASSERT_EQ(fn.getColorIndex(c.face, c.corner, id), MStatus::kSuccess);
        EXPECT_EQ(id, c.colourId) << c.face << "/" << c.corner;
        if (id >= 0) {
            EXPECT_EQ(colours[static_cast<unsigned>(id)], c.colour);
        }
    }
    MString missing("noSuchSet");
    // An unknown set name, face 6, corner 4 of a quad and a negative corner are each a bad
    // argument.
    EXPECT_EQ(fn.getFaceVertexColorIndex(0, 0, idx, &missing), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.getFaceVertexColorIndex(6, 0, idx), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.getFaceVertexColorIndex(0, 4, idx), MStatus::kInvalidParameter);
    EXPECT_EQ(fn.getFaceVertexColorIndex(0, -1, idx), MStatus::kInvalidParameter);
}

TEST(MeshIterators, WalkDataObject) {
    MFnMesh fn;
    MObject data = cubeData(fn);
    MStatus st;
    MItMeshPolygon poly(data, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(poly.count(), 6);
    int visited = 0;
    std::set<int> normalIds;
    for (; !poly.isDone(); poly.next(), ++visited) {
        // With no component the walk visits every face in order, so the index equals the visit
        // count.
        EXPECT_EQ(poly.index(), visited);
        ASSERT_EQ(poly.polygonVertexCount(), 4u);
        MIntArray pv;
        fn.getPolygonVertices(poly.index(), pv);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(poly.vertexIndex(i), pv[unsigned(i)]);
            normalIds.insert(poly.normalIndex(i));
        }
        int tris = 0;
        poly.numTriangles(tris);
        EXPECT_EQ(tris, 2);
        MIntArray edges, neighbours;
        poly.getEdges(edges);
        poly.getConnectedFaces(neighbours);
        EXPECT_EQ(edges.length(), 4u);
        EXPECT_EQ(neighbours.length(), 4u);
        EXPECT_FALSE(poly.onBoundary());
        double a = 0;
        poly.getArea(a);
        EXPECT_NEAR(a, 1.0, 1e-9);
    }
    EXPECT_EQ(visited, 6);
    // On the hard-edged cube no two corners share a normal id.
    EXPECT_EQ(normalIds.size(), 24u);
    int prev = -1;
    ASSERT_EQ(poly.setIndex(3, prev), MStatus::kSuccess);
    EXPECT_EQ(poly.index(), 3);
    // Index 6 is past the last face and is refused rather than widened.
    EXPECT_EQ(poly.setIndex(6, prev), MStatus::kInvalidParameter);

    MItMeshEdge edge(data);
    EXPECT_EQ(edge.count(), 12);
    for (; !edge.isDone(); edge.next()) {
        MIntArray faces;
        // On a closed cube every edge borders two faces and is one unit long.
        EXPECT_EQ(edge.getConnectedFaces(faces), 2);
        EXPECT_FALSE(edge.isSmooth());
        EXPECT_NEAR(edge.length(), 1.0, 1e-9);
        EXPECT_NE(edge.index(0), edge.index(1));
    }
    MItMeshVertex vert(data);
    EXPECT_EQ(vert.count(), 8);
    for (; !vert.isDone(); vert.next()) {
        MIntArray nb, faces;
        vert.getConnectedVertices(nb);
        vert.getConnectedFaces(faces);
        // Each cube corner meets three edges and three faces.
        EXPECT_EQ(nb.length(), 3u);
        EXPECT_EQ(faces.length(), 3u);
        MVector n;
        vert.getNormal(n);
        MPoint p = vert.position();
        // Corner positions are (±0.5, ±0.5, ±0.5); a unit normal along the diagonal gives a dot
        // product of 1.5 / sqrt(3), about 0.866.
        EXPECT_GT(n * MVector(p), 0.8);  // averaged normal points outward along the diagonal
    }
    MItMeshFaceVertex fvIt(data);
    int corners = 0, lastFace = -1, lastCorner = -1;
    for (; !fvIt.isDone(); fvIt.next(), ++corners) {
        if (fvIt.faceId() != lastFace) { lastFace = fvIt.faceId(); lastCorner = -1; }
        // Corner ids restart at 0 on each face and count up by one.
        EXPECT_EQ(fvIt.faceVertId(), lastCorner + 1);
        lastCorner = fvIt.faceVertId();
        MIntArray pv;
        fn.getPolygonVertices(fvIt.faceId(), pv);
        EXPECT_EQ(fvIt.vertId(), pv[unsigned(fvIt.faceVertId())]);
    }
    // Six quads of four corners each.
    EXPECT_EQ(corners, 24);
    // Not a mesh: clear failure.
    MItMeshPolygon bad(MObject(), &st);
    EXPECT_NE(st, MStatus::kSuccess);
    // A failed attach still leaves an iterator that reports done, so the usual loop runs zero
    // times.
    EXPECT_TRUE(bad.isDone());
}

// A face with a square hole: the API reports the outline's vertices, then
// the hole's, and where the hole starts.
TEST(MFnMeshData, HolesAreReportedWithTheFace) {
    host::scene::Mesh m;
    // A 4 by 4 outer square around a 2 by 2 inner one, both in z = 0.
    m.setPointList({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    std::string err;
    ASSERT_TRUE(m.setEdgeList({{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}}, &err)) << err;
    // The hole is given by complemented edge ids for edges 7, 6, 5, 4; its vertices later read
    // back as 4, 7, 6, 5, the inner loop walked opposite to the outline.
    ASSERT_TRUE(m.addFaceFromEdges({0, 1, 2, 3}, {{~7, ~6, ~5, ~4}}, &err)) << err;
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    auto d = std::dynamic_pointer_cast<host::scene::MeshData>(data.object());
    ASSERT_NE(d, nullptr);
    // The mesh is placed into a fresh data object, so the API reads it without going through
    // create.
    d->mesh = m;
    MFnMesh fn(data);
    EXPECT_EQ(fn.numPolygons(), 1);
    // Four outline vertices plus four hole vertices.
    EXPECT_EQ(fn.polygonVertexCount(0), 8);
    MIntArray verts;
    ASSERT_EQ(fn.getPolygonVertices(0, verts), MStatus::kSuccess);
    EXPECT_EQ(verts.vec(), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    MIntArray info, holeVerts;
    MStatus st;
    EXPECT_EQ(fn.getHoles(info, holeVerts, &st), 1);
    EXPECT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(info.vec(), (std::vector<int>{0, 4, 0}));
    EXPECT_EQ(holeVerts.vec(), (std::vector<int>{4, 7, 6, 5}));
    MItMeshPolygon it(data);
    EXPECT_TRUE(it.isHoled());
    EXPECT_FALSE(it.isConvex());
    int triangles = 0;
    it.numTriangles(triangles);
    // A polygon with n vertices and h holes triangulates into n + 2h - 2 triangles: 8 + 2 - 2 = 8.
    EXPECT_EQ(triangles, 8);
    EXPECT_TRUE(it.hasValidTriangulation());
    double area = 0;
    EXPECT_EQ(it.getArea(area), MStatus::kSuccess);
    // 16 for the outline minus 4 for the hole.
    EXPECT_NEAR(area, 12.0, 1e-9);
}

// ------------------------------------------------------------- in the scene

class MeshInScene : public ::testing::Test {
protected:
    // Each test starts from a new scene, so nodes and connections from earlier tests do not carry
    // over.
    void SetUp() override { host::scene::scene().newScene(); }
};

TEST_F(MeshInScene, CreateUnderNewTransformAndWorldSpace) {
    MFnMesh fn;
    MStatus st;
    // With a null parent, create builds a transform holding a new mesh shape and returns the
    // transform, while fn moves on to the shape.
    MObject xform = fn.create(8, 6, cubePoints(), kCounts, kConnects, MObject::kNullObj, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    ASSERT_TRUE(xform.hasFn(MFn::kTransform));
    MFnDagNode xfn(xform);
    ASSERT_EQ(xfn.childCount(), 1u);
    MObject shape = xfn.child(0);
    EXPECT_TRUE(shape.hasFn(MFn::kMesh));
    EXPECT_EQ(fn.object(), shape);
    // Move the transform and read points back in world space.
    auto node = std::dynamic_pointer_cast<host::scene::Node>(xform.object());
    ASSERT_TRUE(node);
    host::scene::Plug tx = node->plug("translateX");
    ASSERT_FALSE(tx.isNull());
    // Moving the transform by 10 in x puts vertex 0, at object x -0.5, at world x 9.5.
    ASSERT_EQ(host::scene::scene().setDouble(tx, 10.0), MStatus::kSuccess);
    MDagPath path;
    ASSERT_EQ(MDagPath::getAPathTo(shape, path), MStatus::kSuccess);
    MFnMesh onPath(path);
    MPoint p;
    ASSERT_EQ(onPath.getPoint(0, p, MSpace::kWorld), MStatus::kSuccess);
    EXPECT_NEAR(p.x, 9.5, 1e-9);
    ASSERT_EQ(onPath.getPoint(0, p, MSpace::kObject), MStatus::kSuccess);
    EXPECT_NEAR(p.x, -0.5, 1e-9);
    // Writing world x 9.0 stores 9.0 - 10 = -1.0 in object space.
    ASSERT_EQ(onPath.setPoint(0, MPoint(9.0, -0.5, 0.5), MSpace::kWorld), MStatus::kSuccess);
    ASSERT_EQ(onPath.getPoint(0, p), MStatus::kSuccess);
    EXPECT_NEAR(p.x, -1.0, 1e-6);
    MPoint c;
    ASSERT_EQ(onPath.getClosestPoint(MPoint(20, 0, 0), c, MSpace::kWorld), MStatus::kSuccess);
    // The nearest point to (20, 0, 0) is on the x = +0.5 side, which is at 10.5 in world space.
    EXPECT_NEAR(c.x, 10.5, 1e-6);
    // A transform path stands for its mesh shape.
    MDagPath xpath;
    ASSERT_EQ(MDagPath::getAPathTo(xform, xpath), MStatus::kSuccess);
    MFnMesh viaTransform(xpath, &st);
    EXPECT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(viaTransform.numPolygons(), 6);
    // Iterators on the path see the same world points.
    MItMeshVertex vit(path);
    // The iterator sees the vertex that setPoint moved above, at world x 9.
    EXPECT_NEAR(vit.position(MSpace::kWorld).x, 9.0, 1e-6);
}

TEST_F(MeshInScene, ComponentFilterRestrictsWalk) {
    MFnMesh fn;
    fn.create(8, 6, cubePoints(), kCounts, kConnects);
    MDagPath path = fn.dagPath();
    MFnSingleIndexedComponent compFn;
    MObject faces = compFn.create(MFn::kMeshPolygonComponent);
    compFn.addElement(4);
    compFn.addElement(1);
    MItMeshPolygon poly(path, faces);
    std::vector<int> seen;
    for (; !poly.isDone(); poly.next()) seen.push_back(poly.index());
    // Component order is kept as added, not sorted.
    EXPECT_EQ(seen, (std::vector<int>{4, 1}));
    MObject verts = compFn.create(MFn::kMeshVertComponent);
    compFn.addElement(7);
    compFn.addElement(99);  // beyond the mesh: skipped
    MItMeshVertex vit(path, verts);
    // Element 99 is dropped, which leaves only vertex 7.
    EXPECT_EQ(vit.count(), 1);
    EXPECT_EQ(vit.index(), 7);
    // A component of the wrong kind is refused.
    MStatus st;
    MItMeshEdge eit(path, verts, &st);
    // A vertex component given to an edge iterator is refused, and the iterator reports done.
    EXPECT_EQ(st, MStatus::kInvalidParameter);
    EXPECT_TRUE(eit.isDone());
    MItMeshFaceVertex fvit(path, faces);
    int n = 0;
    for (; !fvit.isDone(); fvit.next()) ++n;
    // Two selected quads give four corners each.
    EXPECT_EQ(n, 8);
}

// setIndex jumps inside a component's walk; a jump outside it goes on over
// the whole mesh from there, for each kind of iterator.
TEST_F(MeshInScene, SetIndexInsideAndOutsideTheComponent) {
    MFnMesh fn;
    fn.create(8, 6, cubePoints(), kCounts, kConnects);
    MDagPath path = fn.dagPath();
    auto walk = [&](auto& it, int jump, int& prev) {
        EXPECT_EQ(it.setIndex(jump, prev), MStatus::kSuccess);
        std::vector<int> seen;
        for (; !it.isDone(); it.next()) seen.push_back(it.index());
        return seen;
    };
    auto component = [](MFn::Type kind) {
        MFnSingleIndexedComponent c;
        MObject o = c.create(kind);
        c.addElement(5);
        c.addElement(2);
        c.addElement(3);
        return o;
    };
    int prev = -1;
    MItMeshPolygon poly(path, component(MFn::kMeshPolygonComponent));
    // The component order is 5, 2, 3; jumping to 2 lands on its second item, so 2 and 3 remain,
    // and prev is 5, the item current before the jump.
    EXPECT_EQ(walk(poly, 2, prev), (std::vector<int>{2, 3}));
    EXPECT_EQ(prev, 5);
    EXPECT_EQ(poly.reset(), MStatus::kSuccess);
    // 4 is outside the component, so the walk widens to all faces and goes on from 4 to 5.
    EXPECT_EQ(walk(poly, 4, prev), (std::vector<int>{4, 5}));
    EXPECT_EQ(poly.setIndex(6, prev), MStatus::kInvalidParameter);

    MItMeshEdge edge(path, component(MFn::kMeshEdgeComponent));
    // 3 is the component's last item, so the walk yields only 3.
    EXPECT_EQ(walk(edge, 3, prev), (std::vector<int>{3}));
    EXPECT_EQ(prev, 5);
    // The jump to 9 lies outside the component and widens the walk over edges 9, 10 and 11 of the
    // twelve.
    EXPECT_EQ(walk(edge, 9, prev), (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(prev, -1);  // the walk had ended
    EXPECT_EQ(edge.setIndex(12, prev), MStatus::kInvalidParameter);

    MItMeshVertex vert(path, component(MFn::kMeshVertComponent));
    // 6 is outside {5, 2, 3}, so the walk widens and runs over vertices 6 and 7.
    EXPECT_EQ(walk(vert, 6, prev), (std::vector<int>{6, 7}));
    EXPECT_EQ(vert.setIndex(-1, prev), MStatus::kInvalidParameter);
}

TEST_F(MeshInScene, ConnectedShadersPerFace) {
    MFnMesh fn;
    fn.create(8, 6, cubePoints(), kCounts, kConnects);
    auto& sc = host::scene::scene();
    auto shape = std::dynamic_pointer_cast<host::scene::Node>(fn.object().object());
    host::scene::Node* sgA = sc.createNode("shadingEngine", "redSG");
    host::scene::Node* sgB = sc.createNode("shadingEngine", "blueSG");
    ASSERT_TRUE(sgA && sgB);
    std::string err;
    // Faces 0 to 3 go to the first set and face 5 to the second; face 4 is in neither.
    ASSERT_EQ(sc.addToSet(sgA, shape.get(), {"f[0:3]"}, &err), MStatus::kSuccess) << err;
    ASSERT_EQ(sc.addToSet(sgB, shape.get(), {"f[5]"}, &err), MStatus::kSuccess) << err;
    MObjectArray shaders;
    MIntArray indices;
    ASSERT_EQ(fn.getConnectedShaders(0, shaders, indices), MStatus::kSuccess);
    ASSERT_EQ(shaders.length(), 2u);
    EXPECT_EQ(MFnDependencyNode(shaders[0]).name(), "redSG");
    // Each face gets the index of its shader in the returned list, and face 4, which has none,
    // gets -1.
    EXPECT_EQ(indices.vec(), std::vector<int>({0, 0, 0, 0, -1, 1}));
    MObjectArray sets, comps;
    ASSERT_EQ(fn.getConnectedSetsAndMembers(0, sets, comps, true), MStatus::kSuccess);
    ASSERT_EQ(comps.length(), 2u);
    MFnSingleIndexedComponent cfn(comps[1]);
    MIntArray el;
    cfn.getElements(el);
    // The second member component lists only face 5.
    EXPECT_EQ(el.vec(), std::vector<int>({5}));
}

TEST_F(MeshInScene, UpstreamGeometryAndEditsDoNotAlias) {
    auto& sc = host::scene::scene();
    // createData with the mesh type yields a MeshData object.
    EXPECT_TRUE(std::dynamic_pointer_cast<host::scene::MeshData>(host::scene::createData("mesh")));
    MFnMesh src;
    src.create(8, 6, cubePoints(), kCounts, kConnects);
    auto a = std::dynamic_pointer_cast<host::scene::Node>(src.object().object());
    host::scene::Node* b = sc.createNode("mesh", "copyShape");
    ASSERT_TRUE(b);
    std::string err;
    // The new shape reads its geometry through the inMesh connection.
    ASSERT_EQ(sc.connect(a->plug("outMesh"), b->plug("inMesh"), false, &err), MStatus::kSuccess) << err;
    MFnMesh dst(MObject(sc.ptr(b)));
    EXPECT_EQ(dst.numPolygons(), 6);
    // Editing the downstream shape keeps the source intact.
    ASSERT_EQ(dst.setPoint(0, MPoint(-3, -0.5, 0.5)), MStatus::kSuccess);
    MPoint p;
    dst.getPoint(0, p);
    EXPECT_NEAR(p.x, -3.0, 1e-6);
    src.getPoint(0, p);
    EXPECT_NEAR(p.x, -0.5, 1e-6);
    // A shape with neither own nor upstream geometry fails cleanly.
    host::scene::Node* empty = sc.createNode("mesh", "emptyShape");
    MStatus st;
    MFnMesh e(MObject(sc.ptr(empty)), &st);
    // Attaching to a shape without geometry succeeds; the failure shows only once a query needs
    // the mesh.
    EXPECT_EQ(st, MStatus::kSuccess);
    EXPECT_EQ(e.numVertices(&st), 0);
    EXPECT_EQ(st, MStatus::kInvalidParameter);
}

TEST_F(MeshInScene, PolygonUVAtPointStaysOnTheIteratorsFace) {
    MFnMesh fn;
    MStatus st;
    MObject xform = fn.create(8, 6, cubePoints(), kCounts, kConnects, MObject::kNullObj, &st);
    ASSERT_EQ(st, MStatus::kSuccess);
    MFloatArray u = {0, 1, 1, 0}, v = {0, 0, 1, 1};
    ASSERT_EQ(fn.setUVs(u, v), MStatus::kSuccess);
    // UVs go to face 0 only, as in the data-object test.
    ASSERT_EQ(fn.assignUVs(MIntArray({4, 0, 0, 0, 0, 0}), MIntArray({0, 1, 2, 3})), MStatus::kSuccess);
    auto node = std::dynamic_pointer_cast<host::scene::Node>(xform.object());
    ASSERT_EQ(host::scene::scene().setDouble(node->plug("translateX"), 10.0), MStatus::kSuccess);
    MDagPath path;
    ASSERT_EQ(MDagPath::getAPathTo(xform, path), MStatus::kSuccess);
    MItMeshPolygon it(path);
    int previous = 0;
    // The iterator is placed on face 0, the one with UVs.
    ASSERT_EQ(it.setIndex(0, previous), MStatus::kSuccess);
    // The front face (z = 0.5) maps u = x + 0.5, v = y + 0.5 in object space.
    float2 uv = {-1, -1};
    // In object space this is (0.25, -0.1, 3.0); its closest point on face 0 is (0.25, -0.1, 0.5),
    // which gives u 0.75 and v 0.4.
    MPoint world(10.25, -0.1, 3.0);  // off the face: its closest point on the face counts
    ASSERT_EQ(it.getUVAtPoint(world, uv, MSpace::kWorld), MStatus::kSuccess);
    EXPECT_NEAR(uv[0], 0.75f, 1e-5f);
    EXPECT_NEAR(uv[1], 0.4f, 1e-5f);
    MPoint object(0.25, -0.1, 0.5);
    ASSERT_EQ(it.getUVAtPoint(object, uv, MSpace::kObject), MStatus::kSuccess);
    EXPECT_NEAR(uv[0], 0.75f, 1e-5f);
    // A point nearer another face still reads this face, clamped to its edge.
    MPoint beside(0.25, 3.0, 0.5);
    ASSERT_EQ(it.getUVAtPoint(beside, uv, MSpace::kObject), MStatus::kSuccess);
    // y 3.0 clamps to the face edge at 0.5, so v is 1.
    EXPECT_NEAR(uv[1], 1.0f, 1e-5f);
    // A face without UVs fails.
    ASSERT_EQ(it.setIndex(1, previous), MStatus::kSuccess);
    EXPECT_EQ(it.getUVAtPoint(object, uv, MSpace::kObject), MStatus::kFailure);
}
