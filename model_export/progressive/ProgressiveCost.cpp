// The cost of a collapse: the faces and neighbours around a vertex, feature
// flags, and the cost function.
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

} // namespace vl2
