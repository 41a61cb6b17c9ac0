#pragma once
// MEL commands of polygon modelling: the primitive creators (polyCube,
// polyPlane, polySphere, polyCylinder), polyEvaluate and polySplit; and the
// history commands (listHistory, pointPosition, filterExpand).
#include "mel/command.h"
#include "mel/value.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <string>
#include <vector>

namespace host::mel {
class Interpreter;
}

namespace host::scene {

void registerPolyCommands(host::mel::Interpreter& interp);
void registerHistoryCommands(host::mel::Interpreter& interp);

// Makes `d` the shape's own geometry: history no longer drives it, and the
// vertex tweaks are part of the points.
bool bakeShapeGeometry(Node& shape, MeshDataPtr d, std::string* err);

// delete -ch: each mesh's evaluated geometry becomes its own and the nodes
// that only served its history go.
void deleteHistory(const std::vector<Node*>& targets);

// xform on components ("pCube1.vtx[3]"), named or selected: true when the
// words name components (result holds the answer), false to let xform
// treat them as objects.
bool componentXform(const host::mel::ParsedArgs& a, const std::vector<std::string>& words, host::mel::Value& result);

}  // namespace host::scene
