// Deformers that move a mesh's points: the nonLinear deformer with its six
// handle shapes (bend, flare, sine, squash, twist, wave), the lattice (ffd)
// deformer, blendShape and cluster. The handle and lattice deformers work in
// the handle's or lattice's space: a point goes to world space through the
// deformed shape's world matrix, into the handle's space through the inverse
// of the handle's matrix, is moved there, and comes back the same way. The move is scaled by the
// envelope and by the point's weight (weightList, 1 where none is stored).
#include "scene/commands/cmd_common.h"
#include "scene/poly/poly_eval.h"
#include "scene/poly/poly_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace polyeval;

namespace {

constexpr double kPi = 3.14159265358979323846;

AttrPtr out(AttrPtr a) {
    a->computed = true;
    a->storable = false;
    return a;
}
AttrPtr keyed(AttrPtr a) {
    a->keyable = true;
    return a;
}
AttrPtr dbl(const char* l, const char* s, double def = 0) { return keyed(makeNumeric(l, s, NumericType::kDouble, def)); }
AttrPtr angle(const char* l, const char* s, double def = 0) { return keyed(makeUnit(l, s, UnitType::kAngle, def)); }
AttrPtr lng(const char* l, const char* s, double def = 0) { return makeNumeric(l, s, NumericType::kLong, def); }
AttrPtr boolean(const char* l, const char* s, bool def = false) {
    return makeNumeric(l, s, NumericType::kBoolean, def ? 1 : 0);
}

Vec3 apply(const Matrix4& w, const Vec3& p) {
    return Vec3(p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0],
                p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1],
                p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2]);
}

double num(Node& n, const char* a, double fallback = 0) {
    Plug p = n.plug(a);
    return p.isNull() ? fallback : scene().getDouble(p);
}

// The shape a deformer's output idx ends in (through groupParts, other
// deformers ...), else the shape its input comes from: its world matrix is
// the geometry's place in the world.
Node* deformedShape(Node& n, unsigned idx) {
    Scene& s = scene();
    std::vector<Plug> todo{n.plug("outputGeometry").element(idx)};
    for (int guard = 0; guard < 256 && !todo.empty(); ++guard) {
        Plug at = todo.back();
        todo.pop_back();
        for (const Plug& dst : s.destinationsOf(at)) {
            if (isMeshShape(dst.node)) return dst.node;
            for (const auto& [path, d] : dst.node->outputs) {
                (void)path;
                if (d.node && d.node != dst.node) {
                    Plug src{dst.node, path};
                    todo.push_back(src);
                }
            }
        }
    }
    Plug up = s.sourceOf(n.plug("input").element(idx).child(n.type->attribute("inputGeometry")));
    for (int guard = 0; guard < 256 && up.node; ++guard) {
        if (isMeshShape(up.node)) return up.node;
        Plug next;
        for (const auto& [dst, src] : up.node->inputs) {
            (void)dst;
            next = src;
            break;
        }
        up = next;
    }
    return nullptr;
}

double weightOf(Node& n, unsigned idx, unsigned v) {
    Attribute* wl = n.attribute("weightList");
    Attribute* w = n.attribute("weights");
    if (!wl || !w) return 1.0;
    Plug el = n.plug(wl).element(idx).child(w).element(v);
    Scene& s = scene();
    if (!s.existingSlot(el) && s.sourceOf(el).isNull()) return 1.0;
    return s.getDouble(el);
}

// The vertices of input idx in the deformer's set: the components of the
// groupParts upstream that carries the input's groupId; all of them when
// there is none (a deformer made on the whole object).
std::vector<char> members(Node& n, unsigned idx, int count) {
    Scene& s = scene();
    std::vector<char> on(size_t(std::max(count, 0)), 1);
    Plug in = n.plug("input").element(idx);
    Plug gi = in.child(n.type->attribute("groupId"));
    if (s.sourceOf(gi).isNull() && !s.existingSlot(gi)) return on;
    const double id = s.getDouble(gi);
    Plug up = s.sourceOf(in.child(n.type->attribute("inputGeometry")));
    for (int guard = 0; guard < 64 && up.node && !isMeshShape(up.node); ++guard) {
        Node& x = *up.node;
        if (x.type->isA("groupParts")) {
            if (num(x, "groupId", -1) == id) {
                auto list = std::dynamic_pointer_cast<ComponentListData>(s.getData(x.plug("inputComponents")));
                if (!list || list->items.empty()) return on;
                std::fill(on.begin(), on.end(), 0);
                for (int i : list->indices("vtx", count)) on[size_t(i)] = 1;
                return on;
            }
            up = s.sourceOf(x.plug("inputGeometry"));
        } else if (x.type->isA("geometryFilter")) {
            up = s.sourceOf(x.plug("input").element(0).child(x.type->attribute("inputGeometry")));
        } else {
            break;
        }
    }
    return on;
}

