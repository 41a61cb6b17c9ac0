/*
 * Iterates over the faces of a mesh through walk_, which holds the mesh data, the visiting order
 * and the position. component_ keeps the component given at attach, so geomChanged can rebuild the
 * order after the face count changes. Per-corner data such as normals, UVs and colours is looked
 * up through the face-vertex index faceOffset(f) plus the local corner. Points are converted
 * between object space and the requested space through worldMatrix. Edits go through setPoint,
 * which writes into the shape's editable geometry for path-based iterators. After a topology
 * change, call geomChanged before continuing, and call updateSurface to touch the scene.
 */
#include <maya/MItMeshPolygon.h>

#include "api/mesh/iter_common.h"

#include <algorithm>
#include <cmath>

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, MStatus* status) {
    setStatus(status, attach(polyObject, nullptr, MObject()));
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& polyObject, const MObject& component, MStatus* status) {
    setStatus(status, attach(MObject(), &polyObject, component));
}

MItMeshPolygon::~MItMeshPolygon() = default;

MStatus MItMeshPolygon::attach(const MObject& obj, const MDagPath* path, const MObject& component) {
    // The component is saved before attaching so geomChanged can apply the same filter again
    // later.
    component_ = component;
    return walk_.attach(obj, path, component, MFn::kMeshPolygonComponent);
}

// These macros work like the edge iterator's: ITER_OR keeps quiet for methods that return an
// MStatus, and ITER_OR_FAIL reports to the caller's status.
#define ITER_OR(ret)                       \
    if (!walk_.valid(nullptr)) return ret; \
    const Mesh& m = walk_.data->mesh;      \
    const int f = face();                  \
    (void)m; (void)f;
#define ITER_OR_FAIL(ret)                  \
    if (!walk_.valid(status)) return ret;  \
    const Mesh& m = walk_.data->mesh;      \
    const int f = face();                  \
    (void)m; (void)f;

bool MItMeshPolygon::isDone(MStatus* status) { return walk_.isDone(status); }
MStatus MItMeshPolygon::next() { return walk_.next(); }
MStatus MItMeshPolygon::reset() { return walk_.reset(); }
MStatus MItMeshPolygon::reset(const MObject& polyObject) { return attach(polyObject, nullptr, MObject()); }
MStatus MItMeshPolygon::reset(const MDagPath& polyObject, const MObject& component) {
    return attach(MObject(), &polyObject, component);
}
int MItMeshPolygon::count(MStatus* status) { return walk_.count(status); }

int MItMeshPolygon::index(MStatus* status) {
    ITER_OR_FAIL(-1)
    return f;
}

MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
    bool widened = false;
    // When walk_.setIndex replaces the order with all faces, component_ is cleared so that
    // geomChanged rebuilds the full range instead of the old filter.
    MStatus st = walk_.setIndex(index, prevIndex, &widened);
    if (widened) component_ = MObject();
    return st;
}

MObject MItMeshPolygon::currentItem(MStatus* status) {
    ITER_OR_FAIL(MObject())
    return makeComponent(MFn::kMeshPolygonComponent, {f});
}

unsigned int MItMeshPolygon::polygonVertexCount(MStatus* status) {
    ITER_OR_FAIL(0)
    return unsigned(m.faceCount(f));
}

int MItMeshPolygon::vertexIndex(int index, MStatus* status) {
    ITER_OR_FAIL(-1)
    if (index < 0 || index >= m.faceCount(f)) { setStatus(status, MStatus::kInvalidParameter); return -1; }
    return m.faceVertex(f, index);
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) {
    ITER_OR(MStatus::kFailure)
    vertices.clear();
    for (int i = 0; i < m.faceCount(f); ++i) vertices.append(m.faceVertex(f, i));
    return MStatus::kSuccess;
}

int MItMeshPolygon::normalIndex(int localVertexIndex, MStatus* status) const {
    ITER_OR_FAIL(-1)
    if (localVertexIndex < 0 || localVertexIndex >= m.faceCount(f)) {
        setStatus(status, MStatus::kInvalidParameter);
        return -1;
    }
    // Converts the local corner to a mesh-wide face-vertex index before looking up the normal id.
    return m.normalId(m.faceOffset(f) + localVertexIndex);
}

