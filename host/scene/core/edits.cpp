/*
 * Edits existing nodes in place: renaming, moving a DAG node to another parent, and deleting a
 * node with its subtree. Each edit checks its preconditions first and returns an MStatus, with an
 * optional message through error, before it changes anything. A node's name is dropped from the
 * name index before it changes and added back after, because the index is keyed by name.
 * uniqueName settles the final name against the node's new siblings. Each successful edit ends
 * with touch().
 */
#include "scene/core/scene.h"
#include "scene/core/naming.h"

#include <maya/MPxNode.h>

#include <algorithm>

namespace host::scene {

MStatus Scene::rename(Node* n, const std::string& newName, std::string* error) {
    if (!n || n->deleted || n->isWorld()) {
        if (error) *error = "No node to rename";
        return MStatus::kInvalidParameter;
    }
    if (n->locked) {
        if (error) *error = "Cannot rename a locked node: " + n->name;
        return MStatus::kFailure;
    }
    if (!validName(newName)) {
        if (error) *error = "Invalid node name: " + newName;
        return MStatus::kInvalidParameter;
    }
    // The node leaves the index first. If its entry empties, its number goes back to the cache,
    // and uniqueName no longer sees n under its old name. So renaming pCube3 to pCube# can give
    // pCube3 back when pCube1 and pCube2 are taken.
    indexRemove(n);
    n->name = uniqueName(newName, n, n->parent, n->isDag());
    indexAdd(n);
    touch();
    return MStatus::kSuccess;
}

MStatus Scene::reparent(Node* child, Node* newParent, bool keepWorld, std::string* error, int position) {
    // Both the world node and null mean the world here; null is the form child->parent uses for
    // it.
    if (newParent && newParent->isWorld()) newParent = nullptr;
    if (!child || !child->isDag() || child->isWorld() || child->deleted) {
        if (error) *error = "Only DAG nodes can be parented";
        return MStatus::kInvalidParameter;
    }
    if (newParent) {
        if (!newParent->isDag() || newParent->deleted) {
            if (error) *error = "'" + newParent->name + "' is not a DAG node";
            return MStatus::kInvalidParameter;
        }
        if (newParent->type->isShape && child->type->isShape) {
            if (error) *error = "Cannot parent '" + child->name + "' under the shape '" + newParent->name + "'";
            return MStatus::kInvalidParameter;
        }
        if (std::find(child->instanceParents.begin(), child->instanceParents.end(), newParent) != child->instanceParents.end()) {
            if (error) *error = "'" + child->name + "' is already an instance below '" + newParent->name + "'";
            return MStatus::kInvalidParameter;
        }
        if (isDagAncestor(child, newParent)) {
            if (error) *error = "Cannot parent '" + child->name + "' under its own descendant '" + newParent->name + "'";
            return MStatus::kInvalidParameter;
        }
    } else if (child->type->isShape) {
        if (error) *error = "A shape cannot be parented to the world: " + child->name;
        return MStatus::kInvalidParameter;
    } else if (std::find(child->instanceParents.begin(), child->instanceParents.end(), world_.get()) != child->instanceParents.end()) {
        if (error) *error = "'" + child->name + "' is already an instance below the world";
        return MStatus::kInvalidParameter;
    }
    Matrix4 world;
    bool adjust = keepWorld && child->type->isTransform;
    // The world matrix is read before the move, while the plug still reflects the old parent.
    if (adjust) world = getMatrix(child->plug("worldMatrix").element(0));
    // Parenting an instanced node moves its first instance; the others stay.
    auto& oldList = child->parent ? child->parent->children : world_->children;
    // Only the primary parent's list is changed; instance parents keep the child.
    if (auto at = std::find(oldList.begin(), oldList.end(), child); at != oldList.end()) oldList.erase(at);
    child->parent = newParent;
    auto& newList = newParent ? newParent->children : world_->children;
    // A negative or past-the-end position appends; otherwise the child lands before the sibling at
    // that index.
    if (position < 0 || static_cast<size_t>(position) >= newList.size())
        newList.push_back(child);
    else
        newList.insert(newList.begin() + position, child);
    indexRemove(child);
    // The kept name may clash with the new siblings, in which case it is renumbered.
    child->name = uniqueName(child->name, child, newParent, true);
    indexAdd(child);
    touch();
    if (adjust) {
        Matrix4 parentInv;
        if (newParent) parentInv = getMatrix(newParent->plug("worldInverseMatrix").element(0));
        // local = world * inverse(new parent's world) keeps the node where it was; with no parent,
        // parentInv stays the default, so the old world matrix becomes the local one.
        setLocalMatrix(child, world * parentInv);
    }
    return MStatus::kSuccess;
}

MStatus Scene::deleteNode(Node* n, std::string* error) {
    if (!n || n->deleted || n->isWorld()) {
        if (error) *error = "No node to delete";
        return MStatus::kInvalidParameter;
    }
    if (n->locked) {
        if (error) *error = "Cannot delete locked node '" + n->name + "'.";
        return MStatus::kFailure;
    }
    if (n->isDefault && undeletable(n)) {
        if (error) *error = "Cannot delete the default node '" + n->name + "'.";
        return MStatus::kFailure;
    }
    std::vector<Node*> victims;
    // An instanced child loses the instance below the victim and lives on
    // under its other parents (it goes with its last one).
    std::vector<std::pair<Node*, Node*>> detach;
    // Post-order: a node's subtree enters victims before the node itself, so n comes last.
    // Children with several parents are not descended into.
    std::function<void(Node*)> collect = [&](Node* x) {
        for (Node* c : x->children) {
            if (c->parentCount() > 1) detach.emplace_back(c, x);
            else collect(c);
        }
        victims.push_back(x);
    };
    collect(n);
    // Every lock is checked before any change, so one locked descendant leaves the whole subtree
    // untouched.
    for (Node* v : victims)
        if (v->locked) {
            if (error) *error = "Cannot delete locked node '" + v->name + "'.";
            return MStatus::kFailure;
        }
    // hold and keep keep the nodes alive while the scene's own references are erased below.
    NodePtr hold = ptr(n);
    // A child listed under two victims is first detached from one; the second removal then finds a
    // single parent and deletes the child, and any later entry for it is skipped as deleted.
    for (const auto& d : detach)
        if (!d.first->deleted) removeInstance(d.first, d.second);
    for (Node* v : victims) {
        NodePtr keep = ptr(v);
        // Callbacks run while the node is still connected, parented, selected and indexed.
        for (auto& f : onDelete) f(*v);
        disconnectAll(v);
        // Removed from every parent's list, instance parents included.
        if (v->isDag())
            for (Node* p : v->dagParents()) p->children.erase(std::remove(p->children.begin(), p->children.end(), v), p->children.end());
        v->children.clear();
        v->parent = nullptr;
        v->instanceParents.clear();
        selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                        [&](const SelectionItem& s) { return s.node.get() == v; }),
                         selection_.end());
        nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), keep), nodes_.end());
        indexRemove(v);
        v->deleted = true;
        // The plug-in object goes with the node.
        v->user.reset();
    }
    touch();
    return MStatus::kSuccess;
}

}  // namespace host::scene
