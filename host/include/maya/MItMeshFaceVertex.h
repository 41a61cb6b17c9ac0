/*
 * Steps through the corners of a mesh's faces and answers queries about the current one: its face,
 * mesh vertex, position, normal, UVs and colour. walk_ carries the geometry, the optional path and
 * the index order; corner_ is a second counter next to it, starting at 0.
 */
#pragma once
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/detail/MeshWalk.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MSpace.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <memory>
#include <vector>

// C++ allows an identical typedef to be declared again, so this header and the other mesh iterator
// headers that repeat float2 can be included together. getUV fills the two floats.
typedef float float2[2];

// Walks face-vertices (corners) face by face, of all faces or of the faces of
// a polygon component.
class MItMeshFaceVertex {
public:
    MItMeshFaceVertex(const MObject& mesh, MStatus* status = nullptr);
    MItMeshFaceVertex(const MDagPath& mesh, const MObject& component = MObject::kNullObj, MStatus* status = nullptr);
    ~MItMeshFaceVertex();

    bool isDone(MStatus* status = nullptr);
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& mesh);
    MStatus reset(const MDagPath& mesh, const MObject& component = MObject::kNullObj);
    // The position is given as a face plus a corner within it, and the previous pair comes back
    // through the two out-parameters.
    MStatus setIndex(int faceId, int faceVertexId, int& prevFaceId, int& prevFaceVertexId);

    int faceId(MStatus* status = nullptr);
    int vertId(MStatus* status = nullptr);
    int faceVertId(MStatus* status = nullptr);  // corner within the face
    // Another name for faceVertId, giving the same corner index.
    int faceVertex(MStatus* status = nullptr) { return faceVertId(status); }
    int normalId(MStatus* status = nullptr);
    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject);
    bool hasUVs(MStatus* status = nullptr) const;
    bool hasUVs(const MString& uvSet, MStatus* status = nullptr) const;
    MStatus getUV(float2& uvPoint, const MString* uvSet = nullptr);
    MStatus getUVIndex(int& index, const MString* uvSet = nullptr);
    bool hasColor(MStatus* status = nullptr) const;
    MStatus getColor(MColor& color, const MString* colorSetName = nullptr);
    MStatus getColorIndex(int& colorIndex, const MString* colorSetName = nullptr);
    MObject currentItem(MStatus* status = nullptr);

private:
    MStatus attach(const MObject& obj, const MDagPath* path, const MObject& component);
    int fv() const;
    host::api::meshapi::MeshWalk walk_;
    // Starts at 0 and is kept apart from the walk's position.
    int corner_ = 0;
};
