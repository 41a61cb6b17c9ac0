// vl2inspect's view of layered images (".psd"): header, image resources,
// layers and the hidden data layers; optionally one layer or the composite
// written to PNG with --png (and --layer).
#include "goblin_geometry_view.h"
#include "layered_hook.h"
#include "png_file.h"
#include "render/render.h"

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
    // Without --png this returns 0 and writes nothing, so inspectLayeredImage can pass the result
    // straight through as its exit status.
    if (opts.pngPath.empty())
        return 0;
    const int layer = opts.pngLayer;  // -1: the composite
    // A negative pngLayer picks the composite, and any other value goes to layerPixels unchanged.
    // An empty result is reported as an error and no PNG is written.
    const std::vector<std::uint32_t> px = layer < 0 ? d.composite() : d.layerPixels(layer);
    if (px.empty()) {
        std::cerr << "vl2inspect: layer " << layer << " has no pixels\n";
        return 1;
    }
    // The document's width and height are used for a single layer too, so a layer's pixels must
    // cover the whole document. encodePngRgba rejects any size mismatch, and that shows up here as
    // "cannot write".
    if (!writePngRgba(opts.pngPath, d.width(), d.height(), px)) {
        std::cerr << "vl2inspect: cannot write " << opts.pngPath << "\n";
        return 1;
    }
    return 0;
}

// The hidden data of layer k when it carries any: a byte count in the first
// channel, the block running on through the channels after it.
bool hiddenBlock(const LayeredImage& d, int k, std::uint32_t& count, std::vector<std::uint8_t>& block)
{
    // Only a hidden layer that has exactly four channels and matches the document's size can carry
    // data. Any other layer returns false and leaves count and block untouched.
    const auto& r = d.layers()[std::size_t(k)];
    if (!(r.hidden() && r.channels.size() == 4 && r.width() == d.width() && r.height() == d.height()))
        return false;
    const auto head = d.decodeChannel(k, 0);
    if (head.size() < 4)
        return false;
    // The first four bytes of channel 0 are a little-endian count: bytes 10 00 00 00 give 16.
    // head[3] is widened before the shift by 24, so a top byte of 0x80 or more does not overflow a
    // signed int.
    count = head[0] | head[1] << 8 | head[2] << 16 | std::uint32_t(head[3]) << 24;
    // The four channels, each as long as the first, hold at most 4 * head.size() bytes, and the
    // count's own 4 bytes come out of that. With 100-byte channels, counts up to 396 pass. The sum
    // is done in 64 bits, so a count near 2^32 cannot wrap.
    if (std::uint64_t(count) + 4 > 4 * std::uint64_t(head.size()))
        return false;
    block.assign(head.begin() + 4, head.end());
    // The rest of channel 0 comes first, and channels 1 to 3 are decoded and appended only while
    // fewer than count bytes are gathered.
    for (int ch = 1; ch < 4 && block.size() < count; ++ch) {
        const auto more = d.decodeChannel(k, ch);
        block.insert(block.end(), more.begin(), more.end());
    }
    // Keeps exactly count bytes of what was gathered.
    block.resize(count);
    return true;
}

// --render: the tile's picture with its goblins drawn over it.
int renderTilePicture(const std::string& path, const LayeredImage& d, const InspectOptions& opts)
{
    GoblinGeometry goblins;
    // Every layer named GoblinGeometry that carries hidden data is read into the same goblins
    // object. One that fits neither layout stops the render. A tile with no such layer is drawn
    // with empty goblins.
    for (int k = 0; k < d.layerCount(); ++k) {
        std::uint32_t count = 0;
        std::vector<std::uint8_t> block;
        if (d.layers()[std::size_t(k)].name == "GoblinGeometry" && hiddenBlock(d, k, count, block) &&
            !readGoblinGeometry(block, goblins)) {
            std::cerr << "vl2inspect: " << path << ": not rendered: the goblin geometry fits neither layout\n";
            return 1;
        }
    }
    // Only the size is set, because renderTile reads nothing else from the request.
    RenderRequest request;
    request.width = opts.renderWidth;
    request.height = opts.renderHeight;
    std::vector<std::uint32_t> pixels;
    std::string error;
    // The composite is the tile picture. renderTile refuses it unless it holds exactly width ×
    // height pixels.
    if (!renderTile(d.width(), d.height(), d.composite(), goblins, request, pixels, error)) {
        std::cerr << "vl2inspect: " << path << ": not rendered: " << error << "\n";
        return 1;
    }
    if (!writePngRgba(opts.renderPath, request.width, request.height, pixels)) {
        std::cerr << "vl2inspect: cannot write " << opts.renderPath << "\n";
        return 1;
    }
    return 0;
}

// Signatures and blend keys are turned into a four-character string, always of length 4, even when
// a byte is zero.
std::string key(const std::array<char, 4>& k)
{
    return std::string(k.data(), 4);
}

}  // namespace

int inspectLayeredImage(const std::string& path, const InspectOptions& opts, std::ostream& out)
{
    LayeredImage d;
    // A load failure always goes to stderr. Under --check it also becomes the one-line BAD verdict
    // on out.
    if (!d.load(path)) {
        std::cerr << "vl2inspect: " << d.lastError() << "\n";
        if (opts.check)
            out << path << ": BAD (" << d.lastError() << ")\n";
        return 1;
    }
    // --render comes before --check and the text view, so nothing else is printed and no --png is
    // written.
    if (!opts.renderPath.empty())
        return renderTilePicture(path, d, opts);
    if (opts.check) {
        // The check compares only the stored lengths of two sections with the lengths LayeredImage
        // computes from their contents. No PNG is written in this mode.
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
    // c walks channelData across all layers. It relies on that list holding one entry per channel
    // of each layer, in layer order, so layers must be visited in order and c never reset.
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
            // Compression codes 0 to 3 are named, and any other value prints as "other".
            out << "      channel id " << info.id << " length " << info.length << " compression "
                << (data.compression == 1   ? "run-length"
                    : data.compression == 0 ? "raw"
                    : data.compression == 2 ? "ZIP"
                    : data.compression == 3 ? "ZIP with prediction"
                                            : "other")
                << "\n";
        }
        std::uint32_t count = 0;
        std::vector<std::uint8_t> block;
        // The byte count is shown for any layer with hidden data, but the block is described only
        // for a layer named GoblinGeometry.
        if (hiddenBlock(d, k, count, block)) {
            out << "      hidden data: " << count << " bytes\n";
            if (r.name == "GoblinGeometry")
                describeGoblinGeometry(block, "        ", out);
        }
    }
    out << "  merged image: compression " << d.mergedCompression() << ", " << d.mergedImage().size() << " bytes\n";
    // The PNG is written after the text view, and its status is the return value.
    return writeRequestedPng(d, opts);
}

}  // namespace vl2::inspect
