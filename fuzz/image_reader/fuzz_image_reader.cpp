// libFuzzer target: the PSD image plug-in as the host's image library runs it
// (imageIsFile on the open file, imageReadOpen, every row through scan, then
// close), on the input written to a file. Whatever opens describes an image
// the library can convert, answers every row with a result (a read error is
// reported) and refuses rows outside the image; whatever is refused after
// imageIsFile took it says why.
// Random bytes seldom make a readable file, so each input also builds a small
// valid one (raw, run-length or ZIP; greyscale, indexed or RGB, with mattes)
// from its bytes, damaged as the input says: an undamaged file must read back
// to exactly the values it was made from.
#include "imf/image_library.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string gFolder, gPath;  // the plug-in's folder and the input's file

void removeFiles()
{
    std::remove(gPath.c_str());
    std::remove((gFolder + "/LayeredImageReader.so").c_str());
    rmdir(gFolder.c_str());
}

void writeFile(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(gPath.c_str(), "wb");
    check(f != nullptr);
    check(size == 0 || std::fwrite(data, 1, size, f) == size);
    check(std::fclose(f) == 0);
}

bool takenByIsFile(const std::uint8_t* data, std::size_t size)
{
    return size >= 6 && std::memcmp(data, "8BPS\0\1", 6) == 0;
}

// Every row as the plug-in hands it back: colours then mattes, per row.
struct Read {
    bool opened = false;
    bool complete = false;  // every row read
    int width = 0, height = 0, mattes = 0;
    std::vector<std::vector<std::uint8_t>> rows;  // [row][channel * width + x], bottom row first
};

Read readFile(bool takenByIsFile)
{
    Read r;
    vl2imf::takeMessages();
    std::string error;
    IMF_OBJECT* imf = vl2imf::openImage(gPath, &error);
    if (!imf) {
        check(!error.empty());
        // A refusal after imageIsFile took the file is explained.
        if (takenByIsFile)
            check(!vl2imf::takeMessages().empty());
        return r;
    }
    r.opened = true;
    const IMF_IMAGE& image = imf->image;
    check(imf->scan && imf->close);
    check(image.window.x0 == 0 && image.window.y0 == 0);
    r.width = image.window.x1 + 1;
    r.height = image.window.y1 + 1;
    check(r.width >= 1 && r.height >= 1);
    check(image.chan_count == 3 && image.chan_bits == 8);
    check(image.matte_count >= 0 && image.matte_count <= 55 && image.matte_bits == 8);
    r.mattes = image.matte_count;
    const std::size_t w = std::size_t(r.width), buffers = std::size_t(3 + r.mattes);
    r.complete = true;
    for (int row = 0; row < r.height; ++row) {
        void** lines = nullptr;
        vl2imf::takeMessages();
        const int result = imf->scan(imf, row, &lines);
        check(result == IMF_C_NORMAL || result == IMF_C_READ_ERR);
        if (result != IMF_C_NORMAL) {
            check(!vl2imf::takeMessages().empty());
            r.complete = false;
            break;  // the library stops at the first failed row
        }
        check(lines != nullptr);
        std::vector<std::uint8_t> values(buffers * w);
        for (std::size_t c = 0; c < buffers; ++c) {
            check(lines[c] != nullptr);
            std::memcpy(values.data() + c * w, lines[c], w);
        }
        r.rows.push_back(std::move(values));
    }
    void** lines = nullptr;
    check(imf->scan(imf, r.height, &lines) == IMF_C_BAD_SCAN);
    check(imf->scan(imf, -1, &lines) == IMF_C_BAD_SCAN);
    imf->close(imf);
    return r;
}

// --- Building a valid file -------------------------------------------------

void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

// PackBits with both literals and runs, so both kinds of header are seen.
std::vector<std::uint8_t> packRow(const std::uint8_t* row, std::size_t n)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t lit = 0;
        while (i + lit < n && lit < 128 &&
               !(i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
        out.push_back(std::uint8_t(lit - 1));
        out.insert(out.end(), row + i, row + i + lit);
        i += lit;
    }
    return out;
}

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& bytes, int level)
{
    uLongf n = compressBound(uLong(bytes.size()));
    std::vector<std::uint8_t> z(n);
    check(compress2(z.data(), &n, bytes.data(), uLong(bytes.size()), level) == Z_OK);
    z.resize(n);
    return z;
}

