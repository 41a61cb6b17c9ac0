/*
 * Geometry shared by the exporters and the import. tileMatrix maps the base mesh's object-space
 * bounds onto a unit square in x and z. gatherGoblin reads a goblin mesh in object space, builds
 * one GoblinCorner per polygon corner, numbers identical corners once through CornerTable and
 * passes each polygon's numbers to appendFan to extend the triangle list. goblinParentMatrix and
 * transformCorner then carry those corners into tile space using row-vector products, the order
 * the exporters follow per goblin.
 */
#include "TileGeometry.h"

#include <triangulate/triangulate.h>

#include <maya/MColorArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vl2tile {

MMatrix tileMatrix(const MDagPath& baseMesh) {
    MFnMesh fn(baseMesh);
    MPointArray points;
    fn.getPoints(points, MSpace::kObject);
    double lo[3] = {1000000, 1000000, 1000000}, hi[3] = {-1000000, -1000000, -1000000};
    for (unsigned i = 0; i < points.length(); ++i) {
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lo[a]) lo[a] = p[a];
            if (p[a] > hi[a]) hi[a] = p[a];
        }
    }
    // Example: x from -2 to 2 and z from 0 to 8 give sx = 0.25, sz = 0.125 and sy = 0.1875, the
    // mean of the two.
    const double sx = 1.0 / (hi[0] - lo[0]), sz = 1.0 / (hi[2] - lo[2]), sy = (sx + sz) / 2;
    MMatrix t;  // identity
    t[0][0] = sx;
    t[1][1] = sy;
    t[2][2] = sz;
    // Row vectors: (p - min) * S, so the translation row is -min scaled.
    t[3][0] = -lo[0] * sx;
    t[3][1] = -lo[1] * sy;
    t[3][2] = -lo[2] * sz;
    return t;
}

std::size_t CornerTable::bucketOf(const GoblinCorner& c) {
    // FNV-1a over the value bytes; only the spread matters.
    std::uint32_t h = 2166136261u;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
    };
    mix(c.position.data(), sizeof c.position);
    mix(c.normal.data(), sizeof c.normal);
    mix(c.uv.data(), sizeof c.uv);
    mix(c.colour.data(), sizeof c.colour);
    // The 32-bit hash reduced to one of 256 buckets.
    return h % kBuckets;
}

// Bitwise, not numeric: 0.0 and -0.0 count as different corners.
bool CornerTable::same(const GoblinCorner& a, const GoblinCorner& b) {
    return std::memcmp(a.position.data(), b.position.data(), sizeof a.position) == 0 &&
           std::memcmp(a.normal.data(), b.normal.data(), sizeof a.normal) == 0 &&
           std::memcmp(a.uv.data(), b.uv.data(), sizeof a.uv) == 0 &&
           std::memcmp(a.colour.data(), b.colour.data(), sizeof a.colour) == 0;
}

// Searches only the corner's bucket; a new corner gets the next number, so numbers follow the
// order of first sight and index corners().
std::uint32_t CornerTable::add(const GoblinCorner& corner) {
    auto& bucket = buckets_[bucketOf(corner)];
    for (std::uint32_t i : bucket)
        if (same(corners_[i], corner)) return i;
    const auto n = std::uint32_t(corners_.size());
    corners_.push_back(corner);
    bucket.push_back(n);
    return n;
}

