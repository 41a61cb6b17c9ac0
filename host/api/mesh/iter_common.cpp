/*
 * Holds the state every mesh iterator shares: the attached geometry, an optional DAG path, the
 * order of indices to visit and the position in that order. attach must succeed before the other
 * calls do anything; while data is empty, each of them fails or reports done.
 */
#include "api/mesh/iter_common.h"

namespace host::api::meshapi {

MStatus MeshWalk::attach(const MObject& obj, const MDagPath* dagPath, const MObject& component, MFn::Type walkKind) {
    // Everything is cleared first, so a failed attach leaves an empty walk that reports done.
    data.reset();
    order.clear();
    pos = 0;
    hasPath = false;
    kind = walkKind;
    if (dagPath) {
        MDagPath p;
        MStatus st = meshPath(*dagPath, p);
        if (st.error()) return st;
        path = p;
        hasPath = true;
        data = geometryOf(p.node());
    } else {
        data = geometryOf(obj);
        // A shape node still knows its place for world-space queries.
        if (shapeNode(obj) && MDagPath::getAPathTo(obj, path) == MStatus::kSuccess) hasPath = true;
    }
    if (!data) return MStatus::kInvalidParameter;
    MStatus st = walkOrder(component, kind, total(), order);
    // A refused component, such as a vertex component handed to an edge walk, drops the data too,
    // so the iterator reports done.
    if (st.error()) data.reset();
    return st;
}

int MeshWalk::total() const {
    if (!data) return 0;
    switch (kind) {
    case MFn::kMeshVertComponent: return data->mesh.numVertices();
    case MFn::kMeshEdgeComponent: return data->mesh.numEdges();
    default: return data->mesh.numFaces();
    }
}

bool MeshWalk::valid(MStatus* status) const {
    bool ok = data && pos < order.size();
    setStatus(status, ok ? MStatus::kSuccess : MStatus::kFailure);
    return ok;
}

bool MeshWalk::isDone(MStatus* status) const {
    setStatus(status, data ? MStatus::kSuccess : MStatus::kFailure);
    return !data || pos >= order.size();
}

MStatus MeshWalk::next() {
    if (!data) return MStatus::kFailure;
    // pos stops at the end, so extra next calls keep the walk ended and still succeed.
    if (pos < order.size()) ++pos;
    return MStatus::kSuccess;
}

MStatus MeshWalk::reset() {
    if (!data) return MStatus::kFailure;
    pos = 0;
    return MStatus::kSuccess;
}

int MeshWalk::count(MStatus* status) const {
    setStatus(status, data ? MStatus::kSuccess : MStatus::kFailure);
    return data ? int(order.size()) : 0;
}

MStatus MeshWalk::setIndex(int index, int& prevIndex, bool* widened) {
    if (!data) return MStatus::kFailure;
    const int n = total();
    if (index < 0 || index >= n) return MStatus::kInvalidParameter;
    // prevIndex is the item current before the jump, or -1 once the walk has ended.
    prevIndex = pos < order.size() ? current() : -1;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == index) {
            pos = i;
            return MStatus::kSuccess;
        }
    // The index lies outside the current order, so the order widens to every index and the walk
    // carries on from that index: with order {5, 2, 3} over faces, index 4 visits 4 and then 5.
    if (widened) *widened = true;
    order.resize(std::size_t(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    pos = std::size_t(index);
    return MStatus::kSuccess;
}

}  // namespace host::api::meshapi
