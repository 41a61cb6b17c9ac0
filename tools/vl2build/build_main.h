#pragma once
#include <string>
#include <vector>

namespace vl2build {

// The whole command line program; returns the exit status (0 all exports
// current, 1 some failed or were not built, 2 misuse or a bad manifest).
int buildMain(const std::vector<std::string>& args);

}  // namespace vl2build
