#pragma once
#include <maya/MColor.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class M3dView;
class MDagPath;
class MDrawData;

// The shading a shape is drawn with: its shading group's surface shader,
// evaluated for a view.
class MMaterial {
public:
    MMaterial() = default;

    MStatus evaluateMaterial(M3dView& view, const MDagPath& path);
    MStatus evaluateTexture(MDrawData& data);
    // Puts the evaluated colour into the GL state.
    MStatus setMaterial(const MDagPath& path, bool hasTransparency);
    bool materialIsTextured() const { return false; }
    MStatus getDiffuse(MColor& color);
    MStatus getHasTransparency(bool& hasTransparency);
    MObject shadingEngine() const { return shadingEngine_; }

    static MMaterial defaultMaterial();

    // Host-internal: the material of a shading group (null: the default one).
    explicit MMaterial(const MObject& shadingEngine) : shadingEngine_(shadingEngine) {}

private:
    MObject shadingEngine_;
    bool evaluated_ = false;
    MColor diffuse_{0.5f, 0.5f, 0.5f, 1.0f};
    bool transparent_ = false;
};
