// The components a modelling node is asked to work on.
#include "scene/poly/modelling/modelling.h"

#include <algorithm>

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

void shareNeighbourUVs(Mesh& r, int firstNew) {
    std::vector<int> ids;
    for (int s = 0; s < r.numUVSets(); ++s)
        for (int f = std::max(firstNew, 0); f < r.numFaces(); ++f) {
            ids.clear();
            for (int i = 0; i < r.faceCount(f); ++i) {
                const int v = r.faceVertex(f, i);
                int id = -1;
                for (int e : {r.faceEdge(f, i), r.faceEdge(f, r.prevCorner(f, i))})
                    for (int g : r.edgeFaces(e)) {
                        int c = g < firstNew && id < 0 ? r.findCorner(g, v) : -1;
                        if (c >= 0) id = r.uvId(s, c);
                    }
                if (id < 0) break;
                ids.push_back(id);
            }
            if (int(ids.size()) == r.faceCount(f)) r.setFaceUVIds(s, f, ids);
        }
}

}  // namespace host::scene::modelling
