// Reading a 1024 x 1024 four-layer image held in memory (parsing, PackBits
// decoding of every channel), each layer as RGBA, and the blended composite,
// against a plain copy in the same iterations ("x_copy").
//
// The baseline moves what the code under test must at least move: the file's
// bytes copied into a fresh buffer (what loading reads and keeps) and then as
// many bytes as the pixels produced (the layers' RGBA, or the composite),
// copied from the file into a second fresh buffer, so both sides pay for the
// same reads, writes and first touches of new memory.
//
//   BM_Layers          parse + every layer's pixels (what a texture export does)
//   BM_Composite       parse + the composite of the four layers
//   BM_CompositeModes  the same with the upper layers at opacity 200 in
//                      multiply, screen and overlay, so every pixel they
//                      cover is blended rather than copied
//
// Each runs with rows shared over one thread per idle core (/0, the
// default), on the calling thread alone (/1) and on two threads whatever
// the machine is doing (/2). The CPU time is the whole process's, every
// thread's work added up, so it shows what sharing the rows costs.
#include <HullTexture.h>
#include <layered_image/LayeredImage.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace vl2;

namespace {

std::vector<std::uint8_t> makeFile(bool modes)
{
    LayeredImage doc = examples::makeLayeredTexture(1024, 1024, examples::hullLayers());
    if (modes) {
        const char* keys[] = {"mul ", "scrn", "over"};
        for (int k = 1; k < doc.layerCount() && k <= 3; ++k) {
            std::memcpy(doc.layer(k).blendKey.data(), keys[k - 1], 4);
            doc.layer(k).opacity = 200;
        }
    }
    return doc.serialize();
}

const std::vector<std::uint8_t>& fileBytes(bool modes)
{
    static const std::vector<std::uint8_t> plain = makeFile(false), blended = makeFile(true);
    return modes ? blended : plain;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pixel bytes produced, or 0 when the image cannot be read.
std::size_t decode(const std::vector<std::uint8_t>& bytes, bool composite, int threads)
{
    LayeredImage doc;
    doc.setThreads(threads);
    if (!doc.loadPsd(bytes.data(), bytes.size()))
        return 0;
    std::size_t out = 0;
    if (composite) {
        out = doc.composite().size() * 4;
        benchmark::DoNotOptimize(doc.composite().data());
    } else {
        for (int k = 0; k < doc.layerCount(); ++k) {
            const std::vector<std::uint32_t> px = doc.layerPixels(k);
            benchmark::DoNotOptimize(px.data());
            out += px.size() * 4;
        }
    }
    return out;
}

void copy(const std::vector<std::uint8_t>& bytes, std::size_t out)
{
    const std::unique_ptr<std::uint8_t[]> a(new std::uint8_t[bytes.size()]);
    std::memcpy(a.get(), bytes.data(), bytes.size());
    const std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[out]);
    for (std::size_t at = 0; at < out; at += bytes.size())
        std::memcpy(b.get() + at, bytes.data(), std::min(bytes.size(), out - at));
    benchmark::DoNotOptimize(a.get());
    benchmark::DoNotOptimize(b.get());
}

// The argument is the thread count (0: one per idle core).
void run(benchmark::State& state, bool composite, bool modes = false)
{
    const std::vector<std::uint8_t>& bytes = fileBytes(modes);
    const int threads = int(state.range(0));
    // One untimed round first: the allocator then holds the pages both sides
    // reuse, so a bench run alone measures what it measures after the others.
    const std::size_t warm = decode(bytes, composite, threads);
    if (warm == 0) {
        state.SkipWithError("cannot read the image");
        return;
    }
    copy(bytes, warm);
    double tested = 0, copied = 0, produced = 0;
    for (auto _ : state) {
        double t = now();
        const std::size_t out = decode(bytes, composite, threads);
        tested += now() - t;
        t = now();
        copy(bytes, out);
        copied += now() - t;
        produced += double(out);
    }
    state.counters["file_mb_per_s"] = double(bytes.size()) * double(state.iterations()) / tested / 1e6;
    state.counters["x_copy"] = copied > 0 ? tested / copied : 0;
    state.counters["pixel_mb"] = produced / double(state.iterations()) / 1e6;
}

void BM_Layers(benchmark::State& state) { run(state, false); }
void BM_Composite(benchmark::State& state) { run(state, true); }
void BM_CompositeModes(benchmark::State& state) { run(state, true, true); }

}  // namespace

BENCHMARK(BM_Layers)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Composite)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CompositeModes)->Arg(0)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
