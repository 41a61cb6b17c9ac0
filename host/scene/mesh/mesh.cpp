/*
 * Implements the Mesh class's building, point, edge, adjacency and validation code. Faces live in
 * flat tables: counts_ per face, offsets_ as running starts beginning with 0, and fvVerts_ and
 * fvEdges_ per corner. The per-corner tables (locked normals and flags, UV and colour ids) are
 * grown in step by appendFaceVertexSlots. Derived data (adjacency lists, the vertex-pair edge
 * index, normals and triangles) sits in mutable caches that builders mark stale through
 * invalidateTopology or invalidateNormals. Faces with holes keep all loops in one corner run, with
 * hole starts in holeStarts_, and corner navigation stays within a loop.
 */
#include "scene/mesh/mesh.h"

#include <platform/huge_pages.h>

#include <algorithm>
#include <cmath>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

double Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }
// A zero-length vector gives the zero vector rather than dividing by zero.
Vec3 Vec3::normal() const {
    double l = length();
    return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
}

namespace {

// Stores the message only when err is non-null and always returns false, so callers can write
// return fail(...).
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

}  // namespace

// Running clear here gives even a fresh mesh the default UV set and offsets_ of {0}.
Mesh::Mesh() { clear(); }

void Mesh::clear() {
    points_.clear();
    edges_.clear();
    edgeIndex_.clear();
    // An empty index matches the empty edge list, so no lazy rebuild is pending.
    edgeIndexValid_ = true;
    tags_.clear();
    resetFaceData();
    uvSets_.clear();
    uvSets_.push_back(MeshUVSet{"map1", {}, {}, {}});
    currentUV_ = 0;
    colorSets_.clear();
    // -1 because no colour sets remain.
    currentColor_ = -1;
    invalidateTopology();
}

// Drops every face but keeps vertices, edges and the UV and colour sets with their values; only
// the sets' per-corner ids are emptied. offsets_ returns to {0} so offsets_.back() is the start of
// the next face.
void Mesh::resetFaceData() {
    counts_.clear();
    holeStarts_.clear();
    offsets_.assign(1, 0);
    fvVerts_.clear();
    fvEdges_.clear();
    lockedNormals_.clear();
    locked_.clear();
    for (auto& s : uvSets_) s.fvIds.clear();
    for (auto& s : colorSets_) s.fvIds.clear();
}

// New corners start unlocked and with id -1, meaning no UV or colour. Every corner appended to
// fvVerts_ needs one slot here, or the size checks in validate fail.
void Mesh::appendFaceVertexSlots(int n) {
    lockedNormals_.resize(lockedNormals_.size() + n);
    locked_.resize(locked_.size() + n, 0);
    for (auto& s : uvSets_) s.fvIds.resize(s.fvIds.size() + n, -1);
    for (auto& s : colorSets_) s.fvIds.resize(s.fvIds.size() + n, -1);
}

// Topology changes move smoothing fans, so normals are invalidated too.
void Mesh::invalidateTopology() {
    adjacencyValid_ = false;
    invalidateNormals();
}

// Keys are (min, max), so direction does not matter: edge (7, 2) and a look-up of (2, 7) share the
// key (2, 7). The index is rebuilt here only after setEdgeList has marked it stale.
int Mesh::edgeKey(int a, int b) const {
    if (!edgeIndexValid_) {
        // Duplicates keep the first index; faces may still reference either.
        edgeIndex_.clear();
        for (std::size_t e = 0; e < edges_.size(); ++e)
            edgeIndex_.emplace(std::make_pair(std::min(edges_[e].v0, edges_[e].v1), std::max(edges_[e].v0, edges_[e].v1)),
                               int(e));
        edgeIndexValid_ = true;
    }
    auto it = edgeIndex_.find({std::min(a, b), std::max(a, b)});
    // -1 when no edge joins a and b.
    return it == edgeIndex_.end() ? -1 : it->second;
}

