// Modelling history on large meshes: a face extrusion followed by a bevel
// of every edge, evaluated on planes of 25,000 and 100,000 faces in the same
// run. The growth figure is the time per face at 100,000 over the time per
// face at 25,000 (1.0 = linear; four times the faces, four times the time).
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A plane of columns x rows faces, half of it extruded and then every edge
// bevelled; returns the CPU seconds of evaluating the chain once.
double chain(int columns, int rows, int& faces) {
    auto& interp = host::mel::interpreter();
    host::scene::scene().newScene();
    const int half = columns * rows / 2;
    std::string mel = "polyPlane -sx " + std::to_string(columns) + " -sy " + std::to_string(rows) + " -w 10 -h 10 -ch 1 -n p;" +
                      "createNode polyExtrudeFace -n ex; setAttr ex.ics -type componentList 1 \"f[0:" + std::to_string(half - 1) +
                      "]\"; setAttr ex.lt 0 0 0.2; connectAttr polyPlane1.out ex.ip;"
                      "createNode polyBevel3 -n bv; setAttr bv.ics -type componentList 1 \"e[*]\"; setAttr bv.oaf 1;"
                      "setAttr bv.f 0.3; connectAttr ex.out bv.ip;"
                      "createNode transform -n o; createNode mesh -n oShape -p o; connectAttr bv.out oShape.inMesh;";
    interp.execute(mel, "", false);
    host::scene::Node* shape = host::scene::scene().find("oShape");
    double t0 = cpuSeconds();
    auto d = shape ? host::scene::shapeGeometry(shape) : nullptr;
    double t = cpuSeconds() - t0;
    faces = d ? d->mesh.numFaces() : 0;
    return t;
}

void BM_ExtrudeBevel(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    const int columns = int(state.range(0)), rows = int(state.range(1));
    int faces = 0;
    for (auto _ : state) state.SetIterationTime(chain(columns, rows, faces));
    state.counters["faces_out"] = faces;
}
BENCHMARK(BM_ExtrudeBevel)->Args({250, 100})->Args({500, 200})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExtrudeBevelGrowth(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    int faces = 0;
    chain(250, 100, faces);  // warm the heap once
    for (auto _ : state) {
        double small = chain(250, 100, faces);
        double large = chain(500, 200, faces);
        state.counters["growth"] = (large / 100000.0) / (small / 25000.0);
    }
}
BENCHMARK(BM_ExtrudeBevelGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
