/*
 * Drives the headless host from a command line: parseArgs turns the arguments into an ordered list
 * of steps, melFor turns each step into MEL, and run executes them in order, stopping at the first
 * failure. With a depfile, run first redirects every export into a staging folder and starts
 * recording file reads. After the host shuts down, finishRecordedRun publishes the staged outputs
 * and writes a depfile. Its target is the first export's path, and its dependencies are every
 * recorded read except the staged outputs themselves.
 */
#include "batch.h"

#include "depfile.h"

#include "files/ma_reader.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "plugins/registry.h"

#include <platform/platform.h>

#include <dirent.h>

#include <algorithm>

#include <cstdio>
#include <iostream>

namespace vl2batch {

namespace {
// A MEL string literal holding any text intact.
std::string quote(const std::string& s) {
    // Escapes quote and backslash so the literal cannot end early, and escapes newline, tab and
    // carriage return so the MEL stays on one line; for example the text a"b comes back as the
    // literal "a\"b".
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        case '\r': r += "\\r"; break;
        default: r += c;
        }
    }
    return r + "\"";
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first so that the offset s.size() - suffix.size() cannot wrap around for
    // a name shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every module on the plug-in path, as the host's auto-load does.
void autoLoadPlugins() {
    auto& reg = host::plugins::Registry::instance();
    for (const std::string& dir : reg.searchPath()) {
        DIR* d = ::opendir(dir.c_str());
        // A folder that cannot be opened is skipped without a warning.
        if (!d) continue;
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (endsWith(n, ".so")) names.push_back(n);
        }
        ::closedir(d);
        // Loading in sorted name order keeps the load order the same from run to run, whatever
        // order readdir returns the entries in.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            std::string error;
            // A module that fails to load only warns; the run goes on and its exit status is
            // unchanged.
            if (reg.load(dir + "/" + n, &error).error())
                host::mel::interpreter().warning("Plug-in " + n + " was not loaded: " + error);
        }
    }
}
// Publishes the staged outputs and writes the depfile of what was read.
bool finishRecordedRun(const std::string& depfile, const std::string& target, Staging& staging) {
    std::vector<std::string> deps;
    // Reads inside a staging folder are the run's own outputs, so they are left out of the
    // dependencies.
    for (const std::string& p : vl2platform::recordedReads())
        if (!staging.holds(p)) deps.push_back(p);
    std::vector<std::string> written, unchanged;
    std::string text, error;
    // Publishing runs first, so a failure building or writing the depfile comes after the outputs
    // are already in place; error holds the message of whichever call failed.
    if (!staging.publish(&written, &unchanged, &error) || !depfileText(target, deps, &text, &error) ||
        !writeFileWhole(depfile, text, &error)) {
        std::cerr << "vl2batch: " << error << "\n";
        return false;
    }
    for (const std::string& w : written) std::cout << "vl2batch: wrote " << w << "\n";
    for (const std::string& u : unchanged) std::cout << "vl2batch: " << u << " unchanged\n";
    return true;
}
}  // namespace

