// Small helpers the tests share: whole files as text and words safe to splice
// into a shell command line.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace vl2test {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One word for /bin/sh, whatever the text holds.
inline std::string shellQuote(const std::string& s)
{
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

}  // namespace vl2test