// Runs `move` (handle-space point in, handle-space point out) over every
// point of input idx (or only the deformer set's, with membersOnly) and
// hands the result on.
template <class Move>
MStatus deformPoints(Node& n, const Plug& p, const Matrix4& toHandle, Move&& move, bool membersOnly = false) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    unsigned idx = !p.path.empty() && p.path[0].attr == og.attr() && p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Value v = s.get(n.plug("input").element(idx).child(n.type->attribute("inputGeometry")));
    MeshDataPtr src = meshOf(v);
    const double env = num(n, "envelope", 1);
    if (!src || env == 0) {
        s.setComputed(og.element(idx), v);
        return MStatus::kSuccess;
    }
    Node* shape = deformedShape(n, idx);
    Matrix4 geom = shape ? cmds::worldMatrix(shape) : Matrix4();
    Matrix4 into = geom * toHandle, back = into.inverse();
    Mesh m = src->mesh;
    std::vector<Vec3f> pts = m.points();
    std::vector<char> in = membersOnly ? members(n, idx, int(pts.size())) : std::vector<char>(pts.size(), 1);
    for (size_t i = 0; i < pts.size(); ++i) {
        if (!in[i]) continue;
        double w = env * weightOf(n, idx, unsigned(i));
        if (w == 0) continue;
        Vec3 q = apply(into, pts[i].d());
        Vec3 moved = apply(back, move(q));
        Vec3 o = pts[i].d();
        pts[i] = Vec3f(o + (moved - o) * w);
    }
    m.setPoints(pts);
    s.setComputed(og.element(idx), meshValue(std::move(m)));
    return MStatus::kSuccess;
}

double clampTo(double x, double lo, double hi) { return std::max(lo, std::min(hi, x)); }

// ------------------------------------------------------------ handle shapes

// Bend: the stretch of the handle's Y axis between the bounds is bent into
// an arc in the XY plane; curvature is the arc's curvature (1 / radius, per
// unit of handle length), so a positive value bends the +Y end towards +X.
// Beyond the bounds the points carry on straight along the arc's end tangent.
Vec3 bend(Node& h, const Vec3& q) {
    double k = num(h, "curvature"), lo = num(h, "lowBound", -1), hi = num(h, "highBound", 1);
    if (k == 0) return q;
    double yc = clampTo(q.y, std::min(lo, 0.0), std::max(hi, 0.0)), rest = q.y - yc;
    double th = k * yc, r = 1.0 / k;
    double x = r - (r - q.x) * std::cos(th) + rest * std::sin(th);
    double y = (r - q.x) * std::sin(th) + rest * std::cos(th);
    return Vec3(x, y, q.z);
}

// Twist: turns about the handle's Y axis by an angle going from startAngle
// at the low bound to endAngle at the high bound (held beyond them).
Vec3 twist(Node& h, const Vec3& q) {
    double lo = num(h, "lowBound", -1), hi = num(h, "highBound", 1);
    double t = hi > lo ? clampTo((q.y - lo) / (hi - lo), 0, 1) : 0;
    double a = num(h, "startAngle") + t * (num(h, "endAngle") - num(h, "startAngle"));
    return Vec3(q.x * std::cos(a) + q.z * std::sin(a), q.y, -q.x * std::sin(a) + q.z * std::cos(a));
}

// Flare: X and Z scale from the start values at the low bound to the end
// values at the high bound, plus `curve` at the middle falling off as a
// parabola towards the bounds (held beyond them).
Vec3 flare(Node& h, const Vec3& q) {
    double lo = num(h, "lowBound", -1), hi = num(h, "highBound", 1);
    double t = hi > lo ? clampTo((q.y - lo) / (hi - lo), 0, 1) : 0;
    double bulge = num(h, "curve") * 4 * t * (1 - t);
    double sx = num(h, "startFlareX", 1) + t * (num(h, "endFlareX", 1) - num(h, "startFlareX", 1)) + bulge;
    double sz = num(h, "startFlareZ", 1) + t * (num(h, "endFlareZ", 1) - num(h, "startFlareZ", 1)) + bulge;
    return Vec3(q.x * sx, q.y, q.z * sz);
}

