// vl2build on a generated tree of 500 scenes (VL2BUILD_BENCH_SCENES to
// change): planning, a rebuild with nothing to do (both targets: under a
// second) and a full build with one export at a time against two.
//
//   BM_Plan / BM_ListTree          planning against merely listing the tree
//   BM_NoOpRebuild / BM_NinjaNoOp  vl2build's whole no-op run against ninja's own
//   BM_FullBuild/1 and /2          a full build of a 24-scene slice, serial and parallel
#include "manifest.h"
#include "ninja_file.h"
#include "planner.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) { return "'" + s + "'"; }

int shell(const std::string& cmd) {
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

const std::string kBin = VL2_BIN_DIR;
const std::string kMakeTree = std::string(VL2_SOURCE_DIR) + "/bench/data_tree/make_tree.sh";

// The big tree, made and fully built once per run.
struct BigTree {
    std::string dir, root;
    double fullBuildSeconds = 0;
    BigTree() {
        char tmpl[] = "/tmp/vl2build_bench.XXXXXX";
        dir = mkdtemp(tmpl);
        root = dir + "/tree";
        const char* n = std::getenv("VL2BUILD_BENCH_SCENES");
        if (shell(kMakeTree + " " + quote(dir) + " " + (n ? n : "500") + " > /dev/null") != 0) std::abort();
        const auto t0 = std::chrono::steady_clock::now();
        if (shell(kBin + "/vl2build -q -j2 " + quote(root) + " > " + quote(dir + "/full.txt")) > 1) std::abort();
        fullBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::cerr << "full build of the tree (-j2): " << fullBuildSeconds << " s\n";
    }
    ~BigTree() { fs::remove_all(dir); }
};

BigTree& bigTree() {
    static BigTree t;
    return t;
}

void BM_ListTree(benchmark::State& state) {
    vl2build::Manifest m;
    std::string error;
    if (!vl2build::loadManifest(bigTree().root + "/vl2build.toml", &m, &error)) state.SkipWithError(error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(vl2build::treeFiles(m));
}
BENCHMARK(BM_ListTree)->Unit(benchmark::kMillisecond);

void BM_Plan(benchmark::State& state) {
    const std::string path = bigTree().root + "/vl2build.toml";
    size_t exports = 0;
    for (auto _ : state) {
        vl2build::Manifest m;
        std::string error;
        vl2build::Plan p;
        if (!vl2build::loadManifest(path, &m, &error) || !vl2build::plan(m, vl2build::treeFiles(m), &p, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        vl2build::Tools t;
        t.vl2batch = kBin + "/vl2batch";
        benchmark::DoNotOptimize(vl2build::ninjaFile(m, p, t));
        exports = p.exports.size();
    }
    state.counters["exports"] = double(exports);
}
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);

void BM_NinjaNoOp(benchmark::State& state) {
    const std::string cmd = "ninja -C " + quote(bigTree().root) + " -f .vl2build/build.ninja > /dev/null";
    for (auto _ : state)
        if (shell(cmd) != 0) state.SkipWithError("ninja failed");
}
BENCHMARK(BM_NinjaNoOp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoOpRebuild(benchmark::State& state) {
    const std::string cmd = kBin + "/vl2build -q " + quote(bigTree().root) + " > " + quote(bigTree().dir + "/noop.txt");
    for (auto _ : state)
        if (shell(cmd) > 1) state.SkipWithError("vl2build failed");
    state.counters["full_build_j2_s"] = bigTree().fullBuildSeconds;
}
BENCHMARK(BM_NoOpRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// A slice small enough to build from scratch each iteration.
void BM_FullBuild(benchmark::State& state) {
    char tmpl[] = "/tmp/vl2build_slice.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    if (shell(kMakeTree + " " + quote(dir) + " 24 > /dev/null") != 0) state.SkipWithError("no tree");
    const std::string root = dir + "/tree";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root + "/out");
        fs::remove_all(root + "/.vl2build");
        state.ResumeTiming();
        if (shell(kBin + "/vl2build -q -j" + std::to_string(state.range(0)) + " " + quote(root) + " > /dev/null") > 1)
            state.SkipWithError("vl2build failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_FullBuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
