// Knot vectors and checks shared by the NURBS geometry sources.
#include "scene/nurbs/nurbs_math.h"

#include <sstream>

namespace host::scene::nurbs::detail {

// Expects a non-empty vector: {0,0,1,1} becomes {0,0,0,1,1,1}.
std::vector<double> fullKnots(const std::vector<double>& k) {
    std::vector<double> u;
    u.reserve(k.size() + 2);
    u.push_back(k.front());
    u.insert(u.end(), k.begin(), k.end());
    u.push_back(k.back());
    return u;
}

// run counts equal neighbours; host layout allows a knot up to degree repeats, degree + 1 in the
// textbook vector, so with degree 3 four equal knots are refused. The last check requires
// k[degree-1] < k[ncv-1], the textbook U[p] < U[n+1].
bool validateKnots(const std::vector<double>& k, int degree, int ncv, const char* what, std::string* err) {
    std::ostringstream m;
    if (static_cast<int>(k.size()) != ncv + degree - 1) {
        m << what << ": " << ncv << " CVs of degree " << degree << " need " << (ncv + degree - 1) << " knots, got "
          << k.size();
        return fail(err, m.str());
    }
    int run = 1;
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (!finite(k[i])) return fail(err, std::string(what) + ": knot value is not a number");
        if (i > 0) {
            if (k[i] < k[i - 1]) {
                m << what << ": knots decrease at index " << i;
                return fail(err, m.str());
            }
            run = k[i] == k[i - 1] ? run + 1 : 1;
            if (run > degree) {
                m << what << ": knot " << k[i] << " repeats more than the degree (" << degree << ")";
                return fail(err, m.str());
            }
        }
    }
    if (!(k[degree - 1] < k[ncv - 1])) return fail(err, std::string(what) + ": the knots give an empty domain");
    return true;
}

// Weights must be positive, since cartesian and the homogeneous sums divide by them.
bool validateCvs(const std::vector<Cv>& cvs, const char* what, std::string* err) {
    for (const Cv& c : cvs) {
        for (double d : c)
            if (!finite(d)) return fail(err, std::string(what) + ": CV coordinate is not a number");
        if (c[3] <= 0) return fail(err, std::string(what) + ": CV weights must be positive");
    }
    return true;
}

// Row-vector convention: the point times the upper 3×3 plus row 3 as translation; the weight and
// fourth column play no part.
Vec3d applyMatrix(const Matrix4& m, const Cv& c) {
    Vec3d r;
    for (int j = 0; j < 3; ++j) r[j] = c[0] * m.m[0][j] + c[1] * m.m[1][j] + c[2] * m.m[2][j] + m.m[3][j];
    return r;
}

}  // namespace host::scene::nurbs::detail
