// Hostile parts for the tangent basis: any floats (NaN, infinities, huge and
// tiny values), any indices, either mode. Nothing may crash, a part either
// succeeds within 16-bit indices or stays untouched, and the hashed smoothing
// must give the literal search's bytes.
#include "PartTangentBasis.h"
#include "fuzz_bytes.h"
#include "TangentSmoothing.h"
#include "reference_smoothing.h"

#include <runlog/RunLog.h>

#include <cstdint>

namespace {

using vl2fuzz::Bytes;

// A small palette keeps values colliding, as real meshes do; the rest are
// raw bit patterns.
float real(Bytes& in)
{
    static const float palette[] = {0.0f, 1.0f, -1.0f, 0.5f, 0.002f, 0.1f, 0.9f, 0.05f,
                                    1e-6f, 1e30f, -0.0f, 0.4f, 2.0f, 0.001f, 0.998f, 3.0f};
    const unsigned b = in.byte();
    if (b < 0xF0)
        return palette[b % 16] + float(b / 16) * 0.25f;
    return in.rawFloat();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vl2::runLog().setEchoStream(nullptr);
    vl2::resetLog();
    Bytes in{data, size};
    const int mode = 1 + (in.byte() & 1);
    const float diagonal = real(in);
    const std::size_t vertices = 1 + in.byte() % 64;
    const std::size_t triangles = in.byte() % 64;
    vl2::RenderPart part;
    for (std::size_t k = 0; k < vertices; ++k) {
        vl2::RenderVertex v;
        for (int i = 0; i < 3; ++i)
            v.position[i] = real(in);
        for (int i = 0; i < 3; ++i)
            v.normal[i] = real(in);
        v.uv[0][0] = real(in);
        v.uv[0][1] = real(in);
        part.vertices.push_back(v);
    }
    for (std::size_t t = 0; t < 3 * triangles; ++t)
        part.triangles.push_back(std::uint16_t(in.byte() % vertices));

    const vl2::RenderPart before = part;
    if (!vl2::partTangentBasis(part, "fuzz", 0, mode)) {
        if (part.vertices.size() != before.vertices.size() || part.triangles != before.triangles ||
            std::memcmp(part.vertices.data(), before.vertices.data(), part.vertices.size() * sizeof(vl2::RenderVertex)))
            __builtin_trap();
        return 0;
    }
    if (part.vertices.size() > vl2::kMaxPartVertices || part.triangles.size() != before.triangles.size())
        __builtin_trap();
    for (std::uint16_t i : part.triangles)
        if (i >= part.vertices.size())
            __builtin_trap();

    vl2::RenderPart literal = part;
    vl2::smoothTangents(part, diagonal);
    vl2::testing::referenceSmoothTangents(literal, diagonal);
    if (std::memcmp(part.vertices.data(), literal.vertices.data(), part.vertices.size() * sizeof(vl2::RenderVertex)))
        __builtin_trap();
    vl2::resetLog();
    return 0;
}
