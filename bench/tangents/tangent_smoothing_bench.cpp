// Tangent smoothing on a normal-mapped grid: the hashed partner search
// against the literal every-later-vertex search in one run (same bytes
// required), and the hashed search alone as the mesh grows.
//
// The grid is cut into UV islands of 8 x 8 quads, each laid out turned,
// mirrored or swapped, so island borders carry vertices that share position
// and normal but not texture coordinates: the vertices smoothing is for.
#include "PartTangentBasis.h"
#include "TangentSmoothing.h"
#include "reference_smoothing.h"

#include <runlog/RunLog.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>

using namespace vl2;

namespace {

class Bands : public MaterialRegistry {
public:
    bool lookup(std::int32_t number, MaterialInfo& info) const override
    {
        info = {std::uint32_t(number), "band"};
        return true;
    }
};

constexpr int kIsland = 8;

// n x n quads, two triangles each, in bands of `materials` materials.
RawMesh normalMappedGrid(int n, int materials)
{
    RawMesh raw;
    auto height = [](float x, float y) { return 2.0f * std::sin(0.05f * x) * std::cos(0.04f * y); };
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float fx = float(x), fy = float(y);
            raw.positions.push_back({fx, fy, height(fx, fy)});
            // Normal of the height field, the same wherever the point is used.
            const float dx = 0.1f * std::cos(0.05f * fx) * std::cos(0.04f * fy);
            const float dy = -0.08f * std::sin(0.05f * fx) * std::sin(0.04f * fy);
            const float l = std::sqrt(dx * dx + dy * dy + 1.0f);
            raw.normals.push_back({-dx / l, -dy / l, 1.0f / l});
        }
    raw.colours = {0xFFFFFFFFu};
    // Each island numbers its own (kIsland + 1)^2 texture coordinates.
    const int islands = (n + kIsland - 1) / kIsland;
    for (int by = 0; by < islands; ++by)
        for (int bx = 0; bx < islands; ++bx)
            for (int ly = 0; ly <= kIsland; ++ly)
                for (int lx = 0; lx <= kIsland; ++lx) {
                    const float u = 0.4f * float(lx) / kIsland, v = 0.4f * float(ly) / kIsland;
                    switch ((bx * 3 + by) % 4) {
                    case 0:
                        raw.uvs.push_back({u, v});
                        break;
                    case 1:
                        raw.uvs.push_back({0.4f - v, u}); // turned
                        break;
                    case 2:
                        raw.uvs.push_back({0.4f - u, v}); // mirrored
                        break;
                    default:
                        raw.uvs.push_back({v, u}); // swapped
                    }
                }
    const auto at = [n](int x, int y) { return std::uint32_t(y * (n + 1) + x); };
    const auto uvAt = [islands](int bx, int by, int x, int y) {
        return std::uint32_t((by * islands + bx) * (kIsland + 1) * (kIsland + 1) + (y - by * kIsland) * (kIsland + 1) +
                             (x - bx * kIsland));
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int bx = x / kIsland, by = y / kIsland;
            const int corners[2][3][2] = {{{x, y}, {x + 1, y}, {x + 1, y + 1}}, {{x, y}, {x + 1, y + 1}, {x, y + 1}}};
            for (const auto& tri : corners) {
                RawTriangle t;
                t.material = std::int32_t(std::int64_t(y) * materials / n);
                for (int c = 0; c < 3; ++c) {
                    t.position[c] = t.normal[c] = at(tri[c][0], tri[c][1]);
                    t.uv[c] = uvAt(bx, by, tri[c][0], tri[c][1]);
                }
                raw.triangles.push_back(t);
            }
        }
    return raw;
}

// Builds the parts with their tangent basis but without smoothing, so the
// benchmark can smooth copies of them.
class BuildOnly : public TangentBuilder {
public:
    bool buildPart(RenderPart& part, const std::string& name, int number) override
    {
        return partTangentBasis(part, name, number, 2);
    }
    void smooth(RenderPart&, float diagonal) override { diagonal_ = diagonal; }
    float diagonal_ = 0;
};

