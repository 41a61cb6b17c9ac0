/*
 * Declares the entry points a plug-in module exports and the function set those entry points use
 * to register, and later remove, the module's commands, file translators, nodes, shapes and data
 * types with the host. Each registration passes a creator that returns a new instance as void*, so
 * the host can make objects of plug-in types without knowing their classes. Commands and
 * translators are removed by name; nodes, shapes and data are removed by the MTypeId they were
 * registered with.
 */
#pragma once
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>
#include <maya/MTypeId.h>

typedef void* (*MCreatorFunction)();
typedef MStatus (*MInitializeFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();

// Default visibility keeps these symbols exported even when the module is built with hidden
// visibility, so the host can find them by name. extern "C" keeps the names unmangled.
#define PLUGIN_EXPORT __attribute__((visibility("default")))

// Entry points every plug-in module defines.
extern "C" PLUGIN_EXPORT MStatus initializePlugin(MObject obj);
extern "C" PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj);

// Registers what a plug-in offers; created inside the entry points with the
// MObject the host passes.
class MFnPlugin {
public:
    MFnPlugin();
    // The vendor, version and requiredApiVersion default to "Unknown", "Unknown" and "Any"; status
    // may be left null.
    MFnPlugin(MObject& object, const char* vendor = "Unknown", const char* version = "Unknown",
              const char* requiredApiVersion = "Any", MStatus* status = nullptr);
    virtual ~MFnPlugin();

    MString vendor(MStatus* status = nullptr) const;
    MString version(MStatus* status = nullptr) const;
    MString apiVersion(MStatus* status = nullptr) const;
    MString name(MStatus* status = nullptr) const;
    MString loadPath(MStatus* status = nullptr) const;
    MStatus setName(const MString& newName, bool allowRename = true);
    MStatus setVersion(const MString& newVersion);

    MStatus registerFileTranslator(const MString& translatorName, const char* pixmapName,
                                   MCreatorFunction creatorFunction, const char* optionsScriptName = nullptr,
                                   const char* defaultOptionsString = nullptr, bool requiresFullMel = false);
    MStatus deregisterFileTranslator(const MString& translatorName);

    MStatus registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                            MCreateSyntaxFunction createSyntaxFunction = nullptr);
    MStatus deregisterCommand(const MString& commandName);

    MStatus registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                         MInitializeFunction initFunction, MPxNode::Type type = MPxNode::kDependNode,
                         const MString* classification = nullptr);
    // uiCreatorFunction makes the shape's MPxSurfaceShapeUI, the drawing side that pairs with the
    // shape made by creatorFunction.
    MStatus registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                          MInitializeFunction initFunction, MCreatorFunction uiCreatorFunction,
                          const MString* classification = nullptr);
    // Nodes and shapes are both removed here by type id, so the id given at registration is the
    // only key.
    MStatus deregisterNode(const MTypeId& typeId);

    // A plug-in data type (an MPxData subclass made by creatorFunction).
    MStatus registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                         MPxData::Type type = MPxData::kData);
    MStatus deregisterData(const MTypeId& typeId);

private:
    struct Impl;
    // An opaque handle whose type stays out of this header, so plug-ins reach the host's state
    // only through these members.
    void* plugin_ = nullptr;
};
