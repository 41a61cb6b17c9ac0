#pragma once
#include "BackgroundFile.h"

#include <array>
#include <vector>

namespace vl2::backdrop {

// The mesh a background file becomes: points on the sky sphere, one colour
// per vertex, three corners per triangle.
struct BackdropMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<float, 4>> colours;
    std::vector<int> connects;
    double rotationRadians = 0;
};

constexpr double kSkyRadius = 1e7;

BackdropMesh buildBackdropMesh(const BackgroundFile& file, float multiplier);

}  // namespace vl2::backdrop
