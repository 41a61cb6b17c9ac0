// Layered image documents: building (blank canvases, layers, pixels) and
// the stored section lengths that building keeps true.
#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <cstring>

namespace vl2 {

namespace {

std::vector<std::uint8_t> defaultBlendingRanges()
{
    return std::vector<std::uint8_t>(40, 0xff);
}

}  // namespace

// ---------------------------------------------------------------------------
// Building

bool LayeredImage::createBlank(int width, int height)
{
    clear();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error_ = "bad canvas size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    width_ = width;
    height_ = height;
    channelCount_ = 3;
    colourMode_ = 3;
    depth_ = 8;
    mergedCompression_ = 1;
    const std::vector<std::uint8_t> zeros(std::size_t(width) * std::size_t(height) * 3, 0);
    merged_ = packBitsEncode(zeros.data(), std::size_t(width), std::size_t(height) * 3);
    // Sets the composite straight to zeros for the blank canvas instead of blending the layers
    // into it.
    composite_.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    return true;
}

// The layer info section sits inside the layer-and-mask section, so every change in record or
// channel bytes moves both lengths by the same amount. The arithmetic is done in 64 bits and then
// wraps to u32.
void LayeredImage::adjustLayerLengths(std::int64_t delta)
{
    layerMaskLength_ = std::uint32_t(std::int64_t(layerMaskLength_) + delta);
    layerInfoLength_ = std::uint32_t(std::int64_t(layerInfoLength_) + delta);
}

// Only raw 8-bit channels are packed. The raw bytes go through a buffer of width x height, so
// short data packs as zeros and extra data is dropped. The new length is the packed bytes plus the
// 2-byte compression word. For example, a 16x16 channel of one value packs to a 32-byte table plus
// 2 bytes per row, 64 in all, so its length goes from 258 to 66 and both section lengths drop by
// 192.
void LayeredImage::compressChannel(int layer, int position)
{
    if (depth_ != 8 || layer < 0 || layer >= layerCount() || position < 0 ||
        std::size_t(position) >= layers_[std::size_t(layer)].channels.size())
        return;
    LayerRecord& rec = layers_[std::size_t(layer)];
    ChannelData& ch = channels_[firstChannel(layer) + std::size_t(position)];
    if (ch.compression != 0)
        return;
    const std::size_t w = std::size_t(std::max(0, rec.width())), h = std::size_t(std::max(0, rec.height()));
    std::vector<std::uint8_t> raw(w * h, 0);
    std::copy_n(ch.data.begin(), std::min(raw.size(), ch.data.size()), raw.begin());
    ch.compression = 1;
    ch.wordBytes = 2;
    ch.data = packBitsEncode(raw.data(), w, h);
    const std::uint32_t length = std::uint32_t(ch.data.size() + 2);
    adjustLayerLengths(std::int64_t(length) - std::int64_t(rec.channels[std::size_t(position)].length));
    rec.channels[std::size_t(position)].length = length;
}

void LayeredImage::expandChannel(int layer, int position)
{
    if (depth_ != 8 || layer < 0 || layer >= layerCount() || position < 0 ||
        std::size_t(position) >= layers_[std::size_t(layer)].channels.size())
        return;
    LayerRecord& rec = layers_[std::size_t(layer)];
    ChannelData& ch = channels_[firstChannel(layer) + std::size_t(position)];
    if (ch.compression < 1 || ch.compression > 3)
        return;
    // Decoding has to come before the compression field changes, because decodeChannel reads that
    // field to choose the decoder. The result is width x height bytes.
    ch.data = decodeChannel(layer, position);
    ch.compression = 0;
    ch.wordBytes = 2;
    const std::uint32_t length = std::uint32_t(ch.data.size() + 2);
    adjustLayerLengths(std::int64_t(length) - std::int64_t(rec.channels[std::size_t(position)].length));
    rec.channels[std::size_t(position)].length = length;
}

// The resource goes after the first one with id afterId, or at the end when there is none.
void LayeredImage::addImageResource(const ImageResource& resource, std::uint16_t afterId)
{
    auto it = std::find_if(resources_.begin(), resources_.end(),
                           [&](const ImageResource& r) { return r.id == afterId; });
    resources_.insert(it == resources_.end() ? it : it + 1, resource);
    // Adds only the 12 bytes a nameless resource takes without data. The caller adds the data
    // bytes itself, as mergedToBottomLayer does.
    resourcesLength_ += 12;
}

// Turns the merged image into the single bottom layer, with channels 0 to 2 and no transparency. A
// greyscale document copies plane 0 into all three channels. Decoding failures are not checked,
// and the method returns true.
bool LayeredImage::mergedToBottomLayer()
{
    std::vector<std::uint8_t> planes;
    const bool grey = colourMode_ == 1;
    decodeMerged(planes, grey ? 1 : 3);
    const std::size_t plane = std::size_t(width_) * std::size_t(height_);

    LayerRecord rec;
    rec.top = 0;
    rec.left = 0;
    rec.bottom = height_;
    rec.right = width_;
    rec.channels = {{0, std::uint32_t(plane + 2)}, {1, std::uint32_t(plane + 2)}, {2, std::uint32_t(plane + 2)}};
    rec.flags = 9;
    rec.blendingRanges = defaultBlendingRanges();
    rec.hasUnicodeName = true;
    rec.unicodeBlockLength = 4;
    // A 16-byte tagged block: signature, key, the length word 4 and a four-byte value. addLayer
    // copies this block and rewrites its byte 15.
    rec.rest = {'8', 'B', 'I', 'M', 'l', 'y', 'i', 'd', 0, 0, 0, 4, 0, 0, 0, 1};
    // 84 = mask size word 4 + blending ranges word 4 + 40 range bytes + an empty counted name
    // padded to 4 + the 16-byte Unicode name block + the 16 bytes of rest.
    rec.extraLength = 84;
    layers_.assign(1, rec);
    channels_.clear();
    for (int c = 0; c < 3; ++c) {
        ChannelData ch;
        const std::size_t from = grey ? 0 : std::size_t(c) * plane;
        ch.data.assign(planes.begin() + std::ptrdiff_t(from), planes.begin() + std::ptrdiff_t(from + plane));
        channels_.push_back(std::move(ch));
    }
    storedLayerCount_ = 1;
    layerInfoPad_.clear();
    // The format's lengths for a fresh section: count and one record in the
    // layer info, plus the layer-info and global mask length words.
    hasGlobalMask_ = true;
    // 138 = the 2-byte count + the record (34 + 3 x 6 + 84). 146 adds the layer-info length word
    // and the global mask length word. The raw channels are counted next, and compressChannel then
    // corrects them as each one is packed.
    layerInfoLength_ = 138;
    layerMaskLength_ = std::uint32_t(146 + globalMask_.size() + layerMaskTail_.size());
    adjustLayerLengths(3 * std::int64_t(plane + 2));
    for (int c = 0; c < 3; ++c)
        compressChannel(0, c);

    ImageResource r1024;
    r1024.id = 1024;
    r1024.data = {0, 1};
    addImageResource(r1024, 1016);
    ImageResource r1026;
    r1026.id = 1026;
    r1026.data = {0, 0};
    addImageResource(r1026, 1024);
    // The 2 data bytes of each of the two resources added above.
    resourcesLength_ += 4;
    return true;
}

int LayeredImage::addLayer(const std::string& name)
{
    // New layers are 8-bit; a 16-bit document is read only.
    if (width_ < 1 || height_ < 1 || depth_ != 8)
        return -1;
    // A document without layers first gets its merged image as the bottom layer, so the new layer
    // goes on top of it.
    if (layers_.empty())
        mergedToBottomLayer();
    const std::size_t plane = std::size_t(width_) * std::size_t(height_);

    LayerRecord rec;
    rec.top = 0;
    rec.left = 0;
    rec.bottom = height_;
    rec.right = width_;
    rec.channels = {{-1, std::uint32_t(plane + 2)},
                    {0, std::uint32_t(plane + 2)},
                    {1, std::uint32_t(plane + 2)},
                    {2, std::uint32_t(plane + 2)}};
    rec.flags = 8;
    rec.blendingRanges = defaultBlendingRanges();
    rec.name = name.substr(0, 255);
    const std::size_t n = rec.name.size();
    rec.hasUnicodeName = true;
    for (unsigned char c : rec.name)
        rec.unicodeName.push_back(c);
    // An odd-length name is padded to an even number of UTF-16 characters. For "abc": 3 characters
    // plus 2 pad bytes, so the block length is 4 + 8 = 12.
    if (n % 2)
        rec.unicodePad = {0, 0};
    const std::size_t padded = n + n % 2;
    rec.unicodeBlockLength = std::uint32_t(4 + 2 * padded);
    rec.rest = layers_.back().rest;
    // 64 = 48 for the mask word, ranges word and ranges + 4 for the smallest counted name + 12 for
    // the Unicode block header. n - n % 4 adds the rest of the counted name padded to 4. For
    // "abc": 64 + 12 + 16 + 0 = 92.
    rec.extraLength = std::uint32_t(64 + rec.unicodeBlockLength + rec.rest.size() + n - n % 4);
    // 58 is the fixed 34 bytes of a record plus 6 for each of its four channel entries. Each raw
    // channel adds plane + 2.
    adjustLayerLengths(58 + std::int64_t(rec.extraLength) + 4 * std::int64_t(plane + 2));

    layers_.push_back(rec);
    // Keeps the sign of the stored count, since a negative count marks the first alpha as the
    // merged transparency.
    storedLayerCount_ = std::int16_t(storedLayerCount_ < 0 ? -layerCount() : layerCount());
    for (int c = 0; c < 4; ++c) {
        ChannelData ch;
        // Position 0 is the transparency, filled with 255; the colour channels are 0, so the new
        // layer starts opaque black over the whole canvas.
        ch.data.assign(plane, c == 0 ? 255 : 0);
        channels_.push_back(std::move(ch));
    }
    const int index = layerCount() - 1;
    for (int c = 0; c < 4; ++c)
        compressChannel(index, c);

    // Only the first resource with this id grows, by two data bytes per layer; without one nothing
    // changes.
    for (auto& res : resources_) {
        if (res.id == 1026) {
            res.data.push_back(0);
            res.data.push_back(0);
            resourcesLength_ += 2;
            break;
        }
    }
    for (auto& res : resources_) {
        if (res.id == 1044) {
            if (!res.data.empty()) {
                // The last byte wraps at 255, and the new value is copied into the last byte of
                // the new layer's tagged block.
                res.data.back() = std::uint8_t(res.data.back() + 1);
                if (layers_.back().rest.size() >= 16)
                    layers_.back().rest[15] = res.data.back();
            }
            break;
        }
    }
    return index;
}

// Expects the channel order addLayer makes (transparency, red, green, blue) and reads the channels
// by position. After the call all four channels are run-length, whatever they were before.
bool LayeredImage::setLayerPixels(int index, int x0, int y0, int x1, int y1, const std::uint32_t* pixels)
{
    if (colourMode_ != 3 || depth_ != 8 || index < 0 || index >= layerCount() ||
        layers_[std::size_t(index)].channels.size() != 4 || x1 < x0 || y1 < y0 || (!pixels && x1 > x0 && y1 > y0))
        return false;
    for (int c = 0; c < 4; ++c)
        expandChannel(index, c);
    const LayerRecord& rec = layers_[std::size_t(index)];
    const std::size_t first = firstChannel(index);
    const std::uint32_t* p = pixels;
    for (int y = y0; y < y1; ++y) {
        // The pixel pointer moves on for clipped pixels too, so the source stays row-major over
        // the whole rectangle (x1 - x0) x (y1 - y0).
        for (int x = x0; x < x1; ++x, ++p) {
            if (x < rec.left || x >= rec.right || y < rec.top || y >= rec.bottom)
                continue;
            const std::size_t i = std::size_t(y - rec.top) * std::size_t(rec.width()) + std::size_t(x - rec.left);
            const std::uint32_t v = *p;
            channels_[first + 1].data[i] = std::uint8_t(v);
            channels_[first + 2].data[i] = std::uint8_t(v >> 8);
            channels_[first + 3].data[i] = std::uint8_t(v >> 16);
            channels_[first + 0].data[i] = std::uint8_t(v >> 24);
        }
    }
    for (int c = 0; c < 4; ++c)
        compressChannel(index, c);
    return true;
}

// ---------------------------------------------------------------------------
// Consistency of the stored section lengths

std::uint32_t LayeredImage::computedResourcesLength() const
{
    std::uint64_t total = 0;
    for (const auto& r : resources_) {
        const std::size_t n = r.name.size();
        // Per resource: signature 4, id 2, a counted name padded to an even size (2 when empty,
        // else 1 + n plus a pad byte when n is even, so "ab" takes 4), the size word 4, and the
        // data padded to even.
        total += 4 + 2 + (n == 0 ? 2 : 1 + n + (n % 2 == 0 ? 1 : 0)) + 4 + r.data.size() + r.data.size() % 2;
    }
    return std::uint32_t(total);
}

std::uint32_t LayeredImage::computedLayerInfoLength() const
{
    // A document without a layer section at all keeps it at 0.
    if (layers_.empty() && layerInfoLength_ == 0)
        return 0;
    std::uint64_t total = 2 + layerInfoPad_.size();
    for (const auto& rec : layers_)
        total += rec.fileSize();
    for (const auto& ch : channels_)
        total += ch.wordBytes + ch.data.size();
    return std::uint32_t(total);
}

std::uint32_t LayeredImage::computedLayerMaskLength() const
{
    if (layerMaskLength_ == 0 && layers_.empty())
        return 0;
    // 4 for the layer-info length word. The global mask counts its length word only when the
    // section had room for it.
    return std::uint32_t(4 + std::uint64_t(computedLayerInfoLength()) + (hasGlobalMask_ ? 4 + globalMask_.size() : 0) +
                         layerMaskTail_.size());
}

}  // namespace vl2
