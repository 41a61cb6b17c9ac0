#pragma once
#include <maya/MPxCommand.h>

namespace vl2probe {

// BoundsProbe -n node -f model [-d directory]: sizes a node to a model's
// bounding box, read from the model file under the game data root.
class BoundsProbeCommand : public MPxCommand {
public:
    static void* creator();
    MStatus doIt(const MArgList& args) override;
};

// Where the model's file lies: under root\data\Ship\ by default, or under
// root + directory (which carries its own separators) when one is given.
MString modelPath(const MString& root, const MString& model, const MString& directory);

}  // namespace vl2probe
