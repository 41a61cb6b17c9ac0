#pragma once
// Tangent and binormal per vertex from positions and texture coordinates,
// following the texture's u and v directions across each triangle. Vertices
// are split where a triangle's texture coordinates wrap around (optional)
// and where neighbouring triangles disagree about the frame, so that every
// vertex ends up with one consistent frame.

#include "AttributeStreams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

struct TangentBasisSettings {
    // Frames of triangles sharing an edge that differ by more than this
    // (tangent, binormal or normal, ignoring sign) split the edge's vertices.
    float creaseAngle = 1.2566371f; // 72 degrees
    bool creaseSplitting = true;
    // Undo texture coordinates that jump by half the texture or more along
    // an edge, by giving the smaller end a copy of its vertex one texture
    // further on. Only a triangle that really crosses the seam of a texture
    // repeating around the mesh is repaired: one whose texture coordinates
    // run against those of its neighbours (or, with no neighbour to go by,
    // against the surface) and run with them once moved. A triangle that
    // merely spans half the texture keeps its coordinates.
    bool wrapRepair = false;
    // Receives every repaired triangle, when given.
    std::vector<struct WrapRepair>* repairs = nullptr;
};

struct WrapRepair {
    std::size_t triangle;
    int coordinate;  // 0: u, 1: v
    int corners;     // corners moved one texture on
};

// Builds "tangent" and "binormal" (and every other requested stream missing
// from the input) into `output`, which starts as a copy of `input`. Needs the
// streams "position" and "tex0" and whole triangles whose vertex numbers are
// below the vertex count. `origin`, when given, receives for every output
// vertex the input vertex it was copied from. On failure `error` says why
// and `output` is unspecified.
bool buildTangentBasis(const AttributeStreams& input, const std::vector<std::string>& request,
                       const TangentBasisSettings& settings, AttributeStreams& output,
                       std::vector<std::uint32_t>* origin, std::string& error);

// For every vertex of the streams, the handedness its triangles' texture
// coordinates give the tangent frame: +1 when u, v and the normal make a
// right-handed frame, -1 when the texture is mirrored there. Larger areas of
// texture weigh more; a vertex with no say is right-handed.
std::vector<int> vertexHandedness(const AttributeStreams& streams);

// Unit vector, or the zero vector when the length is 1e-5 or less.
StreamEntry normalisedOrZero(const StreamEntry& v);

} // namespace vl2
