#pragma once
// Reading a modelling node's component list in the order it names them,
// with a warning for names past the end of the mesh.
#include "scene/poly/history_common.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace host::scene::modelling {

// The in-range components of `kind` the node's inputComponents name, in
// increasing order; all of them when the list is empty or
// missing (a modifier applied to a whole object). Indices past `count` are
// dropped with a warning naming the node.
inline std::vector<int> picked(Node& n, const char* kind, int count, bool allWhenEmpty = true) {
    std::vector<int> out;
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list || list->items.empty()) {
        if (allWhenEmpty)
            for (int i = 0; i < count; ++i) out.push_back(i);
        return out;
    }
    for (int i : list->indices(kind, std::max(count, 0))) out.push_back(i);
    // A name whose range reaches past the end of the mesh.
    bool outside = false;
    const std::string prefix = std::string(kind) + "[";
    for (const std::string& item : list->items) {
        if (item.compare(0, prefix.size(), prefix) != 0) continue;
        const char* at = item.c_str() + prefix.size();
        char* end = nullptr;
        long lo = std::strtol(at, &end, 10);
        long hi = end != at && *end == ':' ? std::strtol(end + 1, nullptr, 10) : lo;
        outside = outside || (end != at && std::max(lo, hi) >= count);
    }
    if (outside)
        polyeval::warnOnce(n, n.name + " (" + n.typeName() + "): it names " + kind + " components past the end of the mesh (" +
                                  std::to_string(count) + "); those are ignored");
    return out;
}

}  // namespace host::scene::modelling
