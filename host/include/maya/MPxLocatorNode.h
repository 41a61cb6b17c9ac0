#pragma once
#include <maya/MBoundingBox.h>
#include <maya/MPxNode.h>

// Base of plug-in locators: DAG shapes without renderable geometry that mark
// a place (a locator's transform gives it its world position).
class MPxLocatorNode : public MPxNode {
public:
    MPxLocatorNode() = default;
    ~MPxLocatorNode() override = default;
    Type type() const override { return kLocatorNode; }

    virtual bool isBounded() const { return false; }
    virtual MBoundingBox boundingBox() const { return MBoundingBox(); }
    // Headless host: nothing is drawn; kept so locator code written for the
    // host compiles unchanged.
    virtual bool excludeAsLocator() const { return false; }
};
