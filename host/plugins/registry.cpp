/*
 * Loads shared-object plug-ins with dlopen and calls their initializePlugin entry with an MObject
 * that wraps the module's Plugin record; the translators, MEL commands and shape UI creators the
 * module registers land in the Registry's tables and are tagged with its name. Unloading calls
 * uninitializePlugin, then removes whatever is still tagged with the module and deletes nodes of
 * its types before dlclose. Each plug-in command becomes an interpreter closure that creates a
 * fresh MPxCommand per call and runs doIt. Undoable ones, like host edits wrapped in HostEdit, go
 * onto one process-wide undo queue, and undoLast/redoLast move commands between it and the redo
 * queue. Recording needs both the undo switch on and no UndoRecordingOff guard alive.
 */
#include <platform/platform.h>
#include "plugins/registry.h"

#include "mel/interpreter.h"
#include "plugins/command_result.h"
#include "plugins/plugin_object.h"
#include "scene/core/scene.h"

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace host::plugins {

namespace {
// Starts at 0; only setCurrentAccessMode changes it.
int gAccessMode = 0;

// True only when stat succeeds and the path is a regular file, so a directory with a plug-in's
// name is never picked.
bool isFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The plug-in's key in plugins_: folder and one trailing ".so" are stripped, so
// "/opt/p/ModelExporter.so", "ModelExporter.so" and "ModelExporter" all give "ModelExporter". A
// bare ".so" is only 3 characters and is kept as it is.
std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    std::string n = slash == std::string::npos ? path : path.substr(slash + 1);
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) n.resize(n.size() - 3);
    return n;
}

using EntryFn = MStatus (*)(MObject);

// Words of a MEL call as a plug-in command sees them.
MArgList toArgList(const std::vector<host::mel::Value>& args) {
    // An array value becomes one array word holding each element as a string; any other value
    // becomes a text word through asString.
    MArgList list;
    for (const auto& v : args) {
        MArgList::Word w;
        if (v.isArray()) {
            w.isArray = true;
            for (const std::string& s : v.asStringArray()) w.elements.append(MString(s));
        } else {
            w.text = MString(v.asString());
        }
        list.addWord(std::move(w));
    }
    return list;
}

// Plug-in commands kept for undo, newest last.
std::vector<std::unique_ptr<MPxCommand>>& undoQueue() {
    // Function-local statics are built on first use. The queue owns its commands, so clearing it
    // destroys them.
    static std::vector<std::unique_ptr<MPxCommand>> q;
    return q;
}
std::vector<std::unique_ptr<MPxCommand>>& redoQueue() {
    static std::vector<std::unique_ptr<MPxCommand>> q;
    return q;
}
// Nesting depth of live UndoRecordingOff guards; recording resumes only when every guard is gone.
int gUndoRecordingOff = 0;
bool gUndoEnabled = true;
}  // namespace

UndoRecordingOff::UndoRecordingOff() { ++gUndoRecordingOff; }
UndoRecordingOff::~UndoRecordingOff() { --gUndoRecordingOff; }
bool undoRecording() { return gUndoEnabled && gUndoRecordingOff == 0; }

void flushUndoQueue() {
    undoQueue().clear();
    redoQueue().clear();
}

bool undoEnabled() { return gUndoEnabled; }

// Turning undo on never flushes. Turning it off without flush keeps the queued commands, so undo
// and redo still work on them.
void setUndoEnabled(bool on, bool flush) {
    gUndoEnabled = on;
    if (!on && flush) flushUndoQueue();
}

int currentAccessMode() { return gAccessMode; }
void setCurrentAccessMode(int mode) { gAccessMode = mode; }

// One shared result for all plug-in commands; the command closure clears it before and after each
// doIt.
CommandResult& currentCommandResult() {
    static CommandResult r;
    return r;
}

// Created lazily and then kept for the entry's lifetime. With no creator this returns null on
// every call.
MPxFileTranslator* TranslatorEntry::get() {
    if (!instance && creator) instance.reset(static_cast<MPxFileTranslator*>(creator()));
    return instance.get();
}

Registry& Registry::instance() {
    static Registry r;
    return r;
}

