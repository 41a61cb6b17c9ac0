/*
 * Evaluates and edits NURBS curves kept in the host's knot layout, which lacks the first and last
 * knot of the textbook vector. Point and derivative evaluation first bring the parameter into the
 * domain, wrapping periodic curves and clamping the rest. They then find the span and blend the
 * p+1 active CVs in homogeneous space. Arc length integrates the speed from derivative one knot
 * span at a time, with adaptive Gauss–Legendre quadrature. Sub-curves come from the full knot
 * vector: knots are inserted until both ends reach multiplicity degree+1, then the CVs and knots
 * between them are cut out.
 */
#include "scene/nurbs/nurbs_geom.h"

#include "scene/nurbs/nurbs_math.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace host::scene::nurbs {

using namespace detail;

namespace {

// Gauss-Legendre, 5 points on [a, b].
double gauss5(const std::function<double(double)>& f, double a, double b) {
    static const double x[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                                0.2369268850561891};
    double h = (b - a) / 2, c = (a + b) / 2, s = 0;
    for (int i = 0; i < 5; ++i) s += w[i] * f(c + h * x[i]);
    return s * h;
}

// Splits [a, b] in half and accepts the halves when their sum agrees with whole to about 1e-13
// (relative once |whole| exceeds 1), or when depth runs out. Otherwise it recurses, each half's
// estimate becoming the next whole; depth 12 allows at most 4096 pieces.
double adaptive(const std::function<double(double)>& f, double a, double b, double whole, int depth) {
    double m = (a + b) / 2;
    double l = gauss5(f, a, m), r = gauss5(f, m, b);
    if (depth <= 0 || std::fabs(l + r - whole) <= 1e-13 * std::max(1.0, std::fabs(whole))) return l + r;
    return adaptive(f, a, m, l, depth - 1) + adaptive(f, m, b, r, depth - 1);
}

// Inserts knot t once into the full knot vector U with homogeneous CVs P.
// fromLeft: t goes into the span ending at t (needed at a domain's end).
void insertKnot(std::vector<double>& U, std::vector<Cv>& P, int p, double t, bool fromLeft) {
    // k is the span the knot enters: with U = {0,0,0,1,2,2,2}, p = 2 and t = 1, lower_bound gives
    // 3 so k = 2 (the span ending at 1), and upper_bound gives 4 so k = 3 (the span starting at
    // 1). Clamping keeps the CV indices below in range.
    int n = static_cast<int>(P.size()) - 1;
    int k = fromLeft ? static_cast<int>(std::lower_bound(U.begin(), U.end(), t) - U.begin()) - 1
                     : static_cast<int>(std::upper_bound(U.begin(), U.end(), t) - U.begin()) - 1;
    k = std::clamp(k, p, n);
    std::vector<Cv> Q(P.size() + 1);
    for (int i = 0; i <= k - p; ++i) Q[i] = P[i];
    // Only CVs k-p+1..k change, each blending itself with its predecessor by t's ratio across
    // U[i]..U[i+p]; a zero-length interval gives a = 0, keeping the predecessor.
    for (int i = k - p + 1; i <= k; ++i) {
        double den = U[i + p] - U[i];
        double a = den != 0 ? (t - U[i]) / den : 0.0;
        for (int c = 0; c < 4; ++c) Q[i][c] = a * P[i][c] + (1 - a) * P[i - 1][c];
    }
    for (int i = k + 1; i <= n + 1; ++i) Q[i] = P[i - 1];
    U.insert(U.begin() + k + 1, t);
    P = std::move(Q);
}

int multiplicity(const std::vector<double>& U, double t) {
    return static_cast<int>(std::count(U.begin(), U.end(), t));
}

}  // namespace

// ------------------------------------------------------------ knots

std::vector<double> openUniformKnots(int degree, int spans) {
    // Degree repeats at each end: degree 3 with 2 spans gives {0,0,0,1,2,2,2}, 7 knots for 5 CVs.
    std::vector<double> k;
    for (int i = 0; i < degree; ++i) k.push_back(0);
    for (int i = 1; i < spans; ++i) k.push_back(i);
    for (int i = 0; i < degree; ++i) k.push_back(spans);
    return k;
}

