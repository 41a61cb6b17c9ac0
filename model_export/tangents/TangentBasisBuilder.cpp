/*
 * Turns position and texture-coordinate streams into per-vertex tangents and binormals.
 * buildTangentBasis validates the input and copies it to the output. It can then repair triangles
 * whose texture coordinates jump across a wrapping seam, giving the moved corners copied vertices.
 * Next it computes one frame per triangle with faceFrame and splits an edge's vertices where two
 * triangles' frames disagree. Each vertex's tangent and binormal are the normalised sums of its
 * triangles' frames, with repair copies sharing sums with the vertices they replaced, and a
 * from-list, extended by every copy, records which input vertex each output vertex came from.
 */
#include "TangentBasisBuilder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace vl2 {

namespace {

// Lengths at or below this normalise to the zero vector.
constexpr float kLengthFloor = 1e-5f;
// Smallest texture cross term for which faceFrame computes a slope; smaller texture areas leave
// that component zero.
constexpr float kAreaFloor = 1e-5f;

StreamEntry cross(const StreamEntry& a, const StreamEntry& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const StreamEntry& a, const StreamEntry& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void add(StreamEntry& sum, const StreamEntry& v)
{
    for (int i = 0; i < 3; ++i)
        sum[i] += v[i];
}

// Unit tangent, binormal and normal of one triangle; any of them may be all zero when the texture
// has no area.
struct Frame {
    StreamEntry t, b, n;
};

// Per axis, the plane through the triangle's (axis, u, v) corners gives how
// fast the axis changes along u (tangent) and along v (binormal).
Frame faceFrame(const StreamEntry p[3], const StreamEntry uv[3])
{
    Frame f{};
    // Example: positions (0,0,0), (2,0,0), (0,3,0) with uv (0,0), (1,0), (0,1): for x, c =
    // (1,-2,0) so t.x = 2 and b.x = 0; for y, c = (1,0,-3) so b.y = 3; normalised, t = (1,0,0), b
    // = (0,1,0) and n = (0,0,1).
    for (int a = 0; a < 3; ++a) {
        const StreamEntry e1 = {p[1][a] - p[0][a], uv[1][0] - uv[0][0], uv[1][1] - uv[0][1]};
        const StreamEntry e2 = {p[2][a] - p[0][a], uv[2][0] - uv[0][0], uv[2][1] - uv[0][1]};
        const StreamEntry c = cross(e1, e2);
        // c[0] is twice the signed texture area, the same on every axis; near zero the slopes are
        // undefined and the components stay 0, so such a triangle adds nothing to the vertex sums.
        if (std::fabs(c[0]) > kAreaFloor) {
            f.t[a] = -c[1] / c[0];
            f.b[a] = -c[2] / c[0];
        }
    }
    f.t = normalisedOrZero(f.t);
    f.b = normalisedOrZero(f.b);
    // n comes from t and b, not from the stored normals, so a mirrored texture flips it; the
    // crease test therefore compares it by absolute value.
    f.n = normalisedOrZero(cross(f.t, f.b));
    return f;
}

// The smaller number goes in the high half, so both windings of an edge give the same key.
std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

// Corner pairs of a triangle's three edges, in the order that the wrap rule and the edge maps walk
// them.
constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// Which way a triangle's texture coordinates run over the surface: +1 when
// the u and v directions and the vertex normals make a right-handed frame,
// -1 when mirrored, 0 when the texture coordinates (or the triangle) have
// no area.
int uvOrientation(const StreamEntry p[3], const StreamEntry n[3], const float u[3], const float v[3])
{
    const StreamEntry e1 = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const StreamEntry e2 = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const StreamEntry normalSum = {n[0][0] + n[1][0] + n[2][0], n[0][1] + n[1][1] + n[2][1],
                                   n[0][2] + n[1][2] + n[2][2]};
    // Geometric face normal against the summed vertex normals gives the side the triangle faces;
    // with no normals the sum is zero and the result is 0.
    const float side = dot(cross(e1, e2), normalSum);
    const float area = (u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]);
    // Written with ! so that NaN values also give 0.
    if (!(std::fabs(side) > 1e-12f) || !(std::fabs(area) > 1e-12f))
        return 0;
    return (side > 0) == (area > 0) ? 1 : -1;
}

// Same test that wrapCorners applies, without moving anything.
bool spansHalf(const float c[3])
{
    for (const auto& e : kEdges)
        if (std::fabs(c[e[1]] - c[e[0]]) >= 0.5f)
            return true;
    return false;
}

// The corners the wrap rule moves, applied to c: for each edge in order,
// one spanning half the texture or more moves its smaller end on by 1.
std::vector<int> wrapCorners(float c[3])
{
    std::vector<int> moved;
    // Edges are tested on c as already moved: for c = {0.95, 0.05, 0.1}, edge 0-1 moves corner 1
    // to 1.05, edge 1-2 then spans 0.95 and moves corner 2 to 1.1, and edge 2-0 spans 0.15, so
    // moved is {1, 2}.
    for (const auto& e : kEdges) {
        if (!(std::fabs(c[e[1]] - c[e[0]]) >= 0.5f))
            continue;
        const int corner = c[e[0]] < c[e[1]] ? e[0] : e[1];
        c[corner] += 1.0f;
        moved.push_back(corner);
    }
    return moved;
}

// Triangles sharing an edge between the same two positions, whatever their
// other attributes: across a texture seam the vertices differ only there.
class PositionNeighbours {
public:
    // Gives each distinct position an id, then maps each edge between two ids to the triangles
    // that use it.
    PositionNeighbours(const std::vector<StreamEntry>& position, const std::vector<std::uint32_t>& idx)
    {
        // Equal positions (exactly, +0 and -0 alike) get one number.
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byHash;
        std::vector<std::uint32_t> id(position.size());
        std::uint32_t next = 0;
        for (std::size_t v = 0; v < position.size(); ++v) {
            // Hash of the three coordinates' bit patterns; positions that collide are told apart
            // by the exact compare below.
            std::uint64_t h = 1469598103934665603ull;
            for (float x : position[v]) {
                // Folds -0 into +0 so that the hash agrees with == on them.
                const float z = x == 0.0f ? 0.0f : x;
                std::uint32_t bits;
                std::memcpy(&bits, &z, 4);
                h = (h ^ bits) * 1099511628211ull;
            }
            std::vector<std::uint32_t>& same = byHash[h];
            id[v] = next;
            for (std::uint32_t w : same)
                if (position[w] == position[v]) {
                    id[v] = id[w];
                    break;
                }
            // next advances only when v got a new id, which keeps the ids dense.
            if (id[v] == next)
                ++next;
            same.push_back(std::uint32_t(v));
        }
        const std::size_t triangles = idx.size() / 3;
        // Triangle numbers are those of the input indices; the builder keeps them, since repairs
        // and splits only replace corners.
        for (std::size_t t = 0; t < triangles; ++t)
            for (const auto& e : kEdges)
                edges_[edgeKey(id[idx[3 * t + e[0]]], id[idx[3 * t + e[1]]])].push_back(std::uint32_t(t));
        triangleEdges_.resize(triangles);
        for (std::size_t t = 0; t < triangles; ++t)
            for (int k = 0; k < 3; ++k)
                triangleEdges_[t][k] =
                    edgeKey(id[idx[3 * t + kEdges[k][0]]], id[idx[3 * t + kEdges[k][1]]]);
    }

