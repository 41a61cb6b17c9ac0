// Mirroring a mesh across a plane square to one axis: the copy's vertices
// and faces follow the originals in their order, its faces turned to face
// out, and (merge mode 1) copies of vertices on the plane are the
// originals themselves, so the halves join.
#include "scene/poly/modelling/rebuild.h"

#include <cmath>

namespace host::scene {

using namespace histeval;
using namespace modelling;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool mirror(Node& n, const Mesh& m, Mesh& out, std::string& err) {
    for (int f = 0; f < m.numFaces(); ++f)
        if (m.faceHasHoles(f)) {
            err = "mirroring faces with holes is not supported";
            return false;
        }
    const int axis = int(num(n, "axis"));
    if (axis < 0 || axis > 2) {
        err = "axis " + std::to_string(axis) + " is not one of 0 (x), 1 (y), 2 (z)";
        return false;
    }
    if (num(n, "cutMesh") != 0) warnOnce(n, n.name + " (polyMirror): cutting the mesh at the plane is not done; the whole mesh is mirrored");
    const int mergeMode = int(num(n, "mergeMode"));
    const double threshold = std::max(0.0, num(n, "mergeThreshold"));
    const Matrix4 w = workSpace(n), wi = w.inverse();
    const std::vector<Vec3> P = pointsThrough(m, w);
    Plug pp = n.plug("pivot");
    std::vector<double> piv = pp.isNull() ? std::vector<double>{} : scene().getNumbers(pp);
    double plane = piv.size() == 3 ? piv[size_t(axis)] : 0.0;
    if (num(n, "mirrorAxis") == 0 && !P.empty()) {
        // Bounding box: the side the direction names.
        double lo = 1e300, hi = -1e300;
        for (const Vec3& p : P) {
            double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            lo = std::min(lo, c), hi = std::max(hi, c);
        }
        plane = num(n, "axisDirection") != 0 ? hi : lo;
    }
    plane += num(n, "mirrorPosition");
    auto reflect = [&](Vec3 p) {
        double& c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        c = 2 * plane - c;
        return p;
    };
    auto onPlane = [&](const Vec3& p) { return std::fabs((axis == 0 ? p.x : axis == 1 ? p.y : p.z) - plane) <= threshold; };
    Rebuild b;
    b.startFrom(m);
    std::vector<int> copy(P.size());
    for (size_t v = 0; v < P.size(); ++v) {
        bool border = false;
        for (int e : m.vertexEdges(int(v))) border = border || m.onBoundaryEdge(e);
        copy[v] = mergeMode == 1 && border && onPlane(P[v]) ? int(v) : b.addPoint(apply(wi, reflect(P[v])));
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> vs, cs;
        for (int i = 0; i < m.faceCount(f); ++i) vs.push_back(m.faceVertex(f, i)), cs.push_back(m.faceOffset(f) + i);
        b.addFace(vs, cs);
    }
    for (int f = 0; f < m.numFaces(); ++f) {
        std::vector<int> vs, cs;
        const int c = m.faceCount(f);
        for (int k = 0; k < c; ++k) {
            int i = (c - k) % c;
            vs.push_back(copy[size_t(m.faceVertex(f, i))]);
            cs.push_back(m.faceOffset(f) + i);
        }
        b.addFace(vs, cs);
    }
    // Copies of edges keep the smoothness of their originals.
    const int firstNew = m.numEdges();
    if (!b.finish(m, out, err)) return false;
    std::vector<int> original(size_t(out.numVertices()), -1);
    for (int v = 0; v < m.numVertices(); ++v) original[size_t(copy[size_t(v)])] = v;
    for (int e = firstNew; e < out.numEdges(); ++e) {
        int a = original[size_t(out.edge(e).v0)], z = original[size_t(out.edge(e).v1)];
        int src = a >= 0 && z >= 0 ? m.findEdge(a, z) : -1;
        if (src >= 0) out.setEdgeSmooth(e, m.edge(src).smooth);
    }
    return true;
}

MStatus computeMirror(Node& n, const Plug& p) {
    return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return mirror(n, m, r, e); });
}

}  // namespace

void installMirrorTypes(Scene& s) {
    type(s, "polyMirror", "polyModifier", MFn::kPolyMirror, 0x504d4952, computeMirror,
         {makeEnum("axis", "a", {{"X", 0}, {"Y", 1}, {"Z", 2}}, 0),
          makeEnum("axisDirection", "ad", {{"Negative", 0}, {"Positive", 1}}, 1),
          makeEnum("mirrorAxis", "ma", {{"Bounding Box", 0}, {"Object", 1}, {"World", 2}}, 1), dist("mirrorPosition", "mps"),
          makeEnum("mergeMode", "mm", {{"None", 0}, {"Merge Border Vertices", 1}, {"Bridge Border Edges", 2}}, 1),
          dist("mergeThreshold", "mt", 0.001), makeEnum("mergeThresholdType", "mtt", {{"Automatic", 0}, {"Custom", 1}}, 0),
          makeEnum("direction", "d", {{"+X", 0}, {"-X", 1}, {"+Y", 2}, {"-Y", 3}, {"+Z", 4}, {"-Z", 5}}, 0),
          makeUnitCompound("pivot", "p", UnitType::kDistance, {"pivotX", "pivotY", "pivotZ"}, {"px", "py", "pz"}),
          boolean("cutMesh", "cm"), boolean("flipUVs", "fuv"), makeEnum("mirrorU", "mu", {{"None", 0}, {"Flip", 1}}, 0),
          angle("smoothingAngle", "sa", 30.0 * kPi / 180.0), boolean("worldSpace", "ws", true), makeMatrix("inputMatrix", "ix"),
          makeMatrix("manipMatrix", "mp")});
}

}  // namespace host::scene
