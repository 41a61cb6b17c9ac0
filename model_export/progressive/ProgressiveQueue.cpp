// The ordered queue of collapse candidates (lowest cost, then lowest vertex
// number) and the literal scan it stands in for.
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

// Swaps two heap slots and rewrites heapPlace_ for both vertices, so that heapPlace_[vertex] keeps
// naming the slot that holds the vertex. Every move inside the heap goes through here to keep that
// index in step.
void ProgressiveMesh::heapSwap(std::size_t i, std::size_t j)
{
    std::swap(heap_[i], heap_[j]);
    heapPlace_[std::size_t(heap_[i].vertex)] = int(i);
    heapPlace_[std::size_t(heap_[j].vertex)] = int(j);
}

// Moves slot i toward the root while heapBefore puts it ahead of its parent. The parent of slot i
// is (i - 1) / 2, so slot 5 climbs to 2 and then to 0.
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

// The children of slot i sit at 2i + 1 and 2i + 2. Each round picks whichever of the three comes
// first by heapBefore and stops once slot i already does.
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

// A vertex with place -1 is not queued, so the call does nothing. Otherwise the last entry fills
// the hole. That entry may belong higher or lower, so it is sifted both ways. heapPlace_ is read
// again for the second sift because heapUp may already have moved it. When the removed entry was
// the last one, i equals the new size and nothing is left to fix.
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
    // Under LinearScan the heap stays empty, and cheapestVertex reads vertices_ directly instead.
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
        // The new cost may be higher or lower than the old one, so both sifts run. The place is
        // looked up again between them.
        heap_[std::size_t(place)].cost = v.cost;
        heapUp(std::size_t(place));
        heapDown(std::size_t(heapPlace_[std::size_t(vertex)]));
    }
}

// Flags are set for every listed vertex before the first cost of the batch is computed. A vertex
// whose neighbour list is empty keeps cost kNoCost and target -1, so queueUpdate keeps it out of
// the heap.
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
            // target < 0 takes the first neighbour even if its cost is kNoCost or NaN. Because the
            // test is a strict <, equal costs keep the earliest neighbour in nbrs.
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

// The scan uses a strict <, so among equal costs the lowest index wins. A cost of kNoCost or NaN
// is never picked, and -1 means nothing can collapse. The queue returns the heap root, which must
// be the same vertex the scan would pick.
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

} // namespace vl2
