// Reading a 1024 x 1024 four-layer image held in memory (parsing, PackBits
// decoding of every channel), each layer as RGBA, and the blended composite,
// against a plain copy of the same file bytes and of the pixels produced in
// the same iterations ("x_copy").
//
//   BM_Layers      parse + every layer's pixels (what a texture export does)
//   BM_Composite   parse + the composite of the four layers
#include <HullTexture.h>
#include <layered_image/LayeredImage.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace vl2;

namespace {

const std::vector<std::uint8_t>& fileBytes()
{
    static const std::vector<std::uint8_t> bytes =
        examples::makeLayeredTexture(1024, 1024, examples::hullLayers()).serialize();
    return bytes;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void run(benchmark::State& state, bool composite)
{
    const std::vector<std::uint8_t>& bytes = fileBytes();
    double tested = 0, copied = 0, produced = 0;
    for (auto _ : state) {
        double t = now();
        LayeredImage doc;
        if (!doc.loadPsd(bytes.data(), bytes.size())) {
            state.SkipWithError("cannot read the image");
            return;
        }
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
        tested += now() - t;
        // The baseline: the file's bytes and the bytes produced, copied.
        t = now();
        std::vector<std::uint8_t> a(bytes);
        std::vector<std::uint8_t> b(out);
        std::memcpy(b.data(), bytes.data(), std::min(out, bytes.size()));
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        copied += now() - t;
        produced += double(out);
    }
    state.counters["file_mb_per_s"] = double(bytes.size()) * double(state.iterations()) / tested / 1e6;
    state.counters["x_copy"] = copied > 0 ? tested / copied : 0;
    state.counters["pixel_mb"] = produced / double(state.iterations()) / 1e6;
}

void BM_Layers(benchmark::State& state) { run(state, false); }
void BM_Composite(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_Layers)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Composite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
