/*
 * Applies the smoothing rule literally. Each vertex is compared with every later vertex by
 * position and normal. The vertex's tangent is then merged with the matching tangents and
 * binormals of those partners, and its binormal likewise, and the normalised sum is written back
 * into all of them in place. Later vertices can change before their own turn, so the result
 * depends on visiting order.
 */
#include "reference_smoothing.h"

#include <runlog/RunLog.h>

#include <cmath>
#include <set>
#include <vector>

namespace vl2::testing {

namespace {

// A length not above 1e-5, or a NaN length (which the negated test catches), yields (0,0,1). For
// example, tangents (0.05,0,0) and (-0.05,0,0) sum to zero and become (0,0,1).
void unitOrUp(const float* sum, float* out)
{
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(length > 1e-5f)) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
    } else {
        for (int k = 0; k < 3; ++k)
            out[k] = sum[k] / length;
    }
}

} // namespace

void referenceSmoothTangents(RenderPart& part, float diagonal)
{
    std::vector<RenderVertex>& v = part.vertices;
    // Position tolerance scales with the diagonal: a diagonal of 1 gives 0.002.
    const float a = 0.002f * diagonal;
    // A set, so a vertex met as i, as a partner, or in both halves is counted once.
    std::set<std::size_t> shared;
    logMessage(0, "\tSmoothing");
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i % 100 == 0)
            logMessage(0, ".");
        std::vector<std::size_t> partners;
        // Partners are gathered before any merging, and both halves below use this one list.
        for (std::size_t j = i + 1; j < v.size(); ++j)
            if (vertexMatches(v[i], v[j], kComparePosition | kCompareNormal, a, 0.002f))
                partners.push_back(j);
        // i counts as shared once it has any position-and-normal partner, even if no vector
        // merges.
        if (!partners.empty())
            shared.insert(i);

        // Cross partners have a binormal along i's tangent. Their binormal joins the sum and then
        // receives the merged tangent.
        std::vector<std::size_t> tangentPartners, crossPartners;
        for (std::size_t j : partners) {
            const bool t = vertexMatches(v[j], v[i], kCompareTangent, 0.0f, 0.1f);
            const bool c = vertexMatches(v[i], v[j], kCompareTangentBinormal, 0.0f, 0.1f);
            if (t)
                tangentPartners.push_back(j);
            if (c)
                crossPartners.push_back(j);
            // A partner matching both ways is only logged on channel 1. It still sits in both
            // lists, so its tangent and binormal both get the merged vector.
            if (t && c)
                logMessage(1, " Tangent%i(%f,%f,%f) ~= both tangent%i(%f,%f,%f) and binormal%i(%f,%f,%f)\n", int(i),
                           double(v[i].tangent[0]), double(v[i].tangent[1]), double(v[i].tangent[2]), int(j),
                           double(v[j].tangent[0]), double(v[j].tangent[1]), double(v[j].tangent[2]), int(j),
                           double(v[j].binormal[0]), double(v[j].binormal[1]), double(v[j].binormal[2]));
        }
        if (!tangentPartners.empty() || !crossPartners.empty()) {
            // The sum starts with i's own tangent. For example, (1,0,0) + (0.99,0.05,0) + (1,0,0)
            // = (2.99,0.05,0) before normalising.
            float sum[3] = {v[i].tangent[0], v[i].tangent[1], v[i].tangent[2]};
            for (std::size_t j : tangentPartners)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].tangent[k];
            for (std::size_t j : crossPartners)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].binormal[k];
            float t[3];
            unitOrUp(sum, t);
            for (std::size_t j : tangentPartners) {
                for (int k = 0; k < 3; ++k)
                    v[j].tangent[k] = t[k];
                shared.insert(j);
            }
            for (std::size_t j : crossPartners) {
                for (int k = 0; k < 3; ++k)
                    v[j].binormal[k] = t[k];
                shared.insert(j);
            }
            for (int k = 0; k < 3; ++k)
                v[i].tangent[k] = t[k];
        }

        // Reads the vectors as the tangent half left them, so a cross partner's binormal here is
        // already the merged tangent.
        std::vector<std::size_t> binormalPartners, backPartners;
        for (std::size_t j : partners) {
            const bool b = vertexMatches(v[j], v[i], kCompareBinormal, 0.0f, 0.1f);
            const bool c = vertexMatches(v[j], v[i], kCompareTangentBinormal, 0.0f, 0.1f);
            if (b)
                binormalPartners.push_back(j);
            if (c)
                backPartners.push_back(j);
            if (b && c)
                logMessage(1, " Binormal%i(%f,%f,%f) ~= both binormal%i(%f,%f,%f) and tangent%i(%f,%f,%f)\n", int(i),
                           double(v[i].binormal[0]), double(v[i].binormal[1]), double(v[i].binormal[2]), int(j),
                           double(v[j].binormal[0]), double(v[j].binormal[1]), double(v[j].binormal[2]), int(j),
                           double(v[j].tangent[0]), double(v[j].tangent[1]), double(v[j].tangent[2]));
        }
        if (!binormalPartners.empty() || !backPartners.empty()) {
            float sum[3] = {v[i].binormal[0], v[i].binormal[1], v[i].binormal[2]};
            for (std::size_t j : binormalPartners)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].binormal[k];
            for (std::size_t j : backPartners)
                for (int k = 0; k < 3; ++k)
                    sum[k] += v[j].tangent[k];
            float b[3];
            unitOrUp(sum, b);
            for (std::size_t j : binormalPartners) {
                for (int k = 0; k < 3; ++k)
                    v[j].binormal[k] = b[k];
                shared.insert(j);
            }
            for (std::size_t j : backPartners) {
                for (int k = 0; k < 3; ++k)
                    v[j].tangent[k] = b[k];
                shared.insert(j);
            }
            for (int k = 0; k < 3; ++k)
                v[i].binormal[k] = b[k];
        }
    }
    // Reported on channel 0 after the progress dots.
    logMessage(0, "  Found %i verts with shared tangents or binormals.\n", int(shared.size()));
}

} // namespace vl2::testing
