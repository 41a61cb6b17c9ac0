// Cinematic files (.nis) as glTF: leaders, followers and cameras as nodes
// (followers under their leaders, cameras on their transforms), moved by the
// curves that drive their channels and by their motion paths, with the
// cameras' optics as glTF perspective cameras.
#include "gltf/curves.h"
#include "gltf/gltf_convert.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <map>

namespace vl2::inspect::gltf {

namespace {

using chunkread::Chunk;
using chunkread::Value;

std::string shortName(const std::string& path)
{
    const std::size_t bar = path.rfind('|');
    return bar == std::string::npos ? path : path.substr(bar + 1);
}

// A NURBS curve in world space, in the host's knot convention (the first and
// last knots of the textbook vector left out).
struct Nurbs {
    int degree = 0;
    std::vector<std::array<double, 4>> cvs;
    std::vector<double> knots; // full vector: host knots with both ends repeated once more

    bool usable() const
    {
        return degree >= 1 && cvs.size() > std::size_t(degree) && knots.size() == cvs.size() + std::size_t(degree) + 1;
    }
    double first() const { return knots[std::size_t(degree)]; }
    double last() const { return knots[cvs.size()]; }

    // de Boor's algorithm on homogeneous points.
    std::array<double, 3> at(double u) const
    {
        u = std::min(std::max(u, first()), last());
        std::size_t span = std::size_t(degree);
        while (span + 1 < cvs.size() && knots[span + 1] <= u)
            ++span;
        std::vector<std::array<double, 4>> d;
        for (int j = 0; j <= degree; ++j) {
            const auto& p = cvs[span - std::size_t(degree) + std::size_t(j)];
            d.push_back({p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]});
        }
        for (int r = 1; r <= degree; ++r)
            for (int j = degree; j >= r; --j) {
                const std::size_t i = span - std::size_t(degree) + std::size_t(j);
                const double den = knots[i + std::size_t(degree) + 1 - std::size_t(r)] - knots[i];
                const double a = den > 0 ? (u - knots[i]) / den : 0;
                for (int k = 0; k < 4; ++k)
                    d[std::size_t(j)][std::size_t(k)] =
                        (1 - a) * d[std::size_t(j) - 1][std::size_t(k)] + a * d[std::size_t(j)][std::size_t(k)];
            }
        const auto& p = d[std::size_t(degree)];
        const double w = p[3] != 0 ? p[3] : 1;
        return {p[0] / w, p[1] / w, p[2] / w};
    }
};

Nurbs nurbsFrom(const Value& record)
{
    Nurbs n;
    n.degree = int(record.field("degree")->asInt());
    for (const Value& cv : record.field("cvs")->items())
        n.cvs.push_back({cv[0].asDouble(), cv[1].asDouble(), cv[2].asDouble(), cv[3].asDouble()});
    const Value& knots = *record.field("knots");
    if (knots.size() > 0) {
        n.knots.push_back(knots[0].asDouble());
        for (const Value& k : knots.items())
            n.knots.push_back(k.asDouble());
        n.knots.push_back(knots[knots.size() - 1].asDouble());
    }
    for (std::size_t i = 1; i < n.knots.size(); ++i)
        if (!(n.knots[i] >= n.knots[i - 1]))
            n.knots.clear(); // not a knot vector: the path is not drawn
    return n;
}

class CinematicWriter {
public:
    explicit CinematicWriter(const Chunk& nis) : nis_(nis) {}

