/*
 * Builds polygon meshes for a cube, plane, sphere, cylinder, cone, torus and disc, each modelled
 * around +Y and then turned so that +Y points along the given axis. Every make function checks its
 * parameters, reports the first failure through `err` and returns false, and only then fills a
 * Builder with points, UVs, faces as vertex loops and matching UV loops, and for some shapes a
 * fixed edge order and a smooth-edge rule. Builder::build rotates the points, numbers the edges
 * and hands faces to the Mesh as signed edge references. `out` is replaced only when every Mesh
 * call succeeds.
 */
#include "scene/poly/primitives.h"

#include <cmath>
#include <functional>
#include <map>

namespace host::scene::primitives {

using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Writes the message only when the caller passed an error string, and always returns false so
// checks can end with `return fail(...)`.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

// NaN, infinities and negatives fail; zero passes, so flat or point-sized shapes can still be
// built.
bool checkSize(double v, const char* what, std::string* err) {
    if (!std::isfinite(v) || v < 0) return fail(err, std::string(what) + " must be a finite value of at least 0");
    return true;
}

// The range is inclusive at both ends, so `lo` itself and 100000 are accepted.
bool checkCount(long v, long lo, const char* what, std::string* err) {
    if (v < lo || v > 100000) return fail(err, std::string(what) + " must be between " + std::to_string(lo) + " and 100000");
    return true;
}

// Callers pass the face count as a double product, so counts up to 100000 each (for example 100000
// * 100000 = 1e10) cannot overflow before the comparison with kMaxFaces.
bool checkFaces(double faces, std::string* err) {
    if (faces > double(kMaxFaces)) return fail(err, "too many faces (" + std::to_string(long(faces)) + ")");
    return true;
}

// Rotation that takes +Y onto `axis` (Rodrigues); identity for +Y or a zero axis.
struct AxisRotation {
    // Starts as identity, which the early returns below leave in place.
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    explicit AxisRotation(const Vec3& axis) {
        Vec3 a = axis.normal();
        // A zero axis normalises to zero length and keeps the identity.
        if (a.length() == 0) return;
        Vec3 y(0, 1, 0);
        double c = y.dot(a);
        // Within 1e-12 of +Y there is nothing to turn.
        if (c > 1 - 1e-12) return;
        if (c < -1 + 1e-12) {  // half turn about X
            m[1][1] = -1;
            m[2][2] = -1;
            return;
        }
        // Unit axis perpendicular to +Y and the target, with sine `s` and one minus cosine `t` of
        // the angle between them. Example: for axis +X, c = 0, k = (0, 0, -1), s = 1, t = 1, so
        // m[0][1] = 1 and +Y maps to (1, 0, 0).
        Vec3 k = y.cross(a).normal();
        double s = std::sqrt(std::max(0.0, 1 - c * c)), t = 1 - c;
        m[0][0] = c + k.x * k.x * t;       m[0][1] = k.x * k.y * t - k.z * s; m[0][2] = k.x * k.z * t + k.y * s;
        m[1][0] = k.y * k.x * t + k.z * s; m[1][1] = c + k.y * k.y * t;       m[1][2] = k.y * k.z * t - k.x * s;
        m[2][0] = k.z * k.x * t - k.y * s; m[2][1] = k.z * k.y * t + k.x * s; m[2][2] = c + k.z * k.z * t;
    }
    // Multiplies the stored matrix by the double-precision point and narrows each component to
    // float for the mesh.
    Vec3f apply(const Vec3& p) const {
        return Vec3f(float(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z), float(m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z),
                     float(m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z));
    }
};

// Collects a primitive and turns it into a Mesh: edges in the given order
// first, then any others in order of first use by the faces.
struct Builder {
    // Points in the local +Y-up frame; the value returned by point() is the vertex id used in
    // faces and edges.
    std::vector<Vec3> pts;
    // faceUVs holds, for each face, UV ids in the same corner order as the vertex loop at the same
    // index.
    std::vector<std::vector<int>> faces, faceUVs;
    // Vertex pairs to number before any edge the faces add, so these edges get ids 0, 1, 2 and so
    // on in this order.
    std::vector<std::pair<int, int>> edgeOrder;
    // Parallel coordinate arrays; a UV id indexes both.
    std::vector<float> u, v;
    // Asked once per new edge with that edge's first-seen vertex pair; it must be set before
    // build() runs.
    std::function<bool(int, int)> smooth = [](int, int) { return false; };

    int point(const Vec3& p) {
        pts.push_back(p);
        return int(pts.size()) - 1;
    }
    int uv(double a, double b) {
        u.push_back(float(a));
        v.push_back(float(b));
        return int(u.size()) - 1;
    }

