/*
 * Walks the vertices of a mesh, either all of them or only those a vertex component names, and
 * answers per-vertex queries on position, normals, neighbours, UVs and colours. Each query first
 * asks the shared MeshWalk whether it is attached and not past its end, then reads the walked mesh
 * at the current vertex. Per-face answers go over the vertex's faces in vertexFaces order and use
 * findCorner to reach the corner that holds the normal, UV or colour id. setPosition is the only
 * method here that writes geometry.
 */
#include <maya/MItMeshVertex.h>

#include "api/mesh/iter_common.h"

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;

namespace {

// Linear scan that getNormalIndices and getUVIndices use to skip ids already collected, so their
// output keeps first-seen order.
bool contains(const MIntArray& a, int x) {
    for (int y : a)
        if (y == x) return true;
    return false;
}
}  // namespace

MItMeshVertex::MItMeshVertex(const MObject& polyObject, MStatus* status) {
    // Both constructors go through attach, so on failure the walk stays empty, isDone is true and
    // a given status pointer receives attach's result.
    setStatus(status, attach(polyObject, nullptr, MObject()));
}
MItMeshVertex::MItMeshVertex(const MDagPath& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, attach(MObject(), &polyObject, component));
}
MItMeshVertex::~MItMeshVertex() = default;

MStatus MItMeshVertex::attach(const MObject& obj, const MDagPath* path, const MObject& component) {
    return walk_.attach(obj, path, component, MFn::kMeshVertComponent);
}

// Guard for methods that report through their returned MStatus: it returns ret when the walk is
// unattached or ended, and otherwise binds m to the walked mesh and v to the current vertex. The
// void casts silence unused-variable warnings where a method uses only one of them.
#define VERT_OR(ret)                       \
    if (!walk_.valid(nullptr)) return ret; \
    const Mesh& m = walk_.data->mesh;      \
    const int v = vert();                  \
    (void)m; (void)v;
// Same guard for methods that return a value; valid writes kSuccess or kFailure through the
// caller's status pointer.
#define VERT_OR_FAIL(ret)                  \
    if (!walk_.valid(status)) return ret;  \
    const Mesh& m = walk_.data->mesh;      \
    const int v = vert();                  \
    (void)m; (void)v;

bool MItMeshVertex::isDone(MStatus* status) { return walk_.isDone(status); }
MStatus MItMeshVertex::next() { return walk_.next(); }
MStatus MItMeshVertex::reset() { return walk_.reset(); }
MStatus MItMeshVertex::reset(const MObject& polyObject) { return attach(polyObject, nullptr, MObject()); }
MStatus MItMeshVertex::reset(const MDagPath& polyObject, const MObject& component) {
    return attach(MObject(), &polyObject, component);
}
int MItMeshVertex::count(MStatus* status) { return walk_.count(status); }

int MItMeshVertex::index(MStatus* status) {
    VERT_OR_FAIL(-1)
    return v;
}

MStatus MItMeshVertex::setIndex(int index, int& prevIndex) { return walk_.setIndex(index, prevIndex); }

MObject MItMeshVertex::currentItem(MStatus* status) {
    VERT_OR_FAIL(MObject())
    return makeComponent(MFn::kMeshVertComponent, {v});
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* status) {
    VERT_OR_FAIL(MPoint())
    return pointIn(m, v, walk_.pathOrNull(), space);
}

