#pragma once
#include <maya/M3dView.h>
#include <maya/MDrawData.h>
#include <maya/MDrawInfo.h>
#include <maya/MDrawRequest.h>
#include <maya/MDrawRequestQueue.h>
#include <maya/MMaterial.h>
#include <maya/MPointArray.h>
#include <maya/MSelectInfo.h>
#include <maya/MSelectionList.h>

class MPxSurfaceShape;

// The drawing side of a plug-in shape, registered with MFnPlugin::registerShape.
// The host asks it for draw requests, then has it draw each one, and asks it
// whether a pick hits the shape.
class MPxSurfaceShapeUI {
public:
    MPxSurfaceShapeUI() = default;
    virtual ~MPxSurfaceShapeUI() = default;

    virtual void getDrawRequests(const MDrawInfo& info, bool objectAndActiveOnly, MDrawRequestQueue& queue) {}
    virtual void draw(const MDrawRequest& request, M3dView& view) const {}
    virtual bool select(MSelectInfo& selectInfo, MSelectionList& selectionList,
                        MPointArray& worldSpaceSelectPts) const {
        return false;
    }

    // The shape this UI draws.
    MPxSurfaceShape* surfaceShape() const { return shape_; }
    // Wraps a geometry pointer as draw data.
    void getDrawData(void* geometry, MDrawData& data) { data = MDrawData(geometry); }
    // The material of the shading group the path belongs to (the default one when none).
    MMaterial material(MDagPath& path) const;

    // Host-internal: the shape drawn next.
    void setSurfaceShape(MPxSurfaceShape* shape) { shape_ = shape; }

private:
    MPxSurfaceShape* shape_ = nullptr;
};