    // Must run after every point, UV, face and edgeOrder entry is added, since it reads them all
    // once.
    bool build(const Vec3& axis, bool withUVs, Mesh& out, std::string* err) {
        AxisRotation rot(axis);
        std::vector<Vec3f> p;
        p.reserve(pts.size());
        for (const Vec3& q : pts) p.push_back(rot.apply(q));
        // Keyed by the ordered pair (min, max), so a-b and b-a are one edge; the direction stored
        // is the one seen first.
        std::map<std::pair<int, int>, int> index;
        std::vector<MeshEdge> edges;
        auto addEdge = [&](int a, int b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            if (index.count(key)) return;
            index[key] = int(edges.size());
            edges.push_back(MeshEdge{a, b, smooth(a, b)});
        };
        // edgeOrder goes first so its edges take the lowest ids; face edges not already listed
        // follow in the order faces walk them.
        for (const auto& e : edgeOrder) addEdge(e.first, e.second);
        for (const auto& f : faces)
            for (size_t i = 0; i < f.size(); ++i) addEdge(f[i], f[(i + 1) % f.size()]);
        Mesh m;
        m.setPointList(std::move(p));
        // On failure `out` is left as it was.
        if (!m.setEdgeList(edges, err)) return false;
        for (const auto& f : faces) {
            std::vector<int> refs;
            for (size_t i = 0; i < f.size(); ++i) {
                int a = f[i], b = f[(i + 1) % f.size()];
                // Every consecutive pair was added to `index` above, so this lookup always finds
                // an existing edge.
                int e = index[{std::min(a, b), std::max(a, b)}];
                // A face walking an edge against its stored direction refers to it as ~e. Example:
                // edge 3 stored as (5, 2) and walked 2 to 5 becomes ~3, which is -4.
                refs.push_back(edges[e].v0 == a ? e : ~e);
            }
            if (!m.addFaceFromEdges(refs, err)) return false;
        }
        // UV set 0 is written only on request; faceUVs is then expected to have one loop per face.
        if (withUVs) {
            m.setUVs(0, u, v);
            for (size_t f = 0; f < faceUVs.size(); ++f)
                if (!m.setFaceUVIds(0, int(f), faceUVs[f], err)) return false;
        }
        out = std::move(m);
        return true;
    }
};

// Angle of ring vertex i of n: the host starts one step short of +X and walks
// from +X towards -Z.
double ringAngle(int i, int n) { return -2.0 * kPi * double(i + 1) / double(n); }

}  // namespace

