#pragma once
// Progressive meshes: the full-detail level plus the whole sequence of edge
// collapses that simplify it, written as one VARY chunk. A reader walks the
// sequence forwards to coarsen the mesh and backwards to refine it.
//
// The collapse order is defined by a cheapest-vertex search (lowest cost,
// then lowest vertex number). The exporter finds it through a lazily updated
// heap; the literal linear scan is kept as a selectable reference so that
// tests and benchmarks can show both give the same file.

#include "mesh_types.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vl2 {

class ChunkWriter;
class MaterialRegistry;

// Change kinds of a collapse record.
enum ProgressiveChangeKind : std::uint32_t { kFaceRemoved = 0, kCornerChanged = 1 };

struct ProgressiveChange {
    std::uint32_t kind = kFaceRemoved;
    std::uint32_t face = 0;   // face number, corner in the top four bits for kind 1
    std::int32_t from = -1;   // old wedge (kind 1), -1 otherwise
    std::int32_t to = -1;     // new wedge (kind 1), -1 otherwise
};

// Wedge numbers are stored in 16 bits with 0xFFFF standing for "none".
constexpr std::size_t kMaxVaryWedges = 0xFFFF;

enum class CollapseSearch {
    Queue,       // ordered heap: the exporter's choice
    LinearScan,  // every vertex examined before each collapse (reference)
};

class ProgressiveMesh {
public:
    struct Vertex {
        float position[3] = {0, 0, 0};
        bool removed = false;
        bool feature = false;
        float cost = 0;
        std::int32_t target = -1;
    };
    struct Wedge {
        std::int32_t vertex = 0;
        float normal[3] = {0, 0, 0};
        float uv[2] = {0, 0};
        std::uint32_t colour = 0;
    };
    struct alignas(64) Face {  // one cache line each
        std::int32_t wedges[3] = {0, 0, 0};
        std::int32_t vertices[3] = {0, 0, 0};  // the wedges' vertices, kept in step
        std::int32_t refs[3] = {-1, -1, -1};
        std::int32_t material = 0;
        float doubleArea = 0;
        float normal[3] = {0, 0, 0};
        // The double area as the corners stand now; doubleArea and normal
        // catch up only once the collapse's costs are recomputed.
        float liveArea = 0;
        bool removed = false;
    };

    explicit ProgressiveMesh(CollapseSearch search = CollapseSearch::Queue) : search_(search) {}

    // Loading only: vertices, wedges and faces, with the summary line. False
    // when a triangle refers past the end of a table (logged on channel 2).
    bool load(const RawMesh& raw, const MaterialRegistry* materials);
    // Feature flags and costs of every vertex (the start of simplify).
    void prepare();
    // prepare, then collapses until no edge is left. False when a collapse
    // would leave a degenerate face (logged).
    bool simplify();
    // load + simplify.
    bool build(const RawMesh& raw, const MaterialRegistry* materials);

    // Orders and writes the VARY chunk. Nothing is written, and false is
    // returned, when the wedges cannot be numbered in 16 bits.
    bool write(ChunkWriter& out, const std::string& meshName, const std::string& parentName);
    // Whether the wedge numbers fit the chunk's 16-bit fields; logs on
    // channel 2 naming the mesh when they do not.
    bool fitsVary(const std::string& meshName) const;

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<Wedge>& wedges() const { return wedges_; }
    const std::vector<Face>& outputFaces() const { return outputFaces_; }
    const std::vector<std::vector<ProgressiveChange>>& collapses() const { return collapses_; }
    // Time spent finding the next vertex to collapse (for the benchmark).
    double selectionSeconds() const { return selectionSeconds_; }

private:
    struct FlaggedCount {
        std::uint32_t stamp = 0;
        int count = 0;
    };

    int vertexFor(const float p[3]);
    int wedgeFor(const Wedge& w);
    void faceGeometry(Face& f) const;
    static int cornerOf(const Face& f, int vertex)
    {
        return f.vertices[0] == vertex ? 0 : f.vertices[1] == vertex ? 1 : f.vertices[2] == vertex ? 2 : -1;
    }
    static bool hasVertex(const Face& f, int vertex)
    {
        return f.vertices[0] == vertex || f.vertices[1] == vertex || f.vertices[2] == vertex;
    }
    bool degenerate(const Face& f) const;

