// Progressive mesh building on wavy grids: the ordered queue against the
// literal cheapest-vertex scan on 30,000 faces (both must write the same
// VARY bytes, checked before timing), and the queue alone up to 200,000
// triangles to show its growth. Compare the ratios within one run: the
// whole build (Time) and the search alone (selectMs); both forms evaluate
// the same collapse costs after each collapse.
#include "ProgressiveMesh.h"
#include "mesh_builders.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace vl2;

namespace {

RawMesh wavyGrid(long triangles)
{
    testmesh::GridOptions g;
    g.nx = int(std::lround(std::sqrt(triangles / 2.0)));
    g.ny = g.nx;
    g.wave = 0.4f;
    return testmesh::grid(g);
}

void quiet()
{
    runLog().setEchoStream(nullptr);
    resetLog();
}

std::string varyBytes(const RawMesh& raw, CollapseSearch search)
{
    const std::string path = "/tmp/progressive_bench_" + std::to_string(::getpid()) + ".vlm";
    ChunkWriter out;
    ProgressiveMesh pm(search);
    std::string bytes;
    if (out.openFile(path) && pm.build(raw, nullptr) && pm.write(out, "grid_mesh", "grid")) {
        out.closeFile();
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    out.closeFile();
    std::remove(path.c_str());
    resetLog();
    return bytes;
}

void buildOnce(benchmark::State& state, CollapseSearch search)
{
    quiet();
    const RawMesh raw = wavyGrid(state.range(0));
    if (search == CollapseSearch::LinearScan) {
        const std::string a = varyBytes(raw, CollapseSearch::Queue), b = varyBytes(raw, CollapseSearch::LinearScan);
        if (a.empty() || a != b) {
            state.SkipWithError("the queue and the scan wrote different VARY bytes");
            return;
        }
        state.counters["varyBytes"] = double(a.size());
    }
    for (auto _ : state) {
        ProgressiveMesh pm(search);
        if (!pm.build(raw, nullptr))
            state.SkipWithError("build failed");
        state.counters["collapses"] = double(pm.collapses().size());
        // The part the two searches differ in: finding each next vertex.
        state.counters["selectMs"] = pm.selectionSeconds() * 1000.0;
        resetLog();
    }
    state.counters["faces"] = double(raw.triangles.size());
    state.SetItemsProcessed(state.iterations() * std::int64_t(raw.triangles.size()));
}

void BM_ProgressiveLinearScan(benchmark::State& state) { buildOnce(state, CollapseSearch::LinearScan); }
void BM_ProgressiveQueue(benchmark::State& state) { buildOnce(state, CollapseSearch::Queue); }

} // namespace

BENCHMARK(BM_ProgressiveLinearScan)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ProgressiveQueue)->Arg(30000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
