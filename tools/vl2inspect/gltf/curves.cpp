/*
 * Evaluates time-keyed animation curves and turns groups of them into glTF animation channels.
 * Curve::fromRecord builds a curve's keys from a record. Curve::evaluate first maps out-of-range
 * times through the pre- and post-infinity modes. Between keys it then uses either a Hermite
 * segment, when every tangent has unit length, or a weighted Bezier solved by bisection. keyTimes
 * and sampleTimes choose the times that get samples, and addChannel appends a sampler and its
 * channel to the animation. addTranslation writes a CUBICSPLINE when every animated channel is
 * cubic in time on the shared key times, and linear samples otherwise. addRotation always samples
 * and blends linearly.
 */
#include "gltf/curves.h"

#include <algorithm>
#include <cmath>

namespace vl2::inspect::gltf {

namespace {

// Cubic Hermite in the segment parameter u from 0 to 1, with slopes given per unit time and so
// scaled by the segment duration dt. u = 0 gives v0 and u = 1 gives v1.
double hermite(double v0, double m0, double v1, double m1, double dt, double u)
{
    const double u2 = u * u, u3 = u2 * u;
    return v0 * (2 * u3 - 3 * u2 + 1) + m0 * dt * (u3 - 2 * u2 + u) + v1 * (-2 * u3 + 3 * u2) + m1 * dt * (u3 - u2);
}

// Cubic Bernstein form: s = 0 gives p0 and s = 1 gives p3.
double bezier(double p0, double p1, double p2, double p3, double s)
{
    const double r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// Tangent (x, y) to a slope y / |x|, with |x| floored at 1e-9 so a vertical tangent stays finite.
// A zero y gives 0 whatever x is. For example, (0.5, 1) gives 2 and (-0.5, 1) also gives 2.
double slopeOf(double x, double y)
{
    if (y == 0)
        return 0;
    return y / std::max(std::fabs(x), 1e-9);
}

} // namespace

Curve Curve::fromRecord(const chunkread::Value& record)
{
    Curve c;
    if (const chunkread::Value* name = record.field("name"))
        c.name = name->asString();
    if (const chunkread::Value* keys = record.field("keys"))
        for (const chunkread::Value& k : keys->items()) {
            CurveKey key;
            key.time = k.field("time")->asDouble();
            key.value = k.field("value")->asDouble();
            // Either pair of field names is accepted; tangents are read only when both the in and
            // out tangents are present.
            const chunkread::Value* in = k.field("inTangent") ? k.field("inTangent") : k.field("in");
            const chunkread::Value* out = k.field("outTangent") ? k.field("outTangent") : k.field("out");
            if (in && out) {
                key.inX = (*in)[0].asDouble(), key.inY = (*in)[1].asDouble();
                key.outX = (*out)[0].asDouble(), key.outY = (*out)[1].asDouble();
            }
            // Keys out of time order cannot be evaluated as a function of time.
            if (!c.keys.empty() && !(key.time > c.keys.back().time))
                continue;
            // Keys with a non-finite time or value are skipped, so evaluate never interpolates
            // toward NaN or infinity.
            if (std::isfinite(key.time) && std::isfinite(key.value))
                c.keys.push_back(key);
        }
    const chunkread::Value* pre = record.field("preInfinity");
    const chunkread::Value* post = record.field("postInfinity");
    // An absent infinity mode reads as 0, which evaluate treats as holding the end value.
    c.pre = pre ? int(pre->asInt()) : 0;
    c.post = post ? int(post->asInt()) : 0;
    return c;
}

// Unit-length tangents are read as pure directions, and this switches evaluate to the Hermite form
// for the whole curve. A curve with no keys counts as Hermite.
bool Curve::hermite() const
{
    for (const CurveKey& k : keys)
        for (const double len : {k.inX * k.inX + k.inY * k.inY, k.outX * k.outX + k.outY * k.outY})
            if (std::fabs(len - 1.0) > 1e-4)
                return false;
    return true;
}

// Segment k is cubic in time when the curve is Hermite, or when both handles span the whole
// segment. With handles of x-length dt, the Bezier's time controls become a + dt/3 and b - dt/3,
// so time is linear in s. The last key begins no segment and returns false.
bool Curve::cubicOfTime(std::size_t k) const
{
    if (k + 1 >= keys.size())
        return false;
    if (hermite())
        return true;
    const double dt = keys[k + 1].time - keys[k].time;
    return std::fabs(keys[k].outX - dt) <= 1e-5 * dt && std::fabs(keys[k + 1].inX - dt) <= 1e-5 * dt;
}

double Curve::inSlope(std::size_t k) const { return slopeOf(keys[k].inX, keys[k].inY); }
double Curve::outSlope(std::size_t k) const { return slopeOf(keys[k].outX, keys[k].outY); }

double Curve::evaluate(double time) const
{
    if (keys.empty())
        return 0;
    const double first = keys.front().time, last = keys.back().time, span = last - first;
    // Infinity: constant, linear, cycle, cycle with offset, oscillate.
    double offset = 0;
    // With a single key, span is 0 and every time falls through to that key's value.
    if ((time < first || time > last) && span > 0) {
        const bool before = time < first;
        const int type = before ? pre : post;
        if (type == 1) {
            const std::size_t k = before ? 0 : keys.size() - 1;
            const double slope = before ? inSlope(k) : outSlope(k);
            // Linear infinity extends the line from the end key with that key's own slope.
            return keys[k].value + slope * (time - keys[k].time);
        }
        if (type == 3 || type == 4 || type == 5) {
            // Cycle wraps time into the keyed range. For example, with keys from 0 to 2 and time
            // 5, cycles is 2 and local is 1. For time -1, cycles is -1 and local is again 1.
            const double cycles = std::floor((time - first) / span);
            double local = time - first - cycles * span;
            // Oscillate mirrors odd cycles. For example, time 2.5 gives cycles 1 and local 0.5,
            // which becomes 1.5.
            if (type == 5 && std::fmod(std::fabs(cycles), 2.0) == 1.0)
                local = span - local;
            if (type == 4)
                offset = cycles * (keys.back().value - keys.front().value);
            time = first + local;
        }
    }
    // Other infinity modes, and wrapped times landing on an end key, hold the end value plus any
    // offset.
    if (time <= first)
        return keys.front().value + offset;
    if (time >= last)
        return keys.back().value + offset;
    // Time is strictly inside the keys here, so upper_bound finds a key after it, and i + 1 is a
    // valid index.
    const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](double t, const CurveKey& k) { return t < k.time; });
    const std::size_t i = std::size_t(it - keys.begin()) - 1;
    const CurveKey& a = keys[i];
    const CurveKey& b = keys[i + 1];
    const double dt = b.time - a.time;
    if (hermite())
        return offset + gltf::hermite(a.value, outSlope(i), b.value, inSlope(i + 1), dt, (time - a.time) / dt);
    // Weighted: a Bezier in time and value with handles at a third of the
    // tangents, kept inside the segment; the parameter is found by bisection.
    double ox = std::fabs(a.outX), oy = a.outY, ix = std::fabs(b.inX), iy = b.inY;
    for (double* h : {&ox, &ix}) {
        double& hy = h == &ox ? oy : iy;
        if (*h / 3 > dt) {
            hy *= 3 * dt / *h;
            *h = 3 * dt;
        }
    }
    const double x1 = a.time + ox / 3, x2 = b.time - ix / 3;
    double lo = 0, hi = 1;
    // Bisection finds the s at which the Bezier's time coordinate reaches time. Sixty halvings
    // narrow s to about 2^-60.
    for (int n = 0; n < 60; ++n) {
        const double mid = (lo + hi) / 2;
        (bezier(a.time, x1, x2, b.time, mid) < time ? lo : hi) = mid;
    }
    return offset + bezier(a.value, a.value + oy / 3, b.value - iy / 3, b.value, (lo + hi) / 2);
}

