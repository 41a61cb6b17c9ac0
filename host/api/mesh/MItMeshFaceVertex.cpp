/*
 * Visits each corner of each face, taking the faces in walk_'s order. walk_.pos picks the face and
 * corner_ picks the corner within it. fv() combines them into a mesh-wide face-vertex index,
 * faceOffset plus corner, which is used to look up vertex, normal, UV and colour ids. The iterator
 * attaches as a polygon component, so a component selects faces and every corner of a selected
 * face is visited. next() moves through corners before moving on to the next face.
 */
#include <maya/MItMeshFaceVertex.h>

#include "api/mesh/iter_common.h"

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;

MItMeshFaceVertex::MItMeshFaceVertex(const MObject& mesh, MStatus* status) {
    setStatus(status, attach(mesh, nullptr, MObject()));
}
MItMeshFaceVertex::MItMeshFaceVertex(const MDagPath& mesh, const MObject& component, MStatus* status) {
    setStatus(status, attach(MObject(), &mesh, component));
}
MItMeshFaceVertex::~MItMeshFaceVertex() = default;

MStatus MItMeshFaceVertex::attach(const MObject& obj, const MDagPath* path, const MObject& component) {
    // corner_ is reset before attaching, so a re-attach starts at the first corner of the first
    // face.
    corner_ = 0;
    return walk_.attach(obj, path, component, MFn::kMeshPolygonComponent);
}

// If the current face starts at face-vertex 8 and corner_ is 2, the result is 10. This needs a
// valid position and is called only after the guard.
int MItMeshFaceVertex::fv() const { return walk_.data->mesh.faceOffset(walk_.current()) + corner_; }

#define FV_OR(ret)                         \
    if (!walk_.valid(nullptr)) return ret; \
    const Mesh& m = walk_.data->mesh;      \
    const int c = fv();                    \
    (void)m; (void)c;
#define FV_OR_FAIL(ret)                   \
    if (!walk_.valid(status)) return ret;  \
    const Mesh& m = walk_.data->mesh;      \
    const int c = fv();                    \
    (void)m; (void)c;

bool MItMeshFaceVertex::isDone(MStatus* status) { return walk_.isDone(status); }

// For a triangle, corner_ runs 0, 1, 2. The next step reaches 3, which is at least 3, so corner_
// wraps to 0 and walk_ moves on. Past the end, next() does nothing and still returns success.
MStatus MItMeshFaceVertex::next() {
    if (!walk_.data) return MStatus::kFailure;
    if (walk_.pos >= walk_.order.size()) return MStatus::kSuccess;
    if (++corner_ >= walk_.data->mesh.faceCount(walk_.order[walk_.pos])) {
        corner_ = 0;
        ++walk_.pos;
    }
    return MStatus::kSuccess;
}

MStatus MItMeshFaceVertex::reset() {
    corner_ = 0;
    return walk_.reset();
}
MStatus MItMeshFaceVertex::reset(const MObject& mesh) { return attach(mesh, nullptr, MObject()); }
MStatus MItMeshFaceVertex::reset(const MDagPath& mesh, const MObject& component) {
    return attach(MObject(), &mesh, component);
}

// Checks that faceId exists and that faceVertexId is below its corner count. The previous ids are
// -1 when the iterator had already finished.
MStatus MItMeshFaceVertex::setIndex(int faceId, int faceVertexId, int& prevFaceId, int& prevFaceVertexId) {
    if (!walk_.data) return MStatus::kFailure;
    const Mesh& m = walk_.data->mesh;
    if (!m.validFace(faceId) || faceVertexId < 0 || faceVertexId >= m.faceCount(faceId)) return MStatus::kInvalidParameter;
    prevFaceId = walk_.pos < walk_.order.size() ? walk_.order[walk_.pos] : -1;
    prevFaceVertexId = walk_.pos < walk_.order.size() ? corner_ : -1;
    size_t i = 0;
    while (i < walk_.order.size() && walk_.order[i] != faceId) ++i;
    // If faceId is not in the current order, the order is widened to every face in index order,
    // which drops any component filter for the rest of the walk. Because order[k] equals k, the
    // position then equals faceId.
    if (i == walk_.order.size()) {
        walk_.order.resize(size_t(m.numFaces()));
        for (size_t k = 0; k < walk_.order.size(); ++k) walk_.order[k] = int(k);
        i = size_t(faceId);
    }
    walk_.pos = i;
    corner_ = faceVertexId;
    return MStatus::kSuccess;
}

