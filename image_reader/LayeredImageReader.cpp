// Layered image (".psd") reader for the host image library. It reads only the
// flattened image stored at the end of the file, never the layers: 8-bit
// greyscale, indexed and RGB files, greyscale and indexed through the colour
// lookup table; raw, run-length or ZIP-compressed. Every table entry is
// checked against the file's size before anything is allocated or read.
#include <imf/imf_plugin.h>

#include "layered_image/LayeredImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
const char program[] = "Tidemark";
const char version[] = "3.2";
const char type[] = "image";
const char imageKey[] = "psd";
const char imageExtension[] = ".psd";
const char imageName[] = "PhotoShop PSD";
// Filled in printf style with a name, a frame number and an extension, as in the syntax below:
// "shot", 7 and ".psd" give "shot.0007.psd", because the zero flag and a precision of 4 pad the
// frame to four digits.
const char imageFormatString[] = "%s.%04.4d%s";
const char imageNameSyntax[] = "Name.####.Ext";
const int imageAddExtension = 1;
const int imageUsage = 1;
const int imageOrientation = 1;
const int imageNumberOfChannels = 3;
const int imageBitsPerChannel = 0x80;
const int imageNumberOfMattes = 1;
const int imageBitsPerMatte = 0x80;
const int imageAccess = 0x14;
const int imageNumberOfLuts = 0;
const int imageBitsPerLut = 0;
const int imageNumberOfZChannels = 0;
const int imageBitsPerZChannel = 0;
const int imageSupportsActiveWindow = 0;
}

