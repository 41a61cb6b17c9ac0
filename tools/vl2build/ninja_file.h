#pragma once
// The plan as a ninja build file: one edge per export, running vl2batch with
// -depfile (so ninja learns every file the export read) under restat (so an
// output whose bytes did not change spares what depends on it), and the
// report's pictures as edges of their own after each output.
#include "planner.h"

#include <string>

namespace vl2build {

struct Tools {
    std::string vl2batch;     // absolute paths
    std::string vl2inspect;
    std::string pluginPath;   // MAYA_PLUG_IN_PATH of every export
    std::string scriptPath;   // MAYA_SCRIPT_PATH
    std::string imagePluginPath;  // VL2_IMG_PLUGIN_PATH
    std::vector<std::string> implicitInputs;  // the programs and host library: a new build re-exports
    std::string launcher;     // put before each export's command ("srun -n1 ..."), may be ""
    std::string clusterSelf;  // when set, each export runs on a Slurm cluster through this vl2build
    bool inspectRenders = false;  // vl2inspect FILE --render OUT.png [--size WxH]
    bool inspectGltf = false;     // vl2inspect FILE --gltf OUT.glb
};

// Where the report's pictures of an export go ("" when none is made).
std::string thumbnailPath(const Manifest& m, const Export& e, const Tools& t);
std::string gltfPath(const Manifest& m, const Export& e, const Tools& t);

// The one shell line that runs an export (no redirection, no cd): what a
// launcher prefix or a cluster job runs as it is.
std::string exportCommand(const Export& e, const Tools& t);

// The whole build file. Paths are relative to the tree root, which is the
// folder ninja runs in.
std::string ninjaFile(const Manifest& m, const Plan& p, const Tools& t);

// POSIX shell quoting ('...').
std::string shellQuote(const std::string& s);

}  // namespace vl2build
