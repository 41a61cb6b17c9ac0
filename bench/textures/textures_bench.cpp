// Texture export of a 512 x 512 layered image of four layers, for each
// format and each encoder quality: milliseconds per texture against the RMS
// error of the decoded level 0. Every run also exports the same image as
// 8888 (no encoding) in the same iterations; "x_8888" is the ratio to that.
#include <HullTexture.h>
#include <TexturePrep.h>
#include <TextureWriter.h>
#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>
#include <s3tc/S3tc.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <ctime>
#include <unistd.h>

using namespace vl2;

namespace {

constexpr int kSide = 512;

struct Fixture {
    std::string dir, psd;
    LayeredImage doc;
    TextureList records;

    Fixture()
    {
        char tmpl[] = "/tmp/vl2texbench.XXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        psd = dir + "/hull.psd";
        // Plain layer names: no "$normals" or "*" rule changes the format.
        doc = examples::makeLayeredTexture(kSide, kSide, {{"$diffuse", examples::LayerPattern::HullPlates},
                                                          {"$bumps", examples::LayerPattern::NormalBumps},
                                                          {"$glow", examples::LayerPattern::GlowStrips},
                                                          {"$team", examples::LayerPattern::TeamMask}});
        if (!doc.save(psd))
            psd.clear();
        for (const char* name : {"$diffuse", "$bumps", "$glow", "$team"})
            records.push_back({psd, doc.findLayer(name), 1.0f, 0});
    }
    ~Fixture()
    {
        std::remove(psd.c_str());
        std::remove((dir + "/out.vlm").c_str());
        rmdir(dir.c_str());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// CPU seconds of this thread: the machine is shared, wall time is not ours.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds to export every record in a format and quality.
double exportOnce(std::int32_t format, s3tc::Quality quality)
{
    Fixture& f = fixture();
    const double start = cpuSeconds();
    ChunkWriter w;
    if (!w.openFile(f.dir + "/out.vlm"))
        return -1;
    w.beginForm(fourCC("HVMD"));
    TextureWriteSettings settings;
    settings.textureFormat = format;
    settings.quality = quality;
    settings.threads = 1;  // this thread's CPU time is what is counted
    writeTextures(&w, f.records, settings);
    w.endChunk();
    const bool ok = w.closeFile();
    resetLog();
    return ok ? cpuSeconds() - start : -1;
}

// RMS over red, green and blue of level 0 of every layer, decoded again.
double levelZeroRms(const char (&format)[4], s3tc::Quality quality)
{
    Fixture& f = fixture();
    double sum = 0;
    std::size_t n = 0;
    for (const TextureRecord& r : f.records) {
        RgbaImage source;
        source.width = f.doc.width();
        source.height = f.doc.height();
        source.pixels = f.doc.layerPixels(r.layer);
        reverseRows(source);
        EncodedLevel encoded;
        if (!encodeLevel(source, format, false, quality, encoded))
            return -1;
        std::vector<std::uint8_t> back;
        if (format[0] == '8') {
            back = encoded.data;
        } else {
            const s3tc::Format sf = format[3] == '1' ? s3tc::Format::DXT1 : s3tc::Format::DXT5;
            if (!s3tc::decode(encoded.data.data(), encoded.data.size(), source.width, source.height, sf, back))
                return -1;
            for (std::size_t i = 0; i < back.size(); i += 4)
                std::swap(back[i], back[i + 2]);  // the file holds blue first
        }
        for (std::size_t i = 0; i < source.pixels.size(); ++i)
            for (int c = 0; c < 3; ++c, ++n) {
                const double d = double((source.pixels[i] >> (8 * c)) & 0xff) - double(back[i * 4 + std::size_t(c)]);
                sum += d * d;
            }
    }
    return n ? std::sqrt(sum / double(n)) : -1;
}

void BM_TextureExport(benchmark::State& state)
{
    runLog().setEchoStream(nullptr);
    resetLog();
    if (fixture().psd.empty()) {
        state.SkipWithError("cannot write the layered image");
        return;
    }
    static const std::int32_t formats[] = {kTextureDXT1, kTextureDXT5, kTextureRGBA32};
    static const char codes[3][4] = {{'D', 'X', 'T', '1'}, {'D', 'X', 'T', '5'}, {'8', '8', '8', '8'}};
    const int fi = int(state.range(0));
    const auto quality = s3tc::Quality(state.range(1));
    state.SetLabel(std::string(codes[fi], 4) + (formats[fi] == kTextureRGBA32 ? "" : std::string(" ") + s3tc::qualityName(quality)));

    double tested = 0, baseline = 0;
    for (auto _ : state) {
        const double t = exportOnce(formats[fi], quality);
        const double b = exportOnce(kTextureRGBA32, quality);
        if (t < 0 || b < 0) {
            state.SkipWithError("export failed");
            return;
        }
        tested += t;
        baseline += b;
        state.SetIterationTime(t);
    }
    const double textures = double(state.iterations()) * double(fixture().records.size());
    state.counters["ms_per_texture"] = tested * 1000.0 / textures;
    state.counters["x_8888"] = baseline > 0 ? tested / baseline : 0;
    state.counters["rms"] = levelZeroRms(codes[fi], quality);
}

}  // namespace

// 8888 has no quality setting: it runs once, as its own baseline.
BENCHMARK(BM_TextureExport)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Args({2, 0})
    ->ArgNames({"format", "quality"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
