/*
 * Creates a node of a named type after checking the type, the name and any DAG parent, then
 * registers it and runs creation hooks. Unknown types, when allowed, become the "unknown" type and
 * keep the asked name in unknownName. A shape with no parent first gets a new transform through a
 * recursive call.
 */
#include "scene/core/scene.h"
#include "scene/core/naming.h"

#include <maya/MPxNode.h>

namespace host::scene {

Node* Scene::createNode(const std::string& typeName, const std::string& name, Node* parent, std::string* error,
                        bool allowUnknown) {
    NodeType* t = findType(typeName);
    std::string unknownName;
    if (!t) {
        if (!allowUnknown) {
            if (error) *error = "Unknown object type: " + typeName;
            return nullptr;
        }
        t = findType("unknown");
        unknownName = typeName;
    }
    if (t->abstract) {
        if (error) *error = "Cannot create a node of abstract type " + typeName;
        return nullptr;
    }
    if (!name.empty() && !validName(name)) {
        if (error) *error = "Invalid node name: " + name;
        return nullptr;
    }
    // The world counts as no parent; DAG nodes without one go into world_'s children.
    if (parent && parent->isWorld()) parent = nullptr;
    if (t->isDag) {
        if (parent && (!parent->isDag() || parent->deleted)) {
            if (error) *error = "Parent '" + parent->name + "' is not a DAG node";
            return nullptr;
        }
        // Below a shape lies its underworld (an image plane under a camera
        // shape); shapes themselves go under transforms.
        if (parent && parent->type->isShape && t->isShape) {
            if (error) *error = "Cannot parent '" + (name.empty() ? typeName : name) + "' under the shape '" +
                                parent->name + "'";
            return nullptr;
        }
        if (!parent && t->isShape) {
            // A shape always lives under a transform; createNode makes one.
            std::string base = t->defaultName;
            size_t k = base.rfind("Shape");
            // A default name like "meshShape" gives the transform base "mesh"; a name not ending
            // in "Shape" keeps itself unless the type has a creator.
            if (k != std::string::npos && k + 5 == base.size()) base = base.substr(0, k);
            else if (t->creator) base = "transform";  // plug-in shapes: "transform1|footPrint1"
            parent = createNode("transform", base + "#", nullptr, error);
            if (!parent) return nullptr;
        }
    } else {
        // Non-DAG nodes ignore any parent passed in.
        parent = nullptr;
    }
    auto n = std::make_shared<Node>(t);
    n->unknownType = unknownName;
    std::string want = name.empty() ? t->defaultName + "#" : name;
    n->name = uniqueName(want, nullptr, parent, t->isDag);
    n->created = nextCreated_++;
    if (t->isDag) {
        n->parent = parent;
        (parent ? parent->children : world_->children).push_back(n.get());
    }
    nodes_.push_back(n);
    indexAdd(n.get());
    if (t->creator) {
        MPxNode* u = t->creator();
        if (u) {
            n->user.reset(u);
            // The user object is tied to its node before postConstructor runs.
            u->setHostNode(n.get());
            u->postConstructor();
        }
    }
    // Hooks see the node after it is named, attached and indexed.
    for (auto& f : onCreate) f(*n);
    touch();
    return n.get();
}

}  // namespace host::scene
