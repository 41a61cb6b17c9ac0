// UV projections beyond the planar one: cylindrical, spherical and the
// automatic (per face, the best of a box of planes), and polyLayoutUV.
//
// Cylindrical and spherical projections work in the node's frame (see
// projectionFrame): the angle round its Y axis, zero towards +Z, over
// projectionHorizontalSweep gives u; the height over projectionHeight
// (cylinder) or the elevation over projectionVerticalSweep (sphere) gives v;
// both centred on 0 and then placed in the image like a planar projection.
// Scene files store the sweep and the height (or vertical sweep) as one
// pair, projectionScale, in degrees (and the height as it is); the pair
// holds unless left at its defaults, when the single values hold.
// With seamCorrect a face that straddles the back seam takes its corners
// past the seam a turn further, so such a vertex gets a second UV.
//
// The application packs polyAutoProj's pieces and polyLayoutUV's shells with
// its own packer, which cannot be reproduced: positions and topology pass
// through exactly, the pieces are laid out side by side, and one warning
// names the node.
#include "scene/poly/modelling/picks.h"

#include <cmath>
#include <numeric>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace histeval;

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Shape { kCylinder, kSphere };

// projectionScale's defaults (U in degrees; V a height for a cylinder,
// degrees for a sphere): while they stand, the sweeps set the projection.
constexpr double kScaleU = 180, kCylScaleV = 1, kSphScaleV = 90;

bool curvedProjection(Node& n, Shape shape, const Mesh& m, Mesh& r, std::string& err) {
    r = m;
    int s = projectionSet(n, r);
    std::vector<char> faces = chosen(n, "f", r.numFaces());
    double sweepU = num(n, "projectionHorizontalSweep");
    double span = shape == Shape::kCylinder ? num(n, "projectionHeight") : num(n, "projectionVerticalSweep");
    const double su = num(n, "projectionScaleU"), sv = num(n, "projectionScaleV");
    if (su != kScaleU || sv != (shape == Shape::kCylinder ? kCylScaleV : kSphScaleV)) {
        sweepU = su * kPi / 180;
        span = shape == Shape::kCylinder ? sv : sv * kPi / 180;
    }
    if (!(std::fabs(sweepU) > 1e-12) || !(std::fabs(span) > 1e-12)) {
        err = "the projection has no sweep or height";
        return false;
    }
    const bool seam = num(n, "seamCorrect") != 0;
    Matrix4 toFrame = projectionFrame(n);
    std::vector<Vec3> q(size_t(r.numVertices()));
    for (int v = 0; v < r.numVertices(); ++v) q[size_t(v)] = apply(toFrame, r.points()[size_t(v)].d());
    auto angleOf = [&](int v) { return std::atan2(q[size_t(v)].x, q[size_t(v)].z); };
    // Faces across the back seam: their corners with negative angles go a turn on.
    std::vector<char> straddles(size_t(r.numFaces()), 0);
    if (seam)
        for (int f = 0; f < r.numFaces(); ++f)
            for (int i = 0; i < r.faceCount(f); ++i) {
                double a = angleOf(r.faceVertex(f, i)), b = angleOf(r.faceVertex(f, r.nextCorner(f, i)));
                if (std::fabs(a - b) > kPi) straddles[size_t(f)] = 1;  // an edge crossing the seam
            }
    return assignProjectedUVs(r, s, faces, [&](int f, int v, double& uu, double& vv) {
        double a = angleOf(v);
        int variant = 0;
        if (straddles[size_t(f)] && a < 0) a += 2 * kPi, variant = 1;
        const Vec3& p = q[size_t(v)];
        uu = a / sweepU;
        vv = shape == Shape::kCylinder ? p.y / span : std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)) / span;
        placeInImage(n, uu, vv);
        return variant;
    }, err);
}

// Lays pieces (lists of UV ids with their current places) side by side in
// rows within the unit square, keeping their proportions and one scale.
void layOut(std::vector<float>& u, std::vector<float>& v, const std::vector<std::vector<int>>& pieces) {
    struct Box {
        double u0, v0, w, h;
    };
    std::vector<Box> boxes;
    double area = 0;
    for (const auto& piece : pieces) {
        double lu = 1e300, lv = 1e300, hu = -1e300, hv = -1e300;
        for (int id : piece) {
            lu = std::min(lu, double(u[size_t(id)])), hu = std::max(hu, double(u[size_t(id)]));
            lv = std::min(lv, double(v[size_t(id)])), hv = std::max(hv, double(v[size_t(id)]));
        }
        if (piece.empty()) lu = lv = hu = hv = 0;
        boxes.push_back({lu, lv, hu - lu, hv - lv});
        area += (hu - lu) * (hv - lv);
    }
    if (boxes.empty()) return;
    // Rows as wide as a square of the total area would be; then all scaled into 0..1.
    const double gap = 0.02;
    double rowWidth = std::sqrt(std::max(area, 1e-12)) * 1.2;
    for (const Box& b : boxes) rowWidth = std::max(rowWidth, b.w);
    double x = 0, y = 0, rowH = 0, width = 0;
    std::vector<std::pair<double, double>> at(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
        if (x > 0 && x + boxes[k].w > rowWidth) x = 0, y += rowH + gap * rowWidth, rowH = 0;
        at[k] = {x, y};
        x += boxes[k].w + gap * rowWidth;
        rowH = std::max(rowH, boxes[k].h);
        width = std::max(width, x);
    }
    const double extent = std::max({width, y + rowH, 1e-12});
    for (size_t k = 0; k < boxes.size(); ++k)
        for (int id : pieces[k]) {
            u[size_t(id)] = float((u[size_t(id)] - boxes[k].u0 + at[k].first) / extent);
            v[size_t(id)] = float((v[size_t(id)] - boxes[k].v0 + at[k].second) / extent);
        }
}

