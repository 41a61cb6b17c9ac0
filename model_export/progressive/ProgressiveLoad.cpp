// Loading level 0: positions and wedges through hashed lookups, face
// geometry, and the degenerate-face rule.
#include "ProgressiveMesh.h"
#include "ProgressiveMeshDetail.h"

#include <RenderMesh.h>  // MaterialRegistry
#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace vl2 {

// Seeds the hash with the bucket and mixes in each coordinate through hashBits, covering the same
// fields that PositionEqual compares.
std::size_t ProgressiveMesh::PositionHash::operator()(const PositionKey& k) const
{
    std::size_t h = k.bucket;
    for (float f : k.p)
        h = mix(h, hashBits(f));
    return h;
}

bool ProgressiveMesh::PositionEqual::operator()(const PositionKey& a, const PositionKey& b) const
{
    return a.bucket == b.bucket && a.p[0] == b.p[0] && a.p[1] == b.p[1] && a.p[2] == b.p[2];
}

// Mixes in the vertex, normal, uv and colour. WedgeEqual compares normals and uvs through
// sameNormal and sameUv, so wedges that compare equal must also hash alike for the lookup in
// wedgeFor to find them.
std::size_t ProgressiveMesh::WedgeHash::operator()(const Wedge& w) const
{
    std::size_t h = std::uint32_t(w.vertex);
    for (float f : w.normal)
        h = mix(h, hashBits(f));
    h = mix(h, hashBits(w.uv[0]));
    h = mix(h, hashBits(w.uv[1]));
    return mix(h, w.colour);
}

bool ProgressiveMesh::WedgeEqual::operator()(const Wedge& a, const Wedge& b) const
{
    return a.vertex == b.vertex && sameNormal(a.normal, b.normal) && sameUv(a.uv, b.uv) && a.colour == b.colour;
}

// Positions are the same vertex when they compare equal and their bit
// patterns, summed, fall in the same one of 255 buckets (so +0 and -0 in one
// coordinate stay apart, as the bucketed lookup always kept them).
int ProgressiveMesh::vertexFor(const float p[3])
{
    PositionKey key;
    std::memcpy(key.p, p, sizeof key.p);
    // The bucket is part of the key, so two positions whose coordinates compare equal are still
    // separate vertices when their bucket sums differ.
    key.bucket = (bitsOf(p[0]) + bitsOf(p[1]) + bitsOf(p[2])) % 255u;
    // False when any coordinate is NaN. Such a position skips the lookup and always becomes a new
    // vertex.
    const bool comparable = p[0] == p[0] && p[1] == p[1] && p[2] == p[2];
    if (comparable) {
        auto it = positionIndex_.find(key);
        if (it != positionIndex_.end())
            return it->second;
    }
    // A new vertex takes the next index. Its face and wedge lists are appended at the same time,
    // so every vertex index is valid in vertexFaces_ and vertexWedges_.
    const int index = int(vertices_.size());
    Vertex v;
    std::memcpy(v.position, p, sizeof v.position);
    vertices_.push_back(v);
    vertexFaces_.emplace_back();
    vertexWedges_.emplace_back();
    if (comparable) // NaN never equals itself: such a vertex is never found again
        positionIndex_.emplace(key, index);
    return index;
}

// Returns the index of an equal wedge already stored, or else appends w. A new wedge starts
// unretired (-1) and is listed under its vertex, which must already exist in vertexWedges_.
int ProgressiveMesh::wedgeFor(const Wedge& w)
{
    auto it = wedgeIndex_.find(w);
    if (it != wedgeIndex_.end())
        return it->second;
    const int index = int(wedges_.size());
    wedges_.push_back(w);
    wedgeRemoval_.push_back(-1);
    vertexWedges_[std::size_t(w.vertex)].push_back(index);
    wedgeIndex_.emplace(w, index);
    return index;
}