// Each count needs at least 1; the strip has 2 * (sy + sz) rows of sx + 1 points.
bool makeCube(const CubeParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.width, "width", err) || !checkSize(p.height, "height", err) || !checkSize(p.depth, "depth", err) ||
        !checkCount(p.subdivX, 1, "subdivisionsX", err) || !checkCount(p.subdivY, 1, "subdivisionsY", err) ||
        !checkCount(p.subdivZ, 1, "subdivisionsZ", err))
        return false;
    const int sx = p.subdivX, sy = p.subdivY, sz = p.subdivZ;
    // The total of the six sides' quads; for 1 x 1 x 1 this is 2 * 3 = 6.
    if (!checkFaces(2.0 * (double(sx) * sy + double(sy) * sz + double(sx) * sz), err)) return false;
    const double w = p.width, h = p.height, d = p.depth;
    Builder b;
    // A strip of rows around X: front (bottom to top), top (front to back),
    // back (top to bottom), bottom (back to front); then the two end caps.
    const int R = 2 * (sy + sz);
    // Maps a strip row to its y and z, each side taking sy or sz steps. Example with sy = sz = 1
    // (R = 4): rows 0 to 3 sit at (-h/2, d/2), (h/2, d/2), (h/2, -d/2) and (-h/2, -d/2).
    auto rowYZ = [&](int r, double& y, double& z) {
        if (r <= sy) { y = -h / 2 + h * r / sy; z = d / 2; }
        else if (r <= sy + sz) { y = h / 2; z = d / 2 - d * (r - sy) / sz; }
        else if (r <= 2 * sy + sz) { y = h / 2 - h * (r - sy - sz) / sy; z = -d / 2; }
        else { y = -h / 2; z = -d / 2 + d * (r - 2 * sy - sz) / sz; }
    };
    // Row R wraps to row 0, so the last band of quads closes the strip without duplicate points.
    auto ring = [&](int r, int c) { return (r % R) * (sx + 1) + c; };
    // Point id = row * (sx + 1) + column, matching `ring`.
    for (int r = 0; r < R; ++r) {
        double y, z;
        rowYZ(r, y, z);
        for (int c = 0; c <= sx; ++c) b.point(Vec3(-w / 2 + w * c / sx, y, z));
    }
    // Cap point by its position from the front (zk) and from the bottom (j).
    auto ringRow = [&](int zk, int j) {
        // Branches follow the cap border: front edge, then top, back and bottom, each landing on
        // the strip row that already holds that point.
        if (zk == 0) return j;
        if (j == sy) return sy + zk;
        if (zk == sz) return sy + sz + (sy - j);
        return (2 * sy + sz + (sz - zk)) % R;  // j == 0
    };
    // Only interior points are new; the caps' borders reuse the strip's end columns. The right
    // cap's z runs front to back with k, the left cap's back to front.
    std::vector<int> rightInner, leftInner;
    for (int side = 0; side < 2; ++side) {
        auto& inner = side == 0 ? rightInner : leftInner;
        for (int j = 1; j < sy; ++j)
            for (int k = 1; k < sz; ++k) {
                double z = side == 0 ? d / 2 - d * k / sz : -d / 2 + d * k / sz;
                // Stored at (j - 1) * (sz - 1) + (k - 1), the index rightV and leftV read back.
                inner.push_back(b.point(Vec3(side == 0 ? w / 2 : -w / 2, -h / 2 + h * j / sy, z)));
            }
    }
    // Border positions reuse strip column sx, which lies at x = +w/2.
    auto rightV = [&](int zk, int j) {
        if (zk == 0 || zk == sz || j == 0 || j == sy) return ring(ringRow(zk, j), sx);
        return rightInner[size_t((j - 1) * (sz - 1) + (zk - 1))];
    };
    // The left cap runs from the back (k = 0) to the front.
    auto leftV = [&](int k, int j) {
        // Border positions reuse strip column 0 at x = -w/2, with k mirrored through sz - k.
        if (k == 0 || k == sz || j == 0 || j == sy) return ring(ringRow(sz - k, j), 0);
        return leftInner[size_t((j - 1) * (sz - 1) + (k - 1))];
    };
    // UVs: the strip as a column in the middle, the caps to its sides.
    auto rowV = [&](int r) {
        // Each of the four strip sections gets a quarter of v, whatever its number of steps.
        if (r <= sy) return 0.25 * r / sy;
        if (r <= sy + sz) return 0.25 + 0.25 * (r - sy) / sz;
        if (r <= 2 * sy + sz) return 0.5 + 0.25 * (r - sy - sz) / sy;
        return 0.75 + 0.25 * (r - 2 * sy - sz) / sz;
    };
    // Unlike the points, R + 1 UV rows are made, so the seam row R at v = 1 is separate from row 0
    // at v = 0.
    for (int r = 0; r <= R; ++r)
        for (int c = 0; c <= sx; ++c) b.uv(0.375 + 0.25 * c / sx, rowV(r));
    // UV id of strip row r and column c, for r from 0 to R.
    auto stripUV = [&](int r, int c) { return r * (sx + 1) + c; };
    std::vector<int> rightUV((sy + 1) * (sz + 1)), leftUV((sy + 1) * (sz + 1));
    // Each cap numbers its own UVs row by row from its outer side (u 0.875
    // and 0.125) towards the strip.
    for (int j = 0; j <= sy; ++j)
        for (int k = sz; k >= 0; --k)
            rightUV[j * (sz + 1) + k] = k == 0 ? stripUV(j, sx) : b.uv(0.625 + 0.25 * k / sz, 0.25 * j / sy);
    // The left cap mirrors the right one: its column k == sz reuses the strip's left-edge UVs at u
    // = 0.375, and its own UVs run from u = 0.125.
    for (int j = 0; j <= sy; ++j)
        for (int k = 0; k <= sz; ++k)
            leftUV[j * (sz + 1) + k] = k == sz ? stripUV(j, 0) : b.uv(0.125 + 0.25 * k / sz, 0.25 * j / sy);
    // Quads use `ring` for points, which wraps, but stripUV for UVs, so the last band meets row 0
    // in space yet uses the separate seam UVs.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < sx; ++c) {
            b.faces.push_back({ring(r, c), ring(r, c + 1), ring(r + 1, c + 1), ring(r + 1, c)});
            b.faceUVs.push_back({stripUV(r, c), stripUV(r, c + 1), stripUV(r + 1, c + 1), stripUV(r + 1, c)});
        }
    // Cap quads are walked in the same corner order on both caps; leftV already mirrors k, so the
    // left cap faces -X.
    for (int j = 0; j < sy; ++j)
        for (int k = 0; k < sz; ++k) {
            b.faces.push_back({rightV(k, j), rightV(k + 1, j), rightV(k + 1, j + 1), rightV(k, j + 1)});
            auto id = [&](int kk, int jj) { return rightUV[jj * (sz + 1) + kk]; };
            b.faceUVs.push_back({id(k, j), id(k + 1, j), id(k + 1, j + 1), id(k, j + 1)});
        }
    for (int j = 0; j < sy; ++j)
        for (int k = 0; k < sz; ++k) {
            b.faces.push_back({leftV(k, j), leftV(k + 1, j), leftV(k + 1, j + 1), leftV(k, j + 1)});
            auto id = [&](int kk, int jj) { return leftUV[jj * (sz + 1) + kk]; };
            b.faceUVs.push_back({id(k, j), id(k + 1, j), id(k + 1, j + 1), id(k, j + 1)});
        }
    // Every row edge first, then every column edge, fixing the first ids; cap interior edges get
    // later ids in face order.
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < sx; ++c) b.edgeOrder.emplace_back(ring(r, c), ring(r, c + 1));
    for (int r = 0; r < R; ++r)
        for (int c = 0; c <= sx; ++c) b.edgeOrder.emplace_back(ring(r, c), ring(r + 1, c));
    // The axis turns the finished cube; the grid itself is always built around +Y.
    return b.build(axis, uvs, out, err);
}

// Subdivisions need at least 1; the face count is sx * sy.
bool makePlane(const PlaneParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.width, "width", err) || !checkSize(p.height, "height", err) ||
        !checkCount(p.subdivX, 1, "subdivisionsX", err) || !checkCount(p.subdivY, 1, "subdivisionsY", err) ||
        !checkFaces(double(p.subdivX) * p.subdivY, err))
        return false;
    const int sx = p.subdivX, sy = p.subdivY;
    Builder b;
    // Rows from +Z to -Z, columns from -X to +X; the face normal is +Y.
    for (int j = 0; j <= sy; ++j)
        for (int i = 0; i <= sx; ++i) {
            // Rows start at +Z and step towards -Z as j grows.
            b.point(Vec3(-p.width / 2 + p.width * i / sx, 0, p.height / 2 - p.height * j / sy));
            // Each point's UV is made alongside it, so UV ids equal vertex ids.
            b.uv(double(i) / sx, double(j) / sy);
        }
    // Id of grid column i in row j, for both points and UVs.
    auto at = [&](int i, int j) { return j * (sx + 1) + i; };
    for (int j = 0; j < sy; ++j)
        for (int i = 0; i < sx; ++i) {
            b.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            // Valid only because UV ids equal vertex ids.
            b.faceUVs.push_back(b.faces.back());
        }
    // Edges run row by row: the horizontal edges of row j, then its verticals down to row j + 1.
    for (int j = 0; j <= sy; ++j) {
        for (int i = 0; i < sx; ++i) b.edgeOrder.emplace_back(at(i, j), at(i + 1, j));
        if (j < sy)
            for (int i = 0; i <= sx; ++i) b.edgeOrder.emplace_back(at(i, j), at(i, j + 1));
    }
    return b.build(axis, uvs, out, err);
}

