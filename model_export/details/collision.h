#pragma once
// Collision meshes (one COLD form per "CM_" shape: a clean triangle list with
// its box and sphere) and the ship's bounding volume (BNDV) from the extents
// of every exported mesh vertex.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

class ChunkWriter;
class SceneExtraction;
struct SceneBounds;

using CollisionPoint = std::array<float, 3>;

// The working lists of one collision mesh.
struct CollisionMesh {
    std::string jointName;
    std::vector<CollisionPoint> vertices;
    std::vector<std::uint16_t> indices;  // three per triangle
};

// Per-axis extremes; (0, 0, 0) twice for no point.
void boxOfPoints(const std::vector<CollisionPoint>& points, CollisionPoint& minimum, CollisionPoint& maximum);
// Ritter's two-pass bounding sphere; centre (0, 0, 0) and radius 0 for no point.
void sphereOfPoints(const std::vector<CollisionPoint>& points, CollisionPoint& centre, float& radius);

// Drops degenerate and tiny triangles, shares equal positions and orders the
// triangles by size. Every index must be below the vertex count. Returns how
// many of the dropped triangles had a corner that is not a finite number.
std::size_t cleanCollisionMesh(CollisionMesh& mesh);

// Reads, checks and cleans one shape; false (with the messages logged) when
// the shape cannot be a collision mesh.
bool buildCollisionMesh(const SceneExtraction& scene, int shape, CollisionMesh& out);

// Every shape whose name starts with "CM_", one COLD form each.
void writeCollisionMeshes(const SceneExtraction& scene, ChunkWriter& out);
void writeCollisionMesh(const SceneExtraction& scene, int shape, ChunkWriter& out);

// The BNDV chunk: the extents' minimum and maximum as corners 0 and 6.
void writeBoundingVolume(ChunkWriter& out, const SceneBounds& extents);

}  // namespace vl2
