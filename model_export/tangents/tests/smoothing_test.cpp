// Tangent smoothing: the hashed partner search against the literal
// every-later-vertex search, byte for byte, and the merge rule on a small
// part worked out by hand.
#include "TangentSmoothing.h"
#include "reference_smoothing.h"

#include <runlog/RunLog.h>
#include <vl2test/run_log_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace vl2;

namespace {

using vl2test::channel;

struct Smoothed {
    std::vector<RenderVertex> vertices;
    std::string progress, warnings;
};

template <class Smooth>
Smoothed run(const RenderPart& part, float diagonal, Smooth smooth)
{
    resetLog();
    RenderPart copy = part;
    smooth(copy, diagonal);
    return {copy.vertices, channel(0), channel(1)};
}

// Same bytes, same log; returns the literal run's log.
Smoothed expectSame(const RenderPart& part, float diagonal)
{
    const Smoothed fast = run(part, diagonal, smoothTangents);
    const Smoothed literal = run(part, diagonal, vl2::testing::referenceSmoothTangents);
    EXPECT_EQ(fast.vertices.size(), literal.vertices.size());
    for (std::size_t k = 0; k < fast.vertices.size() && k < literal.vertices.size(); ++k)
        EXPECT_EQ(std::memcmp(&fast.vertices[k], &literal.vertices[k], sizeof(RenderVertex)), 0) << "vertex " << k;
    EXPECT_EQ(fast.progress, literal.progress);
    EXPECT_EQ(fast.warnings, literal.warnings);
    return literal;
}

void set3(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

RenderVertex vertex(std::array<float, 3> p, std::array<float, 3> n, std::array<float, 3> t, std::array<float, 3> b)
{
    RenderVertex v;
    set3(v.position, p[0], p[1], p[2]);
    set3(v.normal, n[0], n[1], n[2]);
    set3(v.tangent, t[0], t[1], t[2]);
    set3(v.binormal, b[0], b[1], b[2]);
    return v;
}

class SmoothingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runLog().setEchoStream(nullptr);
        resetLog();
    }
};

// Points on a coarse grid with jitter around the tolerances, normals and
// vectors from a few directions with small noise, so that partners, tangent
// partners, cross partners and near misses all occur.
RenderPart randomPart(std::mt19937& rng, int count, float diagonal)
{
    const float a = 0.002f * diagonal;
    std::uniform_int_distribution<int> cell(0, 3), pick(0, 5), jitterKind(0, 4), still(0, 1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float directions[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0.6f, 0.8f, 0}, {0, -0.6f, 0.8f}};
    auto jitter = [&](float scale) {
        switch (jitterKind(rng)) {
        case 0:
            return 0.0f;
        case 1:
            return scale; // exactly at the tolerance
        case 2:
            return -scale;
        case 3:
            return std::nextafter(scale, 1e30f); // just beyond it
        default:
            return unit(rng) * scale;
        }
    };
    RenderPart part;
    for (int k = 0; k < count; ++k) {
        RenderVertex v;
        for (int i = 0; i < 3; ++i)
            v.position[i] = float(cell(rng)) * diagonal * 0.05f + jitter(a);
        const float* n = directions[pick(rng) % 3];
        const float* t = directions[pick(rng)];
        const float* b = directions[pick(rng)];
        const bool exact = still(rng) == 0; // half the normals without noise
        for (int i = 0; i < 3; ++i) {
            v.normal[i] = n[i] + (exact ? 0.0f : jitter(0.002f));
            v.tangent[i] = t[i] + jitter(0.1f);
            v.binormal[i] = b[i] + jitter(0.1f);
        }
        part.vertices.push_back(v);
    }
    return part;
}

} // namespace

TEST_F(SmoothingTest, HashedSearchEqualsLiteralSearchOnRandomParts)
{
    std::mt19937 rng(20261213);
    long shared = 0;
    int withBoth = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const float diagonal = round % 4 == 0 ? 1.0f : round % 4 == 1 ? 37.5f : round % 4 == 2 ? 0.013f : 4000.0f;
        const Smoothed literal = expectSame(randomPart(rng, 250 + 15 * round, diagonal), diagonal);
        const auto found = literal.progress.find("Found ");
        ASSERT_NE(found, std::string::npos);
        shared += std::atoi(literal.progress.c_str() + found + 6);
        if (literal.warnings.find(" ~= both") != std::string::npos)
            ++withBoth;
    }
    // The parts exercise the merging, not only the search.
    EXPECT_GT(shared, 2000);
    EXPECT_GT(withBoth, 5);
}

