/*
 * Implements the mesh function set over scene geometry: an instance is attached either to a
 * standalone MeshData value or to a mesh shape node, and queries and edits then resolve to the
 * Mesh held there. setObject clears obj_, data_ and path_ before attaching, so a failed attach
 * leaves the set empty; data_ is set only for standalone data, and path_ only for shape nodes.
 * Reads go through meshData(), while edits go through editable(), which for a shape node asks the
 * scene for geometry it may modify. Creation validates counts, builds a Mesh, then either fills an
 * owner MeshData or makes a new shape node (plus a transform when no parent is given), and
 * reattaches the set to the result.
 */
#include <maya/MFnMesh.h>

#include "api/mesh/fn_mesh_common.h"

#include <cstdio>

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;
using scene::MeshData;
using scene::meshgeom::Vec3f;

// Both constructors attach through setObject and pass its result out through status; when
// attaching fails the set stays empty.
MFnMesh::MFnMesh(const MObject& object, MStatus* status) { setStatus(status, setObject(object)); }
MFnMesh::MFnMesh(const MDagPath& path, MStatus* status) { setStatus(status, setObject(path)); }

// Standalone mesh data sets obj_ and data_ with no path; a shape node sets obj_ and looks up a DAG
// path so world-space calls can use its transform. Any other object returns kInvalidParameter with
// all three fields cleared.
MStatus MFnMesh::setObject(const MObject& object) {
    // All three fields are reset first so nothing from a previous attach survives a failed one.
    obj_ = MObject();
    data_ = MObject();
    path_ = MDagPath();
    if (std::dynamic_pointer_cast<MeshData>(object.object())) {
        obj_ = object;
        data_ = object;
        return MStatus::kSuccess;
    }
    if (!shapeNode(object)) return MStatus::kInvalidParameter;
    obj_ = object;
    // A path is looked up so that world-space queries and edits can reach the node's transform
    // through path_.
    MDagPath::getAPathTo(object, path_);
    return MStatus::kSuccess;
}

// The path is resolved to a mesh path by meshPath, whose error is returned unchanged; data_ stays
// null, so edits go to the shape node rather than standalone data.
MStatus MFnMesh::setObject(const MDagPath& path) {
    obj_ = MObject();
    data_ = MObject();
    path_ = MDagPath();
    MDagPath p;
    MStatus st = meshPath(path, p);
    if (st.error()) return st;
    obj_ = p.node();
    path_ = p;
    return MStatus::kSuccess;
}

// Read access resolves obj_ through geometryOf; edits use editable() instead.
std::shared_ptr<MeshData> MFnMesh::meshData() const { return geometryOf(obj_); }

// Write access: standalone data is edited directly, a shape node's geometry comes from
// editableShapeGeometry, and anything else yields null, which callers treat as failure.
std::shared_ptr<MeshData> MFnMesh::editable() const {
    if (auto d = std::dynamic_pointer_cast<MeshData>(data_.object())) return d;
    if (scene::Node* n = shapeNode(obj_)) return scene::editableShapeGeometry(n);
    return nullptr;
}

// ------------------------------------------------------------------ creation

