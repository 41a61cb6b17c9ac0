// skinCluster: each point of the input moves with the joints that weigh on
// it. A point goes to the world through geomMatrix (the geometry's place
// when it was bound), through bindPreMatrix[j] into joint j's space as it
// was at binding, out again through the joint's current world matrix
// (matrix[j]), and back through the inverse of geomMatrix, so at the bind
// pose every joint's transform is the identity and the input comes out
// unchanged. The joints' transforms are mixed by the point's weights
// (weightList[i].weights[j], 0 where none is stored):
//  - skinningMethod 0, linear: the weighted sum of the moved points;
//  - 1, dual quaternion: the rigid parts blended as dual quaternions, the
//    scale and shear parts linearly, so twisted joints keep their volume;
//  - 2, weight blended: per point, blendWeights[i] of the dual quaternion
//    result and the rest of the linear one.
// normalizeWeights 2 (post) divides the weights by their sum when the
// points are deformed; otherwise they are used as stored, so weights not
// summing to one pull points towards the world origin as the host does.
// The envelope scales the move; points outside the deformer set stay.
#include "scene/poly/poly_eval.h"

#include <array>
#include <cmath>

namespace host::scene {

using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace polyeval;

namespace {

using Mat3 = std::array<std::array<double, 3>, 3>;
using Quat = std::array<double, 4>;  // w, x, y, z

Vec3 apply(const Matrix4& w, const Vec3& p) {
    return Vec3(p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0],
                p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1],
                p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2]);
}

Vec3 apply3(const Mat3& a, const Vec3& p) {
    return Vec3(p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0], p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1],
                p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2]);
}

double det3(const Mat3& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Inverse transpose of a (which must not be singular).
Mat3 inverseTranspose(const Mat3& a) {
    const double d = det3(a);
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / d;  // cofactor / det
        }
    return r;
}

// A joint's move split for dual quaternion skinning: points are first
// scaled and sheared by `stretch`, then turned by the unit quaternion
// `real` and moved by the translation the dual part holds.
struct Rigid {
    Mat3 stretch{};
    Quat real{1, 0, 0, 0}, dual{0, 0, 0, 0};
};

Quat mul(const Quat& a, const Quat& b) {
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3], a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1], a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// The quaternion of rotation q (row vectors: p' = p q).
Quat quatOf(const Mat3& q) {
    // Column-vector rotation r = q transposed.
    auto r = [&](int i, int j) { return q[j][i]; };
    const double tr = r(0, 0) + r(1, 1) + r(2, 2);
    Quat o;
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        o = {0.25 * s, (r(2, 1) - r(1, 2)) / s, (r(0, 2) - r(2, 0)) / s, (r(1, 0) - r(0, 1)) / s};
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        double s = std::sqrt(1.0 + r(0, 0) - r(1, 1) - r(2, 2)) * 2;
        o = {(r(2, 1) - r(1, 2)) / s, 0.25 * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s};
    } else if (r(1, 1) > r(2, 2)) {
        double s = std::sqrt(1.0 + r(1, 1) - r(0, 0) - r(2, 2)) * 2;
        o = {(r(0, 2) - r(2, 0)) / s, (r(0, 1) + r(1, 0)) / s, 0.25 * s, (r(1, 2) + r(2, 1)) / s};
    } else {
        double s = std::sqrt(1.0 + r(2, 2) - r(0, 0) - r(1, 1)) * 2;
        o = {(r(1, 0) - r(0, 1)) / s, (r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, 0.25 * s};
    }
    return o;
}

Rigid rigidOf(const Matrix4& t) {
    Mat3 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = t.m[i][j];
    Rigid r;
    // The rotation of a (its polar factor), by averaging with the inverse
    // transpose until it settles; a mirroring matrix gives its negation.
    Mat3 q = a;
    if (std::fabs(det3(a)) > 1e-12) {
        for (int it = 0; it < 30; ++it) {
            Mat3 it3 = inverseTranspose(q), nq{};
            double change = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    nq[i][j] = 0.5 * (q[i][j] + it3[i][j]);
                    change += std::fabs(nq[i][j] - q[i][j]);
                }
            q = nq;
            if (change < 1e-14) break;
        }
        if (det3(q) < 0)
            for (auto& row : q)
                for (double& v : row) v = -v;
    } else {
        q = Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    }
    // a = stretch * q, q orthogonal: stretch = a * q^T.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += a[i][k] * q[j][k];
            r.stretch[i][j] = v;
        }
    r.real = quatOf(q);
    const Quat tq{0, t.m[3][0], t.m[3][1], t.m[3][2]};
    Quat d = mul(tq, r.real);
    for (double& v : d) v *= 0.5;
    r.dual = d;
    return r;
}

