// libFuzzer target: the model-list reader. Whatever the bytes, it either
// refuses the list for an overlong line that is really there, or gives the
// input's lines exactly: split at "\n", one "\r" dropped before each line end,
// none longer than the limit.
#include "ModelListFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The expected lines, by a plain split.
    std::vector<std::string> expected;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string l = bytes.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        expected.push_back(l);
        start = end + 1;
    }
    std::size_t firstLong = 0;
    for (std::size_t i = 0; i < expected.size() && !firstLong; ++i)
        if (expected[i].size() > vl2::kMaxModelListLine) firstLong = i + 1;

    std::FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
    if (!f) return 0;
    std::vector<std::string> lines;
    std::size_t badLine = 0;
    const vl2::ModelListRead r = vl2::readModelListLines(f, lines, badLine);
    std::fclose(f);
    if (firstLong) {
        if (r != vl2::ModelListRead::Overlong || badLine != firstLong) std::abort();
        return 0;
    }
    if (r != vl2::ModelListRead::Ok || badLine != 0 || lines != expected) std::abort();
    return 0;
}
