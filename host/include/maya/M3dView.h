#pragma once
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

// A viewport of the host. The headless host has one kind: an offscreen
// OpenGL view of a camera, made while a snapshot is drawn. Shape UIs get it
// through their draw calls and draw into it with OpenGL between beginGL and
// endGL.
class M3dView {
public:
    enum DisplayStyle { kBoundingBox, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
    enum DisplayStatus {
        kActive, kLive, kDormant, kInvisible, kHilite, kTemplate, kLead, kActiveComponent, kActiveAffected,
        kNoStatus
    };
    enum ColorTable { kActiveColors, kDormantColors, kTemplateColor, kBackgroundColor };
    enum TextPosition { kLeft, kCenter, kRight };

    M3dView() = default;

    // The view being drawn (invalid outside a draw: beginGL then fails).
    static M3dView active3dView(MStatus* status = nullptr);

    MStatus beginGL();
    MStatus endGL();

    // Text in the current colour at a point of the current model space.
    MStatus drawText(const MString& text, const MPoint& position, TextPosition textPosition = kLeft);

    MColor colorAtIndex(unsigned int index, ColorTable table = kActiveColors, MStatus* status = nullptr);
    MStatus setDrawColor(unsigned int index, ColorTable table = kActiveColors);
    MStatus setDrawColor(const MColor& color);

    int portWidth(MStatus* status = nullptr) const;
    int portHeight(MStatus* status = nullptr) const;
    MStatus getCamera(MDagPath& camera) const;
    DisplayStyle displayStyle(MStatus* status = nullptr) const;
    bool isShadeActive(MStatus* status = nullptr) const;
    MStatus refresh(bool all = false, bool force = false);

    // Host-internal: a handle to the view in the drawing state of this process.
    explicit M3dView(int viewId) : id_(viewId) {}
    int viewId() const { return id_; }

private:
    int id_ = 0;
};
