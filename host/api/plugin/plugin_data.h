#pragma once
// Plug-in data types: the host side of MFnPlugin::registerData.
#include <maya/MPxData.h>
#include <maya/MStatus.h>

#include "scene/core/scene.h"

#include <memory>
#include <string>

namespace host::plugins {

using DataCreator = void* (*)();

// A value of a plug-in data type inside the scene: owns the plug-in's object.
struct PluginData : scene::TypedData {
    PluginData(std::string typeName, MPxData* d);
    ~PluginData() override;
    MFn::Type apiType() const override { return MFn::kPluginData; }
    bool hasFn(MFn::Type t) const override { return t == MFn::kPluginData || scene::TypedData::hasFn(t); }
    std::string typeName() const override { return type; }
    scene::DataPtr clone() const override;

    std::string type;
    std::unique_ptr<MPxData> data;
};

MStatus registerPluginData(const std::string& name, unsigned id, DataCreator creator, std::string* error);
// Fails while values of the type still exist.
MStatus deregisterPluginData(const std::string& name, std::string* error);
// Registered type name of an id; empty when none.
std::string pluginDataName(unsigned id);
// A new value of a registered type (null when the type is unknown).
std::shared_ptr<PluginData> createPluginData(unsigned id);

}  // namespace host::plugins
