// loft: a surface through its section curves (inputCurve[0..]), and
// nurbsTessellate, which turns a surface into a polygon mesh.
//
// Loft: the sections are made alike first (each one's parameter range
// taken to 0..1, then every knot of any section inserted into the others,
// which leaves their shapes as they are), so their CVs line up in
// columns. Each column is then interpolated across the sections by a
// curve of the loft's degree (lower when there are too few sections),
// through the sections at parameters 0, 1, 2 ... (uniform) or spaced by
// the mean distance between sections; sectionSpans above 1 cuts each span
// further by knot insertion. u runs across the sections, v along them.
// close adds the first section again after the last (closed, not
// periodic, across the sections). reverse[i] turns section i round first;
// autoReverse turns round an open section whose start lies nearer the
// previous section's end than its start. Sections of different degrees,
// or periodic sections with different knots, are refused with a warning.
#include "scene/nurbs/nurbs_data.h"
#include "scene/nurbs/nurbs_math.h"
#include "scene/poly/poly_eval.h"

#include <algorithm>
#include <cmath>

namespace host::scene::nurbs {

using namespace detail;

namespace {

using H = std::array<double, 4>;  // homogeneous: x w, y w, z w, w

// Coordinates pre-multiplied by the weight, so knot insertion and interpolation stay linear.
H homog(const Cv& c) { return {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]}; }
Cv cart(const H& h) { return {h[0] / h[3], h[1] / h[3], h[2] / h[3], h[3]}; }

// A missing plug reads as 0, so an absent flag counts as off.
double num(Node& n, const char* a) {
    Plug p = n.plug(a);
    return p.isNull() ? 0.0 : scene().getDouble(p);
}

// Inserts knot t once into the curve (any form: the CVs are those of the
// textbook spline over the full knot vector).
void insertKnot(CurveGeom& c, double t) {
    // U is the textbook vector and k the span with U[k] <= t < U[k+1]: CVs up to k-p stay, those
    // from k+1 shift up one, and CVs k-p+1..k each blend with their predecessor by t's ratio
    // across U[i]..U[i+p].
    std::vector<double> U = fullKnots(c.knots);
    const int p = c.degree, n = c.numCVs() - 1;
    const int k = findSpan(U, n, p, t);
    std::vector<H> P;
    for (const Cv& cv : c.cvs) P.push_back(homog(cv));
    std::vector<H> Q(P.size() + 1);
    for (int i = 0; i <= n + 1; ++i) {
        if (i <= k - p) Q[size_t(i)] = P[size_t(i)];
        else if (i >= k + 1) Q[size_t(i)] = P[size_t(i - 1)];
        else {
            const double a = (t - U[size_t(i)]) / (U[size_t(i + p)] - U[size_t(i)]);
            for (int d = 0; d < 4; ++d) Q[size_t(i)][size_t(d)] = a * P[size_t(i)][size_t(d)] + (1 - a) * P[size_t(i - 1)][size_t(d)];
        }
    }
    c.cvs.clear();
    for (const H& h : Q) c.cvs.push_back(cart(h));
    // upper_bound places t after any equal knots, matching the span findSpan chose.
    c.knots.insert(std::upper_bound(c.knots.begin(), c.knots.end(), t), t);
}

// Interior knots with their multiplicities (host layout, domain ends excluded).
std::vector<double> interior(const CurveGeom& c) {
    double t0, t1;
    c.domain(t0, t1);
    std::vector<double> out;
    for (double k : c.knots)
        if (k > t0 + 1e-12 && k < t1 - 1e-12) out.push_back(k);
    return out;
}

void toUnitDomain(CurveGeom& c) {
    double t0, t1;
    c.domain(t0, t1);
    // Maps the domain linearly onto [0, 1]: with domain [2, 6] a knot at 4 becomes 0.5, and knots
    // beyond the domain land outside [0, 1]. An empty domain is left as it is.
    if (t1 - t0 <= 0) return;
    for (double& k : c.knots) k = (k - t0) / (t1 - t0);
}

void reverseCurve(CurveGeom& c) {
    // Knots are reversed and negated so their spacing mirrors the CVs; domain [t0, t1] becomes
    // [-t1, -t0], which alike later takes back to [0, 1].
    std::reverse(c.cvs.begin(), c.cvs.end());
    std::vector<double> k(c.knots.rbegin(), c.knots.rend());
    for (double& v : k) v = -v;
    c.knots = k;
}

Vec3d at(const Cv& c) { return {c[0], c[1], c[2]}; }

// Makes the sections alike (see above). False with a reason.
bool alike(std::vector<CurveGeom>& cs, std::string& err) {
    // The unit domain comes first so knots of different sections can be compared.
    for (CurveGeom& c : cs) toUnitDomain(c);
    for (size_t i = 1; i < cs.size(); ++i)
        if (cs[i].degree != cs[0].degree) {
            err = "its sections have different degrees (" + std::to_string(cs[0].degree) + " and " +
                  std::to_string(cs[i].degree) + ")";
            return false;
        }
    // Every interior knot at its greatest multiplicity.
    std::vector<double> all;
    for (const CurveGeom& c : cs) {
        std::vector<double> mine = interior(c), merged;
        // With this comparator set_union keeps the greater count of each knot, treating knots
        // within 1e-9 as equal: {0.5} and {0.5, 0.5} give {0.5, 0.5}.
        std::set_union(all.begin(), all.end(), mine.begin(), mine.end(), std::back_inserter(merged),
                       [](double a, double b) { return a < b - 1e-9; });
        all = merged;
    }
    for (CurveGeom& c : cs) {
        std::vector<double> mine = interior(c), missing;
        // set_difference yields the copies this section lacks, counted with multiplicity; a
        // periodic section that lacks any is refused instead.
        std::set_difference(all.begin(), all.end(), mine.begin(), mine.end(), std::back_inserter(missing),
                            [](double a, double b) { return a < b - 1e-9; });
        if (!missing.empty() && c.form == kPeriodic) {
            err = "its periodic sections have different knots";
            return false;
        }
        for (double t : missing) insertKnot(c, t);
    }
    // Matching interior knots do not by themselves give equal CV counts, so these are checked
    // before the CVs are used as columns.
    for (size_t i = 1; i < cs.size(); ++i)
        if (cs[i].numCVs() != cs[0].numCVs()) {
            err = "its sections cannot be given the same CVs";
            return false;
        }
    return true;
}

// Solves a x = b for several right-hand sides (a is m by m), partial pivoting.
bool solve(std::vector<std::vector<double>> a, std::vector<std::vector<H>>& rhs) {
    const size_t m = a.size();
    for (size_t c = 0; c < m; ++c) {
        size_t piv = c;
        for (size_t r = c + 1; r < m; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        if (std::fabs(a[piv][c]) < 1e-14) return false;
        std::swap(a[c], a[piv]);
        // Rows swap in every right-hand side too, keeping rows of a and rhs paired.
        for (auto& b : rhs) std::swap(b[c], b[piv]);
        for (size_t r = 0; r < m; ++r) {
            if (r == c || a[r][c] == 0) continue;
            const double f = a[r][c] / a[c][c];
            for (size_t k = c; k < m; ++k) a[r][k] -= f * a[c][k];
            for (auto& b : rhs)
                for (int d = 0; d < 4; ++d) b[r][size_t(d)] -= f * b[c][size_t(d)];
        }
    }
    for (auto& b : rhs)
        for (size_t r = 0; r < m; ++r)
            for (int d = 0; d < 4; ++d) b[r][size_t(d)] /= a[r][r];
    return true;
}

constexpr size_t kMaxSections = 512;

// cs comes by value, so reversal and knot insertion leave the caller's curves as they are.
bool loftSurface(Node& n, std::vector<CurveGeom> cs, SurfaceGeom& out, std::string& err) {
    Scene& s = scene();
    Plug rev = n.plug("reverse");
    for (size_t i = 0; i < cs.size(); ++i)
        if (!rev.isNull() && s.getDouble(rev.element(unsigned(i))) != 0) reverseCurve(cs[i]);
    if (num(n, "autoReverse") != 0)
        for (size_t i = 1; i < cs.size(); ++i) {
            // Each open section is compared with the previous one as possibly already turned,
            // using summed endpoint distances.
            if (cs[i].form != kOpen || cs[i - 1].form != kOpen) continue;
            Vec3d prevEnd = at(cs[i - 1].cvs.back()), prevStart = at(cs[i - 1].cvs.front());
            double same = norm(sub3(at(cs[i].cvs.front()), prevStart)) + norm(sub3(at(cs[i].cvs.back()), prevEnd));
            double flipped = norm(sub3(at(cs[i].cvs.front()), prevEnd)) + norm(sub3(at(cs[i].cvs.back()), prevStart));
            if (flipped < same) reverseCurve(cs[i]);
        }
    if (!alike(cs, err)) return false;
    const bool close = num(n, "close") != 0;
    // The copy is added after alike, so it already carries the shared knots.
    if (close) cs.push_back(cs.front());
    const size_t m = cs.size(), cols = size_t(cs[0].numCVs());
    int q = std::max(1, int(num(n, "degree")));
    // q is capped at sections minus one: two sections give a linear loft, three a quadratic one
    // even when degree asks for cubic.
    q = std::min<int>(q, int(m) - 1);
    // Parameters of the sections.
    std::vector<double> t(m, 0);
    for (size_t i = 1; i < m; ++i) {
        // Uniform steps are 1; otherwise the step is the mean distance between matching CVs,
        // floored at 1e-6 so the parameters keep increasing.
        double d = 1;
        if (num(n, "uniform") == 0) {
            d = 0;
            for (size_t j = 0; j < cols; ++j) d += norm(sub3(at(cs[i].cvs[j]), at(cs[i - 1].cvs[j])));
            d /= double(cols);
            if (d <= 1e-12) d = 1e-6;
        }
        t[i] = t[i - 1] + d;
    }
    // Scaled so the last parameter is m - 1, as in the uniform case: steps 2 and 6 give 0, 2, 8,
    // scaled to 0, 0.5, 2.
    if (num(n, "uniform") == 0)
        for (double& v : t) v *= double(m - 1) / t.back();
    // Averaged knots (textbook layout), then the interpolation matrix.
    std::vector<double> U(size_t(q) + 1, t.front());
    // Each interior knot averages q consecutive parameters: t = 0, 1, 2, 3 with q = 2 gives U =
    // {0,0,0,1.5,3,3,3}, m + q + 1 knots.
    for (size_t j = 1; j + size_t(q) < m; ++j) {
        double a = 0;
        for (size_t i = j; i < j + size_t(q); ++i) a += t[i];
        U.push_back(a / q);
    }
    U.insert(U.end(), size_t(q) + 1, t.back());
    const int nn = int(m) - 1;
    std::vector<std::vector<double>> A(m, std::vector<double>(m, 0));
    std::vector<double> N(size_t(q) + 1);
    // Row r holds the q+1 basis functions non-zero at t[r], so A times a column's unknown CVs
    // reproduces each section's CV at its parameter.
    for (size_t r = 0; r < m; ++r) {
        int span = findSpan(U, nn, q, t[r]);
        basis(U, span, q, t[r], N.data());
        for (int k = 0; k <= q; ++k) A[r][size_t(span - q + k)] = N[size_t(k)];
    }
    std::vector<std::vector<H>> rhs(cols, std::vector<H>(m));
    for (size_t j = 0; j < cols; ++j)
        for (size_t i = 0; i < m; ++i) rhs[j][i] = homog(cs[i].cvs[j]);
    if (!solve(A, rhs)) {
        err = "its sections cannot be interpolated";
        return false;
    }
    // Each column as a curve across the sections, cut further by sectionSpans.
    std::vector<CurveGeom> across(cols);
    const int spans = std::clamp(int(num(n, "sectionSpans")), 1, kMaxBuilderSpans);
    for (size_t j = 0; j < cols; ++j) {
        CurveGeom& c = across[j];
        c.degree = q;
        // Dropping the first and last textbook knot gives the host layout.
        c.knots.assign(U.begin() + 1, U.end() - 1);
        for (const H& h : rhs[j]) c.cvs.push_back(cart(h));
        if (spans > 1) {
            std::vector<double> cuts;
            // The same cuts go into every column, so all keep one knot vector, which knotsU takes
            // from column 0; sectionSpans 3 cuts each gap at one and two thirds.
            for (size_t i = 0; i + 1 < m; ++i)
                for (int k = 1; k < spans; ++k) cuts.push_back(t[i] + (t[i + 1] - t[i]) * k / spans);
            for (double x : cuts) insertKnot(c, x);
        }
    }
    out = SurfaceGeom();
    out.degreeU = q;
    out.degreeV = cs[0].degree;
    out.formU = close ? kClosed : kOpen;
    out.formV = cs[0].form;
    out.knotsU = across[0].knots;
    out.knotsV = cs[0].knots;
    out.numCVsU = across[0].numCVs();
    out.numCVsV = int(cols);
    // CVs are stored u-outer at iu * numCVsV + j; the surface counts as rational if any weight
    // differs from 1 by more than 1e-12.
    for (int iu = 0; iu < out.numCVsU; ++iu)
        for (size_t j = 0; j < cols; ++j) {
            const Cv& c = across[j].cvs[size_t(iu)];
            out.cvs.push_back(c);
            out.rational = out.rational || std::fabs(c[3] - 1) > 1e-12;
        }
    return out.validate(&err);
}

MStatus computeLoft(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug os = n.plug("outputSurface");
    // Only a request for outputSurface is computed; any other plug returns success untouched.
    if (os.isNull() || p.attr() != os.attr()) return MStatus::kSuccess;
    // Failures warn once, clear the output and still report success.
    auto fail = [&](const std::string& why) {
        polyeval::warnOnce(n, n.name + " (loft): " + why + "; it gives no surface");
        s.setComputed(os, Value());
        return MStatus::kSuccess;
    };
    Plug ic = n.plug("inputCurve");
    std::vector<CurveGeom> cs;
    // Sections follow logical index order; any index without curve data stops the loft.
    for (unsigned i : s.logicalIndices(ic)) {
        auto c = std::dynamic_pointer_cast<NurbsCurveData>(s.getData(ic.element(i)));
        if (!c) return fail("inputCurve[" + std::to_string(i) + "] gives no curve");
        cs.push_back(c->curve);
    }
    if (cs.size() < 2) return fail("it needs two section curves or more");
    if (cs.size() > kMaxSections) return fail("it has more than " + std::to_string(kMaxSections) + " sections");
    auto out = std::make_shared<NurbsSurfaceData>();
    std::string err;
    if (!loftSurface(n, cs, out->surface, err)) return fail(err);
    if (num(n, "reverseSurfaceNormals") != 0) {
        // A copy with u and v exchanged: degrees, forms, knots and counts swap and the loop
        // refills the CVs with indices exchanged, which reverses the surface's orientation.
        SurfaceGeom& g = out->surface;
        SurfaceGeom t = g;
        std::swap(t.degreeU, t.degreeV);
        std::swap(t.formU, t.formV);
        std::swap(t.knotsU, t.knotsV);
        std::swap(t.numCVsU, t.numCVsV);
        for (int iu = 0; iu < t.numCVsU; ++iu)
            for (int iv = 0; iv < t.numCVsV; ++iv) t.cvs[size_t(iu * t.numCVsV + iv)] = g.cv(iv, iu);
        g = t;
    }
    s.setComputed(os, DataPtr(out));
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ tessellation

// The grid of CVs as a mesh: a surface of degree 1 through them.
SurfaceGeom cvHull(const SurfaceGeom& g) {
    // Degree-1 knots 0..numCVs-1 meet the count rule numCVs + degree - 1, so the surface runs
    // through every CV; forms become open and weights are kept.
    SurfaceGeom h = g;
    h.degreeU = h.degreeV = 1;
    h.formU = h.formV = kOpen;
    h.knotsU.clear();
    h.knotsV.clear();
    for (int i = 0; i < g.numCVsU; ++i) h.knotsU.push_back(i);
    for (int i = 0; i < g.numCVsV; ++i) h.knotsV.push_back(i);
    return h;
}

MStatus computeTessellate(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug op = n.plug("outputPolygon");
    if (op.isNull() || p.attr() != op.attr()) return MStatus::kSuccess;
    auto fail = [&](const std::string& why) {
        polyeval::warnOnce(n, n.name + " (nurbsTessellate): " + why + "; it gives no geometry");
        s.setComputed(op, Value());
        return MStatus::kSuccess;
    };
    auto in = std::dynamic_pointer_cast<NurbsSurfaceData>(s.getData(n.plug("inputSurface")));
    if (!in) return fail("no surface comes in");
    SurfaceGeom g = in->surface;
    const int format = int(num(n, "format"));
    const bool quads = int(num(n, "polygonType")) == 1;
    // A non-positive or NaN tolerance falls back to 0.01.
    double tol = num(n, "useChordHeight") != 0 ? num(n, "chordHeight") : num(n, "fractionalTolerance");
    if (!(tol > 0)) tol = 0.01;
    TessGrid grid;
    // The count is clamped to [1, kMaxCutsPerSpan]. Only type 3 uses tessellationGrid; every other
    // type, 4 included, uses uniformGrid. Both directions are built and one kept.
    auto along = [&](int type, int number, bool u) {
        number = std::clamp(number, 1, kMaxCutsPerSpan);
        // 1: over the whole surface in 3D, 2: over the whole surface, 3: per span.
        if (type == 3) {
            TessGrid t = tessellationGrid(g, number, number, tol);
            return u ? t.us : t.vs;
        }
        TessGrid t = uniformGrid(g, number, number);
        return u ? t.us : t.vs;
    };
    switch (format) {
    case 0: {  // a number of triangles
        double spans = double(g.numSpansU()) * g.numSpansV();
        // per is chosen so spans × per² × 2 is near polygonCount: 200 over 4 spans gives sqrt(200
        // / 8) = 5.
        int per = int(std::lround(std::sqrt(std::max(1.0, num(n, "polygonCount")) / (2.0 * spans))));
        grid = tessellationGrid(g, std::clamp(per, 1, kMaxCutsPerSpan), std::clamp(per, 1, kMaxCutsPerSpan), tol);
        break;
    }
    case 1:  // standard fit: cut until the chords keep near the surface
        polyeval::warnOnce(n, n.name + " (nurbsTessellate): standard fit places its vertices by its own chord "
                                       "test; the host's placement may differ");
        grid = tessellationGrid(g, 0, 0, tol);
        break;
    case 2:  // general
        grid.us = along(int(num(n, "uType")), int(num(n, "uNumber")), true);
        grid.vs = along(int(num(n, "vType")), int(num(n, "vNumber")), false);
        break;
    case 3:  // at the CVs
        // g itself is replaced, so tessellate below meshes the hull, not the input surface.
        g = cvHull(g);
        grid = tessellationGrid(g, 1, 1, tol);
        break;
    default:
        return fail("format " + std::to_string(format) + " is not known");
    }
    std::string err;
    // A null mesh comes with its reason in err, passed on to the warning.
    MeshDataPtr mesh = tessellate(g, grid, quads, &err);
    if (!mesh) return fail(err);
    s.setComputed(op, DataPtr(mesh));
    return MStatus::kSuccess;
}

void attrs(NodeType* t, std::initializer_list<AttrPtr> list) {
    for (const AttrPtr& a : list) t->addAttribute(a);
}

AttrPtr arrayOf(AttrPtr a) {
    a->array = true;
    return a;
}

AttrPtr computed(AttrPtr a) {
    a->computed = true;
    a->storable = false;
    return a;
}

}  // namespace

void registerLoftNodes() {
    Scene& s = scene();
    auto b = [](const char* l, const char* sh, bool d) { return makeNumeric(l, sh, NumericType::kBoolean, d ? 1 : 0); };
    auto l = [](const char* ln, const char* sh, double d) { return makeNumeric(ln, sh, NumericType::kLong, d); };
    auto d = [](const char* ln, const char* sh, double v) { return makeNumeric(ln, sh, NumericType::kDouble, v); };
    // Each type is registered only if absent, so a second call adds nothing.
    if (!s.findType("loft")) {
        NodeType* t = s.registerType("loft", "dependNode", MFn::kDependencyNode, 0x4e4c4654, computeLoft);
        attrs(t, {arrayOf(makeTyped("inputCurve", "ic", "nurbsCurve")), b("uniform", "u", false), b("close", "c", false),
                  b("autoReverse", "ar", true), makeEnum("degree", "d", {{"Linear", 1}, {"Cubic", 3}}, 3),
                  l("sectionSpans", "ss", 1), arrayOf(b("reverse", "r", false)), arrayOf(b("createCusp", "cc", false)),
                  b("reverseSurfaceNormals", "rsn", false), computed(makeTyped("outputSurface", "os", "nurbsSurface"))});
    }
    if (!s.findType("nurbsTessellate")) {
        NodeType* t = s.registerType("nurbsTessellate", "dependNode", MFn::kDependencyNode, 0x4e54534c, computeTessellate);
        auto iso = [](const char* ln, const char* sh) {
            return makeEnum(ln, sh, {{"Per Surf # of Isoparms in 3D", 1}, {"Per Surf # of Isoparms", 2},
                                     {"Per Span # of Isoparms", 3}, {"Best Guess Based on Screen Size", 4}}, 3);
        };
        attrs(t, {makeTyped("inputSurface", "is", "nurbsSurface"),
                  makeEnum("format", "f", {{"Count", 0}, {"Standard Fit", 1}, {"General", 2}, {"CVs", 3}}, 1),
                  makeEnum("polygonType", "pt", {{"Triangles", 0}, {"Quads", 1}}, 0), iso("uType", "ut"),
                  iso("vType", "vt"), l("uNumber", "un", 3), l("vNumber", "vn", 3), l("polygonCount", "pc", 200),
                  d("chordHeight", "cht", 0.2), d("chordHeightRatio", "chr", 0.9), b("useChordHeight", "uch", false),
                  b("useChordHeightRatio", "ucr", true), d("fractionalTolerance", "ft", 0.01),
                  d("minEdgeLength", "mel", 0.001), d("delta", "d", 0.1), b("edgeSwap", "es", false),
                  b("matchNormalDir", "mnd", false), b("normalizeTrimmedUVRange", "ntr", false),
                  b("explicitTessellationAttributes", "ett", true), computed(makeTyped("outputPolygon", "op", "mesh"))});
    }
    for (const char* name : {"loft", "nurbsTessellate"}) {
        NodeType* t = s.findType(name);
        // The output is picked by the name's first letter: outputSurface for loft, outputPolygon
        // for the other.
        Attribute* o = t ? t->attribute(name[0] == 'l' ? "outputSurface" : "outputPolygon") : nullptr;
        if (!o) continue;
        // Every attribute the type owns, except the output, is made to affect it; existing links
        // are skipped, so repeated calls add no duplicates.
        for (Attribute* a : t->all)
            if (a != o && a->owner == t && std::find(a->affects.begin(), a->affects.end(), o) == a->affects.end()) {
                a->affects.push_back(o);
                o->affectedBy.push_back(a);
            }
    }
}

}  // namespace host::scene::nurbs
