// NURBS surfaces: domain, evaluation with derivatives, normals.
#include "scene/nurbs/nurbs_math.h"

#include <cmath>

namespace host::scene::nurbs {

using namespace detail;

// ------------------------------------------------------------ surfaces

bool SurfaceGeom::validate(std::string* err) const {
    // Checks run in order and the first failing one sets the message. Knots and CV values are
    // checked last, only after the counts are consistent.
    if (degreeU < 1 || degreeU > 7 || degreeV < 1 || degreeV > 7)
        return fail(err, "nurbsSurface: degrees must be between 1 and 7");
    if (formU < kOpen || formU > kPeriodic || formV < kOpen || formV > kPeriodic)
        return fail(err, "nurbsSurface: unknown form");
    if (numCVsU < degreeU + 1 || numCVsV < degreeV + 1)
        return fail(err, "nurbsSurface: needs at least degree + 1 CVs in each direction");
    // The product is taken in size_t so that large int counts are not multiplied in int before the
    // compare.
    if (static_cast<std::size_t>(numCVsU) * static_cast<std::size_t>(numCVsV) != cvs.size())
        return fail(err, "nurbsSurface: CV count does not match the knots");
    if (cvs.size() > kMaxCvs) return fail(err, "nurbsSurface: too many CVs");
    return validateKnots(knotsU, degreeU, numCVsU, "nurbsSurface (u)", err) &&
           validateKnots(knotsV, degreeV, numCVsV, "nurbsSurface (v)", err) &&
           validateCvs(cvs, "nurbsSurface", err);
}

// The domain leaves out the first degree-1 and the last degree-1 knots, for numCVs + degree - 1
// knots in all. For degree 3, 6 CVs and knots 0 0 0 1 2 3 3 3, u0 = knots[2] = 0 and u1 = knots[5]
// = 3.
void SurfaceGeom::domain(double& u0, double& u1, double& v0, double& v1) const {
    u0 = knotsU[degreeU - 1];
    u1 = knotsU[numCVsU - 1];
    v0 = knotsV[degreeV - 1];
    v1 = knotsV[numCVsV - 1];
}

bool SurfaceGeom::inDomain(double u, double v, double tol) const {
    if (!finite(u) || !finite(v)) return false;
    double u0, u1, v0, v1;
    domain(u0, u1, v0, v1);
    // The tolerance is scaled by the domain length, but never by less than 1, so short domains
    // still get tol itself. A periodic direction accepts any finite value.
    double su = tol * std::max(1.0, u1 - u0), sv = tol * std::max(1.0, v1 - v0);
    bool okU = formU == kPeriodic || (u >= u0 - su && u <= u1 + su);
    bool okV = formV == kPeriodic || (v >= v0 - sv && v <= v1 + sv);
    return okU && okV;
}

namespace {
// Periodic values outside the domain are wrapped; everything else is clamped. With t0 = 0 and t1 =
// 8, t = 9 becomes 1 and t = -1 gives fmod -1, then 7. Exactly t1 is returned as t1.
double wrapOrClamp(double t, double t0, double t1, bool periodic) {
    if (periodic && t1 > t0 && (t < t0 || t > t1)) {
        double len = t1 - t0;
        t = t0 + std::fmod(t - t0, len);
        if (t < t0) t += len;
        return t;
    }
    return std::clamp(t, t0, t1);
}
}  // namespace

void SurfaceGeom::evaluate(double u, double v, Vec3d& p, Vec3d& du, Vec3d& dv) const {
    double u0, u1, v0, v1;
    domain(u0, u1, v0, v1);
    // Points outside the domain are wrapped or clamped first, so findSpan always gets a value
    // inside the knot range.
    u = wrapOrClamp(u, u0, u1, formU == kPeriodic);
    v = wrapOrClamp(v, v0, v1, formV == kPeriodic);
    const KnotView U{knotsU}, V{knotsV};
    int su = findSpan(U, numCVsU - 1, degreeU, u);
    int sv = findSpan(V, numCVsV - 1, degreeV, v);
    double Nu[16], dNu[16], Nv[16], dNv[16];
    basisDerivs(U, su, degreeU, u, Nu, dNu);
    basisDerivs(V, sv, degreeV, v, Nv, dNv);
    Cv a{0, 0, 0, 0}, au{0, 0, 0, 0}, av{0, 0, 0, 0};
    for (int i = 0; i <= degreeU; ++i)
        for (int j = 0; j <= degreeV; ++j) {
            // CVs are combined in homogeneous form, weight times position plus the weight, then
            // divided back below.
            Cv h = homog(cv(su - degreeU + i, sv - degreeV + j));
            for (int c = 0; c < 4; ++c) {
                a[c] += Nu[i] * Nv[j] * h[c];
                au[c] += dNu[i] * Nv[j] * h[c];
                av[c] += Nu[i] * dNv[j] * h[c];
            }
        }
    // A zero weight sum is replaced by 1 so the division cannot fail.
    double w = a[3] != 0 ? a[3] : 1.0;
    for (int c = 0; c < 3; ++c) {
        p[c] = a[c] / w;
        // Quotient rule for the rational derivative: d(A/w) = (A' - w' p) / w.
        du[c] = (au[c] - au[3] * p[c]) / w;
        dv[c] = (av[c] - av[3] * p[c]) / w;
    }
}

Vec3d SurfaceGeom::point(double u, double v) const {
    Vec3d p, du, dv;
    evaluate(u, v, p, du, dv);
    return p;
}

Vec3d SurfaceGeom::normal(double u, double v) const {
    double u0, u1, v0, v1;
    domain(u0, u1, v0, v1);
    Vec3d p, du, dv;
    evaluate(u, v, p, du, dv);
    Vec3d n = cross(du, dv);
    double len = norm(n);
    // The zero test is relative to the square of the larger derivative, since the cross product
    // scales with both.
    double scaleRef = std::max(norm(du), norm(dv));
    // A collapsed edge (a pole): step toward the inside until the normal shows.
    for (double step = 1e-6; len <= 1e-10 * std::max(1.0, scaleRef * scaleRef) && step < 0.2; step *= 4) {
        double uu = u + (u < (u0 + u1) / 2 ? 1 : -1) * step * (u1 - u0);
        double vv = v + (v < (v0 + v1) / 2 ? 1 : -1) * step * (v1 - v0);
        evaluate(uu, vv, p, du, dv);
        n = cross(du, dv);
        len = norm(n);
    }
    // If every retry still gives a zero cross product, the zero vector is returned.
    return len > 0 ? scale(n, 1.0 / len) : Vec3d{0, 0, 0};
}

// Only the position goes through the matrix; each CV keeps its weight, because CVs are stored
// unweighted and homogenised only in evaluate.
void SurfaceGeom::transform(const Matrix4& m) {
    for (Cv& c : cvs) {
        Vec3d p = applyMatrix(m, c);
        c = {p[0], p[1], p[2], c[3]};
    }
}

}  // namespace host::scene::nurbs
