#pragma once
// Goblins: small detail meshes on the "goblins" display layer (or tagged the
// old way with a goblinName attribute) that the game draws apart from the
// ship's meshes. They are written per parent node as GOBG chunks, and for the
// Multi format with bounds records of their own.
#include "MeshList.h"
#include "MeshWriters.h"

#include <maya/MObject.h>

#include <vector>

namespace vl2 {

class ChunkWriter;
class SceneExtraction;

bool isGoblin(MObject node);

// Empties the list, then appends every goblin shape of the table in order.
void collectGoblins(const SceneExtraction& scene, std::vector<int>& shapes);

struct GoblinContext {
    bool joints = false;      // positions in the space of the parent node
    MeshWriteSettings meshes; // materials and welding for the basic meshes
    MeshListContext level;    // scene bounds, faces and bad-data texts the levels add
};

// One GOBG chunk per group of the listed shapes, by parent name in byte order.
void writeGoblinMeshes(const SceneExtraction& scene, ChunkWriter& out, const std::vector<int>& shapes,
                       GoblinContext& context);

// One bounds record (value 0) per goblin group, collected afresh.
void writeGoblinBounds(const SceneExtraction& scene, ChunkWriter& out, bool joints);

}  // namespace vl2
