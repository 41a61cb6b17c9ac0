#pragma once
// Edits made through the API on a mesh whose geometry comes from history.
// The shape keeps them as its own copy of the result (cachedInMesh); the
// history result the copy started from is remembered, so that saving can
// write the edits as the host stores them: vertex tweaks (.pt) and UV tweaks
// (.uvpt, on the current UV set), which reopening lays on top of whatever the
// history then gives.
#include "scene/mesh/mesh_data.h"

#include <string>
#include <utility>
#include <vector>

namespace host::scene {

// The history result an edit copy was made from; null when none is known.
void setEditBase(const Node& shape, MeshDataPtr base);
MeshDataPtr editBaseOf(const Node& shape);

// The edits of `edited` over `base` as tweaks: false when they are more than
// moved points and UVs (other topology, UV layout, sets, normals, colours).
struct MeshTweaks {
    std::vector<std::pair<int, meshgeom::Vec3f>> points;
    std::vector<std::pair<int, std::pair<float, float>>> uvs;
};
bool editsAsTweaks(const Mesh& base, const Mesh& edited, MeshTweaks& out);
// Same vertices and faces (counts and corners).
bool sameTopology(const Mesh& a, const Mesh& b);
// Point tweaks alone, for meshes of the same topology.
std::vector<std::pair<int, meshgeom::Vec3f>> pointTweaks(const Mesh& base, const Mesh& edited);

// A shape with history that also stores geometry of its own (edits beyond
// points and UVs, saved with the file): the stored mesh with the history's
// points, when both have the same topology. False otherwise (the history
// result stands, and a stored mesh of other topology is reported once).
bool layStoredEditsOnHistory(const Node& shape, const Mesh& history, Mesh& out);

// UV tweaks stored on the shape (.uvpt), by UV index; empty when none.
std::vector<std::pair<int, std::pair<float, float>>> shapeUVTweaks(const Node& shape);
// Adds them to the current UV set of `m`; true when any applied.
bool applyUVTweaks(const Node& shape, Mesh& m);
void clearShapeUVTweaks(Node& shape);

// The setAttr statements for the tweaks (".pt", ".uvpt").
void tweakStatements(const MeshTweaks& t, std::vector<std::string>& lines);

// The UV tweak attribute of mesh shapes.
void installMeshEditAttributes(Scene& s);

}  // namespace host::scene