void ProgressiveMesh::faceGeometry(Face& f) const
{
    float n[3];
    crossOf(vertices_[std::size_t(f.vertices[0])].position, vertices_[std::size_t(f.vertices[1])].position,
            vertices_[std::size_t(f.vertices[2])].position, n);
    // The cross product's length is twice the triangle's area. Dividing the product by that length
    // gives the unit normal.
    f.doubleArea = lengthOf(n);
    // A sliver keeps a zero normal rather than dividing by zero.
    const float scale = f.doubleArea > 0 ? 1.0f / f.doubleArea : 0.0f;
    for (int i = 0; i < 3; ++i)
        f.normal[i] = n[i] * scale;
}

// Corners merged by vertexFor can leave two corners of a triangle on one vertex. Such a face is
// degenerate.
bool ProgressiveMesh::degenerate(const Face& f) const
{
    const int a = f.vertices[0], b = f.vertices[1], c = f.vertices[2];
    return a == b || b == c || a == c;
}

// Assigning a fresh mesh that keeps only the search mode clears everything from a previous load.
bool ProgressiveMesh::load(const RawMesh& raw, const MaterialRegistry* materials)
{
    *this = ProgressiveMesh(search_);
    for (std::size_t t = 0; t < raw.triangles.size(); ++t) {
        const RawTriangle& tri = raw.triangles[t];
        std::int32_t material = 0;
        MaterialInfo info;
        // A missing registry or a failed lookup leaves the face on material 0.
        if (materials && materials->lookup(tri.material, info))
            material = std::int32_t(info.index);
        Face face;
        face.material = material;
        for (int c = 0; c < 3; ++c) {
            if (tri.position[c] >= raw.positions.size() || tri.normal[c] >= raw.normals.size() ||
                tri.uv[c] >= raw.uvs.size() || tri.colour[c] >= raw.colours.size()) {
                logMessage(2, "face %d refers past the end of its mesh's tables\n", int(t));
                return false;
            }
            Wedge w;
            w.vertex = vertexFor(raw.positions[tri.position[c]].data());
            std::memcpy(w.normal, raw.normals[tri.normal[c]].data(), sizeof w.normal);
            std::memcpy(w.uv, raw.uvs[tri.uv[c]].data(), sizeof w.uv);
            w.colour = raw.colours[tri.colour[c]];
            face.wedges[c] = wedgeFor(w);
            face.vertices[c] = w.vertex;
        }
        // Dropped faces are only logged. Face numbers from here on are places in faces_, not
        // triangle numbers.
        if (degenerate(face)) {
            logMessage(0, "face %d is degenerate\n", int(t));
            continue;
        }
        faces_.push_back(face);
    }
    std::unordered_set<std::uint64_t> edges;
    edges.reserve(faces_.size() * 2);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        Face& face = faces_[f];
        faceGeometry(face);
        face.liveArea = face.doubleArea;
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t a = std::uint32_t(face.vertices[c]);
            const std::uint64_t b = std::uint32_t(face.vertices[(c + 1) % 3]);
            // Each undirected edge is stored as (smaller << 32) | larger, so both orientations
            // count once. Vertices 7 and 3 both give 3 << 32 | 7.
            edges.insert(std::min(a, b) << 32 | std::max(a, b));
            vertexFaces_[std::size_t(face.vertices[c])].push_back(int(f));
        }
    }
    // Snapshot of level 0, taken before any collapse edits faces_.
    outputFaces_ = faces_;
    edgeCount_ = edges.size();
    faceRemoval_.assign(faces_.size(), -1);
    // Per-vertex state is sized once here, because the vertex count no longer changes after
    // loading.
    listDirty_.assign(vertices_.size(), 0);
    neighboursValid_.assign(vertices_.size(), 0);
    neighbours_.assign(vertices_.size(), {});
    flagged_.assign(vertices_.size(), {});
    featureFlags_.assign(vertices_.size(), 0);
    seen_.assign(vertices_.size(), 0);
    heapPlace_.assign(vertices_.size(), -1);
    logMessage(0, "%d vertices total (%d faces, %d edges)\n", int(vertices_.size()), int(faces_.size()),
               int(edgeCount_));
    return true;
}

} // namespace vl2
