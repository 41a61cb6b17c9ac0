/*
 * Walks the DAG depth-first or breadth-first, either from the world's top-level children or from a
 * given root, optionally keeping only nodes with a given function set. Each visited node is a Step
 * holding a shared pointer to the step it was reached from. The chain up from the current step is
 * therefore the exact path taken, which getPath, depth and isInstanced read, and instanced nodes
 * appear once per parent path. reset seeds pending_, used as a stack for depth-first and as a
 * queue read at head_ for breadth-first. advance pushes children and takes the next live node, and
 * skipFiltered moves on until the filter matches.
 */
#include <maya/MDagPath.h>
#include <maya/MItDag.h>

#include "api/select/select_util.h"

#include <algorithm>

using namespace host::api;
using host::scene::scene;

MItDag::MItDag(TraversalType type, MFn::Type filter, MStatus* status) {
    // kInvalidType falls back to depth-first.
    type_ = type == kInvalidType ? kDepthFirst : type;
    filter_ = filter;
    // A null MObject root means the traversal starts from the world.
    MStatus st = reset(MObject(), type_, filter_);
    if (status) *status = st;
}

MItDag::~MItDag() = default;

MStatus MItDag::reset() { return reset(root_, type_, filter_); }

namespace {
// The nodes of a path, top-level first.
std::vector<Node*> pathNodes(const MDagPath& p) {
    std::vector<Node*> out;
    Node* last = nodeOf(p.node());
    if (!last || last->isWorld()) return out;
    // When the path carries no hostAbove list, the path is rebuilt by walking parent pointers up.
    // For example, pCubeShape1 under pCube1 gives [pCube1, pCubeShape1].
    if (p.hostAbove().empty()) {
        for (Node* x = last; x; x = x->parent) out.push_back(x);
        std::reverse(out.begin(), out.end());
        return out;
    }
    for (const MObject& o : p.hostAbove()) out.push_back(nodeOf(o));
    out.push_back(last);
    return out;
}
}  // namespace

MStatus MItDag::reset(const MObject& root, TraversalType type, MFn::Type filter) {
    Node* r = nodeOf(root);
    // A non-null root must be a DAG node. root_ is assigned after the path reset because that
    // reset stores root.node() into it.
    if (!root.isNull() && (!r || !r->isDag())) return MStatus::kInvalidParameter;
    MStatus st = reset(root.isNull() ? MDagPath() : MDagPath(root), type, filter);
    root_ = root;
    return st;
}

MStatus MItDag::reset(const MDagPath& root, TraversalType type, MFn::Type filter) {
    type_ = type == kInvalidType ? kDepthFirst : type;
    filter_ = filter;
    Node* r = nodeOf(root.node());
    // A null root or the world is accepted and starts from the top level.
    if (r && (!r->isDag() || !root.isValid())) return MStatus::kInvalidParameter;
    root_ = root.node();
    pending_.clear();
    head_ = 0;
    cur_.reset();
    pruned_ = false;
    rootDepth_ = 0;
    if (r && !r->isWorld()) {
        // A given root is itself the first item, reached along its own path.
        StepPtr s;
        // Builds the step chain top-down, each step's up pointing at its parent. rootDepth_ counts
        // these steps: a root at |group1|pCube1 gives 2.
        for (Node* x : pathNodes(root)) s = std::make_shared<const Step>(Step{scene().ptr(x), s});
        cur_ = s;
        for (const Step* t = s.get(); t; t = t->up.get()) ++rootDepth_;
    } else {
        Node* w = scene().world();
        for (Node* c : w->dagChildren()) pending_.push_back(std::make_shared<const Step>(Step{scene().ptr(c), nullptr}));
        // The order is reversed because the stack pops from the back, so the first child comes out
        // first.
        if (type_ == kDepthFirst) std::reverse(pending_.begin(), pending_.end());
        // advance(false) takes the first top-level node without pushing any children, since cur_
        // is still empty.
        advance(false);
    }
    // A root that fails the filter is skipped, but skipFiltered enters its children, so its
    // matching descendants are still visited.
    skipFiltered();
    return MStatus::kSuccess;
}