// Needs at least 3 slices and 2 bands; faces are bounded by sa * sh.
bool makeSphere(const SphereParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.radius, "radius", err) || !checkCount(p.subdivAxis, 3, "subdivisionsAxis", err) ||
        !checkCount(p.subdivHeight, 2, "subdivisionsHeight", err) ||
        !checkFaces(double(p.subdivAxis) * p.subdivHeight, err))
        return false;
    const int sa = p.subdivAxis, sh = p.subdivHeight;
    const double r = p.radius;
    Builder b;
    // Every sphere edge is smooth.
    b.smooth = [](int, int) { return true; };
    // Rings from the bottom up, then the bottom and the top pole.
    for (int j = 1; j < sh; ++j) {
        // Latitude from -pi/2; j stops short of 0 and sh, so poles are left to the two single
        // points below. With sh = 2 the only ring is the equator.
        double phi = -kPi / 2 + kPi * j / sh;
        double y = r * std::sin(phi), rho = r * std::cos(phi);
        for (int i = 0; i < sa; ++i) {
            double t = ringAngle(i, sa);
            b.point(Vec3(rho * std::cos(t), y, rho * std::sin(t)));
        }
    }
    // Poles come after all sh - 1 rings, so bottom = (sh - 1) * sa and top = bottom + 1.
    const int bottom = b.point(Vec3(0, -r, 0));
    const int top = b.point(Vec3(0, r, 0));
    // i % sa lets i = sa wrap back to the first point of the ring.
    auto at = [&](int j, int i) { return (j - 1) * sa + (i % sa); };
    for (int j = 1; j < sh; ++j)
        for (int i = 0; i <= sa; ++i) b.uv(double(i) / sa, double(j) / sh);
    // Each pole triangle gets its own pole UV, centred under its slice at u = (i + 0.5) / sa.
    for (int i = 0; i < sa; ++i) b.uv((i + 0.5) / sa, 0);
    for (int i = 0; i < sa; ++i) b.uv((i + 0.5) / sa, 1);
    // UV rows hold sa + 1 entries, so column sa is a separate seam UV at u = 1.
    auto uvAt = [&](int j, int i) { return (j - 1) * (sa + 1) + i; };
    // First pole UV, just after the ring UVs; bottom pole UVs take the next sa ids, top pole UVs
    // the sa after those.
    const int poleUV = (sa + 1) * (sh - 1);
    // Quads only between consecutive rings, so none exist when sh == 2.
    for (int j = 1; j + 1 < sh; ++j)
        for (int i = 0; i < sa; ++i) {
            b.faces.push_back({at(j, i), at(j, i + 1), at(j + 1, i + 1), at(j + 1, i)});
            b.faceUVs.push_back({uvAt(j, i), uvAt(j, i + 1), uvAt(j + 1, i + 1), uvAt(j + 1, i)});
        }
    // Bottom triangles list the ring in the opposite order from the top ones below, so both caps
    // wind the same way seen from outside.
    for (int i = 0; i < sa; ++i) {
        b.faces.push_back({bottom, at(1, i + 1), at(1, i)});
        b.faceUVs.push_back({poleUV + i, uvAt(1, i + 1), uvAt(1, i)});
    }
    for (int i = 0; i < sa; ++i) {
        b.faces.push_back({at(sh - 1, i), at(sh - 1, i + 1), top});
        b.faceUVs.push_back({uvAt(sh - 1, i), uvAt(sh - 1, i + 1), poleUV + sa + i});
    }
    return b.build(axis, uvs, out, err);
}