struct Prepared {
    RenderMesh mesh;
    float diagonal = 0;
    long triangles = 0;
};

Prepared prepare(long triangles)
{
    runLog().setEchoStream(nullptr);
    resetLog();
    // Parts of at most 60,000 triangles: a part addresses 65536 vertices.
    const int n = int(std::lround(std::sqrt(triangles / 2.0)));
    const int materials = int((triangles + 59999) / 60000);
    const RawMesh raw = normalMappedGrid(n, materials);
    static const Bands bands;
    BuildOnly tangents;
    BuildSettings s;
    s.normalMapping = 2;
    s.tangents = &tangents;
    Prepared p;
    if (!buildRenderMesh(raw, "grid", s, bands, p.mesh) || (p.mesh.vertexFormat & 0x6000) != 0x6000)
        p.mesh.parts.clear();
    p.diagonal = tangents.diagonal_;
    p.triangles = long(raw.triangles.size());
    resetLog();
    return p;
}

template <class Smooth>
std::vector<RenderPart> smoothAll(const Prepared& p, Smooth smooth)
{
    std::vector<RenderPart> parts = p.mesh.parts;
    for (RenderPart& part : parts)
        smooth(part, p.diagonal);
    resetLog();
    return parts;
}

bool sameBytes(const std::vector<RenderPart>& a, const std::vector<RenderPart>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].vertices.size() != b[i].vertices.size() ||
            std::memcmp(a[i].vertices.data(), b[i].vertices.data(), a[i].vertices.size() * sizeof(RenderVertex)) != 0)
            return false;
    return true;
}

std::size_t vertexCount(const Prepared& p)
{
    std::size_t n = 0;
    for (const RenderPart& part : p.mesh.parts)
        n += part.vertices.size();
    return n;
}

// Both in one iteration, as a ratio of process CPU time (the machines are
// shared): the literal search once, the hashed one several times.
void BM_SmoothingSpeedup(benchmark::State& state)
{
    const Prepared p = prepare(state.range(0));
    if (p.mesh.parts.empty()) {
        state.SkipWithError("the tangent basis failed");
        return;
    }
    constexpr int hashedRuns = 10;
    for (auto _ : state) {
        const std::clock_t t0 = std::clock();
        const auto literal = smoothAll(p, testing::referenceSmoothTangents);
        const std::clock_t t1 = std::clock();
        std::vector<RenderPart> hashed;
        for (int r = 0; r < hashedRuns; ++r)
            hashed = smoothAll(p, smoothTangents);
        const std::clock_t t2 = std::clock();
        if (!sameBytes(literal, hashed))
            state.SkipWithError("the hashed smoothing and the literal search disagree");
        const double lit = double(t1 - t0) / CLOCKS_PER_SEC;
        const double fast = double(t2 - t1) / CLOCKS_PER_SEC / hashedRuns;
        state.counters["literal_cpu_ms"] = lit * 1e3;
        state.counters["hashed_cpu_ms"] = fast * 1e3;
        state.counters["speedup"] = lit / fast;
    }
    state.counters["triangles"] = double(p.triangles);
    state.counters["vertices"] = double(vertexCount(p));
}

void BM_SmoothingHashed(benchmark::State& state)
{
    const Prepared p = prepare(state.range(0));
    if (p.mesh.parts.empty()) {
        state.SkipWithError("the tangent basis failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(smoothAll(p, smoothTangents).data());
    state.SetItemsProcessed(state.iterations() * p.triangles);
    state.counters["triangles"] = double(p.triangles);
    state.counters["vertices"] = double(vertexCount(p));
}

} // namespace

BENCHMARK(BM_SmoothingSpeedup)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothingHashed)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