// Amplitude falls off from the middle towards the bounds: dropoff 1 takes
// it to nothing at the bounds, -1 to nothing at the middle.
double dropped(double amp, double dropoff, double r) {
    dropoff = clampTo(dropoff, -1, 1);
    return dropoff >= 0 ? amp * (1 - dropoff * r) : amp * (1 + dropoff * (1 - r));
}

// Sine: points move along X by amplitude * sin(2 pi (y + offset) / wavelength),
// y taken between the bounds (held beyond them).
Vec3 sine(Node& h, const Vec3& q) {
    double lo = num(h, "lowBound", -1), hi = num(h, "highBound", 1), wl = num(h, "wavelength", 2);
    if (wl == 0) return q;
    double yc = clampTo(q.y, std::min(lo, 0.0), std::max(hi, 0.0));
    double bound = yc >= 0 ? hi : -lo;
    double r = bound > 0 ? std::fabs(yc) / bound : 0;
    double a = dropped(num(h, "amplitude"), num(h, "dropoff"), r);
    return Vec3(q.x + a * std::sin(2 * kPi * (yc + num(h, "offset")) / wl), q.y, q.z);
}

// Squash: between the bounds, Y scales by (1 + factor) about the handle's
// origin and X and Z swell by expand * (1 / sqrt(1 + factor) - 1), fully at
// maxExpandPos (a fraction of the way from the low to the high bound) and
// falling off linearly to nothing at the bounds. Beyond the bounds points
// move with the bound's end of the handle.
Vec3 squash(Node& h, const Vec3& q) {
    double lo = num(h, "lowBound", -1), hi = num(h, "highBound", 1), f = num(h, "factor");
    double s = 1 + f;
    if (s <= 0) s = 1e-6;
    double yc = clampTo(q.y, std::min(lo, 0.0), std::max(hi, 0.0));
    double y = yc * s + (q.y - yc);
    double t = hi > lo ? clampTo((q.y - lo) / (hi - lo), 0, 1) : 0;
    double peak = clampTo(num(h, "maxExpandPos", 0.5), 1e-6, 1 - 1e-6);
    double profile = t <= peak ? t / peak : (1 - t) / (1 - peak);
    double swell = 1 + num(h, "expand", 1) * (1 / std::sqrt(s) - 1) * profile;
    return Vec3(q.x * swell, y, q.z * swell);
}

// Wave: ripples outward in the handle's XZ plane, moving points along Y by
// amplitude * sin(2 pi (r + offset) / wavelength) for distances r between
// minRadius and maxRadius; dropoff weakens it towards maxRadius.
Vec3 wave(Node& h, const Vec3& q) {
    double wl = num(h, "wavelength", 1), lo = num(h, "minRadius"), hi = num(h, "maxRadius", 1);
    if (wl == 0) return q;
    double r = std::sqrt(q.x * q.x + q.z * q.z);
    if (r < lo || r > hi) return q;
    double frac = hi > lo ? (r - lo) / (hi - lo) : 0;
    double a = dropped(num(h, "amplitude"), num(h, "dropoff"), frac);
    return Vec3(q.x, q.y + a * std::sin(2 * kPi * (r + num(h, "offset")) / wl), q.z);
}

MStatus computeNonLinear(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    Node* handle = s.sourceOf(n.plug("deformerData")).node;
    Matrix4 toHandle = s.getMatrix(n.plug("matrix")).inverse();
    std::string type = handle ? handle->typeName() : "";
    Vec3 (*fn)(Node&, const Vec3&) = nullptr;
    if (type == "deformBend") fn = bend;
    else if (type == "deformTwist") fn = twist;
    else if (type == "deformFlare") fn = flare;
    else if (type == "deformSine") fn = sine;
    else if (type == "deformSquash") fn = squash;
    else if (type == "deformWave") fn = wave;
    if (!fn) {
        unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
        warnOnce(n, n.name + " (nonLinear): " +
                        (handle ? "handle " + handle->name + " of type " + type + " is not a known deformer handle"
                                : std::string("no deformer handle is connected")) +
                        "; it gives no geometry");
        s.setComputed(og.element(idx), Value());
        return MStatus::kSuccess;
    }
    return deformPoints(n, p, toHandle, [&](const Vec3& q) { return fn(*handle, q); });
}

// ------------------------------------------------------------ lattices

// A lattice's points in its own space: the stored cache (".cc", written as
// "s t u count x y z ..."), else the even grid over the unit cube, moved by
// the shape's point tweaks. s varies fastest, then t, then u.
struct Grid {
    int s = 2, t = 5, u = 2;
    std::vector<Vec3> pts;
    const Vec3& at(int i, int j, int k) const { return pts[size_t((k * t + j) * s + i)]; }
};

