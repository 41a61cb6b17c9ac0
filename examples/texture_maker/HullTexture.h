#pragma once
// Layered hull textures for the examples, the tests and the benchmark, drawn
// in code so that nothing depends on third-party images.
#include <layered_image/LayeredImage.h>

#include <string>
#include <vector>

namespace vl2::examples {

// One named layer of a generated texture and what it shows.
enum class LayerPattern {
    HullPlates,  // grey panels with darker seams and rivets, opaque
    NormalBumps, // a tangent-space normal map of round bumps
    GlowStrips,  // window strips on black, alpha from brightness
    TeamMask,    // a band of team colour, transparent elsewhere
};

struct LayerSpec {
    std::string name;
    LayerPattern pattern;
};

// The hull texture of the textured hull example: "$diffuse", "$normals/2",
// "$glow*" and "$team" over a width x height canvas.
std::vector<LayerSpec> hullLayers();

// A document with the given layers drawn at width x height, composite made.
// Empty (no layers) when the size is refused.
LayeredImage makeLayeredTexture(int width, int height, const std::vector<LayerSpec>& layers);

}  // namespace vl2::examples
