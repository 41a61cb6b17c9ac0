// MFnMesh: normals, per vertex and per face corner, and their locks.
#include "api/mesh/fn_mesh_common.h"

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;
using scene::meshgeom::Vec3;
using scene::meshgeom::Vec3f;

// ------------------------------------------------------------------ normals

MStatus MFnMesh::getNormals(MFloatVectorArray& normals, MSpace::Space space) const {
    MESH_OR_RETURN()
    normals.clear();
    // Returns the mesh's normal table in normal-id order, each converted to the requested space by
    // normalIn.
    for (const Vec3f& n : m.normals()) normals.append(MFloatVector(normalIn(toVector(n), &path_, space)));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getNormalIds(MIntArray& normalIdCounts, MIntArray& normalIds) const {
    MESH_OR_RETURN()
    normalIdCounts = MIntArray(m.counts());
    normalIds.clear();
    // Counts match getVertices and ids are one per face-vertex in the same flat order, so entry k
    // of normalIds belongs to face-vertex k.
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) normalIds.append(m.normalId(fv));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceNormalIds(int faceIndex, MIntArray& normals) const {
    MESH_OR_RETURN()
    if (!m.validFace(faceIndex)) return MStatus::kInvalidParameter;
    normals.clear();
    // faceOffset gives the face's first face-vertex index; adding the local corner gives the flat
    // index normalId expects.
    for (int i = 0; i < m.faceCount(faceIndex); ++i) normals.append(m.normalId(m.faceOffset(faceIndex) + i));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceVertexNormal(int faceIndex, int vertexIndex, MVector& normal, MSpace::Space space) const {
    MESH_OR_RETURN()
    int fv = m.findCorner(faceIndex, vertexIndex);
    if (fv < 0) return MStatus::kInvalidParameter;
    normal = normalIn(toVector(m.faceVertexNormal(fv)), &path_, space);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getFaceVertexNormals(int faceIndex, MFloatVectorArray& normals, MSpace::Space space) const {
    MESH_OR_RETURN()
    if (!m.validFace(faceIndex)) return MStatus::kInvalidParameter;
    normals.clear();
    for (int i = 0; i < m.faceCount(faceIndex); ++i)
        normals.append(MFloatVector(normalIn(toVector(m.faceVertexNormal(m.faceOffset(faceIndex) + i)), &path_, space)));
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const {
    MESH_OR_RETURN()
    if (!m.validFace(polygonId)) return MStatus::kInvalidParameter;
    normal = normalIn(toVector(m.faceNormal(polygonId)), &path_, space);
    return MStatus::kSuccess;
}

// Unweighted form of the overload below.
MStatus MFnMesh::getVertexNormal(int vertexId, MVector& normal, MSpace::Space space) const {
    return getVertexNormal(vertexId, false, normal, space);
}

MStatus MFnMesh::getVertexNormal(int vertexId, bool angleWeighted, MVector& normal, MSpace::Space space) const {
    MESH_OR_RETURN()
    if (vertexId < 0 || vertexId >= m.numVertices()) return MStatus::kInvalidParameter;
    // angleWeighted is passed through to the mesh's vertex normal calculation.
    normal = normalIn(toVector(m.vertexNormal(vertexId, angleWeighted)), &path_, space);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getVertexNormals(bool angleWeighted, MFloatVectorArray& normals, MSpace::Space space) const {
    MESH_OR_RETURN()
    normals.clear();
    for (int v = 0; v < m.numVertices(); ++v)
        normals.append(MFloatVector(normalIn(toVector(m.vertexNormal(v, angleWeighted)), &path_, space)));
    return MStatus::kSuccess;
}

// The MDGModifier is unnamed and unused; the change applies to the mesh at once.
MStatus MFnMesh::setFaceVertexNormal(MVector& normal, int faceId, int vertexId, MSpace::Space space, MDGModifier*) {
    EDIT_OR_RETURN()
    int fv = m.findCorner(faceId, vertexId);
    if (fv < 0) return MStatus::kInvalidParameter;
    MMatrix w;
    // World normals come back to object space through the transposed matrix.
    MVector n = worldMatrix(&path_, space, w) ? normal.transformAsNormal(w.inverse()) : normal;
    m.setFaceVertexNormal(fv, Vec3(n.x, n.y, n.z));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::setVertexNormal(MVector& normal, int vertexId, MSpace::Space space, MDGModifier*) {
    EDIT_OR_RETURN()
    if (vertexId < 0 || vertexId >= m.numVertices()) return MStatus::kInvalidParameter;
    MMatrix w;
    MVector n = worldMatrix(&path_, space, w) ? normal.transformAsNormal(w.inverse()) : normal;
    // The same normal is set on every corner of every face that touches the vertex, so all its
    // face-vertex normals share one value.
    for (int f : m.vertexFaces(vertexId))
        for (int i = 0; i < m.faceCount(f); ++i)
            if (m.faceVertex(f, i) == vertexId) m.setFaceVertexNormal(m.faceOffset(f) + i, Vec3(n.x, n.y, n.z));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::unlockFaceVertexNormals(MIntArray& faceList, MIntArray& vertexList) {
    EDIT_OR_RETURN()
    if (faceList.length() != vertexList.length()) return MStatus::kInvalidParameter;
    // Every pair is validated before any is unlocked, so one bad pair leaves all normals as they
    // were.
    for (unsigned i = 0; i < faceList.length(); ++i)
        if (m.findCorner(faceList[i], vertexList[i]) < 0) return MStatus::kInvalidParameter;
    for (unsigned i = 0; i < faceList.length(); ++i) m.unlockFaceVertexNormal(m.findCorner(faceList[i], vertexList[i]));
    DONE_EDIT();
    return MStatus::kSuccess;
}

MStatus MFnMesh::unlockVertexNormals(MIntArray& vertexList) {
    EDIT_OR_RETURN()
    for (int v : vertexList)
        if (v < 0 || v >= m.numVertices()) return MStatus::kInvalidParameter;
    // Each listed vertex has the corners of all its faces unlocked.
    for (int v : vertexList)
        for (int f : m.vertexFaces(v))
            for (int i = 0; i < m.faceCount(f); ++i)
                if (m.faceVertex(f, i) == v) m.unlockFaceVertexNormal(m.faceOffset(f) + i);
    DONE_EDIT();
    return MStatus::kSuccess;
}

bool MFnMesh::isNormalLocked(int normalId, MStatus* status) const {
    MESH_OR_FAIL(false)
    if (normalId < 0 || normalId >= m.numNormals()) { setStatus(status, MStatus::kInvalidParameter); return false; }
    setStatus(status, MStatus::kSuccess);
    // Reads the lock flag of the first face-vertex that uses this normal id; if no face-vertex
    // uses it, the result is false with success.
    for (int fv = 0; fv < m.numFaceVertices(); ++fv)
        if (m.normalId(fv) == normalId) return m.isNormalLocked(fv);
    return false;
}