    // Calls visit once per shared edge, so a triangle sharing two edges with t is visited twice;
    // at() finds every key because t's own keys were inserted.
    template <typename Visit>
    void forEach(std::size_t t, Visit visit) const
    {
        for (std::uint64_t key : triangleEdges_[t])
            for (std::uint32_t n : edges_.at(key))
                if (n != t)
                    visit(n);
    }

private:
    // Edge key to every triangle using that edge, t itself included.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edges_;
    // Each triangle's three keys, so forEach recomputes nothing.
    std::vector<std::array<std::uint64_t, 3>> triangleEdges_;
};

} // namespace

// Sums orientation times absolute texture area over each vertex's triangles, then keeps only the
// sign.
std::vector<int> vertexHandedness(const AttributeStreams& streams)
{
    const std::size_t count = streams.vertexCount();
    std::vector<float> weight(count, 0.0f);
    const std::vector<StreamEntry>* pos = streams.find("position");
    const std::vector<StreamEntry>* nrm = streams.find("normal");
    const std::vector<StreamEntry>* tex = streams.find("tex0");
    const std::vector<std::uint32_t>& idx = streams.indices;
    // Without positions, normals or texture coordinates, every weight stays 0 and every vertex is
    // +1.
    if (pos && nrm && tex)
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            StreamEntry p[3], n[3];
            float u[3], v[3];
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t vtx = idx[t + k];
                // A triangle with any out-of-range index is skipped whole.
                inside = inside && vtx < count;
                if (!inside)
                    break;
                p[k] = (*pos)[vtx];
                n[k] = (*nrm)[vtx];
                u[k] = (*tex)[vtx][0];
                v[k] = (*tex)[vtx][1];
            }
            if (!inside)
                continue;
            const float area = std::fabs((u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]));
            const int orientation = uvOrientation(p, n, u, v);
            for (int k = 0; k < 3; ++k)
                weight[idx[t + k]] += float(orientation) * area;
        }
    std::vector<int> handedness(count);
    for (std::size_t v = 0; v < count; ++v)
        handedness[v] = weight[v] < 0 ? -1 : 1;
    return handedness;
}

