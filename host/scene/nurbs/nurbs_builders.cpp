// The primitive builders: circle, plane, sphere.
#include "scene/nurbs/nurbs_math.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace host::scene::nurbs {

using namespace detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Solves A x = b in place (n x n, partial pivoting); false when singular.
// A is banded (nonzeros within `band` of the diagonal), so work stays
// within a widened band: fill-in from pivoting reaches at most twice as far.
bool solve(std::vector<std::vector<double>>& A, std::vector<Vec3d>& b, int band) {
    // Eliminates column by column. On return b holds the solution for all three coordinates and A
    // is left upper triangular, so neither input can be reused afterwards.
    const int n = static_cast<int>(A.size());
    for (int c = 0; c < n; ++c) {
        const int lastRow = std::min(n - 1, c + band + 1), lastCol = std::min(n - 1, c + 2 * band + 2);
        int piv = c;
        for (int r = c + 1; r <= lastRow; ++r)
            if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
        // The threshold is absolute, not scaled to the matrix; the caller here fills A with
        // B-spline basis values, which lie in [0, 1] and sum to 1 in each row.
        if (std::fabs(A[piv][c]) < 1e-14) return false;
        std::swap(A[c], A[piv]);
        std::swap(b[c], b[piv]);
        for (int r = c + 1; r <= lastRow; ++r) {
            double f = A[r][c] / A[c][c];
            // Rows whose entry in this column is already zero need no update, which is common near
            // the edge of the band.
            if (f == 0) continue;
            for (int k = c; k <= lastCol; ++k) A[r][k] -= f * A[c][k];
            for (int k = 0; k < 3; ++k) b[r][k] -= f * b[c][k];
        }
    }
    // Back substitution reads only as far right as elimination could have filled.
    for (int r = n - 1; r >= 0; --r) {
        for (int k = r + 1; k <= std::min(n - 1, r + 2 * band + 2); ++k)
            for (int j = 0; j < 3; ++j) b[r][j] -= A[r][k] * b[k][j];
        for (int j = 0; j < 3; ++j) b[r][j] /= A[r][r];
    }
    return true;
}

// CVs of an open uniform curve (knots 0..spans) passing through f at the
// Greville abscissae of its CVs, which places the ends exactly.
bool interpolateOpen(int degree, int spans, const std::function<Vec3d(double)>& f, CurveGeom& out) {
    // The curve is rebuilt from scratch; on a singular system it keeps its degree, form and knots
    // but has no CVs.
    out = CurveGeom();
    out.degree = degree;
    out.form = kOpen;
    out.knots = openUniformKnots(degree, spans);
    // An open curve of `spans` spans has spans + degree CVs, so there is one sample per CV and the
    // system is square; e.g. degree 3 with 4 spans gives 7 CVs and 7 equations.
    const int n = spans + degree;
    std::vector<double> U = fullKnots(out.knots);
    std::vector<double> g(n);
    // Greville abscissa j is the mean of the degree stored knots starting at index j; the first
    // and last fall on the domain ends, which is why the end CVs come out equal to f there.
    for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < degree; ++k) s += out.knots[j + k];
        g[j] = s / degree;
    }
    std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
    std::vector<Vec3d> b(n);
    double N[16];
    for (int r = 0; r < n; ++r) {
        // Row r gets the degree + 1 basis values that are nonzero at g[r], so its nonzeros lie
        // within `degree` of the diagonal, the band solve is given; N holds at most 8 values since
        // degree is at most 7.
        int span = findSpan(U, n - 1, degree, g[r]);
        basis(U, span, degree, g[r], N);
        for (int k = 0; k <= degree; ++k) A[r][span - degree + k] = N[k];
        b[r] = f(g[r]);
    }
    if (!solve(A, b, degree)) return false;
    out.cvs.resize(n);
    // Interpolated CVs are non-rational, so each weight is 1.
    for (int j = 0; j < n; ++j) out.cvs[j] = {b[j][0], b[j][1], b[j][2], 1.0};
    return true;
}

// Rotation taking +z to `axis` (shortest arc), as a row-vector matrix.
bool frameFor(const Vec3d& axisIn, Matrix4& m, std::string* err) {
    double len = norm(axisIn);
    // The negated comparison also rejects NaN; infinite lengths fail through the finite test.
    if (!(len > 1e-12) || !finite(len)) return fail(err, "the axis / normal vector must not be zero");
    Vec3d a = scale(axisIn, 1.0 / len);
    Vec3d z{0, 0, 1};
    m = Matrix4();
    double c = dot(z, a);
    // An axis already along +z needs no rotation, so m stays the identity.
    if (c > 1 - 1e-12) return true;
    // For an axis along -z the cross product vanishes; a half turn about x (negating y and z) is
    // used instead, which keeps the determinant at +1.
    if (c < -1 + 1e-12) {
        m.m[1][1] = -1;
        m.m[2][2] = -1;
        return true;
    }
    // k is the unit rotation axis, s = |z × a| the sine and c the cosine of the angle; s cannot be
    // zero here because both near-parallel cases returned above.
    Vec3d k = cross(z, a);
    double s = norm(k);
    k = scale(k, 1.0 / s);
    // Rodrigues; row i is the image of basis vector i.
    for (int i = 0; i < 3; ++i) {
        Vec3d e{0, 0, 0};
        e[i] = 1;
        // Rodrigues' formula: e·cos + (k × e)·sin + k(k·e)(1 − cos).
        Vec3d r = add(add(scale(e, c), scale(cross(k, e), s)), scale(k, dot(k, e) * (1 - c)));
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[j];
    }
    return true;
}

