#pragma once
#include "BackgroundFile.h"

#include <maya/MPxFileTranslator.h>

#include <array>
#include <vector>

namespace vl2::backdrop {

// The "BTG" translator: imports a background file as one vertex-coloured
// mesh. Import only; it writes nothing.
class BackdropTranslator : public MPxFileTranslator {
public:
    static void* creator();

    MStatus reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) override;
    bool haveReadMethod() const override { return true; }
    bool haveWriteMethod() const override { return false; }
    MString defaultExtension() const override { return "btg"; }
    bool canBeOpened() const override { return true; }
    // The layout has no magic number: a ".btg" name (any case) is the only sign.
    MFileKind identifyFile(const MFileObject& file, const char* buffer, short size) const override;
};

// The mesh a background file becomes: points on the sky sphere, one colour
// per vertex, three corners per triangle.
struct BackdropMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<float, 4>> colours;
    std::vector<int> connects;
    double rotationRadians = 0;
};

constexpr double kSkyRadius = 1e7;

// The "brightnessMultiplier" of an option string (1.0 when absent).
float brightnessMultiplier(const MString& options);
BackdropMesh buildBackdropMesh(const BackgroundFile& file, float multiplier);

}  // namespace vl2::backdrop
