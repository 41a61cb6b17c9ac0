// Star generation on a 100,000-triangle guide mesh (a 250 x 200 grid of
// squares, each cut in two, every vertex fully red): 250,000 and 1,000,000
// stars, in stars per second. The time should grow linearly with the star
// count; the run ends with the ratio of the two times (4 is linear).
#include "StarFieldMayaObj.h"

#include "mel/interpreter.h"
#include "plugins/host_init.h"

#include <maya/MColorArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MSelectionList.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The grid covers 250 x 200 unit squares, a total area of 50,000.
const int kCols = 250, kRows = 200;  // 2 * 250 * 200 = 100,000 triangles of area 0.5
std::string g_node;
// Per-iteration wall and CPU seconds, keyed by the star count of the benchmark argument.
std::map<long, double> g_secondsPerRun, g_cpuPerRun;

// Runs one MEL command without echo; on failure the command and its error go to stderr.
bool run(const std::string& mel) {
    auto r = host::mel::interpreter().execute(mel, "", false);
    if (!r.ok) std::fprintf(stderr, "%s: %s\n", mel.c_str(), r.error.c_str());
    return r.ok;
}

void setUp() {
    host::initialize();
    run(std::string("loadPlugin \"") + VL2_PLUGIN_DIR + "/StarFieldNode.so\";");
    MFloatPointArray pts;
    // This gives 251 x 201 = 50,451 vertices on the y = 0 plane, with x from the column and z from
    // the row.
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kCols; ++c) pts.append(MFloatPoint(float(c), 0.0f, float(r)));
    MIntArray counts, connects;
    // Row-major vertex index; for example, id(1, 0) = 251.
    auto id = [](int r, int c) { return r * (kCols + 1) + c; };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Two triangles per square, sharing the diagonal from (r, c) to (r + 1, c + 1).
            for (int v : {id(r, c), id(r, c + 1), id(r + 1, c + 1), id(r, c), id(r + 1, c + 1), id(r + 1, c)})
                connects.append(v);
            counts.append(3);
            counts.append(3);
        }
    MFnMesh fn;
    MObject t = fn.create(static_cast<int>(pts.length()), static_cast<int>(counts.length()), pts, counts, connects);
    MColorArray colors;
    MIntArray ids;
    for (unsigned i = 0; i < pts.length(); ++i) {
        colors.append(MColor(1.0f, 0.0f, 0.0f));
        ids.append(static_cast<int>(i));
    }
    fn.setVertexColors(colors, ids);
    // The fixed name lets BM_Generate's setAttr of inputMesh refer to this mesh as "guide".
    MFnDependencyNode(t).setName("guide");
    auto r = host::mel::interpreter().execute("createNode StarFieldMayaObj;", "", false);
    // createNode returns the name of the new node, which node() and the setAttr commands use.
    g_node = r.value.asString();
}

// Resolves the node by name through a selection list on each call.
StarFieldMayaObj* node() {
    MSelectionList l;
    MObject o;
    l.add(g_node.c_str());
    l.getDependNode(0, o);
    return StarFieldMayaObj::asStarFieldMayaObj(o);
}

void BM_Generate(benchmark::State& state) {
    const long stars = state.range(0);
    const double area = kCols * kRows;  // total guide area
    // density = stars / 50,000, so 5 for 250,000 stars and 20 for 1,000,000.
    run("setAttr " + g_node + ".density " + std::to_string(stars / area) + ";");
    std::srand(1);
    for (auto _ : state) run("setAttr " + g_node + ".inputMesh -type \"string\" \"guide\";");
    // Read once after the loop, so it reflects the last iteration.
    const size_t made = node()->geometry().getStarList().size();
    state.counters["stars"] = static_cast<double>(made);
    // kIsRate divides by the elapsed time, giving stars per second over all iterations.
    state.counters["stars_per_s"] = benchmark::Counter(static_cast<double>(made) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Generate)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                g_secondsPerRun[r.per_family_instance_index == 0 ? 250000 : 1000000] =
                    r.real_accumulated_time / static_cast<double>(r.iterations);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                g_cpuPerRun[r.per_family_instance_index == 0 ? 250000 : 1000000] =
                    r.cpu_accumulated_time / static_cast<double>(r.iterations);
        // Recording happens before the normal console output.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Runs after flag parsing but before any benchmark, so the plugin, guide mesh and node exist.
    setUp();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed only when both sizes ran, so a filtered run that skips one prints no ratio.
    if (g_secondsPerRun.count(250000) && g_secondsPerRun.count(1000000))
        std::printf("time ratio 1,000,000 / 250,000 stars: %.2f (4.00 is linear)\n",
                    g_secondsPerRun[1000000] / g_secondsPerRun[250000]);
    if (g_cpuPerRun.count(250000) && g_cpuPerRun.count(1000000))
        std::printf("CPU time ratio 1,000,000 / 250,000 stars: %.2f\n", g_cpuPerRun[1000000] / g_cpuPerRun[250000]);
    benchmark::Shutdown();
    return 0;
}