int Mesh::findEdge(int a, int b) const { return edgeKey(a, b); }

// Needs counts.size() faces of at least 3 corners, with connects holding exactly their sum; counts
// {3, 4} need 7 entries.
bool Mesh::create(const std::vector<Vec3f>& points, const std::vector<int>& counts,
                  const std::vector<int>& connects, bool smoothEdges, std::string* err) {
    // Check everything first so that a bad list leaves the mesh as it was.
    size_t total = 0;
    for (size_t f = 0; f < counts.size(); ++f) {
        if (counts[f] < 3)
            return fail(err, "face " + std::to_string(f) + " has " + std::to_string(counts[f]) +
                                 " vertices; at least 3 are needed");
        total += size_t(counts[f]);
        // Checked inside the loop so an oversized count stops at the first face that exceeds the
        // list.
        if (total > connects.size())
            return fail(err, "vertex list too short for the face counts (" + std::to_string(connects.size()) +
                                 " entries)");
    }
    if (total != connects.size())
        return fail(err, "vertex list has " + std::to_string(connects.size()) + " entries, the face counts need " +
                             std::to_string(total));
    for (size_t i = 0; i < connects.size(); ++i)
        if (connects[i] < 0 || connects[i] >= int(points.size()))
            return fail(err, "face-vertex " + std::to_string(i) + " references vertex " + std::to_string(connects[i]) +
                                 " of " + std::to_string(points.size()));
    // Built in a fresh mesh and moved in at the end, so any failure, including addFaceFromVertices
    // refusing consecutive repeated vertices, leaves this mesh unchanged.
    Mesh m;
    m.setPointList(points);
    size_t pos = 0;
    for (size_t f = 0; f < counts.size(); ++f) {
        std::vector<int> verts(connects.begin() + long(pos), connects.begin() + long(pos + size_t(counts[f])));
        pos += size_t(counts[f]);
        std::string e;
        if (!m.addFaceFromVertices(verts, smoothEdges, &e)) return fail(err, "face " + std::to_string(f) + ": " + e);
    }
    // Only the normal method carries over; the move replaces UV sets, colour sets and component
    // tags with the fresh mesh's defaults (map1 only, no colour sets, no tags).
    m.method_ = method_;
    *this = std::move(m);
    return true;
}

void Mesh::setPointList(std::vector<Vec3f> points) {
    points_ = std::move(points);
    invalidateTopology();
}

// Every edge is checked before anything changes; on success all faces are dropped, since their
// edge references pointed into the old list.
bool Mesh::setEdgeList(std::vector<MeshEdge> edges, std::string* err) {
    const int nv = numVertices();
    for (size_t e = 0; e < edges.size(); ++e) {
        const MeshEdge& ed = edges[e];
        if (ed.v0 < 0 || ed.v1 < 0 || ed.v0 >= nv || ed.v1 >= nv)
            return fail(err, "edge " + std::to_string(e) + " references a missing vertex (" + std::to_string(ed.v0) +
                                 ", " + std::to_string(ed.v1) + ")");
        if (ed.v0 == ed.v1) return fail(err, "edge " + std::to_string(e) + " joins vertex " + std::to_string(ed.v0) + " to itself");
    }
    resetFaceData();
    edges_ = std::move(edges);
    // The vertex-pair index is built when first asked for: loading a file
    // names edges by number and never needs it.
    edgeIndex_.clear();
    edgeIndexValid_ = false;
    invalidateTopology();
    return true;
}

bool Mesh::addFaceFromEdges(const std::vector<int>& refs, std::string* err) {
    return addFaceFromEdges(refs.data(), refs.size(), err);
}

