// Modelling history on large meshes, on planes of 25,000 and 100,000 faces
// in the same run: a face extrusion followed by a bevel of every edge, and
// UV cutting along every edge (each face its own UV piece) then sewing it
// all back with polyMapSewMove. The growth figure is the time per face at
// 100,000 over the time per face at 25,000 (1.0 = linear; four times the
// faces, four times the time).
#include "bench_clock.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vl2bench::cpuSeconds;

std::string plane(int columns, int rows) {
    return "polyPlane -sx " + std::to_string(columns) + " -sy " + std::to_string(rows) + " -w 10 -h 10 -ch 1 -n p;";
}

// A new scene made by the MEL.
void freshScene(const std::string& mel) {
    host::scene::scene().newScene();
    host::mel::interpreter().execute(mel, "", false);
}

// The CPU seconds of evaluating the named shape; its mesh goes to d.
double evaluate(const char* shape, host::scene::MeshDataPtr& d) {
    host::scene::Node* node = host::scene::scene().find(shape);
    double t0 = cpuSeconds();
    d = node ? host::scene::shapeGeometry(node) : nullptr;
    return cpuSeconds() - t0;
}

// A plane of columns x rows faces, half of it extruded and then every edge
// bevelled; returns the CPU seconds of evaluating the chain once.
double extrudeBevel(int columns, int rows, int& faces) {
    const int half = columns * rows / 2;
    freshScene(plane(columns, rows) + "createNode polyExtrudeFace -n ex; setAttr ex.ics -type componentList 1 \"f[0:" +
               std::to_string(half - 1) +
               "]\"; setAttr ex.lt 0 0 0.2; connectAttr polyPlane1.out ex.ip;"
               "createNode polyBevel3 -n bv; setAttr bv.ics -type componentList 1 \"e[*]\"; setAttr bv.oaf 1;"
               "setAttr bv.f 0.3; connectAttr ex.out bv.ip;"
               "createNode transform -n o; createNode mesh -n oShape -p o; connectAttr bv.out oShape.inMesh;");
    host::scene::MeshDataPtr d;
    double t = evaluate("oShape", d);
    faces = d ? d->mesh.numFaces() : 0;
    return t;
}

// The CPU seconds of evaluating the cut (sew = false) or the sew after it.
double cutSew(int columns, int rows, bool sew, int& uvs) {
    freshScene(plane(columns, rows) +
               "createNode polyMapCut -n cut; setAttr cut.ics -type componentList 1 \"e[*]\";"
               "connectAttr polyPlane1.out cut.ip;"
               "createNode polyMapSewMove -n sew; setAttr sew.ics -type componentList 1 \"e[*]\"; connectAttr cut.out sew.ip;"
               "createNode transform -n c; createNode mesh -n cShape -p c; connectAttr cut.out cShape.inMesh;"
               "createNode transform -n s; createNode mesh -n sShape -p s; connectAttr sew.out sShape.inMesh;");
    host::scene::MeshDataPtr d;
    double t = evaluate("cShape", d);
    if (sew) t = evaluate("sShape", d);
    uvs = d && d->mesh.numUVSets() ? int(d->mesh.uvSet(0).u.size()) : 0;
    return t;
}

void quietHost() {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
}

// The growth figure of chainAt(columns, rows) (CPU seconds), on warm memory.
template <class Fn>
void growth(benchmark::State& state, Fn chainAt) {
    quietHost();
    chainAt(250, 100);  // warm the heap once
    for (auto _ : state) {
        double small = chainAt(250, 100);
        double large = chainAt(500, 200);
        state.counters["growth"] = (large / 100000.0) / (small / 25000.0);
    }
}

void BM_ExtrudeBevel(benchmark::State& state) {
    quietHost();
    const int columns = int(state.range(0)), rows = int(state.range(1));
    int faces = 0;
    for (auto _ : state) state.SetIterationTime(extrudeBevel(columns, rows, faces));
    state.counters["faces_out"] = faces;
}
BENCHMARK(BM_ExtrudeBevel)->Args({250, 100})->Args({500, 200})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExtrudeBevelGrowth(benchmark::State& state) {
    int faces = 0;
    growth(state, [&](int columns, int rows) { return extrudeBevel(columns, rows, faces); });
}
BENCHMARK(BM_ExtrudeBevelGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void cutSewGrowth(benchmark::State& state, bool sew) {
    int uvs = 0;
    growth(state, [&](int columns, int rows) { return cutSew(columns, rows, sew, uvs); });
    state.counters["uvs_out"] = uvs;
}
void BM_MapCutGrowth(benchmark::State& state) { cutSewGrowth(state, false); }
void BM_MapSewMoveGrowth(benchmark::State& state) { cutSewGrowth(state, true); }
BENCHMARK(BM_MapCutGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSewMoveGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
