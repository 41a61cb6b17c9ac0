// polySplit (the node the split tools leave in the history): a path of
// points on edges; each point strictly inside its edge becomes a new vertex
// and faces are cut between consecutive points, with the numbering of the
// polySplit command (see poly_split.h).
//
// The node keeps its points as two lists: `description` (one number per
// point; an edge point has the top bit set and the edge number below it)
// and `edge` (the point's parameter along that edge from its first vertex).
#include "scene/poly/modelling/modelling.h"
#include "scene/poly/poly_split.h"

#include <cmath>
#include <cstdint>

namespace host::scene {

using namespace histeval;

namespace {

// Values of a numeric array attribute in index order.
std::vector<std::pair<unsigned, double>> values(Node& n, const char* a) {
    std::vector<std::pair<unsigned, double>> out;
    Plug p = n.plug(a);
    if (p.isNull()) return out;
    for (unsigned i : scene().logicalIndices(p)) out.emplace_back(i, scene().getDouble(p.element(i)));
    return out;
}

bool splitPath(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    auto desc = values(n, "description");
    auto params = values(n, "edge");
    if (desc.empty()) {
        out = m;
        return true;
    }
    if (int(num(n, "subdivision")) > 1)
        warnOnce(n, n.name + " (polySplit): subdivisions of the cuts are not made; each cut is one edge");
    std::vector<EdgePoint> points;
    for (size_t k = 0; k < desc.size(); ++k) {
        const double d = desc[k].second;
        if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) {
            err = "point " + std::to_string(desc[k].first) + " has a malformed description";
            return false;
        }
        const auto code = uint32_t(int32_t(d));
        if (!(code & 0x80000000u)) {
            err = "point " + std::to_string(desc[k].first) + " lies inside face " + std::to_string(code) +
                  "; only points on edges are evaluated";
            return false;
        }
        const int edge = int(code & 0x7fffffffu);
        double t = 0;
        bool found = false;
        for (const auto& [i, v] : params)
            if (i == desc[k].first) t = v, found = true;
        if (!found) {
            err = "point " + std::to_string(desc[k].first) + " has no parameter along its edge";
            return false;
        }
        if (edge >= m.numEdges()) {
            err = "point " + std::to_string(desc[k].first) + " names edge " + std::to_string(edge) +
                  " but the mesh has " + std::to_string(m.numEdges());
            return false;
        }
        points.push_back(EdgePoint{edge, t});
    }
    out = m;
    if (points.size() >= 2) return splitMesh(out, points, &err);
    // A single point only splits its edge.
    const EdgePoint& p = points[0];
    if (!std::isfinite(p.t) || p.t <= kSplitSnap || p.t >= 1 - kSplitSnap) return true;
    topo::EditMesh em;
    if (!em.load(m, &err)) return false;
    em.splitEdge(p.edge, p.t);
    return em.build(out, &err);
}

}  // namespace

void installSplitTypes(Scene& s) {
    type(s, "polySplit", "polyModifier", MFn::kPolySplit, 0x50535054,
         [](Node& n, const Plug& p) {
             return modify(n, p, "inputPolymesh", "output",
                           [&](const Mesh& m, Mesh& r, std::string& e) { return splitPath(n, m, r, e); });
         },
         {arr(makeNumeric("edge", "e", NumericType::kFloat)), arr(lng("description", "d")),
          arr(makeNumericCompound("vertices", "v", NumericType::k3Float, {"x", "y", "z"})),
          lng("subdivision", "s", 1), angle("smoothingangle", "sma", 3.14159265358979323846),
          boolean("m2015", "m2015"), boolean("insertWithEdgeFlow", "ief"), dbl("adjustEdgeFlow", "aef", 1),
          boolean("detachEdges", "de")});
}

}  // namespace host::scene
