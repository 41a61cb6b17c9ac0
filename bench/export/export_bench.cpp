// A whole vl2batch export of a feature-complete ship (bench/export/make_ship.sh:
// about 200k triangles in three levels of detail over eight materials, each
// with its own 1024 x 1024 four-layer image), from scene load to file closed,
// with the export's own phase times (VL2_EXPORT_PHASES):
//
//   BM_OpenScene       vl2batch opening the scene and doing nothing else: the baseline
//   BM_Export/0        the export as shipped (encoder threads: one per core)
//   BM_Export/1        the same on one encoder thread
//
// Counters: seconds of the whole run, each phase's seconds, "load" (the run
// less the export's phases: start-up and reading the scene file), the
// textures' share of the run, and "x_open", the ratio to opening the scene.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) { return "'" + s + "'"; }

int shell(const std::string& cmd)
{
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct Ship {
    std::string dir;
    Ship()
    {
        char tmpl[] = "/tmp/vl2export_bench.XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir = tmpl;
        const std::string make = std::string(VL2_SOURCE_DIR) + "/bench/export/make_ship.sh";
        if (shell(make + " " + quote(dir) + " " + quote(VL2_BINARY_DIR) + " > /dev/null") != 0)
            std::abort();
        setenv("MAYA_PLUG_IN_PATH", VL2_PLUGIN_DIR, 1);
        setenv("MAYA_SCRIPT_PATH", (std::string(VL2_SOURCE_DIR) + "/game_scripts").c_str(), 1);
        setenv("VL2_Root", (dir + "/gamedata").c_str(), 1);
        fs::create_directories(dir + "/out");
    }
    ~Ship() { fs::remove_all(dir); }
};

Ship& ship()
{
    static Ship s;
    return s;
}

double seconds(const std::string& cmd)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (shell(cmd) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_OpenScene(benchmark::State& state)
{
    Ship& s = ship();
    const std::string cmd = std::string(VL2_BIN_DIR) + "/vl2batch " + quote(s.dir + "/ship.ma") + " > /dev/null";
    for (auto _ : state) {
        const double t = seconds(cmd);
        if (t < 0) {
            state.SkipWithError("vl2batch failed");
            return;
        }
        state.SetIterationTime(t);
    }
}

void BM_Export(benchmark::State& state)
{
    Ship& s = ship();
    const std::string options = state.range(0) == 1 ? "textureThreads=1" : "";
    const std::string phases = s.dir + "/phases.txt";
    const std::string bin = std::string(VL2_BIN_DIR) + "/vl2batch ";
    const std::string run = "VL2_EXPORT_PHASES=1 " + bin + quote(s.dir + "/ship.ma") + " -export vlm -options " +
                            quote(options) + " -o " + quote(s.dir + "/out/ship.vlm") + " > /dev/null 2> " + quote(phases);
    const std::string open = bin + quote(s.dir + "/ship.ma") + " > /dev/null";
    double total = 0, opened = 0, phase[5] = {0, 0, 0, 0, 0};
    for (auto _ : state) {
        const double t = seconds(run);
        const double o = seconds(open);
        std::ifstream in(phases);
        std::string line, word;
        while (std::getline(in, line) && line.rfind("export phases", 0) != 0) {
        }
        std::istringstream fields(line);
        double v[5];
        fields >> word >> word >> word >> word >> v[0] >> word >> v[1] >> word >> v[2] >> word >> v[3] >> word >> v[4];
        if (t < 0 || o < 0 || !fields) {
            state.SkipWithError("export failed or reported no phases");
            return;
        }
        for (int i = 0; i < 5; ++i)
            phase[i] += v[i] / 1000.0;
        total += t;
        opened += o;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    const char* names[5] = {"scene_s", "meshes_s", "textures_s", "details_s", "writing_s"};
    double inExport = 0;
    for (int i = 0; i < 5; ++i) {
        state.counters[names[i]] = phase[i] / n;
        inExport += phase[i];
    }
    state.counters["total_s"] = total / n;
    state.counters["load_s"] = (total - inExport) / n;
    state.counters["textures_share"] = total > 0 ? phase[2] / total : 0;
    state.counters["x_open"] = opened > 0 ? total / opened : 0;
    std::error_code ec;
    state.counters["file_mb"] = double(fs::file_size(s.dir + "/out/ship.vlm", ec)) / 1e6;
}

}  // namespace

BENCHMARK(BM_OpenScene)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
