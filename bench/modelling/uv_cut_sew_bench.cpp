// UV cutting and sewing at size: every edge of a plane of about 25,000 and
// then 100,000 faces cut (each face its own UV piece), then every edge sewn
// back with polyMapSewMove. Both nodes should be linear in their input: the
// growth figure (time per face at 100k over time per face at 25k) should
// stay near 1, i.e. about 4x the time for 4x the faces.
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The CPU seconds of evaluating the cut (sew = false) or the sew after it.
double chain(int columns, int rows, bool sew, int& uvs) {
    auto& interp = host::mel::interpreter();
    host::scene::scene().newScene();
    std::string mel = "polyPlane -sx " + std::to_string(columns) + " -sy " + std::to_string(rows) + " -w 10 -h 10 -ch 1 -n p;" +
                      "createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 \"e[*]\";"
                      "connectAttr polyPlane1.out cut.ip;"
                      "createNode polyMapSewMove -n sew; setAttr sew.ics -type componentList 1 \"e[*]\"; connectAttr cut.out sew.ip;"
                      "createNode transform -n c; createNode mesh -n cShape -p c; connectAttr cut.out cShape.inMesh;"
                      "createNode transform -n s; createNode mesh -n sShape -p s; connectAttr sew.out sShape.inMesh;";
    interp.execute(mel, "", false);
    host::scene::Node* cutShape = host::scene::scene().find("cShape");
    host::scene::Node* sewShape = host::scene::scene().find("sShape");
    double t0 = cpuSeconds();
    auto d = cutShape ? host::scene::shapeGeometry(cutShape) : nullptr;
    double t1 = cpuSeconds();
    if (sew) d = sewShape ? host::scene::shapeGeometry(sewShape) : nullptr;
    double t2 = cpuSeconds();
    uvs = d && d->mesh.numUVSets() ? int(d->mesh.uvSet(0).u.size()) : 0;
    return sew ? t2 - t1 : t1 - t0;
}

void growth(benchmark::State& state, bool sew) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    int uvs = 0;
    chain(250, 100, sew, uvs);  // warm the heap once
    for (auto _ : state) {
        double small = chain(250, 100, sew, uvs);
        double large = chain(500, 200, sew, uvs);
        state.counters["growth"] = (large / 100000.0) / (small / 25000.0);
        state.counters["uvs_out"] = uvs;
    }
}

void BM_MapCutGrowth(benchmark::State& state) { growth(state, false); }
void BM_MapSewMoveGrowth(benchmark::State& state) { growth(state, true); }
BENCHMARK(BM_MapCutGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSewMoveGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