// A subdivCaps of 0 is allowed and gives one n-gon per cap; the face bound counts at least one
// ring per cap either way.
bool makeCylinder(const CylinderParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.radius, "radius", err) || !checkSize(p.height, "height", err) ||
        !checkCount(p.subdivAxis, 3, "subdivisionsAxis", err) || !checkCount(p.subdivHeight, 1, "subdivisionsHeight", err) ||
        !checkCount(p.subdivCaps, 0, "subdivisionsCaps", err) ||
        !checkFaces(double(p.subdivAxis) * (p.subdivHeight + 2.0 * std::max(1, p.subdivCaps)), err))
        return false;
    const int sa = p.subdivAxis, sh = p.subdivHeight, sc = p.subdivCaps;
    const double r = p.radius, h = p.height;
    Builder b;
    // Side rings bottom to top; then the inner rings of the bottom and the
    // top cap (outside in) and the two cap centres.
    for (int j = 0; j <= sh; ++j)
        for (int i = 0; i < sa; ++i) {
            // Side ring j is at height -h/2 + h * j / sh with sa points on the circle of radius r.
            double t = ringAngle(i, sa);
            b.point(Vec3(r * std::cos(t), -h / 2 + h * j / sh, r * std::sin(t)));
        }
    // Side point of ring j, slice i; i % sa closes the ring.
    auto side = [&](int j, int i) { return j * sa + (i % sa); };
    std::vector<std::vector<int>> capRings[2];  // [bottom/top][m] -> vertex ids, m = 0 the side ring
    // Ring 0 of each cap is the side's bottom or top ring, so the caps share those points with the
    // side.
    for (int c = 0; c < 2; ++c) {
        std::vector<int> outer;
        for (int i = 0; i < sa; ++i) outer.push_back(side(c == 0 ? 0 : sh, i));
        capRings[c].push_back(outer);
    }
    // Inner cap rings for m = 1 to sc - 1 shrink linearly; with sc = 2 there is one at r / 2.
    for (int c = 0; c < 2; ++c)
        for (int m = 1; m < sc; ++m) {
            std::vector<int> ringIds;
            double rho = r * (1.0 - double(m) / sc);
            for (int i = 0; i < sa; ++i) {
                double t = ringAngle(i, sa);
                ringIds.push_back(b.point(Vec3(rho * std::cos(t), c == 0 ? -h / 2 : h / 2, rho * std::sin(t))));
            }
            capRings[c].push_back(ringIds);
        }
    // Stays -1 without cap subdivisions, when no fan to a centre is made.
    int centre[2] = {-1, -1};
    if (sc > 0) {
        centre[0] = b.point(Vec3(0, -h / 2, 0));
        centre[1] = b.point(Vec3(0, h / 2, 0));
    }
    // UVs: the side as a band in the middle, the caps as discs above and below.
    for (int j = 0; j <= sh; ++j)
        for (int i = 0; i <= sa; ++i) b.uv(0.375 + 0.25 * i / sa, 0.3125 + 0.375 * j / sh);
    // UV id of side row j and column i, with sa + 1 columns per row.
    auto sideUV = [&](int j, int i) { return j * (sa + 1) + i; };
    std::vector<std::vector<int>> capUV[2];
    int centreUV[2] = {-1, -1};
    // Each cap disc is centred at u = 0.5 with radius 0.15625, so the bottom disc reaches v =
    // 0.3125, where the side band begins, and the top one starts at 0.6875, where it ends.
    const double cy[2] = {0.15625, 0.84375}, cr = 0.15625;
    for (int c = 0; c < 2; ++c) {
        // At least one UV ring is made, so sc == 0 still has outline UVs for the single n-gon.
        for (int m = 0; m < std::max(1, sc); ++m) {
            std::vector<int> ids;
            double rho = cr * (sc > 0 ? 1.0 - double(m) / sc : 1.0);
            for (int i = 0; i < sa; ++i) {
                double t = ringAngle(i, sa);
                // The top disc flips the sign of its v offset, mirroring it against the bottom
                // one.
                ids.push_back(b.uv(0.5 + rho * std::cos(t), cy[c] + (c == 0 ? rho : -rho) * std::sin(t)));
            }
            capUV[c].push_back(ids);
        }
        if (sc > 0) centreUV[c] = b.uv(0.5, cy[c]);
    }
    // Side quads between rings j and j + 1; point ids wrap through `side`, UV ids use the seam
    // column.
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sa; ++i) {
            b.faces.push_back({side(j, i), side(j, i + 1), side(j + 1, i + 1), side(j + 1, i)});
            b.faceUVs.push_back({sideUV(j, i), sideUV(j, i + 1), sideUV(j + 1, i + 1), sideUV(j + 1, i)});
        }
    for (int c = 0; c < 2; ++c) {
        const auto& R = capRings[c];
        const auto& U = capUV[c];
        // Next slice round the ring, wrapping sa - 1 to 0.
        auto nx = [&](int i) { return (i + 1) % sa; };
        if (sc == 0) {
            // One n-gon; the bottom one walks the ring backwards to face down.
            std::vector<int> f, fu;
            for (int k = 0; k < sa; ++k) {
                // For the bottom cap k = 0, 1, 2 picks slices 0, sa - 1, sa - 2 and so on.
                int i = c == 0 ? (sa - k) % sa : k;
                f.push_back(R[0][i]);
                fu.push_back(U[0][i]);
            }
            b.faces.push_back(f);
            b.faceUVs.push_back(fu);
            continue;
        }
        // Bottom-cap quads list corners in the opposite order from top-cap quads, so each faces
        // away from the cylinder.
        for (int m = 0; m + 1 < sc; ++m)
            for (int i = 0; i < sa; ++i) {
                if (c == 0) {
                    b.faces.push_back({R[m][nx(i)], R[m][i], R[m + 1][i], R[m + 1][nx(i)]});
                    b.faceUVs.push_back({U[m][nx(i)], U[m][i], U[m + 1][i], U[m + 1][nx(i)]});
                } else {
                    b.faces.push_back({R[m][i], R[m][nx(i)], R[m + 1][nx(i)], R[m + 1][i]});
                    b.faceUVs.push_back({U[m][i], U[m][nx(i)], U[m + 1][nx(i)], U[m + 1][i]});
                }
            }
        // Innermost ring, fanned in triangles to the cap centre.
        int m = sc - 1;
        for (int i = 0; i < sa; ++i) {
            if (c == 0) {
                b.faces.push_back({R[m][nx(i)], R[m][i], centre[0]});
                b.faceUVs.push_back({U[m][nx(i)], U[m][i], centreUV[0]});
            } else {
                b.faces.push_back({R[m][i], R[m][nx(i)], centre[1]});
                b.faceUVs.push_back({U[m][i], U[m][nx(i)], centreUV[1]});
            }
        }
    }
    // Edges as the application numbers them (files and component lists
    // rely on it): every ring bottom to top, then the side's verticals band
    // by band; the caps' inner edges follow in face order.
    for (int j = 0; j <= sh; ++j)
        for (int i = 0; i < sa; ++i) b.edgeOrder.emplace_back(side(j, i), side(j, i + 1));
    // One vertical edge per slice per band follows all the ring edges.
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sa; ++i) b.edgeOrder.emplace_back(side(j, i), side(j + 1, i));
    // The rims between side and caps are hard; everything else is smooth.
    const int rimTop = sh * sa;
    // Hard only when both ends lie in side ring 0 or both in side ring sh; cap inner points have
    // ids of at least (sh + 1) * sa and never match. Example: sa = 8, sh = 2 gives rimTop = 16, so
    // edge 16-17 is hard and 8-9 smooth.
    b.smooth = [sa, rimTop](int a, int c) {
        bool bottomRim = a < sa && c < sa;
        bool topRim = a >= rimTop && a < rimTop + sa && c >= rimTop && c < rimTop + sa;
        return !(bottomRim || topRim);
    };
    return b.build(axis, uvs, out, err);
}