std::vector<double> periodicUniformKnots(int degree, int numCVs) {
    std::vector<double> k;
    // Consecutive integers from 1 - degree: degree 3 and 5 CVs give {-2,-1,0,1,2,3,4}, whose
    // domain runs from knots[2] = 0 to knots[4] = 2.
    for (int i = 0; i < numCVs + degree - 1; ++i) k.push_back(i - (degree - 1));
    return k;
}

// ------------------------------------------------------------ curves

bool CurveGeom::validate(std::string* err) const {
    if (degree < 1 || degree > 7) return fail(err, "nurbsCurve: degree must be between 1 and 7");
    if (form < kOpen || form > kPeriodic) return fail(err, "nurbsCurve: unknown form");
    if (numCVs() < degree + 1) return fail(err, "nurbsCurve: needs at least degree + 1 CVs");
    if (static_cast<std::size_t>(numCVs()) > kMaxCvs) return fail(err, "nurbsCurve: too many CVs");
    if (dimension != 2 && dimension != 3) return fail(err, "nurbsCurve: dimension must be 2 or 3");
    return validateKnots(knots, degree, numCVs(), "nurbsCurve", err) && validateCvs(cvs, "nurbsCurve", err);
}

void CurveGeom::domain(double& t0, double& t1) const {
    if (knots.empty() || numCVs() < degree + 1) {
        t0 = t1 = 0;
        return;
    }
    t0 = knots[degree - 1];
    t1 = knots[numCVs() - 1];
}

bool CurveGeom::inDomain(double t, double tol) const {
    if (!finite(t)) return false;
    if (form == kPeriodic) return true;
    double t0, t1;
    domain(t0, t1);
    double slack = tol * std::max(1.0, std::fabs(t1 - t0));
    return t >= t0 - slack && t <= t1 + slack;
}

double CurveGeom::toDomain(double t) const {
    double t0, t1;
    domain(t0, t1);
    // fmod keeps the sign of its first argument, so for domain [0, 4] t = -1 gives -1, then +4
    // gives 3, and t = 9 gives 1. Other forms clamp.
    if (form == kPeriodic && t1 > t0 && (t < t0 || t > t1)) {
        double len = t1 - t0;
        t = t0 + std::fmod(t - t0, len);
        if (t < t0) t += len;
        return t;
    }
    return std::clamp(t, t0, t1);
}

Vec3d CurveGeom::point(double t) const {
    Vec3d p;
    const int n = numCVs() - 1, p_ = degree;
    const KnotView U{knots};
    t = toDomain(t);
    int span = findSpan(U, n, p_, t);
    double N[16];
    basis(U, span, p_, t, N);
    Cv a{0, 0, 0, 0};
    for (int k = 0; k <= p_; ++k) {
        Cv h = homog(cvs[span - p_ + k]);
        for (int c = 0; c < 4; ++c) a[c] += N[k] * h[c];
    }
    Cv r = cartesian(a);
    p = {r[0], r[1], r[2]};
    return p;
}

Vec3d CurveGeom::derivative(double t) const {
    const int n = numCVs() - 1, p_ = degree;
    const KnotView U{knots};
    t = toDomain(t);
    int span = findSpan(U, n, p_, t);
    double N[16], dN[16];
    basisDerivs(U, span, p_, t, N, dN);
    Cv a{0, 0, 0, 0}, da{0, 0, 0, 0};
    for (int k = 0; k <= p_; ++k) {
        Cv h = homog(cvs[span - p_ + k]);
        for (int c = 0; c < 4; ++c) {
            a[c] += N[k] * h[c];
            da[c] += dN[k] * h[c];
        }
    }
    // Quotient rule on C = A/w: C' = (A' - w'C)/w, with w taken as 1 if the weighted sum is zero.
    double w = a[3] != 0 ? a[3] : 1.0;
    Vec3d out;
    for (int c = 0; c < 3; ++c) out[c] = (da[c] - da[3] * (a[c] / w)) / w;
    return out;
}

