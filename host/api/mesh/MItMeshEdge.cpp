/*
 * Iterates over the edges of a mesh through walk_, which holds the mesh data, the visiting order
 * and the current position. The iterator attaches either to an MObject or to a DAG path with an
 * optional component. Each query first runs one of two guard macros, which return a default value
 * when walk_ is not valid and bind the mesh m and current edge e. Positions are read through
 * pointIn in the requested space. setPoint and setSmoothing work on path-based iterators by
 * switching walk_.data to the shape's editable geometry and signalling geometryChanged.
 * updateSurface only marks the scene as touched.
 */
#include <maya/MItMeshEdge.h>

#include "api/mesh/iter_common.h"

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;

MItMeshEdge::MItMeshEdge(const MObject& polyObject, MStatus* status) {
    setStatus(status, attach(polyObject, nullptr, MObject()));
}
MItMeshEdge::MItMeshEdge(const MDagPath& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, attach(MObject(), &polyObject, component));
}
MItMeshEdge::~MItMeshEdge() = default;

MStatus MItMeshEdge::attach(const MObject& obj, const MDagPath* path, const MObject& component) {
    // Passes kMeshEdgeComponent so walk_ reads the component as edges.
    return walk_.attach(obj, path, component, MFn::kMeshEdgeComponent);
}

// EDGE_OR does not report status and is used by methods that return an MStatus. EDGE_OR_FAIL
// passes the caller's status pointer to valid. The void casts keep methods that use only one of m
// or e free of unused-variable warnings.
#define EDGE_OR(ret)                       \
    if (!walk_.valid(nullptr)) return ret; \
    const Mesh& m = walk_.data->mesh;      \
    const int e = edge();                  \
    (void)m; (void)e;
#define EDGE_OR_FAIL(ret)                  \
    if (!walk_.valid(status)) return ret;  \
    const Mesh& m = walk_.data->mesh;      \
    const int e = edge();                  \
    (void)m; (void)e;

bool MItMeshEdge::isDone(MStatus* status) { return walk_.isDone(status); }
MStatus MItMeshEdge::next() { return walk_.next(); }
MStatus MItMeshEdge::reset() { return walk_.reset(); }
MStatus MItMeshEdge::reset(const MObject& polyObject) { return attach(polyObject, nullptr, MObject()); }
MStatus MItMeshEdge::reset(const MDagPath& polyObject, const MObject& component) {
    return attach(MObject(), &polyObject, component);
}
int MItMeshEdge::count(MStatus* status) { return walk_.count(status); }

int MItMeshEdge::index(MStatus* status) {
    EDGE_OR_FAIL(-1)
    return e;
}

MStatus MItMeshEdge::setIndex(int index, int& prevIndex) { return walk_.setIndex(index, prevIndex); }

MObject MItMeshEdge::currentItem(MStatus* status) {
    EDGE_OR_FAIL(MObject())
    return makeComponent(MFn::kMeshEdgeComponent, {e});
}

int MItMeshEdge::index(int vertex, MStatus* status) {
    // Local vertex 0 maps to the edge's v0 and 1 maps to v1. Any other value sets
    // kInvalidParameter.
    EDGE_OR_FAIL(-1)
    if (vertex != 0 && vertex != 1) { setStatus(status, MStatus::kInvalidParameter); return -1; }
    return vertex == 0 ? m.edge(e).v0 : m.edge(e).v1;
}

MPoint MItMeshEdge::point(int vertex, MSpace::Space space, MStatus* status) {
    EDGE_OR_FAIL(MPoint())
    if (vertex != 0 && vertex != 1) { setStatus(status, MStatus::kInvalidParameter); return MPoint(); }
    return pointIn(m, vertex == 0 ? m.edge(e).v0 : m.edge(e).v1, walk_.pathOrNull(), space);
}

MStatus MItMeshEdge::setPoint(const MPoint& p, unsigned int vertex, MSpace::Space space) {
    // vertex is unsigned, so the single check against 1 also rejects negative values that were
    // converted to large numbers.
    if (!walk_.valid(nullptr) || vertex > 1) return MStatus::kFailure;
    int v = vertex == 0 ? walk_.data->mesh.edge(edge()).v0 : walk_.data->mesh.edge(edge()).v1;
    MMatrix w;
    // When worldMatrix yields a matrix for the requested space, the point is moved back into
    // object space by the inverse. Otherwise it is taken as object space already.
    MPoint local = worldMatrix(walk_.pathOrNull(), space, w) ? p * w.inverse() : p;
    // On a path-based iterator, later reads and this write go to the shape's editable geometry
    // instead of the data attached at the start.
    if (walk_.hasPath) {
        if (scene::Node* n = shapeNode(walk_.path.node())) {
            auto g = scene::editableShapeGeometry(n);
            if (!g) return MStatus::kFailure;
            walk_.data = g;
            scene::geometryChanged(n);
        }
    }
    walk_.data->mesh.setPoint(v, scene::meshgeom::Vec3f(toVec(local)));
    return MStatus::kSuccess;
}