bool latticeGrid(Node& lat, Grid& g, std::string& err) {
    Scene& sc = scene();
    g.s = int(num(lat, "sDivisions", 2));
    g.t = int(num(lat, "tDivisions", 5));
    g.u = int(num(lat, "uDivisions", 2));
    if (g.s < 2 || g.t < 2 || g.u < 2 || g.s > 100 || g.t > 100 || g.u > 100) {
        err = "lattice " + lat.name + " has a bad size";
        return false;
    }
    const size_t count = size_t(g.s) * size_t(g.t) * size_t(g.u);
    g.pts.clear();
    Attribute* cc = lat.attribute("cachedLattice");
    Slot* sl = cc ? sc.slot(lat.plug(cc), false) : nullptr;
    auto gd = sl ? std::get_if<DataPtr>(&sl->value) : nullptr;
    auto words = gd ? std::dynamic_pointer_cast<GenericData>(*gd) : nullptr;
    if (words && words->tokens.size() >= 4) {
        const auto& w = words->tokens;
        auto number = [&](size_t i, double& v) {
            char* end = nullptr;
            v = std::strtod(w[i].c_str(), &end);
            return end && *end == '\0' && std::isfinite(v);
        };
        double ds, dt, du, dn;
        if (!number(0, ds) || !number(1, dt) || !number(2, du) || !number(3, dn) || int(ds) != g.s || int(dt) != g.t ||
            int(du) != g.u || size_t(dn) != count || w.size() != 4 + 3 * count) {
            err = "lattice " + lat.name + ": its stored points do not match its divisions";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            double x, y, z;
            if (!number(4 + 3 * i, x) || !number(5 + 3 * i, y) || !number(6 + 3 * i, z)) {
                err = "lattice " + lat.name + ": a stored point is not a number";
                return false;
            }
            g.pts.emplace_back(x, y, z);
        }
    } else {
        for (int k = 0; k < g.u; ++k)
            for (int j = 0; j < g.t; ++j)
                for (int i = 0; i < g.s; ++i)
                    g.pts.emplace_back(double(i) / (g.s - 1) - 0.5, double(j) / (g.t - 1) - 0.5, double(k) / (g.u - 1) - 0.5);
    }
    Plug tw = lat.plug("pnts");
    if (!tw.isNull())
        for (unsigned i : sc.logicalIndices(tw)) {
            if (i >= count) continue;
            std::vector<double> d = sc.getNumbers(tw.element(i));
            if (d.size() == 3) g.pts[i] += Vec3(d[0], d[1], d[2]);
        }
    return true;
}


// Weights of the lattice points along one direction with `count` points:
// globally the Bernstein polynomials of degree count - 1 (free-form
// deformation); in local mode only `influence` neighbouring points act,
// weighted by the Bernstein polynomials over that window.
void axisWeights(double x, int count, bool local, int influence, int& first, std::vector<double>& w) {
    int k = local ? std::max(2, std::min(influence, count)) : count;
    double pos = x * (count - 1);
    int cell = int(std::floor(pos));
    first = std::max(0, std::min(count - k, cell - (k - 2) / 2));
    double t = (pos - first) / (k - 1);
    // The Bernstein weights of degree k - 1 by repeated blending, which
    // stays finite where binomials times powers would not.
    w.assign(size_t(k), 0);
    w[0] = 1;
    for (int deg = 1; deg < k; ++deg)
        for (int j = deg; j >= 0; --j)
            w[size_t(j)] = (j < deg ? (1 - t) * w[size_t(j)] : 0) + (j > 0 ? t * w[size_t(j - 1)] : 0);
}