    bool run(const std::string& path, std::string& error)
    {
        const Chunk* info = nis_.child("INFO");
        if (info == nullptr || !info->decoded) {
            error = "the cinematic file has no INFO chunk";
            return false;
        }
        fps_ = std::max<double>(1.0, double(info->field("fps")->asInt()));
        start_ = double(info->field("startFrame")->asInt()) / fps_;
        end_ = double(info->field("endFrame")->asInt()) / fps_;
        if (const Chunk* anim = nis_.child("ANIM"))
            for (const Value& r : anim->field("curves")->items()) {
                Curve c = Curve::fromRecord(r);
                curves_[c.name] = std::move(c);
            }
        if (const Chunk* nurb = nis_.child("NURB"))
            for (const Value& r : nurb->field("curves")->items())
                nurbs_[r.field("name")->asString()] = nurbsFrom(r);
        if (const Chunk* p = nis_.child("PATH"))
            for (const Value& r : p->field("paths")->items())
                paths_[r.field("name")->asString()] = &r;
        anim_.name = "cinematic";
        actors("LEAD", "leaders", true);
        actors("FOLW", "followers", false);
        cameras();
        pathLines();
        if (!anim_.channels.empty())
            b_.model().animations.push_back(std::move(anim_));
        tinygltf::Value::Object extras;
        extras["source"] = tinygltf::Value(std::string("cinematic"));
        extras["fps"] = tinygltf::Value(fps_);
        extras["start"] = tinygltf::Value(start_);
        extras["end"] = tinygltf::Value(end_);
        b_.model().scenes[0].extras = tinygltf::Value(std::move(extras));
        if (b_.model().nodes.empty()) {
            error = "the cinematic file has no leader, follower, camera or path";
            return false;
        }
        return b_.writeGlb(path, error);
    }

private:
    Channel channel(const Value& drivers, std::size_t k, double constant) const
    {
        Channel c;
        c.constant = constant;
        auto it = curves_.find(drivers[k].asString());
        if (it != curves_.end() && !it->second.keys.empty())
            c.curve = &it->second;
        return c;
    }

    void actors(const char* id, const char* list, bool leaders)
    {
        const Chunk* chunk = nis_.child(id);
        if (chunk == nullptr)
            return;
        for (const Value& r : chunk->field(list)->items()) {
            const std::string name = r.field("name")->asString();
            int parent = -1;
            if (!leaders) {
                auto it = nodes_.find(r.field("leader")->asString());
                parent = it != nodes_.end() ? it->second : -1;
            }
            const int node = b_.addNode(shortName(name), parent);
            nodes_[name] = node;
            Value extras = r;
            extras.add("kind", Value::string(leaders ? "AnimLeader" : "AnimFollower"));
            const Value& t = *r.field("translation");
            const Value& rot = *r.field("rotation");
            // Leaders store their world position; a follower under a leader
            // its own translate values, which is what its node holds.
            tinygltf::Node& n = b_.model().nodes[std::size_t(node)];
            n.translation = {t[0].asDouble(), t[1].asDouble(), t[2].asDouble()};
            const Quat q = eulerXYZ(rot[0].asDouble(), rot[1].asDouble(), rot[2].asDouble());
            n.rotation = {q[0], q[1], q[2], q[3]};
            n.extras = extrasValue(extras);
            const Value& drivers = *r.field("drivers");
            Channel tc[3], rc[3];
            bool moves = false, turns = false;
            for (std::size_t k = 0; k < 3; ++k) {
                tc[k] = channel(drivers, k, t[k].asDouble());
                rc[k] = channel(drivers, 3 + k, rot[k].asDouble());
                moves = moves || tc[k].curve;
                turns = turns || rc[k].curve;
            }
            const Value* motion = r.field("motionPath");
            if (motion != nullptr && alongPath(node, motion->asString())) {
                moves = false;
                turns = turns && !followsPath(motion->asString());
            }
            if (moves && end_ > start_)
                addTranslation(b_, anim_, node, tc, start_, end_, fps_);
            if (turns && end_ > start_)
                addRotation(b_, anim_, node, rc, Quat{0, 0, 0, 1}, start_, end_, fps_);
        }
    }

    // Parameter on the path curve for the path's u value: the curve's own
    // parameter, or with fraction mode the share of its arc length.
    double parameter(const Value& path, const Nurbs& curve, double u) const
    {
        if (path.field("parametricLength")->asInt() != 0)
            return u;
        const Value& spans = *path.field("spanLengths");
        double total = 0;
        for (const Value& s : spans.items())
            total += std::max(0.0, s.asDouble());
        if (total <= 0)
            return curve.first() + std::min(std::max(u, 0.0), 1.0) * (curve.last() - curve.first());
        double want = std::min(std::max(u, 0.0), 1.0) * total;
        std::vector<double> cuts; // the knot intervals the lengths belong to
        for (std::size_t i = std::size_t(curve.degree); i < curve.cvs.size(); ++i)
            if (curve.knots[i + 1] > curve.knots[i])
                cuts.push_back(double(i));
        for (std::size_t s = 0; s < spans.size() && s < cuts.size(); ++s) {
            const double len = std::max(0.0, spans[s].asDouble());
            const std::size_t i = std::size_t(cuts[s]);
            if (want <= len || s + 1 == spans.size() || s + 1 == cuts.size())
                return curve.knots[i] + (len > 0 ? std::min(want / len, 1.0) : 0) * (curve.knots[i + 1] - curve.knots[i]);
            want -= len;
        }
        return curve.last();
    }

