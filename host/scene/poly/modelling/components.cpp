// The components a modelling node is asked to work on.
#include "scene/poly/modelling/modelling.h"

namespace host::scene::modelling {

std::vector<int> listed(Node& n, const char* kind, int count, std::string* outside) {
    std::vector<int> out;
    if (outside) outside->clear();
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list) return out;
    out = list->indices(kind, count);
    // The list read without the mesh's size shows what lies past it.
    int bad = 0, first = -1;
    for (int i : list->indices(kind, -1))
        if (i >= count && bad++ == 0) first = i;
    if (bad > 0 && outside)
        *outside = std::to_string(bad) + " of its " + kind + " components (first " + kind + "[" + std::to_string(first) +
                   "]) are past the end of the mesh (" + std::to_string(count) + "); they are left out";
    return out;
}

std::vector<int> listedOrWarn(Node& n, const char* kind, int count) {
    std::string outside;
    std::vector<int> out = listed(n, kind, count, &outside);
    if (!outside.empty()) polyeval::warnOnce(n, n.name + " (" + n.typeName() + "): " + outside);
    return out;
}

}  // namespace host::scene::modelling
