#pragma once
// What the mesh iterators share: their walk and status reporting.
#include <maya/detail/MeshWalk.h>

#include "api/mesh/mesh_access.h"

namespace host::api::meshapi {

inline MStatus setStatus(MStatus* s, MStatus v) {
    if (s) *s = v;
    return v;
}

}  // namespace host::api::meshapi