MStatus MItMeshVertex::setPosition(const MPoint& p, MSpace::Space space) {
    if (!walk_.valid(nullptr)) return MStatus::kFailure;
    int v = vert();
    MMatrix w;
    // When the space has a world matrix, the point is taken back to object space by its inverse:
    // with the parent at translateX 10, a world x of 9 becomes an object x of -1.
    MPoint local = worldMatrix(walk_.pathOrNull(), space, w) ? p * w.inverse() : p;
    // With a path, the write goes to whatever editableShapeGeometry returns, and walk_.data is
    // repointed there so this iterator's later reads see it; if nothing comes back, the call fails
    // and nothing is written.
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

MStatus MItMeshVertex::getNormal(MVector& normal, MSpace::Space space) {
    VERT_OR(MStatus::kFailure)
    normal = normalIn(toVector(m.vertexNormal(v, false)), walk_.pathOrNull(), space);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getNormal(MVector& normal, int faceIndex, MSpace::Space space) {
    VERT_OR(MStatus::kFailure)
    int fv = m.findCorner(faceIndex, v);
    // findCorner is negative when the vertex is not on that face, and this is reported as a bad
    // argument rather than a plain failure.
    if (fv < 0) return MStatus::kInvalidParameter;
    normal = normalIn(toVector(m.faceVertexNormal(fv)), walk_.pathOrNull(), space);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getNormals(MVectorArray& normals, MSpace::Space space) {
    VERT_OR(MStatus::kFailure)
    // One per connected face, in the order of getConnectedFaces.
    normals.clear();
    for (int f : m.vertexFaces(v))
        normals.append(normalIn(toVector(m.faceVertexNormal(m.findCorner(f, v))), walk_.pathOrNull(), space));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getNormalIndices(MIntArray& normalIndices) {
    VERT_OR(MStatus::kFailure)
    normalIndices.clear();
    for (int f : m.vertexFaces(v)) {
        // Ids come per corner, so a vertex with three faces reports one to three ids; on the
        // freshly created cube, whose 24 normals are all distinct, each vertex gives three.
        int id = m.normalId(m.findCorner(f, v));
        if (!contains(normalIndices, id)) normalIndices.append(id);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedVertices(MIntArray& vertexList) {
    VERT_OR(MStatus::kFailure)
    vertexList.clear();
    // Each incident edge contributes its far end, so the list follows vertexEdges order with one
    // entry per edge.
    for (int e : m.vertexEdges(v)) vertexList.append(m.edge(e).v0 == v ? m.edge(e).v1 : m.edge(e).v0);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& faceList) {
    VERT_OR(MStatus::kFailure)
    faceList = MIntArray(m.vertexFaces(v));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedEdges(MIntArray& edgeList) {
    VERT_OR(MStatus::kFailure)
    edgeList = MIntArray(m.vertexEdges(v));
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedFaces(int& faceCount) const {
    VERT_OR(MStatus::kFailure)
    faceCount = int(m.vertexFaces(v).size());
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedEdges(int& edgeCount) const {
    VERT_OR(MStatus::kFailure)
    edgeCount = int(m.vertexEdges(v).size());
    return MStatus::kSuccess;
}

bool MItMeshVertex::connectedToFace(int index, MStatus* status) {
    VERT_OR_FAIL(false)
    for (int f : m.vertexFaces(v))
        if (f == index) return true;
    return false;
}

bool MItMeshVertex::connectedToEdge(int index, MStatus* status) {
    VERT_OR_FAIL(false)
    for (int e : m.vertexEdges(v))
        if (e == index) return true;
    return false;
}

MStatus MItMeshVertex::getUV(float2& uvPoint, const MString* uvSet) {
    VERT_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    // The UV of the first mapped corner.
    for (int f : m.vertexFaces(v)) {
        int id = m.uvId(s, m.findCorner(f, v));
        // A negative uvId marks a corner without a UV in this set. Such corners are skipped, and
        // the call fails only when no corner is mapped: with UVs on face 0 alone, vertex 4, which
        // is not on face 0, fails.
        if (id < 0) continue;
        uvPoint[0] = m.uvSet(s).u[size_t(id)];
        uvPoint[1] = m.uvSet(s).v[size_t(id)];
        return MStatus::kSuccess;
    }
    return MStatus::kFailure;
}

MStatus MItMeshVertex::getUV(int faceId, float2& uvPoint, const MString* uvSet) {
    VERT_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    int fv = m.findCorner(faceId, v);
    // A bad set or a face that lacks this vertex is a bad argument; an existing corner without a
    // UV is a plain failure.
    if (s < 0 || fv < 0) return MStatus::kInvalidParameter;
    int id = m.uvId(s, fv);
    if (id < 0) return MStatus::kFailure;
    uvPoint[0] = m.uvSet(s).u[size_t(id)];
    uvPoint[1] = m.uvSet(s).v[size_t(id)];
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getUVs(MFloatArray& uArray, MFloatArray& vArray, MIntArray& faceIds, const MString* uvSet) {
    VERT_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    uArray.clear();
    vArray.clear();
    faceIds.clear();
    // Only mapped corners are appended, so the three arrays stay parallel but may be shorter than
    // the face list; faceIds names the face of each UV.
    for (int f : m.vertexFaces(v)) {
        int id = m.uvId(s, m.findCorner(f, v));
        if (id < 0) continue;
        uArray.append(m.uvSet(s).u[size_t(id)]);
        vArray.append(m.uvSet(s).v[size_t(id)]);
        faceIds.append(f);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getUVIndices(MIntArray& uvIndices, const MString* uvSet) {
    VERT_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    uvIndices.clear();
    for (int f : m.vertexFaces(v)) {
        int id = m.uvId(s, m.findCorner(f, v));
        if (id >= 0 && !contains(uvIndices, id)) uvIndices.append(id);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numUVs(int& uvCount, const MString* uvSet) {
    // ids starts empty, so if getUVIndices fails before filling it, uvCount is 0 and that failure
    // status is returned.
    MIntArray ids;
    MStatus st = getUVIndices(ids, uvSet);
    uvCount = int(ids.length());
    return st;
}

bool MItMeshVertex::hasColor(MStatus* status) const {
    VERT_OR_FAIL(false)
    int s = m.currentColorSet();
    if (s < 0) return false;
    for (int f : m.vertexFaces(v))
        if (m.colorId(s, m.findCorner(f, v)) >= 0) return true;
    return false;
}

MStatus MItMeshVertex::getColor(MColor& color, const MString* colorSetName) {
    VERT_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    // Averages the mapped corners only: corners holding (1,0,0,1) and (0,0,1,1) plus one unmapped
    // corner give (0.5,0,0.5,1). With no mapped corner there is nothing to divide by, and the call
    // fails.
    MColor sum(0, 0, 0, 0);
    int n = 0;
    for (int f : m.vertexFaces(v)) {
        int id = m.colorId(s, m.findCorner(f, v));
        if (id < 0) continue;
        sum += toColor(m.colorSet(s).colors[size_t(id)]);
        ++n;
    }
    if (!n) return MStatus::kFailure;
    color = sum / float(n);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getColor(MColor& color, int faceIndex, const MString* colorSetName) {
    VERT_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    int fv = m.findCorner(faceIndex, v);
    if (s < 0 || fv < 0) return MStatus::kInvalidParameter;
    int id = m.colorId(s, fv);
    if (id < 0) return MStatus::kFailure;
    color = toColor(m.colorSet(s).colors[size_t(id)]);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getColors(MColorArray& colors, const MString* colorSetName) {
    VERT_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    colors.clear();
    for (int f : m.vertexFaces(v)) {
        int id = m.colorId(s, m.findCorner(f, v));
        // Unlike getUVs, every connected face gets an entry so the list lines up with
        // getConnectedFaces; an unset corner reads (-1,-1,-1,-1).
        colors.append(id < 0 ? MColor(-1, -1, -1, -1) : toColor(m.colorSet(s).colors[size_t(id)]));
    }
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getColorIndices(MIntArray& colorIndices, const MString* colorSetName) {
    VERT_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    colorIndices.clear();
    // Nothing is filtered or deduplicated: there is one id per connected face, and -1 where the
    // corner is unset.
    for (int f : m.vertexFaces(v)) colorIndices.append(m.colorId(s, m.findCorner(f, v)));
    return MStatus::kSuccess;
}

bool MItMeshVertex::onBoundary(MStatus* status) {
    VERT_OR_FAIL(false)
    for (int e : m.vertexEdges(v))
        if (m.onBoundaryEdge(e)) return true;
    return false;
}

MStatus MItMeshVertex::updateSurface() {
    // Needs only attached data, not a current vertex, so it also works after the walk has ended.
    if (!walk_.data) return MStatus::kFailure;
    scene::scene().touch();
    return MStatus::kSuccess;
}
