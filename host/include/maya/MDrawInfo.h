#pragma once
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRequest.h>

class MPxSurfaceShapeUI;

// What the host passes to a shape UI's getDrawRequests: the path being drawn,
// the view, its display style and the object's display status.
class MDrawInfo {
public:
    MDrawInfo() = default;

    // A request already filled with this draw's path, view, style and status.
    MDrawRequest getPrototype(const MPxSurfaceShapeUI& ui) const;

    M3dView view() const { return view_; }
    MDagPath multiPath() const { return path_; }
    M3dView::DisplayStyle displayStyle() const { return style_; }
    M3dView::DisplayStatus displayStatus() const { return status_; }
    bool objectDisplayStatus(int) const { return true; }
    bool inUserInteraction() const { return false; }

    // Host-internal.
    MDrawInfo(const MDagPath& path, const M3dView& view, M3dView::DisplayStyle style, M3dView::DisplayStatus status)
        : path_(path), view_(view), style_(style), status_(status) {}

private:
    MDagPath path_;
    M3dView view_;
    M3dView::DisplayStyle style_ = M3dView::kWireFrame;
    M3dView::DisplayStatus status_ = M3dView::kDormant;
};
