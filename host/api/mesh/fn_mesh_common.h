#pragma once
// Shared by the MFnMesh sources: status reporting and the guards every call
// starts with.
#include <maya/MFnMesh.h>

#include "api/mesh/iter_common.h"  // setStatus
#include "api/mesh/mesh_access.h"

// Every call below starts from the attached geometry; a set without one fails.
#define MESH_OR_FAIL(ret)                                                  \
    auto geom_ = meshData();                                               \
    if (!geom_) { setStatus(status, MStatus::kInvalidParameter); return ret; } \
    const Mesh& m = geom_->mesh;                                           \
    (void)m;
#define MESH_OR_RETURN()                                       \
    auto geom_ = meshData();                                   \
    if (!geom_) return MStatus::kInvalidParameter;             \
    const Mesh& m = geom_->mesh;                               \
    (void)m;
#define EDIT_OR_RETURN()                                       \
    auto edit_ = editable();                                   \
    if (!edit_) return MStatus::kInvalidParameter;             \
    Mesh& m = edit_->mesh;
#define DONE_EDIT()                                            \
    do { if (scene::Node* n_ = shapeNode(obj_)) scene::geometryChanged(n_); } while (0)