MStatus computeFfd(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Node* lat = s.sourceOf(n.plug("deformedLatticePoints")).node;
    Grid g;
    std::string err;
    if (!lat || lat->typeName() != "lattice") err = "no lattice is connected";
    else latticeGrid(*lat, g, err);
    if (!err.empty()) {
        warnOnce(n, n.name + " (ffd): " + err + "; it gives no geometry");
        s.setComputed(og.element(idx), Value());
        return MStatus::kSuccess;
    }
    Matrix4 base = s.getMatrix(n.plug("baseLatticeMatrix"));
    Matrix4 deformed = s.getMatrix(n.plug("deformedLatticeMatrix"));
    const bool local = num(n, "local") != 0;
    const int li[3] = {int(num(n, "localInfluenceS", 2)), int(num(n, "localInfluenceT", 2)), int(num(n, "localInfluenceU", 2))};
    const bool outside = int(num(n, "outsideLattice")) != 0;
    // Into the base lattice's unit cube; out through the deformed lattice.
    Matrix4 baseInv = base.inverse();
    return deformPoints(n, p, baseInv, [&](const Vec3& q) {
        double c[3] = {q.x + 0.5, q.y + 0.5, q.z + 0.5};
        const double eps = 1e-9;
        bool inside = c[0] >= -eps && c[0] <= 1 + eps && c[1] >= -eps && c[1] <= 1 + eps && c[2] >= -eps && c[2] <= 1 + eps;
        if (!inside && !outside) return q;
        for (double& x : c) x = clampTo(x, 0, 1);
        int f[3];
        std::vector<double> w[3];
        const int dims[3] = {g.s, g.t, g.u};
        for (int a = 0; a < 3; ++a) axisWeights(c[a], dims[a], local, li[a], f[a], w[a]);
        Vec3 r;
        for (size_t k = 0; k < w[2].size(); ++k)
            for (size_t j = 0; j < w[1].size(); ++j)
                for (size_t i = 0; i < w[0].size(); ++i)
                    r += g.at(f[0] + int(i), f[1] + int(j), f[2] + int(k)) * (w[0][i] * w[1][j] * w[2][k]);
        // r is in the deformed lattice's space: bring it into the base's.
        return apply(deformed * baseInv, r);
    });
}

// Deformers not modelled here hand on their input unchanged, which is
// their shape at rest; the first evaluation says so, naming the mesh (and
// why, when a deformer we do evaluate meets a setup it cannot follow).
MStatus restPassThrough(Node& n, const Plug& p, const std::string& why) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    unsigned idx = !p.path.empty() && p.path[0].attr == og.attr() && p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Value v = s.get(n.plug("input").element(idx).child(n.type->attribute("inputGeometry")));
    if (meshOf(v) && num(n, "envelope", 1) != 0) {
        Node* shape = deformedShape(n, idx);
        warnOnce(n, "Mesh " + (shape ? shape->name : std::string("?")) + ": deformer " + n.name + " of type " +
                        n.typeName() + " is not evaluated; its input geometry is handed on unchanged." +
                        (why.empty() ? std::string() : " (" + why + ")"));
    }
    s.setComputed(og.element(idx), v);
    return MStatus::kSuccess;
}

MStatus computeRestPassThrough(Node& n, const Plug& p) { return restPassThrough(n, p, ""); }

// ------------------------------------------------------------ blend shapes

// Per-vertex values of a float array (weights), `def` where none is stored.
std::vector<double> perVertex(const Plug& arr, size_t count, double def) {
    std::vector<double> v(count, def);
    if (arr.isNull()) return v;
    Scene& s = scene();
    for (unsigned i : s.logicalIndices(arr))
        if (i < count) v[i] = s.getDouble(arr.element(i));
    return v;
}

// One shape of a target: the full weight at 1 (item 6000), in-betweens at
// (item - 5000) / 1000. Its moves are per vertex of the base.
struct TargetItem {
    double at = 1;
    std::vector<Vec3> delta;
};

// The moves of item `it` for a base of `base` points: a live target mesh
// (connected to inputGeomTarget) against the base, else the stored deltas
// with the vertices they belong to. False with a reason when they do not fit.
bool itemDeltas(Node& n, const Plug& it, const std::vector<Vec3f>& base, std::vector<Vec3>& d, std::string& why) {
    Scene& s = scene();
    d.assign(base.size(), Vec3());
    Plug geom = it.child(n.type->attribute("inputGeomTarget"));
    if (!s.sourceOf(geom).isNull()) {
        MeshDataPtr t = meshOf(s.get(geom));
        if (!t) {
            why = "target " + s.sourceOf(geom).node->name + " gives no mesh";
            return false;
        }
        const std::vector<Vec3f>& tp = t->mesh.points();
        if (tp.size() != base.size()) {
            why = "target " + s.sourceOf(geom).node->name + " has " + std::to_string(tp.size()) + " vertices, the base " +
                  std::to_string(base.size());
            return false;
        }
        for (size_t i = 0; i < base.size(); ++i) d[i] = tp[i].d() - base[i].d();
        return true;
    }
    auto pts = std::dynamic_pointer_cast<PointArrayData>(s.getData(it.child(n.type->attribute("inputPointsTarget"))));
    if (!pts || pts->values.empty()) return true;
    auto comps = std::dynamic_pointer_cast<ComponentListData>(s.getData(it.child(n.type->attribute("inputComponentsTarget"))));
    std::vector<int> ids;
    if (comps && !comps->items.empty()) ids = comps->indices("vtx", int(base.size()));
    else
        for (size_t i = 0; i < pts->values.size(); ++i) ids.push_back(int(i));
    if (ids.size() != pts->values.size()) {
        why = "stored target " + it.name() + " has " + std::to_string(pts->values.size()) + " points for " +
              std::to_string(ids.size()) + " vertices";
        return false;
    }
    for (size_t k = 0; k < ids.size(); ++k) {
        if (ids[k] < 0 || size_t(ids[k]) >= base.size()) {
            why = "stored target " + it.name() + " names vertex " + std::to_string(ids[k]) + " of a base with " +
                  std::to_string(base.size());
            return false;
        }
        const auto& q = pts->values[k];
        d[size_t(ids[k])] = Vec3(q[0], q[1], q[2]);
    }
    return true;
}