// Side rings bottom to top (each narrower), the apex, then the inner rings
// of the bottom cap (outside in) and its centre. Side faces are quads up to
// the last band, which are triangles to the apex; the cap is one n-gon
// without cap subdivisions. UVs: the side as a band, the cap as a disc.
bool makeCone(const ConeParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    // Same limits as the cylinder, with a single bottom cap in the face bound.
    if (!checkSize(p.radius, "radius", err) || !checkSize(p.height, "height", err) ||
        !checkCount(p.subdivAxis, 3, "subdivisionsAxis", err) || !checkCount(p.subdivHeight, 1, "subdivisionsHeight", err) ||
        !checkCount(p.subdivCaps, 0, "subdivisionsCap", err) ||
        !checkFaces(double(p.subdivAxis) * (p.subdivHeight + std::max(1, p.subdivCaps)), err))
        return false;
    const int sa = p.subdivAxis, sh = p.subdivHeight, sc = p.subdivCaps;
    const double r = p.radius, h = p.height;
    Builder b;
    // Only rings 0 to sh - 1 get points; ring sh would have radius zero, so it is the single apex
    // point instead.
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sa; ++i) {
            double t = ringAngle(i, sa), rho = r * (1.0 - double(j) / sh);
            b.point(Vec3(rho * std::cos(t), -h / 2 + h * j / sh, rho * std::sin(t)));
        }
    // The apex id is sh * sa, right after the side rings.
    const int apex = b.point(Vec3(0, h / 2, 0));
    // Row sh resolves to the apex for every slice.
    auto side = [&](int j, int i) { return j == sh ? apex : j * sa + (i % sa); };
    // Cap ring 0 reuses the side's bottom ring, sharing the rim points.
    std::vector<std::vector<int>> capRing{std::vector<int>()};
    for (int i = 0; i < sa; ++i) capRing[0].push_back(side(0, i));
    for (int m = 1; m < sc; ++m) {
        std::vector<int> ringIds;
        double rho = r * (1.0 - double(m) / sc);
        for (int i = 0; i < sa; ++i) {
            double t = ringAngle(i, sa);
            ringIds.push_back(b.point(Vec3(rho * std::cos(t), -h / 2, rho * std::sin(t))));
        }
        capRing.push_back(ringIds);
    }
    // -1 when sc == 0, which uses an n-gon instead of a fan.
    const int centre = sc > 0 ? b.point(Vec3(0, -h / 2, 0)) : -1;
    // The side band fills v from 0.5 to 1 with sh + 1 UV rows; the top row gives each apex
    // triangle its own apex UV per slice.
    for (int j = 0; j <= sh; ++j)
        for (int i = 0; i <= sa; ++i) b.uv(double(i) / sa, 0.5 + 0.5 * j / sh);
    auto sideUV = [&](int j, int i) { return j * (sa + 1) + i; };
    std::vector<std::vector<int>> capUV;
    // The cap disc has radius 0.25 and centre (0.5, 0.25), below the side band.
    const double cr = 0.25;
    for (int m = 0; m < std::max(1, sc); ++m) {
        std::vector<int> ids;
        double rho = cr * (sc > 0 ? 1.0 - double(m) / sc : 1.0);
        for (int i = 0; i < sa; ++i) {
            double t = ringAngle(i, sa);
            ids.push_back(b.uv(0.5 + rho * std::cos(t), 0.25 + rho * std::sin(t)));
        }
        capUV.push_back(ids);
    }
    const int centreUV = sc > 0 ? b.uv(0.5, 0.25) : -1;
    // Bands below the top are quads; the top band's triangles close on the apex.
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sa; ++i) {
            if (j + 1 < sh) {
                b.faces.push_back({side(j, i), side(j, i + 1), side(j + 1, i + 1), side(j + 1, i)});
                b.faceUVs.push_back({sideUV(j, i), sideUV(j, i + 1), sideUV(j + 1, i + 1), sideUV(j + 1, i)});
            } else {
                b.faces.push_back({side(j, i), side(j, i + 1), apex});
                b.faceUVs.push_back({sideUV(j, i), sideUV(j, i + 1), sideUV(j + 1, i)});
            }
        }
    auto nx = [&](int i) { return (i + 1) % sa; };
    // As on the cylinder's bottom cap, the ring is walked backwards so the n-gon faces down.
    if (sc == 0) {
        std::vector<int> f, fu;
        for (int k = 0; k < sa; ++k) {
            int i = (sa - k) % sa;
            f.push_back(capRing[0][size_t(i)]);
            fu.push_back(capUV[0][size_t(i)]);
        }
        b.faces.push_back(f);
        b.faceUVs.push_back(fu);
    } else {
        // Cap quads and the centre fan use the reversed corner order of a downward-facing cap.
        for (int m = 0; m + 1 < sc; ++m)
            for (int i = 0; i < sa; ++i) {
                b.faces.push_back({capRing[size_t(m)][size_t(nx(i))], capRing[size_t(m)][size_t(i)],
                                   capRing[size_t(m + 1)][size_t(i)], capRing[size_t(m + 1)][size_t(nx(i))]});
                b.faceUVs.push_back({capUV[size_t(m)][size_t(nx(i))], capUV[size_t(m)][size_t(i)],
                                     capUV[size_t(m + 1)][size_t(i)], capUV[size_t(m + 1)][size_t(nx(i))]});
            }
        const size_t m = size_t(sc - 1);
        for (int i = 0; i < sa; ++i) {
            b.faces.push_back({capRing[m][size_t(nx(i))], capRing[m][size_t(i)], centre});
            b.faceUVs.push_back({capUV[m][size_t(nx(i))], capUV[m][size_t(i)], centreUV});
        }
    }
    // The rim between side and cap is hard; everything else is smooth.
    b.smooth = [sa](int a, int c) { return !(a < sa && c < sa); };
    // No edgeOrder is set, so edges are numbered purely in face order.
    return b.build(axis, uvs, out, err);
}

