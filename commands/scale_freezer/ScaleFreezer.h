#pragma once
#include <maya/MPxCommand.h>

namespace vl2freeze {

// scaleFreezer: bakes the scale of every transform below the selected nodes
// into their meshes, so that the hierarchy keeps only unit scales (with their
// signs) while the geometry keeps its size and place.
class ScaleFreezer : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
};

}  // namespace vl2freeze
