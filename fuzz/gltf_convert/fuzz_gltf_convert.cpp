// libFuzzer target: the glTF conversion and the model gathering behind
// --render, on files the chunk reader accepts. The first byte picks the
// framing: the raw bytes as a file, or the rest as one chunk of a cinematic
// or animation file (after a valid INFO) or of a model's detail form, so that
// the converters see decoded fields of every kind. Conversion must end with
// a written file or a worded refusal, never a crash or a hang.
#include "chunkread/ChunkReader.h"
#include "gltf/gltf_convert.h"
#include "gltf/model_read.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void put32be(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put32le(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

void putId(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

std::vector<std::uint8_t> plain(const char* id, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> out;
    putId(out, id);
    put32be(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> form(const char* id, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> out;
    putId(out, "FORM");
    put32be(out, std::uint32_t(body.size() + 4));
    putId(out, id);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> framed(std::uint8_t choice, const std::vector<std::uint8_t>& rest)
{
    static const char* const nis[] = {"ANIM", "NURB", "PATH", "LEAD", "FOLW", "CMRA"};
    static const char* const model[] = {"HIER", "DOCK", "DAMG", "BNDV", "ETSH", "BURN", "SIMP", "VARY"};
    if (choice < 6) {
        std::vector<std::uint8_t> info;
        put32le(info, 24), put32le(info, 0), put32le(info, 48);
        std::vector<std::uint8_t> body = plain("INFO", info);
        const std::vector<std::uint8_t> c = plain(nis[choice], rest);
        body.insert(body.end(), c.begin(), c.end());
        return form("NIS ", body);
    }
    if (choice < 14) {
        const std::vector<std::uint8_t> c = plain(model[choice - 6], rest);
        return form("DTRM", c);
    }
    if (choice == 14) {
        std::vector<std::uint8_t> info;
        for (int i = 0; i < 5; ++i)
            put32le(info, i == 0 ? 24 : 0);
        std::vector<std::uint8_t> body = plain("INFO", info);
        const std::vector<std::uint8_t> s = plain("STRI", {});
        body.insert(body.end(), s.begin(), s.end());
        const std::vector<std::uint8_t> c = plain("CURV", rest);
        body.insert(body.end(), c.begin(), c.end());
        return form("MAD ", body);
    }
    return rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    std::vector<std::uint8_t> bytes = framed(data[0] % 16, std::vector<std::uint8_t>(data + 1, data + size));
    const vl2::chunkread::ChunkFile f = vl2::chunkread::parseChunkBytes(std::move(bytes));
    vl2::inspect::model::Model m;
    std::string error;
    (void)vl2::inspect::model::readModel(f, m, error);
    static const std::string out = "/tmp/fuzz_gltf_" + std::to_string(getpid()) + ".glb";
    std::ostringstream err;
    (void)vl2::inspect::writeGltf(f, out, err);
    std::remove(out.c_str());
    return 0;
}