// The move of a target at weight w: along the line through its shapes
// (rest at 0, in-betweens, full at 1), carried on past the ends.
Vec3 blendAt(const std::vector<TargetItem>& items, size_t v, double w) {
    // items is sorted by `at` and holds the rest shape (at 0, no move).
    size_t hi = 1;
    while (hi + 1 < items.size() && items[hi].at < w) ++hi;
    const TargetItem &a = items[hi - 1], &b = items[hi];
    double t = (w - a.at) / (b.at - a.at);
    return a.delta[v] + (b.delta[v] - a.delta[v]) * t;
}

MStatus computeBlendShape(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Value v = s.get(n.plug("input").element(idx).child(n.type->attribute("inputGeometry")));
    MeshDataPtr src = meshOf(v);
    const double env = num(n, "envelope", 1);
    if (!src || env == 0) {
        s.setComputed(og.element(idx), v);
        return MStatus::kSuccess;
    }
    const std::vector<Vec3f>& base = src->mesh.points();
    Plug weight = n.plug("weight");
    Plug it = n.plug("inputTarget").element(idx);
    Plug groups = it.child(n.type->attribute("inputTargetGroup"));
    std::vector<unsigned> targets = s.logicalIndices(weight);
    for (unsigned t : s.logicalIndices(groups)) targets.push_back(t);
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

    std::vector<Vec3> sum(base.size());
    bool moved = false;
    for (unsigned t : targets) {
        const double w = s.getDouble(weight.element(t));
        if (w == 0) continue;
        Plug group = groups.element(t);
        Plug items = group.child(n.type->attribute("inputTargetItem"));
        std::vector<TargetItem> shapes{TargetItem{0, std::vector<Vec3>(base.size())}};
        for (unsigned k : s.logicalIndices(items)) {
            TargetItem ti;
            ti.at = (double(k) - 5000.0) / 1000.0;
            std::string why;
            if (!itemDeltas(n, items.element(k), base, ti.delta, why)) return restPassThrough(n, p, why);
            if (ti.at == 0) continue;  // the rest shape is no move by definition
            shapes.push_back(std::move(ti));
        }
        if (shapes.size() < 2) continue;
        std::sort(shapes.begin(), shapes.end(), [](const TargetItem& a, const TargetItem& b) { return a.at < b.at; });
        std::vector<double> tw = perVertex(group.child(n.type->attribute("targetWeights")), base.size(), 1);
        for (size_t i = 0; i < base.size(); ++i)
            if (tw[i] != 0) sum[i] += blendAt(shapes, i, w) * tw[i];
        moved = true;
    }
    if (!moved) {
        s.setComputed(og.element(idx), v);
        return MStatus::kSuccess;
    }
    std::vector<double> bw = perVertex(it.child(n.type->attribute("baseWeights")), base.size(), 1);
    std::vector<char> in = members(n, idx, int(base.size()));
    Mesh m = src->mesh;
    std::vector<Vec3f> pts = m.points();
    for (size_t i = 0; i < pts.size(); ++i)
        if (in[i]) pts[i] = Vec3f(pts[i].d() + sum[i] * (env * bw[i]));
    m.setPoints(pts);
    s.setComputed(og.element(idx), meshValue(std::move(m)));
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ clusters

// A cluster moves points (in the world) by its handle's matrix relative to
// the handle's place when bound: world * bindPreMatrix * matrix, scaled by
// the envelope and the point's weight. The geometry's place is the stored
// geomMatrix of the input when there is one, else the shape's world matrix.
MStatus computeCluster(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    if (num(n, "relative") != 0) return restPassThrough(n, p, "relative mode is not evaluated");
    Matrix4 move = s.getMatrix(n.plug("bindPreMatrix")) * s.getMatrix(n.plug("matrix"));
    // deformPoints takes points through the shape's world matrix; a stored
    // geomMatrix takes its place.
    Matrix4 toHandle;
    Plug gm = n.plug("geomMatrix").element(idx);
    if (s.existingSlot(gm) || !s.sourceOf(gm).isNull()) {
        Node* shape = deformedShape(n, idx);
        Matrix4 geom = shape ? cmds::worldMatrix(shape) : Matrix4();
        toHandle = geom.inverse() * s.getMatrix(gm);
    }
    return deformPoints(n, p, toHandle, [&](const Vec3& q) { return apply(move, q); }, true);
}

NodeType* shapeType(Scene& s, const char* name, const char* parent, MFn::Type api, unsigned id, std::vector<AttrPtr> attrs) {
    NodeType* t = s.findType(name);
    if (t) return t;
    t = s.registerType(name, parent, api, id);
    for (auto& a : attrs) t->addAttribute(a);
    return t;
}

}  // namespace

