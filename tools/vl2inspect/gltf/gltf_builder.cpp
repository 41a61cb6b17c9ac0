/*
 * Builds a glTF 2.0 model in memory and writes it as a binary .glb. addView appends raw bytes to
 * buffer 0 at a four-byte boundary and records a buffer view over them. addFloats, addColours,
 * addIndices and addPngTexture each wrap one such view in an accessor or image and return the new
 * index. The quaternion helpers use x, y, z, w order, and extrasValue turns decoded chunk fields
 * into JSON for extras. The buffer and scene made by the constructor must exist before anything is
 * added, since nodes and views index them directly.
 */
#include "gltf/gltf_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vl2::inspect::gltf {

// Hamilton product with quaternions stored x, y, z, w: w is aw·bw minus the dot of the vector
// parts, and xyz is aw·b + bw·a + a×b. As a rotation, b acts first and then a.
Quat multiply(const Quat& a, const Quat& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The order qz·(qy·qx) turns about x first, then y, then z. For example, x = π gives qx = (1, 0,
// 0, 0), a half turn about x.
Quat eulerXYZ(double x, double y, double z)
{
    const Quat qx{std::sin(x / 2), 0, 0, std::cos(x / 2)};
    const Quat qy{0, std::sin(y / 2), 0, std::cos(y / 2)};
    const Quat qz{0, 0, std::sin(z / 2), std::cos(z / 2)};
    return multiply(qz, multiply(qy, qx));
}

tinygltf::Value extrasValue(const chunkread::Value& v)
{
    using chunkread::Value;
    switch (v.type()) {
    case Value::Type::Int:
        return tinygltf::Value(int(v.asInt()));
    case Value::Type::Float: {
        const double d = v.asDouble();
        return tinygltf::Value(std::isfinite(d) ? d : 0.0); // JSON has no NaN
    }
    case Value::Type::String:
        return tinygltf::Value(v.asString());
    case Value::Type::List: {
        tinygltf::Value::Array a;
        for (const Value& item : v.items())
            a.push_back(extrasValue(item));
        return tinygltf::Value(std::move(a));
    }
    // Object is a map, so a key that repeats in the record keeps the last value converted.
    case Value::Type::Record: {
        tinygltf::Value::Object o;
        for (std::size_t i = 0; i < v.size(); ++i)
            o[v.keys()[i]] = extrasValue(v[i]);
        return tinygltf::Value(std::move(o));
    }
    // None, and any type not listed, falls through to a null JSON value.
    case Value::Type::None:
        break;
    }
    return tinygltf::Value();
}

Builder::Builder()
{
    model_.asset.version = "2.0";
    model_.asset.generator = "vl2inspect";
    // Buffer 0 and scene 0 are created here because addView and addNode index them without
    // checking.
    model_.buffers.emplace_back();
    model_.scenes.emplace_back();
    model_.defaultScene = 0;
}

int Builder::addNode(const std::string& name, int parent)
{
    tinygltf::Node n;
    n.name = name;
    model_.nodes.push_back(std::move(n));
    const int index = int(model_.nodes.size()) - 1;
    // A negative parent makes the node a scene root. Otherwise the parent index must already exist
    // in model_.nodes.
    if (parent < 0)
        model_.scenes[0].nodes.push_back(index);
    else
        model_.nodes[std::size_t(parent)].children.push_back(index);
    return index;
}

int Builder::addView(const void* data, std::size_t bytes, int target)
{
    std::vector<unsigned char>& buf = model_.buffers[0].data;
    // Padding to a multiple of four keeps every view aligned for floats and 32-bit indices. For
    // example, six bytes of 16-bit indices leave the buffer at 6, so the next view starts at 8.
    while (buf.size() % 4 != 0)
        buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    model_.bufferViews.push_back(view);
    return int(model_.bufferViews.size()) - 1;
}

int Builder::addFloats(const std::vector<float>& data, int components, bool bounds, int target)
{
    tinygltf::Accessor a;
    a.bufferView = addView(data.data(), data.size() * sizeof(float), target);
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    // The element count is the float count over components; for example, 12 floats with 3
    // components make 4 VEC3 elements. Any component count above 3 is labelled VEC4.
    a.count = data.size() / std::size_t(components);
    a.type = components == 1   ? TINYGLTF_TYPE_SCALAR
             : components == 2 ? TINYGLTF_TYPE_VEC2
             : components == 3 ? TINYGLTF_TYPE_VEC3
                               : TINYGLTF_TYPE_VEC4;
    if (bounds) {
        // min starts at the largest double and max at the lowest, so the first element sets both.
        // Component k of value i is i % components.
        a.minValues.assign(std::size_t(components), std::numeric_limits<double>::max());
        a.maxValues.assign(std::size_t(components), std::numeric_limits<double>::lowest());
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::size_t k = i % std::size_t(components);
            a.minValues[k] = std::min(a.minValues[k], double(data[i]));
            a.maxValues[k] = std::max(a.maxValues[k], double(data[i]));
        }
    }
    model_.accessors.push_back(std::move(a));
    return int(model_.accessors.size()) - 1;
}

int Builder::addColours(const std::vector<std::uint32_t>& colours)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(colours.size() * 4);
    for (std::uint32_t c : colours)
        rgba.insert(rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    tinygltf::Accessor a;
    a.bufferView = addView(rgba.data(), rgba.size(), TINYGLTF_TARGET_ARRAY_BUFFER);
    a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    a.normalized = true;
    a.count = colours.size();
    a.type = TINYGLTF_TYPE_VEC4;
    model_.accessors.push_back(std::move(a));
    return int(model_.accessors.size()) - 1;
}

int Builder::addIndices(const std::vector<std::uint32_t>& indices)
{
    // highest starts at 0, so an empty list takes the 16-bit path.
    std::uint32_t highest = 0;
    for (std::uint32_t i : indices)
        highest = std::max(highest, i);
    tinygltf::Accessor a;
    a.count = indices.size();
    a.type = TINYGLTF_TYPE_SCALAR;
    // 65535 is the restart value of 16-bit indices, so it needs 32 bits.
    if (highest < 65535) {
        // Every value here is below 65535, so narrowing to 16 bits keeps it unchanged.
        std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
        a.bufferView = addView(narrow.data(), narrow.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    } else {
        a.bufferView = addView(indices.data(), indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    }
    model_.accessors.push_back(std::move(a));
    return int(model_.accessors.size()) - 1;
}

int Builder::addPngTexture(const std::vector<std::uint8_t>& png, const std::string& name)
{
    // The first texture creates one linear, mipmapped, repeating sampler. Every texture then
    // refers to that sampler 0.
    if (model_.samplers.empty()) {
        tinygltf::Sampler s;
        s.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        s.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        s.wrapS = s.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
        model_.samplers.push_back(s);
    }
    tinygltf::Image image;
    image.name = name;
    image.mimeType = "image/png";
    // The PNG bytes go into the same shared buffer, in a view with no target.
    image.bufferView = addView(png.data(), png.size(), 0);
    model_.images.push_back(std::move(image));
    tinygltf::Texture t;
    t.sampler = 0;
    t.source = int(model_.images.size()) - 1;
    model_.textures.push_back(t);
    return int(model_.textures.size()) - 1;
}

bool Builder::writeGlb(const std::string& path, std::string& error)
{
    // An empty buffer is dropped, because a glTF buffer must have a nonzero length.
    if (model_.buffers[0].data.empty())
        model_.buffers.clear();
    if (model_.bufferViews.empty())
        model_.buffers.clear();
    tinygltf::TinyGLTF writer;
    // The file is written beside the destination under a .part name and then renamed into place. A
    // failed write therefore never leaves a file at path.
    const std::string temp = path + ".part";
    // The flags embed images and buffers, skip pretty printing and select the binary .glb form.
    if (!writer.WriteGltfSceneToFile(&model_, temp, true, true, false, true)) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    // If the rename fails, the temporary file is removed as well.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace vl2::inspect::gltf