// Moves to the next node: children of the current one first (depth-first) or
// after its siblings (breadth-first).
void MItDag::advance(bool enterChildren) {
    // Children of shapes are entered only when underWorld_ is set.
    if (cur_ && enterChildren && (underWorld_ || !cur_->node->type->isShape)) {
        auto kids = cur_->node->dagChildren();
        if (type_ == kDepthFirst) {
            // Children are pushed in reverse so the stack yields them in their listed order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                pending_.push_back(std::make_shared<const Step>(Step{scene().ptr(*it), cur_}));
        } else {
            for (Node* k : kids) pending_.push_back(std::make_shared<const Step>(Step{scene().ptr(k), cur_}));
        }
    }
    // When the container runs out, cur_ stays null, which is what isDone reports as the end.
    cur_.reset();
    while (!cur_) {
        if (type_ == kDepthFirst) {
            if (pending_.empty()) return;
            cur_ = pending_.back();
            pending_.pop_back();
        } else {
            if (head_ >= pending_.size()) return;
            // Breadth-first never erases; head_ moves forward through pending_ instead.
            cur_ = pending_[head_++];
        }
        // Steps whose node is null or no longer alive are dropped, and the loop takes the next
        // one.
        if (cur_ && (!cur_->node || !cur_->node->alive())) cur_.reset();
    }
}

void MItDag::skipFiltered() {
    if (filter_ == MFn::kInvalid) return;
    while (cur_ && !cur_->node->hasFn(filter_)) advance(true);
}

MStatus MItDag::next() {
    if (!cur_) return MStatus::kFailure;
    // A prune applies to one step only: the children are not entered, and the flag is then
    // cleared.
    advance(!pruned_);
    pruned_ = false;
    skipFiltered();
    return MStatus::kSuccess;
}

bool MItDag::isDone(MStatus* status) const {
    // The status is always success, even past the end.
    setStatus(status, true);
    return !cur_;
}

MObject MItDag::item(MStatus* status) const {
    setStatus(status, cur_ != nullptr);
    return cur_ ? MObject(cur_->node) : MObject();
}

MStatus MItDag::getPath(MDagPath& path) const {
    if (!cur_) return MStatus::kFailure;
    std::vector<MObject> above;
    // Ancestors are collected from the up chain nearest-first, then reversed to put the top level
    // first.
    for (const Step* s = cur_->up.get(); s; s = s->up.get()) above.push_back(MObject(s->node));
    std::reverse(above.begin(), above.end());
    path = MDagPath(MObject(cur_->node), above);
    return MStatus::kSuccess;
}

MString MItDag::fullPathName(MStatus* status) const {
    setStatus(status, cur_ != nullptr);
    MDagPath p;
    if (getPath(p) != MStatus::kSuccess) return MString();
    return p.fullPathName();
}

MString MItDag::partialPathName(MStatus* status) const {
    setStatus(status, cur_ != nullptr);
    MDagPath p;
    if (getPath(p) != MStatus::kSuccess) return MString();
    return p.partialPathName();
}

unsigned int MItDag::depth(MStatus* status) const {
    setStatus(status, cur_ != nullptr);
    unsigned d = 0;
    // d counts the current step and all its ancestors. With root |group1|pCube1 (rootDepth_ 2),
    // the root gives 0 and its child gives 1. In a world traversal a top-level node gives 1.
    for (const Step* s = cur_.get(); s; s = s->up.get()) ++d;
    // Measured from the traversal's root, as the host does: the root is at 0.
    return d >= unsigned(rootDepth_) ? d - unsigned(rootDepth_) : 0u;
}

MObject MItDag::root(MStatus* status) {
    setStatus(status, true);
    // With no root stored, the world node is reported.
    return root_.isNull() ? objectOf(scene().world()) : root_;
}

MStatus MItDag::prune() {
    if (!cur_) return MStatus::kFailure;
    pruned_ = true;  // the next step skips the current node's children
    return MStatus::kSuccess;
}

// Directly: the current node has several parents; indirectly: so has a node
// on its path.
bool MItDag::isInstanced(bool indirect, MStatus* status) const {
    setStatus(status, cur_ != nullptr);
    if (!cur_) return false;
    // The indirect check covers every step from the current node up to the top.
    if (!indirect) return cur_->node->parentCount() > 1;
    for (const Step* s = cur_.get(); s; s = s->up.get())
        if (s->node->parentCount() > 1) return true;
    return false;
}
