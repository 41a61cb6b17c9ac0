#pragma once
// Smoothing of a part's tangent basis: vertices that share a position and a
// normal (within tolerances) and whose tangents or binormals point the same
// way get one common vector, so split vertices do not show seams.
//
// The result is that of comparing every vertex with every later one, in
// order, updating vectors in place as it goes; the partners are found through
// a spatial hash instead, and visited in the same order.

#include <RenderMesh.h>

namespace vl2 {

// Position tolerance, relative to the level's box diagonal, and the
// tolerance of normals (both per component).
constexpr float kSmoothPositionFactor = 0.002f;
constexpr float kSmoothNormalTolerance = 0.002f;
// How close two tangent (or binormal) vectors must be to be merged.
constexpr float kSmoothVectorTolerance = 0.1f;

// `diagonal`: the level's box diagonal. Logs progress and the number of
// vertices whose vectors were shared.
void smoothTangents(RenderPart& part, float diagonal);

} // namespace vl2
