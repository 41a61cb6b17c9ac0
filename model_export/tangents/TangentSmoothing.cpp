#include "TangentSmoothing.h"

#include <runlog/RunLog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vl2 {

namespace {

constexpr std::uint32_t kPartnerMask = kComparePosition | kCompareNormal;
// Clamping is monotone, so points within a cell of each other stay in the
// same or neighbouring cells; it only keeps the casts defined.
constexpr double kCellLimit = 1099511627776.0; // 2^40

void setUnitOrUp(float* out, const float* sum)
{
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(length > 1e-5f)) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
        return;
    }
    out[0] = sum[0] / length;
    out[1] = sum[1] / length;
    out[2] = sum[2] / length;
}

// Later vertices within the partner tolerances, hashed on positions (or on
// normals when the position tolerance is unbounded). Each cell lists its
// vertices in ascending order.
class PartnerIndex {
public:
    PartnerIndex(const std::vector<RenderVertex>& vertices, float positionTolerance)
        : vertices_(vertices), a_(positionTolerance)
    {
        if (std::isnan(a_))
            return; // no position difference is within a NaN tolerance: nobody has partners
        onNormals_ = std::isinf(a_);
        const double tolerance = onNormals_ ? double(kSmoothNormalTolerance) : double(a_);
        // Cells twice the tolerance wide: a float difference that rounds
        // down to the tolerance still lies at most one cell away.
        inverseCell_ = tolerance > 0.0 ? 1.0 / (2.0 * tolerance) : 1.0;
        for (int i = 0; i < 3; ++i)
            origin_[i] = 0.0;
        bool first = true;
        for (const RenderVertex& v : vertices_) {
            const float* p = key(v);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                continue;
            for (int i = 0; i < 3; ++i)
                origin_[i] = first ? p[i] : std::min(origin_[i], double(p[i]));
            first = false;
        }
        cells_.reserve(vertices_.size());
        for (std::size_t j = 0; j < vertices_.size(); ++j) {
            std::int64_t c[3];
            if (cellOf(vertices_[j], c))
                cells_[hash(c[0], c[1], c[2])].push_back(std::uint32_t(j));
        }
        usable_ = true;
    }

    // Partners of vertex i, ascending.
    void partners(std::size_t i, std::vector<std::uint32_t>& out) const
    {
        out.clear();
        std::int64_t c[3];
        if (!usable_ || !cellOf(vertices_[i], c))
            return; // a non-finite key matches nothing
        std::uint64_t seen[27];
        int seenCount = 0;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const std::uint64_t h = hash(c[0] + dx, c[1] + dy, c[2] + dz);
                    // Distinct cells may share a hash: visit their list once.
                    if (std::find(seen, seen + seenCount, h) != seen + seenCount)
                        continue;
                    seen[seenCount++] = h;
                    const auto it = cells_.find(h);
                    if (it == cells_.end())
                        continue;
                    const std::vector<std::uint32_t>& list = it->second;
                    for (auto j = std::upper_bound(list.begin(), list.end(), std::uint32_t(i)); j != list.end(); ++j)
                        if (vertexMatches(vertices_[i], vertices_[*j], kPartnerMask, a_, kSmoothNormalTolerance))
                            out.push_back(*j);
                }
        std::sort(out.begin(), out.end());
    }

private:
    const float* key(const RenderVertex& v) const { return onNormals_ ? v.normal : v.position; }

    bool cellOf(const RenderVertex& v, std::int64_t cell[3]) const
    {
        const float* p = key(v);
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(p[i]))
                return false;
            const double c = std::clamp(std::floor((double(p[i]) - origin_[i]) * inverseCell_), -kCellLimit, kCellLimit);
            cell[i] = static_cast<std::int64_t>(c);
        }
        return true;
    }

    static std::uint64_t hash(std::int64_t x, std::int64_t y, std::int64_t z)
    {
        std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }

    const std::vector<RenderVertex>& vertices_;
    float a_;
    bool usable_ = false;
    bool onNormals_ = false;
    double origin_[3] = {0, 0, 0};
    double inverseCell_ = 1.0;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

