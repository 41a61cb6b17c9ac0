// ZIP-compressed channel data as the documents store it (compressions 2 and 3).
#include "layered_image/LayeredImage.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vl2 {

namespace {

// Adds each sample to the one on its left, within the row only: the first
// sample of a row is stored as it is.
void undoPrediction(std::uint8_t* row, std::size_t rowLength, std::size_t sampleBytes)
{
    if (sampleBytes == 1) {
        for (std::size_t x = 1; x < rowLength; ++x)
            row[x] = std::uint8_t(row[x] + row[x - 1]);
        return;
    }
    // Big-endian 16-bit samples, summed modulo 2^16.
    for (std::size_t x = 2; x + 1 < rowLength; x += 2) {
        const unsigned left = unsigned(row[x - 2]) << 8 | row[x - 1];
        const unsigned here = unsigned(row[x]) << 8 | row[x + 1];
        const unsigned sum = (left + here) & 0xffffu;
        row[x] = std::uint8_t(sum >> 8);
        row[x + 1] = std::uint8_t(sum);
    }
}

}  // namespace

const char* zipStatusText(ZipStatus status)
{
    switch (status) {
    case ZipStatus::ok:
        return "ok";
    case ZipStatus::truncated:
        return "ZIP stream is truncated";
    case ZipStatus::corrupt:
        return "ZIP stream is corrupt";
    case ZipStatus::tooShort:
        return "ZIP stream inflates to fewer bytes than expected";
    case ZipStatus::tooLong:
        return "ZIP stream inflates to more bytes than expected";
    case ZipStatus::badDepth:
        return "ZIP prediction needs 8- or 16-bit samples";
    }
    return "?";
}

ZipStatus zipRows(const std::uint8_t* data, std::size_t size, bool prediction, std::size_t sampleBytes,
                  std::size_t rowLength, std::size_t rows, std::size_t keepRows, std::uint8_t* out)
{
    if (prediction && sampleBytes != 1 && sampleBytes != 2)
        return ZipStatus::badDepth;
    if (!out)
        keepRows = 0;
    keepRows = std::min(keepRows, rows);
    const std::size_t expected = rowLength * rows;
    const std::size_t kept = rowLength * keepRows;

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return ZipStatus::corrupt;
    z.next_in = const_cast<Bytef*>(data);  // zlib's API is not const-correct; it does not write
    std::size_t inLeft = size;
    // Inflates into `to`, exactly `n` bytes unless the stream ends first; the
    // output never grows beyond the size fixed by the caller.
    std::size_t produced = 0;
    int rc = Z_OK;
    auto fill = [&](std::uint8_t* to, std::size_t n) -> std::size_t {
        std::size_t done = 0;
        while (done < n && rc != Z_STREAM_END) {
            const uInt inChunk = uInt(std::min<std::size_t>(inLeft, UINT_MAX));
            const uInt outChunk = uInt(std::min<std::size_t>(n - done, UINT_MAX));
            z.avail_in = inChunk;
            z.next_out = to + done;
            z.avail_out = outChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            inLeft -= inChunk - z.avail_in;
            const std::size_t got = outChunk - z.avail_out;
            done += got;
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_BUF_ERROR && got == 0) {
                rc = inLeft == 0 ? Z_BUF_ERROR : Z_DATA_ERROR;
                break;  // no progress possible: the input ran out
            }
            if (rc != Z_OK)
                break;
        }
        return done;
    };

    produced += fill(out, kept);
    // Rows not kept are inflated through a small scratch buffer: checked and counted, never held.
    std::uint8_t scratch[16384];
    while (produced < expected && rc == Z_OK) {
        const std::size_t got = fill(scratch, std::min(sizeof scratch, expected - produced));
        produced += got;
        if (got == 0)
            break;
    }
    ZipStatus status = ZipStatus::ok;
    if (rc == Z_OK && produced == expected) {
        // The stream must end here: one more byte means it is longer than the
        // rectangle (a zip bomb stops at this byte).
        std::uint8_t extra = 0;
        if (fill(&extra, 1) == 1)
            status = ZipStatus::tooLong;
    }
    if (status == ZipStatus::ok) {
        if (rc == Z_STREAM_END)
            status = produced == expected ? ZipStatus::ok : ZipStatus::tooShort;
        else if (rc == Z_BUF_ERROR)
            status = ZipStatus::truncated;
        else
            status = ZipStatus::corrupt;
    }
    inflateEnd(&z);
    if (status != ZipStatus::ok) {
        if (out)
            std::fill(out, out + kept, std::uint8_t(0));
        return status;
    }
    if (prediction)
        for (std::size_t r = 0; r < keepRows; ++r)
            undoPrediction(out + r * rowLength, rowLength, sampleBytes);
    return ZipStatus::ok;
}

}  // namespace vl2
