#pragma once
// Components named in words ("pCube1.f[0:2]") as selections hold them.
#include "scene/core/scene.h"

namespace host::scene {

// The shape a component word on n refers to: n itself when it is a shape,
// else the first shape under the transform n that is not an intermediate
// object. Null when there is none.
Node* componentShape(Node* n);

// Components parsed apart are the same when they name the same elements.
bool sameComponent(const ObjectPtr& a, const ObjectPtr& b);

// Selection items equal, components compared by the elements they name.
inline bool sameSelection(const SelectionItem& a, const SelectionItem& b) {
    return a.node == b.node && sameComponent(a.component, b.component) && a.plug == b.plug;
}

}  // namespace host::scene