// UV ids of each piece: faces joined through shared UVs.
std::vector<std::vector<int>> uvPieces(const Mesh& m, int s, const std::vector<char>& faces) {
    const MeshUVSet& set = m.uvSet(s);
    std::vector<int> parent(set.u.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<char> used(set.u.size(), 0);
    for (int f = 0; f < m.numFaces(); ++f) {
        if (!faces[size_t(f)] || !m.faceHasUVs(s, f)) continue;
        int first = m.uvId(s, m.faceOffset(f));
        for (int i = 0; i < m.faceCount(f); ++i) {
            int id = m.uvId(s, m.faceOffset(f) + i);
            used[size_t(id)] = 1;
            unionLow(parent, first, id);
        }
    }
    std::vector<int> slot(set.u.size(), -1);
    std::vector<std::vector<int>> pieces;
    for (size_t id = 0; id < set.u.size(); ++id) {
        if (!used[id]) continue;
        int g = unionRoot(parent, int(id));
        if (slot[size_t(g)] < 0) slot[size_t(g)] = int(pieces.size()), pieces.emplace_back();
        pieces[size_t(slot[size_t(g)])].push_back(int(id));
    }
    return pieces;
}

void warnPacking(Node& n) {
    warnOnce(n, n.name + " (" + n.typeName() +
                    "): the application's UV packing cannot be reproduced; positions and topology are exact, the UV "
                    "pieces are laid out side by side");
}

// Each face goes to the plane (of the box of `planes`) its normal faces most;
// faces joined by an edge on the same plane make one piece.
bool autoProjection(Node& n, const Mesh& m, Mesh& r, std::string& err) {
    r = m;
    int s = projectionSet(n, r);
    std::vector<char> faces = chosen(n, "f", r.numFaces());
    const int planes = int(num(n, "planes"));
    std::vector<Vec3> dirs{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    if (planes == 4) dirs = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const bool both = num(n, "projectBothDirections") != 0;
    std::vector<int> plane(size_t(r.numFaces()), 0);
    for (int f = 0; f < r.numFaces(); ++f) {
        Vec3 nm = r.faceNormal(f);
        double best = -1e300;
        for (size_t d = 0; d < dirs.size(); ++d) {
            double c = both ? std::fabs(nm.dot(dirs[d])) : nm.dot(dirs[d]);
            if (c > best + 1e-12) best = c, plane[size_t(f)] = int(d);
        }
    }
    // A face's corners share a vertex's UV only with faces of its piece.
    std::vector<int> parent(size_t(r.numFaces()));
    std::iota(parent.begin(), parent.end(), 0);
    for (int e = 0; e < r.numEdges(); ++e) {
        const std::vector<int>& fs = r.edgeFaces(e);
        for (size_t k = 1; k < fs.size(); ++k)
            if (faces[size_t(fs[0])] && faces[size_t(fs[k])] && plane[size_t(fs[0])] == plane[size_t(fs[k])])
                unionLow(parent, fs[0], fs[k]);
    }
    if (!assignProjectedUVs(r, s, faces, [&](int f, int v, double& uu, double& vv) {
            const Vec3 d = dirs[size_t(plane[size_t(f)])];
            // Axes of the plane: right-handed with the direction as its normal.
            Vec3 up = std::fabs(d.y) > 0.5 ? Vec3(0, 0, -d.y) : Vec3(0, 1, 0);
            Vec3 right = up.cross(d);
            Vec3 p = r.points()[size_t(v)].d();
            uu = p.dot(right), vv = p.dot(up);
            return unionRoot(parent, f);
        }, err))
        return false;
    std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
    layOut(u, v, uvPieces(r, s, faces));
    r.setUVs(s, std::move(u), std::move(v));
    warnPacking(n);
    return true;
}

bool layoutUV(Node& n, const Mesh& m, Mesh& r, std::string&) {
    r = m;
    std::string name = text(n, "uvSetName");
    int s = name.empty() ? (r.numUVSets() ? r.currentUVSet() : -1) : r.findUVSet(name);
    if (s < 0 || s >= r.numUVSets()) return true;
    std::vector<float> u = r.uvSet(s).u, v = r.uvSet(s).v;
    layOut(u, v, uvPieces(r, s, chosen(n, "f", r.numFaces())));
    r.setUVs(s, std::move(u), std::move(v));
    warnPacking(n);
    return true;
}

template <class Fn>
ComputeFn modifier(Fn fn) {
    return [fn](Node& n, const Plug& p) {
        return modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& e) { return fn(n, m, r, e); });
    };
}

