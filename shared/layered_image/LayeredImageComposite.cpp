// Layered image documents: access to layers and the flattened composite.
#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <cstring>

namespace vl2 {

namespace {

std::uint32_t packPixel(double r, double g, double b, double a)
{
    auto byte = [](double v) { return std::uint32_t(std::min(v, 1.0) * 255.0); };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

// Big-endian 16-bit samples to 8 bits in place, rounded to the nearest
// (v x 255 / 65535); exact for samples widened from 8 bits (x x 257).
void narrowSamples(std::vector<std::uint8_t>& bytes)
{
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned v = unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1];
        bytes[i] = std::uint8_t((v + 128) / 257);
    }
    bytes.resize(n);
}

bool keyIs(const std::array<char, 4>& key, const char* text) { return std::memcmp(key.data(), text, 4) == 0; }

// Blends a source pixel into a destination pixel by the layer's blend key.
std::uint32_t blendPixel(std::uint32_t dst, std::uint32_t src, const std::array<char, 4>& key, double opacity)
{
    double d[4], s[4];
    for (int i = 0; i < 4; ++i) {
        d[i] = double((dst >> (8 * i)) & 0xff) / 255.0;
        s[i] = double((src >> (8 * i)) & 0xff) / 255.0;
    }
    const double a = s[3] * opacity;
    double out[3];
    double alpha = d[3];
    for (int c = 0; c < 3; ++c) {
        if (keyIs(key, "mul ")) {
            out[c] = d[c] * (s[c] * a + 1 - a);
        } else if (keyIs(key, "scrn")) {
            out[c] = (1 - (1 - s[c]) * (1 - d[c])) * a + d[c] * (1 - a);
        } else if (keyIs(key, "over")) {
            const double t = d[c] < 0.5 ? 2 * s[c] * d[c] : 1 - 2 * (1 - s[c]) * (1 - d[c]);
            out[c] = d[c] * (1 - a) + t * a;
        } else {
            // "norm", and the modes this module does not model.
            out[c] = d[c] * (1 - a) + s[c] * a;
        }
    }
    if (!keyIs(key, "mul ") && !keyIs(key, "scrn") && !keyIs(key, "over"))
        alpha = std::min(1.0, d[3] + a);
    return packPixel(out[0], out[1], out[2], alpha);
}

}  // namespace

// ---------------------------------------------------------------------------
// Access and the composite

std::size_t LayeredImage::firstChannel(int layer) const
{
    std::size_t first = 0;
    for (int k = 0; k < layer && k < layerCount(); ++k)
        first += layers_[std::size_t(k)].channels.size();
    return first;
}

std::string LayeredImage::layerName(int index) const
{
    if (index < 0 || index >= layerCount())
        return {};
    return layers_[std::size_t(index)].name;
}

int LayeredImage::findLayer(const std::string& name) const
{
    for (int k = 0; k < layerCount(); ++k)
        if (layers_[std::size_t(k)].name == name)
            return k;
    return -1;
}

std::vector<std::uint8_t> LayeredImage::decodeChannel(int layer, int position) const
{
    const LayerRecord& rec = layers_.at(std::size_t(layer));
    const std::size_t sb = sampleBytes();
    const std::size_t rows = std::size_t(std::max(0, rec.height()));
    const std::size_t rowBytes = std::size_t(std::max(0, rec.width())) * sb;
    const ChannelData& ch = channels_.at(firstChannel(layer) + std::size_t(position));
    std::vector<std::uint8_t> out;
    if (ch.compression == 1) {
        packBitsDecode(ch.data.data(), ch.data.size(), rows, rowBytes, rows, out);
    } else if (ch.compression == 2 || ch.compression == 3) {
        out.assign(rows * rowBytes, 0);
        zipRows(ch.data.data(), ch.data.size(), ch.compression == 3, sb, rowBytes, rows, rows, out.data());
    } else {
        out.assign(rows * rowBytes, 0);
        std::copy_n(ch.data.begin(), std::min(out.size(), ch.data.size()), out.begin());
    }
    if (sb == 2)
        narrowSamples(out);
    return out;
}

