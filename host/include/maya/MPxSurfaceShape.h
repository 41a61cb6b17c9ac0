#pragma once
#include <maya/MBoundingBox.h>
#include <maya/MPxNode.h>

// Base of plug-in shapes (registered with MFnPlugin::registerShape). A shape
// lives under a transform; the host asks it for its bounds when it draws or
// frames it and when MFnDagNode::boundingBox is called on it.
class MPxSurfaceShape : public MPxNode {
public:
    MPxSurfaceShape() = default;
    ~MPxSurfaceShape() override = default;
    Type type() const override { return kSurfaceShape; }

    // True when boundingBox() gives the shape's extent.
    virtual bool isBounded() const { return false; }
    virtual MBoundingBox boundingBox() const { return MBoundingBox(); }
    // The geometry this shape hands to downstream nodes (null: none).
    virtual MObject localShapeOutAttr() const { return MObject(); }
    virtual MObject localShapeInAttr() const { return MObject(); }

    // Whether renderers take the shape (kept; the headless host renders none).
    void setRenderable(bool on) { renderable_ = on; }
    bool isRenderable() const { return renderable_; }

private:
    bool renderable_ = false;
};