StreamEntry normalisedOrZero(const StreamEntry& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Also taken for a NaN length.
    if (!(length > kLengthFloor))
        return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

bool buildTangentBasis(const AttributeStreams& input, const std::vector<std::string>& request,
                       const TangentBasisSettings& settings, AttributeStreams& output,
                       std::vector<std::uint32_t>* origin, std::string& error)
{
    // These checks all run before output is written.
    if (!input.has("position") || !input.has("tex0")) {
        error = "the streams \"position\" and \"tex0\" are needed";
        return false;
    }
    if (!input.consistent()) {
        error = "the streams have different numbers of entries";
        return false;
    }
    if (input.indices.size() % 3 != 0) {
        error = "the index count is not a multiple of three";
        return false;
    }
    const std::size_t inputCount = input.vertexCount();
    for (std::uint32_t i : input.indices)
        if (i >= inputCount) {
            error = "vertex " + std::to_string(i) + " is used but only " + std::to_string(inputCount) + " exist";
            return false;
        }

    // From here on the output is modified, and its triangle numbers stay those of the input.
    output = input;
    // Requested streams the input lacks are zero-filled to the input count, and later copies
    // extend them like the others.
    for (const std::string& name : request)
        if (name != "indices" && !output.has(name))
            output.stream(name).assign(inputCount, StreamEntry{0, 0, 0});
    // from[v] is the input vertex that v descends from; a copy inherits its source's entry, so a
    // copy of a copy still names an input vertex.
    std::vector<std::uint32_t> from(inputCount);
    for (std::size_t v = 0; v < inputCount; ++v)
        from[v] = std::uint32_t(v);

    std::vector<std::uint32_t>& idx = output.indices;
    const std::size_t triangles = idx.size() / 3;
    // Entries are looked up afresh after every append: appending moves them.
    auto copyVertex = [&](std::uint32_t v) {
        const std::uint32_t n = output.appendCopy(v);
        from.push_back(from[v]);
        return n;
    };

    // Texture wrap repair: each repair gives its corner a private copy, linked
    // to the vertex it replaced so their sums are merged below.
    std::vector<std::vector<std::uint32_t>> links;
    // Only here are links sized, one list per vertex, extended in step with each repair copy.
    if (settings.wrapRepair) {
        links.resize(inputCount);
        const std::vector<StreamEntry>& inPos = *input.find("position");
        const std::vector<StreamEntry>& inTex = *input.find("tex0");
        const std::vector<StreamEntry>* inNormal = input.find("normal");
        const PositionNeighbours neighbours(inPos, input.indices);
        // Each triangle as the input has it: its orientation and whether it
        // spans half the texture in u and in v.
        struct Seen {
            int orientation;
            bool spans[2];
        };
        // Positions and normals come from the input through from[] and texture coordinates from
        // the given stream, so the same lambda reads original or already-repaired coordinates.
        auto corners = [&](const std::vector<StreamEntry>& tex, std::size_t t, StreamEntry p[3], StreamEntry n[3],
                           float u[3], float v[3]) {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t vtx = idx[3 * t + k];
                p[k] = inPos[from[vtx]];
                n[k] = inNormal ? (*inNormal)[from[vtx]] : StreamEntry{0, 0, 0};
                u[k] = tex[vtx][0];
                v[k] = tex[vtx][1];
            }
        };
        // Recorded before any repair, so regions and votes are judged on the input's coordinates.
        std::vector<Seen> seen(triangles);
        for (std::size_t t = 0; t < triangles; ++t) {
            StreamEntry p[3], n[3];
            float u[3], v[3];
            corners(inTex, t, p, n, u, v);
            seen[t] = {uvOrientation(p, n, u, v), {spansHalf(u), spansHalf(v)}};
        }
        // Per coordinate, the triangles spanning half the texture that touch
        // each other form a region; the triangles around a region that span
        // no seam say which way the texture runs there.
        std::vector<int> region[2], regionVote[2];
        // Flood fill over touching spanning triangles; each visit from a region triangle to a
        // non-spanning neighbour adds that neighbour's orientation, so a neighbour bordering
        // several region triangles votes several times.
        for (int coord = 0; coord < 2; ++coord) {
            region[coord].assign(triangles, -1);
            for (std::size_t start = 0; start < triangles; ++start) {
                if (!seen[start].spans[coord] || region[coord][start] >= 0)
                    continue;
                const int r = int(regionVote[coord].size());
                regionVote[coord].push_back(0);
                std::vector<std::size_t> todo{start};
                region[coord][start] = r;
                while (!todo.empty()) {
                    const std::size_t t = todo.back();
                    todo.pop_back();
                    neighbours.forEach(t, [&](std::uint32_t m) {
                        if (!seen[m].spans[coord]) {
                            regionVote[coord][std::size_t(r)] += seen[m].orientation;
                        } else if (region[coord][m] < 0) {
                            region[coord][m] = r;
                            todo.push_back(m);
                        }
                    });
                }
            }
        }
        for (std::size_t t = 0; t < triangles; ++t)
            for (int coord = 0; coord < 2; ++coord) {
                if (!seen[t].spans[coord])
                    continue;
                StreamEntry p[3], n[3];
                float c[2][3];
                // Reads tex0 from the output: after a u repair the triangle's corners are copies
                // with moved u, and the v pass sees them.
                corners(*output.find("tex0"), t, p, n, c[0], c[1]);
                const int before = uvOrientation(p, n, c[0], c[1]);
                const std::vector<int> moved = wrapCorners(c[coord]);
                const int after = uvOrientation(p, n, c[0], c[1]);
                // Without any say from around, the texture runs with the surface.
                const int vote = regionVote[coord][std::size_t(region[coord][t])];
                // A zero vote, from no neighbours or from a tie, wants +1.
                const int wanted = vote < 0 ? -1 : 1;
                // Only a triangle running against its surroundings, and with
                // them once moved; one without texture area has no say.
                if (moved.empty() || before != -wanted || after != wanted)
                    continue;
                for (int corner : moved) {
                    const std::uint32_t old = idx[3 * t + corner];
                    // copyVertex can move the stream entries, so tex0 is looked up after it.
                    const std::uint32_t made = copyVertex(old);
                    std::vector<StreamEntry>& texNow = *output.find("tex0");
                    // The copy keeps the old vertex's attributes except this coordinate, which
                    // moves one texture on.
                    texNow[made][coord] = texNow[old][coord] + 1.0f;
                    links.emplace_back();
                    // Linked both ways, so each vertex later adds the other's sums.
                    links[made].push_back(old);
                    links[old].push_back(made);
                    idx[3 * t + corner] = made;
                }
                if (settings.repairs)
                    settings.repairs->push_back({t, coord, int(moved.size())});
            }
    }

    // Face frames, splitting edges whose two triangles disagree.
    const float threshold = std::cos(settings.creaseAngle);
    std::vector<Frame> frames(triangles);
    std::unordered_map<std::uint64_t, std::uint32_t> edges;
    edges.reserve(triangles * 2);
    for (std::size_t t = 0; t < triangles; ++t) {
        {
            const std::vector<StreamEntry>& pos = *output.find("position");
            const std::vector<StreamEntry>& tex = *output.find("tex0");
            const StreamEntry p[3] = {pos[idx[3 * t]], pos[idx[3 * t + 1]], pos[idx[3 * t + 2]]};
            const StreamEntry uv[3] = {tex[idx[3 * t]], tex[idx[3 * t + 1]], tex[idx[3 * t + 2]]};
            frames[t] = faceFrame(p, uv);
        }
        if (!settings.creaseSplitting)
            continue;
        const Frame& f = frames[t];
        for (const auto& e : kEdges) {
            const std::uint32_t a = idx[3 * t + e[0]], b = idx[3 * t + e[1]];
            // Keyed on the current vertex numbers, so edges already split by wrap copies are
            // separate; the first triangle to claim an edge is the one that every later sharer is
            // compared with.
            const auto inserted = edges.emplace(edgeKey(a, b), std::uint32_t(t));
            if (inserted.second)
                continue;
            const Frame& g = frames[inserted.first->second];
            // Absolute values: mirrored texture coordinates are no crease.
            if (std::fabs(dot(f.t, g.t)) < threshold || std::fabs(dot(f.b, g.b)) < threshold ||
                std::fabs(dot(f.n, g.n)) < threshold) {
                // The current triangle gets fresh copies of both ends, appended one after the
                // other so that b's copy is first + 1; its frame then no longer sums into a and b.
                const std::uint32_t first = copyVertex(a);
                copyVertex(b);
                idx[3 * t + e[0]] = first;
                idx[3 * t + e[1]] = first + 1;
            }
        }
    }

    const std::size_t count = output.vertexCount();
    // Unweighted: each triangle adds its unit frame vectors once to each of its corners.
    std::vector<StreamEntry> tangentSums(count, StreamEntry{0, 0, 0}), binormalSums(count, StreamEntry{0, 0, 0});
    for (std::size_t t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c) {
            add(tangentSums[idx[3 * t + c]], frames[t].t);
            add(binormalSums[idx[3 * t + c]], frames[t].b);
        }
    // In place and in ascending order: a vertex met later adds sums that
    // its linked partners already grew.
    if (settings.wrapRepair) {
        // Crease copies have no links; the resize gives them empty lists.
        links.resize(count);
        for (std::size_t v = 0; v < count; ++v)
            for (std::uint32_t w : links[v]) {
                add(tangentSums[v], tangentSums[w]);
                add(binormalSums[v], binormalSums[w]);
            }
    }

    // Replaces any tangents the input had; a vertex whose sums cancel gets the zero vector, as do
    // the binormals below.
    std::vector<StreamEntry>& tangents = output.stream("tangent");
    tangents.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        tangents[v] = normalisedOrZero(tangentSums[v]);
    std::vector<StreamEntry>& binormals = output.stream("binormal");
    binormals.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        binormals[v] = normalisedOrZero(binormalSums[v]);

    // swap hands the from-list over without a copy; from is not used afterwards.
    if (origin != nullptr)
        origin->swap(from);
    return true;
}

} // namespace vl2