// Start and end are always included, so a clip always has both ends. Key times strictly inside are
// added, sorted, and near-equal times are merged. For example, start 0, end 2 and keys 0, 1, 1 and
// 3 give 0, 1 and 2.
std::vector<double> keyTimes(const std::vector<Channel>& channels, double start, double end)
{
    std::vector<double> times{start, end};
    for (const Channel& c : channels)
        if (c.curve)
            for (const CurveKey& k : c.curve->keys)
                if (k.time > start && k.time < end)
                    times.push_back(k.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end(),
                            [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }),
                times.end());
    return times;
}

std::vector<double> sampleTimes(const std::vector<Channel>& channels, double start, double end, double rate)
{
    const std::vector<double> keys = keyTimes(channels, start, end);
    std::vector<double> times;
    // At most this many samples a clip, whatever its length says.
    constexpr double kMaxSamples = 100000;
    // The step is one frame, or longer if one frame would give more than kMaxSamples over the
    // clip.
    const double step = std::max(1.0 / std::max(rate, 1.0), (end - start) / kMaxSamples);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const double a = keys[i], b = keys[i + 1];
        // Each interval between key times is split into equal parts, so key times are sampled
        // exactly. For example, at rate 24, the interval 0 to 0.1 needs ceil(2.4) = 3 parts: 0,
        // 0.0333 and 0.0667.
        const int n = std::max(1, int(std::ceil((b - a) / step)));
        for (int k = 0; k < n; ++k)
            times.push_back(a + (b - a) * k / n);
    }
    // The last key time is not produced by the loop, so it is appended once here.
    times.push_back(keys.back());
    return times;
}