MStatus MItMeshPolygon::getNormal(MVector& normal, MSpace::Space space) const {
    ITER_OR(MStatus::kFailure)
    normal = normalIn(toVector(m.faceNormal(f)), walk_.pathOrNull(), space);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getNormal(unsigned int vertexIndex, MVector& normal, MSpace::Space space) const {
    ITER_OR(MStatus::kFailure)
    if (vertexIndex >= unsigned(m.faceCount(f))) return MStatus::kInvalidParameter;
    normal = normalIn(toVector(m.faceVertexNormal(m.faceOffset(f) + int(vertexIndex))), walk_.pathOrNull(),
                      space);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getNormals(MVectorArray& normals, MSpace::Space space) const {
    ITER_OR(MStatus::kFailure)
    normals.clear();
    for (int i = 0; i < m.faceCount(f); ++i)
        normals.append(normalIn(toVector(m.faceVertexNormal(m.faceOffset(f) + i)), walk_.pathOrNull(), space));
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::point(int index, MSpace::Space space, MStatus* status) {
    ITER_OR_FAIL(MPoint())
    if (index < 0 || index >= m.faceCount(f)) { setStatus(status, MStatus::kInvalidParameter); return MPoint(); }
    return pointIn(m, m.faceVertex(f, index), walk_.pathOrNull(), space);
}

MStatus MItMeshPolygon::getPoints(MPointArray& points, MSpace::Space space, MStatus* status) {
    ITER_OR_FAIL(MStatus::kFailure)
    points.clear();
    for (int i = 0; i < m.faceCount(f); ++i) points.append(pointIn(m, m.faceVertex(f, i), walk_.pathOrNull(), space));
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::setPoint(const MPoint& p, unsigned int index, MSpace::Space space) {
    if (!walk_.valid(nullptr)) return MStatus::kFailure;
    int f = face();
    if (index >= unsigned(walk_.data->mesh.faceCount(f))) return MStatus::kInvalidParameter;
    int v = walk_.data->mesh.faceVertex(f, int(index));
    MMatrix w;
    // The point is brought into object space the same way as in the edge iterator.
    MPoint local = worldMatrix(walk_.pathOrNull(), space, w) ? p * w.inverse() : p;
    // Edits go to the shape's own geometry.
    if (walk_.hasPath) {
        if (scene::Node* n = shapeNode(walk_.path.node())) {
            auto e = scene::editableShapeGeometry(n);
            if (!e) return MStatus::kFailure;
            walk_.data = e;
            // The path-based branch writes into the editable geometry and returns. The write below
            // is used only when there is no path or no shape node.
            e->mesh.setPoint(v, scene::meshgeom::Vec3f(toVec(local)));
            scene::geometryChanged(n);
            return MStatus::kSuccess;
        }
    }
    walk_.data->mesh.setPoint(v, scene::meshgeom::Vec3f(toVec(local)));
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::center(MSpace::Space space, MStatus* status) {
    ITER_OR_FAIL(MPoint())
    MPoint c = toPoint(m.faceCenter(f));
    MMatrix w;
    if (worldMatrix(walk_.pathOrNull(), space, w)) c = c * w;
    return c;
}

MStatus MItMeshPolygon::getArea(double& area, MSpace::Space space) {
    ITER_OR(MStatus::kFailure)
    MMatrix w;
    // In object space the mesh's own faceArea is used. Otherwise each triangle is transformed
    // first and its area summed, so the transform's scale is included. For example, a=(0,0,0),
    // b=(2,0,0), c=(0,2,0) gives 0.5 times 4, which is 2.
    if (!worldMatrix(walk_.pathOrNull(), space, w)) {
        area = m.faceArea(f);
        return MStatus::kSuccess;
    }
    area = 0;
    const auto& tri = m.faceTriangles(f);
    // tri holds local corner indices in groups of three. The t+2 bound stops before an incomplete
    // last group.
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        MPoint a = toPoint(m.points()[m.faceVertex(f, tri[t])]) * w;
        MPoint b = toPoint(m.points()[m.faceVertex(f, tri[t + 1])]) * w;
        MPoint c = toPoint(m.points()[m.faceVertex(f, tri[t + 2])]) * w;
        area += 0.5 * ((b - a) ^ (c - a)).length();
    }
    return MStatus::kSuccess;
}

bool MItMeshPolygon::zeroArea(MStatus* status) {
    ITER_OR_FAIL(false)
    return m.faceArea(f) <= 1e-12;
}

bool MItMeshPolygon::isPlanar(MStatus* status) {
    // A face counts as planar when every corner lies within a tolerance of the plane through the
    // face centre along the face normal. The tolerance is 1e-6 times the face's largest corner
    // distance from the centre, with a floor of 1. A face with radius 50 gets a tolerance of 5e-5.
    ITER_OR_FAIL(false)
    scene::meshgeom::Vec3 n = m.faceNormal(f), c = m.faceCenter(f);
    double size = 0;
    for (int i = 0; i < m.faceCount(f); ++i) size = std::max(size, (m.points()[m.faceVertex(f, i)].d() - c).length());
    for (int i = 0; i < m.faceCount(f); ++i)
        if (std::abs((m.points()[m.faceVertex(f, i)].d() - c).dot(n)) > 1e-6 * std::max(size, 1.0)) return false;
    return true;
}

bool MItMeshPolygon::isHoled(MStatus* status) {
    ITER_OR_FAIL(false)
    return m.faceHasHoles(f);
}

// A face with holes is never treated as convex. For each corner, the cross product of the incoming
// and outgoing edges must not point against the face normal by more than 1e-12, so a single reflex
// corner returns false.
bool MItMeshPolygon::isConvex(MStatus* status) {
    ITER_OR_FAIL(false)
    if (m.faceHasHoles(f)) return false;
    scene::meshgeom::Vec3 n = m.faceNormal(f);
    int k = m.faceCount(f);
    for (int i = 0; i < k; ++i) {
        // Taking (i + k - 1) % k wraps the previous corner of corner 0 around to the last corner.
        auto a = m.points()[m.faceVertex(f, (i + k - 1) % k)].d(), b = m.points()[m.faceVertex(f, i)].d(),
             c = m.points()[m.faceVertex(f, (i + 1) % k)].d();
        if ((b - a).cross(c - b).dot(n) < -1e-12) return false;
    }
    return true;
}

bool MItMeshPolygon::hasUVs(MStatus* status) const {
    ITER_OR_FAIL(false)
    return m.faceHasUVs(uvSetIndex(m, nullptr), f);
}

bool MItMeshPolygon::hasUVs(const MString& uvSet, MStatus* status) const {
    ITER_OR_FAIL(false)
    int s = uvSetIndex(m, &uvSet);
    if (s < 0) { setStatus(status, MStatus::kInvalidParameter); return false; }
    return m.faceHasUVs(s, f);
}

MStatus MItMeshPolygon::getUV(int vertex, float2& uvPoint, const MString* uvSet) const {
    ITER_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0 || vertex < 0 || vertex >= m.faceCount(f)) return MStatus::kInvalidParameter;
    int id = m.uvId(s, m.faceOffset(f) + vertex);
    if (id < 0) return MStatus::kFailure;
    uvPoint[0] = m.uvSet(s).u[size_t(id)];
    uvPoint[1] = m.uvSet(s).v[size_t(id)];
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
    ITER_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    uArray.clear();
    vArray.clear();
    // The arrays are cleared before this check, so a face without UVs returns kFailure with empty
    // arrays.
    if (!m.faceHasUVs(s, f)) return MStatus::kFailure;
    for (int i = 0; i < m.faceCount(f); ++i) {
        int id = m.uvId(s, m.faceOffset(f) + i);
        uArray.append(m.uvSet(s).u[size_t(id)]);
        vArray.append(m.uvSet(s).v[size_t(id)]);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVIndex(int vertex, int& index, const MString* uvSet) {
    ITER_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0 || vertex < 0 || vertex >= m.faceCount(f)) return MStatus::kInvalidParameter;
    int id = m.uvId(s, m.faceOffset(f) + vertex);
    if (id < 0) return MStatus::kFailure;
    index = id;
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVIndex(int vertex, int& index, float& u, float& v, const MString* uvSet) {
    // Bounds and set checks are left to getUVIndex. The set is then resolved again from the same
    // name to read the coordinates.
    MStatus st = getUVIndex(vertex, index, uvSet);
    if (st.error()) return st;
    const Mesh& m = walk_.data->mesh;
    int s = uvSetIndex(m, uvSet);
    u = m.uvSet(s).u[size_t(index)];
    v = m.uvSet(s).v[size_t(index)];
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVAtPoint(MPoint& pt, float2& uvPoint, MSpace::Space space, const MString* uvSet) {
    ITER_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    MMatrix w;
    // The query point is brought into object space before the closest point on this face is
    // searched for. The UV is then taken from that hit.
    MPoint local = worldMatrix(walk_.pathOrNull(), space, w) ? pt * w.inverse() : pt;
    scene::MeshHit hit;
    if (!m.closestPointOnFace(toVec(local), f, hit)) return MStatus::kFailure;
    float u = 0, v = 0;
    if (!m.uvAtHit(s, hit, u, v)) return MStatus::kFailure;  // the face is not mapped
    uvPoint[0] = u;
    uvPoint[1] = v;
    return MStatus::kSuccess;
}

// Returns true when at least one corner has a colour in the current set.
bool MItMeshPolygon::hasColor(MStatus* status) {
    ITER_OR_FAIL(false)
    int s = m.currentColorSet();
    if (s < 0) return false;
    for (int i = 0; i < m.faceCount(f); ++i)
        if (m.colorId(s, m.faceOffset(f) + i) >= 0) return true;
    return false;
}

bool MItMeshPolygon::hasColor(int localVertexIndex, MStatus* status) {
    ITER_OR_FAIL(false)
    int s = m.currentColorSet();
    if (localVertexIndex < 0 || localVertexIndex >= m.faceCount(f)) {
        setStatus(status, MStatus::kInvalidParameter);
        return false;
    }
    return s >= 0 && m.colorId(s, m.faceOffset(f) + localVertexIndex) >= 0;
}

MStatus MItMeshPolygon::getColor(MColor& color, const MString* colorSetName) {
    ITER_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    // Averages only the corners that have a colour. For example, red (1,0,0,1) and blue (0,0,1,1)
    // on two of four corners give (0.5,0,0.5,1). The call fails when no corner is coloured.
    MColor sum(0, 0, 0, 0);
    int n = 0;
    for (int i = 0; i < m.faceCount(f); ++i) {
        int id = m.colorId(s, m.faceOffset(f) + i);
        if (id < 0) continue;
        sum += toColor(m.colorSet(s).colors[size_t(id)]);
        ++n;
    }
    if (!n) return MStatus::kFailure;
    color = sum / float(n);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getColor(MColor& color, int vertexIndex) {
    ITER_OR(MStatus::kFailure)
    int s = m.currentColorSet();
    // Uses the current colour set only. An unresolved set is reported as kInvalidParameter here,
    // while getColor reports kFailure.
    if (s < 0 || vertexIndex < 0 || vertexIndex >= m.faceCount(f)) return MStatus::kInvalidParameter;
    int id = m.colorId(s, m.faceOffset(f) + vertexIndex);
    if (id < 0) return MStatus::kFailure;
    color = toColor(m.colorSet(s).colors[size_t(id)]);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getColors(MColorArray& colors, const MString* colorSetName) {
    ITER_OR(MStatus::kFailure)
    colors.clear();
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    for (int i = 0; i < m.faceCount(f); ++i) {
        int id = m.colorId(s, m.faceOffset(f) + i);
        // An uncoloured corner gets (-1,-1,-1,-1), so the array has exactly one entry per corner,
        // in corner order.
        colors.append(id < 0 ? MColor(-1, -1, -1, -1) : toColor(m.colorSet(s).colors[size_t(id)]));
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getColorIndex(int vertexIndex, int& colorIndex, const MString* colorSetName) {
    ITER_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0 || vertexIndex < 0 || vertexIndex >= m.faceCount(f)) return MStatus::kInvalidParameter;
    // A negative id is passed through with success, as in the face-vertex iterator.
    colorIndex = m.colorId(s, m.faceOffset(f) + vertexIndex);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getColorIndices(MIntArray& colorIndex, const MString* colorSetName) {
    ITER_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kInvalidParameter;
    colorIndex.clear();
    for (int i = 0; i < m.faceCount(f); ++i) colorIndex.append(m.colorId(s, m.faceOffset(f) + i));
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::numTriangles(int& triCount) const {
    ITER_OR(MStatus::kFailure)
    triCount = m.faceTriangleCount(f);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangle(int localTriIndex, MPointArray& points, MIntArray& vertexList,
                                    MSpace::Space space) const {
    ITER_OR(MStatus::kFailure)
    const auto& tri = m.faceTriangles(f);
    // A triangle index is valid when (index+1)*3 fits in the list. A quad's six entries accept
    // indices 0 and 1.
    if (localTriIndex < 0 || size_t(localTriIndex + 1) * 3 > tri.size()) return MStatus::kInvalidParameter;
    points.clear();
    vertexList.clear();
    for (int k = 0; k < 3; ++k) {
        int v = m.faceVertex(f, tri[size_t(localTriIndex) * 3 + size_t(k)]);
        vertexList.append(v);
        points.append(pointIn(m, v, walk_.pathOrNull(), space));
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space) const {
    ITER_OR(MStatus::kFailure)
    points.clear();
    vertexList.clear();
    // Each entry is a local corner index, mapped to a mesh vertex through faceVertex. The outputs
    // come in groups of three, one group per triangle.
    for (int c : m.faceTriangles(f)) {
        int v = m.faceVertex(f, c);
        vertexList.append(v);
        points.append(pointIn(m, v, walk_.pathOrNull(), space));
    }
    return MStatus::kSuccess;
}

bool MItMeshPolygon::hasValidTriangulation(MStatus* status) const {
    ITER_OR_FAIL(false)
    // Each hole adds two triangles (the bridge's two sides).
    return m.faceTriangleCount(f) == m.faceCount(f) - 2 + 2 * (m.faceLoopCount(f) - 1);
}

MStatus MItMeshPolygon::getEdges(MIntArray& edges) {
    ITER_OR(MStatus::kFailure)
    edges.clear();
    for (int i = 0; i < m.faceCount(f); ++i) edges.append(m.faceEdge(f, i));
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedFaces(MIntArray& faces) {
    ITER_OR(MStatus::kFailure)
    // Faces sharing an edge with this one, in the order of the face's edges.
    faces.clear();
    // Faces are removed from the list by a linear scan, which also keeps first-seen order.
    for (int i = 0; i < m.faceCount(f); ++i)
        for (int g : m.edgeFaces(m.faceEdge(f, i))) {
            if (g == f) continue;
            bool seen = false;
            for (int x : faces) seen = seen || x == g;
            if (!seen) faces.append(g);
        }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedEdges(MIntArray& edges) {
    ITER_OR(MStatus::kFailure)
    // Edges touching the face's corners that are not its own edges.
    edges.clear();
    for (int i = 0; i < m.faceCount(f); ++i)
        for (int e : m.vertexEdges(m.faceVertex(f, i))) {
            // own marks edges of this face, which are left out. seen stops an edge from being
            // added twice when it reaches more than one corner.
            bool own = false, seen = false;
            for (int j = 0; j < m.faceCount(f); ++j) own = own || m.faceEdge(f, j) == e;
            for (int x : edges) seen = seen || x == e;
            if (!own && !seen) edges.append(e);
        }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedVertices(MIntArray& vertices) {
    ITER_OR(MStatus::kFailure)
    // Vertices joined to the face's corners by an edge, outside the face.
    vertices.clear();
    for (int i = 0; i < m.faceCount(f); ++i) {
        int v = m.faceVertex(f, i);
        for (int e : m.vertexEdges(v)) {
            // Picks the far end of the edge from corner vertex v.
            int o = m.edge(e).v0 == v ? m.edge(e).v1 : m.edge(e).v0;
            bool inFace = m.findCorner(f, o) >= 0, seen = false;
            for (int x : vertices) seen = seen || x == o;
            if (!inFace && !seen) vertices.append(o);
        }
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::numConnectedFaces(int& faceCount) const {
    MIntArray faces;
    // The const_cast lets this const method call getConnectedFaces, which only writes into the
    // local array.
    MStatus st = const_cast<MItMeshPolygon*>(this)->getConnectedFaces(faces);
    faceCount = int(faces.length());
    return st;
}

// The face counts as on the boundary when at least one of its edges is a boundary edge.
bool MItMeshPolygon::onBoundary(MStatus* status) {
    ITER_OR_FAIL(false)
    for (int i = 0; i < m.faceCount(f); ++i)
        if (m.onBoundaryEdge(m.faceEdge(f, i))) return true;
    return false;
}

bool MItMeshPolygon::isConnectedToFace(int index, MStatus* status) {
    ITER_OR_FAIL(false)
    MIntArray faces;
    // Validity was already checked by the guard above, so the status from this call is not needed.
    getConnectedFaces(faces);
    for (int g : faces)
        if (g == index) return true;
    return false;
}

MStatus MItMeshPolygon::updateSurface() {
    if (!walk_.data) return MStatus::kFailure;
    scene::scene().touch();
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::geomChanged() {
    if (!walk_.data) return MStatus::kFailure;
    // Counts may have changed under us: keep the position, rebuild the order.
    int n = walk_.data->mesh.numFaces();
    // With no saved component, the order becomes every face from 0 to n-1. Otherwise walkOrder
    // applies the saved component again against the new face count.
    if (component_.isNull()) {
        walk_.order.resize(size_t(n));
        for (int i = 0; i < n; ++i) walk_.order[size_t(i)] = i;
    } else {
        walkOrder(component_, MFn::kMeshPolygonComponent, n, walk_.order);
    }
    // The position is clamped so a shrunken order reports done instead of reading past its end.
    // For example, pos 7 with 5 faces left becomes 5.
    if (walk_.pos > walk_.order.size()) walk_.pos = walk_.order.size();
    return MStatus::kSuccess;
}
