/*
 * ordSelection prints each item of the active selection, with its selection strings, to standard
 * output. advSubdivide cuts every selected mesh face that has exactly four corners into four. It
 * takes the midpoints of the corners' sides, maps them to mesh edges and runs two polySplit
 * commands per face. Before cutting it records the last vertex, edge and polygon index of each
 * item, and for each face it records how many cuts succeeded. doIt does the work and ends in
 * redoIt; undoIt and redoIt replay the host's undo and redo for those cuts and switch the
 * selection between the start and the new faces.
 */
#include "MeshEditCommands.h"

#include "FaceGeometry.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <iostream>

namespace vl2mesh {

// ------------------------------------------------------------ ordSelection

void* OrdSelection::creator() { return new OrdSelection; }

MStatus OrdSelection::doIt(const MArgList&) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    std::cout << "*** Start of current selection ***" << std::endl;
    for (unsigned a = 0; a < selection.length(); ++a) {
        std::cout << "#" << a << "=" << std::endl;
        MStringArray strings;
        selection.getSelectionStrings(a, strings);
        for (unsigned s = 0; s < strings.length(); ++s) std::cout << "\t" << strings[s].asChar() << std::endl;
    }
    std::cout << "--- end of selection list ---" << std::endl;
    std::cout.flush();
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ advSubdivide

namespace {

MPoint worldPoint(const MFnMesh& mesh, int vertex) {
    MPoint p;
    // World space is used so that the corners and the edge candidates are compared in the same
    // space.
    mesh.getPoint(vertex, p, MSpace::kWorld);
    return p;
}

MPoint midpoint(const MPoint& a, const MPoint& b) { return MPoint((a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5); }

// The mesh's edges that join two vertices of the face.
std::vector<EdgeCandidate> faceEdges(const MFnMesh& mesh, const std::vector<int>& faceVertices) {
    std::vector<EdgeCandidate> edges;
    const int count = mesh.numEdges();
    // Every edge of the mesh is tested against the face's vertex list, so the cost grows with the
    // edge count times the face size; an edge whose vertices cannot be read is reported and left
    // out.
    for (int e = 0; e < count; ++e) {
        int2 ends;
        const MStatus status = mesh.getEdgeVertices(e, ends);
        if (status.error()) {
            std::cout << "*** Error in vertexOnEdge :" << status.errorString().asChar() << std::endl;
            continue;
        }
        const auto inFace = [&](int v) { return std::find(faceVertices.begin(), faceVertices.end(), v) != faceVertices.end(); };
        if (inFace(ends[0]) && inFace(ends[1])) edges.push_back({e, worldPoint(mesh, ends[0]), worldPoint(mesh, ends[1])});
    }
    return edges;
}

// Runs one cut as an undoable command; true when it was made.
bool split(const MString& command) { return !MGlobal::executeCommand(command, false, true).error(); }

}  // namespace

void* AdvSubdivide::creator() { return new AdvSubdivide; }

void AdvSubdivide::subdivideFace(const MDagPath& path, int face) {
    MFnMesh mesh(path);
    MIntArray ids;
    mesh.getPolygonVertices(face, ids);
    std::vector<int> vertices(ids.begin(), ids.end());
    std::vector<MPoint> positions;
    for (int v : vertices) positions.push_back(worldPoint(mesh, v));
    const std::vector<int> corners = faceCorners(vertices, positions);
    if (corners.size() != 4) {
        MGlobal::displayWarning(MString("Skipping subdivision of ") + path.fullPathName() + " face " + face + ".  It has " +
                                int(corners.size()) + " non-colinear vertices, not the desired 4.");
        return;
    }
    MPoint c[4];
    for (int i = 0; i < 4; ++i) c[i] = worldPoint(mesh, corners[i]);
    // mids[0] and mids[2] lie on opposite sides, as do mids[1] and mids[3]. With corners
    // (0,1),(0,0),(1,0),(1,1), the first pair is (0.5,1) and (0.5,0) and the second pair is
    // (0,0.5) and (1,0.5).
    const MPoint mids[4] = {midpoint(c[3], c[0]), midpoint(c[0], c[1]), midpoint(c[1], c[2]), midpoint(c[2], c[3])};
    const std::vector<EdgeCandidate> edges = faceEdges(mesh, vertices);
    EdgePoint at[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = edgePointOf(mids[i], edges);
        if (at[i].edge < 0)
            std::cout << (MString("*** ERROR:  Edge detect on midpoint at ") + mids[i].x + "," + mids[i].y + "," +
                          mids[i].z + " failed!!!")
                             .asChar()
                      << std::endl;
    }
    int made = 0;
    // First across from the fourth side to the second, then from the first
    // side through the middle of that cut (the newest edge) to the third.
    // Without the first cut the newest edge is some other edge of the mesh,
    // so the second is not tried.
    if (split(MString("polySplit -ep ") + at[0].edge + " " + at[0].t + " -ep " + at[2].edge + " " + at[2].t)) ++made;
    mesh.updateSurface();
    // numEdges() - 1 is read after updateSurface, so it counts the edge that the first cut added.
    if (made == 1 && split(MString("polySplit -ep ") + at[1].edge + " " + at[1].t + " -ep " + (mesh.numEdges() - 1) +
                           " 0.5 -ep " + at[3].edge + " " + at[3].t))
        ++made;
    mesh.updateSurface();
    splitCount_ += 2;
    // Holds 0, 1 or 2 for each four-cornered face, in cut order; undoIt and redoIt issue that many
    // undo or redo commands.
    cutsMade_.push_back(made);
}

void AdvSubdivide::subdivideItem(unsigned index) {
    MDagPath path;
    MObject component;
    // Items without a DAG path fail here and get -1 entries below.
    const bool onDag = !start_.getDagPath(index, path, component).error();
    MSelectionList one;
    if (onDag) one.add(path, component);
    MGlobal::setActiveSelectionList(one, MGlobal::kReplaceList);
    bool faces = onDag && !component.isNull() && component.apiType() == MFn::kMeshPolygonComponent;
    // A face selection on a transform is moved down to its mesh shape.
    if (faces && !path.node().hasFn(MFn::kMesh)) path.extendToShape();
    if (faces && path.node().hasFn(MFn::kMesh)) {
        MFnMesh mesh(path);
        // These indices are recorded before any cut, so everything the cuts add has a larger
        // index.
        const int lastPolygon = mesh.numPolygons() - 1;
        lastVertices_.append(mesh.numVertices() - 1);
        lastEdges_.append(mesh.numEdges() - 1);
        lastPolygons_.append(lastPolygon);
        MIntArray faces;
        MFnSingleIndexedComponent(component).getElements(faces);
        for (unsigned f = 0; f < faces.length(); ++f) subdivideFace(path, faces[f]);
        const int polygons = mesh.numPolygons();
        // New polygons, indices lastPolygon + 1 up to polygons - 1, are added to the result only
        // when there are more than two; one face cut both ways becomes four polygons, three of
        // them new.
        if (polygons - 1 - lastPolygon > 2) {
            MFnSingleIndexedComponent made;
            MObject newFaces = made.create(MFn::kMeshPolygonComponent);
            for (int p = lastPolygon + 1; p < polygons; ++p) made.addElement(p);
            result_.add(path, newFaces, true);
        }
        return;
    }
    // Keeps the three arrays at one entry per selected item.
    lastVertices_.append(-1);
    lastEdges_.append(-1);
    lastPolygons_.append(-1);
}

MStatus AdvSubdivide::doIt(const MArgList&) {
    MGlobal::getActiveSelectionList(start_);
    // The result starts as the whole start selection, and new faces are merged into it.
    result_ = start_;
    lastEdges_.clear();
    lastVertices_.clear();
    lastPolygons_.clear();
    splitCount_ = 0;
    cutsMade_.clear();
    undone_ = false;
    for (unsigned i = 0; i < start_.length(); ++i) subdivideItem(i);
    // undone_ is false here, so redoIt only selects the result.
    return redoIt();
}

// The cuts are commands of their own on the undo queue, just below this one;
// undo takes them back newest first, and redo after an undo makes them again.
MStatus AdvSubdivide::undoIt() {
    // Newest first, and each recorded cut count becomes that many undo commands.
    for (auto it = cutsMade_.rbegin(); it != cutsMade_.rend(); ++it)
        if (*it > 0) MGlobal::executeCommand(*it == 2 ? "undo;undo;" : "undo;");
    undone_ = true;
    MGlobal::setActiveSelectionList(start_);
    return MStatus::kSuccess;
}

MStatus AdvSubdivide::redoIt() {
    if (undone_) {
        // Runs only after an undo: the first redoIt, called from doIt, must redo nothing because
        // the cuts were just made.
        for (int made : cutsMade_)
            if (made > 0) MGlobal::executeCommand(made == 2 ? "redo;redo;" : "redo;");
        undone_ = false;
    }
    MGlobal::setActiveSelectionList(result_);
    return MStatus::kSuccess;
}

}  // namespace vl2mesh