    // Alive faces of a vertex, in face-list order (the list is compacted).
    const std::vector<int>& facesOf(int vertex);
    const std::vector<int>& neighboursOf(int vertex);
    int materialCount(int vertex);
    int flaggedAround(int vertex);
    bool computeFeature(int vertex);
    void gatherFan(int u);
    float collapseCost(int u, int v);
    void recomputeCosts(const std::vector<int>& list);
    bool collapse(int u, int v);
    int cheapestVertex();
    void queueUpdate(int vertex);

    CollapseSearch search_;
    std::vector<Vertex> vertices_;
    std::vector<Wedge> wedges_;
    std::vector<Face> faces_;
    std::vector<Face> outputFaces_;
    std::vector<std::vector<int>> vertexFaces_;
    // Set when a face may have left the vertex's list (removed, or moved to
    // another vertex): only then is the list compacted.
    std::vector<std::uint8_t> listDirty_;
    std::vector<std::vector<int>> vertexWedges_;
    std::size_t edgeCount_ = 0;

    struct PositionKey {
        float p[3];
        std::uint32_t bucket;
    };
    struct PositionHash {
        std::size_t operator()(const PositionKey& k) const;
    };
    struct PositionEqual {
        bool operator()(const PositionKey& a, const PositionKey& b) const;
    };
    struct WedgeHash {
        std::size_t operator()(const Wedge& w) const;
    };
    struct WedgeEqual {
        bool operator()(const Wedge& a, const Wedge& b) const;
    };
    std::unordered_map<PositionKey, int, PositionHash, PositionEqual> positionIndex_;
    std::unordered_map<Wedge, int, WedgeHash, WedgeEqual> wedgeIndex_;

    // Neighbour lists, kept until a collapse changes one of the vertex's
    // faces; flag counts, valid while their stamp equals batch_.
    std::uint32_t batch_ = 0;
    std::vector<std::uint8_t> neighboursValid_;
    std::vector<std::vector<int>> neighbours_;
    std::vector<FlaggedCount> flagged_;
    // The vertices' feature flags again, packed: counting them around a
    // vertex reads one byte per neighbour instead of a whole vertex.
    std::vector<std::uint8_t> featureFlags_;
    // Marks of the vertices a neighbour list has met so far.
    std::vector<std::uint32_t> seen_;
    std::uint32_t seenStamp_ = 0;

    // The queue: a binary min-heap of the vertices that can collapse, keyed
    // by (cost, vertex number), with each vertex's place so that a new cost
    // moves its entry instead of leaving a stale one behind. Entries carry
    // their cost so that sifting does not reach into the vertex table.
    struct HeapEntry {
        float cost;
        std::int32_t vertex;
    };
    std::vector<HeapEntry> heap_;
    std::vector<int> heapPlace_;  // -1 when not in the heap
    static bool heapBefore(const HeapEntry& a, const HeapEntry& b)
    {
        return a.cost < b.cost || (a.cost == b.cost && a.vertex < b.vertex);
    }
    void heapSwap(std::size_t i, std::size_t j);
    void heapUp(std::size_t i);
    void heapDown(std::size_t i);
    void heapRemove(int vertex);

    // Scratch space of the cost function, kept to avoid allocating per call.
    struct Area {
        std::int32_t material;
        float before, after;
    };
    std::vector<int> scratchS_, scratchWedges_;
    std::vector<std::int32_t> scratchMaterials_;
    std::vector<Area> scratchAreas_;
    // A face around the vertex whose costs are being computed, copied so
    // that the cost of each of its neighbours reads one compact list.
    struct FanFace {
        std::int32_t face;
        std::int32_t vertices[3];
        std::int32_t material;
        float doubleArea;
        float normal[3];
        float uv[2];  // of the vertex's corner
    };
    std::vector<FanFace> scratchFan_;
    std::vector<std::uint8_t> scratchInS_;
    // Scratch space of collapse (distinct from the cost function's, which
    // collapse calls into).
    std::vector<int> collapseFaces_, collapseS_, collapseList_;

    std::vector<std::vector<ProgressiveChange>> collapses_;
    std::vector<std::int64_t> faceRemoval_;   // order of removal, -1 while alive
    std::vector<std::int64_t> wedgeRemoval_;  // order of retirement, -1 while in use
    std::int64_t facesRemoved_ = 0;
    double selectionSeconds_ = 0;
    std::int64_t wedgesRetired_ = 0;
};

// The progressive writer of the mesh dispatch: builds level 0 and writes its
// VARY chunk (`out` null: build only). Logs and returns false on failure.
bool writeProgressiveMesh(ChunkWriter* out, const OutputMesh& mesh, const MaterialRegistry* materials);

} // namespace vl2
