#pragma once
// Reading a designers' model list: lines of text, each a model name. Kept free
// of the host so the reader can be fuzzed on its own.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace vl2 {

// The longest line a model list may have.
constexpr std::size_t kMaxModelListLine = 511;

enum class ModelListRead { Ok, Unreadable, Overlong };

// The lines of the list, each without its line end ("\n", or "\r\n" as lists
// written on Windows have, which the game's text-mode reading takes as one).
// Overlong: a line is longer than kMaxModelListLine (badLine its number, from
// 1); the lines are then not to be used. Memory stays bounded by the file's
// size whatever its content.
ModelListRead readModelListLines(std::FILE* file, std::vector<std::string>& lines, std::size_t& badLine);

}  // namespace vl2
