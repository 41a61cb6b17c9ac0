// Spatial grid of the bounds records: the literal assignment (every cell
// against every triangle, in every refinement pass) against the assignment
// by each triangle's reach on the same 60,000-triangle hull (a ratio measured
// side by side in one iteration, same cells required), and the fast one alone
// on 65,000 triangles of a long thin tube and of a compact blob.
#include "bounds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

using namespace vl2;

namespace {

struct Mesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::uint32_t> indices;
};

// A closed surface from a grid of (u, v) in [0, 1]^2, rows x columns quads,
// wrapped around u; `at` gives the point of (u, v).
template <typename At>
Mesh surface(int rows, int columns, At at) {
    Mesh m;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c) m.positions.push_back(at(double(c) / columns, double(r) / rows));
    auto id = [columns](int r, int c) { return std::uint32_t(r * columns + c % columns); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t q[4] = {id(r, c), id(r, c + 1), id(r + 1, c + 1), id(r + 1, c)};
            for (std::uint32_t k : {q[0], q[1], q[2], q[0], q[2], q[3]}) m.indices.push_back(k);
        }
    return m;
}

constexpr double kPi = 3.14159265358979323846;

// A ship's hull: a stretched, dented ellipsoid 12 x 3 x 2.
Mesh hull(int triangles) {
    const int columns = 200, rows = triangles / (2 * columns);
    return surface(rows, columns, [](double u, double v) {
        const double a = 2 * kPi * u, b = kPi * (0.02 + 0.96 * v);
        const double dent = 1 + 0.05 * std::sin(7 * a) * std::sin(5 * b);
        return std::array<float, 3>{float(6 * std::cos(b)), float(1.5 * dent * std::sin(b) * std::cos(a)),
                                    float(dent * std::sin(b) * std::sin(a))};
    });
}

// A tube 200 long and 1 across.
Mesh tube(int triangles) {
    const int columns = 20, rows = triangles / (2 * columns);
    return surface(rows, columns, [](double u, double v) {
        const double a = 2 * kPi * u;
        return std::array<float, 3>{float(200 * v), float(0.5 * std::cos(a)), float(0.5 * std::sin(a))};
    });
}

// A lumpy ball 4 across.
Mesh blob(int triangles) {
    const int columns = 250, rows = triangles / (2 * columns);
    return surface(rows, columns, [](double u, double v) {
        const double a = 2 * kPi * u, b = kPi * (0.01 + 0.98 * v);
        const double r = 2 * (1 + 0.1 * std::sin(9 * a) * std::cos(6 * b));
        return std::array<float, 3>{float(r * std::sin(b) * std::cos(a)), float(r * std::sin(b) * std::sin(a)),
                                    float(r * std::cos(b))};
    });
}

double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void counters(benchmark::State& state, const Mesh& m, const CellGrid& g) {
    std::size_t entries = 0, filled = 0;
    for (const auto& c : g.cells) {
        entries += c.size();
        filled += c.empty() ? 0 : 1;
    }
    state.counters["triangles"] = double(m.indices.size() / 3);
    state.counters["cells"] = double(g.cells.size());
    state.counters["filled_cells"] = double(filled);
    state.counters["entries"] = double(entries);
}

void BM_GridSpeedup(benchmark::State& state) {
    const Mesh m = hull(int(state.range(0)));
    for (auto _ : state) {
        const double t0 = cpuSeconds();
        const CellGrid literal = subdivideTrianglesLiteral(m.positions, m.indices);
        const double t1 = cpuSeconds();
        const CellGrid fast = subdivideTriangles(m.positions, m.indices);
        const double t2 = cpuSeconds();
        benchmark::DoNotOptimize(literal.cells.data());
        benchmark::DoNotOptimize(fast.cells.data());
        const double literalTime = t1 - t0, fastTime = std::max(t2 - t1, 1e-9);
        state.counters["literal_cpu_ms"] = literalTime * 1e3;
        state.counters["fast_cpu_ms"] = fastTime * 1e3;
        state.counters["speedup"] = literalTime / fastTime;
        counters(state, m, fast);
        if (literal.cells != fast.cells || literal.nx != fast.nx || literal.ny != fast.ny || literal.nz != fast.nz)
            state.SkipWithError("the fast assignment differs from the literal one");
    }
}

void BM_GridTube(benchmark::State& state) {
    const Mesh m = tube(int(state.range(0)));
    CellGrid g;
    for (auto _ : state) {
        g = subdivideTriangles(m.positions, m.indices);
        benchmark::DoNotOptimize(g.cells.data());
    }
    counters(state, m, g);
}

void BM_GridBlob(benchmark::State& state) {
    const Mesh m = blob(int(state.range(0)));
    CellGrid g;
    for (auto _ : state) {
        g = subdivideTriangles(m.positions, m.indices);
        benchmark::DoNotOptimize(g.cells.data());
    }
    counters(state, m, g);
}

}  // namespace

BENCHMARK(BM_GridSpeedup)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridTube)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBlob)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
