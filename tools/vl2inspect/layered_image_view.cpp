// vl2inspect's view of layered images (".psd"): header, image resources,
// layers and the hidden data layers; optionally one layer or the composite
// written to PNG with --png (and --layer).
#include "goblin_geometry_view.h"
#include "layered_hook.h"
#include "png_file.h"

#include "layered_image/LayeredImage.h"

#include <cstdio>
#include <iostream>
#include <type_traits>
#include <utility>

namespace vl2::inspect {
namespace {

// Writes the composite or one layer as PNG when asked to.
int writeRequestedPng(const LayeredImage& d, const InspectOptions& opts)
{
    if (opts.pngPath.empty())
        return 0;
    const int layer = opts.pngLayer;  // -1: the composite
    const std::vector<std::uint32_t> px = layer < 0 ? d.composite() : d.layerPixels(layer);
    if (px.empty()) {
        std::cerr << "vl2inspect: layer " << layer << " has no pixels\n";
        return 1;
    }
    if (!writePngRgba(opts.pngPath, d.width(), d.height(), px)) {
        std::cerr << "vl2inspect: cannot write " << opts.pngPath << "\n";
        return 1;
    }
    return 0;
}

std::string key(const std::array<char, 4>& k)
{
    return std::string(k.data(), 4);
}

}  // namespace

int inspectLayeredImage(const std::string& path, const InspectOptions& opts, std::ostream& out)
{
    LayeredImage d;
    if (!d.load(path)) {
        std::cerr << "vl2inspect: " << d.lastError() << "\n";
        if (opts.check)
            out << path << ": BAD (" << d.lastError() << ")\n";
        return 1;
    }
    if (opts.check) {
        const bool ok = d.imageResourcesLength() == d.computedResourcesLength() &&
                        d.layerAndMaskLength() == d.computedLayerMaskLength();
        out << path << ": " << (ok ? "OK" : "BAD (section lengths)") << "\n";
        return ok ? 0 : 1;
    }
    out << "layered image " << path << "\n";
    out << "  header: signature " << key(d.signature()) << ", version " << d.version() << ", " << d.width() << " x "
        << d.height() << ", channels " << d.channelCount() << ", depth " << d.depth() << ", colour mode "
        << d.colourMode() << ", colour mode data " << d.colourModeData().size() << " bytes\n";
    out << "  image resources: " << d.imageResources().size() << " (" << d.imageResourcesLength() << " bytes)\n";
    for (const auto& r : d.imageResources())
        out << "    " << key(r.signature) << " id " << r.id << (r.name.empty() ? "" : " name \"" + r.name + "\"")
            << " length " << r.data.size() << "\n";
    out << "  layer and mask: " << d.layerAndMaskLength() << " bytes, layer info " << d.layerInfoLength()
        << " bytes, layer count " << d.storedLayerCount() << "\n";
    std::size_t c = 0;
    for (int k = 0; k < d.layerCount(); ++k) {
        const auto& r = d.layers()[std::size_t(k)];
        out << "    layer " << k << " \"" << r.name << "\": bounds (" << r.top << ", " << r.left << ", " << r.bottom
            << ", " << r.right << "), flags " << int(r.flags) << (r.hidden() ? " (hidden)" : "") << ", blend "
            << key(r.blendKey) << ", opacity " << int(r.opacity) << "\n";
        if (r.hasUnicodeName) {
            out << "      unicode name:";
            for (auto ch : r.unicodeName)
                out << " U+" << std::hex << ch << std::dec;
            out << "\n";
        }
        for (const auto& info : r.channels) {
            const auto& data = d.channelData()[c++];
            out << "      channel id " << info.id << " length " << info.length << " compression "
                << (data.compression == 1   ? "run-length"
                    : data.compression == 0 ? "raw"
                    : data.compression == 2 ? "ZIP"
                    : data.compression == 3 ? "ZIP with prediction"
                                            : "other")
                << "\n";
        }
        if (r.hidden() && r.channels.size() == 4 && r.width() == d.width() && r.height() == d.height()) {
            const auto head = d.decodeChannel(k, 0);
            if (head.size() >= 4) {
                const std::uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | std::uint32_t(head[3]) << 24;
                if (std::uint64_t(n) + 4 <= 4 * std::uint64_t(head.size())) {
                    out << "      hidden data: " << n << " bytes\n";
                    if (r.name == "GoblinGeometry") {
                        // The block runs on through the channels after the count.
                        std::vector<std::uint8_t> block(head.begin() + 4, head.end());
                        for (int ch = 1; ch < 4 && block.size() < n; ++ch) {
                            const auto more = d.decodeChannel(k, ch);
                            block.insert(block.end(), more.begin(), more.end());
                        }
                        block.resize(n);
                        describeGoblinGeometry(block, "        ", out);
                    }
                }
            }
        }
    }
    out << "  merged image: compression " << d.mergedCompression() << ", " << d.mergedImage().size() << " bytes\n";
    return writeRequestedPng(d, opts);
}

}  // namespace vl2::inspect
