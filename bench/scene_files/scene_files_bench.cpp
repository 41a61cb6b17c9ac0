// Scene files with one big mesh: a triangulated grid of 1,000,000 triangles
// with per-face-vertex normals and UVs, written the way the host's files
// store meshes (.vt, .ed, .n, .uvst[0].uvsp, .fc polyFaces, in ranges of
// a thousand elements).
//
// Figures, each against a baseline measured in the same run:
//  - loading (read, then build the mesh) in MB/s of file, against the bare
//    cost of turning the same text into numbers (from_chars over every word);
//  - peak memory held while loading, against the file size (counted by this
//    program's operator new, so it is the host's own allocations);
//  - saving the loaded scene in MB/s of output, against copying that many
//    bytes, and the peak memory it takes beyond the loaded scene, against
//    the saved file's size.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

// ---- allocation counting (live and peak bytes of this process)
namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    long long now = g_live.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    return static_cast<char*>(p) + 16;
}
void uncounted(void* p) {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_live.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(base)));
    std::free(base);
}

// Over-aligned blocks (the reader's file buffer) keep their size just below
// the address handed out.
void* countedAligned(std::size_t n, std::align_val_t al) {
    const std::size_t a = std::max<std::size_t>(static_cast<std::size_t>(al), 16);
    char* base = static_cast<char*>(std::aligned_alloc(a, (n + a + a - 1) / a * a));
    if (!base) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(base + a - 16) = n;
    long long now = g_live.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
    return base + a;
}
void uncountedAligned(void* p, std::align_val_t al) {
    if (!p) return;
    const std::size_t a = std::max<std::size_t>(static_cast<std::size_t>(al), 16);
    char* base = static_cast<char*>(p) - a;
    g_live.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(base + a - 16)));
    std::free(base);
}
}  // namespace

