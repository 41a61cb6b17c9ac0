// glTF binaries read back through tinygltf's own loader in tests, with the
// few accessor reads and sampler evaluations the checks need, written here
// apart from the converter.
#pragma once

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vl2test {

inline bool loadGlb(const std::string& path, tinygltf::Model& model, std::string& error)
{
    tinygltf::TinyGLTF loader;
    std::string warning;
    return loader.LoadBinaryFromFile(&model, &error, &warning, path);
}

inline const std::uint8_t* accessorBytes(const tinygltf::Model& m, int accessor, std::size_t& stride)
{
    const tinygltf::Accessor& a = m.accessors[std::size_t(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[std::size_t(a.bufferView)];
    stride = std::size_t(a.ByteStride(v));
    return m.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
}

// Float accessor as a flat list (components per element as stored).
inline std::vector<float> floatsOf(const tinygltf::Model& m, int accessor)
{
    const tinygltf::Accessor& a = m.accessors[std::size_t(accessor)];
    const int n = tinygltf::GetNumComponentsInType(std::uint32_t(a.type));
    std::size_t stride = 0;
    const std::uint8_t* p = accessorBytes(m, accessor, stride);
    std::vector<float> out(a.count * std::size_t(n));
    for (std::size_t i = 0; i < a.count; ++i)
        std::memcpy(&out[i * std::size_t(n)], p + i * stride, sizeof(float) * std::size_t(n));
    return out;
}

inline std::size_t countOf(const tinygltf::Model& m, int accessor) { return m.accessors[std::size_t(accessor)].count; }

// Triangles a primitive draws: lists by three, strips one per index after two.
inline std::size_t trianglesOf(const tinygltf::Model& m, const tinygltf::Primitive& p)
{
    const std::size_t n = p.indices >= 0 ? countOf(m, p.indices) : countOf(m, p.attributes.at("POSITION"));
    if (p.mode == TINYGLTF_MODE_TRIANGLES)
        return n / 3;
    if (p.mode == TINYGLTF_MODE_TRIANGLE_STRIP)
        return n >= 3 ? n - 2 : 0;
    return 0;
}

inline std::size_t meshTriangles(const tinygltf::Model& m, int mesh)
{
    std::size_t n = 0;
    if (mesh >= 0)
        for (const tinygltf::Primitive& p : m.meshes[std::size_t(mesh)].primitives)
            n += trianglesOf(m, p);
    return n;
}

inline int nodeNamed(const tinygltf::Model& m, const std::string& name)
{
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].name == name)
            return int(i);
    return -1;
}

inline int parentOf(const tinygltf::Model& m, int node)
{
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        for (int c : m.nodes[i].children)
            if (c == node)
                return int(i);
    return -1;
}

// A sampler's value at time t, interpolated as glTF viewers do (LINEAR
// blends components; rotations are compared at key times and with a
// tolerance, where slerp and a normalised blend agree).
inline std::vector<double> sample(const tinygltf::Model& m, const tinygltf::AnimationSampler& s, double t)
{
    const std::vector<float> in = floatsOf(m, s.input);
    const std::vector<float> out = floatsOf(m, s.output);
    const bool cubic = s.interpolation == "CUBICSPLINE";
    const std::size_t width = out.size() / in.size() / (cubic ? 3 : 1);
    auto value = [&](std::size_t k, int part) {
        std::vector<double> v(width);
        for (std::size_t c = 0; c < width; ++c)
            v[c] = out[(cubic ? k * 3 + std::size_t(part) : k) * width + c];
        return v;
    };
    if (t <= in.front())
        return value(0, 1);
    if (t >= in.back())
        return value(in.size() - 1, 1);
    std::size_t k = 0;
    while (!(t >= in[k] && t < in[k + 1]))
        ++k;
    const double dt = in[k + 1] - in[k], u = (t - in[k]) / dt;
    std::vector<double> r(width);
    if (cubic) {
        const auto v0 = value(k, 1), b0 = value(k, 2), a1 = value(k + 1, 0), v1 = value(k + 1, 1);
        const double u2 = u * u, u3 = u2 * u;
        for (std::size_t c = 0; c < width; ++c)
            r[c] = (2 * u3 - 3 * u2 + 1) * v0[c] + dt * (u3 - 2 * u2 + u) * b0[c] + (-2 * u3 + 3 * u2) * v1[c] +
                   dt * (u3 - u2) * a1[c];
        return r;
    }
    const auto v0 = value(k, 1), v1 = value(k + 1, 1);
    for (std::size_t c = 0; c < width; ++c)
        r[c] = v0[c] + (v1[c] - v0[c]) * u;
    if (width == 4) {
        double len = 0;
        for (double x : r)
            len += x * x;
        for (double& x : r)
            x /= std::sqrt(len);
    }
    return r;
}

} // namespace vl2test
