// The file command: opening, importing, saving and exporting scenes, through
// the registered file translators.
#include "files/ma_reader.h"
#include "files/ma_writer.h"
#include "mel/command.h"
#include "mel/interpreter.h"
#include "plugins/host_commands.h"
#include "plugins/registry.h"
#include "scene/commands/file_records.h"
#include "scene/core/scene.h"

#include <maya/MFileObject.h>
#include <maya/MPxFileTranslator.h>

#include <platform/platform.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <map>

namespace host::files {

using host::mel::ArgParser;
using host::mel::ArgType;
using host::mel::CommandContext;
using host::mel::CommandError;
using host::mel::Value;
using host::plugins::Registry;
using host::plugins::TranslatorEntry;

namespace {

// One process-wide record of the open scene's file data. It is replaced whole by clearFileState on
// -new and -open.
struct FileState {
    std::string sceneName;  // the current scene's file, "" for untitled
    // The default makes a named save of a new scene write ASCII.
    std::string sceneType = "mayaAscii";
    // A std::map keeps keywords sorted, so saves and queries list them in key order.
    std::map<std::string, std::string> fileInfo;
    std::vector<std::vector<std::string>> requires;  // words after "requires", as given
    std::vector<MaReference> references;   // file -r statements: recorded, not loaded
    std::string version;  // of the host that wrote the opened scene ("requires maya")
    // A read that failed outright counts one more than its statement errors.
    int readErrors = 0;   // statements of the last file read that failed
};

FileState& state() {
    // Created on first use and kept for the process's lifetime.
    static FileState s;
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string extensionOf(const std::string& path) {
    // The dot must come after the last slash. "dir.v2/scene" gives "", and "a/b.MA" gives "ma".
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower(path.substr(dot + 1));
}

// Restores the access mode however the translator call ends.
struct AccessModeScope {
    // The mode is reset to 0 on destruction, including when the translator call throws.
    explicit AccessModeScope(int mode) { host::plugins::setCurrentAccessMode(mode); }
    ~AccessModeScope() { host::plugins::setCurrentAccessMode(0); }
};

TranslatorEntry* translatorNamed(const std::string& type) {
    // An unknown type and a translator that cannot be created are reported as separate errors.
    TranslatorEntry* t = Registry::instance().translator(type);
    if (!t) throw CommandError("Invalid file type specified: " + type);
    if (!t->get()) throw CommandError("The translator '" + type + "' could not be created.");
    return t;
}

// The translator claiming a file opened without -type: its own magic test
// first, then its extension.
TranslatorEntry* identify(const std::string& path) {
    std::string resolved = vl2platform::resolvePath(path);
    // Up to the first 2048 bytes are passed to each translator's test. A file that cannot be
    // opened gives a count of 0.
    char buffer[2048];
    size_t n = 0;
    if (std::FILE* f = std::fopen(resolved.c_str(), "rb")) {
        n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
    }
    MFileObject file;
    file.setRawFullName(MString(path));
    TranslatorEntry* byExtension = nullptr;
    for (TranslatorEntry* t : Registry::instance().translators()) {
        MPxFileTranslator* tr = t->get();
        if (!tr || !tr->haveReadMethod()) continue;
        auto kind = tr->identifyFile(file, buffer, static_cast<short>(n));
        // The first translator that claims the file wins at once. Otherwise it is the first "could
        // be" whose default extension matches case-insensitively. Translators without a read
        // method are skipped.
        if (kind == MPxFileTranslator::kIsMyFileType) return t;
        if (!byExtension && kind == MPxFileTranslator::kCouldBeMyFileType &&
            lower(tr->defaultExtension().str()) == extensionOf(path))
            byExtension = t;
    }
    return byExtension;
}

void readAscii(const std::string& path) {
    std::string resolved = vl2platform::resolvePath(path);
    if (!vl2platform::fileExists(resolved)) throw CommandError("File not found: " + path);
    MaReadResult r = readMayaAsciiFile(resolved);
    // readErrors is set before any throw, so file -q -er reports it even after a failed read.
    state().readErrors = r.ok ? r.errors : r.errors + 1;
    if (!r.ok) {
        host::mel::interpreter().error(r.error);
        throw CommandError("Error reading file. " + path);
    }
    // With strict reading on, any statement error fails the command, even though the read itself
    // returned ok.
    if (r.errors > 0 && strictReads())
        throw CommandError("Error reading file (" + std::to_string(r.errors) + (r.errors == 1 ? " error" : " errors") +
                           "; strict reading is on). " + path);
}

void writeAscii(const std::string& path, bool selectionOnly) {
    FileState& st = state();
    MaWriteOptions o;
    o.selectionOnly = selectionOnly;
    // Saves carry the recorded requires, fileInfo pairs in key order, references and
    // reference-depth statements. The version is overridden only when an opened scene supplied
    // one.
    o.requires = st.requires;
    for (const auto& kv : st.fileInfo) o.fileInfo.push_back(kv);
    o.references = st.references;
    o.referenceDepth = host::scene::records::referenceDepthStatements();
    if (!st.version.empty()) o.version = st.version;
    std::string err;
    if (!writeMayaAsciiFile(path, o, &err)) throw CommandError(err);
}

void clearFileState() {
    // The workspace is not part of the file state and survives -new and -open.
    state() = FileState();
    host::scene::records::clearAll();
}

void runReader(TranslatorEntry* t, const std::string& path, const std::string& options, int mode) {
    MPxFileTranslator* tr = t->get();
    // Read capability is checked before the file's existence, so a write-only type fails even when
    // the file is missing.
    if (!tr->haveReadMethod()) throw CommandError("The file type '" + t->name + "' cannot be read.");
    if (!vl2platform::fileExists(vl2platform::resolvePath(path))) throw CommandError("File not found: " + path);
    MFileObject file;
    file.setRawFullName(MString(path));
    AccessModeScope scope(mode);
    MStatus st = tr->reader(file, MString(options), static_cast<MPxFileTranslator::FileAccessMode>(mode));
    if (st.error()) throw CommandError("Error reading file. " + path);
}

void runWriter(TranslatorEntry* t, const std::string& path, const std::string& options, int mode) {
    MPxFileTranslator* tr = t->get();
    if (!tr->haveWriteMethod()) throw CommandError("The file type '" + t->name + "' cannot be written.");
    MFileObject file;
    file.setRawFullName(MString(path));
    AccessModeScope scope(mode);
    MStatus st = tr->writer(file, MString(options), static_cast<MPxFileTranslator::FileAccessMode>(mode));
    if (st.error()) throw CommandError("Error writing file. " + path);
}


// The project folder the host resolves relative file names against, and its
// file rules ("images", "sourceImages" ...), as `workspace` reports them.
struct Workspace {
    // Kept with a trailing '/'.
    std::string root;  // with a trailing '/'
    std::vector<std::pair<std::string, std::string>> renderTypes = {
        {"images", "images"}, {"sourceImages", "sourceimages"}, {"textures", "textures"}};
};

Workspace& workspace() {
    static Workspace w;
    if (w.root.empty()) {
        char buf[4096];
        // On first use the root is the current directory; if getcwd fails it becomes ".", then
        // "./".
        w.root = ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
        if (w.root.back() != '/') w.root += '/';
    }
    return w;
}

Value workspaceCommand(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("workspace")
                                        .queryFlag("q", "query")
                                        .flag("rd", "rootDirectory")
                                        .flag("rtl", "renderTypeList")
                                        .flag("fn", "fullName")
                                        .flag("o", "openWorkspace")
                                        .flag("rt", "renderType", {ArgType::String, ArgType::String}, true, true)
                                        .objects(0, 1);
    auto a = parser.parse(ctx);
    Workspace& w = workspace();
    if (a.isQuery()) {
        if (a.isSet("rd")) return Value(w.root);
        // -fullName drops the trailing slash: "/work/proj/" gives "/work/proj", while a lone "/"
        // stays as it is.
        if (a.isSet("fn")) return Value(w.root.size() > 1 ? w.root.substr(0, w.root.size() - 1) : w.root);
        if (a.isSet("rtl")) {
            std::vector<std::string> names;
            for (const auto& rt : w.renderTypes) names.push_back(rt.first);
            return Value(names);
        }
        // An unknown render type queries as an empty string.
        if (a.isSet("rt")) {
            std::string key = a.flagString("rt");
            for (const auto& rt : w.renderTypes)
                if (rt.first == key) return Value(rt.second);
            return Value(std::string());
        }
        // Query flags are tried in the order rd, fn, rtl, rt, and the first one set answers.
        throw CommandError("workspace: no query flag given");
    }
    if (a.isSet("rt")) {
        // Each -rt use updates the value of a matching key or appends a new pair. "-rt images
        // renders" changes images, while "-rt depth depth" is added at the end.
        for (std::size_t u = 0; u < a.useCount("rt"); ++u) {
            std::string key = a.flagString("rt", 0, u), value = a.flagString("rt", 1, u);
            bool found = false;
            for (auto& rt : w.renderTypes)
                if (rt.first == key) {
                    rt.second = value;
                    found = true;
                }
            if (!found) w.renderTypes.emplace_back(key, value);
        }
    }
    if (a.isSet("o")) {
        if (a.objects().empty()) throw CommandError("workspace: -openWorkspace needs a folder");
        std::string dir = vl2platform::toNativeSeparators(a.objects()[0].asString());
        // The folder must exist after resolving; the stored root is the resolved path plus '/'.
        if (!vl2platform::fileExists(vl2platform::resolvePath(dir)))
            throw CommandError("workspace: the folder '" + dir + "' does not exist");
        w.root = vl2platform::resolvePath(dir);
        if (w.root.empty() || w.root.back() != '/') w.root += '/';
        return Value(w.root);
    }
    // Without an action flag the command returns an empty value rather than an error.
    return Value();
}

// Relative names are taken against the workspace root, as the host does.
std::string absolutePath(const std::string& path) {
    // Only names starting with '/' count as absolute. With root "/work/proj/", "scenes/a.ma"
    // becomes "/work/proj/scenes/a.ma". An empty name stays empty, so a bare -s can fall back to
    // the scene name.
    if (path.empty() || path[0] == '/') return path;
    return workspace().root + path;
}

bool isAsciiType(const std::string& type) { return type == "mayaAscii"; }

Value fileCommand(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("file")
                                        .queryFlag("q", "query")
                                        .flag("f", "force")
                                        .flag("o", "open")
                                        .flag("i", "import")
                                        .flag("s", "save")
                                        .flag("ea", "exportAll")
                                        .flag("es", "exportSelected")
                                        .flag("new", "newFile")
                                        .flag("rn", "rename", {ArgType::String})
                                        .flag("typ", "type", {ArgType::String}, false, true)
                                        .flag("op", "options", {ArgType::String})
                                        .flag("sn", "sceneName")
                                        .flag("pr", "preserveReferences")
                                        .flag("iv", "ignoreVersion")
                                        .flag("pmt", "prompt", {ArgType::Bool})
                                        .flag("l", "list")
                                        .flag("r", "reference")
                                        .flag("rdi", "referenceDepthInfo", {ArgType::Int})
                                        .flag("ns", "namespace", {ArgType::String})
                                        .flag("rfn", "referenceNode", {ArgType::String})
                                        .flag("dr", "deferReference", {ArgType::Bool})
                                        .flag("shd", "sharedNodes", {ArgType::String}, true)
                                        .flag("gl", "groupLocator")
                                        .flag("er", "errorStatus")
                                        .objects(0, 1);
    auto a = parser.parse(ctx);
    FileState& st = state();
    std::string path = a.objects().empty() ? std::string() : a.objects()[0].asString();
    // In query mode -typ is a query flag, so no type is taken from it.
    std::string type = a.isSet("typ") && !a.isQuery() ? a.flagString("typ") : std::string();
    std::string options = a.flagStringOr("op", std::string());

    // Query flags are tried in the order r, sn, er, typ, l.
    if (a.isQuery()) {
        if (a.isSet("r")) {
            std::vector<std::string> paths;
            for (const MaReference& r : st.references) paths.push_back(r.path);
            return Value(paths);
        }
        if (a.isSet("sn")) return Value(st.sceneName);
        // How many statements of the last read failed (0: none, so it reads
        // as the host's true/false too).
        if (a.isSet("er")) return Value(st.readErrors);
        if (a.isSet("typ")) return Value(std::vector<std::string>{st.sceneType});
        // The list holds only the scene's own file, or nothing when the scene is untitled.
        if (a.isSet("l")) return Value(st.sceneName.empty() ? std::vector<std::string>{} : std::vector<std::string>{st.sceneName});
        throw CommandError("file: no query flag given");
    }
    // -new is checked before any other action, so other action flags in the same call are ignored.
    if (a.isSet("new")) {
        host::scene::scene().newScene();
        clearFileState();
        return Value(std::string());
    }
    // References of scene files are recorded (and saved again) but not
    // loaded: the referenced files are not part of what this host reads.
    if (a.isSet("rdi")) {
        // The statement is rebuilt as text and stored so writeAscii can write it back. -rdi 1 -ns
        // "a" on x.ma gives file -rdi 1 -ns "a" "x.ma", with each argument passed through
        // melQuote.
        std::string s = "file -rdi " + std::to_string(a.flagInt("rdi"));
        if (a.isSet("ns")) s += " -ns " + melQuote(a.flagString("ns"));
        if (a.isSet("dr")) s += std::string(" -dr ") + (a.flagBool("dr") ? "1" : "0");
        if (a.isSet("rfn")) s += " -rfn " + melQuote(a.flagString("rfn"));
        if (a.isSet("op")) s += " -op " + melQuote(options);
        if (!type.empty()) s += " -typ " + melQuote(type);
        if (!path.empty()) s += " " + melQuote(path);
        host::scene::records::referenceDepthStatements().push_back(s);
        return Value(std::string());
    }
    if (a.isSet("r")) {
        if (path.empty()) throw CommandError("file: a file name is required");
        MaReference r;
        r.path = path;
        r.ns = a.flagStringOr("ns", "");
        r.referenceNode = a.flagStringOr("rfn", "");
        r.type = type;
        r.options = options;
        r.deferred = a.isSet("dr") && a.flagBool("dr");
        st.references.push_back(r);
        // The reference path is stored and returned as given, since -r and -rename are handled
        // before relative paths are resolved.
        host::scene::records::unloadedReferences() = true;
        ctx.warning("The reference '" + path + "' is recorded but not loaded.");
        return Value(path);
    }
    if (a.isSet("rn")) {
        // The new name gets native separators but no workspace root.
        st.sceneName = vl2platform::toNativeSeparators(a.flagString("rn"));
        return Value(st.sceneName);
    }
    // From here on, relative names resolve under the workspace root.
    path = absolutePath(vl2platform::toNativeSeparators(path));

    if (a.isSet("o") || a.isSet("i")) {
        if (path.empty()) throw CommandError("file: a file name is required");
        const bool open = a.isSet("o");
        const int mode = open ? MPxFileTranslator::kOpenAccessMode : MPxFileTranslator::kImportAccessMode;
        TranslatorEntry* t = nullptr;
        // An explicit mayaAscii type means no translator and the built-in ASCII reader; an empty
        // type asks identify.
        if (!type.empty() && !isAsciiType(type)) t = translatorNamed(type);
        if (type.empty()) t = identify(path);
        // Opening clears the scene and file state before reading. A failed open therefore leaves a
        // new untitled scene, because sceneName is set only after success.
        if (open) {
            host::scene::scene().newScene();
            clearFileState();
        }
        if (t) {
            runReader(t, path, options, mode);
            // Only a translator open changes sceneType; an ASCII open keeps the cleared default,
            // mayaAscii.
            if (open) st.sceneType = t->name;
        } else if (type.empty() && extensionOf(path) != "ma") {
            throw CommandError("Unrecognized file type for '" + path + "'.");
        } else {
            readAscii(path);
        }
        if (open) st.sceneName = path;
        return Value(path);
    }

    if (a.isSet("ea") || a.isSet("es") || a.isSet("s")) {
        const bool save = a.isSet("s");
        // A save without a name reuses the scene's file, and an untitled scene fails on the next
        // line.
        if (save && path.empty()) path = st.sceneName;
        if (path.empty()) throw CommandError("file: a file name is required");
        // A save keeps the scene's own type; exports default to mayaAscii.
        if (type.empty()) type = save ? st.sceneType : "mayaAscii";
        if (isAsciiType(type)) {
            // Only -exportSelected limits the write to the selection; -exportAll and -save write
            // everything.
            writeAscii(path, a.isSet("es"));
            if (save) {
                st.sceneName = path;
                st.sceneType = type;
            }
            return Value(path);
        }
        // -save wins over -exportSelected, which wins over -exportAll.
        const int mode = save ? MPxFileTranslator::kSaveAccessMode
                              : a.isSet("es") ? MPxFileTranslator::kExportActiveAccessMode
                                              : MPxFileTranslator::kExportAccessMode;
        runWriter(translatorNamed(type), path, options, mode);
        // Exports leave the scene's name and type unchanged.
        if (save) {
            st.sceneName = path;
            st.sceneType = type;
        }
        return Value(path);
    }
    throw CommandError("file: no action given (use -o, -i, -s, -ea, -es, -new or -rename)");
}

Value requiresCommand(CommandContext& ctx) {
    // "requires maya "5.0";" and plug-in requirements: recorded, not enforced.
    static const ArgParser parser = ArgParser("requires").flag("nodeType", "nodeType", {ArgType::String}, true)
                                        .flag("dataType", "dataType", {ArgType::String}, true).objects(0);
    auto a = parser.parse(ctx);
    // Words are put in a fixed order: nodeType pairs, then dataType pairs, then objects. The
    // duplicate test therefore does not depend on the order of flags in the command.
    std::vector<std::string> words;
    for (std::size_t u = 0; u < a.useCount("nodeType"); ++u) {
        words.push_back("-nodeType");
        words.push_back(a.flagString("nodeType", 0, u));
    }
    for (std::size_t u = 0; u < a.useCount("dataType"); ++u) {
        words.push_back("-dataType");
        words.push_back(a.flagString("dataType", 0, u));
    }
    for (const Value& v : a.objects()) words.push_back(v.asString());
    // The host itself is written as the first requirement of every save,
    // with the version the scene came with.
    if (!a.objects().empty() && a.objects()[0].asString() == "maya") {
        if (a.objects().size() > 1) state().version = a.objects()[1].asString();
        return Value();
    }
    // An exact duplicate requirement is dropped, keeping the first one's place.
    for (const auto& r : state().requires)
        if (r == words) return Value();
    state().requires.push_back(words);
    return Value();
}

Value fileInfoCommand(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("fileInfo").queryFlag("q", "query").flag("rm", "remove", {ArgType::String}).objects(0, 2);
    auto a = parser.parse(ctx);
    auto& info = state().fileInfo;
    if (a.isSet("rm")) {
        // -remove is handled before query. Removing a missing keyword does nothing.
        info.erase(a.flagString("rm"));
        return Value();
    }
    if (a.isQuery()) {
        std::vector<std::string> r;
        // Without a keyword the query returns a flat list of key, value pairs in key order. With a
        // keyword it returns that value, or an empty list.
        if (a.objects().empty()) {
            for (const auto& kv : info) {
                r.push_back(kv.first);
                r.push_back(kv.second);
            }
        } else {
            auto it = info.find(a.objects()[0].asString());
            if (it != info.end()) r.push_back(it->second);
        }
        return Value(r);
    }
    if (a.objects().size() != 2) throw CommandError("fileInfo: a keyword and a value are required");
    // Setting a keyword that already exists overwrites its value.
    info[a.objects()[0].asString()] = a.objects()[1].asString();
    return Value();
}

}  // namespace

// These four commands share the FileState and Workspace statics above.
void registerFileCommands(host::mel::Interpreter& interp) {
    interp.registerCommand("file", fileCommand);
    interp.registerCommand("requires", requiresCommand);
    interp.registerCommand("fileInfo", fileInfoCommand);
    interp.registerCommand("workspace", workspaceCommand);
}

}  // namespace host::files
