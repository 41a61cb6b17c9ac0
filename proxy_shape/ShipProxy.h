#pragma once
#include "ProxyGeometry.h"

#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MTypeId.h>

namespace vl2::proxy {

// A level scene's stand-in for a ship or other game object: a box of the
// object's size with a direction marker, drawn in its faction's colour.
// Every attribute lives in the node's own record (internal values).
class ShipProxy : public MPxSurfaceShape {
public:
    static const MTypeId id;
    static MObject width, height, depth, showMesh, displayText;

    static void* creator();
    static MStatus initialize();

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override;
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;
    bool isBounded() const override { return true; }
    MBoundingBox boundingBox() const override;

    ProxyGeometry* geometry() { return &geom_; }

private:
    mutable ProxyGeometry geom_;
};

// The proxy's viewport side: one request per draw, the box drawn as lines
// whatever the display style, picked anywhere.
class ShipProxyUI : public MPxSurfaceShapeUI {
public:
    static void* creator();

    void getDrawRequests(const MDrawInfo& info, bool objectAndActiveOnly, MDrawRequestQueue& queue) override;
    void draw(const MDrawRequest& request, M3dView& view) const override;
    bool select(MSelectInfo& selectInfo, MSelectionList& selectionList, MPointArray& worldSpaceSelectPts) const override;
};

}  // namespace vl2::proxy
