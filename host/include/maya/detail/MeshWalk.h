#pragma once
// Where a mesh iterator stands: its geometry, the path it was reached by and
// its walk over the indices of one kind of component. Shared by the mesh
// iterators; not part of the plug-in API.
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace host { namespace scene { struct MeshData; } }

namespace host::api::meshapi {

struct MeshWalk {
    std::shared_ptr<host::scene::MeshData> data;
    MDagPath path;
    bool hasPath = false;
    std::vector<int> order;
    std::size_t pos = 0;
    MFn::Type kind = MFn::kInvalid;

    // From an object or a path; the component (or all of the kind) sets the order.
    MStatus attach(const MObject& obj, const MDagPath* dagPath, const MObject& component, MFn::Type walkKind);
    bool valid(MStatus* status) const;
    int current() const { return order[pos]; }
    const MDagPath* pathOrNull() const { return hasPath ? &path : nullptr; }
    bool isDone(MStatus* status) const;
    MStatus next();
    MStatus reset();
    int count(MStatus* status) const;
    // Jumps go to any index of the mesh; outside the component the walk then
    // continues from there over the whole mesh.
    MStatus setIndex(int index, int& prevIndex, bool* widened = nullptr);
    int total() const;  // indices of the kind in the whole mesh
};

}  // namespace host::api::meshapi