// One sampler for each channel: times become the float input accessor and values the output
// accessor. The channel points at the sampler just pushed.
void addChannel(Builder& b, tinygltf::Animation& anim, int node, const char* path, const std::vector<double>& times,
                const std::vector<float>& values, int components, const char* interpolation)
{
    std::vector<float> input(times.begin(), times.end());
    tinygltf::AnimationSampler s;
    s.input = b.addFloats(input, 1, true, 0);
    s.output = b.addFloats(values, components, false, 0);
    s.interpolation = interpolation;
    anim.samplers.push_back(s);
    tinygltf::AnimationChannel c;
    c.sampler = int(anim.samplers.size()) - 1;
    c.target_node = node;
    c.target_path = path;
    anim.channels.push_back(c);
}

void addTranslation(Builder& b, tinygltf::Animation& anim, int node, const Channel (&xyz)[3], double start,
                    double end, double rate)
{
    const std::vector<Channel> all(std::begin(xyz), std::end(xyz));
    const std::vector<double> keys = keyTimes(all, start, end);
    // A cubic spline only where every animated channel has a key at each
    // of those times and is a Hermite curve.
    bool cubic = keys.size() >= 2;
    for (const Channel& c : xyz) {
        if (!cubic || !c.curve)
            continue;
        // Each key time must be a key of every animated channel, which includes the clip's start
        // and end. Every key before the last must start a segment that is cubic in time.
        for (std::size_t i = 0; cubic && i < keys.size(); ++i) {
            const auto& ck = c.curve->keys;
            const auto at = std::find_if(ck.begin(), ck.end(),
                                         [&](const CurveKey& k) { return std::fabs(k.time - keys[i]) <= 1e-9; });
            cubic = at != ck.end() && (i + 1 == keys.size() || c.curve->cubicOfTime(std::size_t(at - ck.begin())));
        }
    }
    if (cubic) {
        std::vector<float> out;
        // glTF's CUBICSPLINE output stores, for each time, the in-tangent vec3, then the value
        // vec3, then the out-tangent vec3. Unanimated axes get zero tangents. The slopes are per
        // second, and glTF scales tangents by the keyframe interval.
        for (double t : keys)
            for (int part = 0; part < 3; ++part) // in-tangent, value, out-tangent
                for (const Channel& c : xyz) {
                    if (!c.curve || part == 1) {
                        out.push_back(float(part == 1 ? c.at(t) : 0.0));
                        continue;
                    }
                    std::size_t k = 0;
                    // The key exists, since the check above found one at every key time for this
                    // channel.
                    while (std::fabs(c.curve->keys[k].time - t) > 1e-9)
                        ++k;
                    out.push_back(float(part == 0 ? c.curve->inSlope(k) : c.curve->outSlope(k)));
                }
        addChannel(b, anim, node, "translation", keys, out, 3, "CUBICSPLINE");
        return;
    }
    // Otherwise the clip is sampled on sampleTimes and blended linearly.
    const std::vector<double> times = sampleTimes(all, start, end, rate);
    std::vector<float> out;
    for (double t : times)
        for (const Channel& c : xyz)
            out.push_back(float(c.at(t)));
    addChannel(b, anim, node, "translation", times, out, 3, "LINEAR");
}

void addRotation(Builder& b, tinygltf::Animation& anim, int node, const Channel (&xyz)[3], const Quat& orient,
                 double start, double end, double rate)
{
    const std::vector<Channel> all(std::begin(xyz), std::end(xyz));
    const std::vector<double> times = sampleTimes(all, start, end, rate);
    std::vector<float> out;
    // Starting from identity, the first sample is flipped whenever its w is negative.
    Quat previous{0, 0, 0, 1};
    for (double t : times) {
        // orient is applied before the Euler rotation built from the three channels.
        Quat q = multiply(orient, eulerXYZ(xyz[0].at(t), xyz[1].at(t), xyz[2].at(t)));
        // Neighbouring samples on the same side, so that linear blending
        // takes the short way round.
        if (q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0)
            for (double& v : q)
                v = -v;
        previous = q;
        for (double v : q)
            out.push_back(float(v));
    }
    addChannel(b, anim, node, "rotation", times, out, 4, "LINEAR");
}

} // namespace vl2::inspect::gltf
