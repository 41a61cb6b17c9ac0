#include "TangentBasisBuilder.h"

#include <cmath>
#include <unordered_map>

namespace vl2 {

namespace {

constexpr float kLengthFloor = 1e-5f;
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

struct Frame {
    StreamEntry t, b, n;
};

// Per axis, the plane through the triangle's (axis, u, v) corners gives how
// fast the axis changes along u (tangent) and along v (binormal).
Frame faceFrame(const StreamEntry p[3], const StreamEntry uv[3])
{
    Frame f{};
    for (int a = 0; a < 3; ++a) {
        const StreamEntry e1 = {p[1][a] - p[0][a], uv[1][0] - uv[0][0], uv[1][1] - uv[0][1]};
        const StreamEntry e2 = {p[2][a] - p[0][a], uv[2][0] - uv[0][0], uv[2][1] - uv[0][1]};
        const StreamEntry c = cross(e1, e2);
        if (std::fabs(c[0]) > kAreaFloor) {
            f.t[a] = -c[1] / c[0];
            f.b[a] = -c[2] / c[0];
        }
    }
    f.t = normalisedOrZero(f.t);
    f.b = normalisedOrZero(f.b);
    f.n = normalisedOrZero(cross(f.t, f.b));
    return f;
}

std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

constexpr int kEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};

} // namespace

StreamEntry normalisedOrZero(const StreamEntry& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > kLengthFloor))
        return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

bool buildTangentBasis(const AttributeStreams& input, const std::vector<std::string>& request,
                       const TangentBasisSettings& settings, AttributeStreams& output,
                       std::vector<std::uint32_t>* origin, std::string& error)
{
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

    output = input;
    for (const std::string& name : request)
        if (name != "indices" && !output.has(name))
            output.stream(name).assign(inputCount, StreamEntry{0, 0, 0});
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
    if (settings.wrapRepair) {
        links.resize(inputCount);
        for (std::size_t t = 0; t < triangles; ++t)
            for (int coord = 0; coord < 2; ++coord)
                for (const auto& e : kEdges) {
                    const std::vector<StreamEntry>& tex = *output.find("tex0");
                    const float ca = tex[idx[3 * t + e[0]]][coord];
                    const float cb = tex[idx[3 * t + e[1]]][coord];
                    if (!(std::fabs(cb - ca) >= 0.5f))
                        continue;
                    const int corner = ca < cb ? e[0] : e[1];
                    const std::uint32_t old = idx[3 * t + corner];
                    const std::uint32_t made = copyVertex(old);
                    std::vector<StreamEntry>& texNow = *output.find("tex0");
                    texNow[made][coord] = texNow[old][coord] + 1.0f;
                    links.emplace_back();
                    links[made].push_back(old);
                    links[old].push_back(made);
                    idx[3 * t + corner] = made;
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
            const auto inserted = edges.emplace(edgeKey(a, b), std::uint32_t(t));
            if (inserted.second)
                continue;
            const Frame& g = frames[inserted.first->second];
            // Absolute values: mirrored texture coordinates are no crease.
            if (std::fabs(dot(f.t, g.t)) < threshold || std::fabs(dot(f.b, g.b)) < threshold ||
                std::fabs(dot(f.n, g.n)) < threshold) {
                const std::uint32_t first = copyVertex(a);
                copyVertex(b);
                idx[3 * t + e[0]] = first;
                idx[3 * t + e[1]] = first + 1;
            }
        }
    }

    const std::size_t count = output.vertexCount();
    std::vector<StreamEntry> tangentSums(count, StreamEntry{0, 0, 0}), binormalSums(count, StreamEntry{0, 0, 0});
    for (std::size_t t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c) {
            add(tangentSums[idx[3 * t + c]], frames[t].t);
            add(binormalSums[idx[3 * t + c]], frames[t].b);
        }
    // In place and in ascending order: a vertex met later adds sums that
    // its linked partners already grew.
    if (settings.wrapRepair) {
        links.resize(count);
        for (std::size_t v = 0; v < count; ++v)
            for (std::uint32_t w : links[v]) {
                add(tangentSums[v], tangentSums[w]);
                add(binormalSums[v], binormalSums[w]);
            }
    }

    std::vector<StreamEntry>& tangents = output.stream("tangent");
    tangents.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        tangents[v] = normalisedOrZero(tangentSums[v]);
    std::vector<StreamEntry>& binormals = output.stream("binormal");
    binormals.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        binormals[v] = normalisedOrZero(binormalSums[v]);

    if (origin != nullptr)
        origin->swap(from);
    return true;
}

} // namespace vl2