void place(std::vector<Cv>& cvs, const Matrix4& rot, const Vec3d& offset) {
    double size = 0;
    // size is the largest absolute coordinate before rotation, so the snapping threshold follows
    // the geometry; for a radius 5 circle, components under 5e-14 become exactly 0.
    for (const Cv& c : cvs) size = std::max({size, std::fabs(c[0]), std::fabs(c[1]), std::fabs(c[2])});
    for (Cv& c : cvs) {
        Vec3d p = applyMatrix(rot, c);
        // Rounding noise of the trigonometry (1e-17 for an exact 0) would
        // otherwise show in every saved file.
        for (double& x : p)
            if (std::fabs(x) < 1e-14 * size) x = 0;
        // The offset is added after snapping, and the weight c[3] is carried over unchanged.
        c = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2], c[3]};
    }
}

// Unit circle CVs (periodic, `sections` spans) passing through radius 1.
CurveGeom unitPeriodicCircle(int sections, int degree) {
    CurveGeom c;
    c.degree = degree;
    c.form = kPeriodic;
    // n counts the distinct CVs plus degree wrap-around copies; e.g. 8 sections of degree 3 give
    // 11 CVs.
    const int n = sections + degree;
    for (int i = 0; i < sections; ++i) {
        // CV i sits at angle 2π(i+1)/sections, so the last distinct CV lands on the +x axis.
        double a = 2 * kPi * (i + 1) / sections;
        c.cvs.push_back({std::cos(a), std::sin(a), 0.0, 1.0});
    }
    // The modulo lets degree exceed sections; 3 sections of degree 7 repeat the three CVs
    // cyclically.
    for (int j = 0; j < degree; ++j) c.cvs.push_back(c.cvs[j % sections]);
    c.knots = periodicUniformKnots(degree, n);
    // CV i peaks at i - (degree-1)/2; there the curve lies on the CV's ray.
    double t = degree - (degree - 1) / 2.0;
    Vec3d p = c.point(t);
    double r = norm(p);
    for (Cv& cv : c.cvs)
        for (int k = 0; k < 3; ++k) cv[k] /= r;
    return c;
}

bool unitCircleOrArc(double sweep, int sections, int degree, CurveGeom& c, std::string* err) {
    if (degree < 1 || degree > 7) return fail(err, "degree must be between 1 and 7");
    if (!(std::fabs(sweep) > 1e-9) || !finite(sweep)) return fail(err, "the sweep angle must not be zero");
    if (sections < 1 || sections > kMaxBuilderSpans) return fail(err, "sections must be between 1 and 1024");
    // A sweep within 1e-9 of a full turn in either direction builds the periodic circle; its sign
    // is dropped there, so the circle always runs counter-clockwise.
    if (std::fabs(sweep) >= 2 * kPi - 1e-9) {
        if (sections < 3) return fail(err, "a full circle needs at least 3 sections");
        c = unitPeriodicCircle(sections, degree);
        return true;
    }
    if (!interpolateOpen(degree, sections,
                         [&](double g) {
                             // g runs from 0 to sections, mapping the start to angle 0 and the end
                             // to the sweep; a negative sweep runs clockwise.
                             double a = sweep * g / sections;
                             return Vec3d{std::cos(a), std::sin(a), 0.0};
                         },
                         c))
        return fail(err, "could not fit the arc");
    return true;
}

}  // namespace

// ------------------------------------------------------------ builders

bool makeCircle(const Vec3d& center, const Vec3d& normal, double radius, double sweep, int sections, int degree,
                CurveGeom& out, std::string* err) {
    if (!(radius > 0) || !finite(radius)) return fail(err, "the radius must be positive");
    Matrix4 rot;
    if (!frameFor(normal, rot, err)) return false;
    CurveGeom c;
    if (!unitCircleOrArc(sweep, sections, degree, c, err)) return false;
    // Scaling before place lets its snapping threshold follow the radius.
    for (Cv& cv : c.cvs)
        for (int k = 0; k < 3; ++k) cv[k] *= radius;
    place(c.cvs, rot, center);
    // The rotation can give the CVs any z, so the curve is marked three-dimensional.
    c.dimension = 3;
    out = std::move(c);
    return true;
}

