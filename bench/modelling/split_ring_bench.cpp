// Modelling history at size: a polySplitRing evaluated on planes of about
// 25,000 and 100,000 faces, with rings across every fourth row so the cut
// grows with the mesh. The node should be linear in its input: the growth
// figure (time per face at 100k over time per face at 25k) should stay
// near 1, i.e. about 4x the time for 4x the faces.
#include "bench_clock.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/poly_eval.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using vl2bench::cpuSeconds;

using host::scene::scene;

// A side x side plane feeding polySplitRing "ring1", whose ring edges are
// the edges across every fourth row of faces. Returns false on a MEL error.
bool buildScene(int side, std::string* err) {
    auto& mel = host::mel::interpreter();
    scene().newScene();
    auto r = mel.execute("polyPlane -n pl -w 1 -h 1 -sx " + std::to_string(side) + " -sy " + std::to_string(side) + ";");
    if (!r.ok) return *err = r.error, false;
    auto* shape = scene().find("plShape");
    auto geo = shape ? host::scene::shapeGeometry(shape) : nullptr;
    if (!geo) return *err = "no plane", false;
    const auto& m = geo->mesh;
    // Edges running along z whose lower end sits on a row index divisible by 4.
    const double step = 1.0 / side;
    std::string list;
    int items = 0;
    for (int e = 0; e < m.numEdges(); ++e) {
        const auto& a = m.points()[size_t(m.edge(e).v0)];
        const auto& b = m.points()[size_t(m.edge(e).v1)];
        if (std::fabs(a.x - b.x) > 1e-9) continue;
        const long row = std::lround((std::min(a.z, b.z) + 0.5) / step);
        if (row % 4 != 0) continue;
        list += " \"e[" + std::to_string(e) + "]\"";
        ++items;
    }
    r = mel.execute("createNode polySplitRing -n ring1; connectAttr plShape.outMesh ring1.inputPolymesh;"
                    "setAttr ring1.ics -type componentList " + std::to_string(items) + list + ";");
    if (!r.ok) return *err = r.error, false;
    return true;
}

// One evaluation of the node's output (a changed weight makes it stale).
int evaluate(double weight) {
    auto* n = scene().find("ring1");
    scene().setDouble(n->plug("weight"), weight);
    auto out = host::scene::polyeval::meshOf(scene().get(n->plug("output")));
    return out ? out->mesh.numFaces() : -1;
}

void BM_SplitRingGrowth(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    std::string err;
    double small = 0, large = 0;
    int smallFaces = 0, largeFaces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!buildScene(158, &err)) return state.SkipWithError(err.c_str());
        state.ResumeTiming();
        double t0 = cpuSeconds();
        smallFaces = evaluate(0.3);
        small += cpuSeconds() - t0;
        state.PauseTiming();
        if (!buildScene(316, &err)) return state.SkipWithError(err.c_str());
        state.ResumeTiming();
        t0 = cpuSeconds();
        largeFaces = evaluate(0.3);
        large += cpuSeconds() - t0;
    }
    if (smallFaces <= 0 || largeFaces <= 0) return state.SkipWithError("the node gave no mesh");
    scene().newScene();
    const double it = static_cast<double>(state.iterations());
    state.counters["faces_25k_out"] = smallFaces;
    state.counters["faces_100k_out"] = largeFaces;
    state.counters["ms_25k"] = small / it * 1e3;
    state.counters["ms_100k"] = large / it * 1e3;
    state.counters["per_face_ratio_100k_vs_25k"] = (large / (316.0 * 316.0)) / (small / (158.0 * 158.0));
}
BENCHMARK(BM_SplitRingGrowth)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