std::string usage() {
    return R"(vl2batch: the headless host. Runs MEL, opens and saves scenes, and exports
or imports through the plug-ins' file translators.

Usage: vl2batch [options] [scene.ma]

Steps run in the order given; the first failing step stops the run and the
exit status is 1 (2 for a misused command line).

  scene.ma               open this scene first (same as -open scene.ma)
  -open FILE             open a scene (file -o)
  -command "MEL"         run MEL text (may repeat)
  -file SCRIPT.mel       source a MEL script (may repeat)
  -plugin NAME           load a plug-in by name or path (may repeat)
  -noautoload            do not load every plug-in found on MAYA_PLUG_IN_PATH
  -strict                a scene file with any statement that fails to read
                         fails its -open/-import step (by default the error
                         is reported and the rest of the scene still loads)
  -export TYPE           export the scene with the file translator TYPE ...
     -o PATH             ... to this file (required)
     -options "k=v;..."  ... with these translator options
     -selected           ... exporting only the selection (file -es)
  -import FILE           import a file; -type TYPE and -options as above
  -save FILE.ma          save the scene as Maya ASCII
  -depfile FILE          record every file the run reads (scenes, scripts,
                         textures, plug-ins ...) as a depfile for the first
                         export's output; exports are then written under a
                         temporary name and moved into place only when
                         complete and different from the file already there
  -h, --help             this text

Environment:
  MAYA_PLUG_IN_PATH      folders of plug-in modules (':'-separated; default:
                         the build's plug-ins folder)
  MAYA_SCRIPT_PATH       folders of MEL scripts (default: game_scripts/)
  VL2_Root, VL2_ROOT     the game's data folder (shader scripts, model lists)

Examples:
  vl2batch -command 'polyCube -n box; print(`xform -q -ws -t box`)'
  vl2batch ship.ma -export vlm -options "exportType=1" -o ship.vlm
  vl2batch level.ma -export level -o MyLevel        (writes MyLevel.level)
  vl2batch -file build_scene.mel -save scene.ma
  vl2batch level.ma -command 'viewSnapshot -camera top -width 800 -height 600 "level.png"'
)";
}

