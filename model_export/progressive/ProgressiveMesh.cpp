#include "ProgressiveMesh.h"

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

namespace {

constexpr float kNoCost = 3.4028235e38f;

std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Equal floats hash alike: -0 and +0 compare equal, so both hash as +0.
std::uint32_t hashBits(float f) { return f == 0.0f ? 0u : bitsOf(f); }

std::size_t mix(std::size_t h, std::uint32_t v)
{
    return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

void crossOf(const float* a, const float* b, const float* c, float out[3])
{
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    out[0] = e1[1] * e2[2] - e1[2] * e2[1];
    out[1] = e1[2] * e2[0] - e1[0] * e2[2];
    out[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

float lengthOf(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool sameNormal(const float a[3], const float b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool sameUv(const float a[2], const float b[2]) { return a[0] == b[0] && a[1] == b[1]; }

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void putF32(std::vector<std::uint8_t>& out, float f) { putU32(out, bitsOf(f)); }

} // namespace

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
    key.bucket = (bitsOf(p[0]) + bitsOf(p[1]) + bitsOf(p[2])) % 255u;
    const bool comparable = p[0] == p[0] && p[1] == p[1] && p[2] == p[2];
    if (comparable) {
        auto it = positionIndex_.find(key);
        if (it != positionIndex_.end())
            return it->second;
    }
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
    f.doubleArea = lengthOf(n);
    // A sliver keeps a zero normal rather than dividing by zero.
    const float scale = f.doubleArea > 0 ? 1.0f / f.doubleArea : 0.0f;
    for (int i = 0; i < 3; ++i)
        f.normal[i] = n[i] * scale;
}

bool ProgressiveMesh::degenerate(const Face& f) const
{
    const int a = f.vertices[0], b = f.vertices[1], c = f.vertices[2];
    return a == b || b == c || a == c;
}

bool ProgressiveMesh::load(const RawMesh& raw, const MaterialRegistry* materials)
{
    *this = ProgressiveMesh(search_);
    for (std::size_t t = 0; t < raw.triangles.size(); ++t) {
        const RawTriangle& tri = raw.triangles[t];
        std::int32_t material = 0;
        MaterialInfo info;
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
            edges.insert(std::min(a, b) << 32 | std::max(a, b));
            vertexFaces_[std::size_t(face.vertices[c])].push_back(int(f));
        }
    }
    outputFaces_ = faces_;
    edgeCount_ = edges.size();
    faceRemoval_.assign(faces_.size(), -1);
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

const std::vector<int>& ProgressiveMesh::facesOf(int vertex)
{
    std::vector<int>& list = vertexFaces_[std::size_t(vertex)];
    if (!listDirty_[std::size_t(vertex)])
        return list;
    listDirty_[std::size_t(vertex)] = 0;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int f) { return faces_[std::size_t(f)].removed || !hasVertex(faces_[std::size_t(f)], vertex); }),
               list.end());
    return list;
}

// Vertices sharing a face, in the order the faces and their corners meet
// them. The list depends on nothing but the vertex's faces, so it is kept
// until a collapse touches one of them.
const std::vector<int>& ProgressiveMesh::neighboursOf(int vertex)
{
    std::vector<int>& list = neighbours_[std::size_t(vertex)];
    if (neighboursValid_[std::size_t(vertex)])
        return list;
    neighboursValid_[std::size_t(vertex)] = 1;
    list.clear();
    // A vertex is listed where it is first met: marked with this call's
    // stamp, it is not added again.
    if (++seenStamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        seenStamp_ = 1;
    }
    seen_[std::size_t(vertex)] = seenStamp_;
    for (int f : facesOf(vertex))
        for (int c = 0; c < 3; ++c) {
            const int n = faces_[std::size_t(f)].vertices[c];
            if (seen_[std::size_t(n)] != seenStamp_) {
                seen_[std::size_t(n)] = seenStamp_;
                list.push_back(n);
            }
        }
    return list;
}

int ProgressiveMesh::materialCount(int vertex)
{
    std::vector<std::int32_t>& seen = scratchMaterials_;
    seen.clear();
    for (int f : facesOf(vertex)) {
        const std::int32_t m = faces_[std::size_t(f)].material;
        if (std::find(seen.begin(), seen.end(), m) == seen.end())
            seen.push_back(m);
    }
    return int(seen.size());
}

int ProgressiveMesh::flaggedAround(int vertex)
{
    FlaggedCount& fc = flagged_[std::size_t(vertex)];
    if (fc.stamp == batch_)
        return fc.count;
    int count = featureFlags_[std::size_t(vertex)];
    for (int n : neighboursOf(vertex))
        count += featureFlags_[std::size_t(n)];
    fc.stamp = batch_;
    fc.count = count;
    return count;
}

// A vertex is a feature where materials meet or where every pair of its
// wedges' normals is at least a degree apart (a hard edge, or a lone wedge);
// a texture seam, whose wedges share a normal, is not.
bool ProgressiveMesh::computeFeature(int vertex)
{
    const std::vector<int>& faces = facesOf(vertex);
    std::int32_t firstMaterial = 0;
    std::vector<int>& used = scratchWedges_;
    used.clear();
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces_[std::size_t(faces[i])];
        if (i == 0)
            firstMaterial = f.material;
        else if (f.material != firstMaterial)
            return true;
        const int w = f.wedges[cornerOf(f, vertex)];
        if (std::find(used.begin(), used.end(), w) == used.end())
            used.push_back(w);
    }
    for (std::size_t i = 0; i < used.size(); ++i)
        for (std::size_t j = i + 1; j < used.size(); ++j) {
            double d = std::fabs(double(dot3(wedges_[std::size_t(used[i])].normal, wedges_[std::size_t(used[j])].normal)));
            d = std::min(d, 1.0); // rounding must not push equal normals past acos's domain
            if (std::acos(d) * (180.0 / 3.14159265358979323846) < 1.0)
                return false;
        }
    return true;
}

