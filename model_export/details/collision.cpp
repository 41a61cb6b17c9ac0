#include "collision.h"

#include "MeshList.h"
#include "SceneExtraction.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace vl2 {

namespace {

using Matrix = std::array<double, 16>;

Matrix toMatrix(const float* m) {
    Matrix r;
    for (std::size_t i = 0; i < 16; ++i) r[i] = m[i];
    return r;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    return r;
}

// The collision shape's local matrix and those of its ancestors, except the
// topmost one: the game places the mesh relative to the skeleton's top joint.
Matrix collisionMatrix(const SceneExtraction& scene, int shape) {
    Matrix t = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A hand-made table could link parents in a circle; no chain is longer
    // than the table.
    int steps = scene.shapeCount();
    for (int current = shape; steps-- > 0;) {
        const Matrix local = toMatrix(scene.shape(current)->localMatrix);
        current = scene.parentIndex(current);
        if (!scene.shape(current)) break;  // -1, or a number outside the table
        t = multiply(t, local);
    }
    return t;
}

CollisionPoint transformed(const Matrix& m, const float* p) {
    CollisionPoint r;
    for (std::size_t j = 0; j < 3; ++j)
        r[j] = float(double(p[0]) * m[j] + double(p[1]) * m[4 + j] + double(p[2]) * m[8 + j] + m[12 + j]);
    return r;
}

// Reads the polygons of the one group into fan triangles; false with the
// message logged at the first bad index or face.
bool readTriangles(const ShapeGroup& group, int shapeIndex, std::size_t vertexCount, std::vector<std::uint16_t>& out) {
    const std::vector<int>& list = group.positionIndices;
    const int faces = SceneExtraction::polygonCount(list);
    std::size_t pos = 0;
    std::vector<std::uint16_t> face;
    for (int f = 0; f < faces; ++f) {
        face.clear();
        for (; pos < list.size() && list[pos] != -1; ++pos) {
            const int index = list[pos];
            if (index > 65535) {
                logMessage(2, "Collision mesh: vertex index is above 65535\n");
                return false;
            }
            // Positions are read through these indices: one outside the
            // shape's list (or a negative one) is refused, not followed.
            if (vertexCount > 0 && (index < 0 || std::size_t(index) >= vertexCount)) {
                logMessage(2, "Collision mesh: vertex index %d in face %d is outside the %d vertices of shape %d\n",
                           index, f, int(vertexCount), shapeIndex);
                return false;
            }
            face.push_back(std::uint16_t(index < 0 ? 0 : index));
        }
        ++pos;  // the terminator
        if (face.size() < 3) {
            logMessage(2, "Collision mesh: invalid number of vertices (%d) in face %d, group %d, shape %d\n",
                       int(face.size()), f, 0, shapeIndex);
            return false;
        }
        for (std::size_t k = 2; k < face.size(); ++k) {
            out.push_back(face[0]);
            out.push_back(face[k - 1]);
            out.push_back(face[k]);
        }
    }
    return true;
}

bool samePoint(const CollisionPoint& a, const CollisionPoint& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Hash key of a position under exact float equality: -0 and +0 are equal, so
// both map to the bits of +0. (NaN never gets here: such triangles are dropped.)
struct PointKey {
    std::uint32_t bits[3];
    bool operator==(const PointKey& o) const { return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2]; }
};
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        return std::size_t(h ^ (h >> 29));
    }
};
PointKey keyOf(const CollisionPoint& p) {
    PointKey k;
    for (std::size_t i = 0; i < 3; ++i) {
        const float v = p[i] == 0.0f ? 0.0f : p[i];
        std::memcpy(&k.bits[i], &v, 4);
    }
    return k;
}

void writeFloats(ChunkWriter& out, const CollisionPoint& p) {
    for (float v : p) out.writeFloat(v);
}

}  // namespace

void boxOfPoints(const std::vector<CollisionPoint>& points, CollisionPoint& minimum, CollisionPoint& maximum) {
    if (points.empty()) {
        minimum = maximum = {0.0f, 0.0f, 0.0f};
        return;
    }
    minimum = maximum = points[0];
    for (std::size_t i = 1; i < points.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a) {
            if (points[i][a] < minimum[a]) minimum[a] = points[i][a];
            else if (points[i][a] > maximum[a]) maximum[a] = points[i][a];
        }
}

