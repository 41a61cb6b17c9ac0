// polyDelEdge: the chosen edges go, each joining the two faces beside it
// (the lower-numbered face keeps its number, the other's number goes and
// the faces after it move down). With cleanVertices, vertices of the
// removed edges left between just two edges go too, joining those edges.
// Border edges, and edges whose faces share more than them, stay.
#include "scene/poly/modelling/modelling.h"

namespace host::scene {

using namespace histeval;
using topo::EditMesh;

namespace {

bool deleteEdges(Node& n, EditMesh& em, std::string&) {
    const std::vector<int> es = modelling::listedOrWarn(n, "e", em.numEdges());
    const std::vector<int> joined = em.dissolveEdges(es);
    std::vector<int> ends;
    int kept = 0;
    for (size_t k = 0; k < es.size(); ++k) {
        if (joined[k] < 0) {
            ++kept;
            continue;
        }
        ends.push_back(em.edges[size_t(es[k])].v0);
        ends.push_back(em.edges[size_t(es[k])].v1);
    }
    if (kept > 0)
        polyeval::warnOnce(n, n.name + " (polyDelEdge): " + std::to_string(kept) +
                                  " of its edges do not lie between two faces and stay");
    if (num(n, "cleanVertices") != 0) {
        // Dissolving a vertex never empties another's edges, so the bare
        // ones can be taken first.
        std::vector<int> between;
        for (int v : ends)
            if (em.vertexEdges(v).empty()) em.deadVertex[size_t(v)] = 1;
            else between.push_back(v);
        em.dissolveVertices(between);
    }
    em.compact();
    return true;
}

}  // namespace

void installDeleteEdgeTypes(Scene& s) {
    type(s, "polyDelEdge", "polyModifier", MFn::kPolyDelEdge, 0x50444544,
         [](Node& n, const Plug& p) {
             return modelling::edit(n, p, [&](EditMesh& em, std::string& e) { return deleteEdges(n, em, e); });
         },
         {boolean("cleanVertices", "cv")});
}

}  // namespace host::scene
