// Closest-point queries on the mesh surface.
#include "scene/mesh/mesh.h"

#include <cmath>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

// --- Closest point ----------------------------------------------------------------

namespace {

// Closest point on triangle abc to p, with barycentric weights (Ericson's regions).
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, double bary[3]) {
    // Tests the regions in a fixed order (vertex a, vertex b, edge ab, vertex c, edge ac, edge bc,
    // interior) and returns at the first match; d1..d6 are projections of p's offset from each
    // corner onto edges ab and ac.
    Vec3 ab = b - a, ac = c - a, ap = p - a;
    double d1 = ab.dot(ap), d2 = ac.dot(ap);
    // When p lies behind a along both edges, a itself is nearest and the weights are (1,0,0).
    if (d1 <= 0 && d2 <= 0) { bary[0] = 1; bary[1] = bary[2] = 0; return a; }
    Vec3 bp = p - b;
    double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) { bary[1] = 1; bary[0] = bary[2] = 0; return b; }
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        // v is the fraction along ab; for example d1 = 2 and d3 = -2 give v = 0.5, the edge's
        // midpoint.
        double v = d1 / (d1 - d3);
        bary[0] = 1 - v; bary[1] = v; bary[2] = 0;
        return a + ab * v;
    }
    Vec3 cp = p - c;
    double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) { bary[2] = 1; bary[0] = bary[1] = 0; return c; }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        double w = d2 / (d2 - d6);
        bary[0] = 1 - w; bary[1] = 0; bary[2] = w;
        return a + ac * w;
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        // w is the fraction along bc from b to c, so the weight moves from b to c as w grows.
        double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        bary[0] = 0; bary[1] = 1 - w; bary[2] = w;
        return b + (c - b) * w;
    }
    double denom = va + vb + vc;
    if (denom == 0) { bary[0] = 1; bary[1] = bary[2] = 0; return a; }  // collapsed triangle
    // Inside the triangle, v and w are the shares of vb and vc in the summed region values, so the
    // three weights add to one.
    double v = vb / denom, w = vc / denom;
    bary[0] = 1 - v - w; bary[1] = v; bary[2] = w;
    return a + ab * v + ac * w;
}

}  // namespace

bool Mesh::closestPoint(const Vec3& p, MeshHit& hit) const {
    // Faces in order, each keeping its first nearest triangle: on a tie the
    // earliest face and triangle win.
    bool found = false;
    for (int f = 0; f < numFaces(); ++f) {
        MeshHit onFace;
        if (closestPointOnFace(p, f, onFace) && (!found || onFace.distance < hit.distance)) {
            hit = onFace;
            found = true;
        }
    }
    // False only when no face produced a triangle, for example a mesh with zero faces; hit is then
    // left untouched.
    return found;
}

bool Mesh::closestPointOnFace(const Vec3& p, int f, MeshHit& hit) const {
    // An out-of-range face gives false and leaves hit unchanged.
    if (f < 0 || f >= numFaces()) return false;
    bool found = false;
    const auto& tri = faceTriangles(f);
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        // faceTriangles holds face-local corner numbers; adding offsets_[f] turns them into
        // mesh-wide face-vertex indices, which normalAtHit and uvAtHit later use through
        // hit.corners.
        int c[3] = {offsets_[f] + tri[t], offsets_[f] + tri[t + 1], offsets_[f] + tri[t + 2]};
        double bary[3];
        Vec3 q = closestOnTriangle(p, points_[fvVerts_[c[0]]].d(), points_[fvVerts_[c[1]]].d(),
                                   points_[fvVerts_[c[2]]].d(), bary);
        double d = (q - p).length();
        if (!found || d < hit.distance) {
            found = true;
            hit.point = q;
            hit.face = f;
            // Triangle number is the position within the face's triangle list, i.e. the triple's
            // start index in faceTriangles divided by three.
            hit.triangle = int(t / 3);
            for (int k = 0; k < 3; ++k) { hit.corners[k] = c[k]; hit.bary[k] = bary[k]; }
            hit.distance = d;
        }
    }
    return found;
}

Vec3 Mesh::normalAtHit(const MeshHit& hit) const {
    Vec3 n;
    // Blends the three corners' shading normals with the barycentric weights; if they cancel to
    // zero length, the flat face normal is used instead.
    for (int k = 0; k < 3; ++k) n += faceVertexNormal(hit.corners[k]) * hit.bary[k];
    Vec3 u = n.normal();
    return u.length() > 0 ? u : faceNormal(hit.face);
}

bool Mesh::uvAtHit(int s, const MeshHit& hit, float& u, float& v) const {
    // Returns false without writing u or v when the set index is out of range or the hit's face
    // has no UVs in that set.
    if (s < 0 || s >= numUVSets() || !faceHasUVs(s, hit.face)) return false;
    const MeshUVSet& set = uvSets_[s];
    double uu = 0, vv = 0;
    for (int k = 0; k < 3; ++k) {
        int id = set.fvIds[hit.corners[k]];
        // Each corner's UV id comes from the set's own face-vertex table, so split UVs at a vertex
        // interpolate per face; the sums stay in double until the end.
        uu += set.u[id] * hit.bary[k];
        vv += set.v[id] * hit.bary[k];
    }
    u = float(uu);
    v = float(vv);
    return true;
}

}  // namespace host::scene