int MItMeshFaceVertex::faceId(MStatus* status) {
    FV_OR_FAIL(-1)
    return walk_.order[walk_.pos];
}

int MItMeshFaceVertex::vertId(MStatus* status) {
    FV_OR_FAIL(-1)
    return m.faceVertexList()[size_t(c)];
}

int MItMeshFaceVertex::faceVertId(MStatus* status) {
    FV_OR_FAIL(-1)
    return corner_;
}

int MItMeshFaceVertex::normalId(MStatus* status) {
    FV_OR_FAIL(-1)
    return m.normalId(c);
}

MPoint MItMeshFaceVertex::position(MSpace::Space space, MStatus* status) {
    FV_OR_FAIL(MPoint())
    return pointIn(m, m.faceVertexList()[size_t(c)], walk_.pathOrNull(), space);
}

MStatus MItMeshFaceVertex::getNormal(MVector& normal, MSpace::Space space) {
    FV_OR(MStatus::kFailure)
    normal = normalIn(toVector(m.faceVertexNormal(c)), walk_.pathOrNull(), space);
    return MStatus::kSuccess;
}

bool MItMeshFaceVertex::hasUVs(MStatus* status) const {
    FV_OR_FAIL(false)
    int s = uvSetIndex(m, nullptr);
    return s >= 0 && m.uvId(s, c) >= 0;
}

bool MItMeshFaceVertex::hasUVs(const MString& uvSet, MStatus* status) const {
    FV_OR_FAIL(false)
    int s = uvSetIndex(m, &uvSet);
    // A named UV set that cannot be resolved is reported as kInvalidParameter. The unnamed
    // overload returns false with no error.
    if (s < 0) { setStatus(status, MStatus::kInvalidParameter); return false; }
    return m.uvId(s, c) >= 0;
}

MStatus MItMeshFaceVertex::getUV(float2& uvPoint, const MString* uvSet) {
    FV_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    int id = m.uvId(s, c);
    // A corner with no UV in the set gives kFailure, which is kept apart from the
    // kInvalidParameter given for a bad set.
    if (id < 0) return MStatus::kFailure;
    uvPoint[0] = m.uvSet(s).u[size_t(id)];
    uvPoint[1] = m.uvSet(s).v[size_t(id)];
    return MStatus::kSuccess;
}

MStatus MItMeshFaceVertex::getUVIndex(int& index, const MString* uvSet) {
    FV_OR(MStatus::kFailure)
    int s = uvSetIndex(m, uvSet);
    if (s < 0) return MStatus::kInvalidParameter;
    int id = m.uvId(s, c);
    if (id < 0) return MStatus::kFailure;
    index = id;
    return MStatus::kSuccess;
}

bool MItMeshFaceVertex::hasColor(MStatus* status) const {
    FV_OR_FAIL(false)
    int s = m.currentColorSet();
    return s >= 0 && m.colorId(s, c) >= 0;
}

MStatus MItMeshFaceVertex::getColor(MColor& color, const MString* colorSetName) {
    FV_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    int id = m.colorId(s, c);
    if (id < 0) return MStatus::kFailure;
    color = toColor(m.colorSet(s).colors[size_t(id)]);
    return MStatus::kSuccess;
}

MStatus MItMeshFaceVertex::getColorIndex(int& colorIndex, const MString* colorSetName) {
    FV_OR(MStatus::kFailure)
    int s = colorSetIndex(m, colorSetName);
    if (s < 0) return MStatus::kFailure;
    // A negative colour id for an uncoloured corner is passed back with success, while getColor
    // fails in that case.
    colorIndex = m.colorId(s, c);
    return MStatus::kSuccess;
}

MObject MItMeshFaceVertex::currentItem(MStatus* status) {
    FV_OR_FAIL(MObject())
    // The face's component: face-vertex components are not modelled.
    return makeComponent(MFn::kMeshPolygonComponent, {walk_.order[walk_.pos]});
}
