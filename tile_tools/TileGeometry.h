#pragma once
// What both tile exporters and the import share: the tile's normalisation
// matrix and the gathering of one goblin's geometry into unique vertices and
// triangles.
#include "GoblinLayout.h"

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vl2tile {

// Maps the base mesh's object-space bounds to x and z in [0, 1]: translation
// by minus the minimum, then scaling by 1 / extent in x and z and by their
// mean in y.
MMatrix tileMatrix(const MDagPath& baseMesh);

// One unique corner: position, normal, UV and colour as the mesh holds them.
struct GoblinCorner {
    std::array<double, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::array<float, 4> colour{};
};

// Numbers corners by first use; two corners are the same vertex only when
// every value is bitwise equal. Looked up through 256 hash buckets.
class CornerTable {
public:
    static constexpr std::size_t kBuckets = 256;
    // The number of the corner, adding it when new.
    std::uint32_t add(const GoblinCorner& corner);
    const std::vector<GoblinCorner>& corners() const { return corners_; }

private:
    static std::size_t bucketOf(const GoblinCorner& c);
    static bool same(const GoblinCorner& a, const GoblinCorner& b);
    std::vector<GoblinCorner> corners_;
    std::array<std::vector<std::uint32_t>, kBuckets> buckets_;
};

struct GatheredGoblin {
    std::vector<GoblinCorner> vertices;
    std::vector<std::uint32_t> triangles;  // three vertex numbers each
};

// Reads the mesh in object space, fans its polygons and numbers its corners.
// Prints the material warning for a mesh with more than one shader.
MStatus gatherGoblin(const MDagPath& mesh, GatheredGoblin& out);

// G of the goblin: its parent's local matrix when it has one transform
// parent, the identity with several parents; `parentIsTransform` is false
// (and G the identity) for a single parent that is no transform.
MMatrix goblinParentMatrix(const MDagPath& mesh, bool& parentIsTransform);

// Position and normal through M (normal renormalised, zero stays zero).
void transformCorner(const GoblinCorner& c, const MMatrix& m, double p[3], double n[3]);

// The meshes below a node, depth first.
std::vector<MDagPath> meshesBelow(const MDagPath& root);

}  // namespace vl2tile
