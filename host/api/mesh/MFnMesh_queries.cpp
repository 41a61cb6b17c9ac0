// MFnMesh: closest points, UVs at a point, areas and bounds.
#include "api/mesh/fn_mesh_common.h"

#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;
using scene::meshgeom::Vec3;

// ------------------------------------------------------------------ queries

namespace {

// Matrices for one query: toWorld from worldMatrix and, only when world is true, its inverse
// toObject.
struct QueryFrame {
    bool world = false;
    MMatrix toWorld, toObject;
};

QueryFrame frameFor(const MDagPath& path, MSpace::Space space) {
    QueryFrame q;
    // world is false when the space needs no transform, and then both matrices stay default.
    q.world = worldMatrix(&path, space, q.toWorld);
    if (q.world) q.toObject = q.toWorld.inverse();
    return q;
}

}  // namespace

// The query point is mapped into object space, searched there, then the point and normal are
// mapped back; transformAsNormal keeps the normal perpendicular under non-uniform scale.
MStatus MFnMesh::getClosestPointAndNormal(const MPoint& toThisPoint, MPoint& theClosestPoint, MVector& theNormal,
                                          MSpace::Space space, int* closestPolygon) const {
    MESH_OR_RETURN()
    QueryFrame q = frameFor(path_, space);
    MPoint local = q.world ? toThisPoint * q.toObject : toThisPoint;
    scene::MeshHit hit;
    // A failed search returns kFailure with every output untouched.
    if (!m.closestPoint(toVec(local), hit)) return MStatus::kFailure;
    theClosestPoint = toPoint(hit.point);
    theNormal = toVector(m.normalAtHit(hit));
    if (q.world) {
        theClosestPoint = theClosestPoint * q.toWorld;
        theNormal = theNormal.transformAsNormal(q.toWorld);
    }
    if (closestPolygon) *closestPolygon = hit.face;
    return MStatus::kSuccess;
}

// Wrapper that discards the normal it does not need.
MStatus MFnMesh::getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint, MSpace::Space space,
                                 int* closestPolygon) const {
    MVector n;
    return getClosestPointAndNormal(toThisPoint, theClosestPoint, n, space, closestPolygon);
}

// Wrapper that discards the point it does not need.
MStatus MFnMesh::getClosestNormal(const MPoint& toThisPoint, MVector& theNormal, MSpace::Space space,
                                  int* closestPolygon) const {
    MPoint p;
    return getClosestPointAndNormal(toThisPoint, p, theNormal, space, closestPolygon);
}

MStatus MFnMesh::getUVAtPoint(const MPoint& toThisPoint, float2& uvPoint, MSpace::Space space, const MString* uvSet,
                              int* closestPolygon) const {
    MESH_OR_RETURN()
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    QueryFrame q = frameFor(path_, space);
    MPoint local = q.world ? toThisPoint * q.toObject : toThisPoint;
    scene::MeshHit hit;
    if (!m.closestPoint(toVec(local), hit)) return MStatus::kFailure;
    // The polygon is reported before the UV lookup, so it is set even when that lookup fails.
    if (closestPolygon) *closestPolygon = hit.face;
    float u = 0, v = 0;
    if (!m.uvAtHit(s, hit, u, v)) return MStatus::kFailure;  // the nearest face is not mapped
    uvPoint[0] = u;
    uvPoint[1] = v;
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonArea(int polygonId, double& area, MSpace::Space space) const {
    MESH_OR_RETURN()
    if (!m.validFace(polygonId)) return MStatus::kInvalidParameter;
    QueryFrame q = frameFor(path_, space);
    // Object space uses the mesh's own face area; otherwise each triangle's corners are converted
    // to the requested space and summed, so transform scale shows in the result.
    if (!q.world) {
        area = m.faceArea(polygonId);
        return MStatus::kSuccess;
    }
    area = 0;
    const auto& tri = m.faceTriangles(polygonId);
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        MPoint a = pointIn(m, m.faceVertex(polygonId, tri[t]), &path_, space);
        MPoint b = pointIn(m, m.faceVertex(polygonId, tri[t + 1]), &path_, space);
        MPoint c = pointIn(m, m.faceVertex(polygonId, tri[t + 2]), &path_, space);
        // Triangle area is half the length of the cross product of two edges, e.g. corners
        // (0,0,0), (2,0,0), (0,2,0) give 0.5 × 4 = 2.
        area += 0.5 * ((b - a) ^ (c - a)).length();
    }
    return MStatus::kSuccess;
}

double MFnMesh::area(MSpace::Space space, MStatus* status) const {
    MESH_OR_FAIL(0.0)
    double total = 0;
    for (int f = 0; f < m.numFaces(); ++f) {
        double a = 0;
        // Sums getPolygonArea over every face; its status is ignored because each id here is in
        // range.
        getPolygonArea(f, a, space);
        total += a;
    }
    setStatus(status, MStatus::kSuccess);
    return total;
}

MBoundingBox MFnMesh::boundingBox(MStatus* status) const {
    MESH_OR_FAIL(MBoundingBox())
    setStatus(status, MStatus::kSuccess);
    Vec3 lo, hi;
    // A mesh with no bounds gives a default box, still with success.
    if (!m.bounds(lo, hi)) return MBoundingBox();
    return MBoundingBox(toPoint(lo), toPoint(hi));
}