bool makePlane(const Vec3d& pivot, const Vec3d& axis, double width, double lengthRatio, int patchesU, int patchesV,
               int degree, SurfaceGeom& out, std::string* err) {
    if (!(width > 0) || !finite(width) || !(lengthRatio > 0) || !finite(lengthRatio))
        return fail(err, "width and length ratio must be positive");
    if (degree < 1 || degree > 7) return fail(err, "degree must be between 1 and 7");
    if (patchesU < 1 || patchesV < 1 || patchesU > kMaxBuilderSpans || patchesV > kMaxBuilderSpans)
        return fail(err, "patches must be between 1 and 1024");
    Matrix4 rot;
    if (!frameFor(axis, rot, err)) return false;
    SurfaceGeom s;
    s.degreeU = s.degreeV = degree;
    s.knotsU = openUniformKnots(degree, patchesU);
    s.knotsV = openUniformKnots(degree, patchesV);
    s.numCVsU = patchesU + degree;
    s.numCVsV = patchesV + degree;
    // Greville abscissa of CV j in one direction, by the same rule as interpolateOpen.
    auto greville = [degree](const std::vector<double>& k, int j) {
        double sum = 0;
        for (int i = 0; i < degree; ++i) sum += k[j + i];
        return sum / degree;
    };
    const double length = width * lengthRatio;
    for (int i = 0; i < s.numCVsU; ++i)
        for (int j = 0; j < s.numCVsV; ++j) {
            // CVs at the Greville abscissae of a linear map reproduce that map, so the surface is
            // flat and evenly parameterised, spanning x in ±width/2 and y in ±length/2; width 2
            // with ratio 1.5 gives a 2 by 3 rectangle. The v loop is inner, so CVs are stored v
            // fastest.
            double x = (greville(s.knotsU, i) / patchesU - 0.5) * width;
            double y = (greville(s.knotsV, j) / patchesV - 0.5) * length;
            s.cvs.push_back({x, y, 0.0, 1.0});
        }
    place(s.cvs, rot, pivot);
    out = std::move(s);
    return true;
}

bool makeSphere(const Vec3d& pivot, const Vec3d& axis, double radius, double startSweep, double endSweep,
                int sections, int spans, int degree, SurfaceGeom& out, std::string* err) {
    if (!(radius > 0) || !finite(radius)) return fail(err, "the radius must be positive");
    if (degree < 1 || degree > 7) return fail(err, "degree must be between 1 and 7");
    if (spans < 1 || spans > kMaxBuilderSpans) return fail(err, "spans must be between 1 and 1024");
    if (degree > 1 && spans < 2) return fail(err, "a curved sphere needs at least 2 spans");
    Matrix4 rot;
    if (!frameFor(axis, rot, err)) return false;
    CurveGeom ring;
    // The ring is an arc or circle in the xy-plane sweeping endSweep − startSweep, then turned by
    // startSweep about z so it starts at that angle.
    if (!unitCircleOrArc(endSweep - startSweep, sections, degree, ring, err)) return false;
    if (startSweep != 0) {
        double c = std::cos(startSweep), s = std::sin(startSweep);
        for (Cv& cv : ring.cvs) {
            double x = cv[0] * c - cv[1] * s, y = cv[0] * s + cv[1] * c;
            cv[0] = x;
            cv[1] = y;
        }
    }
    // Profile from the +axis pole to the -axis pole: with v running
    // counter-clockwise about the axis, du x dv then points outward.
    CurveGeom profile;
    if (!interpolateOpen(degree, spans,
                         [&](double g) {
                             // The angle runs from π/2 at g = 0 to −π/2 at g = spans; the
                             // profile's x is the distance from the axis and its y the height.
                             double a = kPi / 2 - kPi * g / spans;
                             return Vec3d{std::cos(a), std::sin(a), 0.0};
                         },
                         profile))
        return fail(err, "could not fit the sphere's profile");
    SurfaceGeom s;
    s.degreeU = s.degreeV = degree;
    s.formU = kOpen;
    s.formV = ring.form;
    s.knotsU = profile.knots;
    s.knotsV = ring.knots;
    s.numCVsU = profile.numCVs();
    s.numCVsV = ring.numCVs();
    // Each CV scales the ring CV's direction by the profile CV's axis distance and takes the
    // profile height as z; since both are spline sums this tensor product gives
    // radius·profile·ring exactly. Pole CVs come out with x near zero, which place snaps to 0. u
    // is the outer loop, so CVs are v fastest, and every weight is 1.
    for (const Cv& pc : profile.cvs)
        for (const Cv& rc : ring.cvs)
            s.cvs.push_back({radius * pc[0] * rc[0], radius * pc[0] * rc[1], radius * pc[1], 1.0});
    place(s.cvs, rot, pivot);
    out = std::move(s);
    return true;
}

}  // namespace host::scene::nurbs
