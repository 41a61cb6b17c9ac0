#pragma once
// Rotations as glTF stores them, from the host's Euler angles.
#include <array>

namespace vl2::inspect::gltf {

using Quat = std::array<double, 4>; // x, y, z, w as glTF stores it

// The host's rotation of Euler angles (radians) applied x, then y, then z.
Quat eulerXYZ(double x, double y, double z);
Quat multiply(const Quat& a, const Quat& b); // a after b

} // namespace vl2::inspect::gltf