// The faces around u as the cost function reads them, gathered once for all
// of u's neighbours.
void ProgressiveMesh::gatherFan(int u)
{
    std::vector<FanFace>& fan = scratchFan_;
    fan.clear();
    for (int fi : facesOf(u)) {
        const Face& f = faces_[std::size_t(fi)];
        FanFace g;
        g.face = fi;
        std::memcpy(g.vertices, f.vertices, sizeof g.vertices);
        g.material = f.material;
        g.doubleArea = f.doubleArea;
        std::memcpy(g.normal, f.normal, sizeof g.normal);
        std::memcpy(g.uv, wedges_[std::size_t(f.wedges[cornerOf(f, u)])].uv, sizeof g.uv);
        fan.push_back(g);
    }
}

// Cost of moving u onto v; the faces around u come from gatherFan(u). The
// scratch lists are sized up front and read through local pointers so that
// the loops keep them in registers.
float ProgressiveMesh::collapseCost(int u, int v)
{
    const Vertex* verts = vertices_.data();
    const float* pu = verts[std::size_t(u)].position;
    const float* pv = verts[std::size_t(v)].position;
    const float d[3] = {pv[0] - pu[0], pv[1] - pu[1], pv[2] - pu[2]};
    const float L = lengthOf(d);

    const FanFace* fan = scratchFan_.data();
    const std::size_t n = scratchFan_.size();
    const std::vector<int>& facesV = facesOf(v);
    const int* fv = facesV.data();
    const std::size_t nv = facesV.size();
    const Face* faces = faces_.data();

    // S: the faces the collapse removes (those of u that also have v), as
    // places in the fan; inS marks them.
    if (scratchS_.size() < n)
        scratchS_.resize(n);
    if (scratchInS_.size() < n)
        scratchInS_.resize(n);
    if (scratchAreas_.size() < n + nv)
        scratchAreas_.resize(n + nv);
    int* S = scratchS_.data();
    std::uint8_t* inS = scratchInS_.data();
    Area* areas = scratchAreas_.data();
    std::size_t ns = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool removes = fan[i].vertices[0] == v || fan[i].vertices[1] == v || fan[i].vertices[2] == v;
        inS[i] = removes;
        if (removes)
            S[ns++] = int(i);
    }

    // Curvature: how far the faces around u turn away from the faces that
    // the collapse removes.
    float c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float m = 1.0f;
        for (std::size_t j = 0; j < ns; ++j) {
            const FanFace& r = fan[S[j]];
            if (r.face != fan[i].face)
                m = std::min(m, (1.0f - dot3(fan[i].normal, r.normal)) * 0.5f);
        }
        c = i == 0 ? m : std::max(c, m);
    }
    // Seams: moving u must not drag texture coordinates or materials along.
    if (ns == 0) {
        c = 1.0f;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            if (inS[i])
                continue;
            bool matched = false;
            for (std::size_t j = 0; j < ns; ++j) {
                const FanFace& r = fan[S[j]];
                if (r.material == fan[i].material && sameUv(r.uv, fan[i].uv)) {
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                c = 1.0f;
                break;
            }
        }
    }

    // Area change per material.
    std::size_t na = 0;
    auto slot = [&](std::int32_t m) -> Area& {
        for (std::size_t i = 0; i < na; ++i)
            if (areas[i].material == m)
                return areas[i];
        areas[na] = {m, 0.0f, 0.0f};
        return areas[na++];
    };
    for (std::size_t i = 0; i < n; ++i) {
        const FanFace& f = fan[i];
        Area& a = slot(f.material);
        a.before += f.doubleArea;
        if (!inS[i]) {
            const float* p[3];
            for (int k = 0; k < 3; ++k) {
                const int x = f.vertices[k];
                p[k] = verts[std::size_t(x == u ? v : x)].position;
            }
            float nrm[3];
            crossOf(p[0], p[1], p[2], nrm);
            a.after += lengthOf(nrm);
        }
    }
    for (std::size_t i = 0; i < nv; ++i) {
        const Face& f = faces[std::size_t(fv[i])];
        if (hasVertex(f, u))
            continue; // one of S, counted above
        Area& a = slot(f.material);
        a.before += f.doubleArea;
        a.after += f.liveArea; // u is not among its corners: nothing moves
    }
    if (na > 1)
        std::sort(areas, areas + na, [](const Area& a, const Area& b) { return a.material < b.material; });
    int k = 0;
    float sum = 0;
    for (std::size_t i = 0; i < na; ++i) {
        const Area& a = areas[i];
        if (!(a.before > 0))
            continue;
        ++k;
        sum += a.after < 0.0001f ? 1.0f : std::fabs(1.0f - a.before / a.after);
    }
    const float base = k > 0 ? (sum / float(k) + c) * L : c;

    // Collapses that move a feature vertex, or run along a feature line
    // into a corner, cost a higher power.
    const std::uint8_t* flags = featureFlags_.data();
    const bool fu = flags[std::size_t(u)], fvFlag = flags[std::size_t(v)];
    const int a = flaggedAround(u), b = flaggedAround(v);
    bool special = a >= 1 && b >= 1 && (!fu || !fvFlag);
    if (!special && fu && fvFlag) {
        special = (a >= 3 && b >= 3) || (a == 1 && b != 2) || (b == 1 && a != 2);
        for (std::size_t i = 0; !special && i < ns; ++i) {
            const FanFace& r = fan[S[i]];
            for (int k2 = 0; k2 < 3; ++k2) {
                const int x = r.vertices[k2];
                if (x != u && x != v && flags[std::size_t(x)])
                    special = true;
            }
        }
    }
    int e = ns < 2 ? 2 : 1;
    if (special)
        e += 2;
    else if (ns != 2)
        e += 1;
    float cost = base;
    for (int i = 1; i < e; ++i)
        cost *= base;
    return cost;
}