void installDeformerTypes(Scene& s) {
    if (!s.findType("weightGeometryFilter")) {
        NodeType* w = s.registerType("weightGeometryFilter", "geometryFilter", MFn::kWeightGeometryFilt, 0);
        w->abstract = true;
        AttrPtr weights = makeNumeric("weights", "w", NumericType::kFloat, 1);
        weights->array = true;
        AttrPtr list = makeCompound("weightList", "wl", {weights});
        list->array = true;
        w->addAttribute(list);
    }
    if (!s.findType("nonLinear")) {
        NodeType* t = s.registerType("nonLinear", "weightGeometryFilter", MFn::kNonLinear, 0x464e4c44);
        t->addAttribute(makeTyped("deformerData", "dd", "deformData"));
        t->addAttribute(makeMatrix("matrix", "ma"));
        t->compute = computeNonLinear;
    }
    if (!s.findType("ffd")) {
        NodeType* t = s.registerType("ffd", "weightGeometryFilter", MFn::kFFD, 0x46464644);
        for (AttrPtr a : {makeTyped("deformedLatticePoints", "dpt", "lattice"), makeMatrix("deformedLatticeMatrix", "dlm"),
                          makeMatrix("baseLatticeMatrix", "blm"), boolean("local", "lo"), lng("localInfluenceS", "lis", 2),
                          lng("localInfluenceT", "lit", 2), lng("localInfluenceU", "liu", 2),
                          makeEnum("outsideLattice", "ol", {{"Inside", 0}, {"All", 1}, {"Falloff", 2}}, 0),
                          makeNumeric("outsideFalloffDist", "ofd", NumericType::kDouble, 1),
                          boolean("usePartialResolution", "upr"), makeNumeric("partialResolution", "pr", NumericType::kDouble, 0.01),
                          boolean("bindToOriginalGeometry", "bo"), boolean("freezeGeometry", "fg")})
            t->addAttribute(a);
        t->compute = computeFfd;
    }
    if (!s.findType("blendShape")) {
        NodeType* t = s.registerType("blendShape", "geometryFilter", MFn::kGeometryFilt, 0x46424c44);
        auto arrayOf = [](AttrPtr a) {
            a->array = true;
            return a;
        };
        AttrPtr item = arrayOf(makeCompound("inputTargetItem", "iti",
                                            {makeGeneric("inputGeomTarget", "igt"), makeTyped("inputPointsTarget", "ipt", "pointArray"),
                                             makeTyped("inputComponentsTarget", "ict", "componentList")}));
        AttrPtr group = arrayOf(makeCompound(
            "inputTargetGroup", "itg", {item, arrayOf(makeNumeric("targetWeights", "tw", NumericType::kFloat, 1))}));
        t->addAttribute(arrayOf(keyed(makeNumeric("weight", "w", NumericType::kFloat, 0))));
        t->addAttribute(arrayOf(
            makeCompound("inputTarget", "it", {group, arrayOf(makeNumeric("baseWeights", "bw", NumericType::kFloat, 1))})));
        t->addAttribute(makeEnum("origin", "o", {{"world", 0}, {"local", 1}}, 1));
        t->addAttribute(boolean("topologyCheck", "tc", true));
        t->compute = computeBlendShape;
    }
    if (!s.findType("cluster")) {
        NodeType* t = s.registerType("cluster", "weightGeometryFilter", MFn::kGeometryFilt, 0x46434c53);
        AttrPtr gm = makeMatrix("geomMatrix", "gm");
        gm->array = true;
        for (AttrPtr a : {makeMatrix("matrix", "ma"), makeMatrix("bindPreMatrix", "pm"), makeMatrix("weightedMatrix", "wm"),
                          makeMatrix("preMatrix", "pre"), makeMatrix("postMatrix", "post"), gm, boolean("relative", "rel"),
                          boolean("angleInterpolation", "ai"), makeGeneric("clusterXforms", "x")})
            t->addAttribute(a);
        t->compute = computeCluster;
    }
    if (!s.findType("clusterHandle")) {
        NodeType* h = s.registerType("clusterHandle", "shape", MFn::kInvalid, 0x46434c48);
        h->addAttribute(out(makeGeneric("clusterTransforms", "x")));
        h->addAttribute(makeNumeric("originX", "ox", NumericType::kDouble));
        h->addAttribute(makeNumeric("originY", "oy", NumericType::kDouble));
        h->addAttribute(makeNumeric("originZ", "oz", NumericType::kDouble));
    }
    // Handle shapes: their attributes say how the nonLinear node deforms.
    if (!s.findType("deformFunc")) {
        NodeType* f = s.registerType("deformFunc", "shape", MFn::kDeformFunc, 0);
        f->abstract = true;
        f->addAttribute(out(makeGeneric("deformerData", "dd")));
        f->addAttribute(makeNumeric("handleWidth", "hw", NumericType::kDouble, 1));
    }
    auto bounds = [] { return std::vector<AttrPtr>{dbl("lowBound", "lb", -1), dbl("highBound", "hb", 1)}; };
    auto with = [&](std::vector<AttrPtr> a) {
        auto b = bounds();
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    shapeType(s, "deformBend", "deformFunc", MFn::kDeformBend, 0x46444244, with({dbl("curvature", "cur")}));
    shapeType(s, "deformTwist", "deformFunc", MFn::kDeformTwist, 0x46445457,
              with({angle("startAngle", "sa"), angle("endAngle", "ea")}));
    shapeType(s, "deformFlare", "deformFunc", MFn::kDeformFlare, 0x4644464c,
              with({dbl("startFlareX", "sfx", 1), dbl("startFlareZ", "sfz", 1), dbl("endFlareX", "efx", 1),
                    dbl("endFlareZ", "efz", 1), dbl("curve", "crv")}));
    shapeType(s, "deformSine", "deformFunc", MFn::kDeformSine, 0x46445349,
              with({dbl("amplitude", "amp"), dbl("wavelength", "wav", 2), dbl("offset", "off"), dbl("dropoff", "dr")}));
    shapeType(s, "deformSquash", "deformFunc", MFn::kDeformSquash, 0x46445351,
              with({dbl("factor", "f"), dbl("expand", "exp", 1), dbl("maxExpandPos", "mep", 0.5),
                    dbl("startSmoothness", "ss"), dbl("endSmoothness", "es")}));
    shapeType(s, "deformWave", "deformFunc", MFn::kDeformWave, 0x46445756,
              {dbl("amplitude", "amp"), dbl("wavelength", "wav", 1), dbl("offset", "off"), dbl("dropoff", "dr"),
               dbl("dropoffPosition", "dp"), dbl("minRadius", "mnr"), dbl("maxRadius", "mxr", 1)});
    if (!s.findType("lattice")) {
        AttrPtr cp = makeNumericCompound("pnts", "pt", NumericType::k3Double,
                                         {makeNumeric("pntx", "px", NumericType::kDouble),
                                          makeNumeric("pnty", "py", NumericType::kDouble),
                                          makeNumeric("pntz", "pz", NumericType::kDouble)});
        cp->array = true;
        shapeType(s, "lattice", "shape", MFn::kLattice, 0x4c415454,
                  {lng("sDivisions", "sd", 2), lng("tDivisions", "td", 5), lng("uDivisions", "ud", 2),
                   makeTyped("cachedLattice", "cc", "lattice"), makeGeneric("latticeInput", "li"),
                   out(makeGeneric("latticeOutput", "lo")), out(makeGeneric("worldLattice", "wl")), cp,
                   boolean("displayControl", "dc", true)});
    }
    shapeType(s, "baseLattice", "shape", MFn::kBaseLattice, 0x424c4154, {});
    installSkinClusterTypes(s);
}

std::vector<char> deformerMembers(Node& n, unsigned idx, int count) { return members(n, idx, count); }

MStatus deformerRestPassThrough(Node& n, const Plug& p, const std::string& why) { return restPassThrough(n, p, why); }

// Installed after the modelled deformers, so only the others take it.
void installRestPassThrough(Scene& s, const std::vector<const char*>& names) {
    for (const char* name : names)
        if (NodeType* t = s.findType(name))
            if (!t->compute) t->compute = computeRestPassThrough;
}

}  // namespace host::scene
