// A boolean of two spheres of 50,000 faces each: the host's polyCBoolOp
// node (conversion, checks of its inputs, the cut, and the rebuilt mesh
// with its polygons and UVs) against CGAL's union alone on the same
// triangles, in one run; the ratio is the node's overhead.
#include "bench_clock.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using vl2bench::cpuSeconds;

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SM = CGAL::Surface_mesh<K::Point_3>;

const host::scene::Mesh& shapeMesh(const char* name) {
    static host::scene::MeshDataPtr held[2];
    static int at = 0;
    at = 1 - at;
    held[at] = host::scene::shapeGeometry(host::scene::scene().find(name));
    return held[at]->mesh;
}

// The shape's mesh moved by dx, as CGAL's triangle mesh.
SM surfaceOf(const host::scene::Mesh& m, double dx) {
    SM out;
    std::vector<SM::Vertex_index> vs;
    for (const auto& p : m.points()) vs.push_back(out.add_vertex(K::Point_3(p.x + dx, p.y, p.z)));
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<SM::Vertex_index> loop;
        for (int i = 0; i < m.faceCount(f); ++i) loop.push_back(vs[size_t(m.faceVertex(f, i))]);
        out.add_face(loop);
    }
    CGAL::Polygon_mesh_processing::triangulate_faces(out);
    return out;
}

void BM_BooleanAgainstLibrary(benchmark::State& state) {
    host::initialize();
    auto& interp = host::mel::interpreter();
    interp.setOutputSink([](const std::string&) {});
    interp.setWarningSink([](const std::string&) {});
    host::scene::scene().newScene();
    auto r = interp.execute(R"(polySphere -n a -sx 250 -sy 200 -ch 0; polySphere -n b -sx 250 -sy 200 -ch 0;
setAttr b.tx 0.5;
createNode polyCBoolOp -n bool1;
connectAttr aShape.outMesh bool1.ip[0]; connectAttr a.wm[0] bool1.im[0];
connectAttr bShape.outMesh bool1.ip[1]; connectAttr b.wm[0] bool1.im[1];
createNode transform -n r; createNode mesh -n rShape -p r;
connectAttr bool1.output rShape.inMesh;)",
                            "", false);
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    const SM a = surfaceOf(shapeMesh("aShape"), 0), b = surfaceOf(shapeMesh("bShape"), 0.5);
    double host = 0, lib = 0;
    int faces = 0;
    for (auto _ : state) {
        // A move of the second sphere there and back makes the node cut again.
        interp.execute("setAttr b.tx 0.5001; setAttr b.tx 0.5;", "", false);
        double t0 = cpuSeconds();
        faces = shapeMesh("rShape").numFaces();
        host += cpuSeconds() - t0;
        SM ca = a, cb = b, out;
        t0 = cpuSeconds();
        CGAL::Polygon_mesh_processing::corefine_and_compute_union(ca, cb, out);
        lib += cpuSeconds() - t0;
        benchmark::DoNotOptimize(out.number_of_faces());
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["input_faces"] = static_cast<double>(a.number_of_faces() + b.number_of_faces());
    state.counters["result_faces"] = faces;
    state.counters["host_ms"] = host / it * 1e3;
    state.counters["library_ms"] = lib / it * 1e3;
    state.counters["host_over_library"] = lib > 0 ? host / lib : 0;
}
BENCHMARK(BM_BooleanAgainstLibrary)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
