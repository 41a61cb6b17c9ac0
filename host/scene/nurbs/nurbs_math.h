#pragma once
// Shared by the NURBS geometry sources (nurbs_geom.cpp, nurbs_surface.cpp,
// nurbs_builders.cpp, nurbs_tess.cpp): vector helpers, the knot vector and
// its basis functions, checks of knots and CVs.
#include "scene/nurbs/nurbs_geom.h"

#include <cmath>
#include <string>
#include <vector>

namespace host::scene::nurbs::detail {

inline bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

inline Vec3d add(const Vec3d& a, const Vec3d& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3d sub3(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3d scale(const Vec3d& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec3d& a) { return std::sqrt(dot(a, a)); }

// The textbook knot vector: the host's knots with one more at each end.
std::vector<double> fullKnots(const std::vector<double>& k);

// The textbook knot vector seen through the host's knots, without copying.
struct KnotView {
    const std::vector<double>& k;
    double operator[](int i) const {
        int j = i - 1;
        if (j < 0) j = 0;
        if (j >= static_cast<int>(k.size())) j = static_cast<int>(k.size()) - 1;
        return k[static_cast<std::size_t>(j)];
    }
};

// Span index i with U[i] <= t < U[i+1], within [p, n].
template <class K>
int findSpan(const K& U, int n, int p, double t) {
    if (t >= U[n + 1]) {
        // The end of the domain belongs to the last non-empty span.
        int i = n;
        while (i > p && U[i] >= U[n + 1]) --i;
        return i;
    }
    if (t <= U[p]) {
        int i = p;
        while (i < n && U[i + 1] <= U[p]) ++i;
        return i;
    }
    int lo = p, hi = n + 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (t < U[mid]) hi = mid;
        else lo = mid;
    }
    return lo;
}

// Non-zero basis functions N[i-p .. i] of degree p at t.
template <class K>
void basis(const K& U, int i, int p, double t, double* N) {
    double left[16], right[16];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[i + 1 - j];
        right[j] = U[i + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            double den = right[r + 1] + left[j - r];
            double temp = den != 0 ? N[r] / den : 0.0;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

// Basis functions and their first derivatives at t.
template <class K>
void basisDerivs(const K& U, int i, int p, double t, double* N, double* dN) {
    basis(U, i, p, t, N);
    if (p == 0) {
        dN[0] = 0;
        return;
    }
    double M[16];  // degree p-1 functions N[i-p+1 .. i]
    basis(U, i, p - 1, t, M);
    for (int k = 0; k <= p; ++k) {
        int j = i - p + k;
        double d = 0;
        if (k >= 1) {
            double den = U[j + p] - U[j];
            if (den != 0) d += M[k - 1] / den;
        }
        if (k <= p - 1) {
            double den = U[j + p + 1] - U[j + 1];
            if (den != 0) d -= M[k] / den;
        }
        dN[k] = p * d;
    }
}

// Homogeneous point (x*w, y*w, z*w, w).
inline Cv homog(const Cv& c) { return {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]}; }
inline Cv cartesian(const Cv& h) {
    double w = h[3] != 0 ? h[3] : 1.0;
    return {h[0] / w, h[1] / w, h[2] / w, h[3]};
}

inline bool finite(double d) { return std::isfinite(d); }

bool validateKnots(const std::vector<double>& k, int degree, int ncv, const char* what, std::string* err);
bool validateCvs(const std::vector<Cv>& cvs, const char* what, std::string* err);
Vec3d applyMatrix(const Matrix4& m, const Cv& c);

}  // namespace host::scene::nurbs::detail