// Splits on ':' and skips empty segments: "a::b:" gives {"a", "b"}. The ':' appended to path
// flushes the last segment.
std::vector<std::string> Registry::searchPath() const {
    std::vector<std::string> dirs;
    const char* env = std::getenv("MAYA_PLUG_IN_PATH");
    std::string path = env && *env ? env : "";
#ifdef VL2_DEFAULT_PLUGIN_DIR
    if (path.empty()) path = VL2_DEFAULT_PLUGIN_DIR;
#endif
    std::string cur;
    for (char c : path + ":") {
        if (c == ':') {
            if (!cur.empty()) dirs.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return dirs;
}

// A name containing '/' is treated as a path: only the path itself and the path plus ".so" are
// tried. A bare name is tried as-is, then with ".so", in each search directory in order, and the
// first regular file wins. Not found gives "".
std::string Registry::locate(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos) {
        if (isFile(nameOrPath)) return nameOrPath;
        if (isFile(nameOrPath + ".so")) return nameOrPath + ".so";
        return "";
    }
    for (const std::string& dir : searchPath()) {
        for (const std::string& candidate : {nameOrPath, nameOrPath + ".so"}) {
            std::string p = dir + "/" + candidate;
            if (isFile(p)) return p;
        }
    }
    return "";
}

// Node types a module registered and did not deregister (no nodes of them exist).
static void dropNodeTypes(Plugin* p) {
    // Plug-in types are those with a creator and this module's name in pluginName.
    auto& sc = host::scene::scene();
    for (host::scene::NodeType* t : sc.types())
        if (t->creator && t->pluginName == p->name) {
            // Nodes still of the type (made by a failed initializePlugin, or
            // left at shutdown) go with it, while the module's code is loaded.
            std::vector<host::scene::NodePtr> doomed;
            for (host::scene::Node* n : sc.nodes())
                if (n->type == t) doomed.push_back(sc.ptr(n));
            for (const auto& n : doomed)
                if (!n->deleted) sc.deleteNode(n.get());
            // The shape UI creator is dropped together with the type, so shapeUiCreator returns
            // null for that id afterwards.
            sc.deregisterPluginType(t->id);
            Registry::instance().setShapeUiCreator(t->id, nullptr);
        }
    // The module's own lists are emptied even for types that were already deregistered.
    p->nodeTypes.clear();
    p->nodeTypeNames.clear();
}

// The name is derived before any file lookup, so a second load of the same module succeeds with no
// disk access and reports the name it is already loaded under.
MStatus Registry::load(const std::string& nameOrPath, std::string* error, std::string* loadedName) {
    std::string name = baseName(nameOrPath);
    if (Plugin* existing = find(name)) {
        if (loadedName) *loadedName = existing->name;
        return MStatus::kSuccess;
    }
    std::string path = locate(nameOrPath);
    if (path.empty()) {
        if (error) *error = "Plug-in, \"" + nameOrPath + "\", was not found on MAYA_PLUG_IN_PATH.";
        return MStatus::kNotFound;
    }
    // RTLD_NOW resolves every undefined symbol here, so a module with a missing dependency fails
    // to load instead of failing at its first call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        if (error) *error = "Unable to dynamically load : " + path + "\n" + (why ? why : "");
        return MStatus::kFailure;
    }
    vl2platform::noteRead(path);
    auto init = reinterpret_cast<EntryFn>(::dlsym(handle, "initializePlugin"));
    auto uninit = reinterpret_cast<EntryFn>(::dlsym(handle, "uninitializePlugin"));
    // Both entries are needed, because every unload path calls uninitializePlugin.
    if (!init || !uninit) {
        ::dlclose(handle);
        if (error) *error = "Unable to load " + path + ": it has no initializePlugin/uninitializePlugin entry.";
        return MStatus::kFailure;
    }
    auto plugin = std::make_unique<Plugin>();
    plugin->name = name;
    plugin->path = path;
    plugin->handle = handle;
    Plugin* p = plugin.get();
    // The record is listed before initializePlugin runs, so the registration calls it makes can
    // find it by name. The unique_ptr keeps p stable while plugins_ grows.
    plugins_.push_back(std::move(plugin));
    MObject obj = makePluginObject(p);
    MStatus st = init(obj);
    if (st.error()) {
        // What it managed to register goes again, as the host unloads a failed plug-in.
        uninit(makePluginObject(p));
        for (const auto& t : p->translators) removeTranslator(t);
        for (const auto& c : p->commands) removeCommand(c);
        dropNodeTypes(p);
        plugins_.erase(std::find_if(plugins_.begin(), plugins_.end(), [p](const auto& q) { return q.get() == p; }));
        ::dlclose(handle);
        if (error) *error = "initializePlugin function failed (" + path + ")";
        return MStatus::kFailure;
    }
    if (loadedName) *loadedName = name;
    return MStatus::kSuccess;
}

