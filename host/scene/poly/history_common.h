#pragma once
// Steps shared by the sources that evaluate modelling history nodes:
// attribute builders, reading the node's settings and chosen components,
// and the input-mesh-to-output-mesh shape of a modifier's compute.
#include "scene/poly/poly_eval.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace host::scene::histeval {

using meshgeom::Vec3;
using polyeval::meshOf;
using polyeval::meshValue;
using polyeval::warnOnce;

// ------------------------------------------------------------ attributes

inline AttrPtr out(AttrPtr a) {
    a->computed = true;
    a->storable = false;
    return a;
}
inline AttrPtr arr(AttrPtr a) {
    a->array = true;
    return a;
}
inline AttrPtr boolean(const char* l, const char* s, bool def = false) {
    return makeNumeric(l, s, NumericType::kBoolean, def ? 1 : 0);
}
inline AttrPtr dbl(const char* l, const char* s, double def = 0) { return makeNumeric(l, s, NumericType::kDouble, def); }
inline AttrPtr lng(const char* l, const char* s, double def = 0) { return makeNumeric(l, s, NumericType::kLong, def); }
inline AttrPtr str(const char* l, const char* s) { return makeTyped(l, s, "string"); }
inline AttrPtr angle(const char* l, const char* s, double def = 0) { return makeUnit(l, s, UnitType::kAngle, def); }
inline AttrPtr dist(const char* l, const char* s, double def = 0) { return makeUnit(l, s, UnitType::kDistance, def); }
inline AttrPtr double2(const char* l, const char* s, const char* c0, const char* s0, const char* c1, const char* s1,
                       double d0, double d1) {
    return makeNumericCompound(l, s, NumericType::k2Double,
                               {makeNumeric(c0, s0, NumericType::kDouble, d0), makeNumeric(c1, s1, NumericType::kDouble, d1)});
}

inline NodeType* type(Scene& s, const char* name, const char* parent, MFn::Type api, unsigned id, ComputeFn fn,
                      std::vector<AttrPtr> attrs) {
    NodeType* t = s.findType(name);
    if (t) return t;
    t = s.registerType(name, parent, api, id);
    for (auto& a : attrs) t->addAttribute(a);
    t->compute = std::move(fn);
    return t;
}

// ------------------------------------------------------------ common steps

inline double num(Node& n, const char* a) {
    Plug p = n.plug(a);
    return p.isNull() ? 0.0 : scene().getDouble(p);
}

// The whole number an attribute holds, for a count or an index. An int cast
// of a value that is not a number or lies past int's range is undefined, so
// such a value, and one outside [lo, hi], is refused: err names the
// attribute and the value, and the node's failure names the node.
inline bool wholeNumber(Node& n, const char* a, int lo, int hi, int& out, std::string& err) {
    const double v = num(n, a);
    if (v >= lo && v <= hi) {
        out = int(v);
        return true;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.15g", v);
    err = std::string(a) + " " + shown +
          (std::isnan(v) ? " is not a number"
           : v > hi      ? " is more than " + std::to_string(hi)
                         : " is less than " + std::to_string(lo));
    return false;
}

inline std::string text(Node& n, const char* a) {
    Plug p = n.plug(a);
    return p.isNull() ? std::string() : scene().getString(p);
}

// Which components of `kind` the node's inputComponents name; all of them
// when the list is empty or missing, as the host treats a modifier applied
// to a whole object.
inline std::vector<char> chosen(Node& n, const char* kind, int count) {
    std::vector<char> on(size_t(std::max(count, 0)), 0);
    Plug ics = n.plug("inputComponents");
    auto list = ics.isNull() ? nullptr : std::dynamic_pointer_cast<ComponentListData>(scene().getData(ics));
    if (!list || list->items.empty()) {
        std::fill(on.begin(), on.end(), 1);
        return on;
    }
    for (int i : list->indices(kind, count))
        if (i >= 0 && i < count) on[size_t(i)] = 1;
    return on;
}

// The usual shape of a modifier's compute: the input mesh in, a mesh out,
// a failure named on the node and handing on nothing.
template <class Fn>
MStatus modify(Node& n, const Plug& p, const char* inAttr, const char* outAttr, Fn&& fn) {
    Scene& s = scene();
    Plug o = n.plug(outAttr);
    if (o.isNull() || p.attr() != o.attr()) return MStatus::kSuccess;
    Value in = s.get(n.plug(inAttr));
    MeshDataPtr src = meshOf(in);
    if (!src) {
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    }
    Mesh m;
    std::string err;
    if (!fn(src->mesh, m, err)) {
        warnOnce(n, n.name + " (" + n.typeName() + "): " + err + "; it gives no geometry");
        s.setComputed(o, Value());
        return MStatus::kSuccess;
    }
    s.setComputed(o, meshValue(std::move(m)));
    return MStatus::kSuccess;
}

inline Vec3 apply(const Matrix4& w, const Vec3& p, double h = 1.0) {
    return Vec3(p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + h * w.m[3][0],
                p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + h * w.m[3][1],
                p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + h * w.m[3][2]);
}

// ------------------------------------------------------------ union-find

// The root of x's set, halving the path on the way.
inline int unionRoot(std::vector<int>& up, int x) {
    while (up[size_t(x)] != x) x = up[size_t(x)] = up[size_t(up[size_t(x)])];
    return x;
}
// Joins the sets of a and b under the lower root; false when already one.
inline bool unionLow(std::vector<int>& up, int a, int b) {
    a = unionRoot(up, a), b = unionRoot(up, b);
    if (a == b) return false;
    up[size_t(std::max(a, b))] = std::min(a, b);
    return true;
}

// ------------------------------------------------------------ UV projections

// The set of a projection: uvSetName, else the current one, made when missing.
int projectionSet(Node& n, Mesh& r);
// Worldspace modifiers work in the space of the shape they feed.
Matrix4 downstreamShapeMatrix(Node& n);
// Turning a frame as transforms turn: X, then Y, then Z.
Matrix4 rotationXYZ(double rx, double ry, double rz);
// Object space into a projection's frame: the frame sits at projectionCenter
// turned by rotate, looking down its Z axis (through the shape's world
// matrix first when the node works in world space).
Matrix4 projectionFrame(Node& n);
// A projected (u, v) centred on 0, turned by the node's rotationAngle about
// the middle, scaled by imageScale and moved onto imageCenter.
void placeInImage(Node& n, double& u, double& v);
// The UVs of a corner (face, vertex) -> (u, v); corners of one vertex share a
// UV when they return the same variant (a seam gives a vertex two).
using ProjectFn = std::function<int(int face, int vertex, double& u, double& v)>;
// Gives the chosen faces new UVs in set s, dropping their old ones and any
// UV no corner uses any more; s becomes the current set.
bool assignProjectedUVs(Mesh& r, int s, const std::vector<char>& faces, const ProjectFn& uvOf, std::string& err);
// The set with only the UVs some corner uses, in their order.
void compactUVs(Mesh& m, int s);
// Set s renumbered: new UV k is old UV order[k]; old UVs order leaves out
// are dropped (no corner may still use one).
void reorderUVs(Mesh& m, int s, const std::vector<int>& order);

// Chosen vertices closer than d merge, in vertex order: each joins the
// first earlier kept vertex within reach (with `always`, two chosen
// vertices merge whatever their distance) and sits at its group's
// average. Faces drop repeated corners and go below three; unused
// vertices go.
bool mergeCloseVertices(const Mesh& m, const std::vector<char>& on, double d, bool always, Mesh& out, std::string& err);

}  // namespace host::scene::histeval
