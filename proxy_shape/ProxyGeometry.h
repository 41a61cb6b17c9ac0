#pragma once

namespace vl2::proxy {

// What the proxy node hands to its drawing code: the box size, the flags and
// the colour the last draw chose from the parent's name.
struct ProxyGeometry {
    double width = 1.0;
    double height = 1.0;
    double depth = 1.0;
    bool showMesh = false;
    double colour[3] = {0, 0, 0};
    bool colourSet = false;
    bool displayText = true;
};

// The colour of a proxy by the first part of its parent's name (split at
// "_" after upper-casing): the factions and the asteroids have their own.
void nameColour(const char* parentName, double rgb[3]);

}  // namespace vl2::proxy
