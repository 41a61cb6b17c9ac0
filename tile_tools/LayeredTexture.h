#pragma once
// Material set-up shared by the tile import and the goblins it rebuilds: a
// Lambert material whose colour is a PSDTextureNode showing the file.
#include <maya/MObject.h>
#include <maya/MString.h>

namespace vl2tile {

// Reuses a Lambert already showing exactly this path, else creates the
// texture node, the material and its shading group; then assigns the group
// to the shape that followSingleChild(node) reaches.
void assignLayeredTexture(const MString& path, const MObject& node);

}  // namespace vl2tile