// Point p (already stretched) moved by the blend of unit-normalised dual
// quaternion (real, dual).
Vec3 dualMove(Quat real, Quat dual, const Vec3& p) {
    double len = std::sqrt(real[0] * real[0] + real[1] * real[1] + real[2] * real[2] + real[3] * real[3]);
    if (len < 1e-12) return p;
    for (int i = 0; i < 4; ++i) {
        real[i] /= len;
        dual[i] /= len;
    }
    const Quat conj{real[0], -real[1], -real[2], -real[3]};
    Quat turned = mul(mul(real, Quat{0, p.x, p.y, p.z}), conj);
    Quat t = mul(dual, conj);  // half the translation
    return Vec3(turned[1] + 2 * t[1], turned[2] + 2 * t[2], turned[3] + 2 * t[3]);
}

struct Influence {
    unsigned index = 0;
    Matrix4 move;  // world to world: bindPreMatrix * matrix
    Rigid rigid;
};

MStatus computeSkinCluster(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    const unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Value v = s.get(n.plug("input").element(idx).child(n.type->attribute("inputGeometry")));
    MeshDataPtr src = meshOf(v);
    const double env = s.getDouble(n.plug("envelope"));
    if (!src || env == 0) {
        s.setComputed(og.element(idx), v);
        return MStatus::kSuccess;
    }
    const int method = int(s.getDouble(n.plug("skinningMethod")));
    const bool post = int(s.getDouble(n.plug("normalizeWeights"))) == 2;
    Plug mats = n.plug("matrix"), pre = n.plug("bindPreMatrix");
    std::vector<Influence> infl;
    std::vector<int> slot;  // influence index -> place in infl
    for (unsigned j : s.logicalIndices(mats)) {
        Influence f;
        f.index = j;
        f.move = s.getMatrix(pre.element(j)) * s.getMatrix(mats.element(j));
        if (method != 0) f.rigid = rigidOf(f.move);
        if (slot.size() <= j) slot.resize(size_t(j) + 1, -1);
        slot[j] = int(infl.size());
        infl.push_back(f);
    }
    if (infl.empty()) return deformerRestPassThrough(n, p, "no joint is connected to its matrix");

    const Matrix4 geom = s.getMatrix(n.plug("geomMatrix")), geomInv = geom.inverse();
    Mesh m = src->mesh;
    std::vector<Vec3f> pts = m.points();
    std::vector<char> in = deformerMembers(n, idx, int(pts.size()));
    Plug wl = n.plug("weightList"), bw = n.plug("blendWeights");
    Attribute* wAttr = n.type->attribute("weights");
    int unknown = 0;
    std::vector<std::pair<int, double>> ws;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (!in[i]) continue;
        Plug row = wl.element(unsigned(i)).child(wAttr);
        ws.clear();
        double sum = 0;
        for (unsigned j : s.logicalIndices(row)) {
            double w = s.getDouble(row.element(j));
            if (w == 0) continue;
            if (j >= slot.size() || slot[j] < 0) {
                ++unknown;
                continue;
            }
            ws.emplace_back(slot[j], w);
            sum += w;
        }
        if (post && sum != 0)
            for (auto& [k, w] : ws) w /= sum;
        const Vec3 world = apply(geom, pts[i].d());
        Vec3 lin, dq;
        if (method != 1) {
            for (const auto& [k, w] : ws) lin += apply(infl[size_t(k)].move, world) * w;
        }
        if (method != 0 && !ws.empty()) {
            Mat3 stretch{};
            Quat real{0, 0, 0, 0}, dual{0, 0, 0, 0};
            const Quat& pivot = infl[size_t(ws[0].first)].rigid.real;
            for (const auto& [k, w] : ws) {
                const Rigid& r = infl[size_t(k)].rigid;
                // Take each rotation on the side of the first so the blend
                // follows the short way round.
                double dot = r.real[0] * pivot[0] + r.real[1] * pivot[1] + r.real[2] * pivot[2] + r.real[3] * pivot[3];
                double sw = dot < 0 ? -w : w;
                for (int c = 0; c < 4; ++c) {
                    real[size_t(c)] += r.real[size_t(c)] * sw;
                    dual[size_t(c)] += r.dual[size_t(c)] * sw;
                }
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) stretch[size_t(a)][size_t(b)] += r.stretch[size_t(a)][size_t(b)] * w;
            }
            dq = dualMove(real, dual, apply3(stretch, world));
        }
        Vec3 moved = lin;
        if (method == 1) moved = dq;
        else if (method == 2) {
            double b = s.getDouble(bw.element(unsigned(i)));
            moved = lin * (1 - b) + dq * b;
        }
        const Vec3 o = pts[i].d();
        pts[i] = Vec3f(o + (apply(geomInv, moved) - o) * env);
    }
    if (unknown > 0)
        warnOnce(n, n.name + " (skinCluster): " + std::to_string(unknown) +
                        " weights name influences with no matrix connected; they are left out");
    m.setPoints(pts);
    s.setComputed(og.element(idx), meshValue(std::move(m)));
    return MStatus::kSuccess;
}

}  // namespace

void installSkinClusterTypes(Scene& s) {
    if (NodeType* t = s.findType("skinCluster")) t->compute = computeSkinCluster;
}

}  // namespace host::scene
