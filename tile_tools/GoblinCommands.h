#pragma once
// goblin_name tags meshes as goblins; goblin_uv gives unlocked goblins the
// texture coordinates of the textured ground beneath them.
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>

#include <vector>

namespace vl2tile {

enum class MeshKind { kGoblins, kNonGoblins, kAll };

// A mesh is a goblin when its "goblinName" is a non-empty text.
bool isGoblin(const MObject& mesh);
// The wanted meshes below a node, depth first, each announced as added.
void collectMeshes(const MObject& root, MeshKind kind, std::vector<MDagPath>& out);

class GoblinNameCommand : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MStatus::kSuccess; }
    bool isUndoable() const override { return false; }
};

class GoblinUvCommand : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override { return MStatus::kSuccess; }
    bool isUndoable() const override { return false; }
};

}  // namespace vl2tile