void ProgressiveMesh::heapSwap(std::size_t i, std::size_t j)
{
    std::swap(heap_[i], heap_[j]);
    heapPlace_[std::size_t(heap_[i].vertex)] = int(i);
    heapPlace_[std::size_t(heap_[j].vertex)] = int(j);
}

void ProgressiveMesh::heapUp(std::size_t i)
{
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!heapBefore(heap_[i], heap_[parent]))
            break;
        heapSwap(i, parent);
        i = parent;
    }
}

void ProgressiveMesh::heapDown(std::size_t i)
{
    for (;;) {
        std::size_t best = i;
        const std::size_t l = 2 * i + 1, r = l + 1;
        if (l < heap_.size() && heapBefore(heap_[l], heap_[best]))
            best = l;
        if (r < heap_.size() && heapBefore(heap_[r], heap_[best]))
            best = r;
        if (best == i)
            return;
        heapSwap(i, best);
        i = best;
    }
}

void ProgressiveMesh::heapRemove(int vertex)
{
    const int place = heapPlace_[std::size_t(vertex)];
    if (place < 0)
        return;
    const std::size_t i = std::size_t(place);
    heapSwap(i, heap_.size() - 1);
    heap_.pop_back();
    heapPlace_[std::size_t(vertex)] = -1;
    if (i < heap_.size()) {
        const int moved = heap_[i].vertex;
        heapUp(i);
        heapDown(std::size_t(heapPlace_[std::size_t(moved)]));
    }
}

