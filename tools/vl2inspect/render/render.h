#pragma once
// vl2inspect FILE --render OUT.png: a shaded, textured picture of a model
// file drawn offscreen (OSMesa, no display), framed on the model's bounds.
#include "chunkread/ChunkReader.h"
#include "goblin_geometry_view.h"
#include "gltf/model_read.h"
#include "inspect_options.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vl2::inspect {

constexpr int kMaxRenderSide = 4096;

// "640x480" into its two sides, each 1 to kMaxRenderSide.
bool parseSize(const std::string& text, int& width, int& height);

struct RenderRequest {
    int lod = 0;                        // meshes without that level draw their last one
    std::string view = "three-quarter"; // front, side, top, three-quarter
    int width = 640, height = 480;
    bool collision = false;             // collision hulls over the model
};

// The picture, red in the low byte, top row first. False with `error` set
// when nothing can be drawn or no offscreen context can be made.
bool renderModel(const model::Model& m, const RenderRequest& request, std::vector<std::uint32_t>& pixels,
                 std::string& error);

// A tile seen from above: its picture (w x h, top row first) filling the
// tile's unit square, and the goblins standing on it drawn over it, shaded
// by their normals and outlined.
bool renderTile(int w, int h, const std::vector<std::uint32_t>& picture, const GoblinGeometry& goblins,
                const RenderRequest& request, std::vector<std::uint32_t>& pixels, std::string& error);

// --render for chunk files; returns the exit status.
int renderModelFile(const chunkread::ChunkFile& file, const InspectOptions& opts, std::ostream& err);

} // namespace vl2::inspect
