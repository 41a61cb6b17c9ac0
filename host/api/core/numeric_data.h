#pragma once
// Values of numeric compounds (double3, float2 ...) as a data object, as
// MFnNumericData creates them and MPlug::asMObject returns them.
#include <maya/MFnNumericData.h>

#include "scene/core/scene.h"

namespace host::scene {

struct NumericData : TypedData {
    MFnNumericData::Type type = MFnNumericData::kInvalid;
    std::vector<double> values;
    MFn::Type apiType() const override { return MFn::kNumericData; }
    std::string typeName() const override { return "numeric"; }
    DataPtr clone() const override { return std::make_shared<NumericData>(*this); }
    // Components of a numeric type (0: none that data can hold).
    static int count(MFnNumericData::Type t);
};

}  // namespace host::scene
