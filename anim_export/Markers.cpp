/*
 * Finds marker transforms in the scene and, for each one, a time range and the animation curves
 * keyed across it. collectMarkers walks the transforms and, for each marker, calls markerRange to
 * read the key times of the first usable translate or rotate curve. It then calls
 * buildJointMappings, which keeps the curves keyed at both ends of that range and groups them by
 * joint. Key times are compared in seconds with keyIsAt's relative tolerance. The six channels of
 * kRangeChannels decide both where a range is read and which curves may be mapped.
 */
#include "Markers.h"

#include "AnimCurves.h"

#include <attr_helpers.h>
#include <runlog/RunLog.h>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MItDag.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vl2 {

namespace {

// Order matters: markerRange takes the first channel here that has a usable curve.
const char* const kRangeChannels[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};

// An empty name is rejected before any attribute is read.
bool isMarker(const MObject& node, const MString& name) {
    if (name.length() == 0) return false;
    MString type;
    return getAttrString(node, "objectType", type, false) && type == "AnimMarker";
}

bool isMappedChannel(const std::string& channel) {
    for (const char* c : kRangeChannels)
        if (channel == c) return true;
    return false;
}

bool hasKeyAt(const MFnAnimCurve& fn, float t) {
    const unsigned int n = fn.numKeyframes();
    for (unsigned int i = 0; i < n; ++i)
        if (keyIsAt(static_cast<float>(fn.time(i).as(MTime::kSeconds)), t)) return true;
    return false;
}

}  // namespace

// The tolerance scales with t. At t = 2.0 it is 0.0002, so keys from 1.9998 to 2.0002 match, while
// at t = 0 only a key at exactly 0 matches.
bool keyIsAt(float k, float t) {
    const float tolerance = 0.0001f * t;
    const float low = t - tolerance;
    const float high = t + tolerance;
    return low <= k && k <= high;
}

MarkerRange markerRange(const MObject& marker) {
    MarkerRange r;
    for (const char* channel : kRangeChannels) {
        MObject curve = objectByName(connectedNodeName(marker, channel, true, false));
        if (curve.isNull() || !curve.hasFn(MFn::kAnimCurve)) continue;
        MFnAnimCurve fn(curve);
        const unsigned int n = fn.numKeyframes();
        if (n < 2) continue;
        float k[4] = {0, 0, 0, 0};
        // Only the first four key times are read, so later keys never change the range.
        for (unsigned int i = 0; i < n && i < 4; ++i) k[i] = static_cast<float>(fn.time(i).as(MTime::kSeconds));
        r.valid = true;
        r.start = k[0];
        // Keys at 0, 1, 3, 4 give start 0, inner 1 to 3 and end 4. Keys at 0, 1, 4 give inner 1 to
        // 4 and end 4. Two keys make the inner range equal the outer one.
        if (n == 2) {
            r.end = k[1];
            r.innerStart = k[0];
            r.innerEnd = k[1];
        } else if (n == 3) {
            r.end = k[2];
            r.innerStart = k[1];
            r.innerEnd = k[2];
        } else {
            r.end = k[3];
            r.innerStart = k[1];
            r.innerEnd = k[2];
        }
        // If no channel passes, the range stays invalid with all times zero.
        break;
    }
    return r;
}

std::vector<JointMapping> buildJointMappings(const std::vector<MObject>& curves, float start, float end) {
    std::vector<JointMapping> mappings;
    bool open = false;
    // The stored index is the curve's position in the input vector, counted over skipped curves
    // too.
    for (std::uint32_t i = 0; i < curves.size(); ++i) {
        MFnAnimCurve fn(curves[i]);
        if (fn.isStatic()) continue;
        const CurveNameParts parts = splitCurveName(nodeName(curves[i]).str());
        if (!isMappedChannel(parts.channel)) {
            logMessage(1, "Ignoring '%s:%s_%s' - unknown channel.\n", parts.nameSpace.c_str(), parts.joint.c_str(),
                       parts.channel.c_str());
            continue;
        }
        if (!hasKeyAt(fn, start) || !hasKeyAt(fn, end)) {
            logMessage(1, "Ignoring '%s:%s_%s' - no keys at %.2f and %.2f\n", parts.nameSpace.c_str(),
                       parts.joint.c_str(), parts.channel.c_str(), start, end);
            continue;
        }
        // A full mapping continues in a new one for the same joint, so no
        // curve is dropped and none overflows the game's seven slots.
        if (!open || mappings.back().joint != parts.joint || mappings.back().curves.size() >= kMaxCurvesPerMapping) {
            mappings.push_back(JointMapping{parts.joint, {}});
            open = true;
        }
        mappings.back().curves.push_back(i);
    }
    return mappings;
}

std::vector<Marker> collectMarkers(const std::vector<MObject>& curves) {
    std::vector<Marker> markers;
    MStatus status;
    MItDag it(MItDag::kDepthFirst, MFn::kTransform, &status);
    if (!status) {
        logMessage(1, "Error writing MARK chunk: could not create DAG iterator.");
        logMessage(1, "  Nothing written.\n");
        return markers;
    }
    for (; !it.isDone(); it.next()) {
        MObject node = it.item();
        const MString name = nodeName(node);
        if (!isMarker(node, name)) continue;
        Marker m;
        m.node = node;
        m.name = name.str();
        m.dagPath = it.fullPathName().str();
        m.range = markerRange(node);
        // A marker without a valid range is still returned, with no mappings.
        if (!m.range.valid) {
            logMessage(0, "**ERROR** Marker '%s' has no valid starting and ending times.\n", m.name.c_str());
        } else {
            logMessage(0, "Finding joint mappings for marker '%s' (%.2f -> %.2f)", m.name.c_str(), m.range.start,
                       m.range.end);
            m.mappings = buildJointMappings(curves, m.range.start, m.range.end);
        }
        markers.push_back(std::move(m));
    }
    return markers;
}

}  // namespace vl2