// baseName lets callers pass "X.so" or a path as well as "X".
MStatus Registry::unload(const std::string& name, std::string* error, bool force) {
    Plugin* p = find(baseName(name));
    if (!p) {
        if (error) *error = "Plug-in, \"" + name + "\", is not loaded.";
        return MStatus::kNotFound;
    }
    // Nodes of its types run its code: the module stays while any exists.
    for (host::scene::Node* n : host::scene::scene().nodes()) {
        // The first live node of one of the module's types refuses the unload, e.g. "Plug-in \"X\"
        // is still in use ... (\"n1\" is a xNode)".
        if (force || !n->type->creator || n->type->pluginName != p->name) continue;
        if (error)
            *error = "Plug-in \"" + p->name + "\" is still in use: the scene holds nodes of its types (\"" +
                     n->name + "\" is a " + n->type->name + "). Unload failed.";
        return MStatus::kFailure;
    }
    // uninitializePlugin is looked up again. If it is missing, the status is kFailure, but the
    // cleanup below still runs and the module is still unloaded.
    auto uninit = reinterpret_cast<EntryFn>(::dlsym(p->handle, "uninitializePlugin"));
    MStatus st = uninit ? uninit(makePluginObject(p)) : MStatus(MStatus::kFailure);
    // Whatever the module forgot to deregister must not outlive its code.
    for (const auto& t : std::vector<std::string>(p->translators)) removeTranslator(t);
    for (const auto& c : std::vector<std::string>(p->commands)) removeCommand(c);
    dropNodeTypes(p);
    // Every queued command is destroyed here, host edits included. A command object from the
    // module runs its destructor while its code is still mapped.
    undoQueue().clear();
    redoQueue().clear();
    // Saved first: erasing the entry destroys the Plugin that holds the handle.
    void* handle = p->handle;
    plugins_.erase(std::find_if(plugins_.begin(), plugins_.end(), [p](const auto& q) { return q.get() == p; }));
    ::dlclose(handle);
    // The returned status reflects only uninitializePlugin; the module is unloaded even when it
    // failed.
    if (st.error() && error) *error = "uninitializePlugin function failed (" + name + ")";
    return st;
}

// Newest first. force means unload never refuses and always erases the entry, so the loop ends.
void Registry::unloadAll() {
    // At shutdown every module goes; nodes of their types go with them.
    while (!plugins_.empty()) unload(plugins_.back()->name, nullptr, true);
}

Plugin* Registry::find(const std::string& name) {
    for (auto& p : plugins_)
        if (p->name == name) return p.get();
    return nullptr;
}

std::vector<const Plugin*> Registry::plugins() const {
    std::vector<const Plugin*> r;
    for (const auto& p : plugins_) r.push_back(p.get());
    return r;
}

// Rejects an empty name, a missing creator, or a name already registered by any module or
// built-in. A built-in entry carries an empty plugin name, so no Plugin list records it.
MStatus Registry::addTranslator(Plugin* p, TranslatorEntry e) {
    if (e.name.empty() || !e.creator || translator(e.name)) return MStatus::kFailure;
    e.plugin = p ? p->name : "";
    if (p) p->translators.push_back(e.name);
    translators_.push_back(std::make_unique<TranslatorEntry>(std::move(e)));
    return MStatus::kSuccess;
}

MStatus Registry::addBuiltinTranslator(TranslatorEntry e) { return addTranslator(nullptr, std::move(e)); }

// Also takes the name out of the owning module's list. Erasing the entry destroys its translator
// instance.
MStatus Registry::removeTranslator(const std::string& name) {
    auto it = std::find_if(translators_.begin(), translators_.end(), [&](const auto& t) { return t->name == name; });
    if (it == translators_.end()) return MStatus::kFailure;
    if (Plugin* p = find((*it)->plugin)) p->translators.erase(std::remove(p->translators.begin(), p->translators.end(), name), p->translators.end());
    translators_.erase(it);
    return MStatus::kSuccess;
}

TranslatorEntry* Registry::translator(const std::string& name) {
    for (auto& t : translators_)
        if (t->name == name) return t.get();
    return nullptr;
}

std::vector<TranslatorEntry*> Registry::translators() {
    std::vector<TranslatorEntry*> r;
    for (auto& t : translators_) r.push_back(t.get());
    return r;
}