// Coordinates where float rounding puts a difference just on either side
// of the tolerance, cell borders, far-out and non-finite values, and
// tolerances of zero, infinity and NaN.
TEST_F(SmoothingTest, HashedSearchEqualsLiteralSearchOnAdversarialParts)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::array<float, 3> n = {0, 0, 1}, t = {1, 0, 0}, b = {0, 1, 0};
    struct Case {
        const char* name;
        float diagonal;
        std::vector<std::array<float, 3>> positions;
    } cases[] = {
        {"differences of exactly the tolerance", 500.0f, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 1}, {0, 1, 0}}},
        {"rounded differences near one", 0.5f, {{1, 1, 1}, {1.001f, 1, 1}, {1.0009999f, 1, 1}, {1.0010001f, 1, 1},
                                               {0.999f, 0.999f, 1.001f}, {1.002f, 1, 1}, {0.998f, 1, 1}}},
        {"far from the origin", 1e6f, {{1e6f, 0, 0}, {1e6f + 2000.0f, 0, 0}, {1e6f - 2000.0f, 0, 0}, {-1e6f, 0, 0}}},
        {"huge coordinates", 1e36f, {{3e38f, 0, 0}, {-3e38f, 0, 0}, {3e38f, 1e30f, 0}, {0, 0, 0}}},
        {"zero tolerance", 0.0f, {{1, 1, 1}, {1, 1, 1}, {1, 1, std::nextafter(1.0f, 2.0f)}, {0, 0, 0}}},
        {"infinite tolerance", inf, {{1, 1, 1}, {-5, 3, 2}, {inf, 0, 0}, {inf, 0, 0}, {1e30f, 1, 1}}},
        {"NaN tolerance", nan, {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}}},
        {"non-finite positions", 10.0f, {{nan, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {inf, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float a = 0.002f * c.diagonal;
        RenderPart part;
        // Every position given, then the same again shifted by +-a and by
        // the next floats around a, on each axis.
        for (const auto& p : c.positions) {
            part.vertices.push_back(vertex(p, n, t, b));
            for (int axis = 0; axis < 3; ++axis)
                for (float d : {a, -a, std::nextafter(a, 0.0f), std::nextafter(a, 1e38f)}) {
                    auto q = p;
                    q[axis] += d;
                    part.vertices.push_back(vertex(q, n, t, b));
                }
        }
        // Normals and vectors exactly at their tolerances.
        const std::size_t base = part.vertices.size();
        for (std::size_t k = 0; k < base; k += 3) {
            RenderVertex v = part.vertices[k];
            v.normal[0] += 0.002f;
            v.tangent[1] += 0.1f;
            v.binormal[0] = v.tangent[0] + 0.1f;
            part.vertices.push_back(v);
            v.normal[1] -= std::nextafter(0.002f, 1.0f);
            part.vertices.push_back(v);
        }
        expectSame(part, c.diagonal);
    }
}

// i = 0 with three partners: one tangent partner, one cross partner (its
// binormal along 0's tangent), one with an unrelated frame; a vertex at
// another place is nobody's partner.
TEST_F(SmoothingTest, PartnersShareTheMergedVectors)
{
    const float s = std::sqrt(0.5f);
    RenderPart part;
    part.vertices = {
        vertex({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
        vertex({0.001f, 0, 0}, {0, 0, 1}, {0.99f, 0.05f, 0}, {0, 1, 0}), // tangent partner
        vertex({0, 0.001f, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}),        // cross partner
        vertex({0, 0, 0}, {0, 0, 1}, {s, s, 0}, {-s, s, 0}),              // same place, other frame
        vertex({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}),              // other normal
        vertex({5, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),              // elsewhere
    };
    smoothTangents(part, 1.0f); // position tolerance 0.002
    const auto& v = part.vertices;
    // (1,0,0) + (0.99,0.05,0) + (1,0,0), normalised.
    const float len = std::sqrt(2.99f * 2.99f + 0.05f * 0.05f);
    for (const float* merged : {v[0].tangent, v[1].tangent, v[2].binormal}) {
        EXPECT_FLOAT_EQ(merged[0], 2.99f / len);
        EXPECT_FLOAT_EQ(merged[1], 0.05f / len);
    }
    // Binormal half: 0's binormal (0,1,0) with 1's binormal; 2's tangent
    // (0,-1,0) is not within 0.1 of it, so 2 keeps its tangent.
    EXPECT_FLOAT_EQ(v[0].binormal[1], 1.0f);
    EXPECT_FLOAT_EQ(v[1].binormal[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2].tangent[1], -1.0f);
    EXPECT_FLOAT_EQ(v[3].tangent[0], s);
    EXPECT_FLOAT_EQ(v[4].tangent[0], 1.0f);
    EXPECT_FLOAT_EQ(v[5].tangent[0], 1.0f);
    // 0, 1 and 2 share; 3 is a partner of each of them but matches none of
    // their vectors, so it keeps its own and is not counted.
    EXPECT_EQ(channel(0), "\tSmoothing.  Found 3 verts with shared tangents or binormals.\n");
}

TEST_F(SmoothingTest, DegenerateFrameIsReportedAndZeroSumPointsUp)
{
    RenderPart part;
    // 1's tangent and binormal both lie along 0's tangent.
    part.vertices = {
        vertex({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
        vertex({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}),
    };
    smoothTangents(part, 1.0f);
    EXPECT_EQ(channel(1), " Tangent0(1.000000,0.000000,0.000000) ~= both tangent1(1.000000,0.000000,0.000000) and "
                          "binormal1(1.000000,0.000000,0.000000)\n");
    // (1,0,0) three times: tangents and 1's binormal stay (1,0,0).
    EXPECT_FLOAT_EQ(part.vertices[1].binormal[0], 1.0f);

    resetLog();
    RenderPart zero;
    zero.vertices = {vertex({0, 0, 0}, {0, 0, 1}, {0.05f, 0, 0}, {0, 1, 0}),
                     vertex({0, 0, 0}, {0, 0, 1}, {-0.05f, 0, 0}, {0, 1, 0})};
    smoothTangents(zero, 1.0f);
    for (const RenderVertex& v : zero.vertices) {
        EXPECT_EQ(v.tangent[0], 0.0f);
        EXPECT_EQ(v.tangent[2], 1.0f);
    }
}

TEST_F(SmoothingTest, ProgressDotEveryHundredVertices)
{
    RenderPart part;
    for (int k = 0; k < 250; ++k)
        part.vertices.push_back(vertex({float(k), 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}));
    smoothTangents(part, 1.0f);
    EXPECT_EQ(channel(0), "\tSmoothing...  Found 0 verts with shared tangents or binormals.\n");
}