MObject MFnMesh::createFrom(const MPointArray& pts, const MIntArray& counts, const MIntArray& connects,
                            const MFloatArray* u, const MFloatArray* v, MObject parentOrOwner, MStatus* status) {
    // Shared back end of every create overload and of copy: it converts points to single
    // precision, builds the Mesh in a fresh MeshData, optionally adds UVs to set 0, and only then
    // decides where the geometry goes, so any failure before placement returns a null object
    // without touching the scene.
    std::vector<Vec3f> p;
    p.reserve(pts.length());
    for (const MPoint& q : pts) p.emplace_back(toVec(q));
    auto data = std::make_shared<MeshData>();
    std::string err;
    // Meshes made from lists start with hard edges, as in the host.
    if (!data->mesh.create(p, counts.vec(), connects.vec(), false, &err)) {
        fprintf(stderr, "// Error: MFnMesh::create: %s //\n", err.c_str());
        setStatus(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // UVs are applied only when both arrays are given; a lone u or v array is ignored. Lengths
    // must match, so 4 u values with 3 v values is rejected before setUVs runs.
    if (u && v) {
        if (u->length() != v->length() || !data->mesh.setUVs(0, u->vec(), v->vec())) {
            fprintf(stderr, "// Error: MFnMesh::create: %u u values, %u v values //\n", u->length(), v->length());
            setStatus(status, MStatus::kInvalidParameter);
            return MObject();
        }
    }
    // A mesh data owner is filled in place.
    if (auto owner = std::dynamic_pointer_cast<MeshData>(parentOrOwner.object())) {
        // The owner's mesh is replaced wholesale by moving the new one in; no scene node is made
        // and the owner itself is returned.
        owner->mesh = std::move(data->mesh);
        // Reattach the set to the owner so later calls on this function set act on the filled
        // data.
        setObject(parentOrOwner);
        setStatus(status, MStatus::kSuccess);
        return parentOrOwner;
    }
    scene::Scene& sc = scene::scene();
    // Making nodes needs the mesh node type in the current scene; without it the call fails with
    // kFailure rather than kInvalidParameter.
    if (!scene::meshNodeType(sc)) {
        setStatus(status, MStatus::kFailure);
        return MObject();
    }
    scene::Node* parent = nullptr;
    bool madeTransform = false;
    if (!parentOrOwner.isNull()) {
        parent = std::dynamic_pointer_cast<scene::Node>(parentOrOwner.object()).get();
        // An explicit parent must be a live transform node; a shape, a deleted node or a non-node
        // object is a parameter error and nothing is created.
        if (!parent || !parent->alive() || !parent->type->isTransform) {
            setStatus(status, MStatus::kInvalidParameter);
            return MObject();
        }
    } else {
        std::string e;
        parent = sc.createNode("transform", "polySurface#", nullptr, &e);
        if (!parent) {
            fprintf(stderr, "// Error: MFnMesh::create: %s //\n", e.c_str());
            setStatus(status, MStatus::kFailure);
            return MObject();
        }
        // Remembered so the transform can be removed if the shape fails, and so the transform, not
        // the shape, is returned.
        madeTransform = true;
    }
    std::string e;
    scene::Node* shape = sc.createNode("mesh", "polySurfaceShape#", parent, &e);
    if (!shape) {
        fprintf(stderr, "// Error: MFnMesh::create: %s //\n", e.c_str());
        // Roll back only the transform this call made, so a failed create leaves no empty node
        // behind; a caller-supplied parent is left alone.
        if (madeTransform) sc.deleteNode(parent);
        setStatus(status, MStatus::kFailure);
        return MObject();
    }
    // The built MeshData is handed to the shape node as its geometry only after the node exists.
    scene::setShapeGeometry(shape, data);
    // The set is bound to the new shape whichever object is returned, so later edits reach its
    // geometry.
    setObject(MObject(sc.ptr(shape)));
    setStatus(status, MStatus::kSuccess);
    // The new transform is returned when this call made one, otherwise the shape made under the
    // given parent.
    return madeTransform ? MObject(sc.ptr(parent)) : MObject(sc.ptr(shape));
}

namespace {
// Widens each float point to a double-precision point in order, so the float overloads can share
// the double path.
MPointArray toPoints(const MFloatPointArray& a) {
    MPointArray out;
    for (const MFloatPoint& p : a) out.append(MPoint(p));
    return out;
}
// The host reads the first numVertices points and numPolygons counts.
bool checkCounts(int numVertices, int numPolygons, unsigned nPts, const MIntArray& counts) {
    // Rejects negative counts, more vertices than points supplied, and a polygon count that
    // differs from counts.length(); e.g. numVertices 4 with 6 points passes and uses points 0 to
    // 3, but numPolygons 2 with 3 counts fails.
    if (numVertices < 0 || unsigned(numVertices) > nPts || numPolygons < 0 || unsigned(numPolygons) != counts.length()) {
        fprintf(stderr, "// Error: MFnMesh::create: %d vertices of %u given, %d polygons for %u counts //\n",
                numVertices, nPts, numPolygons, counts.length());
        return false;
    }
    return true;
}
// Copies the first n points; callers have already checked that n lies between 0 and a.length(), so
// indexing stays in range.
MPointArray firstPoints(const MPointArray& a, int n) {
    MPointArray out;
    for (int i = 0; i < n; ++i) out.append(a[unsigned(i)]);
    return out;
}
}  // namespace

// Float-point overload without UVs: widens the points and defers to the double-precision overload,
// which does all validation.
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* status) {
    return create(numVertices, numPolygons, toPoints(vertexArray), polygonCounts, polygonConnects, parentOrOwner,
                  status);
}

// Float-point overload with UVs: widens the points and defers to the double-precision UV overload.
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                        const MFloatArray& vArray, MObject parentOrOwner, MStatus* status) {
    return create(numVertices, numPolygons, toPoints(vertexArray), polygonCounts, polygonConnects, uArray, vArray,
                  parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* status) {
    // Counts are checked before any point is copied; polygonConnects is not checked here but by
    // Mesh::create inside createFrom.
    if (!checkCounts(numVertices, numPolygons, vertexArray.length(), polygonCounts)) {
        setStatus(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // Only the first numVertices points are passed on; extra points in vertexArray are dropped.
    return createFrom(firstPoints(vertexArray, numVertices), polygonCounts, polygonConnects, nullptr, nullptr,
                      parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                        const MFloatArray& vArray, MObject parentOrOwner, MStatus* status) {
    // Same count checks as the overload above, made before the UV arrays are looked at.
    if (!checkCounts(numVertices, numPolygons, vertexArray.length(), polygonCounts)) {
        setStatus(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // The UV arrays are passed by address so createFrom applies them to set 0 after building the
    // mesh.
    return createFrom(firstPoints(vertexArray, numVertices), polygonCounts, polygonConnects, &uArray, &vArray,
                      parentOrOwner, status);
}

// Duplicates the geometry of any object geometryOf accepts, into a new shape node or into an owner
// MeshData.
MObject MFnMesh::copy(const MObject& source, MObject parentOrOwner, MStatus* status) {
    auto src = geometryOf(source);
    if (!src) {
        setStatus(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // The source mesh is copied before create runs, so the copy survives even when source and
    // parentOrOwner are the same MeshData, which create then overwrites with an empty mesh.
    Mesh copyOf = src->mesh;
    // Build an empty mesh at the destination, then put the full copy there.
    MObject result = create(0, 0, MPointArray(), MIntArray(), MIntArray(), parentOrOwner, status);
    // A null result means create failed and has already set the status.
    if (result.isNull()) return result;
    // create reattached the set to the destination, so editable() now yields the destination's
    // geometry.
    auto dst = editable();
    if (!dst) {
        setStatus(status, MStatus::kFailure);
        return MObject();
    }
    // The whole copied Mesh replaces the empty placeholder, so everything the Mesh object holds
    // travels, not only points and faces.
    dst->mesh = std::move(copyOf);
    DONE_EDIT();
    return result;
}

// ------------------------------------------------------------------ counts

int MFnMesh::numVertices(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numVertices(); }
// Each count getter returns 0 on failure through the mesh guard and otherwise reads the count
// straight from the Mesh.
int MFnMesh::numEdges(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numEdges(); }
int MFnMesh::numPolygons(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numFaces(); }
int MFnMesh::numFaceVertices(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numFaceVertices(); }
int MFnMesh::numNormals(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numNormals(); }
int MFnMesh::numUVSets(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numUVSets(); }
int MFnMesh::numColorSets(MStatus* status) const { MESH_OR_FAIL(0) setStatus(status, MStatus::kSuccess); return m.numColorSets(); }

// With no set name, a mesh where uvSetIndex finds no set reports 0 UVs and still succeeds, unlike
// the named overload.
int MFnMesh::numUVs(MStatus* status) const {
    MESH_OR_FAIL(0)
    int s = uvSetIndex(m, nullptr);
    setStatus(status, MStatus::kSuccess);
    return s < 0 ? 0 : int(m.uvSet(s).u.size());
}

int MFnMesh::numUVs(const MString& uvSet, MStatus* status) const {
    MESH_OR_FAIL(0)
    int s = uvSetIndex(m, &uvSet);
    // A named set that cannot be found is a parameter error and the count is 0.
    if (s < 0) { setStatus(status, MStatus::kInvalidParameter); return 0; }
    setStatus(status, MStatus::kSuccess);
    return int(m.uvSet(s).u.size());
}

// With no set name, a mesh where colorSetIndex finds no set reports 0 colours and still succeeds.
int MFnMesh::numColors(MStatus* status) const {
    MESH_OR_FAIL(0)
    int s = colorSetIndex(m, nullptr);
    setStatus(status, MStatus::kSuccess);
    return s < 0 ? 0 : int(m.colorSet(s).colors.size());
}

int MFnMesh::numColors(const MString& colorSet, MStatus* status) const {
    MESH_OR_FAIL(0)
    int s = colorSetIndex(m, &colorSet);
    if (s < 0) { setStatus(status, MStatus::kInvalidParameter); return 0; }
    setStatus(status, MStatus::kSuccess);
    return int(m.colorSet(s).colors.size());
}

// Returns the corner count of a face, or 0 with kInvalidParameter for an id validFace rejects.
int MFnMesh::polygonVertexCount(int polygonId, MStatus* status) const {
    MESH_OR_FAIL(0)
    if (!m.validFace(polygonId)) { setStatus(status, MStatus::kInvalidParameter); return 0; }
    setStatus(status, MStatus::kSuccess);
    return m.faceCount(polygonId);
}

// ------------------------------------------------------------------ points

MStatus MFnMesh::getPoints(MPointArray& out, MSpace::Space space) const {
    MESH_OR_RETURN()
    out.clear();
    // Rebuilds the list from scratch, one point per vertex id in order, each converted by pointIn
    // to the requested space using path_.
    for (int v = 0; v < m.numVertices(); ++v) out.append(pointIn(m, v, &path_, space));
    return MStatus::kSuccess;
}

// The float variant fetches double points and narrows them; out is cleared and refilled even when
// the inner call fails, and since p then holds nothing, out ends empty.
MStatus MFnMesh::getPoints(MFloatPointArray& out, MSpace::Space space) const {
    MPointArray p;
    MStatus st = getPoints(p, space);
    out.clear();
    for (const MPoint& q : p) out.append(MFloatPoint(q));
    return st;
}

MStatus MFnMesh::setPoints(MPointArray& pts, MSpace::Space space) {
    EDIT_OR_RETURN()
    MMatrix w;
    // worldMatrix reports whether the space needs a transform and fills w; such input points are
    // mapped back through the inverse before being stored.
    bool world = worldMatrix(&path_, space, w);
    // The inverse is computed once for the whole array rather than per point.
    MMatrix inv = world ? w.inverse() : MMatrix();
    std::vector<Vec3f> p;
    for (const MPoint& q : pts) p.emplace_back(toVec(world ? q * inv : q));
    // The whole converted array is handed to the mesh in one call.
    m.setPoints(p);
    DONE_EDIT();
    return MStatus::kSuccess;
}

// Widens float points and defers to the double-precision setPoints.
MStatus MFnMesh::setPoints(MFloatPointArray& pts, MSpace::Space space) {
    MPointArray p;
    for (const MFloatPoint& q : pts) p.append(MPoint(q));
    return setPoints(p, space);
}

// An out-of-range vertex id returns kInvalidParameter and leaves pos unchanged.
MStatus MFnMesh::getPoint(int vertexId, MPoint& pos, MSpace::Space space) const {
    MESH_OR_RETURN()
    if (vertexId < 0 || vertexId >= m.numVertices()) return MStatus::kInvalidParameter;
    pos = pointIn(m, vertexId, &path_, space);
    return MStatus::kSuccess;
}

MStatus MFnMesh::setPoint(int vertexId, const MPoint& pos, MSpace::Space space) {
    EDIT_OR_RETURN()
    if (vertexId < 0 || vertexId >= m.numVertices()) return MStatus::kInvalidParameter;
    MMatrix w;
    // Same mapping back from the requested space as setPoints, for a single point.
    MPoint p = worldMatrix(&path_, space, w) ? pos * w.inverse() : pos;
    m.setPoint(vertexId, Vec3f(toVec(p)));
    DONE_EDIT();
    return MStatus::kSuccess;
}

// ------------------------------------------------------------------ topology

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const {
    MESH_OR_RETURN()
    if (!m.validFace(polygonId)) return MStatus::kInvalidParameter;
    vertexList.clear();
    // vertexList is cleared and refilled with the face's vertex ids in corner order.
    for (int i = 0; i < m.faceCount(polygonId); ++i) vertexList.append(m.faceVertex(polygonId, i));
    return MStatus::kSuccess;
}

// Lists the inner loops of faces: for each face key in holeStarts, loop 0 is skipped as the outer
// boundary and loops 1 onward are holes. holeInfoArray gets three ints per hole: face, hole size,
// and the offset of its first vertex in holeVertexArray.
int MFnMesh::getHoles(MIntArray& holeInfoArray, MIntArray& holeVertexArray, MStatus* status) const {
    MESH_OR_FAIL(0)
    holeInfoArray.clear();
    holeVertexArray.clear();
    int holes = 0;
    // Only the face keys are used; each loop's start is read back through faceLoopStart instead of
    // the map's values.
    for (const auto& [f, starts] : m.holeStarts()) {
        for (int l = 1; l < m.faceLoopCount(f); ++l) {
            const int n = m.faceLoopSize(f, l), first = m.faceLoopStart(f, l);
            holeInfoArray.append(f);
            holeInfoArray.append(n);
            // The offset is taken before the hole's vertices are appended, e.g. a 4-vertex hole
            // then a 3-vertex hole in face 5 give 5,4,0 then 5,3,4.
            holeInfoArray.append(int(holeVertexArray.length()));
            for (int i = 0; i < n; ++i) holeVertexArray.append(m.faceVertex(f, first + i));
            ++holes;
        }
    }
    setStatus(status, MStatus::kSuccess);
    return holes;
}

// Both arrays are replaced with the mesh's per-face counts and its flat face-vertex list.
MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const {
    MESH_OR_RETURN()
    vertexCount = MIntArray(m.counts());
    vertexList = MIntArray(m.faceVertexList());
    return MStatus::kSuccess;
}

// Edge ids run from 0 to numEdges()-1; others return kInvalidParameter with vertexList unchanged.
MStatus MFnMesh::getEdgeVertices(int edgeId, int2& vertexList) const {
    MESH_OR_RETURN()
    if (edgeId < 0 || edgeId >= m.numEdges()) return MStatus::kInvalidParameter;
    vertexList[0] = m.edge(edgeId).v0;
    vertexList[1] = m.edge(edgeId).v1;
    return MStatus::kSuccess;
}

// faceTriangles holds three corner indices per triangle, local to the face; faceVertex maps them
// to vertex ids.
MStatus MFnMesh::getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const {
    MESH_OR_RETURN()
    if (!m.validFace(polygonId)) return MStatus::kInvalidParameter;
    const auto& tri = m.faceTriangles(polygonId);
    // E.g. triangleId 1 needs at least 6 entries and reads entries 3 to 5.
    if (triangleId < 0 || size_t(triangleId + 1) * 3 > tri.size()) return MStatus::kInvalidParameter;
    for (int k = 0; k < 3; ++k) vertexList[k] = m.faceVertex(polygonId, tri[size_t(triangleId) * 3 + size_t(k)]);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const {
    MESH_OR_RETURN()
    triangleCounts.clear();
    triangleVertices.clear();
    for (int f = 0; f < m.numFaces(); ++f) {
        const auto& tri = m.faceTriangles(f);
        // Per face the triangle count is the entry count over three, and vertex ids follow in the
        // same order, so a quad split in two adds 2 and six ids.
        triangleCounts.append(int(tri.size() / 3));
        for (int c : tri) triangleVertices.append(m.faceVertex(f, c));
    }
    return MStatus::kSuccess;
}

// Returns the edge's smooth flag; an out-of-range id gives false with kInvalidParameter.
bool MFnMesh::isEdgeSmooth(int edgeId, MStatus* status) const {
    MESH_OR_FAIL(false)
    if (edgeId < 0 || edgeId >= m.numEdges()) { setStatus(status, MStatus::kInvalidParameter); return false; }
    setStatus(status, MStatus::kSuccess);
    return m.edge(edgeId).smooth;
}

MStatus MFnMesh::setEdgeSmoothing(int edgeId, bool smooth) {
    EDIT_OR_RETURN()
    if (!m.setEdgeSmooth(edgeId, smooth)) return MStatus::kInvalidParameter;
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::cleanupEdgeSmoothing() {
    // Normals follow edge flags on demand; nothing is left to rebuild.
    MESH_OR_RETURN()
    DONE_EDIT();
    return MStatus::kSuccess;
}

// Makes no change to the mesh itself; it only runs the mesh guard and the post-edit step.
MStatus MFnMesh::updateSurface() {
    MESH_OR_RETURN()
    DONE_EDIT();
    return MStatus::kSuccess;
}

// Same effect as updateSurface.
MStatus MFnMesh::syncObject() { return updateSurface(); }
