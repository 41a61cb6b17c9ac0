/*
 * Steps through edge indices of a mesh and answers queries about the current edge: its end
 * vertices and their points, its length and centre, smoothing, boundary state and neighbours. All
 * position state lives in walk_, attached from an object or from a DAG path plus an optional
 * component. edge() reads the index at the walk's current position.
 */
#pragma once
#include <maya/MDagPath.h>
#include <maya/detail/MeshWalk.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MSpace.h>

#include <memory>
#include <vector>


// Walks the edges of a mesh (all, or those of an edge component).
class MItMeshEdge {
public:
    MItMeshEdge(const MObject& polyObject, MStatus* status = nullptr);
    MItMeshEdge(const MDagPath& polyObject, const MObject& component = MObject::kNullObj, MStatus* status = nullptr);
    ~MItMeshEdge();

    bool isDone(MStatus* status = nullptr);
    MStatus next();
    MStatus reset();
    MStatus reset(const MObject& polyObject);
    MStatus reset(const MDagPath& polyObject, const MObject& component = MObject::kNullObj);
    int count(MStatus* status = nullptr);
    int index(MStatus* status = nullptr);
    MStatus setIndex(int index, int& prevIndex);
    MObject currentItem(MStatus* status = nullptr);

    // End vertex 0 or 1 of the edge.
    int index(int vertex, MStatus* status = nullptr);
    // Another name for index(vertex), giving the same result.
    int vertexId(int vertex, MStatus* status = nullptr) { return index(vertex, status); }
    MPoint point(int vertex, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    // This takes the end as unsigned, while point and index take it as int.
    MStatus setPoint(const MPoint& point, unsigned int vertex, MSpace::Space space = MSpace::kObject);
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    MStatus getLength(double& length, MSpace::Space space = MSpace::kObject);
    double length(MSpace::Space space = MSpace::kObject, MStatus* status = nullptr);
    bool isSmooth(MStatus* status = nullptr) const;
    MStatus setSmoothing(bool smooth = true);
    int getConnectedFaces(MIntArray& faceList, MStatus* status = nullptr) const;
    int getConnectedEdges(MIntArray& edgeList, MStatus* status = nullptr) const;
    MStatus numConnectedFaces(int& faceCount) const;
    MStatus numConnectedEdges(int& edgeCount) const;
    bool onBoundary(MStatus* status = nullptr);
    bool connectedToFace(int index, MStatus* status = nullptr);
    bool connectedToEdge(int index, MStatus* status = nullptr);
    MStatus updateSurface();

private:
    MStatus attach(const MObject& obj, const MDagPath* path, const MObject& component);
    // Reads order[pos] of the walk, so it has meaning only while isDone() is false.
    int edge() const { return walk_.current(); }
    // Holds the mesh data through a shared_ptr, so the geometry stays alive for as long as the
    // iterator does.
    host::api::meshapi::MeshWalk walk_;
};