std::vector<std::uint32_t> LayeredImage::layerPixels(int index) const
{
    if (index < 0 || index >= layerCount())
        return {};
    const LayerRecord& rec = layers_[std::size_t(index)];
    const int lw = rec.width(), lh = rec.height();
    if (lw <= 0 || lh <= 0)
        return {};
    // Channels are found by id; layers as addLayer makes them and as the
    // artists' files give them (-1, 0, 1, 2) are the same taken by position.
    std::vector<std::uint8_t> planes[4];
    bool have[4] = {false, false, false, false};
    for (std::size_t c = 0; c < rec.channels.size(); ++c) {
        const int id = rec.channels[c].id;
        if (id >= -1 && id <= 2 && !have[id + 1]) {
            planes[id + 1] = decodeChannel(index, int(c));
            have[id + 1] = true;
        }
    }
    const bool grey = colourMode_ == 1;
    std::vector<std::uint32_t> out(std::size_t(width_) * std::size_t(height_), 0);
    const int x0 = std::max(0, rec.left), x1 = std::min(width_, rec.right);
    const int y0 = std::max(0, rec.top), y1 = std::min(height_, rec.bottom);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = std::size_t(y - rec.top) * std::size_t(lw) + std::size_t(x - rec.left);
            auto value = [&](int slot) -> std::uint32_t { return have[slot] ? planes[slot][i] : 0; };
            const std::uint32_t a = have[0] ? planes[0][i] : 255;
            const std::uint32_t r = value(1);
            const std::uint32_t g = grey ? r : value(2);
            const std::uint32_t b = grey ? r : value(3);
            out[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = r | g << 8 | b << 16 | a << 24;
        }
    }
    return out;
}

bool LayeredImage::decodeMerged(std::vector<std::uint8_t>& planes, int planeCount) const
{
    const std::size_t sb = sampleBytes();
    const std::size_t rowBytes = std::size_t(width_) * sb;
    const std::size_t rows = std::size_t(planeCount) * std::size_t(height_);
    bool ok;
    if (mergedCompression_ == 1) {
        ok = packBitsDecode(merged_.data(), merged_.size(), std::size_t(channelCount_) * std::size_t(height_),
                            rowBytes, rows, planes);
    } else {
        planes.assign(rows * rowBytes, 0);
        if (mergedCompression_ == 2 || mergedCompression_ == 3) {
            ok = zipRows(merged_.data(), merged_.size(), mergedCompression_ == 3, sb, rowBytes,
                         std::size_t(channelCount_) * std::size_t(height_), rows, planes.data()) == ZipStatus::ok;
        } else {
            std::copy_n(merged_.begin(), std::min(planes.size(), merged_.size()), planes.begin());
            ok = merged_.size() >= planes.size();
        }
    }
    if (sb == 2)
        narrowSamples(planes);
    return ok;
}

void LayeredImage::computeComposite() const
{
    compositeReady_ = true;
    const std::size_t plane = std::size_t(std::max(0, width_)) * std::size_t(std::max(0, height_));
    composite_.assign(plane, 0);
    if (plane == 0)
        return;
    const bool grey = colourMode_ == 1;
    if (layers_.empty()) {
        std::vector<std::uint8_t> planes;
        decodeMerged(planes, grey ? 1 : 3);
        for (std::size_t i = 0; i < plane; ++i) {
            const std::uint32_t r = planes[i];
            const std::uint32_t g = grey ? r : planes[plane + i];
            const std::uint32_t b = grey ? r : planes[2 * plane + i];
            composite_[i] = r | g << 8 | b << 16 | 0xff000000u;
        }
        return;
    }
    // The bottom layer is the base, written with alpha 0; its opacity, mode
    // and hidden flag are not consulted.
    {
        const LayerRecord& rec = layers_[0];
        if (rec.width() > 0 && rec.height() > 0) {
            std::vector<std::uint8_t> colour[3];
            bool have[3] = {false, false, false};
            for (std::size_t c = 0; c < rec.channels.size(); ++c) {
                const int id = rec.channels[c].id;
                if (id >= 0 && id <= 2 && !have[id]) {
                    colour[id] = decodeChannel(0, int(c));
                    have[id] = true;
                }
            }
            if (grey) {
                for (int i = 1; i < 3; ++i) {
                    colour[i] = colour[0];
                    have[i] = have[0];
                }
            }
            const int x0 = std::max(0, rec.left), x1 = std::min(width_, rec.right);
            const int y0 = std::max(0, rec.top), y1 = std::min(height_, rec.bottom);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const std::size_t i =
                        std::size_t(y - rec.top) * std::size_t(rec.width()) + std::size_t(x - rec.left);
                    std::uint32_t p = 0;
                    for (int c = 0; c < 3; ++c)
                        if (have[c])
                            p |= std::uint32_t(colour[c][i]) << (8 * c);
                    composite_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = p;
                }
            }
        }
    }
    for (int k = 1; k < layerCount(); ++k) {
        const LayerRecord& rec = layers_[std::size_t(k)];
        if (rec.hidden())
            continue;
        const std::vector<std::uint32_t> src = layerPixels(k);
        if (src.empty())
            continue;
        // Outside the layer the source is transparent and every mode leaves
        // the destination as it is, so only the covered part is blended.
        const double opacity = rec.opacity / 255.0;
        const int x0 = std::max(0, rec.left), x1 = std::min(width_, rec.right);
        const int y0 = std::max(0, rec.top), y1 = std::min(height_, rec.bottom);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
                composite_[i] = blendPixel(composite_[i], src[i], rec.blendKey, opacity);
            }
        }
    }
}

}  // namespace vl2