void sphereOfPoints(const std::vector<CollisionPoint>& points, CollisionPoint& centre, float& radius) {
    centre = {0.0f, 0.0f, 0.0f};
    radius = 0.0f;
    if (points.empty()) return;
    // First pass: the extreme point on each side of each axis.
    std::size_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    float loValue[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float hiValue[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t a = 0; a < 3; ++a) {
            if (points[i][a] < loValue[a]) {
                loValue[a] = points[i][a];
                lo[a] = i;
            }
            if (points[i][a] > hiValue[a]) {
                hiValue[a] = points[i][a];
                hi[a] = i;
            }
        }
    auto distance2 = [](const CollisionPoint& p, const CollisionPoint& q) {
        const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return dx * dx + dy * dy + dz * dz;
    };
    // The most distant of the three pairs spans the first sphere.
    std::size_t axis = 0;
    float span2 = distance2(points[lo[0]], points[hi[0]]);
    for (std::size_t a = 1; a < 3; ++a) {
        const float d2 = distance2(points[lo[a]], points[hi[a]]);
        if (d2 > span2) {
            span2 = d2;
            axis = a;
        }
    }
    const CollisionPoint& p = points[lo[axis]];
    const CollisionPoint& q = points[hi[axis]];
    for (std::size_t a = 0; a < 3; ++a) centre[a] = (p[a] + q[a]) * 0.5f;
    radius = std::sqrt(span2) * 0.5f;
    float r2 = radius * radius;
    // Second pass: grow just enough to take in every point outside.
    for (const CollisionPoint& point : points) {
        const float d2 = distance2(point, centre);
        if (d2 > r2) {
            const float d = std::sqrt(d2);
            const float grown = (d + radius) * 0.5f;
            r2 = grown * grown;
            for (std::size_t a = 0; a < 3; ++a) centre[a] = (grown * centre[a] + (d - grown) * point[a]) / d;
            radius = grown;
        }
    }
}

std::size_t cleanCollisionMesh(CollisionMesh& mesh) {
    struct Triangle {
        std::uint16_t corner[3];
        float size;  // |e1 x e2|, twice the area
    };
    std::vector<CollisionPoint> vertices;
    std::vector<Triangle> kept;
    std::unordered_map<PointKey, std::uint16_t, PointKeyHash> known;
    const float limit = 0.01f;
    std::size_t nonFinite = 0;
    auto finite = [](const CollisionPoint& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const CollisionPoint& p0 = mesh.vertices[mesh.indices[t]];
        const CollisionPoint& p1 = mesh.vertices[mesh.indices[t + 1]];
        const CollisionPoint& p2 = mesh.vertices[mesh.indices[t + 2]];
        // An infinite corner can pass the size tests below; it must never
        // reach the file.
        if (!finite(p0) || !finite(p1) || !finite(p2)) {
            ++nonFinite;
            continue;
        }
        if (samePoint(p0, p1) || samePoint(p1, p2) || samePoint(p0, p2)) continue;
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
        const float l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
        const float lc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        // Written as "not at least" so that a NaN drops the triangle too.
        if (!(l1 >= limit) || !(l2 >= limit) || !(lc >= limit)) continue;
        Triangle tri;
        const CollisionPoint* corners[3] = {&p0, &p1, &p2};
        for (std::size_t k = 0; k < 3; ++k) {
            // At most as many distinct positions as input vertices, and those
            // are indexed in 16 bits: the new index fits too.
            auto [it, added] = known.emplace(keyOf(*corners[k]), std::uint16_t(vertices.size()));
            if (added) vertices.push_back(*corners[k]);
            tri.corner[k] = it->second;
        }
        tri.size = std::sqrt(lc);
        kept.push_back(tri);
    }
    // Stable, so equal sizes keep their order from one export to the next.
    std::stable_sort(kept.begin(), kept.end(), [](const Triangle& a, const Triangle& b) { return a.size < b.size; });
    mesh.vertices = std::move(vertices);
    mesh.indices.clear();
    mesh.indices.reserve(kept.size() * 3);
    for (const Triangle& t : kept) mesh.indices.insert(mesh.indices.end(), t.corner, t.corner + 3);
    return nonFinite;
}

bool buildCollisionMesh(const SceneExtraction& scene, int index, CollisionMesh& out) {
    out = CollisionMesh();
    const ShapeEntry* shape = scene.shape(index);
    if (!shape) return false;
    const int parent = scene.parentIndex(index);
    if (!scene.shape(parent)) {
        logMessage(2, "Collision mesh not hooked to a joint");
        return false;
    }
    out.jointName = scene.shape(parent)->name;

    bool ok = true;
    const std::size_t vertexCount = shape->positions.size() / 3;
    if (vertexCount == 0) {
        logMessage(1, "Collision mesh has no vertices!");
        ok = false;
    } else {
        const Matrix t = collisionMatrix(scene, index);
        out.vertices.reserve(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) out.vertices.push_back(transformed(t, &shape->positions[3 * i]));
    }

    const int groups = scene.groupCount(index);
    if (groups != 1) {
        logMessage(2, "Collision mesh: invalid number of groups (%d)", groups);
        ok = false;
    } else if (!readTriangles(shape->groups[0], index, vertexCount, out.indices)) {
        ok = false;
    }

    if (!ok) {
        logMessage(1, "Could not extract collision mesh information");
        out = CollisionMesh();
        return false;
    }
    const int before = int(out.indices.size() / 3);
    const std::size_t nonFinite = cleanCollisionMesh(out);
    const char* name = shape->name.c_str();
    if (nonFinite > 0)
        logMessage(2, "Collision mesh %s: %d triangle(s) with a corner that is not a finite number are left out\n",
                   name, int(nonFinite));
    // The game gets an empty or thinned volume: the artist must know.
    const int removed = before - int(out.indices.size() / 3);
    if (before > 0 && removed == before)
        logMessage(1, "Collision mesh %s: clean-up removed all %d triangles (too small or too thin); its volume is empty\n",
                   name, before);
    else if (2 * removed > before)
        logMessage(1, "Collision mesh %s: clean-up removed %d of its %d triangles (too small or too thin)\n", name,
                   removed, before);
    return true;
}

void writeCollisionMesh(const SceneExtraction& scene, int shape, ChunkWriter& out) {
    CollisionMesh mesh;
    if (!buildCollisionMesh(scene, shape, mesh)) return;
    CollisionPoint minimum, maximum, centre;
    float radius;
    boxOfPoints(mesh.vertices, minimum, maximum);
    sphereOfPoints(mesh.vertices, centre, radius);

    out.beginForm(fourCC("COLD"));
    out.writeString(mesh.jointName);
    out.beginPlainChunk(fourCC("BBOX"));
    writeFloats(out, minimum);
    writeFloats(out, maximum);
    out.endChunk();
    out.beginPlainChunk(fourCC("BSPH"));
    writeFloats(out, centre);
    out.writeFloat(radius);
    out.endChunk();
    out.beginPlainChunk(fourCC("TRIS"));
    out.writeUInt32(std::uint32_t(mesh.vertices.size()));
    for (const CollisionPoint& p : mesh.vertices) writeFloats(out, p);
    out.writeUInt32(std::uint32_t(mesh.indices.size()));
    for (std::uint16_t i : mesh.indices) out.writeUInt16(i);
    out.endChunk();
    out.endChunk();  // COLD
}

void writeCollisionMeshes(const SceneExtraction& scene, ChunkWriter& out) {
    if (scene.shapeCount() == 0) {
        logMessage(1, "No collision mesh found (CM_xxx)");
        return;
    }
    for (int i = 0; i < scene.shapeCount(); ++i)
        if (scene.shape(i)->name.compare(0, 3, "CM_") == 0) writeCollisionMesh(scene, i, out);
}

void writeBoundingVolume(ChunkWriter& out, const SceneBounds& extents) {
    const float* lo = extents.minimum;
    const float* hi = extents.maximum;
    logMessage(0, "  creating a bounding volume from mesh extents... min (%g %g %g), max (%g %g %g)\n", double(lo[0]),
               double(lo[1]), double(lo[2]), double(hi[0]), double(hi[1]), double(hi[2]));
    out.beginPlainChunk(fourCC("BNDV"));
    out.writeString("Whole");
    out.writeString("Root");
    out.writeUInt32(8);
    // The game reads the box as eight corners but only uses 0 (minimum) and 6 (maximum).
    for (int corner = 0; corner < 8; ++corner) {
        const float* p = corner == 0 ? lo : corner == 6 ? hi : nullptr;
        for (int a = 0; a < 3; ++a) out.writeFloat(p ? p[a] : 0.0f);
    }
    out.writeUInt32(0);
    out.endChunk();
}

}  // namespace vl2
