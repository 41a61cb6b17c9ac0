// Layered image documents: loading (PSD, and TGA as one layer).
#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace vl2 {

namespace {

// Thrown by every Cursor check and every validation step in loadPsd and caught once at its end, so
// any failure ends up in fail(), which clears the document and records the message.
struct ParseError {
    std::string message;
};

// Bounded big-endian cursor: every read is checked against the end of the
// region it belongs to, so nothing is read or allocated beyond the data.
class Cursor {
public:
    // `end` is an absolute offset into `data`, not a length, so a sub-cursor over one section
    // shares the same base pointer and starts at the outer cursor's pos(); pos is expected not to
    // exceed end.
    Cursor(const std::uint8_t* data, std::size_t end, std::size_t pos = 0) : data_(data), end_(end), pos_(pos) {}
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return end_ - pos_; }
    // Takes a 64-bit count so a 32-bit length read from the file is compared before any
    // conversion; the message names the current byte offset.
    void need(std::uint64_t n, const char* what) const
    {
        if (n > remaining())
            throw ParseError{std::string("truncated ") + what + " at byte " + std::to_string(pos_)};
    }
    std::uint8_t u8(const char* what)
    {
        need(1, what);
        return data_[pos_++];
    }
    // Big-endian: the bytes 0x01 0x02 give 258.
    std::uint16_t u16(const char* what)
    {
        need(2, what);
        const std::uint16_t v = std::uint16_t(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::uint32_t u32(const char* what)
    {
        need(4, what);
        const std::uint32_t v = std::uint32_t(data_[pos_]) << 24 | std::uint32_t(data_[pos_ + 1]) << 16 |
                                std::uint32_t(data_[pos_ + 2]) << 8 | std::uint32_t(data_[pos_ + 3]);
        pos_ += 4;
        return v;
    }
    // Reinterprets the 16-bit word, so 0xFFFF reads as -1; the layer count and channel ids rely on
    // this.
    std::int16_t i16(const char* what) { return static_cast<std::int16_t>(u16(what)); }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
    // need() runs before assign, so `n` is known to fit in the region, and therefore in size_t,
    // before it is used as a size.
    void bytes(std::uint64_t n, std::vector<std::uint8_t>& out, const char* what)
    {
        need(n, what);
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += std::size_t(n);
    }
    template <std::size_t N>
    void array(std::array<char, N>& out, const char* what)
    {
        need(N, what);
        std::memcpy(out.data(), data_ + pos_, N);
        pos_ += N;
    }
    // Copies only the first `n` bytes into an array of N; the caller keeps n within N.
    template <std::size_t N>
    void array(std::array<std::uint8_t, N>& out, std::size_t n, const char* what)
    {
        need(n, what);
        std::memcpy(out.data(), data_ + pos_, n);
        pos_ += n;
    }
    std::string text(std::size_t n, const char* what)
    {
        need(n, what);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // Unchecked pointer at the current position; callers first make sure enough bytes remain.
    const std::uint8_t* here() const { return data_ + pos_; }

private:
    const std::uint8_t* data_;
    std::size_t end_;
    std::size_t pos_;
};

// Returns an empty string when there is no dot, or when the last dot falls in a directory name:
// "a.b/file" gives "", and "dir/x.psd" gives "PSD".
std::string upperExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// The unique_ptr closes the file on every return path. The file is read in 64 KiB chunks until
// fread returns 0, and a read error then gives false even though `out` may already hold part of
// the file.
bool readFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    out.clear();
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
        out.insert(out.end(), buffer, buffer + n);
    return !std::ferror(f.get());
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

void LayeredImage::clear()
{
    // The thread and held-memory settings outlive a reset: they are saved, the object is replaced
    // by a default one, and they are set again through their setters.
    const int threads = threads_;
    const std::size_t pixelsPerThread = pixelsPerThread_, heldBudget = heldBudget_;
    *this = LayeredImage();
    setThreads(threads, pixelsPerThread);
    setHeldBudget(heldBudget);
}

bool LayeredImage::fail(const std::string& message)
{
    // clear() resets error_, and `message` may be a reference to it, so the text is copied first.
    const std::string keep = message;
    clear();
    error_ = keep;
    return false;
}

bool LayeredImage::load(const std::string& path)
{
    const std::string ext = upperExtension(path);
    // The type is chosen by extension alone, compared in upper case, so ".psd" and ".PsD" both
    // load as PSD.
    if (ext != "PSD" && ext != "TGA")
        return fail("unsupported file type: " + path + " (PSD or TGA expected)");
    std::vector<std::uint8_t> file;
    if (!readFile(path, file))
        return fail("cannot open " + path);
    if (ext == "TGA") {
        if (!loadTarga(path, file)) {
            // loadTarga leaves its reason in error_, and fail() is about to clear it, so it is
            // copied before the path is put in front of it.
            const std::string message = error_;
            return fail(path + ": " + message);
        }
        return true;
    }
    if (!loadPsd(file.data(), file.size()))
        return fail(path + ": " + error_);
    // loadPsd began with clear(), so the path is set only after the load has succeeded.
    path_ = path;
    return true;
}

bool LayeredImage::loadPsd(const std::uint8_t* data, std::size_t size)
{
    clear();
    try {
        Cursor r(data, size);
        // Header fields in file order: signature, version, reserved bytes, channel count, height
        // before width, depth and colour mode. Signature and version are stored as read, not
        // checked.
        r.array(signature_, "header");
        version_ = r.u16("header");
        for (auto& b : reserved_)
            b = r.u8("header");
        channelCount_ = r.u16("header");
        height_ = r.i32("header");
        width_ = r.i32("header");
        depth_ = r.u16("header");
        colourMode_ = r.u16("header");
        // The document model is 8-bit RGB (greyscale read as grey RGB); 16-bit
        // samples are read scaled to 8 bits. Other kinds would come out as a
        // wrong picture, so they are refused.
        if (depth_ != 8 && depth_ != 16)
            throw ParseError{"unsupported depth of " + std::to_string(depth_) + " bits per channel (8 or 16 only)"};
        // Mode 3 is RGB and mode 1 greyscale; `planes` is the number of colour planes that the
        // merged image must hold.
        if (colourMode_ != 3 && colourMode_ != 1)
            throw ParseError{"unsupported colour mode " + std::to_string(colourMode_) + " (RGB and greyscale only)"};
        if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide)
            throw ParseError{"bad canvas size " + std::to_string(width_) + " x " + std::to_string(height_)};
        const int planes = colourMode_ == 3 ? 3 : 1;
        if (channelCount_ < planes || channelCount_ > 56)
            throw ParseError{"bad channel count " + std::to_string(channelCount_)};

        // The 32-bit length is read first, and bytes() then checks it against what remains.
        r.bytes(r.u32("colour mode data"), colourModeData_, "colour mode data");

        resourcesLength_ = r.u32("image resources");
        r.need(resourcesLength_, "image resources");
        {
            // The resource loop is bounded by the section length, so a bad resource length fails
            // inside the section rather than reading into the next one.
            Cursor s(data, r.pos() + resourcesLength_, r.pos());
            while (s.remaining() > 0) {
                ImageResource res;
                s.array(res.signature, "image resource");
                res.id = s.u16("image resource");
                const std::uint8_t n = s.u8("image resource name");
                res.name = s.text(n, "image resource name");
                // The name is a length byte followed by the text, padded to an even total: an even
                // `n` makes 1 + n odd, so one pad byte follows. The data is padded the same way.
                if (n % 2 == 0)
                    res.namePad = s.u8("image resource name");
                const std::uint32_t length = s.u32("image resource");
                s.bytes(length, res.data, "image resource data");
                if (length % 2)
                    res.dataPad = s.u8("image resource data");
                resources_.push_back(std::move(res));
            }
            // The loop ends only with nothing left, so the main cursor resumes exactly at the end
            // of the resources section.
            r = Cursor(data, size, s.pos());
        }

        layerMaskLength_ = r.u32("layer and mask section");
        r.need(layerMaskLength_, "layer and mask section");
        // r.need() has just proved the section fits, so this end offset lies within the file.
        const std::size_t sectionEnd = r.pos() + layerMaskLength_;
        if (layerMaskLength_ > 0) {
            Cursor s(data, sectionEnd, r.pos());
            layerInfoLength_ = s.u32("layer info");
            s.need(layerInfoLength_, "layer info");
            const std::size_t infoEnd = s.pos() + layerInfoLength_;
            if (layerInfoLength_ > 0) {
                Cursor li(data, infoEnd, s.pos());
                // The sign is kept in storedLayerCount_ as read, and its magnitude is the number
                // of records.
                storedLayerCount_ = li.i16("layer count");
                const int count = std::abs(int(storedLayerCount_));
                // 34 bytes is the smallest record: 16 for the bounds, 2 for the channel count, 4
                // signature, 4 key, 4 single bytes and 4 for the extra length. Checking count x 34
                // before reserve means a huge count cannot reserve beyond what the data could
                // hold.
                li.need(std::uint64_t(count) * 34, "layer records");
                layers_.reserve(std::size_t(count));
                std::size_t totalChannels = 0;
                for (int k = 0; k < count; ++k) {
                    LayerRecord rec;
                    rec.top = li.i32("layer record");
                    rec.left = li.i32("layer record");
                    rec.bottom = li.i32("layer record");
                    rec.right = li.i32("layer record");
                    const std::uint16_t nc = li.u16("layer record");
                    // Each channel entry is a 2-byte id and a 4-byte length, so 6 bytes each.
                    li.need(std::uint64_t(nc) * 6, "channel info");
                    rec.channels.resize(nc);
                    for (auto& ch : rec.channels) {
                        ch.id = li.i16("channel info");
                        ch.length = li.u32("channel info");
                    }
                    li.array(rec.blendSignature, "layer record");
                    li.array(rec.blendKey, "layer record");
                    rec.opacity = li.u8("layer record");
                    rec.clipping = li.u8("layer record");
                    rec.flags = li.u8("layer record");
                    rec.filler = li.u8("layer record");
                    rec.extraLength = li.u32("layer record");
                    li.need(rec.extraLength, "layer extra data");
                    // The mask, ranges, name and optional Unicode block are all read inside the
                    // record's extra data, so none of them can run past it.
                    Cursor x(data, li.pos() + rec.extraLength, li.pos());
                    x.bytes(x.u32("layer mask"), rec.mask, "layer mask");
                    x.bytes(x.u32("blending ranges"), rec.blendingRanges, "blending ranges");
                    const std::uint8_t n = x.u8("layer name");
                    rec.name = x.text(n, "layer name");
                    // The name is padded so that the length byte plus the text fill a multiple of
                    // 4: n = 5 takes 3 - 1 = 2 pad bytes (1 + 5 + 2 = 8), and n = 3 takes none.
                    x.array(rec.namePad, std::size_t(3 - n % 4), "layer name");
                    // Peeks 4 bytes past the current position because the block starts with its
                    // 4-byte signature, followed by the key compared here.
                    if (x.remaining() >= 12 && std::memcmp(x.here() + 4, "luni", 4) == 0) {
                        x.array(rec.unicodeSignature, "unicode name");
                        x.array(rec.unicodeKey, "unicode name");
                        rec.unicodeBlockLength = x.u32("unicode name");
                        x.need(rec.unicodeBlockLength, "unicode name");
                        Cursor u(data, x.pos() + rec.unicodeBlockLength, x.pos());
                        const std::uint32_t chars = u.u32("unicode name");
                        // Checks chars x 2 in 64 bits before resize, so a large count cannot
                        // allocate beyond the block.
                        u.need(std::uint64_t(chars) * 2, "unicode name");
                        rec.unicodeName.resize(chars);
                        for (auto& c : rec.unicodeName)
                            c = u.u16("unicode name");
                        u.bytes(u.remaining(), rec.unicodePad, "unicode name");
                        rec.hasUnicodeName = true;
                        // Resumes after the Unicode block with the extra-data end kept as the
                        // limit.
                        x = Cursor(data, li.pos() + rec.extraLength, u.pos());
                    }
                    // Whatever remains of the extra data is kept unread in `rest`.
                    x.bytes(x.remaining(), rec.rest, "layer extra data");
                    li = Cursor(data, infoEnd, x.pos());
                    totalChannels += nc;
                    layers_.push_back(std::move(rec));
                }
                channels_.reserve(totalChannels);
                // Channel data follows all the records, in record order and channel order, so `li`
                // reads it in one pass, and channels_ is a flat list indexed by layer and then
                // channel.
                for (std::size_t k = 0; k < layers_.size(); ++k) {
                    for (const auto& info : layers_[k].channels) {
                        // The stored length counts every byte of the channel,
                        // its compression word included; 2 or less is an
                        // empty channel, of which only that much is stored.
                        ChannelData ch;
                        if (info.length >= 2) {
                            ch.compression = li.u16("channel data");
                            li.bytes(info.length - 2, ch.data, "channel data");
                        } else {
                            // wordBytes remembers whether 0 or 1 bytes were stored. A single byte
                            // is kept as the high byte of the compression word, which is where a
                            // full big-endian word would put it.
                            ch.wordBytes = std::uint8_t(info.length);
                            if (info.length == 1)
                                ch.compression = std::uint16_t(li.u8("channel data") << 8);
                        }
                        channels_.push_back(std::move(ch));
                    }
                }
                // Any bytes between the channel data and the end of the layer info are kept, so li
                // ends at infoEnd.
                li.bytes(li.remaining(), layerInfoPad_, "layer info");
                s = Cursor(data, sectionEnd, li.pos());
            }
            // A global mask is recorded only when at least its 4-byte length remains.
            if (s.remaining() >= 4) {
                hasGlobalMask_ = true;
                s.bytes(s.u32("global mask"), globalMask_, "global mask");
            }
            s.bytes(s.remaining(), layerMaskTail_, "layer and mask section");
        }
        // Jumps to the end of the layer section as measured from its stored length, whatever the
        // sub-cursors consumed.
        r = Cursor(data, size, sectionEnd);
        mergedCompression_ = r.u16("merged image");
        r.bytes(r.remaining(), merged_, "merged image");

        // Everything that will be decoded must be described by the bytes present.
        const std::size_t sampleBytes = this->sampleBytes();
        // Checks each layer against its own data, so later decoding need not look at lengths
        // again.
        for (std::size_t k = 0; k < layers_.size(); ++k) {
            const LayerRecord& rec = layers_[k];
            const std::string which = "layer " + std::to_string(k);
            // In 64 bits: the stored bounds may be any 32-bit values.
            const std::int64_t w = std::int64_t(rec.right) - rec.left, h = std::int64_t(rec.bottom) - rec.top;
            // Each side must lie in 0..kMaxSide; a zero side gives area 0, and all of that layer's
            // channels are skipped below.
            if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide)
                throw ParseError{which + " has bad bounds"};
            const std::size_t area = std::size_t(rec.width()) * std::size_t(rec.height());
            // Index in channels_ of this layer's first channel, so channel c is channels_[first +
            // c].
            const std::size_t first = firstChannel(int(k));
            for (std::size_t c = 0; c < rec.channels.size(); ++c) {
                if (rec.channels[c].id < -1 || area == 0)
                    continue;  // masks are kept as stored, never decoded
                const ChannelData& ch = channels_[first + c];
                // An empty channel is accepted only on a layer with no area.
                if (rec.channels[c].length <= 2) {
                    throw ParseError{which + ": channel " + std::to_string(c) + " is empty but the layer is " +
                                     std::to_string(rec.width()) + " x " + std::to_string(rec.height())};
                } else if (ch.compression == 0) {
                    // Counted in samples: a 10 x 10 layer at 16 bits (2 bytes per sample) needs at
                    // least 200 bytes.
                    if (ch.data.size() / sampleBytes < area)
                        throw ParseError{which + ": raw channel shorter than the layer"};
                } else if (ch.compression == 1) {
                    // Called with a null output, so the rows are only checked, not kept.
                    if (!packBitsRows(ch.data.data(), ch.data.size(), std::size_t(rec.height()),
                                      std::size_t(rec.width()) * sampleBytes, std::size_t(rec.height()), nullptr))
                        throw ParseError{which + ": run-length channel shorter than the layer"};
                } else if (ch.compression == 2 || ch.compression == 3) {
                    // Inflated once here only to check it (nothing is kept),
                    // so a bad stream fails the load rather than a later read.
                    const std::size_t rowBytes = std::size_t(rec.width()) * sampleBytes;
                    // Compression 3 passes true and 2 passes false. The error message names the
                    // channel, its id and the expected byte count.
                    const ZipStatus z = zipRows(ch.data.data(), ch.data.size(), ch.compression == 3, sampleBytes,
                                                rowBytes, std::size_t(rec.height()), 0, nullptr);
                    if (z != ZipStatus::ok)
                        throw ParseError{which + ": channel " + std::to_string(c) + " (id " +
                                         std::to_string(rec.channels[c].id) + "): " + zipStatusText(z) + " (" +
                                         std::to_string(rowBytes * std::size_t(rec.height())) + " bytes for " +
                                         std::to_string(rec.width()) + " x " + std::to_string(rec.height()) + ")"};
                } else {
                    throw ParseError{which + ": unsupported channel compression " + std::to_string(ch.compression)};
                }
            }
        }
        const std::size_t plane = std::size_t(width_) * std::size_t(height_);
        if (mergedCompression_ == 0) {
            // Only the colour planes must be present: a 4 x 4 RGB canvas at 8 bits needs 48 bytes,
            // and any extra channels are not required.
            if (merged_.size() / sampleBytes < plane * std::size_t(planes))
                throw ParseError{"merged image shorter than the canvas"};
        } else if (mergedCompression_ == 1) {
            // The two row counts differ: all channelCount_ x height_ rows of the stream against
            // planes x height_ rows that must decode. RGB plus one extra channel at height 100
            // gives 400 and 300.
            if (!packBitsRows(merged_.data(), merged_.size(), std::size_t(channelCount_) * std::size_t(height_),
                              std::size_t(width_) * sampleBytes, std::size_t(planes) * std::size_t(height_), nullptr))
                throw ParseError{"merged image shorter than the canvas"};
        } else if (mergedCompression_ == 2 || mergedCompression_ == 3) {
            // One stream holds every channel of the canvas, plane after plane.
            const std::size_t rowBytes = std::size_t(width_) * sampleBytes;
            // Every channel, colour or not, must inflate from the single stream.
            const std::size_t rows = std::size_t(channelCount_) * std::size_t(height_);
            const ZipStatus z =
                zipRows(merged_.data(), merged_.size(), mergedCompression_ == 3, sampleBytes, rowBytes, rows, 0, nullptr);
            if (z != ZipStatus::ok)
                throw ParseError{std::string("merged image: ") + zipStatusText(z) + " (" +
                                 std::to_string(rowBytes * rows) + " bytes for " + std::to_string(channelCount_) +
                                 " channels of " + std::to_string(width_) + " x " + std::to_string(height_) + ")"};
        } else {
            throw ParseError{"unsupported merged image compression " + std::to_string(mergedCompression_)};
        }
    } catch (const ParseError& e) {
        // Whatever was read before the failure is discarded by fail().
        return fail(e.message);
    }
    // The composite is left empty and marked not ready after a PSD load.
    composite_.pixels.clear();
    composite_.ready = false;
    return true;
}

bool LayeredImage::loadTarga(const std::string& path, const std::vector<std::uint8_t>& file)
{
    // A TGA header is 18 bytes, and every field read below lies within them.
    if (file.size() < 18) {
        error_ = "truncated TGA header";
        return false;
    }
    // TGA is little-endian: the bytes 0x34 0x12 give 0x1234.
    auto le16 = [&](std::size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    const unsigned idLength = file[0];
    const unsigned colourMapType = file[1];
    const unsigned imageType = file[2];
    // The colour map length and entry depth are needed only to skip the map.
    const unsigned mapLength = le16(5);
    const unsigned mapDepth = file[7];
    const int w = int(le16(12));
    const int h = int(le16(14));
    const unsigned pixelDepth = file[16];
    const unsigned descriptor = file[17];
    if (pixelDepth != 24 && pixelDepth != 32) {
        error_ = "unsupported TGA pixel depth " + std::to_string(pixelDepth) + " (24 or 32 only)";
        return false;
    }
    // Compressed or colour-mapped pixels read as raw would give a wrong picture.
    if (imageType != 2) {
        error_ = "unsupported TGA image type " + std::to_string(imageType) + " (uncompressed true colour only)";
        return false;
    }
    // Width and height are 16-bit, so they range from 0 to 65535, and 0 is refused here.
    if (w < 1 || h < 1) {
        error_ = "empty TGA image";
        return false;
    }
    const std::size_t bpp = pixelDepth / 8;
    // Pixels start after the header, the ID field and any colour map. Map entry sizes round up to
    // whole bytes, so 15-bit entries take 2.
    const std::size_t start = 18 + idLength + (colourMapType ? std::size_t(mapLength) * ((mapDepth + 7) / 8) : 0);
    const std::size_t need = std::size_t(w) * std::size_t(h) * bpp;
    // Compared in two steps so that file.size() - start cannot wrap around when the file is
    // shorter than `start`.
    if (file.size() < start || file.size() - start < need) {
        error_ = "truncated TGA pixel data";
        return false;
    }
    // Rows are stored bottom-up unless the descriptor says top-down.
    const bool topDown = (descriptor & 0x20) != 0;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        // Bottom-up rows are flipped: with h = 3, stored row 0 goes to row 2.
        const int dstRow = topDown ? y : h - 1 - y;
        const std::uint8_t* src = file.data() + start + std::size_t(y) * std::size_t(w) * bpp;
        std::uint32_t* dst = pixels.data() + std::size_t(dstRow) * std::size_t(w);
        for (int x = 0; x < w; ++x, src += bpp) {
            // 24-bit pixels carry no alpha, so they are made opaque.
            const std::uint32_t a = bpp == 4 ? src[3] : 255;
            // TGA stores blue, green, red and then alpha. They are packed with red in the low byte
            // and alpha in the top byte, the layout the blend code reads.
            dst[x] = std::uint32_t(src[2]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[0]) << 16 | a << 24;
        }
    }
    // The image becomes a canvas of its own size with one layer holding every pixel, and the
    // composite is then built from it.
    createBlank(w, h);
    const int index = addLayer("$diffuse");
    setLayerPixels(index, 0, 0, w, h, pixels.data());
    path_ = path;
    updateComposite();
    return true;
}

}  // namespace vl2