// The heap holds exactly the vertices the scan could pick: not removed,
// with a cost below the largest float (which also keeps NaN out).
void ProgressiveMesh::queueUpdate(int vertex)
{
    if (search_ != CollapseSearch::Queue)
        return;
    const Vertex& v = vertices_[std::size_t(vertex)];
    const bool eligible = !v.removed && v.cost < kNoCost;
    const int place = heapPlace_[std::size_t(vertex)];
    if (!eligible) {
        heapRemove(vertex);
    } else if (place < 0) {
        heapPlace_[std::size_t(vertex)] = int(heap_.size());
        heap_.push_back({v.cost, vertex});
        heapUp(heap_.size() - 1);
    } else {
        heap_[std::size_t(place)].cost = v.cost;
        heapUp(std::size_t(place));
        heapDown(std::size_t(heapPlace_[std::size_t(vertex)]));
    }
}

void ProgressiveMesh::recomputeCosts(const std::vector<int>& list)
{
    ++batch_; // flag counts start afresh
    for (int x : list)
        if (!vertices_[std::size_t(x)].removed)
            featureFlags_[std::size_t(x)] = vertices_[std::size_t(x)].feature = computeFeature(x);
    for (int x : list) {
        if (vertices_[std::size_t(x)].removed)
            continue;
        float best = kNoCost;
        int target = -1;
        const std::vector<int>& nbrs = neighboursOf(x);
        gatherFan(x);
        for (int n : nbrs) {
            const float cost = collapseCost(x, n);
            if (target < 0 || cost < best) {
                best = cost;
                target = n;
            }
        }
        vertices_[std::size_t(x)].cost = best;
        vertices_[std::size_t(x)].target = target;
        queueUpdate(x);
    }
}

int ProgressiveMesh::cheapestVertex()
{
    if (search_ == CollapseSearch::LinearScan) {
        int best = -1;
        float bestCost = kNoCost;
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            const Vertex& v = vertices_[i];
            if (!v.removed && v.cost < bestCost) {
                best = int(i);
                bestCost = v.cost;
            }
        }
        return best;
    }
    return heap_.empty() ? -1 : heap_.front().vertex;
}

