/*
 * Turns a parsed background file into mesh data. The grid position of each vertex becomes a point
 * on a sphere of radius kSkyRadius. Its colour is blended with the file's background colour by an
 * amount taken from brightness and alpha. Each triangle's corners are emitted in the order a, c,
 * b. The file's rotation in degrees is converted to radians, and is zero when the file has none.
 */
#include "BackdropMesh.h"

#include <cmath>

namespace vl2::backdrop {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = 0.017453292519943295;

// Brightness after the multiplier, truncated and capped at 255 (a negative
// or meaningless multiplier darkens to 0 rather than inverting colours).
double scaledBrightness(std::uint32_t brightness, float multiplier) {
    const float scaled = static_cast<float>(brightness) * multiplier;
    // Written as !(scaled > 0) so that a NaN product also gives 0.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    // Truncation, not rounding: 100 * 1.55 = 155.0 and 60 * 1.01 = 60.6 gives 60.
    return std::trunc(scaled);
}

}  // namespace

BackdropMesh buildBackdropMesh(const BackgroundFile& file, float multiplier) {
    BackdropMesh mesh;
    const double columns = file.columns, rows = file.rows;
    mesh.points.reserve(file.vertices.size());
    mesh.colours.reserve(file.vertices.size());
    for (const BackgroundVertex& v : file.vertices) {
        // Polar angle from +y: row 0 lies at the top pole (y = +R), row == rows at the bottom
        // pole, and rows / 2 on the equator.
        const double a = v.row / rows * kPi;
        // The column is reversed and shifted a quarter turn. With columns = 4, column 1 gives b =
        // 2/4 * 2π + π/2 = 3π/2, so an equator vertex lands at (0, 0, -R).
        const double b = (columns - 1 - v.column) / columns * 2 * kPi + kPi / 2;
        mesh.points.push_back({-std::cos(b) * std::sin(a) * kSkyRadius, std::cos(a) * kSkyRadius,
                               std::sin(b) * std::sin(a) * kSkyRadius});
        // t is the weight of the vertex's own colour. For example, brightness 100 with alpha 255
        // gives t = 100/255 ≈ 0.39, and alpha 0 gives t = 0, which is the background alone.
        const double t = (scaledBrightness(v.brightness, multiplier) / 255.0) * (v.alpha / 255.0);
        auto blend = [t](std::int32_t own, std::int32_t background) {
            // Channels are 0-255 in the file and 0-1 in the result, hence the division by 255.
            return static_cast<float>(own * t / 255.0 + background * (1 - t) / 255.0);
        };
        mesh.colours.push_back({blend(v.red, file.backgroundRed), blend(v.green, file.backgroundGreen),
                                blend(v.blue, file.backgroundBlue), 1.0f});
    }
    mesh.connects.reserve(file.triangles.size() * 3);
    for (const BackgroundTriangle& t : file.triangles) {
        mesh.connects.push_back(static_cast<int>(t.a));
        // Emitting c before b reverses the winding of every stored triangle.
        mesh.connects.push_back(static_cast<int>(t.c));
        mesh.connects.push_back(static_cast<int>(t.b));
    }
    // Zero when the file carries no rotation, so older files stay unrotated.
    mesh.rotationRadians = file.hasRotation ? file.rotationDegrees * kDegreesToRadians : 0.0;
    return mesh;
}

}  // namespace vl2::backdrop
