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
// normals when the position tolerance is unbounded). A query visits only the
// cells that the tolerance box around the vertex touches.
class PartnerIndex {
public:
    PartnerIndex(const std::vector<RenderVertex>& vertices, float positionTolerance)
        : vertices_(vertices), a_(positionTolerance)
    {
        if (std::isnan(a_))
            return; // no position difference is within a NaN tolerance: nobody has partners
        onNormals_ = std::isinf(a_);
        tolerance_ = onNormals_ ? double(kSmoothNormalTolerance) : double(a_);
        // Cells twice the tolerance wide, so a box meets at most two per axis.
        inverseCell_ = tolerance_ > 0.0 ? 1.0 / (2.0 * tolerance_) : 1.0;
        bool first = true;
        for (const RenderVertex& v : vertices_) {
            const float* p = key(v);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                continue;
            for (int i = 0; i < 3; ++i)
                origin_[i] = first ? p[i] : std::min(origin_[i], double(p[i]));
            first = false;
        }
        // (hash, vertex) sorted: each hash's vertices form one ascending run.
        entries_.reserve(vertices_.size());
        for (std::size_t j = 0; j < vertices_.size(); ++j) {
            const float* p = key(vertices_[j]);
            if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                entries_.push_back({hash(cell(p[0], 0), cell(p[1], 1), cell(p[2], 2)), std::uint32_t(j)});
        }
        std::sort(entries_.begin(), entries_.end());
        runs_.reserve(entries_.size());
        for (std::size_t k = 0; k < entries_.size(); ++k)
            if (k == 0 || entries_[k].first != entries_[k - 1].first)
                runs_.emplace(entries_[k].first, std::uint32_t(k));
        usable_ = true;
    }

    // Partners of vertex i, ascending.
    void partners(std::size_t i, std::vector<std::uint32_t>& out) const
    {
        out.clear();
        const float* p = key(vertices_[i]);
        if (!usable_ || !std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return; // a non-finite key matches nothing
        // The box is widened a little: a float difference may round down to
        // the tolerance, and p +- margin is itself rounded. A partner is never
        // more than one cell away either, which bounds the box where cells
        // are finer than the coordinates' own precision.
        std::int64_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const double margin = tolerance_ * (1.0 + 1e-5) + std::fabs(double(p[a])) * 4e-16;
            const std::int64_t own = cell(p[a], a);
            lo[a] = std::max(cell(double(p[a]) - margin, a), own - 1);
            hi[a] = std::min(cell(double(p[a]) + margin, a), own + 1);
        }
        std::uint64_t seen[27];
        int seenCount = 0;
        for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
            for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
                for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const std::uint64_t h = hash(x, y, z);
                    // Distinct cells may share a hash: visit their run once.
                    if (std::find(seen, seen + seenCount, h) != seen + seenCount)
                        continue;
                    seen[seenCount++] = h;
                    const auto run = runs_.find(h);
                    if (run == runs_.end())
                        continue;
                    auto j = std::upper_bound(entries_.begin() + run->second, entries_.end(),
                                              std::make_pair(h, std::uint32_t(i)));
                    for (; j != entries_.end() && j->first == h; ++j)
                        if (vertexMatches(vertices_[i], vertices_[j->second], kPartnerMask, a_, kSmoothNormalTolerance))
                            out.push_back(j->second);
                }
        std::sort(out.begin(), out.end());
    }

private:
    const float* key(const RenderVertex& v) const { return onNormals_ ? v.normal : v.position; }

    // Cell number of a coordinate on axis a; monotone in the coordinate.
    std::int64_t cell(double value, int a) const
    {
        return static_cast<std::int64_t>(
            std::clamp(std::floor((value - origin_[a]) * inverseCell_), -kCellLimit, kCellLimit));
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
    double tolerance_ = 0.0;
    double origin_[3] = {0, 0, 0};
    double inverseCell_ = 1.0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries_;
    std::unordered_map<std::uint64_t, std::uint32_t> runs_; // hash -> first entry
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
