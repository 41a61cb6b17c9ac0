/*
 * Binds to the host's record of one loaded plug-in, found from an MObject, and routes that
 * plug-in's registration calls to the host. Commands, file translators and shape UI creators go to
 * the Registry singleton, node types go to the scene, and data types go to the plug-in data
 * module. The constructor has to find the Plugin before the other members do anything: with
 * plugin_ null, the getters report failure and the register methods return invalid-parameter. Node
 * registration also records each type id and name on the Plugin in two parallel lists, and
 * deregisterNode keeps those lists aligned.
 */
#include <maya/MFnPlugin.h>

#include "api/plugin/plugin_data.h"
#include "plugins/plugin_object.h"
#include "plugins/registry.h"
#include "scene/core/scene.h"

#include <cstdio>

using host::plugins::Plugin;
using host::plugins::Registry;

namespace {
// plugin_ is held untyped, and this recovers the Plugin pointer for each member that reads or
// changes the record.
Plugin* self(void* p) { return static_cast<Plugin*>(p); }
}

MFnPlugin::MFnPlugin() = default;

MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* status) {
    Plugin* p = host::plugins::pluginOf(object);
    // plugin_ is assigned before the null check, so a failed lookup leaves the function set
    // unbound and later calls fail.
    plugin_ = p;
    if (!p) {
        if (status) *status = MStatus::kInvalidParameter;
        return;
    }
    // The vendor and version given at load are the plug-in's; unload passes "Unknown".
    if (vendor && p->vendor == "Unknown") p->vendor = vendor;
    if (version && p->version == "Unknown") p->version = version;
    // Unlike vendor and version, the API version is overwritten on every construction that passes
    // one.
    if (requiredApiVersion) p->apiVersion = requiredApiVersion;
    if (status) *status = MStatus::kSuccess;
}

MFnPlugin::~MFnPlugin() = default;

MString MFnPlugin::vendor(MStatus* status) const {
    if (status) *status = plugin_ ? MStatus::kSuccess : MStatus::kFailure;
    return plugin_ ? MString(self(plugin_)->vendor) : MString();
}
MString MFnPlugin::version(MStatus* status) const {
    if (status) *status = plugin_ ? MStatus::kSuccess : MStatus::kFailure;
    return plugin_ ? MString(self(plugin_)->version) : MString();
}
MString MFnPlugin::apiVersion(MStatus* status) const {
    if (status) *status = plugin_ ? MStatus::kSuccess : MStatus::kFailure;
    return plugin_ ? MString(self(plugin_)->apiVersion) : MString();
}
MString MFnPlugin::name(MStatus* status) const {
    if (status) *status = plugin_ ? MStatus::kSuccess : MStatus::kFailure;
    return plugin_ ? MString(self(plugin_)->name) : MString();
}
MString MFnPlugin::loadPath(MStatus* status) const {
    if (status) *status = plugin_ ? MStatus::kSuccess : MStatus::kFailure;
    if (!plugin_) return MString();
    const std::string& path = self(plugin_)->path;
    auto slash = path.rfind('/');
    // Directory part of the stored path. "/a/b/x.so" gives "/a/b", a bare "x.so" with no slash
    // gives ".", and "/x.so" gives an empty string because the slash is at index 0.
    return MString(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
}
// The second argument is ignored; only the stored name changes.
MStatus MFnPlugin::setName(const MString& newName, bool) {
    if (!plugin_) return MStatus::kFailure;
    self(plugin_)->name = newName.str();
    return MStatus::kSuccess;
}
MStatus MFnPlugin::setVersion(const MString& v) {
    if (!plugin_) return MStatus::kFailure;
    self(plugin_)->version = v.str();
    return MStatus::kSuccess;
}

MStatus MFnPlugin::registerFileTranslator(const MString& translatorName, const char* pixmapName,
                                          MCreatorFunction creatorFunction, const char* optionsScriptName,
                                          const char* defaultOptionsString, bool requiresFullMel) {
    // Null pixmap, options-script and default-option pointers are stored as empty strings. The
    // result is whatever the Registry reports for the entry.
    if (!plugin_ || !creatorFunction) return MStatus::kInvalidParameter;
    host::plugins::TranslatorEntry e;
    e.name = translatorName.str();
    e.pixmap = pixmapName ? pixmapName : "";
    e.creator = creatorFunction;
    e.optionsScript = optionsScriptName ? optionsScriptName : "";
    e.defaultOptions = defaultOptionsString ? defaultOptionsString : "";
    e.requiresFullMel = requiresFullMel;
    return Registry::instance().addTranslator(self(plugin_), std::move(e));
}

MStatus MFnPlugin::deregisterFileTranslator(const MString& translatorName) {
    // Deregistration goes by name alone and does not need a bound plug-in.
    return Registry::instance().removeTranslator(translatorName.str());
}

MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction) {
    if (!plugin_ || !creatorFunction) return MStatus::kInvalidParameter;
    host::plugins::CommandEntry e;
    e.name = commandName.str();
    e.creator = creatorFunction;
    e.syntax = createSyntaxFunction;
    return Registry::instance().addCommand(self(plugin_), std::move(e));
}

MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
    return Registry::instance().removeCommand(commandName.str());
}

MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MInitializeFunction initFunction, MPxNode::Type type, const MString*) {
    if (!plugin_ || !creatorFunction) return MStatus::kInvalidParameter;
    std::string error;
    // The plug-in's creator and initializer are wrapped in lambdas. A missing initializer counts
    // as success. The classification argument is not used.
    MStatus st = host::scene::scene().registerPluginType(
        typeName.str(), typeId.id(), [creatorFunction]() { return static_cast<MPxNode*>(creatorFunction()); },
        [initFunction]() { return initFunction ? initFunction() : MStatus(MStatus::kSuccess); },
        static_cast<int>(type), self(plugin_)->name, &error);
    // The type is recorded on the Plugin only after the scene accepts it, which keeps nodeTypes
    // and nodeTypeNames the same length.
    if (!st.error()) {
        self(plugin_)->nodeTypes.push_back(typeId.id());
        self(plugin_)->nodeTypeNames.push_back(typeName.str());
    }
    return st;
}

MStatus MFnPlugin::registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                 MInitializeFunction initFunction, MCreatorFunction uiCreatorFunction,
                                 const MString* classification) {
    // A shape is a node registered with kSurfaceShape. Its UI creator is attached only once the
    // node type exists.
    MStatus st = registerNode(typeName, typeId, creatorFunction, initFunction, MPxNode::kSurfaceShape, classification);
    if (!st.error()) Registry::instance().setShapeUiCreator(typeId.id(), uiCreatorFunction);
    return st;
}

MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
    std::string error;
    MStatus st = host::scene::scene().deregisterPluginType(typeId.id(), &error);
    // The UI creator is cleared for any deregistered id, whether or not the type was a shape.
    if (!st.error()) Registry::instance().setShapeUiCreator(typeId.id(), nullptr);
    if (plugin_ && !st.error()) {
        auto& ids = self(plugin_)->nodeTypes;
        // Removes the first matching id and the name at the same position, so the two lists stay
        // aligned. The scene deregisters the type even when plugin_ is null, and only this
        // bookkeeping is skipped.
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == typeId.id()) {
                ids.erase(ids.begin() + static_cast<long>(i));
                self(plugin_)->nodeTypeNames.erase(self(plugin_)->nodeTypeNames.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    return st;
}

MStatus MFnPlugin::registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MPxData::Type) {
    if (!plugin_ || !creatorFunction) return MStatus::kInvalidParameter;
    std::string error;
    MStatus st = host::plugins::registerPluginData(typeName.str(), typeId.id(), creatorFunction, &error);
    // Errors are printed to stderr in the interpreter's comment style and also returned.
    if (st.error()) std::fprintf(stderr, "// Error: registerData: %s\n", error.c_str());
    return st;
}

MStatus MFnPlugin::deregisterData(const MTypeId& typeId) {
    // The type is found by id, but the data module removes it by name. An unknown id gives an
    // empty name, and the data module rejects that because registration never accepts an empty
    // name.
    std::string name = host::plugins::pluginDataName(typeId.id());
    std::string error;
    MStatus st = host::plugins::deregisterPluginData(name, &error);
    if (st.error()) std::fprintf(stderr, "// Error: deregisterData: %s\n", error.c_str());
    return st;
}
