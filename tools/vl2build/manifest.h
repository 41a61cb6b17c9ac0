#pragma once
// The build manifest (vl2build.toml) at the root of a game's data tree:
// where outputs, logs and reports go, and the rules that say which scenes are
// exported how.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl2build {

// One way of exporting the scenes a glob matches.
struct Rule {
    std::string name;        // for overrides and messages; defaults to the glob
    std::string glob;        // relative to the tree root: '*', '?', '**/'
    std::string translator;  // vl2batch -export TYPE
    std::string options;     // translator options "k=v;..."
    std::string output;      // template under the output root: {dir} {stem} {name} {ext}
    std::string command;     // MEL run after opening, before the export (e.g. a selection)
    bool selected = false;   // export the selection only
    std::string gameData;    // the game data root for this rule's exports ("" = the build's)
};

// Changes for one scene; `rule` limits them to that rule's export.
struct Override {
    std::string scene;  // relative to the tree root
    std::string rule;
    std::optional<std::string> options, output, command, gameData;
    bool skip = false;
};

struct Manifest {
    std::string root;         // absolute folder holding vl2build.toml
    std::string path;         // the manifest file
    std::string buildDir = ".vl2build";  // logs, reports, ninja state; relative to root
    std::string outputDir = "out";       // output root; relative to root unless absolute
    std::string gameData;                // VL2_Root of every export, relative to root unless absolute
    bool pictures = true;                // thumbnails and 3D views in the HTML report
    std::vector<Rule> rules;
    std::vector<Override> overrides;
};

// Parses manifest text; false with *error naming the file, line and key.
bool parseManifest(const std::string& text, const std::string& sourceName, Manifest* out, std::string* error);

// The manifest file in `start` or the nearest folder above it; "" if none.
std::string findManifest(const std::string& start);

// Reads and parses; root is the manifest's folder.
bool loadManifest(const std::string& path, Manifest* out, std::string* error);

}  // namespace vl2build
