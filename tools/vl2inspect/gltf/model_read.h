#pragma once
// What a model file holds, gathered from the chunk reader's decoded fields
// into plain arrays that the glTF writer and the renderer both draw from.
// Nothing here knows glTF or OpenGL.
#include "chunkread/ChunkReader.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2::inspect::model {

using Vec3 = std::array<float, 3>;

struct Joint {
    std::string name;
    int parent = -1; // index into the joint list
    Vec3 translation{}, rotation{}, scale{1, 1, 1}, orientation{};
    chunkread::Value extras = chunkread::Value::record(); // nav light or damage point settings
};

// One primitive group of a render part: the game's triangle list or strip.
struct Primitive {
    bool strip = false;
    std::vector<std::uint32_t> indices;
};

// A part's vertices (one material); arrays are empty where the vertex format
// has no such field.
struct Part {
    int material = -1; // position among the file's materials, -1 for none
    std::vector<float> positions, normals, uvs, tangents; // 3, 3, 2, 4 floats
    std::vector<std::uint32_t> colours;                   // 0xAARRGGBB
    std::vector<Primitive> primitives;
    std::size_t vertexCount() const { return positions.size() / 3; }
};

enum class MeshKind { Mesh, Goblins, Progressive, Simple, Glow };

// A mesh with its levels of detail, drawn in the space of the joint `parent`
// names (or the model's own space when it names none).
struct Mesh {
    std::string name;
    std::string parent;
    MeshKind kind = MeshKind::Mesh;
    std::vector<std::vector<Part>> levels;
    chunkread::Value extras = chunkread::Value::record();
    std::size_t triangleCount(std::size_t level) const;
};

// Lines or points in a joint's space: collision hulls and boxes, docking
// paths, engine shapes and burns, star fields.
enum class LineKind { Triangles, Lines, LineStrip, Points };
struct Shape {
    std::string name, parent;
    LineKind kind = LineKind::Lines;
    std::vector<float> positions;          // 3 floats each
    std::vector<std::uint32_t> colours;    // optional, 0xAARRGGBB
    std::vector<std::uint32_t> indices;    // optional (triangles and lines)
    bool overlay = false;                  // collision and bounds: drawn only on request
    chunkread::Value extras = chunkread::Value::record();
};

// A named place on the model: effect markers.
struct Place {
    std::string name, parent;
    Vec3 translation{}, rotation{};
    chunkread::Value extras = chunkread::Value::record();
};

struct Material {
    std::string name, script;
    std::array<float, 4> diffuse{1, 1, 1, 1};
    std::array<float, 3> emission{0, 0, 0};
    int diffuseTexture = -1, normalTexture = -1; // position among LMIP chunks
    chunkread::Value extras = chunkread::Value::record();
};

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // level 0 upright, red in the low byte
    bool decoded = false;
};

struct Model {
    std::string name;
    std::vector<Joint> joints;
    std::vector<Mesh> meshes;
    std::vector<Shape> shapes;
    std::vector<Place> places;
    std::vector<Material> materials;
    std::vector<Texture> textures;

    int jointIndex(const std::string& name) const; // -1 when absent
    // The topmost joint above (or at) the joint: collision hulls and the
    // bounding volume are stored in its space.
    int topJoint(int joint) const;
};

// Reads every section of a decoded model file. False with `error` set when
// the file is not a model file, was not read cleanly, or holds a table too
// large to have been decoded whole.
bool readModel(const chunkread::ChunkFile& file, Model& model, std::string& error);


} // namespace vl2::inspect::model
