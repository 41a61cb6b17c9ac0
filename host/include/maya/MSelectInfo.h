#pragma once
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDrawInfo.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MSelectionMask.h>

// A pick in a view: the path under test, and where hits are collected.
class MSelectInfo : public MDrawInfo {
public:
    MSelectInfo() = default;

    MDagPath selectPath() const { return multiPath(); }
    bool singleSelection() const { return single_; }
    bool selectable(const MSelectionMask& mask) const { return mask.intersects(MSelectionMask::kSelectObjectsMask); }
    bool isRay() const { return false; }

    // Adds a hit: the item to the list (merged), its point to the points.
    void addSelection(const MSelectionList& item, const MPoint& point, MSelectionList& list, MPointArray& points,
                      const MSelectionMask& mask, bool isComponent);

    // Host-internal.
    MSelectInfo(const MDagPath& path, const M3dView& view, bool single)
        : MDrawInfo(path, view, M3dView::kWireFrame, M3dView::kDormant), single_(single) {}

private:
    bool single_ = true;
};
