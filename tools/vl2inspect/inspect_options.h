#pragma once
// Options of one vl2inspect run, shared by every file-type view.

#include <string>

namespace vl2::inspect {

struct InspectOptions {
    bool json = false;  // print the tree as one JSON document
    bool check = false; // verify the structure only; print a one-line verdict
    bool full = false;  // text view: print every list item
    // Layered images: write the composite (pngLayer -1) or one layer as PNG.
    std::string pngPath;
    int pngLayer = -1;
    // Model files: --png writes level pngLevel of texture pngTexture (the
    // position among the file's LMIP chunks), decoded.
    int pngTexture = 0;
    int pngLevel = 0;
    // Chunk files: the whole file as glTF binary (--gltf).
    std::string gltfPath;
    // Model files: a shaded picture (--render) of level renderLod, seen from
    // renderView ("front", "side", "top", "three-quarter"), renderWidth x
    // renderHeight pixels, with the collision hulls over it on request.
    std::string renderPath;
    int renderLod = 0;
    std::string renderView = "three-quarter";
    int renderWidth = 640, renderHeight = 480;
    bool renderCollision = false;
};

} // namespace vl2::inspect
