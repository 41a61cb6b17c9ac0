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

// The material of the mesh `from` (its first shading group, else the
// scene's initial one) for the shape that followSingleChild(node) reaches:
// a mesh without a texture of its own still belongs to a shading group.
void assignMaterialOf(const MObject& from, const MObject& node);

}  // namespace vl2tile