namespace {

// Colour-mode values as read from the header. Only these three pass imageReadOpen's check, and
// only RGB takes three colour channels from the file; greyscale and indexed take one.
constexpr int kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3;
// Largest row or column count accepted; a larger header side is refused as an unsupported subtype
// before anything is allocated.
constexpr int kMaxSide = 30000;

// One channel-row of the merged image: the absolute file position of its data and its byte count.
// For raw data the count is the column count; for run-length data it is the packed length.
struct RowEntry {
    long offset;
    std::uint32_t length;
};

// Read state for one open image. imageReadOpen builds it and stores it in imf->data, scanRead uses
// it for each row, and closeRead hands it to releaseReader.
struct PsdReader {
    std::FILE* file = nullptr;
    long fileSize = 0;
    // channels counts colour channels and mattes together; rows and columns come from the header
    // in that order.
    int channels = 0, rows = 0, columns = 0, depth = 0, mode = 0;
    // 0 raw, 1 run-length through table, 2 or 3 ZIP through inflated; readChannelRow picks its
    // path from this value.
    int compression = 0;
    std::vector<RowEntry> table;  // channel by channel, row by row
    // Scratch for one packed row, sized at open to the longest run-length row so any row fits.
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> index;  // greyscale / indexed values of one row
    // A ZIP merged image, inflated whole at open (rows are asked for bottom
    // up, against the stream's order): channel by channel, row by row.
    std::vector<std::uint8_t> inflated;
    // Three planes of 256 entries (all reds, then all greens, then all blues), matching the
    // 768-byte colour data read straight into it. Without colour data it is the identity ramp, so
    // a greyscale value v becomes (v, v, v).
    std::uint8_t lut[3][256];
    // Allocated by IMF_chan_alloc with 3 + mattes line buffers of one row each; scanRead fills
    // them and hands them to the caller.
    void** buffers = nullptr;     // colours then mattes
    int mattes = 0;
};

// Thrown by the read helpers on short or out-of-file reads and caught only in imageReadOpen.
// scanRead reports failures through return values instead.
struct ReadError {};

// Any short count, whether end of file or error, throws, so callers never see partial data.
void readExact(std::FILE* f, void* out, std::size_t n)
{
    if (std::fread(out, 1, n, f) != n)
        throw ReadError{};
}

// Big-endian: bytes 0x01 0x02 give 258.
std::uint16_t readU16(std::FILE* f)
{
    std::uint8_t b[2];
    readExact(f, b, 2);
    return std::uint16_t(b[0] << 8 | b[1]);
}

std::uint32_t readU32(std::FILE* f)
{
    std::uint8_t b[4];
    readExact(f, b, 4);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
}

// Skips n bytes, which must lie within the file.
void skip(PsdReader& s, std::uint32_t n)
{
    // The sum is done in 64 bits, so a length near 2^32 cannot wrap past the size check. fseek
    // then moves relative to the current position.
    const long at = std::ftell(s.file);
    if (at < 0 || std::uint64_t(at) + n > std::uint64_t(s.fileSize) || std::fseek(s.file, long(n), SEEK_CUR) != 0)
        throw ReadError{};
}

// Accepts null and partly built readers, so every failure path in imageReadOpen can call it,
// whatever has been set up so far.
void releaseReader(PsdReader* s)
{
    if (!s)
        return;
    if (s->buffers)
        IMF_chan_free(s->buffers);
    if (s->file)
        std::fclose(s->file);
    delete s;
}

// Tries the name as given when full_path is set. Otherwise it builds a path without a directory
// and then one in imf__img_dir(). The error names the last path built, or the bare name if no path
// could be built.
std::FILE* openImageFile(IMF_OBJECT* imf)
{
    if (imf->full_path) {
        std::FILE* f = std::fopen(imf->name, "rb");
        if (!f)
            ERR_printf(ERR_ERROR, "psd_open, can't open file %s. %s\n", imf->name, std::strerror(errno));
        return f;
    }
    char path[2048];
    const char* built = imf__build_handle(nullptr, imf, path, sizeof path);
    std::FILE* f = built ? std::fopen(built, "rb") : nullptr;
    if (f)
        return f;
    const char* dir = imf__img_dir();
    if (dir) {
        built = imf__build_handle(dir, imf, path, sizeof path);
        f = built ? std::fopen(built, "rb") : nullptr;
        if (f)
            return f;
    }
    ERR_printf(ERR_ERROR, "psd_open, can't open file %s. %s\n", built ? path : imf->name, std::strerror(errno));
    return nullptr;
}

// PackBits row decoding: n >= 0 copies n + 1 bytes, -128 is no operation,
// other negative n repeat the next byte 1 - n times. Never writes past the
// row; reports a row that does not come out exactly `width` bytes long.
void unpackRow(const std::uint8_t* in, std::size_t size, std::uint8_t* out, int width)
{
    // Counts every byte the stream describes, even those past width, so the glitch message is
    // width minus produced. A row two bytes too long reports -2.
    long produced = 0;
    std::size_t i = 0;
    while (i < size) {
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            // A literal run cut short by the end of input stops copying there.
            for (int k = 0; k <= n && i < size; ++k, ++i, ++produced)
                if (produced < width)
                    out[produced] = in[i];
        } else if (n != -128) {
            // A repeat header that is the last input byte has no value to repeat, so decoding
            // ends.
            if (i >= size)
                break;
            const std::uint8_t v = in[i++];
            for (int k = 0; k < 1 - n; ++k, ++produced)
                if (produced < width)
                    out[produced] = v;
        }
    }
    if (produced != width)
        ERR_printf(ERR_ERROR, "glitch in psd_unpack_bits, expected = %d\n", int(width - produced));
}

