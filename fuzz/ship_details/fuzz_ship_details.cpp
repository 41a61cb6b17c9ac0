// libFuzzer target: the chunk reader on a ship's engine, light and marker
// sections. The first input byte picks the chunk; the rest becomes its
// contents, framed where the exporter puts it (inside DTRM, and for marker
// and glow parts inside their forms), so the decoders see plausible framing.
// A second pass reads the raw bytes as a whole file. Every parse must end
// with decoded fields or problems, and both views must render.
#include "chunkread/ChunkReader.h"
#include "chunkread/Render.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void put32be(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void putId(Bytes& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

Bytes plain(const char* id, const Bytes& body)
{
    Bytes out;
    putId(out, id);
    put32be(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes form(const char* id, const Bytes& body)
{
    Bytes out;
    putId(out, "FORM");
    put32be(out, std::uint32_t(body.size() + 4));
    putId(out, id);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes nrml(const char* id, std::uint32_t version, const Bytes& body)
{
    Bytes out;
    putId(out, "NRML");
    put32be(out, std::uint32_t(body.size() + 8));
    putId(out, id);
    put32be(out, version);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void exercise(Bytes bytes)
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
    const Bytes body(data + 1, data + size);
    const Bytes empty;
    Bytes inner;
    switch (data[0] % 7) {
    case 0: inner = nrml("NAVL", 3, body); break;
    case 1: inner = plain("ETSH", body); break;
    case 2: inner = plain("BURN", body); break;
    case 3: {
        Bytes parts = nrml("HEAD", 1, body);
        const Bytes keyf = form("KEYF", empty);
        parts.insert(parts.end(), keyf.begin(), keyf.end());
        inner = form("MRKR", parts);
        break;
    }
    case 4: {
        Bytes parts = nrml("HEAD", 1, empty);
        const Bytes keyf = form("KEYF", nrml("ANIM", 1, body));
        parts.insert(parts.end(), keyf.begin(), keyf.end());
        inner = form("MRKR", parts);
        break;
    }
    case 5: inner = form("GLOW", nrml("INFO", 1000, body)); break;
    default: inner = form("MRKR", body); break; // the form's children as given
    }
    exercise(form("DTRM", inner));
    exercise(Bytes(data, data + size));
    return 0;
}