    bool followsPath(const std::string& pathName) const
    {
        auto p = paths_.find(pathName);
        return p != paths_.end() && p->second->field("follow")->asInt() != 0;
    }

    // Moves the node along its motion path; false when the path cannot be
    // followed (no such path, curve or u-value curve).
    bool alongPath(int node, const std::string& pathName)
    {
        auto p = paths_.find(pathName);
        if (pathName.empty() || p == paths_.end())
            return false;
        const Value& path = *p->second;
        auto c = nurbs_.find(path.field("curve")->asString());
        if (c == nurbs_.end() || !c->second.usable())
            return false;
        const Nurbs& curve = c->second;
        Channel u;
        auto driver = curves_.find(path.field("uValueDriver")->asString());
        if (driver == curves_.end() || driver->second.keys.empty())
            return false;
        u.curve = &driver->second;
        const double start = start_, end = end_;
        if (!(end > start))
            return false;
        const std::vector<double> times = sampleTimes({u}, start, end, fps_);
        std::vector<float> out;
        for (double t : times) {
            const auto at = curve.at(parameter(path, curve, u.at(t)));
            out.insert(out.end(), {float(at[0]), float(at[1]), float(at[2])});
        }
        addChannel(b_, anim_, node, "translation", times, out, 3, "LINEAR");
        if (path.field("follow")->asInt() != 0) {
            // Turned to face along the path: the front axis on the curve's
            // direction, the up axis as near the world's up as that allows.
            std::vector<float> turns;
            Quat previous{0, 0, 0, 1};
            for (double t : times) {
                const double u0 = parameter(path, curve, u.at(t));
                const double h = (curve.last() - curve.first()) * 1e-4;
                const auto a = curve.at(std::max(curve.first(), u0 - h));
                const auto b = curve.at(std::min(curve.last(), u0 + h));
                Quat q = facing({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, int(path.field("followAxis")->asInt()),
                                int(path.field("upAxis")->asInt()), previous);
                if (q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0)
                    for (double& c : q)
                        c = -c;
                previous = q;
                turns.insert(turns.end(), {float(q[0]), float(q[1]), float(q[2]), float(q[3])});
            }
            addChannel(b_, anim_, node, "rotation", times, turns, 4, "LINEAR");
        }
        return true;
    }

    // The rotation taking local axis `front` onto direction d and local axis
    // `up` toward the world's y; `fallback` when d has no length or is
    // straight up.
    static Quat facing(std::array<double, 3> d, int front, int up, const Quat& fallback)
    {
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (front < 0 || front > 2 || up < 0 || up > 2 || front == up || !(len > 1e-12))
            return fallback;
        for (double& c : d)
            c /= len;
        std::array<double, 3> u{-d[1] * d[0], 1 - d[1] * d[1], -d[1] * d[2]}; // y less its part along d
        const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        if (!(ul > 1e-9))
            return fallback;
        for (double& c : u)
            c /= ul;
        const int other = 3 - front - up;
        // The third axis completes a right-handed frame.
        const bool cyclic = (up - front + 3) % 3 == 1;
        const std::array<double, 3> x = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
        std::array<std::array<double, 3>, 3> axis; // images of the local x, y, z
        axis[std::size_t(front)] = d;
        axis[std::size_t(up)] = u;
        axis[std::size_t(other)] = cyclic ? x : std::array<double, 3>{-x[0], -x[1], -x[2]};
        // Matrix with those columns to a quaternion.
        const double m00 = axis[0][0], m11 = axis[1][1], m22 = axis[2][2];
        const double trace = m00 + m11 + m22;
        Quat q;
        if (trace > 0) {
            const double r = std::sqrt(1 + trace) * 2;
            q = {(axis[1][2] - axis[2][1]) / r, (axis[2][0] - axis[0][2]) / r, (axis[0][1] - axis[1][0]) / r, r / 4};
        } else if (m00 > m11 && m00 > m22) {
            const double r = std::sqrt(1 + m00 - m11 - m22) * 2;
            q = {r / 4, (axis[1][0] + axis[0][1]) / r, (axis[2][0] + axis[0][2]) / r, (axis[1][2] - axis[2][1]) / r};
        } else if (m11 > m22) {
            const double r = std::sqrt(1 + m11 - m00 - m22) * 2;
            q = {(axis[1][0] + axis[0][1]) / r, r / 4, (axis[2][1] + axis[1][2]) / r, (axis[2][0] - axis[0][2]) / r};
        } else {
            const double r = std::sqrt(1 + m22 - m00 - m11) * 2;
            q = {(axis[2][0] + axis[0][2]) / r, (axis[2][1] + axis[1][2]) / r, r / 4, (axis[0][1] - axis[1][0]) / r};
        }
        return q;
    }

    void cameras()
    {
        const Chunk* chunk = nis_.child("CMRA");
        if (chunk == nullptr)
            return;
        for (const Value& r : chunk->field("cameras")->items()) {
            const std::string transform = r.field("transform")->asString();
            auto it = nodes_.find(transform);
            int node = it != nodes_.end() ? it->second : -1;
            if (node < 0) {
                node = b_.addNode(shortName(transform), -1);
                nodes_[transform] = node;
            }
            // The camera itself is a child node, so that the actor's extras
            // stay on the actor.
            const int cam = b_.addNode(r.field("shape")->asString(), node);
            const double f = r.field("focalLength")->asDouble();
            const double h = r.field("horizontalSize")->asDouble();
            const double v = r.field("verticalSize")->asDouble();
            double zn = r.field("near")->asDouble(), zf = r.field("far")->asDouble();
            tinygltf::Camera camera;
            camera.name = r.field("shape")->asString();
            camera.type = "perspective";
            camera.perspective.yfov = f > 0 && v > 0 ? 2 * std::atan(v / (2 * f)) : 0.8;
            camera.perspective.aspectRatio = h > 0 && v > 0 ? h / v : 1.5;
            camera.perspective.znear = zn > 0 ? zn : 0.1;
            camera.perspective.zfar = zf > camera.perspective.znear ? zf : camera.perspective.znear * 1000;
            b_.model().cameras.push_back(camera);
            tinygltf::Node& n = b_.model().nodes[std::size_t(cam)];
            n.camera = int(b_.model().cameras.size()) - 1;
            Value extras = r;
            extras.add("kind", Value::string("Camera"));
            n.extras = extrasValue(extras);
        }
    }

    // The path curves themselves, so that a viewer shows where actors fly.
    void pathLines()
    {
        for (const auto& [name, curve] : nurbs_) {
            if (!curve.usable())
                continue;
            std::vector<float> points;
            const int n = 64 * int(curve.cvs.size());
            for (int i = 0; i <= n && i <= 4096; ++i) {
                const auto p = curve.at(curve.first() + (curve.last() - curve.first()) * i / std::min(n, 4096));
                points.insert(points.end(), {float(p[0]), float(p[1]), float(p[2])});
            }
            tinygltf::Primitive prim;
            prim.attributes["POSITION"] = b_.addFloats(points, 3, true, TINYGLTF_TARGET_ARRAY_BUFFER);
            prim.mode = TINYGLTF_MODE_LINE_STRIP;
            tinygltf::Mesh mesh;
            mesh.name = shortName(name);
            mesh.primitives.push_back(prim);
            b_.model().meshes.push_back(mesh);
            const int node = b_.addNode(shortName(name), -1);
            b_.model().nodes[std::size_t(node)].mesh = int(b_.model().meshes.size()) - 1;
        }
    }

    const Chunk& nis_;
    Builder b_;
    tinygltf::Animation anim_;
    double fps_ = 24, start_ = 0, end_ = 0;
    std::map<std::string, Curve> curves_;
    std::map<std::string, Nurbs> nurbs_;
    std::map<std::string, const Value*> paths_;
    std::map<std::string, int> nodes_;
};

} // namespace

bool writeCinematicGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error)
{
    const Chunk* nis = file.find("NIS ");
    if (nis == nullptr) {
        error = "not a cinematic file";
        return false;
    }
    return CinematicWriter(*nis).run(outPath, error);
}

} // namespace vl2::inspect::gltf