bool readChannelRow(PsdReader& s, int channel, int fileRow, std::uint8_t* out)
{
    // Both table and inflated are laid out channel by channel, then row by row. With 3 rows,
    // channel 2 and file row 1 are entry 2 × 3 + 1 = 7.
    const std::size_t row = std::size_t(channel) * std::size_t(s.rows) + std::size_t(fileRow);
    if (s.compression == 2 || s.compression == 3) {
        // ZIP data was already inflated at open, so this is a copy of columns bytes.
        std::memcpy(out, s.inflated.data() + row * std::size_t(s.columns), std::size_t(s.columns));
        return true;
    }
    const RowEntry& e = s.table[row];
    if (std::fseek(s.file, e.offset, SEEK_SET) != 0)
        return false;
    // A raw row is exactly columns bytes at its table offset.
    if (s.compression == 0)
        return std::fread(out, 1, std::size_t(s.columns), s.file) == std::size_t(s.columns);
    if (std::fread(s.packed.data(), 1, e.length, s.file) != e.length)
        return false;
    // A decoding glitch is only reported, and the row still counts as read.
    unpackRow(s.packed.data(), e.length, out, s.columns);
    return true;
}

int scanRead(IMF_OBJECT* imf, int row, void*** lineBuffers)
{
    PsdReader& s = *static_cast<PsdReader*>(imf->data);
    if (row < 0 || row >= s.rows) {
        ERR_printf(ERR_ERROR, "psd_scan_read, bad scan, %d\n", row);
        return IMF_C_BAD_SCAN;
    }
    // The library counts rows from the bottom and the file from the top: with 3 rows, library row
    // 0 is file row 2.
    const int fileRow = s.rows - 1 - row;
    auto** buf = reinterpret_cast<std::uint8_t**>(s.buffers);
    bool ok = true;
    // RGB file channels map one to one onto the buffers, so mattes begin at buffer 3.
    if (s.mode == kModeRgb) {
        for (int c = 0; c < s.channels && ok; ++c)
            ok = readChannelRow(s, c, fileRow, buf[c]);
    } else {
        // Channel 0 holds the greyscale or index value of each pixel, spread through lut into the
        // three colour buffers. File channel c ≥ 1 goes to buffer 2 + c, which puts the first
        // matte at buffer 3 here as well.
        ok = readChannelRow(s, 0, fileRow, s.index.data());
        for (int x = 0; x < s.columns && ok; ++x)
            for (int c = 0; c < 3; ++c)
                buf[c][x] = s.lut[c][s.index[std::size_t(x)]];
        for (int c = 1; c < s.channels && ok; ++c)
            ok = readChannelRow(s, c, fileRow, buf[2 + c]);
    }
    if (!ok) {
        ERR_printf(ERR_ERROR, "psd_scan_read, random file read error\n");
        return IMF_C_READ_ERR;
    }
    // lineBuffers may be null. The buffers stay owned by the reader and are overwritten by the
    // next scan.
    if (lineBuffers)
        *lineBuffers = s.buffers;
    return IMF_C_NORMAL;
}

// Frees the reader before the object that points to it, and always reports 0.
int closeRead(IMF_OBJECT* imf)
{
    releaseReader(static_cast<PsdReader*>(imf->data));
    imf->data = nullptr;
    imf__free_obj(imf);
    return 0;
}

}  // namespace

