// The block encoders side by side on the layered samples and on generated
// hull textures: CPU milliseconds per million pixels on one thread, RMS error
// over red, green and blue, and the worst 4 x 4 block's RMS, for the samples
// and the generated textures apart. Every iteration
// also copies the same pixels once ("x_copy" is the ratio to that copy), and
// "x_cluster" is the ratio to libsquish's cluster fit measured in the same
// run (the first benchmark of each format).
#include <HullTexture.h>
#include <layered_image/LayeredImage.h>
#include <s3tc/S3tc.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <vector>

using namespace vl2;

namespace {

struct Picture {
    bool generated = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

void addPicture(std::vector<Picture>& out, int w, int h, const std::vector<std::uint32_t>& px, bool generated = false)
{
    if (w < 1 || h < 1 || px.size() != std::size_t(w) * std::size_t(h))
        return;
    Picture p;
    p.generated = generated;
    p.width = w;
    p.height = h;
    p.rgba.resize(px.size() * 4);
    std::memcpy(p.rgba.data(), px.data(), p.rgba.size());  // little-endian: red first
    out.push_back(std::move(p));
}

// The composite and every layer of each sample, then a generated 512 x 512
// hull texture's four layers.
const std::vector<Picture>& pictures()
{
    static const std::vector<Picture> all = [] {
        std::vector<Picture> out;
        const std::string dir = std::string(VL2_SAMPLES_DIR) + "/psd";
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strstr(e->d_name, ".psd"))
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            LayeredImage doc;
            if (!doc.load(dir + "/" + n))
                continue;
            addPicture(out, doc.width(), doc.height(), doc.composite());
            for (int k = 0; k < doc.layerCount(); ++k)
                addPicture(out, doc.width(), doc.height(), doc.layerPixels(k));
        }
        const LayeredImage hull = examples::makeLayeredTexture(512, 512, examples::hullLayers());
        for (int k = 0; k < hull.layerCount(); ++k)
            addPicture(out, hull.width(), hull.height(), hull.layerPixels(k), true);
        return out;
    }();
    return all;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Error {
    double rms = 0, worstBlock = 0;
};

// RGB error of one decoded picture, summed into `sum`/`n`; the worst block's
// RMS is kept.
void measure(const Picture& p, const std::vector<std::uint8_t>& back, double& sum, std::size_t& n, double& worst)
{
    for (int by = 0; by < p.height; by += 4)
        for (int bx = 0; bx < p.width; bx += 4) {
            double block = 0;
            int count = 0;
            for (int y = by; y < std::min(by + 4, p.height); ++y)
                for (int x = bx; x < std::min(bx + 4, p.width); ++x)
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t i = (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4 + std::size_t(c);
                        const double d = double(p.rgba[i]) - double(back[i]);
                        block += d * d;
                        ++count;
                    }
            sum += block;
            n += std::size_t(count);
            worst = std::max(worst, std::sqrt(block / count));
        }
}

double clusterMsPerMpix[2] = {0, 0};

void BM_Encoder(benchmark::State& state)
{
    const s3tc::Format format = state.range(0) == 0 ? s3tc::Format::DXT1 : s3tc::Format::DXT5;
    const auto quality = s3tc::Quality(state.range(1));
    state.SetLabel(std::string(s3tc::formatName(format)) + " " + s3tc::qualityName(quality));
    const std::vector<Picture>& all = pictures();
    if (all.empty()) {
        state.SkipWithError("no pictures");
        return;
    }
    s3tc::EncodeOptions options;
    options.format = format;
    options.quality = quality;
    options.threads = 1;
    double pixels = 0, tested = 0, copied = 0;
    std::vector<std::vector<std::uint8_t>> encoded(all.size());
    for (auto _ : state) {
        for (std::size_t k = 0; k < all.size(); ++k) {
            const Picture& p = all[k];
            double t = cpuSeconds();
            if (!s3tc::encode(p.rgba.data(), p.width, p.height, options, encoded[k])) {
                state.SkipWithError("encode failed");
                return;
            }
            tested += cpuSeconds() - t;
            t = cpuSeconds();
            std::vector<std::uint8_t> copy(p.rgba);
            benchmark::DoNotOptimize(copy.data());
            copied += cpuSeconds() - t;
            pixels += double(p.rgba.size() / 4);
        }
        state.SetIterationTime(tested);
    }
    // Samples and generated textures apart: the generated ones are larger
    // and flatter and would hide the samples' error.
    double sum[2] = {0, 0}, worst[2] = {0, 0};
    std::size_t n[2] = {0, 0};
    for (std::size_t k = 0; k < all.size(); ++k) {
        std::vector<std::uint8_t> back;
        const Picture& p = all[k];
        if (!s3tc::decode(encoded[k].data(), encoded[k].size(), p.width, p.height, format, back)) {
            state.SkipWithError("decode failed");
            return;
        }
        measure(p, back, sum[p.generated], n[p.generated], worst[p.generated]);
    }
    const double msPerMpix = tested * 1000.0 / (pixels / 1e6);
    double& cluster = clusterMsPerMpix[state.range(0)];
    if (quality == s3tc::Quality::ClusterFit)
        cluster = msPerMpix;
    state.counters["ms_per_mpix"] = msPerMpix;
    state.counters["x_copy"] = copied > 0 ? tested / copied : 0;
    state.counters["x_cluster"] = cluster > 0 ? msPerMpix / cluster : 0;
    state.counters["rms_samples"] = n[0] ? std::sqrt(sum[0] / double(n[0])) : 0;
    state.counters["worst_samples"] = worst[0];
    state.counters["rms_generated"] = n[1] ? std::sqrt(sum[1] / double(n[1])) : 0;
    state.counters["worst_generated"] = worst[1];
    state.counters["pictures"] = double(all.size());
}

}  // namespace

// Cluster fit first in each format: the others' ratio is to it.
BENCHMARK(BM_Encoder)
    ->ArgsProduct({{0, 1}, {1, 0, 2, 3, 4}})
    ->ArgNames({"dxt5", "encoder"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
