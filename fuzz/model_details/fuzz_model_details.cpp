// libFuzzer target: the chunk reader on model files' detail sections. The
// input becomes the contents of one detail chunk (its first byte picks which)
// inside a DTRM form, so the decoders see mostly plausible framing; a second
// pass reads the raw bytes as a whole file. Every parse must end with either
// decoded fields or problems, and both views must render.
#include "chunkread/ChunkReader.h"
#include "chunkread/Render.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void put32be(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void putId(std::vector<std::uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

void exercise(std::vector<std::uint8_t> bytes)
{
    const vl2::chunkread::ChunkFile f = vl2::chunkread::parseChunkBytes(std::move(bytes));
    for (const vl2::chunkread::Problem& p : f.problems)
        check(p.offset <= f.fileSize);
    std::ostringstream text;
    vl2::chunkread::printTree(f, text);
    (void)vl2::chunkread::toJson(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kinds[] = {"DAMG", "DOCK", "BNDV", "COLD", "BBOX", "BSPH", "TRIS"};
    const char* id = kinds[data[0] % 7];
    const std::uint8_t* body = data + 1;
    const std::size_t bodySize = size - 1;

    // DTRM { plain id | FORM COLD { input } | FORM COLD { "Root", id { input } } }
    const bool insideCollision = id[0] == 'T' || (id[0] == 'B' && id[1] != 'N');
    std::vector<std::uint8_t> inner;
    if (id[0] == 'C' || insideCollision) {
        std::vector<std::uint8_t> cold;
        if (insideCollision) {
            cold = {4, 0, 0, 0, 'R', 'o', 'o', 't'};
            putId(cold, id);
            put32be(cold, std::uint32_t(bodySize));
        }
        cold.insert(cold.end(), body, body + bodySize);
        putId(inner, "FORM");
        put32be(inner, std::uint32_t(cold.size() + 4));
        putId(inner, "COLD");
        inner.insert(inner.end(), cold.begin(), cold.end());
    } else {
        putId(inner, id);
        put32be(inner, std::uint32_t(bodySize));
        inner.insert(inner.end(), body, body + bodySize);
    }

    std::vector<std::uint8_t> file;
    putId(file, "FORM");
    put32be(file, std::uint32_t(inner.size() + 4));
    putId(file, "DTRM");
    file.insert(file.end(), inner.begin(), inner.end());
    exercise(std::move(file));
    exercise(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
