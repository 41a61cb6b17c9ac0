// Collapsing: one edge collapse with its change records, and the loop that
// collapses the mesh down to nothing.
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

// Moves u onto v. Faces holding both vertices are removed, and each other face of u has its u
// corner re-pointed to a wedge at v. Everything the collapse changes is recorded as one entry of
// collapses_.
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
        // Normal, uv and colour are matched independently, each taking the first removed face that
        // agrees at u. When none agrees, the moved wedge keeps u's value.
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
        // Reuses an existing wedge at v with the same attributes, so repeated moves do not
        // multiply wedges.
        const int fresh = wedgeFor(w);
        faces_[std::size_t(fi)].wedges[corner] = fresh;
        faces_[std::size_t(fi)].vertices[corner] = v;
        {
            Face& moved = faces_[std::size_t(fi)];
            float n[3];
            crossOf(vertices_[std::size_t(moved.vertices[0])].position, vertices_[std::size_t(moved.vertices[1])].position,
                    vertices_[std::size_t(moved.vertices[2])].position, n);
            // Only liveArea is refreshed here. The cost recomputation below still reads the old
            // doubleArea and normal.
            moved.liveArea = lengthOf(n);
        }
        if (degenerate(faces_[std::size_t(fi)])) {
            logMessage(0, "replace: degenerate face %d\n", fi);
            // A degenerate result stops the collapse here, and simplify treats that as fatal.
            return false;
        }
        // The corner goes in the top four bits of the face field. Face 5 at corner 2 is stored as
        // 5 | 2 << 28.
        changes.push_back({kCornerChanged, std::uint32_t(fi) | (std::uint32_t(corner) << 28), old, fresh});
        vertexFaces_[std::size_t(v)].push_back(fi);
    }
    // Marks the lists for compaction: moved faces have left u's list, and removed faces leave the
    // lists of all their corners.
    listDirty_[std::size_t(u)] = 1;
    for (int s : S) {
        for (int x : faces_[std::size_t(s)].vertices)
            listDirty_[std::size_t(x)] = 1;
        faces_[std::size_t(s)].removed = true;
        changes.push_back({kFaceRemoved, std::uint32_t(s), -1, -1});
        // Removals are numbered 0, 1, 2… across the whole simplification.
        faceRemoval_[std::size_t(s)] = facesRemoved_++;
    }
    collapses_.push_back(std::move(changes));
    vertices_[std::size_t(u)].removed = true;
    queueUpdate(u);
    std::vector<int>& retired = vertexWedges_[std::size_t(u)];
    // Sorting retires u's unretired wedges in ascending index order within one collapse.
    std::sort(retired.begin(), retired.end()); // u is gone: nothing else reads its list
    for (int w : retired)
        if (wedgeRemoval_[std::size_t(w)] < 0) // a wedge leaves once
            wedgeRemoval_[std::size_t(w)] = wedgesRetired_++;

    std::vector<int>& list = collapseList_;
    // Copied so that v can be appended without altering its cached neighbour list. Costs are
    // recomputed for v and every neighbour.
    list = neighboursOf(v);
    list.push_back(v);
    recomputeCosts(list);
    // Normals and double areas of u's former faces catch up only after the costs, as the Face
    // comment describes.
    for (int f : facesU)
        faceGeometry(faces_[std::size_t(f)]);
    return true;
}

void ProgressiveMesh::prepare()
{
    // Every vertex index is passed, so each vertex gets its first cost.
    std::vector<int> all(vertices_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    recomputeCosts(all);
}

bool ProgressiveMesh::simplify()
{
    prepare();

    const std::size_t faceCount = faces_.size();
    // Sets how often progress is logged. A mesh of 800 faces gets step 20, so it logs near 20%,
    // 40% and so on.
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
        // Logs when the percentage enters a new step band, and only for meshes of more than 100
        // faces. With step 10, going from 19.8 to 20.1 changes the floor from 1 to 2, so "20%
        // done" is logged.
        if (faceCount > 100 && std::floor(p / step) != std::floor(previous / step))
            logMessage(0, "%d%% done, %d vertices left\n", int(p), int(left));
        previous = p;
    }
    return true;
}

bool ProgressiveMesh::build(const RawMesh& raw, const MaterialRegistry* materials)
{
    // Simplifies only when loading succeeded.
    return load(raw, materials) && simplify();
}

} // namespace vl2
