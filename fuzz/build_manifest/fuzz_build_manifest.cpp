// libFuzzer target: a manifest of any bytes is refused with a message or
// planned; a plan keeps every output inside the output folder, writes each
// file once, and its build file has no line that ninja would read as a new
// statement from inside a value.
#include "manifest.h"
#include "ninja_file.h"
#include "planner.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vl2build::Manifest m;
    m.root = "/tree";
    m.path = "/tree/vl2build.toml";
    std::string error;
    if (!vl2build::parseManifest(text, "fuzz.toml", &m, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    vl2build::Plan p;
    const std::vector<std::string> files = {"a.ma", "ships/b.ma", "ships/big/c d.ma", "levels/$x:y.ma"};
    if (!vl2build::plan(m, files, &p, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::set<std::string> outputs;
    for (const vl2build::Export& e : p.exports) {
        if (!outputs.insert(e.output).second) std::abort();
        if (e.output.find("..") == 0 || e.output.find("/../") != std::string::npos) std::abort();
    }
    vl2build::Tools t;
    t.vl2batch = "/bin/vl2batch";
    std::istringstream ninja(vl2build::ninjaFile(m, p, t));
    std::string line;
    while (std::getline(ninja, line)) {
        if (line.empty() || line[0] == '#' || line[0] == ' ') continue;
        if (line.rfind("build ", 0) != 0 && line.rfind("rule ", 0) != 0 && line.rfind("ninja_required_version", 0) != 0 &&
            line.rfind("builddir", 0) != 0)
            std::abort();
    }
    return 0;
}
