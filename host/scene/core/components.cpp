/*
 * Compares parsed components by their formatted element words and resolves a node to the shape its
 * component words address.
 */
#include "scene/core/components.h"

namespace host::scene {

bool sameComponent(const ObjectPtr& a, const ObjectPtr& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    std::vector<std::string> fa = formatComponent(*a), fb = formatComponent(*b);
    // Components that format to no words never match, unless they are the same object.
    return !fa.empty() && fa == fb;
}

Node* componentShape(Node* n) {
    if (!n || n->deleted) return nullptr;
    if (n->type->isShape) return n;
    if (!n->type->isTransform) return nullptr;
    for (Node* c : n->children) {
        if (c->deleted || !c->type->isShape) continue;
        Plug io = c->plug("intermediateObject");
        if (!io.isNull() && scene().getDouble(io) != 0) continue;
        return c;
    }
    return nullptr;
}

}  // namespace host::scene
