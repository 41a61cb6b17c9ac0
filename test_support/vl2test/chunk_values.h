// Decoded lists as plain numbers, for comparing read-back fields in tests.
#pragma once

#include <chunkread/ChunkReader.h>

#include <vector>

namespace vl2test {

// The list's items as numbers; empty when the field is missing.
inline std::vector<double> numbers(const vl2::chunkread::Value* v)
{
    std::vector<double> r;
    if (v)
        for (const vl2::chunkread::Value& item : v->items()) r.push_back(item.asDouble());
    return r;
}

}  // namespace vl2test
