#pragma once

// The geometry a shape UI hands from getDrawRequests to draw: a pointer the
// shape owns, carried unchanged.
class MDrawData {
public:
    MDrawData() = default;
    void* geometry() const { return geometry_; }

    // Host-internal (MPxSurfaceShapeUI::getDrawData sets it).
    explicit MDrawData(void* geometry) : geometry_(geometry) {}

private:
    void* geometry_ = nullptr;
};
