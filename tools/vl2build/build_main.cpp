/*
 * Entry point of vl2build. It parses the command line, finds the manifest by walking up from a
 * folder, plans the exports, and rewrites the ninja build file only when its text changed. It then
 * runs ninja over that file, either locally or with each export placed on a Slurm cluster, writes
 * the JSON, JUnit and HTML reports, and prints a summary. Staging folders that exports leave
 * beside their outputs are removed both before and after ninja runs. findTools picks the programs
 * and search paths the export commands use, from environment overrides or from this program's own
 * folder. A first argument of --cluster-task skips all of this and runs one export on a cluster
 * node.
 */
#include "build_main.h"

#include "child_signals.h"
#include "manifest.h"
#include "ninja_file.h"
#include "planner.h"
#include "report.h"
#include "runner.h"
#include "slurm.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;

namespace vl2build {

namespace {
// A variable that is set but empty counts as unset, so the fallback is used.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// On Linux /proc/self/exe links to the running program. When it cannot be read, the bin folder
// fixed at build time is used instead.
std::string ownFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(VL2_BIN_DIR) : self.parent_path().string();
}

// What `vl2inspect --help` offers; a missing or older inspector offers nothing.
std::string helpOf(const std::string& program) {
    // stderr is discarded. The result is empty when the program cannot be started or prints
    // nothing.
    std::string cmd = shellQuote(program) + " --help 2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string text;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
    ::pclose(p);
    return text;
}

bool readFile(const fs::path& p, std::string* text) {
    // Read as binary so that the comparison in writeIfChanged is byte for byte.
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Whole or not at all; an unchanged file keeps its time stamp.
bool writeIfChanged(const fs::path& p, const std::string& text, std::string* error) {
    std::string old;
    // Same bytes: return without writing, so the time stamp that ninja compares stays as it was.
    if (readFile(p, &old) && old == text) return true;
    fs::path tmp = p;
    // The process id in the temporary name keeps two concurrent runs apart. Keeping the file in
    // the same folder lets rename replace the target in one step.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out.flush()) {
            *error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    if (ec) {
        *error = "cannot write " + p.string() + ": " + ec.message();
        // A failed rename leaves no temporary file behind.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

Tools findTools(const std::string& launcher) {
    Tools t;
    const std::string bin = ownFolder();
    t.vl2batch = envOr("VL2BUILD_VL2BATCH", bin + "/vl2batch");
    t.vl2inspect = envOr("VL2BUILD_VL2INSPECT", bin + "/vl2inspect");
    t.pluginPath = envOr("MAYA_PLUG_IN_PATH", VL2_PLUGIN_DIR);
    t.scriptPath = envOr("MAYA_SCRIPT_PATH", std::string(VL2_SOURCE_DIR) + "/game_scripts");
    t.imagePluginPath = envOr("VL2_IMG_PLUGIN_PATH", VL2_IMAGE_PLUGIN_DIR);
    t.launcher = launcher;
    // implicitInputs holds vl2batch and, when present, the host library in the lib folder beside
    // bin.
    t.implicitInputs.push_back(t.vl2batch);
    std::error_code ec;
    fs::path host = fs::path(bin).parent_path() / "lib" / "libvl2host.so";
    if (fs::exists(host, ec)) t.implicitInputs.push_back(host.string());
    const std::string help = helpOf(t.vl2inspect);
    // Features are detected by searching the help text for the flag names. An inspector that lacks
    // them, or cannot be run, gets both set to false.
    t.inspectRenders = help.find("--render") != std::string::npos;
    t.inspectGltf = help.find("--gltf") != std::string::npos;
    return t;
}

// The 3D viewer's script, installed by the setup script; copied beside the
// report so that the page works wherever it is opened.
std::string installModelViewer(const Manifest& m) {
    const fs::path src = envOr("VL2BUILD_MODEL_VIEWER", std::string(VL2_SOURCE_DIR) +
                                                            "/tools/vl2build/web/node_modules/@google/model-viewer/"
                                                            "dist/model-viewer.min.js");
    std::error_code ec;
    if (!fs::is_regular_file(src, ec)) return "";
    const fs::path dest = fs::path(m.root) / m.buildDir / "report" / "model-viewer.min.js";
    // Copied only when the destination is missing or differs in size. The result is "" when the
    // source is not installed or a step failed, otherwise the file name relative to the report
    // folder.
    if (!fs::exists(dest, ec) || fs::file_size(dest, ec) != fs::file_size(src, ec))
        fs::copy_file(src, dest, fs::copy_options::overwrite_existing, ec);
    return ec ? "" : "model-viewer.min.js";
}
}  // namespace

int buildMain(const std::vector<std::string>& args) {
    // One export on a cluster node, as the build file's commands run it.
    if (!args.empty() && args[0] == "--cluster-task")
        return clusterTaskMain(std::vector<std::string>(args.begin() + 1, args.end()));

    CLI::App app{"vl2build: builds a game's data tree from its manifest (vl2build.toml at the tree's root).\n"
                 "Exports run in parallel through ninja and only when something they read changed;\n"
                 "logs and reports (report.json, junit.xml, index.html) go to the manifest's build folder.",
                 "vl2build"};
    std::string dir = ".", launcher, ninja = "ninja", partition;
    int jobs = 0, maxJobs = 0;
    bool planOnly = false, listCommands = false, quiet = false, slurm = false;
    app.add_option("DIR", dir, "a folder inside the tree (default: the current folder)");
    app.add_option("-j,--jobs", jobs, "exports run at once (default: ninja's choice)")->check(CLI::Range(1, 1024));
    app.add_option("--launcher", launcher, "command put before each export (e.g. \"srun -n1\")");
    app.add_option("--ninja", ninja, "the ninja program");
    auto* slurmFlag = app.add_flag("--slurm", slurm,
                                   "run each export on the Slurm cluster of SLURM_CONF (else /etc/slurm/slurm.conf);\n"
                                   "the tree, outputs and programs must be on a file system its nodes share");
    app.add_option("--partition", partition, "the cluster's partition (default: its default one)")->needs(slurmFlag);
    app.add_option("--max-jobs", maxJobs, "exports on the cluster at once (default: the partition's CPUs)")
        ->check(CLI::Range(1, 100000))
        ->needs(slurmFlag);
    app.add_flag("-n,--plan", planOnly, "plan and write the build file, export nothing");
    app.add_flag("--commands", listCommands, "print each export's command line and stop");
    app.add_flag("-q,--quiet", quiet, "no status line");
    // CLI11's vector form of parse takes the arguments in reverse order, last one first, hence the
    // reversed copy.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // --help arrives as a ParseError with exit code 0 and prints the help. Real errors print a
        // hint and give status 2.
        if (e.get_exit_code() == 0) {
            std::cout << app.help();
            return 0;
        }
        std::cerr << "vl2build: " << e.what() << "\nTry 'vl2build --help'.\n";
        return 2;
    }

    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::cerr << "vl2build: " << dir << " is not a folder\n";
        return 2;
    }
    const std::string manifestPath = findManifest(dir);
    if (manifestPath.empty()) {
        std::cerr << "vl2build: no vl2build.toml in " << fs::absolute(dir).lexically_normal().string()
                  << " or any folder above it\n";
        return 2;
    }
    Manifest m;
    std::string error;
    if (!loadManifest(manifestPath, &m, &error)) {
        std::cerr << "vl2build: " << error << "\n";
        return 2;
    }
    Plan p;
    if (!plan(m, treeFiles(m), &p, &error)) {
        std::cerr << "vl2build: " << manifestPath << ": " << error << "\n";
        return 2;
    }
    for (const std::string& w : p.warnings) std::cerr << "vl2build: warning: " << w << "\n";
    // A launcher and cluster placement exclude each other. The conflict is a usage error (2),
    // checked only after the manifest has been planned.
    if (slurm && !launcher.empty()) {
        std::cerr << "vl2build: --slurm and --launcher do not go together\n";
        return 2;
    }
    Tools tools = findTools(launcher);
    if (slurm) {
        // clusterSelf names this program in its own folder; the --slurm help requires programs to
        // be on a file system the nodes share.
        tools.clusterSelf = ownFolder() + "/vl2build";
    }
    // --commands prints and stops before any build folder or file is written.
    if (listCommands) {
        for (const Export& e : p.exports) std::cout << exportCommand(e, tools) << "\n";
        return 0;
    }

    const fs::path build = fs::path(m.root) / m.buildDir;
    for (const char* sub : {"logs", "deps", "report/pictures"}) fs::create_directories(build / sub, ec);
    const std::string ninjaFileRel = m.buildDir + "/build.ninja";
    // An unchanged plan leaves build.ninja untouched, time stamp included.
    if (!writeIfChanged(fs::path(m.root) / ninjaFileRel, ninjaFile(m, p, tools), &error)) {
        std::cerr << "vl2build: " << error << "\n";
        return 1;
    }
    if (planOnly) {
        std::cout << "vl2build: " << p.exports.size() << " exports planned in " << (build / "build.ninja").string()
                  << "\n";
        return 0;
    }
    // Clears staging folders left by an earlier interrupted run before ninja starts.
    removeStaleStaging(m, p);
    if (slurm) {
        ClusterInfo cluster;
        if (!checkCluster(partition, &cluster, &error)) {
            std::cerr << "vl2build: " << error << "\n";
            return 1;
        }
        // With neither -j nor --max-jobs, the partition's CPU count sets the limit, and --max-jobs
        // wins over -j. For example, 64 CPUs and no flags run 64 exports at once, while -j 8 alone
        // keeps 8.
        if (maxJobs == 0 && jobs == 0) maxJobs = cluster.cpus;
        if (maxJobs > 0) jobs = maxJobs;
    }

    RunOptions ro;
    ro.ninja = ninja;
    ro.jobs = jobs;
    ro.ninjaFile = ninjaFileRel;
    // The status line is shown only when it is not suppressed and stdout is a terminal.
    ro.interactive = !quiet && ::isatty(1);
    relaySignalsToChild();
    RunResult r = runNinja(m, p, ro);
    // Whatever an export killed mid-way left beside its output.
    removeStaleStaging(m, p);
    if (!r.started || !r.error.empty()) {
        std::cerr << "vl2build: " << (r.error.empty() ? "ninja did not run" : r.error) << "\n";
        // If ninja started but reported an error, the reports are still gathered, and the run
        // later exits 1.
        if (!r.started) return 1;
    }

    BuildReport rep = gatherReport(m, p, tools, r);
    rep.modelViewer = installModelViewer(m);
    // A report that cannot be written is mentioned but does not change the exit status.
    for (auto [name, text] : {std::pair{"report.json", jsonReport(rep)}, {"junit.xml", junitReport(rep)},
                              {"index.html", htmlReport(rep)}})
        if (!writeIfChanged(build / "report" / name, text, &error)) std::cerr << "vl2build: " << error << "\n";

    // Each failed export is printed with its log path and its first error line, if any.
    for (const AssetReport& a : rep.assets)
        if (a.status == Status::Failed)
            std::cout << "FAILED " << a.exp.scene << " -> " << a.exp.output << " (log: " << a.exp.log << ")\n"
                      << (a.errors.empty() ? "" : "  " + a.errors.front() + "\n");
    if (r.nothingToDo)
        std::cout << "vl2build: nothing to do: all " << p.exports.size() << " exports are up to date\n";
    else
        std::cout << "vl2build: " << summaryLine(rep) << (r.interrupted ? " (interrupted)" : "") << "\n";
    std::cout << "vl2build: report: " << (build / "report" / "index.html").string() << "\n";
    // Any failed or unbuilt asset, an interrupt, or a runner error gives exit status 1.
    const bool bad = rep.count(Status::Failed) || rep.count(Status::NotBuilt) || r.interrupted || !r.error.empty();
    return bad ? 1 : 0;
}

}  // namespace vl2build
