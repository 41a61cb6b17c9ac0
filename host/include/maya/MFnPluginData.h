#pragma once
#include <maya/MFnData.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MTypeId.h>

// Function set of data objects of a plug-in data type.
class MFnPluginData : public MFnData {
public:
    MFnPluginData() = default;
    MFnPluginData(const MObject& object, MStatus* status = nullptr);
    MFn::Type type() const override { return MFn::kPluginData; }

    // A new data object of the registered type `id`, attached to this set.
    MObject create(const MTypeId& id, MStatus* status = nullptr);
    MTypeId typeId(MStatus* status = nullptr) const;
    MPxData* data(MStatus* status = nullptr);
    const MPxData* constData(MStatus* status = nullptr) const;
};