// Loops are concatenated into one face. An outer loop of 4 edges and one hole of 3 gives a face of
// 7 corners with holeStarts_[f] = {4}. Nothing is appended until every loop has passed, so a
// failure leaves the tables unchanged.
bool Mesh::addFaceFromEdges(const std::vector<int>& outer, const std::vector<std::vector<int>>& holes,
                            std::string* err) {
    if (holes.empty()) return addFaceFromEdges(outer.data(), outer.size(), err);
    std::vector<int> verts, refs, starts;
    for (size_t l = 0; l <= holes.size(); ++l) {
        const std::vector<int>& loop = l == 0 ? outer : holes[l - 1];
        const char* what = l == 0 ? "face" : "hole";
        if (loop.size() < 3)
            return fail(err, std::string(what) + " with " + std::to_string(loop.size()) + " edges; at least 3 are needed");
        const size_t first = verts.size();
        for (int r : loop) {
            // ~r decodes a reversed reference: r = -1 means edge 0.
            int e = r < 0 ? ~r : r;
            if (e >= numEdges())
                return fail(err, std::string(what) + " references edge " + std::to_string(e) + " of " + std::to_string(numEdges()));
            // A corner's vertex is where its edge starts in walking direction: v1 when reversed,
            // v0 otherwise.
            verts.push_back(r < 0 ? edges_[e].v1 : edges_[e].v0);
        }
        // The loop must close: each edge ends where the next one starts.
        for (size_t i = 0; i < loop.size(); ++i) {
            int r = loop[i];
            int e = r < 0 ? ~r : r;
            int end = r < 0 ? edges_[e].v0 : edges_[e].v1;
            // Wraps with modulo to the first corner of this loop, not of the whole face.
            if (end != verts[first + (i + 1) % loop.size()])
                return fail(err, std::string(what) + " edges do not form a loop at edge " + std::to_string(e));
        }
        // Starts are local corner numbers because verts holds only this face's corners.
        if (l > 0) starts.push_back(int(first));
        refs.insert(refs.end(), loop.begin(), loop.end());
    }
    // numFaces() here is the index the face is about to receive.
    if (!starts.empty()) holeStarts_[numFaces()] = starts;
    counts_.push_back(int(refs.size()));
    offsets_.push_back(offsets_.back() + int(refs.size()));
    fvVerts_.insert(fvVerts_.end(), verts.begin(), verts.end());
    fvEdges_.insert(fvEdges_.end(), refs.begin(), refs.end());
    appendFaceVertexSlots(int(refs.size()));
    invalidateTopology();
    return true;
}

// addFaceLoop fills only the face tables; the per-corner slots and cache invalidation follow here.
bool Mesh::addFaceFromEdges(const int* refs, std::size_t n, std::string* err) {
    if (!addFaceLoop(refs, n, err)) return false;
    appendFaceVertexSlots(int(n));
    invalidateTopology();
    return true;
}

// The corner count added is measured from before, so slots are appended once for every face that
// succeeded, even when a later face fails.
bool Mesh::addFacesFromEdges(std::size_t faces, const FaceEdgeSource& face, std::size_t* failed, std::string* err) {
    const std::size_t before = fvVerts_.size();
    bool ok = true;
    for (std::size_t f = 0; f < faces && ok; ++f) {
        const int* refs = nullptr;
        std::size_t n = 0;
        // The callback sets refs and n for face f.
        face(f, refs, n);
        if (!addFaceLoop(refs, n, err)) {
            if (failed) *failed = f;
            ok = false;
        }
    }
    appendFaceVertexSlots(int(fvVerts_.size() - before));
    invalidateTopology();
    return ok;
}

