// libFuzzer target: the chunk reader on bounds records (BSRM) and goblin
// groups (GOBG). The first input byte picks one chunk of a record whose other
// chunks are well formed (a two-triangle mesh), or the contents of a GOBG or
// of a whole BSRM; the rest of the input becomes that chunk's contents, so
// the record's cross-checks see the fuzzed values against sound siblings.
// Both reading modes must agree on soundness, and everything must render.
#include "chunkread/ChunkReader.h"
#include "chunkread/Render.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32be(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put32le(Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put16le(Bytes& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putFloat(Bytes& out, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    put32le(out, v);
}

void putText(Bytes& out, const char* s)
{
    put32le(out, std::uint32_t(std::strlen(s)));
    out.insert(out.end(), s, s + std::strlen(s));
}

Bytes wrap(const char* kind, const char* id, std::uint32_t version, const Bytes& contents)
{
    Bytes r;
    r.insert(r.end(), kind, kind + 4);
    const bool nrml = kind[0] == 'N';
    put32be(r, std::uint32_t(contents.size() + (nrml ? 8 : 4)));
    r.insert(r.end(), id, id + 4);
    if (nrml)
        put32be(r, version);
    r.insert(r.end(), contents.begin(), contents.end());
    return r;
}

Bytes soundContents(int which)
{
    Bytes b;
    switch (which) {
    case 0:
        putText(b, "hull_mesh");
        putText(b, "Root");
        put32le(b, 1);
        break;
    case 1:
        for (float f : {0.f, 0.f, 0.f, 2.f, 1.f, 0.f})
            putFloat(b, f);
        break;
    case 2:
        for (float f : {1.f, 0.5f, 0.f, 1.2f})
            putFloat(b, f);
        break;
    case 3:
    case 4:
        put32le(b, 4);
        for (int i = 0; i < 12; ++i)
            putFloat(b, float(i % 3));
        put32le(b, 6);
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3})
            put16le(b, which == 3 ? i : std::uint16_t(i / 2));
        break;
    default:
        put32le(b, 2);
        put32le(b, 1);
        put32le(b, 1);
        put32le(b, 1);
        put16le(b, 0);
        put32le(b, 2);
        put16le(b, 0);
        put16le(b, 1);
        break;
    }
    return b;
}

void exercise(Bytes bytes)
{
    namespace cr = vl2::chunkread;
    const std::size_t size = bytes.size();
    cr::ReadOptions full;
    full.maxDecodedBytes = 1 << 20;
    const cr::ChunkFile a = cr::parseChunkBytes(bytes, full);
    cr::ReadOptions checking;
    checking.checkOnly = true;
    const cr::ChunkFile b = cr::parseChunkBytes(std::move(bytes), checking);
    if (size < full.maxDecodedBytes && a.ok() != b.ok())
        std::abort();
    for (const cr::Problem& p : a.problems)
        if (p.offset > a.fileSize)
            std::abort();
    std::ostringstream text;
    cr::printTree(a, text);
    cr::RenderOptions all;
    all.full = true;
    cr::printTree(a, text, all);
    (void)cr::toJson(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const ids[] = {"DESC", "BBOX", "BSPH", "TRIS", "VNRM", "SSUB"};
    const int which = data[0] % 8;
    const Bytes input(data + 1, data + size);
    Bytes inner;
    if (which < 6) {
        Bytes record;
        for (int i = 0; i < 6; ++i) {
            const Bytes c = wrap("NRML", ids[i], 1000, i == which ? input : soundContents(i));
            record.insert(record.end(), c.begin(), c.end());
        }
        inner = wrap("FORM", "BSRM", 0, record);
    } else if (which == 6) {
        inner = wrap("FORM", "BSRM", 0, input);
    } else {
        inner = wrap("NRML", "GOBG", 1000, input);
    }
    exercise(wrap("FORM", which == 7 ? "HVMD" : "DTRM", 0, inner));
    exercise(Bytes(data, data + size));
    return 0;
}
