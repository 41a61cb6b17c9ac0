// Animation files (.mad) as glTF: one node per joint the curves name, one
// glTF animation per marker (the game's clips) over the curves the marker
// maps, or one animation of every curve when the file has no marker.
#include "gltf/curves.h"
#include "gltf/gltf_convert.h"

#include <algorithm>
#include <map>

namespace vl2::inspect::gltf {

namespace {

using chunkread::Chunk;
using chunkread::Value;

// Positions 0 to 2 are translation channels and 3 to 5 are rotation channels. addClip relies on
// this split.
const char* const kChannels[6] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};

// Joint and channel of a curve named "[namespace:]Joint_channel"; the
// channel's position in kChannels, or -1.
int splitCurveName(const std::string& name, std::string& joint)
{
    // The cut is at the last underscore, so joint names may themselves contain underscores. For
    // example, "ns:Arm_L_rotateY" gives joint "Arm_L" and channel 4. A channel word not in
    // kChannels returns -1, but the joint is still set.
    const std::size_t cut = name.rfind('_');
    if (cut == std::string::npos)
        return -1;
    const std::string channel = name.substr(cut + 1);
    joint = name.substr(0, cut);
    const std::size_t colon = joint.rfind(':');
    if (colon != std::string::npos)
        joint = joint.substr(colon + 1);
    for (int i = 0; i < 6; ++i)
        if (channel == kChannels[i])
            return i;
    return -1;
}

struct JointCurves {
    // A null entry means the joint has no curve for that channel.
    const Curve* channel[6] = {};
};

// For each joint, adds a translation channel if any of its three translation curves exists, and a
// rotation channel if any rotation curve does. Missing components are passed as null curves.
// nodes.at requires every joint to have a node; both callers filter joints by the same rules used
// to create nodes.
void addClip(Builder& b, const std::string& name, const std::map<std::string, JointCurves>& joints,
             const std::map<std::string, int>& nodes, double start, double end, double rate)
{
    tinygltf::Animation anim;
    anim.name = name;
    for (const auto& [joint, curves] : joints) {
        const int node = nodes.at(joint);
        Channel t[3], r[3];
        bool moves = false, turns = false;
        for (int k = 0; k < 3; ++k) {
            t[k].curve = curves.channel[k];
            r[k].curve = curves.channel[3 + k];
            moves = moves || t[k].curve;
            turns = turns || r[k].curve;
        }
        if (moves)
            addTranslation(b, anim, node, t, start, end, rate);
        if (turns)
            addRotation(b, anim, node, r, Quat{0, 0, 0, 1}, start, end, rate);
    }
    // A clip whose joints produced no channels adds no animation.
    if (!anim.channels.empty())
        b.model().animations.push_back(std::move(anim));
}

} // namespace

bool writeAnimationGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::string& error)
{
    const Chunk* mad = file.find("MAD ");
    const Chunk* info = file.find("MAD /INFO");
    if (mad == nullptr || info == nullptr || !info->decoded) {
        error = "not an animation file";
        return false;
    }
    // The rate is at least 1, so an fps of 0 or below in INFO still gives a usable rate.
    const double fps = std::max<double>(1.0, double(info->field("fps")->asInt()));
    std::vector<Curve> curves;
    if (const Chunk* curv = mad->child("CURV"))
        for (const Value& record : curv->field("curves")->items())
            curves.push_back(Curve::fromRecord(record));

    Builder b;
    std::map<std::string, int> nodes;
    std::vector<std::string> jointOf(curves.size());
    std::vector<int> channelOf(curves.size(), -1);
    // At most one node per joint. It is created only for curves with a known channel and at least
    // one key, with parent -1.
    for (std::size_t i = 0; i < curves.size(); ++i) {
        channelOf[i] = splitCurveName(curves[i].name, jointOf[i]);
        if (channelOf[i] >= 0 && !curves[i].keys.empty() && !nodes.count(jointOf[i]))
            nodes[jointOf[i]] = b.addNode(jointOf[i], -1);
    }

    // Every curve of each joint: channels a marker leaves unmapped (static
    // curves are never mapped) still hold the joint's value.
    std::map<std::string, JointCurves> everything;
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (channelOf[i] >= 0 && !curves[i].keys.empty())
            everything[jointOf[i]].channel[channelOf[i]] = &curves[i];

    const Chunk* mark = mad->child("MARK");
    if (mark != nullptr) {
        for (const Value& m : mark->field("markers")->items()) {
            std::map<std::string, JointCurves> joints;
            for (const Value& map : m.field("mappings")->items())
                for (const Value& index : map.field("curves")->items()) {
                    // The index is still bounded here, so an out-of-range value cannot reach
                    // curves.
                    const std::size_t i = std::size_t(index.asInt()); // checked by the decoder
                    if (i < curves.size() && channelOf[i] >= 0 && nodes.count(jointOf[i]))
                        joints[jointOf[i]].channel[channelOf[i]] = &curves[i];
                }
            // An animated group (translation or rotation) takes its other
            // components from the joint's remaining curves.
            for (auto& [joint, mapped] : joints)
                for (int group = 0; group < 6; group += 3) {
                    // This points at the three channels of one group inside mapped. For example, a
                    // marker mapping only rotateY gets rotateX and rotateZ filled from everything,
                    // while its translations stay null.
                    const Curve** c = mapped.channel + group;
                    if (c[0] || c[1] || c[2])
                        for (int k = 0; k < 3; ++k)
                            if (!c[k])
                                c[k] = everything[joint].channel[group + k];
                }
            const double start = m.field("start")->asDouble(), end = m.field("end")->asDouble();
            // A marker with no usable joint or no positive duration is skipped. An unnamed marker
            // gets the name "clip".
            if (!joints.empty() && end > start)
                addClip(b, m.field("name") ? m.field("name")->asString() : "clip", joints, nodes, start, end, fps);
        }
    } else {
        // Without markers, a single clip runs from the earliest first key to the latest last key
        // over every usable curve.
        std::map<std::string, JointCurves> joints;
        double start = 0, end = 0;
        bool any = false;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (channelOf[i] < 0 || curves[i].keys.empty())
                continue;
            joints[jointOf[i]].channel[channelOf[i]] = &curves[i];
            start = any ? std::min(start, curves[i].keys.front().time) : curves[i].keys.front().time;
            end = any ? std::max(end, curves[i].keys.back().time) : curves[i].keys.back().time;
            any = true;
        }
        if (any && end > start)
            addClip(b, "all curves", joints, nodes, start, end, fps);
    }
    tinygltf::Value::Object extras;
    extras["source"] = tinygltf::Value(std::string("animation"));
    extras["fps"] = tinygltf::Value(fps);
    // The extras go on scene 0, so the builder's model must already hold at least one scene.
    b.model().scenes[0].extras = tinygltf::Value(std::move(extras));
    // This is checked after the clips are built. It fails when no curve had both a known channel
    // and keys, and then nothing is written.
    if (b.model().nodes.empty()) {
        error = "the animation file animates no joint";
        return false;
    }
    return b.writeGlb(outPath, error);
}

} // namespace vl2::inspect::gltf