extern "C" {

int imageInit(void)
{
    return 1;
}

// Matches the "8BPS" signature followed by big-endian version 1. A caller's stream is rewound and
// left open just past those 6 bytes; a file opened here is closed again.
int imageIsFile(const char* name, FILE* file)
{
    std::FILE* f = file;
    if (f) {
        std::rewind(f);
    } else {
        f = std::fopen(name, "rb");
        if (!f) {
            ERR_printf(ERR_ERROR, "imageIsFile, can't open `%s'. %s\n", name, std::strerror(errno));
            return 0;
        }
    }
    std::uint8_t head[6];
    const bool ok = std::fread(head, 1, 6, f) == 6 && std::memcmp(head, "8BPS", 4) == 0 && head[4] == 0 && head[5] == 1;
    if (!file)
        std::fclose(f);
    return ok ? 1 : 0;
}

// Parses the header, colour data and section lengths, then builds the row table or inflates the
// ZIP data, all before any row is requested. Success stores the reader and installs scanRead and
// closeRead. Every failure releases the reader and returns 0.
int imageReadOpen(IMF_OBJECT* imf)
{
    imf__init_ifd(imf);
    PsdReader* s = new (std::nothrow) PsdReader;
    if (!s) {
        ERR_printf(ERR_ERROR, "imageReadOpen, insufficient memory when reading file. %s\n", std::strerror(ENOMEM));
        return 0;
    }
    s->file = openImageFile(imf);
    if (!s->file) {
        releaseReader(s);
        return 0;
    }
    try {
        // The file size is taken first so that skip and the row-table checks below can compare
        // against it.
        if (std::fseek(s->file, 0, SEEK_END) != 0 || (s->fileSize = std::ftell(s->file)) < 0 ||
            std::fseek(s->file, 0, SEEK_SET) != 0)
            throw ReadError{};
        char signature[4];
        readExact(s->file, signature, 4);
        const std::uint16_t fileVersion = readU16(s->file);
        if (std::memcmp(signature, "8BPS", 4) != 0 || fileVersion != 1) {
            ERR_printf(ERR_ERROR, "imageReadOpen, not a `%s' image file.\n", imageName);
            releaseReader(s);
            return 0;
        }
        // Skips the reserved bytes between the version and the channel count.
        skip(*s, 6);
        s->channels = readU16(s->file);
        // A 32-bit value that comes out negative or above kMaxSide fails the check below.
        s->rows = int(readU32(s->file));
        s->columns = int(readU32(s->file));
        s->depth = readU16(s->file);
        s->mode = readU16(s->file);
        const int colourChannels = s->mode == kModeRgb ? 3 : 1;
        // Only 8 bits per channel in the three supported modes, with at least the mode's colour
        // channels, at most 56 channels and each side from 1 to kMaxSide.
        if (s->depth != 8 || (s->mode != kModeGrey && s->mode != kModeIndexed && s->mode != kModeRgb) ||
            s->channels < colourChannels || s->channels > 56 || s->rows < 1 || s->columns < 1 ||
            s->rows > kMaxSide || s->columns > kMaxSide) {
            ERR_printf(ERR_ERROR, "imageReadOpen, not a supported PSD file subtype\n");
            releaseReader(s);
            return 0;
        }
        s->mattes = s->channels - colourChannels;

        IMF_IMAGE& image = imf->image;
        image.window = {0, 0, s->columns - 1, s->rows - 1};
        image.active = image.window;
        image.aspect_name = "standard aspect";
        image.aspect_ratio = double(s->columns) / double(s->rows);
        // The output is always three 8-bit rgb channels: greyscale and indexed files are expanded
        // through lut in scanRead.
        image.chan_count = 3;
        image.chan_bits = 8;
        image.chan_format = "rgb";
        image.matte_count = s->mattes;
        image.matte_bits = 8;
        image.matte_format = "matte";
        image.job = "None";
        image.scene = "None";
        image.software = "Adobe Photoshop";
        image.user = "unknown";
        image.date = "unknown";
        image.time = "unknown";
        image.comment = "unknown";
        image.compression = "none";
        s->buffers = IMF_chan_alloc(3 + s->mattes, s->columns, 1);
        // index is a row of values for greyscale or indexed reads. Its allocation failure is
        // folded into a null buffers, so both failures take one exit.
        try {
            s->index.resize(std::size_t(s->columns));
        } catch (const std::bad_alloc&) {
            if (s->buffers)
                IMF_chan_free(s->buffers);
            s->buffers = nullptr;
        }
        if (!s->buffers) {
            ERR_printf(ERR_ERROR, "imageReadOpen, insufficient memory when reading file. %s\n", std::strerror(ENOMEM));
            releaseReader(s);
            return 0;
        }

        // Length of the colour mode data: 0 gives the identity table, 768 a palette, and any other
        // length a read error.
        const std::uint32_t colourData = readU32(s->file);
        if (colourData == 0) {
            for (int i = 0; i < 256; ++i)
                s->lut[0][i] = s->lut[1][i] = s->lut[2][i] = std::uint8_t(i);
        } else if (colourData == 768) {
            readExact(s->file, s->lut, sizeof s->lut);
        } else {
            throw ReadError{};
        }
        skip(*s, readU32(s->file));  // image resources
        skip(*s, readU32(s->file));  // layer and mask information

        s->compression = readU16(s->file);
        // One entry per channel-row: 4 channels of 3 rows make 12.
        const std::size_t entries = std::size_t(s->channels) * std::size_t(s->rows);
        long offset = std::ftell(s->file);
        if (offset < 0)
            throw ReadError{};
        // Run-length data starts with a 2-byte length per entry, and row i's data starts where row
        // i - 1 ended. With 6 entries, the first row starts 12 bytes past the compression field.
        if (s->compression == 1) {
            // The row table itself must be in the file before it is allocated.
            if (std::uint64_t(offset) + 2 * std::uint64_t(entries) > std::uint64_t(s->fileSize))
                throw ReadError{};
            std::vector<std::uint8_t> raw(entries * 2);
            readExact(s->file, raw.data(), raw.size());
            s->table.resize(entries);
            offset += long(raw.size());
            std::uint32_t longest = 0;
            for (std::size_t i = 0; i < entries; ++i) {
                // Lengths are big-endian 16-bit values, so no row holds more than 65535 packed
                // bytes.
                const std::uint32_t length = std::uint32_t(raw[2 * i] << 8 | raw[2 * i + 1]);
                s->table[i] = {offset, length};
                offset += long(length);
                longest = std::max(longest, length);
            }
            // The end of the last row must lie within the file, so no later row read can run past
            // it.
            if (offset > s->fileSize)
                throw ReadError{};
            s->packed.resize(longest);
        } else if (s->compression == 0) {
            // Raw rows are columns bytes each, back to back; their total must fit in what is left
            // of the file.
            if (std::uint64_t(offset) + std::uint64_t(entries) * std::uint64_t(s->columns) > std::uint64_t(s->fileSize))
                throw ReadError{};
            s->table.resize(entries);
            for (std::size_t i = 0; i < entries; ++i) {
                s->table[i] = {offset, std::uint32_t(s->columns)};
                offset += s->columns;
            }
        } else if (s->compression == 2 || s->compression == 3) {
            // The stream runs to the end of the file and must inflate to
            // exactly every channel's rows; nothing grows beyond that size.
            std::vector<std::uint8_t> zipped(std::size_t(s->fileSize - offset));
            readExact(s->file, zipped.data(), zipped.size());
            // Sized to exactly entries × columns bytes, the same layout readChannelRow indexes.
            s->inflated.resize(entries * std::size_t(s->columns));
            const vl2::ZipStatus z = vl2::zipRows(zipped.data(), zipped.size(), s->compression == 3, 1,
                                                  std::size_t(s->columns), entries, entries, s->inflated.data());
            // The zip status text is logged first, then the generic read error follows in the
            // handler.
            if (z != vl2::ZipStatus::ok) {
                ERR_printf(ERR_ERROR, "imageReadOpen, merged image: %s\n", vl2::zipStatusText(z));
                throw ReadError{};
            }
        } else {
            throw ReadError{};
        }
    } catch (const ReadError&) {
        ERR_printf(ERR_ERROR, "imageReadOpen, random file read error\n");
        releaseReader(s);
        imf->scan = nullptr;
        imf->close = nullptr;
        return 0;
    } catch (const std::bad_alloc&) {
        ERR_printf(ERR_ERROR, "imageReadOpen, insufficient memory when reading file. %s\n", std::strerror(ENOMEM));
        releaseReader(s);
        imf->scan = nullptr;
        imf->close = nullptr;
        return 0;
    }
    // Only a fully built reader is attached to the object.
    imf->data = s;
    imf->scan = &scanRead;
    imf->close = &closeRead;
    return 1;
}

}  // extern "C"
