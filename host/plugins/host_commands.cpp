/*
 * Defines the script commands for loading, unloading and querying plug-ins and for the undo queue,
 * then registers them with the interpreter. The plug-in commands parse their arguments with
 * ArgParser and call the Registry singleton, turning an error it reports into a CommandError.
 * undoInfo scans its raw arguments itself. Registration replaces any existing flushUndo and
 * undoInfo commands with the versions here.
 */
#include "plugins/host_commands.h"

#include "mel/command.h"
#include "plugins/plugin_object.h"
#include "plugins/registry.h"

namespace host::plugins {

using host::mel::ArgParser;
using host::mel::ArgType;
using host::mel::CommandContext;
using host::mel::CommandError;
using host::mel::Value;

namespace {

// An object argument may be a single string or an array; arrays are flattened in order, and
// non-string values go through asString.
std::vector<std::string> objectNames(const host::mel::ParsedArgs& a) {
    std::vector<std::string> r;
    for (const Value& v : a.objects()) {
        if (v.isArray()) {
            for (const auto& s : v.asStringArray()) r.push_back(s);
        } else {
            r.push_back(v.asString());
        }
    }
    return r;
}

// Loads the names in order and returns the names the registry reports back. The first failure
// throws, and plug-ins loaded before it are not unloaded here.
Value loadPlugin(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("loadPlugin").flag("qt", "quiet").objects(1);
    auto a = parser.parse(ctx);
    std::vector<std::string> loaded;
    for (const std::string& n : objectNames(a)) {
        std::string error, name;
        if (Registry::instance().load(n, &error, &name).error()) throw CommandError(error);
        loaded.push_back(name);
    }
    return Value(loaded);
}

// Returns the names as the caller gave them, not as the registry spells them; the first failure
// throws.
Value unloadPlugin(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("unloadPlugin").flag("f", "force").objects(1);
    auto a = parser.parse(ctx);
    std::vector<std::string> done;
    for (const std::string& n : objectNames(a)) {
        std::string error;
        if (Registry::instance().unload(n, &error).error()) throw CommandError(error);
        done.push_back(n);
    }
    return Value(done);
}

// -listPlugins is answered before any name is needed. Otherwise the first object is reduced to its
// base name without ".so", so "lib/foo.so" looks up "foo". -loaded answers 1 or 0 even for unknown
// plug-ins. The other queries need a loaded plug-in and answer the first flag set, in the order
// vendor, version, path, command, dependNode, translator.
Value pluginInfo(CommandContext& ctx) {
    static const ArgParser parser = ArgParser("pluginInfo")
                                        .queryFlag("q", "query")
                                        .flag("l", "loaded")
                                        .flag("ls", "listPlugins")
                                        .flag("vd", "vendor")
                                        .flag("v", "version")
                                        .flag("p", "path")
                                        .flag("c", "command")
                                        .flag("dn", "dependNode")
                                        .flag("tr", "translator")
                                        .objects(0, 1);
    auto a = parser.parse(ctx);
    Registry& reg = Registry::instance();
    if (a.isSet("ls")) {
        std::vector<std::string> names;
        for (const Plugin* p : reg.plugins()) names.push_back(p->name);
        return Value(names);
    }
    auto names = objectNames(a);
    if (names.empty()) throw CommandError("pluginInfo: a plug-in name is required");
    std::string n = names[0];
    auto slash = n.rfind('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    // The size check leaves a name that is exactly ".so" intact.
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) n.resize(n.size() - 3);
    Plugin* p = reg.find(n);
    if (a.isSet("l")) return Value(p ? 1 : 0);
    if (!p) throw CommandError("Plug-in, \"" + n + "\", is not loaded.");
    if (a.isSet("vd")) return Value(p->vendor);
    if (a.isSet("v")) return Value(p->version);
    if (a.isSet("p")) return Value(p->path);
    if (a.isSet("c")) return Value(p->commands);
    if (a.isSet("dn")) return Value(p->nodeTypeNames);
    if (a.isSet("tr")) return Value(p->translators);
    throw CommandError("pluginInfo: no query flag given");
}

Value undoCmd(CommandContext&) {
    std::string error;
    // A failure that comes with an empty message returns none without throwing.
    if (undoLast(&error).error() && !error.empty()) throw CommandError(error);
    return Value();
}

Value redoCmd(CommandContext&) {
    std::string error;
    if (redoLast(&error).error() && !error.empty()) throw CommandError(error);
    return Value();
}

Value flushUndoCmd(CommandContext&) {
    flushUndoQueue();
    return Value();
}

// -state / -stateWithoutFlush switch the undo queue (off with -state also
// empties it) and answer its switch when queried. The other flags (chunks,
// queue length) change nothing here; their queries answer 0.
Value undoInfoCmd(CommandContext& ctx) {
    // The query flag is searched for across all arguments first, so -q may come before or after
    // -state.
    const std::vector<Value>& args = ctx.args();
    bool query = false;
    for (const Value& v : args)
        if (v.isString() && (v.stringRef() == "-q" || v.stringRef() == "-query")) query = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!args[i].isString()) continue;
        const std::string& w = args[i].stringRef();
        const bool state = w == "-st" || w == "-state";
        const bool withoutFlush = w == "-swf" || w == "-stateWithoutFlush";
        if (!state && !withoutFlush) continue;
        // In query mode the first state flag answers 1 or 0 from the queue switch, and no on/off
        // word is read.
        if (query) return Value(undoEnabled() ? 1 : 0);
        bool on = false;
        if (i + 1 >= args.size() || !host::mel::parseBoolWord(args[i + 1], on))
            throw CommandError("undoInfo: " + w + " needs on or off");
        // The second argument tells setUndoEnabled which of the two flags was given; the increment
        // then skips the on/off word just consumed.
        setUndoEnabled(on, state);
        ++i;
    }
    // With no state flag present, a query answers 0 and any other call returns none.
    return query ? Value(0) : Value();
}

}  // namespace

void registerPluginCommands(host::mel::Interpreter& interp) {
    interp.registerCommand("loadPlugin", loadPlugin);
    interp.registerCommand("unloadPlugin", unloadPlugin);
    interp.registerCommand("pluginInfo", pluginInfo);
    interp.registerCommand("undo", undoCmd);
    interp.registerCommand("redo", redoCmd);
    // Replaces the scene commands' stand-in: with the plug-in manager there
    // is an undo queue to empty.
    interp.unregisterCommand("flushUndo");
    interp.registerCommand("flushUndo", flushUndoCmd);
    // Unregistering first lets this version replace an undoInfo command registered earlier.
    interp.unregisterCommand("undoInfo");
    interp.registerCommand("undoInfo", undoInfoCmd);
}

}  // namespace host::plugins
