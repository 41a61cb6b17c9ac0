#pragma once
// A glTF 2.0 document under construction: one binary buffer that every
// accessor, image and animation draws on, written as .glb by tinygltf.
#include "chunkread/Value.h"
#include "gltf/rotation.h"

#include <tiny_gltf.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2::inspect::gltf {

// The chunk reader's decoded fields as glTF extras.
tinygltf::Value extrasValue(const chunkread::Value& v);

class Builder {
public:
    Builder();

    tinygltf::Model& model() { return model_; }

    // A node, at the scene's top when parent is -1. Returns its index.
    int addNode(const std::string& name, int parent);

    // Accessors over new buffer views. Float data has `components` numbers
    // per element; min and max are recorded when asked (positions and
    // animation inputs need them).
    int addFloats(const std::vector<float>& data, int components, bool bounds, int target);
    // Colours 0xAARRGGBB as normalised RGBA bytes.
    int addColours(const std::vector<std::uint32_t>& colours);
    // Indices in the narrowest type that holds them (no restart values).
    int addIndices(const std::vector<std::uint32_t>& indices);
    // A PNG picture stored in the buffer; returns the texture index.
    int addPngTexture(const std::vector<std::uint8_t>& png, const std::string& name);

    // Writes the document as .glb. False with `error` set on failure; no
    // partial file is left behind.
    bool writeGlb(const std::string& path, std::string& error);

private:
    int addView(const void* data, std::size_t bytes, int target);

    tinygltf::Model model_;
};

} // namespace vl2::inspect::gltf