bool parseArgs(const std::vector<std::string>& args, Options& out, std::string* error) {
    // Returns the argument after i and advances i past it; when i is the last argument it sets
    // *error, naming the option, and returns null.
    auto need = [&](size_t& i, const char* what) -> const std::string* {
        if (i + 1 >= args.size()) {
            *error = std::string(args[i]) + " needs " + what;
            return nullptr;
        }
        return &args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string* v = nullptr;
        // Help only sets a flag; parsing still goes on, so a later bad option still fails.
        if (a == "-h" || a == "--help" || a == "-help") {
            out.help = true;
        } else if (a == "-command" || a == "-c") {
            if (!(v = need(i, "MEL text"))) return false;
            // The braces fill kind, text, type, options and selected, in the order Step declares
            // them.
            out.steps.push_back({Step::Command, *v, "", "", false});
        } else if (a == "-file") {
            if (!(v = need(i, "a script file"))) return false;
            out.steps.push_back({Step::Script, *v, "", "", false});
        } else if (a == "-open") {
            if (!(v = need(i, "a scene file"))) return false;
            out.steps.push_back({Step::Open, *v, "", "", false});
        } else if (a == "-plugin") {
            if (!(v = need(i, "a plug-in name"))) return false;
            out.steps.push_back({Step::LoadPlugin, *v, "", "", false});
        } else if (a == "-depfile") {
            if (!(v = need(i, "a file"))) return false;
            out.depfile = *v;
        } else if (a == "-noautoload") {
            out.autoLoad = false;
        } else if (a == "-strict") {
            out.strict = true;
        } else if (a == "-export") {
            if (!(v = need(i, "a file type"))) return false;
            // The file type goes into type; text stays empty until a following -o sets the path.
            out.steps.push_back({Step::Export, "", *v, "", false});
        } else if (a == "-import") {
            if (!(v = need(i, "a file"))) return false;
            out.steps.push_back({Step::Import, *v, "", "", false});
        } else if (a == "-save") {
            if (!(v = need(i, "a file"))) return false;
            out.steps.push_back({Step::Save, *v, "mayaAscii", "", false});
        } else if (a == "-o" || a == "-options" || a == "-type" || a == "-selected") {
            Step* lastIo = nullptr;
            for (auto it = out.steps.rbegin(); it != out.steps.rend(); ++it)
                if (it->kind == Step::Export || it->kind == Step::Import) {
                    lastIo = &*it;
                    break;
                }
            if (!lastIo) {
                *error = a + " belongs to -export or -import";
                return false;
            }
            // -selected takes no value, so it must skip need() and leave the next argument alone.
            if (a == "-selected") {
                lastIo->selected = true;
                continue;
            }
            if (!(v = need(i, "a value"))) return false;
            if (a == "-o") {
                // An import's file is its own -import argument, so only an export accepts -o.
                if (lastIo->kind != Step::Export) {
                    *error = "-o belongs to -export";
                    return false;
                }
                lastIo->text = *v;
            } else if (a == "-options") {
                lastIo->options = *v;
            } else {
                lastIo->type = *v;
            }
        } else if (!a.empty() && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else {
            // A bare argument opens a scene and may appear anywhere among the steps.
            out.steps.push_back({Step::Open, a, "", "", false});
        }
    }
    bool anyExport = false;
    for (const Step& s : out.steps) {
        // Checked after the loop because -o may come several arguments after its -export.
        if (s.kind == Step::Export && s.text.empty()) {
            *error = "-export " + s.type + " needs -o PATH";
            return false;
        }
        anyExport = anyExport || s.kind == Step::Export;
    }
    // The depfile names the first export's output as its target, so without an export there is
    // nothing to write it for.
    if (!out.depfile.empty() && !anyExport) {
        *error = "-depfile needs an -export to record the reads of";
        return false;
    }
    return true;
}

std::string melFor(const Step& s) {
    switch (s.kind) {
    case Step::Command: return s.text;
    // run() calls sourceFile for Script steps instead of executing this text.
    case Step::Script: return "source " + quote(s.text) + ";";
    case Step::Open: return "file -f -o " + quote(s.text) + ";";
    case Step::LoadPlugin: return "loadPlugin " + quote(s.text) + ";";
    case Step::Import: {
        std::string m = "file -i";
        if (!s.type.empty()) m += " -type " + quote(s.type);
        if (!s.options.empty()) m += " -options " + quote(s.options);
        return m + " " + quote(s.text) + ";";
    }
    case Step::Export: {
        std::string m = "file -f -type " + quote(s.type);
        if (!s.options.empty()) m += " -options " + quote(s.options);
        // -es exports only the selection and -ea everything; type vlm, options exportType=1 and
        // path ship.vlm give file -f -type "vlm" -options "exportType=1" -ea "ship.vlm";
        return m + (s.selected ? " -es " : " -ea ") + quote(s.text) + ";";
    }
    // Renames the scene first so the save goes to the new path, then saves it as Maya ASCII
    // whatever the scene's own type.
    case Step::Save: return "file -rename " + quote(s.text) + "; file -f -save -type \"mayaAscii\";";
    }
    return "";
}

int run(const Options& options) {
    // A copy, because staging rewrites each export's path in it.
    Options o = options;
    Staging staging;
    std::string target, error;
    if (!o.depfile.empty()) {
        // Recording starts before the host is initialized, so the plug-ins auto-loaded below are
        // recorded too.
        vl2platform::startRecordingReads();
        for (Step& s : o.steps) {
            if (s.kind != Step::Export) continue;
            // Only the first export's requested path becomes the depfile target, e.g.
            // out/ship.vlm; that step then writes to out/.ship.vlm.vl2stage<pid>/ship.vlm instead.
            if (target.empty()) target = s.text;
            s.text = staging.stage(s.text, &error);
            // A staging failure returns before the host starts, so no step runs.
            if (s.text.empty()) {
                std::cerr << "vl2batch: " << error << "\n";
                return 1;
            }
        }
    }
    host::initialize();
    if (o.autoLoad) autoLoadPlugins();
    host::files::setStrictReads(o.strict);
    int status = 0;
    for (const Step& s : o.steps) {
        std::string mel = melFor(s);
        // Scripts go straight to sourceFile with their path; every other kind runs melFor's text.
        host::mel::ExecResult r = s.kind == Step::Script
                                      ? host::mel::interpreter().sourceFile(s.text, true)
                                      : host::mel::interpreter().execute(mel, std::string(), true);
        std::fflush(stdout);
        // The first failing step sets status 1, and no later step runs.
        if (!r.ok) {
            status = 1;
            break;
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Shutdown comes before publishing, and publishing and the depfile happen only when every step
    // succeeded.
    host::shutdown();
    if (status == 0 && !o.depfile.empty() && !finishRecordedRun(o.depfile, target, staging)) status = 1;
    return status;
}

}  // namespace vl2batch