// All checks run before anything is appended, so a refused face leaves the tables untouched.
// Callers must append the per-corner slots themselves.
bool Mesh::addFaceLoop(const int* refs, std::size_t n, std::string* err) {
    if (n < 3) return fail(err, "face with " + std::to_string(n) + " edges; at least 3 are needed");
    const int ne = numEdges();
    for (size_t i = 0; i < n; ++i) {
        int r = refs[i];
        int e = r < 0 ? ~r : r;
        if (e >= ne) return fail(err, "face references edge " + std::to_string(e) + " of " + std::to_string(ne));
    }
    // The loop must close: each edge ends where the next one starts.
    for (size_t i = 0; i < n; ++i) {
        // With edges 0:(a,b), 1:(b,c), 2:(a,c) the loop {0, 1, ~2} closes: 0 ends at b where 1
        // starts, 1 ends at c where ~2 starts (v1 of edge 2), and ~2 ends at a where 0 starts.
        int r = refs[i], q = i + 1 < n ? refs[i + 1] : refs[0];
        int e = r < 0 ? ~r : r, e2 = q < 0 ? ~q : q;
        int end = r < 0 ? edges_[e].v0 : edges_[e].v1;
        int next = q < 0 ? edges_[e2].v1 : edges_[e2].v0;
        if (end != next) return fail(err, "face edges do not form a loop at edge " + std::to_string(e));
    }
    counts_.push_back(int(n));
    offsets_.push_back(offsets_.back() + int(n));
    for (size_t i = 0; i < n; ++i) {
        int r = refs[i];
        fvVerts_.push_back(r < 0 ? edges_[~r].v1 : edges_[r].v0);
    }
    fvEdges_.insert(fvEdges_.end(), refs, refs + n);
    return true;
}

int Mesh::faceLoopCount(int f) const {
    auto it = holeStarts_.find(f);
    return it == holeStarts_.end() ? 1 : 1 + int(it->second.size());
}

// Loop 0 starts at corner 0; a loop number past the last hole gives counts_[f], the end of the
// face.
int Mesh::faceLoopStart(int f, int loop) const {
    if (loop <= 0) return 0;
    auto it = holeStarts_.find(f);
    return it == holeStarts_.end() || loop > int(it->second.size()) ? counts_[f] : it->second[size_t(loop - 1)];
}

// A face of 7 corners with starts {4} has loop 0 of size 4 and loop 1 of size 3.
int Mesh::faceLoopSize(int f, int loop) const {
    int end = loop + 1 < faceLoopCount(f) ? faceLoopStart(f, loop + 1) : counts_[f];
    return end - faceLoopStart(f, loop);
}

// Finds the bounds of corner i's loop by scanning the ascending hole starts, then wraps to that
// loop's start. With 7 corners and starts {4}: next(3) = 0, next(6) = 4.
int Mesh::nextCorner(int f, int i) const {
    auto it = holeStarts_.find(f);
    if (it == holeStarts_.end()) return i + 1 < counts_[f] ? i + 1 : 0;
    int start = 0, end = counts_[f];
    for (int s : it->second) {
        if (s <= i) start = s;
        else { end = s; break; }
    }
    return i + 1 < end ? i + 1 : start;
}

// Mirrors nextCorner: with 7 corners and starts {4}, prev(4) = 6 and prev(0) = 3.
int Mesh::prevCorner(int f, int i) const {
    auto it = holeStarts_.find(f);
    if (it == holeStarts_.end()) return i > 0 ? i - 1 : counts_[f] - 1;
    int start = 0, end = counts_[f];
    for (int s : it->second) {
        if (s <= i) start = s;
        else { end = s; break; }
    }
    return i > start ? i - 1 : end - 1;
}

// Asks for capacity on every flat face and corner table at once, so large loads can append without
// repeated regrowth.
void Mesh::reserveFaces(std::size_t faces, std::size_t faceVertices) {
    using vl2platform::reserveOnHugePages;
    reserveOnHugePages(counts_, counts_.size() + faces);
    reserveOnHugePages(offsets_, offsets_.size() + faces);
    reserveOnHugePages(fvVerts_, fvVerts_.size() + faceVertices);
    reserveOnHugePages(fvEdges_, fvEdges_.size() + faceVertices);
    reserveOnHugePages(lockedNormals_, lockedNormals_.size() + faceVertices);
    reserveOnHugePages(locked_, locked_.size() + faceVertices);
    for (auto& s : uvSets_) reserveOnHugePages(s.fvIds, s.fvIds.size() + faceVertices);
    for (auto& s : colorSets_) reserveOnHugePages(s.fvIds, s.fvIds.size() + faceVertices);
}

