#pragma once
// The polygon primitives of the creation nodes, laid out as the host lays
// them out: vertex, edge and face order, UVs in "map1", edge smoothing.
#include "scene/mesh/mesh.h"

#include <string>

namespace host::scene::primitives {

struct CubeParams {
    double width = 1, height = 1, depth = 1;
    int subdivX = 1, subdivY = 1, subdivZ = 1;
};
struct PlaneParams {
    double width = 1, height = 1;
    int subdivX = 10, subdivY = 10;
};
struct SphereParams {
    double radius = 1;
    int subdivAxis = 20, subdivHeight = 20;
};
struct CylinderParams {
    double radius = 1, height = 2;
    int subdivAxis = 20, subdivHeight = 1, subdivCaps = 0;
};
struct ConeParams {
    double radius = 1, height = 2;
    int subdivAxis = 20, subdivHeight = 1, subdivCaps = 0;
};

struct TorusParams {
    double radius = 1, sectionRadius = 0.5, twist = 0;  // twist in radians
    int subdivAxis = 20, subdivHeight = 20;
};

// A flat disc facing up: `sides` rim segments per quarter turn,
// `subdivisions` rings from the middle out. Modes: 0 quads (a square grid
// drawn onto the disc, then rings of quads), 1 triangles (the pie with each
// quad halved), 2 pie (triangles round a centre point, then rings of quads),
// 3 fan (the ring layout's middle polygon cut into a fan from its first
// corner), 4 ring (one polygon in the middle, then rings of quads).
struct DiscParams {
    double radius = 1;
    int sides = 3, mode = 0, subdivisions = 1;
};

// Upper bound on a primitive's face count, so a hostile subdivision count
// fails instead of exhausting memory.
constexpr long kMaxFaces = 4000000;

// False with *error when a size or subdivision is out of range. `axis` is
// the primitive's up direction (the host's default is +Y).
bool makeCube(const CubeParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
bool makePlane(const PlaneParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
bool makeSphere(const SphereParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
bool makeCylinder(const CylinderParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
// The cylinder's layout with the top ring drawn together into the apex.
bool makeCone(const ConeParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
// Rings round the section, each a loop round the axis: vertex j*axis + i
// sits at step i round the axis on section ring j (ring 0 the inner
// equator, then over the top), face j*axis + i is the quad between steps
// i, i+1 and rings j, j+1.
bool makeTorus(const TorusParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);
// Vertices: the middle (the grid row by row from +Z and -X, the centre
// point, or nothing), then each ring outwards, each starting one step past
// +X and turning towards -Z as the cylinder's rings do; faces from the
// middle out in the same order; edges as the faces first use them.
bool makeDisc(const DiscParams& p, const meshgeom::Vec3& axis, bool uvs, Mesh& out, std::string* error);

}  // namespace host::scene::primitives