void* operator new(std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p, std::align_val_t a) noexcept { uncountedAligned(p, a); }
void operator delete[](void* p, std::align_val_t a) noexcept { uncountedAligned(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { uncountedAligned(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { uncountedAligned(p, a); }

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

// Quads across and down; the grid has 2 * kW * kH triangles. The full size
// (500 x 1000: 1,000,000 triangles) is the benchmark's subject; smaller
// grids give the same figures sooner.
int kW = 500, kH = 1000;
constexpr int kChunk = 1000;        // elements per setAttr statement

void quiet() {
    auto& interp = host::mel::interpreter();
    interp.setOutputSink([](const std::string&) {});
    interp.setWarningSink([](const std::string&) {});
}

void appendf(std::string& s, const char* fmt, double a, double b = 0, double c = 0) {
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, fmt, a, b, c);
    s.append(buf, static_cast<std::size_t>(n));
}

// Statements of one ranged attribute, kChunk elements each.
template <typename Emit>
void ranged(std::string& s, const std::string& attr, const char* type, long count, Emit emit) {
    for (long first = 0; first < count; first += kChunk) {
        long last = std::min(count, first + kChunk) - 1;
        s += "\tsetAttr -s " + std::to_string(last - first + 1) + " \"" + attr + "[" + std::to_string(first) + ":" +
             std::to_string(last) + "]\"";
        if (type) s += std::string(" -type \"") + type + "\"";
        for (long i = first; i <= last; ++i) emit(s, i);
        s += ";\n";
    }
}

std::string gridScene() {
    const long verts = long(kW + 1) * (kH + 1);
    const long hEdges = long(kW) * (kH + 1), vEdges = long(kW + 1) * kH, dEdges = long(kW) * kH;
    const long tris = 2L * kW * kH;
    auto v = [](long i, long j) { return j * (kW + 1) + i; };
    auto h = [](long i, long j) { return j * kW + i; };                        // v(i,j) -> v(i+1,j)
    auto ve = [=](long i, long j) { return hEdges + j * (kW + 1) + i; };       // v(i,j) -> v(i,j+1)
    auto d = [=](long i, long j) { return hEdges + vEdges + j * kW + i; };     // v(i,j) -> v(i+1,j+1)
    std::string s;
    s.reserve(size_t(140) << 20);
    s += "//Maya ASCII 2018 scene\nrequires maya \"2018\";\ncurrentUnit -l centimeter -a degree -t film;\n";
    s += "createNode transform -n \"grid\";\ncreateNode mesh -n \"gridShape\" -p \"grid\";\n";
    s += "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n";
    ranged(s, ".uvst[0].uvsp", "float2", verts, [&](std::string& o, long k) {
        appendf(o, " %.6g %.6g", double(k % (kW + 1)) / kW, double(k / (kW + 1)) / kH);
    });
    s += "\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n";
    ranged(s, ".vt", nullptr, verts, [&](std::string& o, long k) {
        appendf(o, " %.7g %.7g %.7g", double(k % (kW + 1)) * 0.25, double(k / (kW + 1)) * 0.25, 0.0);
    });
    ranged(s, ".ed", nullptr, hEdges + vEdges + dEdges, [&](std::string& o, long e) {
        long a, b;
        if (e < hEdges) a = v(e % kW, e / kW), b = a + 1;
        else if (e < hEdges + vEdges) a = e - hEdges, b = a + kW + 1;
        else a = v((e - hEdges - vEdges) % kW, (e - hEdges - vEdges) / kW), b = a + kW + 2;
        o += " " + std::to_string(a) + " " + std::to_string(b) + " 0";
    });
    ranged(s, ".n", "float3", 3 * tris, [&](std::string& o, long) { o += " 0 0 1"; });
    ranged(s, ".fc", "polyFaces", tris, [&](std::string& o, long t) {
        long q = t / 2, i = q % kW, j = q / kW;
        long a = v(i, j), b = v(i + 1, j), c = v(i + 1, j + 1), dd = v(i, j + 1);
        long e0, e1, e2, u0, u1, u2;
        if (t % 2 == 0) {  // a b c
            e0 = h(i, j), e1 = ve(i + 1, j), e2 = -(d(i, j) + 1), u0 = a, u1 = b, u2 = c;
        } else {  // a c d
            e0 = d(i, j), e1 = -(h(i, j + 1) + 1), e2 = -(ve(i, j) + 1), u0 = a, u1 = c, u2 = dd;
        }
        o += " f 3 " + std::to_string(e0) + " " + std::to_string(e1) + " " + std::to_string(e2) + " mu 0 3 " +
             std::to_string(u0) + " " + std::to_string(u1) + " " + std::to_string(u2);
    });
    s += "select -ne \"grid\";\n// End of grid.ma\n";
    return s;
}

std::string g_text;
std::string g_path;
long g_textTris = -1;

// Grid of about `tris` triangles (rounded to whole rows), written to a file once per size.
void useGrid(long tris) {
    if (tris == g_textTris) return;
    kW = 500;
    kH = static_cast<int>(std::max(1L, tris / (2L * kW)));
    g_text = gridScene();
    g_path = "/tmp/vl2_bench_grid_" + std::to_string(::getpid()) + ".ma";
    std::ofstream(g_path, std::ios::binary) << g_text;
    g_textTris = tris;
}
const std::string& sceneText() { return g_text; }
const std::string& scenePath() { return g_path; }

// Reads the file and builds the mesh; false with the reason on failure.
bool loadGrid(std::string* why) {
    host::files::MaReadResult r = host::files::readMayaAsciiFile(scenePath());
    if (!r.ok) {
        *why = r.error;
        return false;
    }
    host::mel::ExecResult f = host::mel::interpreter().execute("polyEvaluate -f gridShape", "", false);
    if (!f.ok || f.value.asInt() != 2 * kW * kH) {
        *why = "the mesh did not load: " + (f.ok ? f.value.asString() + " faces" : f.error);
        return false;
    }
    return true;
}

void BM_NumbersBaseline(benchmark::State& state) {
    useGrid(state.range(0));
    const std::string& text = sceneText();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
            const char* w = p;
            while (p < end && *p != ' ' && *p != '\n' && *p != '\t') ++p;
            double x = 0;
            if (std::from_chars(w, p, x).ec == std::errc()) sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_NumbersBaseline)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadGridScene(benchmark::State& state) {
    host::initialize();
    quiet();
    useGrid(state.range(0));
    double peakRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host::scene::scene().newScene();
        const long long before = g_live.load();
        g_peak.store(before);
        state.ResumeTiming();
        std::string why;
        if (!loadGrid(&why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.PauseTiming();
        peakRatio = double(g_peak.load() - before) / double(sceneText().size());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sceneText().size()));
    state.counters["file_MB"] = double(sceneText().size()) / (1 << 20);
    state.counters["peak_memory_x_file"] = peakRatio;
}
BENCHMARK(BM_LoadGridScene)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyBaseline(benchmark::State& state) {
    useGrid(state.range(0));
    const std::string& text = sceneText();
    std::string out;
    for (auto _ : state) {
        out.assign(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyBaseline)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveGridScene(benchmark::State& state) {
    host::initialize();
    quiet();
    useGrid(state.range(0));
    host::scene::scene().newScene();
    std::string why;
    if (!loadGrid(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string out = scenePath() + ".saved.ma";
    std::size_t bytes = 0;
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = g_live.load();
        g_peak.store(before);
        state.ResumeTiming();
        std::string err;
        if (!host::files::writeMayaAsciiFile(out, host::files::MaWriteOptions{}, &err)) {
            state.SkipWithError(err.c_str());
            break;
        }
        state.PauseTiming();
        peak = g_peak.load() - before;
        std::ifstream in(out, std::ios::binary | std::ios::ate);
        bytes = static_cast<std::size_t>(in.tellg());
        state.ResumeTiming();
    }
    std::remove(out.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["saved_MB"] = double(bytes) / (1 << 20);
    state.counters["peak_memory_x_file"] = bytes ? double(peak) / double(bytes) : 0.0;
}
BENCHMARK(BM_SaveGridScene)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_path.empty()) std::remove(g_path.c_str());
    return 0;
}
