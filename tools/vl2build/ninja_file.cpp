/*
 * Writes the plan as a ninja build file whose commands are shell lines. Each piece of text goes
 * through two escapes: shellQuote for the shell that runs the command, then ninjaValue or
 * ninjaPath for ninja, which reads the quoted text first. An export edge gets up to two picture
 * edges, as the manifest and tools allow, and each of them takes the export's output as its input.
 */
#include "ninja_file.h"

#include "slurm.h"

#include <sstream>

namespace vl2build {

namespace {
// A path in a build line: '$', ' ' and ':' are ninja's own.
std::string ninjaPath(const std::string& p) {
    // Example: "a b:c" becomes "a$ b$:c".
    std::string r;
    for (char c : p) {
        if (c == '$' || c == ' ' || c == ':') r += '$';
        r += c;
    }
    return r;
}

// A variable's value: only '$' is special.
std::string ninjaValue(const std::string& v) {
    // Example: "$HOME" becomes "$$HOME", which ninja passes on as "$HOME".
    std::string r;
    for (char c : v) {
        if (c == '$') r += '$';
        r += c;
    }
    return r;
}

// Only these translators' outputs get a rendered thumbnail.
bool isChunkFile(const std::string& translator) {
    return translator == "vlm" || translator == "mad" || translator == "nis";
}
}  // namespace

std::string shellQuote(const std::string& s) {
    // Text made only of these characters is returned bare; anything else, including "", is wrapped
    // in single quotes, with each quote inside written as '\''. Example: it's becomes 'it'\''s'.
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%") ==
                          std::string::npos)
        return s;
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += "'\\''";
        else r += c;
    }
    return r + "'";
}

std::string thumbnailPath(const Manifest& m, const Export& e, const Tools& t) {
    // The path is relative to the tree root, inside the build folder, and named by the export id
    // so that it stays unique.
    if (!m.pictures || !t.inspectRenders || !isChunkFile(e.translator)) return "";
    return m.buildDir + "/report/pictures/" + e.id + ".png";
}

std::string gltfPath(const Manifest& m, const Export& e, const Tools& t) {
    if (!m.pictures || !t.inspectGltf || e.translator != "vlm") return "";
    return m.buildDir + "/report/pictures/" + e.id + ".glb";
}

// Builds, in order: the launcher, the cluster prefix, the environment, then the vl2batch
// arguments. VL2_Root and VL2_ROOT both get the game data root.
std::string exportCommand(const Export& e, const Tools& t) {
    std::string c;
    if (!t.launcher.empty()) c += t.launcher + " ";
    if (!t.clusterSelf.empty())
        c += clusterTaskPrefix(t.clusterSelf, e.log + ".status", "vl2build:" + e.id) + " ";
    c += "env MAYA_PLUG_IN_PATH=" + shellQuote(t.pluginPath) + " MAYA_SCRIPT_PATH=" + shellQuote(t.scriptPath);
    if (!t.imagePluginPath.empty()) c += " VL2_IMG_PLUGIN_PATH=" + shellQuote(t.imagePluginPath);
    if (!e.gameData.empty()) c += " VL2_Root=" + shellQuote(e.gameData) + " VL2_ROOT=" + shellQuote(e.gameData);
    c += " " + shellQuote(t.vl2batch) + " -open " + shellQuote(e.scene);
    if (!e.command.empty()) c += " -command " + shellQuote(e.command);
    c += " -export " + shellQuote(e.translator);
    if (!e.options.empty()) c += " -options " + shellQuote(e.options);
    if (e.selected) c += " -selected";
    c += " -o " + shellQuote(e.output) + " -depfile " + shellQuote(e.depfile);
    return c;
}

std::string ninjaFile(const Manifest& m, const Plan& p, const Tools& t) {
    std::ostringstream n;
    // The export rule has ninja read each depfile into its deps log (deps = gcc) and, through
    // restat, skip dependents when the command left the output's modification time unchanged. A
    // failing picture command writes an empty output instead and exits 0, so the build goes on.
    n << "# Written by vl2build from " << ninjaValue(m.path) << "; every run rewrites it.\n"
      << "ninja_required_version = 1.10\n"
      << "builddir = " << ninjaValue(m.buildDir) << "\n\n"
      << "rule export\n"
      << "  command = $cmd > $log 2>&1\n"
      << "  description = $id\n"
      << "  depfile = $depfile\n"
      << "  deps = gcc\n"
      << "  restat = 1\n\n"
      << "rule picture\n"
      << "  command = $cmd > $log 2>&1 || : > $out\n"
      << "  description = picture $id\n\n";
    std::string implicit;
    // Implicit inputs follow '|' on every export edge, so a change to any of them reruns every
    // export.
    for (const std::string& i : t.implicitInputs) implicit += " " + ninjaPath(i);
    for (const Export& e : p.exports) {
        // The log is shell-quoted because the rule pastes $log into the shell line; the depfile is
        // not, since ninja reads it itself.
        n << "build " << ninjaPath(e.output) << ": export " << ninjaPath(e.scene)
          << (implicit.empty() ? "" : " |" + implicit) << "\n"
          << "  id = " << ninjaValue(e.id) << "\n"
          << "  cmd = " << ninjaValue(exportCommand(e, t)) << "\n"
          << "  log = " << ninjaValue(shellQuote(e.log)) << "\n"
          << "  depfile = " << ninjaValue(e.depfile) << "\n";
        const std::string png = thumbnailPath(m, e, t), glb = gltfPath(m, e, t);
        // Both picture commands read the export's output, so their edges list it as input and run
        // after the export.
        const std::string inspect = shellQuote(t.vl2inspect) + " " + shellQuote(e.output);
        if (!png.empty())
            n << "build " << ninjaPath(png) << ": picture " << ninjaPath(e.output) << "\n"
              << "  id = " << ninjaValue(e.id) << "\n"
              << "  cmd = " << ninjaValue(inspect + " --render " + shellQuote(png) + " --size 192x144") << "\n"
              << "  log = " << ninjaValue(shellQuote(e.log + ".png.log")) << "\n";
        if (!glb.empty())
            n << "build " << ninjaPath(glb) << ": picture " << ninjaPath(e.output) << "\n"
              << "  id = " << ninjaValue(e.id) << "\n"
              << "  cmd = " << ninjaValue(inspect + " --gltf " + shellQuote(glb)) << "\n"
              << "  log = " << ninjaValue(shellQuote(e.log + ".glb.log")) << "\n";
    }
    return n.str();
}

}  // namespace vl2build
