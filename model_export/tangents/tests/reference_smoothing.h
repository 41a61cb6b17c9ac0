#pragma once
// The literal smoothing rule, kept as the reference the hashed search must
// equal: every vertex against every later one, vectors updated in place.
#include <RenderMesh.h>

namespace vl2::testing {
void referenceSmoothTangents(RenderPart& part, float diagonal);
} // namespace vl2::testing
