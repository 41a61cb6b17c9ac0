#pragma once
// The background file: a sky sphere coloured per vertex, in a compact
// little-endian layout. Parsing is separate from building the scene so that
// a file is fully checked before any node is made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2::backdrop {

struct BackgroundVertex {
    double column = 0;  // grid position the sphere mapping uses
    double row = 0;
    std::int32_t red = 0, green = 0, blue = 0, alpha = 0;  // 0-255
    std::uint32_t brightness = 0;
};

struct BackgroundTriangle {
    std::uint32_t a = 0, b = 0, c = 0;
};

struct BackgroundFile {
    std::uint32_t version = 0;
    std::int32_t columns = 0;  // grid width (B)
    std::int32_t rows = 0;     // grid height (H)
    std::int32_t backgroundRed = 0, backgroundGreen = 0, backgroundBlue = 0;
    std::uint32_t extraRecords = 0;  // skipped records between vertices and triangles
    std::vector<BackgroundVertex> vertices;
    std::vector<BackgroundTriangle> triangles;
    bool hasRotation = false;  // version 2048 and later
    float rotationDegrees = 0;
};

// Files from this version on carry the rotation after the triangles.
constexpr std::uint32_t kRotationVersion = 2048;
constexpr std::size_t kHeaderSize = 84;
constexpr std::size_t kVertexSize = 40;
constexpr std::size_t kExtraRecordSize = 40;
constexpr std::size_t kTriangleSize = 16;

// Reads the whole layout from memory. Never reads past `size`; a file whose
// counts need more bytes than it has, whose triangles name missing vertices,
// whose grid is empty or whose grid positions are not finite numbers is
// refused with a message in *error.
bool parseBackground(const std::uint8_t* data, std::size_t size, BackgroundFile& out, std::string* error);

}  // namespace vl2::backdrop