// Both counts need at least 3; `twist` is checked separately below.
bool makeTorus(const TorusParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.radius, "radius", err) || !checkSize(p.sectionRadius, "sectionRadius", err) ||
        !checkCount(p.subdivAxis, 3, "subdivisionsAxis", err) || !checkCount(p.subdivHeight, 3, "subdivisionsHeight", err) ||
        !checkFaces(double(p.subdivAxis) * p.subdivHeight, err))
        return false;
    // Only a finite twist is needed, since it is an angle offset.
    if (!std::isfinite(p.twist)) return fail(err, "twist must be finite");
    const int sa = p.subdivAxis, sh = p.subdivHeight;
    Builder b;
    // Every torus edge is smooth.
    b.smooth = [](int, int) { return true; };
    for (int j = 0; j < sh; ++j) {
        // Ring 0 is the inner equator; the rings climb over the top first.
        const double phi = kPi - 2.0 * kPi * j / sh + p.twist;
        // Distance from the axis and height of ring j. With twist 0, j = 0 gives phi = pi, so rho
        // = radius - sectionRadius at y = 0; at j = sh / 4, phi = pi / 2 and the ring sits on top.
        const double rho = p.radius + p.sectionRadius * std::cos(phi), y = p.sectionRadius * std::sin(phi);
        for (int i = 0; i < sa; ++i) {
            double t = ringAngle(i, sa);
            b.point(Vec3(rho * std::cos(t), y, rho * std::sin(t)));
        }
    }
    // Both ring and slice wrap, so the last band joins ring 0 and the last slice joins slice 0.
    auto at = [&](int j, int i) { return (j % sh) * sa + (i % sa); };
    // UVs: u round the axis, v down from 1 round the section; numbered in
    // the order the faces first use them.
    std::vector<int> uvId(size_t((sa + 1) * (sh + 1)), -1);
    // Creates a UV on first request only, so UV ids follow the faces' order of first use; the grid
    // keeps an extra row and column for the seams.
    auto uvAt = [&](int j, int i) {
        int& id = uvId[size_t(j * (sa + 1) + i)];
        if (id < 0) id = b.uv(double(i) / sa, 1.0 - double(j) / sh);
        return id;
    };
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sa; ++i) {
            // Corners start at slice i + 1 and go back to i, setting the faces' winding.
            b.faces.push_back({at(j, i + 1), at(j, i), at(j + 1, i), at(j + 1, i + 1)});
            b.faceUVs.push_back({uvAt(j, i + 1), uvAt(j, i), uvAt(j + 1, i), uvAt(j + 1, i + 1)});
        }
    // Per ring: its sa edges round the axis, then the sa edges to the next ring, with ring sh - 1
    // linking back to ring 0.
    for (int j = 0; j < sh; ++j) {
        for (int i = 0; i < sa; ++i) b.edgeOrder.emplace_back(at(j, i), at(j, i + 1));
        for (int i = 0; i < sa; ++i) b.edgeOrder.emplace_back(at(j, i), at(j + 1, i));
    }
    return b.build(axis, uvs, out, err);
}

