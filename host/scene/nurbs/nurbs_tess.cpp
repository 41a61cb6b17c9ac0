// Tessellation of surfaces into a grid of samples.
#include "scene/nurbs/nurbs_math.h"

#include <algorithm>
#include <cmath>

namespace host::scene::nurbs {

using namespace detail;

// ------------------------------------------------------------ tessellation

namespace {

std::vector<double> distinctKnots(const std::vector<double>& k, int degree, int ncv) {
    std::vector<double> out;
    for (int i = degree - 1; i <= ncv - 1; ++i)
        if (out.empty() || k[i] != out.back()) out.push_back(k[i]);
    return out;
}

// Largest gap between the chord midpoint and the surface, over a span cut in
// n pieces, along isoparms at the other direction's samples.
double chordError(const SurfaceGeom& s, bool alongU, double a, double b, int n, const std::vector<double>& across) {
    double worst = 0;
    for (double c : across)
        for (int i = 0; i < n; ++i) {
            double t0 = a + (b - a) * i / n, t1 = a + (b - a) * (i + 1) / n, tm = (t0 + t1) / 2;
            Vec3d p0 = alongU ? s.point(t0, c) : s.point(c, t0);
            Vec3d p1 = alongU ? s.point(t1, c) : s.point(c, t1);
            Vec3d pm = alongU ? s.point(tm, c) : s.point(c, tm);
            worst = std::max(worst, norm(sub3(pm, scale(add(p0, p1), 0.5))));
        }
    return worst;
}

std::vector<double> samples(const SurfaceGeom& s, bool alongU, int perSpan, double tol) {
    std::vector<double> cuts = alongU ? distinctKnots(s.knotsU, s.degreeU, s.numCVsU)
                                      : distinctKnots(s.knotsV, s.degreeV, s.numCVsV);
    std::vector<double> other = alongU ? distinctKnots(s.knotsV, s.degreeV, s.numCVsV)
                                       : distinctKnots(s.knotsU, s.degreeU, s.numCVsU);
    // Isoparms to test along: every knot and span middle of the other
    // direction, thinned to a bounded number on dense surfaces.
    std::vector<double> across;
    const std::size_t stride = std::max<std::size_t>(1, other.size() / 8);
    for (std::size_t i = 0; i + 1 < other.size(); i += stride) {
        across.push_back(other[i]);
        across.push_back((other[i] + other[i + 1]) / 2);
    }
    across.push_back(other.back());
    std::vector<double> out{cuts.front()};
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        double a = cuts[i], b = cuts[i + 1];
        int n = std::min(perSpan, kMaxCutsPerSpan);
        if (n <= 0) {
            int deg = alongU ? s.degreeU : s.degreeV;
            n = 1;
            if (deg > 1 || s.rational)
                while (n < 64 && chordError(s, alongU, a, b, n, across) > tol) n *= 2;
        }
        // Bounded in total whatever the span count or the request.
        n = std::max(1, std::min<int>(n, static_cast<int>(kMaxTessSegments / (cuts.size() - 1))));
        for (int k = 1; k <= n; ++k) out.push_back(k == n ? b : a + (b - a) * k / n);
    }
    return out;
}

}  // namespace

TessGrid tessellationGrid(const SurfaceGeom& s, int perSpanU, int perSpanV, double tolerance) {
    TessGrid g;
    g.us = samples(s, true, perSpanU, tolerance);
    g.vs = samples(s, false, perSpanV, tolerance);
    return g;
}

TessGrid uniformGrid(const SurfaceGeom& s, int segmentsU, int segmentsV) {
    double u0, u1, v0, v1;
    s.domain(u0, u1, v0, v1);
    TessGrid g;
    segmentsU = std::clamp(segmentsU, 1, kMaxTessSegments);
    segmentsV = std::clamp(segmentsV, 1, kMaxTessSegments);
    for (int i = 0; i <= segmentsU; ++i) g.us.push_back(i == segmentsU ? u1 : u0 + (u1 - u0) * i / segmentsU);
    for (int j = 0; j <= segmentsV; ++j) g.vs.push_back(j == segmentsV ? v1 : v0 + (v1 - v0) * j / segmentsV);
    return g;
}

}  // namespace host::scene::nurbs
