// polyDelEdge on large planes: every edge listed, with cleanVertices, so
// that faces join into long strips (the case where joining one edge at a
// time grew with the square of a strip's length or worse). Then
// deleteComponent naming a face and every edge, whose edges are found and
// joined after the face has gone (a search through every face per edge grew
// with the square of the plane). Planes of 25,000 and 100,000 faces in the
// same run; the growth figure is the time per face at 100,000 over the time
// per face at 25,000 (1.0 = linear).
#include "bench_clock.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using vl2bench::cpuSeconds;

// CPU seconds of evaluating the deletion once on a plane of side x side
// faces, through the node made by `node` (named del, feeding oShape).
double evaluate(int side, const std::string& node, int& facesOut) {
    auto& interp = host::mel::interpreter();
    host::scene::scene().newScene();
    const std::string n = std::to_string(side);
    interp.execute("polyPlane -sx " + n + " -sy " + n + " -ch 1 -n p; createNode transform -n o;"
                   "createNode mesh -n oShape -p o;" + node,
                   "", false);
    host::scene::Node* shape = host::scene::scene().find("oShape");
    const double t0 = cpuSeconds();
    auto d = shape ? host::scene::shapeGeometry(shape) : nullptr;
    const double t = cpuSeconds() - t0;
    facesOut = d ? d->mesh.numFaces() : 0;
    return t;
}

double deleteAll(int side, int& facesOut) {
    return evaluate(side,
                    "createNode polyDelEdge -n del; connectAttr pShape.outMesh del.inputPolymesh;"
                    "setAttr del.ics -type componentList 1 \"e[*]\"; setAttr del.cv yes; connectAttr del.output oShape.inMesh;",
                    facesOut);
}

double deleteFaceAndEdges(int side, int& facesOut) {
    return evaluate(side,
                    "createNode deleteComponent -n del; connectAttr pShape.outMesh del.inputGeometry;"
                    "setAttr del.dc -type componentList 2 \"f[0]\" \"e[*]\"; connectAttr del.outputGeometry oShape.inMesh;",
                    facesOut);
}

void BM_DeleteEveryEdge(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    int faces = 0;
    for (auto _ : state) state.SetIterationTime(deleteAll(int(state.range(0)), faces));
    state.counters["faces_out"] = faces;
}
BENCHMARK(BM_DeleteEveryEdge)->Arg(158)->Arg(316)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeleteEveryEdgeGrowth(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    int faces = 0;
    deleteAll(158, faces);  // warm the heap once
    for (auto _ : state) {
        const double small = deleteAll(158, faces);
        const double large = deleteAll(316, faces);
        state.counters["growth"] = (large / (316.0 * 316.0)) / (small / (158.0 * 158.0));
    }
}
BENCHMARK(BM_DeleteEveryEdgeGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteComponentEdgesGrowth(benchmark::State& state) {
    host::initialize();
    host::mel::interpreter().setWarningSink([](const std::string&) {});
    int faces = 0;
    deleteFaceAndEdges(158, faces);
    for (auto _ : state) {
        const double small = deleteFaceAndEdges(158, faces);
        const double large = deleteFaceAndEdges(316, faces);
        state.counters["growth"] = (large / (316.0 * 316.0)) / (small / (158.0 * 158.0));
    }
}
BENCHMARK(BM_DeleteComponentEdgesGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
