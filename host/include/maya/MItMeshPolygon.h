/*
 * Steps through the polygons of a mesh and answers queries about the current one: its vertices,
 * normals, points, area and shape tests, UVs, colours, triangulation and neighbours. setPoint and
 * updateSurface make edits. walk_ holds the geometry, the optional DAG path and the order of face
 * indices. face() reads the index at the walk's position, so per-face queries have meaning only
 * while isDone() is false. component_ is kept next to the walk as separate state.
 */
#pragma once
#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/detail/MeshWalk.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MString.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include <memory>
#include <vector>

// This is the same typedef as in the other mesh iterator headers; the identical redeclaration is
// legal C++, so they can be included together.
typedef float float2[2];

// Walks the polygons of a mesh (all, or those of a polygon component).
class MItMeshPolygon {
public:
    MItMeshPolygon(const MObject& polyObject, MStatus* status = nullptr);
    MItMeshPolygon(const MDagPath& polyObject, const MObject& component = MObject::kNullObj, MStatus* status = nullptr);
    ~MItMeshPolygon();

    bool isDone(MStatus* status = nullptr);
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& polyObject);
    MStatus reset(const MDagPath& polyObject, const MObject& component = MObject::kNullObj);
    int count(MStatus* status = nullptr);
    int index(MStatus* status = nullptr);
    MStatus setIndex(int index, int& prevIndex);
    MObject currentItem(MStatus* status = nullptr);

    unsigned int polygonVertexCount(MStatus* status = nullptr);
    int vertexIndex(int index, MStatus* status = nullptr);
    MStatus getVertices(MIntArray& vertices);
    // The corner here is named as local to the face, unlike the mesh-wide indices that getVertices
    // and getEdges fill.
    int normalIndex(int localVertexIndex, MStatus* status = nullptr) const;
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject) const;
    MStatus getNormal(unsigned int vertexIndex, MVector& normal, MSpace::Space space = MSpace::kObject) const;
    MStatus getNormals(MVectorArray& normals, MSpace::Space space = MSpace::kObject) const;
    MPoint point(int index, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus getPoints(MPointArray& points, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus setPoint(const MPoint& point, unsigned int index, MSpace::Space space = MSpace::kObject);
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus getArea(double& area, MSpace::Space space = MSpace::kObject);
    bool zeroArea(MStatus* status = nullptr);
    bool isPlanar(MStatus* status = nullptr);
    bool isConvex(MStatus* status = nullptr);
    bool isHoled(MStatus* status = nullptr);

    bool hasUVs(MStatus* status = nullptr) const;
    bool hasUVs(const MString& uvSet, MStatus* status = nullptr) const;
    // float2& binds only to an array of exactly two floats, so the result comes back in uvPoint[0]
    // and uvPoint[1]. A null uvSet pointer is the default.
    MStatus getUV(int vertex, float2& uvPoint, const MString* uvSet = nullptr) const;
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr) const;
    MStatus getUVIndex(int vertex, int& index, const MString* uvSet = nullptr);
    // Besides the index, this overload also returns the UV's two coordinates through u and v.
    MStatus getUVIndex(int vertex, int& index, float& u, float& v, const MString* uvSet = nullptr);

    // UV of the point of this face closest to pt (interpolated in that triangle).
    MStatus getUVAtPoint(MPoint& pt, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                         const MString* uvSet = nullptr);

    bool hasColor(MStatus* status = nullptr);
    // This form asks about a single corner of the face rather than the whole face.
    bool hasColor(int localVertexIndex, MStatus* status = nullptr);
    // Average colour of the face's assigned corners.
    MStatus getColor(MColor& color, const MString* colorSetName = nullptr);
    // The int here picks one corner; the other getColor overload takes a colour set and averages.
    MStatus getColor(MColor& color, int vertexIndex);
    MStatus getColors(MColorArray& colors, const MString* colorSetName = nullptr);
    MStatus getColorIndex(int vertexIndex, int& colorIndex, const MString* colorSetName = nullptr);
    MStatus getColorIndices(MIntArray& colorIndex, const MString* colorSetName = nullptr);

    // The triangle queries are const and default to object space, so they can be called through a
    // const iterator.
    MStatus numTriangles(int& triCount) const;
    MStatus getTriangle(int localTriIndex, MPointArray& points, MIntArray& vertexList,
                        MSpace::Space space = MSpace::kObject) const;
    MStatus getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space = MSpace::kObject) const;
    bool hasValidTriangulation(MStatus* status = nullptr) const;

    MStatus getEdges(MIntArray& edges);
    MStatus getConnectedFaces(MIntArray& faces);
    MStatus getConnectedEdges(MIntArray& edges);
    MStatus getConnectedVertices(MIntArray& vertices);
    MStatus numConnectedFaces(int& faceCount) const;
    bool onBoundary(MStatus* status = nullptr);
    bool isConnectedToFace(int index, MStatus* status = nullptr);

    MStatus updateSurface();
    MStatus geomChanged();

private:
    MStatus attach(const MObject& obj, const MDagPath* path, const MObject& component);
    // Reads order[pos] of the walk, so it is valid only before the walk is done.
    int face() const { return walk_.current(); }
    // Shares the mesh data through a shared_ptr, so the geometry outlives any scene change for as
    // long as the iterator exists.
    host::api::meshapi::MeshWalk walk_;
    MObject component_;
};