MPoint MItMeshEdge::center(MSpace::Space space, MStatus* status) {
    EDGE_OR_FAIL(MPoint())
    const MDagPath* p = walk_.pathOrNull();
    MPoint a = pointIn(m, m.edge(e).v0, p, space), b = pointIn(m, m.edge(e).v1, p, space);
    // The midpoint is taken after both ends are converted, so it is the midpoint in the requested
    // space.
    return MPoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

MStatus MItMeshEdge::getLength(double& length, MSpace::Space space) {
    EDGE_OR(MStatus::kFailure)
    const MDagPath* p = walk_.pathOrNull();
    // Both ends are converted to the requested space first, so a world-space length includes the
    // transform's scale.
    length = pointIn(m, m.edge(e).v0, p, space).distanceTo(pointIn(m, m.edge(e).v1, p, space));
    return MStatus::kSuccess;
}

// Returns 0 when getLength fails. The failure is reported only through status.
double MItMeshEdge::length(MSpace::Space space, MStatus* status) {
    double l = 0;
    setStatus(status, getLength(l, space));
    return l;
}

bool MItMeshEdge::isSmooth(MStatus* status) const {
    EDGE_OR_FAIL(false)
    return m.edge(e).smooth;
}

MStatus MItMeshEdge::setSmoothing(bool smooth) {
    if (!walk_.valid(nullptr)) return MStatus::kFailure;
    int e = edge();
    if (walk_.hasPath) {
        if (scene::Node* n = shapeNode(walk_.path.node())) {
            auto g = scene::editableShapeGeometry(n);
            if (!g) return MStatus::kFailure;
            walk_.data = g;
            scene::geometryChanged(n);
        }
    }
    walk_.data->mesh.setEdgeSmooth(e, smooth);
    return MStatus::kSuccess;
}

int MItMeshEdge::getConnectedFaces(MIntArray& faceList, MStatus* status) const {
    faceList.clear();
    EDGE_OR_FAIL(0)
    for (int f : m.edgeFaces(e)) faceList.append(f);
    return int(faceList.length());
}

// Collects the edges that share an endpoint with the current edge, without duplicates and without
// the edge itself. On a regular quad grid, each endpoint of an interior edge has three other
// edges, so the list holds 6 edges.
int MItMeshEdge::getConnectedEdges(MIntArray& edgeList, MStatus* status) const {
    edgeList.clear();
    EDGE_OR_FAIL(0)
    for (int v : {m.edge(e).v0, m.edge(e).v1})
        for (int o : m.vertexEdges(v)) {
            // seen starts true for the current edge itself, so it is never added.
            bool seen = o == e;
            for (int x : edgeList) seen = seen || x == o;
            if (!seen) edgeList.append(o);
        }
    return int(edgeList.length());
}

MStatus MItMeshEdge::numConnectedFaces(int& faceCount) const {
    EDGE_OR(MStatus::kFailure)
    faceCount = int(m.edgeFaces(e).size());
    return MStatus::kSuccess;
}

// Counts the connected edges by building the full list and keeping only its length. The status
// comes from the guard in getConnectedEdges.
MStatus MItMeshEdge::numConnectedEdges(int& edgeCount) const {
    MIntArray l;
    MStatus st;
    edgeCount = getConnectedEdges(l, &st);
    return st;
}

bool MItMeshEdge::onBoundary(MStatus* status) {
    EDGE_OR_FAIL(false)
    return m.onBoundaryEdge(e);
}

bool MItMeshEdge::connectedToFace(int index, MStatus* status) {
    EDGE_OR_FAIL(false)
    for (int f : m.edgeFaces(e))
        if (f == index) return true;
    return false;
}

// When the iterator is not valid, getConnectedEdges leaves the list empty and sets status, so the
// result is false.
bool MItMeshEdge::connectedToEdge(int index, MStatus* status) {
    MIntArray l;
    getConnectedEdges(l, status);
    for (int x : l)
        if (x == index) return true;
    return false;
}

// Fails only when no mesh data is attached. It does no other work than touching the scene.
MStatus MItMeshEdge::updateSurface() {
    if (!walk_.data) return MStatus::kFailure;
    scene::scene().touch();
    return MStatus::kSuccess;
}
