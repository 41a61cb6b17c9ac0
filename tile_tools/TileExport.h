#pragma once
// The exportTile command: every selected tile's goblins written into the
// hidden "GoblinGeometry" layer of the tile's own layered image (layout A).
#include <maya/MDagPath.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>

namespace vl2tile {

class ExportTileCommand : public MPxCommand {
public:
    // The export runs as the host creates the command.
    static void* creator();
    MStatus doIt(const MArgList& args) override;
};

// Exports one tile; false after logging why (the image file is untouched).
bool exportOneTile(const MDagPath& tile);

// The layered image that belongs to a texture file: the name itself for a
// ".psd" of any case, else the same name with the extension ".psd".
MString layeredImagePathFor(const MString& textureName);

// The texture file of the base mesh's one material; false after logging.
bool baseTextureName(const MDagPath& baseMesh, MString& textureName);

}  // namespace vl2tile
