#pragma once
// Animation curves as the animation and cinematic files store them (keys in
// seconds with the host's tangent vectors and infinity types), evaluated the
// way the host evaluates them, and turned into glTF samplers.
#include "chunkread/Value.h"
#include "gltf/gltf_builder.h"

#include <string>
#include <vector>

namespace vl2::inspect::gltf {

struct CurveKey {
    double time = 0, value = 0;
    double inX = 1, inY = 0, outX = 1, outY = 0;
};

struct Curve {
    std::string name;
    std::vector<CurveKey> keys;
    int pre = 0, post = 0; // host infinity types

    // From a decoded curve record (CURV or ANIM).
    static Curve fromRecord(const chunkread::Value& record);
    // Unweighted: every tangent is the unit vector of its slope, so each
    // segment is a Hermite cubic of time and a glTF cubic spline says it
    // exactly.
    bool hermite() const;
    // Segment k to k + 1 is a cubic of time with the tangents' slopes: the
    // curve is unweighted, or the segment's handles reach a third of the way
    // across it (x of the tangent equal to the span), which keeps the Bezier
    // evenly paced in time.
    bool cubicOfTime(std::size_t k) const;
    double inSlope(std::size_t k) const;
    double outSlope(std::size_t k) const;
    double evaluate(double time) const;
};

// A value channel: a curve, or a constant where the channel is not animated.
struct Channel {
    const Curve* curve = nullptr;
    double constant = 0;
    double at(double t) const { return curve ? curve->evaluate(t) : constant; }
};

// Key times of the channels within [start, end], with start and end.
std::vector<double> keyTimes(const std::vector<Channel>& channels, double start, double end);

// Samples at every key and at least `rate` times a second in between.
std::vector<double> sampleTimes(const std::vector<Channel>& channels, double start, double end, double rate);

// A channel of node `node` ("translation", "rotation") from times and
// their values, `components` numbers each.
void addChannel(Builder& b, tinygltf::Animation& anim, int node, const char* path, const std::vector<double>& times,
                const std::vector<float>& values, int components, const char* interpolation);

// Animates node `node`'s translation from three channels: a cubic spline
// when every animated channel is a Hermite curve keyed at the same times
// within the range, linear samples otherwise.
void addTranslation(Builder& b, tinygltf::Animation& anim, int node, const Channel (&xyz)[3], double start,
                    double end, double rate);

// Animates the node's rotation: Euler angles x, y, z (radians, applied in
// that order) after which `orient` turns, sampled linearly as quaternions.
void addRotation(Builder& b, tinygltf::Animation& anim, int node, const Channel (&xyz)[3], const Quat& orient,
                 double start, double end, double rate);

} // namespace vl2::inspect::gltf