bool ProgressiveMesh::collapse(int u, int v)
{
    // Copied: the collapse edits the faces while walking this list.
    std::vector<int>& facesU = collapseFaces_;
    facesU = facesOf(u);
    // Every vertex of u's faces sees its faces change (moved or removed).
    neighboursValid_[std::size_t(v)] = 0;
    for (int f : facesU)
        for (int x : faces_[std::size_t(f)].vertices)
            neighboursValid_[std::size_t(x)] = 0;
    std::vector<int>& S = collapseS_;
    S.clear();
    for (int f : facesU)
        if (hasVertex(faces_[std::size_t(f)], v))
            S.push_back(f);
    std::vector<ProgressiveChange> changes;
    changes.reserve(facesU.size());
    for (int fi : facesU) {
        if (std::find(S.begin(), S.end(), fi) != S.end())
            continue;
        Face& f = faces_[std::size_t(fi)];
        const int corner = cornerOf(f, u);
        const int old = f.wedges[corner];
        const Wedge from = wedges_[std::size_t(old)];
        Wedge w = from;
        w.vertex = v;
        // Take v's attributes from a removed face that agreed with f at u,
        // so seams and hard edges survive the move.
        auto wedgeAt = [&](int s, int x) -> const Wedge& {
            const Face& face = faces_[std::size_t(s)];
            return wedges_[std::size_t(face.wedges[cornerOf(face, x)])];
        };
        for (int s : S)
            if (sameNormal(wedgeAt(s, u).normal, from.normal)) {
                std::memcpy(w.normal, wedgeAt(s, v).normal, sizeof w.normal);
                break;
            }
        for (int s : S)
            if (sameUv(wedgeAt(s, u).uv, from.uv)) {
                std::memcpy(w.uv, wedgeAt(s, v).uv, sizeof w.uv);
                break;
            }
        for (int s : S)
            if (wedgeAt(s, u).colour == from.colour) {
                w.colour = wedgeAt(s, v).colour;
                break;
            }
        const int fresh = wedgeFor(w);
        faces_[std::size_t(fi)].wedges[corner] = fresh;
        faces_[std::size_t(fi)].vertices[corner] = v;
        {
            Face& moved = faces_[std::size_t(fi)];
            float n[3];
            crossOf(vertices_[std::size_t(moved.vertices[0])].position, vertices_[std::size_t(moved.vertices[1])].position,
                    vertices_[std::size_t(moved.vertices[2])].position, n);
            moved.liveArea = lengthOf(n);
        }
        if (degenerate(faces_[std::size_t(fi)])) {
            logMessage(0, "replace: degenerate face %d\n", fi);
            return false;
        }
        changes.push_back({kCornerChanged, std::uint32_t(fi) | (std::uint32_t(corner) << 28), old, fresh});
        vertexFaces_[std::size_t(v)].push_back(fi);
    }
    listDirty_[std::size_t(u)] = 1;
    for (int s : S) {
        for (int x : faces_[std::size_t(s)].vertices)
            listDirty_[std::size_t(x)] = 1;
        faces_[std::size_t(s)].removed = true;
        changes.push_back({kFaceRemoved, std::uint32_t(s), -1, -1});
        faceRemoval_[std::size_t(s)] = facesRemoved_++;
    }
    collapses_.push_back(std::move(changes));
    vertices_[std::size_t(u)].removed = true;
    queueUpdate(u);
    std::vector<int>& retired = vertexWedges_[std::size_t(u)];
    std::sort(retired.begin(), retired.end()); // u is gone: nothing else reads its list
    for (int w : retired)
        if (wedgeRemoval_[std::size_t(w)] < 0) // a wedge leaves once
            wedgeRemoval_[std::size_t(w)] = wedgesRetired_++;

    std::vector<int>& list = collapseList_;
    list = neighboursOf(v);
    list.push_back(v);
    recomputeCosts(list);
    for (int f : facesU)
        faceGeometry(faces_[std::size_t(f)]);
    return true;
}

