#pragma once
// Reading a modelling node's component list in the order it names them,
// with a warning for names past the end of the mesh.
#include "scene/poly/modelling/modelling.h"

#include <vector>

namespace host::scene::modelling {

// The in-range components of `kind` the node's inputComponents name, in
// increasing order; all of them when the list is empty or missing (a
// modifier applied to a whole object) unless allWhenEmpty is false. Names
// past `count` are dropped with a warning naming the node.
inline std::vector<int> picked(Node& n, const char* kind, int count, bool allWhenEmpty = true) {
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list || list->items.empty()) {
        std::vector<int> all;
        if (allWhenEmpty)
            for (int i = 0; i < count; ++i) all.push_back(i);
        return all;
    }
    return listedOrWarn(n, kind, count);
}

}  // namespace host::scene::modelling
