// Instancing: a DAG node below several parents (parent -add), its paths
// from the world, and taking instances away again.
#include "scene/core/scene.h"

#include <algorithm>
#include <functional>

namespace host::scene {

// The primary parent comes first, or the world node when parent is null, followed by the instance
// parents in the order they were added. The result is empty for non-DAG nodes and for the world.
std::vector<Node*> Node::dagParents() const {
    std::vector<Node*> out;
    if (!isDag() || isWorld()) return out;
    out.reserve(1 + instanceParents.size());
    out.push_back(parent ? parent : scene().world());
    out.insert(out.end(), instanceParents.begin(), instanceParents.end());
    return out;
}

// A node counts as its own ancestor, so callers also refuse to parent a node under itself. The
// walk follows the primary parent and every instance parent up to the roots; a world entry in
// instanceParents ends that branch.
bool isDagAncestor(const Node* a, const Node* n) {
    if (!a || !n) return false;
    if (a == n) return true;
    if (n->parent && isDagAncestor(a, n->parent)) return true;
    for (const Node* p : n->instanceParents)
        if (!p->isWorld() && isDagAncestor(a, p)) return true;
    return false;
}

// One path per route from the world, root first and ending with n, with the primary parent's
// routes first. For example, n under A and B, both under the world, gives [[A, n], [B, n]].
std::vector<std::vector<Node*>> Scene::dagPaths(Node* n) const {
    std::vector<std::vector<Node*>> out;
    if (!n || !n->isDag() || n->isWorld() || n->deleted) return out;
    for (Node* p : n->dagParents()) {
        if (p->isWorld()) {
            out.push_back({n});
            continue;
        }
        for (std::vector<Node*>& above : dagPaths(p)) {
            above.push_back(n);
            out.push_back(std::move(above));
        }
    }
    return out;
}

MStatus Scene::addInstance(Node* n, Node* newParent, std::string* error) {
    if (newParent && newParent->isWorld()) newParent = nullptr;
    if (!n || !n->isDag() || n->isWorld() || n->deleted) {
        if (error) *error = "Only DAG nodes can be instanced";
        return MStatus::kInvalidParameter;
    }
    if (newParent && (!newParent->isDag() || newParent->deleted)) {
        if (error) *error = "'" + newParent->name + "' is not a DAG node";
        return MStatus::kInvalidParameter;
    }
    if (!newParent && n->type->isShape) {
        if (error) *error = "A shape cannot be parented to the world: " + n->name;
        return MStatus::kInvalidParameter;
    }
    if (newParent && newParent->type->isShape && n->type->isShape) {
        if (error) *error = "Cannot parent '" + n->name + "' under the shape '" + newParent->name + "'";
        return MStatus::kInvalidParameter;
    }
    if (newParent && isDagAncestor(n, newParent)) {
        if (error) *error = "Cannot parent '" + n->name + "' under its own descendant '" + newParent->name + "'";
        return MStatus::kInvalidParameter;
    }
    // The world is stored as world_ in instanceParents and children, unlike parent, which uses
    // null for it.
    Node* holder = newParent ? newParent : world_.get();
    for (Node* p : n->dagParents())
        if (p == holder) {
            if (error) *error = "'" + n->name + "' is already a child of '" + (newParent ? newParent->name : "the world") + "'";
            return MStatus::kInvalidParameter;
        }
    // Names are unique among siblings: another child of that name blocks it.
    for (Node* c : holder->children)
        if (c->name == n->name) {
            if (error) *error = "Cannot instance '" + n->name + "': '" + holder->name + "' already has a child of that name";
            return MStatus::kFailure;
        }
    // The primary parent and the name stay as they are, so the name index needs no update.
    n->instanceParents.push_back(holder);
    holder->children.push_back(n);
    touch();
    return MStatus::kSuccess;
}

MStatus Scene::removeInstance(Node* n, Node* oldParent, std::string* error) {
    if (!n || !n->isDag() || n->isWorld() || n->deleted) {
        if (error) *error = "No instance to remove";
        return MStatus::kInvalidParameter;
    }
    // Null and the world node both mean the world.
    Node* holder = oldParent && !oldParent->isWorld() ? oldParent : world_.get();
    std::vector<Node*> parents = n->dagParents();
    auto at = std::find(parents.begin(), parents.end(), holder);
    if (at == parents.end()) {
        if (error) *error = "'" + n->name + "' is not a child of '" + holder->name + "'";
        return MStatus::kInvalidParameter;
    }
    // Removing the only remaining instance deletes the node and its subtree.
    if (parents.size() == 1) return deleteNode(n, error);
    if (auto it = std::find(holder->children.begin(), holder->children.end(), n); it != holder->children.end())
        holder->children.erase(it);
    // parents puts the primary parent at index 0.
    if (at == parents.begin()) {
        // The next instance becomes the first.
        Node* next = n->instanceParents.front();
        n->instanceParents.erase(n->instanceParents.begin());
        // A promoted world entry becomes null, the form parent uses for the world.
        n->parent = next->isWorld() ? nullptr : next;
    } else {
        // Instance parent k sits at k + 1 in parents: with parents [P, Q, R], removing R erases
        // instanceParents[1].
        n->instanceParents.erase(n->instanceParents.begin() + (at - parents.begin() - 1));
    }
    touch();
    return MStatus::kSuccess;
}

}  // namespace host::scene