void ProgressiveMesh::prepare()
{
    std::vector<int> all(vertices_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    recomputeCosts(all);
}

bool ProgressiveMesh::simplify()
{
    prepare();

    const std::size_t faceCount = faces_.size();
    const int step = faceCount < 650 ? 50 : faceCount < 1300 ? 20 : faceCount < 10000 ? 10 : 5;
    const double vertexCount = double(vertices_.size());
    std::size_t left = vertices_.size();
    double previous = 100.0;
    for (;;) {
        const auto t0 = std::chrono::steady_clock::now();
        int u = cheapestVertex();
        selectionSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (u < 0)
            break;
        int v = vertices_[std::size_t(u)].target;
        if (v < 0)
            break;
        // The vertex with fewer materials around it is the one that moves.
        if (materialCount(v) < materialCount(u))
            std::swap(u, v);
        if (!collapse(u, v)) {
            logMessage(0, "\n** FATAL ERROR **\n\n");
            return false;
        }
        --left;
        const double p = (1.0 - double(left) / vertexCount) * 100.0;
        if (faceCount > 100 && std::floor(p / step) != std::floor(previous / step))
            logMessage(0, "%d%% done, %d vertices left\n", int(p), int(left));
        previous = p;
    }
    return true;
}

bool ProgressiveMesh::build(const RawMesh& raw, const MaterialRegistry* materials)
{
    return load(raw, materials) && simplify();
}

bool ProgressiveMesh::fitsVary(const std::string& meshName) const
{
    // Face numbers share their 32 bits with the corner in the top four.
    if (outputFaces_.size() > 0x0FFFFFFFu) {
        logMessage(2, "progressive mesh %s has %zu faces; a VARY chunk numbers at most %u\n", meshName.c_str(),
                   outputFaces_.size(), 0x0FFFFFFFu);
        return false;
    }
    if (wedges_.size() <= kMaxVaryWedges)
        return true;
    logMessage(2, "progressive mesh %s needs %d wedges; a VARY chunk numbers at most %d\n", meshName.c_str(),
               int(wedges_.size()), int(kMaxVaryWedges));
    return false;
}

bool ProgressiveMesh::write(ChunkWriter& out, const std::string& meshName, const std::string& parentName)
{
    if (!fitsVary(meshName))
        return false;
    const std::size_t F = outputFaces_.size(), W = wedges_.size();

    // Removal keys: removed items by when they went, the rest after them in
    // ascending number; the file lists the largest key first, so the coarsest
    // mesh leads and each collapse retires the highest numbers still in use.
    std::vector<std::uint32_t> faceNumber(F), wedgeNumber(W);
    std::int64_t next = facesRemoved_;
    for (std::size_t f = 0; f < F; ++f) {
        const std::int64_t key = faceRemoval_[f] >= 0 ? faceRemoval_[f] : next++;
        faceNumber[f] = std::uint32_t(std::int64_t(F) - 1 - key);
    }
    next = wedgesRetired_;
    for (std::size_t w = 0; w < W; ++w) {
        const std::int64_t key = wedgeRemoval_[w] >= 0 ? wedgeRemoval_[w] : next++;
        wedgeNumber[w] = std::uint32_t(std::int64_t(W) - 1 - key);
    }
    std::vector<std::uint32_t> faceAt(F), wedgeAt(W);
    for (std::size_t f = 0; f < F; ++f)
        faceAt[faceNumber[f]] = std::uint32_t(f);
    for (std::size_t w = 0; w < W; ++w)
        wedgeAt[wedgeNumber[w]] = std::uint32_t(w);

    std::vector<std::uint8_t> data;
    data.reserve(20 + vertices_.size() * 12 + W * 28 + F * 28);
    putU32(data, std::uint32_t(vertices_.size()));
    putU32(data, std::uint32_t(W));
    putU32(data, std::uint32_t(F));
    putU32(data, std::uint32_t(collapses_.size()));
    putU32(data, 1);
    for (const Vertex& v : vertices_)
        for (float p : v.position)
            putF32(data, p);
    for (std::uint32_t w : wedgeAt) {
        const Wedge& wedge = wedges_[w];
        putU32(data, std::uint32_t(wedge.vertex));
        for (float n : wedge.normal)
            putF32(data, n);
        putF32(data, wedge.uv[0]);
        putF32(data, wedge.uv[1]);
        putU32(data, wedge.colour);
    }
    for (std::uint32_t f : faceAt) {
        const Face& face = outputFaces_[f];
        putU32(data, std::uint32_t(face.material));
        for (std::int32_t w : face.wedges)
            putU32(data, wedgeNumber[std::size_t(w)]);
        for (std::int32_t r : face.refs)
            putU32(data, r < 0 ? 0xFFFFFFFFu : faceNumber[std::size_t(r)]);
    }
    for (const std::vector<ProgressiveChange>& record : collapses_) {
        putU32(data, std::uint32_t(record.size()));
        for (const ProgressiveChange& c : record) {
            putU32(data, c.kind);
            const std::uint32_t corner = c.face & 0xF0000000u;
            putU32(data, faceNumber[c.face & 0x0FFFFFFFu] | corner);
            putU16(data, c.from < 0 ? 0xFFFF : std::uint16_t(wedgeNumber[std::size_t(c.from)]));
            putU16(data, c.to < 0 ? 0xFFFF : std::uint16_t(wedgeNumber[std::size_t(c.to)]));
        }
    }
    out.beginPlainChunk(fourCC("VARY"));
    bool ok = out.writeString(meshName) && out.writeString(parentName);
    ok = ok && out.writeBytes(data.data(), 1, data.size());
    out.endChunk();
    return ok && !out.failed();
}

bool writeProgressiveMesh(ChunkWriter* out, const OutputMesh& mesh, const MaterialRegistry* materials)
{
    if (mesh.levels.empty() || !mesh.levels[0])
        return false;
    ProgressiveMesh pm;
    if (!pm.load(*mesh.levels[0], materials))
        return false;
    // Refuse before collapsing when the loaded wedges alone are too many.
    if (!pm.fitsVary(mesh.name))
        return false;
    if (!pm.simplify())
        return false;
    if (!out)
        return pm.fitsVary(mesh.name);
    return pm.write(*out, mesh.name, mesh.parentName);
}

} // namespace vl2
