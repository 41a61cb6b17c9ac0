#pragma once
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

class MMatrix;
class MDagPathArray;

// A path from the world to a DAG node: its last node and, for an instanced
// node, the chain of nodes above it that picks the instance.
class MDagPath {
public:
    MDagPath() = default;
    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

    bool isValid(MStatus* status = nullptr) const;
    MObject node(MStatus* status = nullptr) const;
    MObject transform(MStatus* status = nullptr) const;
    unsigned int length(MStatus* status = nullptr) const;
    unsigned int childCount(MStatus* status = nullptr) const;
    MObject child(unsigned int i, MStatus* status = nullptr) const;
    MStatus push(const MObject& child);
    MStatus pop(unsigned int levels = 1);
    MStatus extendToShape();
    MStatus extendToShapeDirectlyBelow(unsigned int index);
    MStatus numberOfShapesDirectlyBelow(unsigned int& num) const;
    unsigned int instanceNumber(MStatus* status = nullptr) const;
    bool isInstanced(MStatus* status = nullptr) const;
    MFn::Type apiType(MStatus* status = nullptr) const;
    bool hasFn(MFn::Type type, MStatus* status = nullptr) const;

    MMatrix inclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix exclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* status = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* status = nullptr) const;

    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;
    bool isVisible(MStatus* status = nullptr) const;

    MStatus set(const MDagPath& src) { *this = src; return MStatus::kSuccess; }
    bool operator==(const MDagPath& o) const { return obj_ == o.obj_ && above_ == o.above_; }
    bool operator!=(const MDagPath& o) const { return !(*this == o); }

    // Host-internal: the path's last node (the world node for the world path),
    // through its first parents.
    explicit MDagPath(const MObject& last) : obj_(last) {}
    // Host-internal: the path through `above` (top-level node first, the
    // last node's parent last).
    MDagPath(const MObject& last, const std::vector<MObject>& above);
    // Host-internal: the nodes above the last one when they are not its
    // first parents' chain (empty otherwise).
    const std::vector<MObject>& hostAbove() const { return above_; }

private:
    void settle();  // forgets a chain that is the first parents' own
    MObject obj_;
    std::vector<MObject> above_;
};