std::vector<AttrPtr> frameAttrs(std::vector<AttrPtr> more) {
    std::vector<AttrPtr> a{
        makeUnitCompound("projectionCenter", "pc", UnitType::kDistance,
                         {"projectionCenterX", "projectionCenterY", "projectionCenterZ"}, {"pcx", "pcy", "pcz"}),
        makeUnitCompound("rotate", "ro", UnitType::kAngle, {"rotateX", "rotateY", "rotateZ"}, {"rx", "ry", "rz"}),
        double2("imageCenter", "ic", "imageCenterU", "icu", "imageCenterV", "icv", 0.5, 0.5),
        double2("imageScale", "is", "imageScaleU", "isu", "imageScaleV", "isv", 1, 1),
        angle("rotationAngle", "ra"), str("uvSetName", "uvs"), boolean("createNewMap", "cm"),
        boolean("worldSpace", "ws"), boolean("insertBeforeDeformers", "ibd", true), makeMatrix("inputMatrix", "ix"),
        dist("radius", "r", 1), boolean("seamCorrect", "sc"), makeMatrix("manipMatrix", "mp")};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace

void installProjectionTypes(Scene& s) {
    auto mod = [&](const char* name, MFn::Type api, unsigned id, ComputeFn fn, std::vector<AttrPtr> attrs) {
        type(s, name, "polyModifier", api, id, std::move(fn), std::move(attrs));
    };
    mod("polyCylProj", MFn::kPolyCylProj, 0x50435052,
        modifier([](Node& n, const Mesh& m, Mesh& r, std::string& e) { return curvedProjection(n, Shape::kCylinder, m, r, e); }),
        frameAttrs({angle("projectionHorizontalSweep", "phs", kPi), dist("projectionHeight", "ph", 1),
                    double2("projectionScale", "ps", "projectionScaleU", "psu", "projectionScaleV", "psv", kScaleU, kCylScaleV)}));
    mod("polySphProj", MFn::kPolySphProj, 0x50535052,
        modifier([](Node& n, const Mesh& m, Mesh& r, std::string& e) { return curvedProjection(n, Shape::kSphere, m, r, e); }),
        frameAttrs({angle("projectionHorizontalSweep", "phs", kPi), angle("projectionVerticalSweep", "pvs", kPi / 2),
                    double2("projectionScale", "ps", "projectionScaleU", "psu", "projectionScaleV", "psv", kScaleU, kSphScaleV)}));
    mod("polyAutoProj", MFn::kPolyAutoProj, 0x50415052, modifier(autoProjection),
        {lng("planes", "p", 6), makeEnum("layout", "l", {{"Overlap", 0}, {"Along U", 1}, {"Into Square", 2}, {"Tile", 3}}, 2),
         makeEnum("optimize", "o", {{"Faster", 0}, {"Less Distortion", 1}}, 1), dbl("percentageSpace", "ps"),
         makeEnum("scaleMode", "sc", {{"None", 0}, {"Uniform", 1}, {"Stretch", 2}}, 1), boolean("projectBothDirections", "pb"),
         boolean("skipIntersect", "si"), makeEnum("layoutMethod", "lm", {{"Block Stacking", 0}, {"Shape Stacking", 1}}, 0),
         str("uvSetName", "uvs"), boolean("createNewMap", "cm"), boolean("worldSpace", "ws"),
         boolean("insertBeforeDeformers", "ibd", true), makeMatrix("inputMatrix", "ix"), makeMatrix("manipMatrix", "mp"),
         makeUnitCompound("translate", "t", UnitType::kDistance, {"translateX", "translateY", "translateZ"}, {"tx", "ty", "tz"}),
         makeUnitCompound("rotate", "ro", UnitType::kAngle, {"rotateX", "rotateY", "rotateZ"}, {"rx", "ry", "rz"}),
         makeNumericCompound("scale", "s", NumericType::k3Double, {"X", "Y", "Z"}, 1)});
    mod("polyLayoutUV", MFn::kPolyLayoutUV, 0x504c5556, modifier(layoutUV),
        {str("uvSetName", "uvs"), lng("layout", "l", 2), lng("scale", "sc", 1), lng("rotateForBestFit", "rbf"),
         dbl("percentageSpace", "ps"), lng("separate", "se"), boolean("flipReversed", "fr", true),
         lng("layoutMethod", "lm"), boolean("worldSpace", "ws"), makeMatrix("inputMatrix", "ix")});
}

}  // namespace host::scene