// Header bytes: [0] colour mode (grey, indexed, RGB) and compression (raw,
// run-length, ZIP, ZIP with prediction), [1] width, [2] height, [3] mattes
// and damage (none, truncate, flip a byte, append), [4] damage position.
// The rest are the sample values, repeated over every channel.
void checkBuiltFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return;
    const int modes[3] = {1, 2, 3};
    const int mode = modes[(data[0] & 3) % 3];
    const int compression = (data[0] >> 2) & 3;
    const std::size_t w = 1 + (data[1] & 31u), h = 1 + (data[2] & 31u);
    const int mattes = data[3] & 3;
    const unsigned damage = (data[3] >> 2) & 3;
    const std::uint8_t* samples = data + 5;
    const std::size_t sampleCount = size - 5;
    const int colours = mode == 3 ? 3 : 1;
    const std::size_t channels = std::size_t(colours + mattes), area = w * h;

    std::vector<std::uint8_t> planes(channels * area);
    for (std::size_t i = 0; i < planes.size(); ++i)
        planes[i] = std::uint8_t(samples[i % sampleCount] + (i / area) * 37);
    // Indexed files get a palette of their own; greyscale maps through identity.
    std::vector<std::uint8_t> lut;
    if (mode == 2)
        for (int i = 0; i < 768; ++i)
            lut.push_back(std::uint8_t(i * 7 + samples[std::size_t(i) % sampleCount]));

    std::vector<std::uint8_t> body;
    if (compression == 0) {
        body = planes;
    } else if (compression == 1) {
        std::vector<std::uint8_t> packed;
        for (std::size_t r = 0; r < channels * h; ++r) {
            const auto row = packRow(planes.data() + r * w, w);
            put16(body, unsigned(row.size()));
            packed.insert(packed.end(), row.begin(), row.end());
        }
        body.insert(body.end(), packed.begin(), packed.end());
    } else {
        std::vector<std::uint8_t> stored(planes);
        if (compression == 3)
            for (std::size_t i = 0; i < planes.size(); ++i)
                if (i % w)
                    stored[i] = std::uint8_t(planes[i] - planes[i - 1]);
        body = deflate(stored, data[4] % 10);
    }

    std::vector<std::uint8_t> b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    put16(b, unsigned(channels));
    put32(b, std::uint32_t(h));
    put32(b, std::uint32_t(w));
    put16(b, 8);
    put16(b, unsigned(mode));
    put32(b, std::uint32_t(lut.size()));
    b.insert(b.end(), lut.begin(), lut.end());
    put32(b, 0);  // image resources
    put32(b, 0);  // layers
    put16(b, unsigned(compression));
    const std::size_t start = b.size();
    b.insert(b.end(), body.begin(), body.end());

    const std::size_t at = start + data[4] % body.size();
    if (damage == 1)
        b.resize(at);
    else if (damage == 2)
        b[at] ^= std::uint8_t(1 + (data[1] >> 5));
    else if (damage == 3)
        b.insert(b.end(), samples, samples + std::min<std::size_t>(sampleCount, 7));
    writeFile(b.data(), b.size());
    const Read r = readFile(true);
    // Intact files, and files with bytes after their end, read whole.
    if (damage == 0 || damage == 3) {
        check(r.opened && r.complete);
        check(std::size_t(r.width) == w && std::size_t(r.height) == h && r.mattes == mattes);
    }
    if (!r.opened || !r.complete)
        return;
    // A damaged file that still reads keeps the image's shape; an intact one
    // reads back exactly.
    check(std::size_t(r.width) == w && std::size_t(r.height) == h && r.mattes == mattes);
    if (damage != 0 && damage != 3)
        return;
    for (std::size_t row = 0; row < h; ++row) {
        const std::size_t fileRow = h - 1 - row;
        const std::vector<std::uint8_t>& got = r.rows[row];
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t v0 = planes[fileRow * w + x];
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t want = mode == 3   ? planes[std::size_t(c) * area + fileRow * w + x]
                                          : mode == 2 ? lut[std::size_t(c) * 256 + v0]
                                                      : v0;
                check(got[std::size_t(c) * w + x] == want);
            }
            for (int m = 0; m < mattes; ++m)
                check(got[std::size_t(3 + m) * w + x] == planes[std::size_t(colours + m) * area + fileRow * w + x]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The plug-in alone in a folder of its own, so that the library loads no
    // other format.
    char dir[] = "/tmp/vl2_fuzz_imfXXXXXX";
    check(mkdtemp(dir) != nullptr);
    gFolder = dir;
    gPath = gFolder + "/input.psd";
    std::atexit(removeFiles);
    check(symlink(VL2_PSD_PLUGIN, (gFolder + "/LayeredImageReader.so").c_str()) == 0);
    vl2imf::reloadFormats({gFolder});
    check(vl2imf::formats().size() == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeFile(data, size);
    readFile(takenByIsFile(data, size));
    checkBuiltFile(data, size);
    return 0;
}
