#pragma once
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>

#include <memory>
#include <vector>

namespace host { namespace scene { class Node; } }

// Walks the DAG depth-first (children in parenting order) or breadth-first,
// from the world or a root, optionally only nodes of one MFn type. An
// instanced node is visited once for each of its paths.
class MItDag {
public:
    enum TraversalType { kInvalidType, kDepthFirst, kBreadthFirst };

    MItDag(TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);
    ~MItDag();

    MStatus reset();
    MStatus reset(const MObject& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
    MStatus reset(const MDagPath& root, TraversalType type = kDepthFirst, MFn::Type filter = MFn::kInvalid);
    MStatus next();
    bool isDone(MStatus* status = nullptr) const;
    MObject item(MStatus* status = nullptr) const;
    MObject currentItem(MStatus* status = nullptr) const { return item(status); }
    MStatus getPath(MDagPath& path) const;
    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;
    // Below the traversal's root: the root itself is 0 (from the world,
    // top-level nodes are 1).
    unsigned int depth(MStatus* status = nullptr) const;
    MObject root(MStatus* status = nullptr);
    // Skips the children of the current item.
    MStatus prune();
    TraversalType getType(MStatus* status = nullptr) const { return type_; }
    bool isInstanced(bool indirect = true, MStatus* status = nullptr) const;
    // Nodes below a shape (an image plane under a camera) are visited only when asked.
    MStatus traverseUnderWorld(bool on) {
        underWorld_ = on;
        return MStatus::kSuccess;
    }
    bool willTraverseUnderWorld() const { return underWorld_; }

private:
    // One visit: a node reached below the step before it (null at the root),
    // so an instanced node is visited once per path.
    struct Step {
        std::shared_ptr<host::scene::Node> node;
        std::shared_ptr<const Step> up;
    };
    using StepPtr = std::shared_ptr<const Step>;
    void advance(bool enterChildren);
    void skipFiltered();
    TraversalType type_ = kDepthFirst;
    MFn::Type filter_ = MFn::kInvalid;
    MObject root_;
    StepPtr cur_;
    std::vector<StepPtr> pending_;  // stack or queue
    size_t head_ = 0;
    bool pruned_ = false;
    int rootDepth_ = 0;
    bool underWorld_ = false;
};
