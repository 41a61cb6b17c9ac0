// polyCloseBorder: every border loop that holds a chosen edge gets one new
// face. The faces come after the input's, one per loop in the order of the
// loop's lowest chosen edge; each starts at the end of that edge and walks
// the loop against its neighbours' direction, so the normals agree. No
// vertex or edge is added. Each corner of a new face shares the UV that the
// face across its outgoing edge has there, as the application does.
#include "scene/poly/modelling/picks.h"

namespace host::scene {

using namespace histeval;

namespace {

// A border edge walked as its only face walks it: from `from` to `to`.
struct BorderStep {
    int edge = -1, from = -1, to = -1;
};

bool closeBorders(Node& n, const Mesh& m, Mesh& r, std::string& err) {
    r = m;
    const int ne = m.numEdges();
    std::vector<BorderStep> step(static_cast<size_t>(ne));
    // Border steps arriving at each vertex (a vertex on two loops has two).
    std::vector<std::vector<int>> arriving(size_t(m.numVertices()));
    for (int f = 0; f < m.numFaces(); ++f)
        for (int i = 0; i < m.faceCount(f); ++i) {
            int e = m.faceEdge(f, i);
            if (!m.onBoundaryEdge(e)) continue;
            BorderStep& s = step[size_t(e)];
            s = {e, m.faceVertex(f, i), m.faceVertex(f, m.nextCorner(f, i))};
            arriving[size_t(s.to)].push_back(e);
        }
    std::vector<char> used(static_cast<size_t>(ne), 0);
    const int firstNew = r.numFaces();
    for (int e : modelling::picked(n, "e", ne)) {
        if (step[size_t(e)].edge < 0 || used[size_t(e)]) continue;
        // The new face walks each border step backwards: after the step
        // a -> b it goes b -> a, then on along the step that arrives at a.
        std::vector<int> face;
        int at = e;
        bool closed = false;
        while (!used[size_t(at)]) {
            used[size_t(at)] = 1;
            const BorderStep& s = step[size_t(at)];
            face.push_back(s.to);
            int next = -1;
            for (int c : arriving[size_t(s.from)])
                if (!used[size_t(c)] || c == e) {
                    next = c;
                    if (c != e) break;
                }
            if (next == e) {
                closed = true;
                break;
            }
            if (next < 0) break;
            at = next;
        }
        if (!closed || face.size() < 3) {
            warnOnce(n, n.name + " (polyCloseBorder): the border through edge " + std::to_string(e) +
                            " does not close into a loop of three or more edges; it stays open");
            continue;
        }
        if (!r.addFaceFromVertices(face, false, &err)) return false;
    }
    std::vector<std::vector<modelling::CornerBlend>> uvs;
    for (int f = firstNew; f < r.numFaces(); ++f) {
        uvs.emplace_back();
        for (int i = 0; i < r.faceCount(f); ++i)
            uvs.back().push_back({{modelling::cornerAcross(r, r.faceEdge(f, i), f, r.faceVertex(f, i)), 1.0}});
    }
    modelling::uvsFromCorners(r, firstNew, uvs);
    return true;
}

MStatus computeCloseBorder(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output",
                  [&](const Mesh& m, Mesh& r, std::string& e) { return closeBorders(n, m, r, e); });
}

}  // namespace

void installCloseBorderTypes(Scene& s) {
    type(s, "polyCloseBorder", "polyModifier", MFn::kPolyCloseBorder, 0x50434c42, computeCloseBorder, {});
}

}  // namespace host::scene