double CurveGeom::arcLength(double t0, double t1) const {
    // Knots are sorted, so comparing with the last cut drops repeats and leaves cuts strictly
    // increasing from t0 to t1.
    if (t1 < t0) std::swap(t0, t1);
    // Integrate span by span so every piece is smooth.
    std::vector<double> cuts{t0};
    for (double k : knots)
        if (k > t0 && k < t1 && k != cuts.back()) cuts.push_back(k);
    cuts.push_back(t1);
    auto speed = [this](double t) { return norm(derivative(t)); };
    double total = 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        double a = cuts[i], b = cuts[i + 1];
        if (b <= a) continue;
        total += adaptive(speed, a, b, gauss5(speed, a, b), 12);
    }
    return total;
}

double CurveGeom::length() const {
    double t0, t1;
    domain(t0, t1);
    return arcLength(t0, t1);
}

CurveGeom CurveGeom::sub(double t0, double t1) const {
    double d0, d1;
    domain(d0, d1);
    const int p = degree;
    std::vector<double> U = fullKnots(knots);
    std::vector<Cv> P;
    for (const Cv& c : cvs) P.push_back(homog(c));
    if (form == kPeriodic) {
        t0 = toDomain(t0);
        t1 = t1 == d1 ? d1 : toDomain(t1);
        if (t1 <= t0) {
            // Unroll one more period so the piece can cross the seam.
            const int spans = numSpans();
            const double len = d1 - d0;
            std::vector<double> k2 = knots;
            for (int i = 0; i < spans; ++i) {
                Cv again = P[P.size() - spans];
                double k = k2[k2.size() - spans] + len;
                P.push_back(again);
                k2.push_back(k);
            }
            U = fullKnots(k2);
            t1 += len;
        }
    } else {
        t0 = std::clamp(t0, d0, d1);
        t1 = std::clamp(t1, d0, d1);
        if (t1 < t0) std::swap(t0, t1);
    }
    CurveGeom out;
    out.degree = p;
    out.form = kOpen;
    out.rational = rational;
    out.dimension = dimension;
    // Also taken when the difference is NaN, as the comparison is then false.
    if (!(t1 - t0 > 1e-12 * std::max(1.0, d1 - d0))) {
        // An empty range: a single point, kept as a valid degree-1 curve.
        Vec3d q = point(t0);
        out.degree = 1;
        out.knots = {0.0, 1.0};
        out.cvs = {{q[0], q[1], q[2], 1.0}, {q[0], q[1], q[2], 1.0}};
        return out;
    }
    // t0 goes into the span starting at it and t1 into the span ending at it, each up to
    // multiplicity p+1, so the curve at t0 is CV a and at t1 is CV c-1.
    for (int m = multiplicity(U, t0); m < p + 1; ++m) insertKnot(U, P, p, t0, false);
    for (int m = multiplicity(U, t1); m < p + 1; ++m) insertKnot(U, P, p, t1, true);
    int a = static_cast<int>(std::lower_bound(U.begin(), U.end(), t0) - U.begin());
    int c = static_cast<int>(std::lower_bound(U.begin(), U.end(), t1) - U.begin());
    // With p = 2, a = 2 and c = 5 the piece has CVs 2..4 and host knots U[3..6], four of them.
    for (int i = a; i < c; ++i) out.cvs.push_back(cartesian(P[i]));
    // Host layout: drop the outermost knot at each end.
    for (int i = a + 1; i < c + p; ++i) out.knots.push_back(U[i]);
    return out;
}

// Only x, y and z pass through the matrix; the weight is kept. Any CV off z = 0 makes the curve
// 3D, and nothing here turns it back to 2D.
void CurveGeom::transform(const Matrix4& m) {
    for (Cv& c : cvs) {
        Vec3d p = applyMatrix(m, c);
        c = {p[0], p[1], p[2], c[3]};
        if (p[2] != 0) dimension = 3;
    }
}

}  // namespace host::scene::nurbs