// Any name the interpreter already knows is rejected, host commands included. The closure captures
// creator, syntax and name by value, so it does not depend on the entry stored in commands_.
MStatus Registry::addCommand(Plugin* p, CommandEntry e) {
    auto& interp = host::mel::interpreter();
    if (e.name.empty() || !e.creator || interp.hasCommand(e.name)) return MStatus::kFailure;
    CreatorFn creator = e.creator;
    SyntaxFn syntaxFn = e.syntax;
    std::string name = e.name;
    bool ok = interp.registerCommand(name, [creator, syntaxFn, name](host::mel::CommandContext& ctx) {
        // Each call gets a new command object. If the command is not queued for undo, it is
        // destroyed when the closure returns or throws.
        std::unique_ptr<MPxCommand> cmd(static_cast<MPxCommand*>(creator()));
        if (!cmd) throw host::mel::CommandError("Command '" + name + "' could not be created.");
        if (syntaxFn) cmd->setRegisteredSyntax(syntaxFn());
        cmd->setCommandString(MString(name));
        CommandResult& result = currentCommandResult();
        result.clear();
        MStatus st = cmd->doIt(toArgList(ctx.args()));
        // The result is copied out before clearing, so a nested plug-in command cannot leave its
        // value behind for the next call.
        host::mel::Value value = result.value;
        result.clear();
        if (st.error()) throw host::mel::CommandError(st.errorString().str());
        // Only an undoable command is kept, and only while recording. Any new recorded command
        // empties the redo queue.
        if (cmd->isUndoable() && undoRecording()) {
            undoQueue().push_back(std::move(cmd));
            redoQueue().clear();
        }
        return value;
    });
    // When the interpreter refuses, nothing is recorded in commands_ or in the module's list.
    if (!ok) return MStatus::kFailure;
    e.plugin = p ? p->name : "";
    if (p) p->commands.push_back(e.name);
    commands_.push_back(std::move(e));
    return MStatus::kSuccess;
}

MStatus Registry::removeCommand(const std::string& name) {
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const CommandEntry& c) { return c.name == name; });
    if (it == commands_.end()) return MStatus::kFailure;
    // Unregistering drops the closure, so MEL can no longer reach the module's creator.
    host::mel::interpreter().unregisterCommand(name);
    if (Plugin* p = find(it->plugin)) p->commands.erase(std::remove(p->commands.begin(), p->commands.end(), name), p->commands.end());
    commands_.erase(it);
    return MStatus::kSuccess;
}

// undo/redo of plug-in commands: the only undoable work the host keeps.
MStatus undoLast(std::string* error) {
    // The command moves to the redo queue even when undoIt fails. A message already in *error is
    // kept.
    auto& q = undoQueue();
    if (q.empty()) {
        if (error) *error = "There are no more commands to undo.";
        return MStatus::kFailure;
    }
    std::unique_ptr<MPxCommand> cmd = std::move(q.back());
    q.pop_back();
    MStatus st = cmd->undoIt();
    if (st.error() && error && error->empty()) *error = "Undo of " + cmd->commandString().str() + " failed.";
    redoQueue().push_back(std::move(cmd));
    return st;
}

namespace {

// Wraps a host edit that has already been made. Both doIt and redoIt replay the redo closure, and
// the queues call only undoIt and redoIt.
class HostEdit : public MPxCommand {
public:
    HostEdit(std::function<MStatus()> undo, std::function<MStatus()> redo) : undo_(std::move(undo)), redo_(std::move(redo)) {}
    MStatus doIt(const MArgList&) override { return redo_(); }
    MStatus undoIt() override { return undo_(); }
    MStatus redoIt() override { return redo_(); }
    bool isUndoable() const override { return true; }

private:
    std::function<MStatus()> undo_, redo_;
};

}  // namespace

void recordHostEdit(const std::string& command, std::function<MStatus()> undo, std::function<MStatus()> redo) {
    // The edit itself is never run here; the host has already applied it.
    if (!undoRecording()) return;
    auto edit = std::make_unique<HostEdit>(std::move(undo), std::move(redo));
    edit->setCommandString(MString(command.c_str()));
    undoQueue().push_back(std::move(edit));
    redoQueue().clear();
}

// Mirrors undoLast: the command returns to the undo queue even when redoIt fails.
MStatus redoLast(std::string* error) {
    auto& q = redoQueue();
    if (q.empty()) {
        if (error) *error = "There are no more commands to redo.";
        return MStatus::kFailure;
    }
    std::unique_ptr<MPxCommand> cmd = std::move(q.back());
    q.pop_back();
    MStatus st = cmd->redoIt();
    if (st.error() && error && error->empty()) *error = "Redo of " + cmd->commandString().str() + " failed.";
    undoQueue().push_back(std::move(cmd));
    return st;
}

// A null creator erases the entry instead of storing null.
void Registry::setShapeUiCreator(unsigned typeId, CreatorFn creator) {
    if (creator)
        shapeUis_[typeId] = creator;
    else
        shapeUis_.erase(typeId);
}

CreatorFn Registry::shapeUiCreator(unsigned typeId) const {
    auto it = shapeUis_.find(typeId);
    return it == shapeUis_.end() ? nullptr : it->second;
}

}  // namespace host::plugins