MStatus gatherGoblin(const MDagPath& mesh, GatheredGoblin& out) {
    // Reset first, so a failed read leaves out empty.
    out = GatheredGoblin();
    MStatus status;
    MFnMesh fn(mesh, &status);
    if (!status) return status;

    MObjectArray shaders;
    MIntArray shaderOfFace;
    fn.getConnectedShaders(0, shaders, shaderOfFace);
    // Only a warning: faces of every material are gathered together.
    if (shaders.length() > 1) {
        std::printf("Warning: more than one material on the goblin!\n");
        std::fflush(stdout);
    }

    MPointArray points;
    MFloatVectorArray normals;
    MFloatArray us, vs;
    MColorArray colours;
    // Object space, so the parent transform is applied later by the caller.
    fn.getPoints(points, MSpace::kObject);
    fn.getNormals(normals, MSpace::kObject);
    fn.getUVs(us, vs);
    fn.getColors(colours);

    CornerTable table;
    std::vector<std::uint32_t> polygon;
    for (MItMeshPolygon it(mesh); !it.isDone(); it.next()) {
        const int n = int(it.polygonVertexCount());
        polygon.clear();
        for (int k = 0; k < n; ++k) {
            GoblinCorner c;
            const int v = it.vertexIndex(k);
            // An out-of-range or negative index leaves the zero default for that value.
            if (v >= 0 && unsigned(v) < points.length()) c.position = {points[v].x, points[v].y, points[v].z};
            const int ni = it.normalIndex(k);
            if (ni >= 0 && unsigned(ni) < normals.length()) c.normal = {normals[ni].x, normals[ni].y, normals[ni].z};
            // A mesh (or face) without UVs takes (0, 0).
            int uvi = -1;
            if (us.length() && it.getUVIndex(k, uvi) && uvi >= 0 && unsigned(uvi) < us.length())
                c.uv = {us[uvi], vs[uvi]};
            int ci = -1;
            // A corner without a colour keeps -1 in all four channels, and such corners still
            // deduplicate with each other.
            c.colour = {-1, -1, -1, -1};
            if (colours.length() && it.getColorIndex(k, ci) && ci >= 0 && unsigned(ci) < colours.length())
                c.colour = {colours[ci].r, colours[ci].g, colours[ci].b, colours[ci].a};
            polygon.push_back(table.add(c));
        }
        vl2::appendFan(polygon.data(), polygon.size(), out.triangles);
    }
    // Copies the numbered corners, in the order the triangle numbers refer to them.
    out.vertices = table.corners();
    return MStatus::kSuccess;
}

// Any parent count other than 1 yields the identity with parentIsTransform left true.
MMatrix goblinParentMatrix(const MDagPath& mesh, bool& parentIsTransform) {
    parentIsTransform = true;
    MFnDagNode fn(mesh);
    if (fn.parentCount() != 1) return MMatrix();
    MObject parent = fn.parent(0);
    if (!parent.hasFn(MFn::kTransform)) {
        parentIsTransform = false;
        return MMatrix();
    }
    // The parent's local matrix only; matrices further up are not included.
    return MFnDagNode(parent).transformationMatrix();
}

// p = [x y z 1] * M; the normal uses the upper 3 x 3 only. Example: normal (0, 0, 1) through a z
// scale of 0.125 becomes (0, 0, 0.125) and is renormalised back to (0, 0, 1).
void transformCorner(const GoblinCorner& c, const MMatrix& m, double p[3], double n[3]) {
    const double in[3] = {c.position[0], c.position[1], c.position[2]};
    const double nin[3] = {c.normal[0], c.normal[1], c.normal[2]};
    for (int j = 0; j < 3; ++j) {
        p[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + m[3][j];
        n[j] = nin[0] * m[0][j] + nin[1] * m[1][j] + nin[2] * m[2][j];
    }
    const double w = in[0] * m[0][3] + in[1] * m[1][3] + in[2] * m[2][3] + m[3][3];
    // The divide is skipped for w 0 and 1; affine matrices give 1.
    if (w != 0 && w != 1)
        for (int j = 0; j < 3; ++j) p[j] /= w;
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int j = 0; j < 3; ++j) n[j] = len > 0 ? n[j] / len : 0.0;
}

std::vector<MDagPath> meshesBelow(const MDagPath& root) {
    std::vector<MDagPath> out;
    MItDag it;
    // Filtered to meshes; the callers rely on the depth-first order to find the base mesh at index
    // 0.
    it.reset(root, MItDag::kDepthFirst, MFn::kMesh);
    for (; !it.isDone(); it.next()) {
        MDagPath p;
        if (it.getPath(p)) out.push_back(p);
    }
    return out;
}

}  // namespace vl2tile