// All ids are checked first, including the wrap from the last corner to the first, so edges are
// only created for a face that will be added.
bool Mesh::addFaceFromVertices(const std::vector<int>& verts, bool smoothNewEdges, std::string* err) {
    size_t n = verts.size();
    if (n < 3) return fail(err, "face with " + std::to_string(n) + " vertices; at least 3 are needed");
    for (size_t i = 0; i < n; ++i) {
        if (verts[i] < 0 || verts[i] >= numVertices())
            return fail(err, "face references vertex " + std::to_string(verts[i]) + " of " + std::to_string(numVertices()));
        if (verts[i] == verts[(i + 1) % n])
            return fail(err, "face repeats vertex " + std::to_string(verts[i]) + " on consecutive corners");
    }
    std::vector<int> refs(n);
    for (size_t i = 0; i < n; ++i) {
        int a = verts[i], b = verts[(i + 1) % n];
        int e = edgeKey(a, b);
        if (e < 0) {
            e = int(edges_.size());
            edges_.push_back(MeshEdge{a, b, smoothNewEdges});
            // Keeps the index current for later corners of this face and for later faces.
            edgeIndex_.emplace(std::make_pair(std::min(a, b), std::max(a, b)), e);
        }
        // The reference follows the stored edge's direction: with edge 5 = (2, 7), a face walking
        // 7 to 2 stores ~5, which is -6.
        refs[i] = edges_[e].v0 == a ? e : ~e;
    }
    counts_.push_back(int(n));
    offsets_.push_back(offsets_.back() + int(n));
    fvVerts_.insert(fvVerts_.end(), verts.begin(), verts.end());
    fvEdges_.insert(fvEdges_.end(), refs.begin(), refs.end());
    appendFaceVertexSlots(int(n));
    invalidateTopology();
    return true;
}

// --- Points -----------------------------------------------------------------

bool Mesh::setPoint(int v, const Vec3f& p) {
    // Out-of-range ids return false. Only normals are invalidated because topology is unchanged.
    if (v < 0 || v >= numVertices()) return false;
    points_[v] = p;
    invalidateNormals();
    return true;
}

void Mesh::setPoints(const std::vector<Vec3f>& pts) {
    size_t n = std::min(pts.size(), points_.size());
    // When pts is shorter, positions past its end keep their old values.
    std::copy(pts.begin(), pts.begin() + long(n), points_.begin());
    // New points beyond the old count are unused vertices; keep them.
    for (size_t i = n; i < pts.size(); ++i) points_.push_back(pts[i]);
    invalidateNormals();
}

bool Mesh::bounds(Vec3& lo, Vec3& hi) const {
    // Seeded from the first point, which is why the empty case must return first; the result is in
    // double precision.
    if (points_.empty()) return false;
    lo = hi = points_[0].d();
    for (const Vec3f& p : points_) {
        lo.x = std::min(lo.x, double(p.x)); lo.y = std::min(lo.y, double(p.y)); lo.z = std::min(lo.z, double(p.z));
        hi.x = std::max(hi.x, double(p.x)); hi.y = std::max(hi.y, double(p.y)); hi.z = std::max(hi.z, double(p.z));
    }
    return true;
}

int Mesh::findCorner(int f, int v) const {
    if (!validFace(f)) return -1;
    // Returns the global face-vertex index of the first corner holding v.
    for (int i = 0; i < counts_[f]; ++i)
        if (fvVerts_[offsets_[f] + i] == v) return offsets_[f] + i;
    return -1;
}

// --- Edges and adjacency ------------------------------------------------------