// `mode` picks the middle: 0 is a square grid drawn onto a circle, 1 and 2 fan to a centre, 3 fans
// from one outline point, 4 is one n-gon. Mode 1 also splits the outer bands into triangles.
bool makeDisc(const DiscParams& p, const Vec3& axis, bool uvs, Mesh& out, std::string* err) {
    if (!checkSize(p.radius, "radius", err) || !checkCount(p.sides, 1, "sides", err) ||
        !checkCount(p.subdivisions, 1, "subdivisions", err))
        return false;
    if (p.mode < 0 || p.mode > 4) return fail(err, "subdivisionMode " + std::to_string(p.mode) + " is not one of 0 to 4");
    // Modes 1 to 4 put n = 4 * s points on each ring, matching the 4 * s border points of mode 0's
    // grid.
    const int s = p.sides, d = p.subdivisions, n = 4 * s;
    // An upper bound: two triangles per band segment plus the grid's s * s quads.
    if (!checkFaces(double(n) * d * 2 + double(s) * s, err)) return false;
    const double r = p.radius;
    Builder b;
    // One UV per vertex, the disc seen from above on the unit square.
    auto point = [&](const Vec3& q) {
        b.uv(0.5 + (r > 0 ? q.x / (2 * r) : 0), 0.5 - (r > 0 ? q.z / (2 * r) : 0));
        return b.point(q);
    };
    std::vector<int> inner;  // the middle's outline, turning from +X towards -Z
    int centre = -1;
    if (p.mode == 0) {
        // The s x s grid on [-1, 1]^2, drawn onto the disc of radius r / d
        // so that its border lands on the circle.
        const double rr = r / d;
        auto at = [&](int i, int j) { return j * (s + 1) + i; };
        for (int j = 0; j <= s; ++j)
            for (int i = 0; i <= s; ++i) {
                double x = -1 + 2.0 * i / s, z = 1 - 2.0 * j / s;
                // Square-to-disc mapping: the corner (1, 1) lands at (0.707, 0.707) and the edge
                // middle (1, 0) at (1, 0), both on the unit circle before scaling by rr.
                point(Vec3(rr * x * std::sqrt(1 - z * z / 2), 0, rr * z * std::sqrt(1 - x * x / 2)));
            }
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i) b.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        // The border turning from +X towards -Z, starting one step past +X
        // as the rings do: on to the -Z side, back along it, along -X, +Z
        // and +X again (j grows towards -Z).
        const int j0 = s / 2 + 1;
        // The walk visits (s - j0) + 3s + j0 = 4s border points, each once. Example with s = 2:
        // at(2,2), at(1,2), at(0,2), at(0,1), at(0,0), at(1,0), at(2,0), at(2,1).
        std::vector<int> loop;
        for (int j = j0; j < s; ++j) loop.push_back(at(s, j));
        for (int i = s; i > 0; --i) loop.push_back(at(i, s));
        for (int j = s; j > 0; --j) loop.push_back(at(0, j));
        for (int i = 0; i < s; ++i) loop.push_back(at(i, 0));
        for (int j = 0; j < j0; ++j) loop.push_back(at(s, j));
        inner = loop;
    } else {
        // Only modes 1 and 2 have a centre point.
        if (p.mode <= 2) centre = point(Vec3(0, 0, 0));
        for (int i = 0; i < n; ++i) {
            double t = ringAngle(i, n);
            // The innermost ring has radius r / d, its angles from ringAngle.
            inner.push_back(point(Vec3(r / d * std::cos(t), 0, r / d * std::sin(t))));
        }
        if (centre >= 0) {
            // n triangles from the centre to each pair of neighbours.
            for (int i = 0; i < n; ++i) b.faces.push_back({centre, inner[size_t(i)], inner[size_t((i + 1) % n)]});
        } else if (p.mode == 4) {
            b.faces.push_back(inner);
        } else {
            // A fan of n - 2 triangles from outline point 0.
            for (int i = 1; i + 1 < n; ++i) b.faces.push_back({inner[0], inner[size_t(i)], inner[size_t(i + 1)]});
        }
    }
    // Rings outwards: each vertex of the middle's outline pushed out along
    // its own direction.
    std::vector<Vec3> dir;
    // Each outline point's direction from the centre. In mode 0 the border lies on the circle, so
    // these are radial as well.
    for (int v : inner) dir.push_back(b.pts[size_t(v)].normal());
    std::vector<int> prev = inner;
    // Ring k lies at radius r * k / d; with r = 3 and d = 3 the outline is at 1 and the rings at 2
    // and 3.
    for (int k = 2; k <= d; ++k) {
        std::vector<int> ring;
        for (size_t i = 0; i < inner.size(); ++i) ring.push_back(point(dir[i] * (r * k / d)));
        for (size_t i = 0; i < ring.size(); ++i) {
            size_t j = (i + 1) % ring.size();
            // Mode 1 splits each band segment into two triangles; all other modes keep quads.
            if (p.mode == 1) {
                b.faces.push_back({prev[i], ring[i], ring[j]});
                b.faces.push_back({prev[i], ring[j], prev[j]});
            } else {
                b.faces.push_back({prev[i], ring[i], ring[j], prev[j]});
            }
        }
        prev = ring;
    }
    // Safe to copy since every vertex was made through `point` with its UV at the same id; edges
    // follow face order.
    b.faceUVs = b.faces;
    return b.build(axis, uvs, out, err);
}

}  // namespace host::scene::primitives