struct SharedSet {
    std::vector<char> member;
    int count = 0;
    void add(std::size_t v)
    {
        if (!member[v]) {
            member[v] = 1;
            ++count;
        }
    }
};

} // namespace

void smoothTangents(RenderPart& part, float diagonal)
{
    logMessage(0, "\tSmoothing");
    std::vector<RenderVertex>& v = part.vertices;
    const float a = kSmoothPositionFactor * diagonal;
    const PartnerIndex index(v, a);
    SharedSet shared;
    shared.member.assign(v.size(), 0);
    std::vector<std::uint32_t> partners, same, cross;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i % 100 == 0)
            logMessage(0, ".");
        index.partners(i, partners);
        if (partners.empty())
            continue;
        shared.add(i);

        // Tangents: partners whose tangent, or whose binormal, points along i's tangent.
        same.clear();
        cross.clear();
        for (std::uint32_t j : partners) {
            const bool t = vertexMatches(v[j], v[i], kCompareTangent, 0.0f, kSmoothVectorTolerance);
            const bool c = vertexMatches(v[i], v[j], kCompareTangentBinormal, 0.0f, kSmoothVectorTolerance);
            if (t)
                same.push_back(j);
            if (c)
                cross.push_back(j);
            if (t && c)
                logMessage(1, " Tangent%i(%f,%f,%f) ~= both tangent%i(%f,%f,%f) and binormal%i(%f,%f,%f)\n", int(i),
                           double(v[i].tangent[0]), double(v[i].tangent[1]), double(v[i].tangent[2]), int(j),
                           double(v[j].tangent[0]), double(v[j].tangent[1]), double(v[j].tangent[2]), int(j),
                           double(v[j].binormal[0]), double(v[j].binormal[1]), double(v[j].binormal[2]));
        }
        if (!same.empty() || !cross.empty()) {
            float sum[3] = {v[i].tangent[0], v[i].tangent[1], v[i].tangent[2]};
            for (std::uint32_t j : same)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].tangent[k];
            for (std::uint32_t j : cross)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].binormal[k];
            float merged[3];
            setUnitOrUp(merged, sum);
            for (std::uint32_t j : same) {
                std::copy(merged, merged + 3, v[j].tangent);
                shared.add(j);
            }
            for (std::uint32_t j : cross) {
                std::copy(merged, merged + 3, v[j].binormal);
                shared.add(j);
            }
            std::copy(merged, merged + 3, v[i].tangent);
        }

        // Binormals the same way, on the vectors as the tangent half left them.
        same.clear();
        cross.clear();
        for (std::uint32_t j : partners) {
            const bool b = vertexMatches(v[j], v[i], kCompareBinormal, 0.0f, kSmoothVectorTolerance);
            const bool c = vertexMatches(v[j], v[i], kCompareTangentBinormal, 0.0f, kSmoothVectorTolerance);
            if (b)
                same.push_back(j);
            if (c)
                cross.push_back(j);
            if (b && c)
                logMessage(1, " Binormal%i(%f,%f,%f) ~= both binormal%i(%f,%f,%f) and tangent%i(%f,%f,%f)\n", int(i),
                           double(v[i].binormal[0]), double(v[i].binormal[1]), double(v[i].binormal[2]), int(j),
                           double(v[j].binormal[0]), double(v[j].binormal[1]), double(v[j].binormal[2]), int(j),
                           double(v[j].tangent[0]), double(v[j].tangent[1]), double(v[j].tangent[2]));
        }
        if (!same.empty() || !cross.empty()) {
            float sum[3] = {v[i].binormal[0], v[i].binormal[1], v[i].binormal[2]};
            for (std::uint32_t j : same)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].binormal[k];
            for (std::uint32_t j : cross)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].tangent[k];
            float merged[3];
            setUnitOrUp(merged, sum);
            for (std::uint32_t j : same) {
                std::copy(merged, merged + 3, v[j].binormal);
                shared.add(j);
            }
            for (std::uint32_t j : cross) {
                std::copy(merged, merged + 3, v[j].tangent);
                shared.add(j);
            }
            std::copy(merged, merged + 3, v[i].binormal);
        }
    }
    logMessage(0, "  Found %i verts with shared tangents or binormals.\n", shared.count);
}

} // namespace vl2