bool Mesh::setEdgeSmooth(int e, bool smooth) {
    // Normals are invalidated only when the flag actually changes.
    if (e < 0 || e >= numEdges()) return false;
    if (edges_[e].smooth != smooth) {
        edges_[e].smooth = smooth;
        invalidateNormals();
    }
    return true;
}

// Lists come out in face order because faces are scanned in order. The back() test lists a face
// once even when it uses an edge or vertex at several corners, since nothing else is pushed
// between its own corners. vertexEdges comes from the edge list, so edges no face uses are
// included.
void Mesh::buildAdjacency() const {
    if (adjacencyValid_) return;
    edgeFaces_.assign(edges_.size(), {});
    vertexFaces_.assign(points_.size(), {});
    vertexEdges_.assign(points_.size(), {});
    for (int f = 0; f < numFaces(); ++f) {
        for (int i = 0; i < counts_[f]; ++i) {
            int fv = offsets_[f] + i;
            int e = fvEdges_[fv] < 0 ? ~fvEdges_[fv] : fvEdges_[fv];
            auto& ef = edgeFaces_[e];
            if (ef.empty() || ef.back() != f) ef.push_back(f);
            auto& vf = vertexFaces_[fvVerts_[fv]];
            if (vf.empty() || vf.back() != f) vf.push_back(f);
        }
    }
    for (int e = 0; e < numEdges(); ++e) {
        vertexEdges_[edges_[e].v0].push_back(e);
        vertexEdges_[edges_[e].v1].push_back(e);
    }
    adjacencyValid_ = true;
}

// These accessors rebuild stale adjacency on demand; indices are not range-checked.
const std::vector<int>& Mesh::edgeFaces(int e) const { buildAdjacency(); return edgeFaces_[e]; }
const std::vector<int>& Mesh::vertexFaces(int v) const { buildAdjacency(); return vertexFaces_[v]; }
const std::vector<int>& Mesh::vertexEdges(int v) const { buildAdjacency(); return vertexEdges_[v]; }

// Checks that every per-corner table matches fvVerts_ in length, that vertex, UV and colour ids
// are in range, and that hole loops are sane.
bool Mesh::validate(std::string* err) const {
    size_t nfv = fvVerts_.size();
    if (offsets_.size() != counts_.size() + 1 || size_t(offsets_.back()) != nfv || fvEdges_.size() != nfv ||
        locked_.size() != nfv || lockedNormals_.size() != nfv)
        return fail(err, "inconsistent face tables");
    for (int v : fvVerts_)
        if (v < 0 || v >= numVertices()) return fail(err, "face references vertex " + std::to_string(v));
    for (const auto& [f, starts] : holeStarts_) {
        if (f < 0 || f >= numFaces()) return fail(err, "holes recorded for missing face " + std::to_string(f));
        int prev = 0;
        for (int st : starts) {
            // st - prev >= 3 keeps each earlier loop at 3 or more corners and the starts
            // ascending; st <= counts - 3 does the same for the last loop. With 7 corners and
            // starts {4}, both hold.
            if (st - prev < 3 || st > counts_[f] - 3) return fail(err, "face " + std::to_string(f) + " has a hole of fewer than 3 corners");
            prev = st;
        }
    }
    for (const auto& s : uvSets_) {
        // A UV set also needs u and v of equal length.
        if (s.fvIds.size() != nfv || s.u.size() != s.v.size()) return fail(err, "inconsistent UV set " + s.name);
        for (int id : s.fvIds)
            if (id < -1 || id >= int(s.u.size())) return fail(err, "UV id " + std::to_string(id) + " out of range in " + s.name);
    }
    for (const auto& s : colorSets_) {
        if (s.fvIds.size() != nfv) return fail(err, "inconsistent colour set " + s.name);
        for (int id : s.fvIds)
            if (id < -1 || id >= int(s.colors.size())) return fail(err, "colour id out of range in " + s.name);
    }
    return true;
}

}  // namespace host::scene
