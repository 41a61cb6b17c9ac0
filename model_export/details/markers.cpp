/*
 * Finds every locator shape whose name starts with "marker" in any letter case and writes one MRKR
 * form per shape: a HEAD chunk with the transform's name, its joint parent's name, a time span
 * from the curves on its translate and rotate channels and its rest placement, then a KEYF form of
 * ANIM chunks, one per curve. writeEffectMarkers collects all shapes before writing anything, so a
 * node it cannot handle stops the section with no chunk open. writeMarker drops curves with a
 * non-finite key and leaves out a marker whose placement is not finite.
 */
#include "markers.h"

#include "attr_helpers.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnAnimCurve.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MItDag.h>
#include <maya/MTime.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vl2 {

// Prefix test only: "Marker01" and "MARKER" pass, "Mark" fails at its '\0' before six characters
// are read, and nothing past the sixth character is looked at. The word is lower case, so only the
// name side needs tolower.
bool isMarkerName(const char* name) {
    static const char word[] = "marker";
    for (int i = 0; i < 6; ++i)
        if (name[i] == '\0' || std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
    return true;
}

namespace {

// Key time in seconds whatever the scene's time unit, so ANIM times and the HEAD span share one
// unit.
double seconds(const MFnAnimCurve& curve, unsigned index) { return curve.time(index).as(MTime::kSeconds); }

// ANIM chunk, version 1: curve name, key count, then per key its time and value as doubles and its
// in- and out-tangent x, y as floats, and last the pre- and post-infinity types as int32. Callers
// run nonFiniteKey first, so no key written here holds a non-finite number.
void writeAnimCurve(ChunkWriter& out, const MObject& node) {
    MFnAnimCurve curve(node);
    out.beginNrml(fourCC("ANIM"), 1);
    const std::string name = nodeName(node).str();
    std::printf("writing curve %s\n", name.c_str());
    out.writeString(name);
    const unsigned count = curve.numKeyframes();
    out.writeInt32(std::int32_t(count));
    for (unsigned k = 0; k < count; ++k) {
        out.writeDouble(seconds(curve, k));
        out.writeDouble(curve.value(k));
        float x = 0, y = 0;
        curve.getTangent(k, x, y, true);
        out.writeFloat(x);
        out.writeFloat(y);
        // Cleared so an out-tangent that getTangent does not fill is written as zeros rather than
        // as the in-tangent's values.
        x = y = 0;
        curve.getTangent(k, x, y, false);
        out.writeFloat(x);
        out.writeFloat(y);
    }
    out.writeInt32(std::int32_t(curve.preInfinityType()));
    out.writeInt32(std::int32_t(curve.postInfinityType()));
    out.endChunk();
}

// Which part of some key is not a finite number ("time", "value",
// "tangent"), or null when every key is finite.
const char* nonFiniteKey(MFnAnimCurve& curve) {
    for (unsigned k = 0; k < curve.numKeyframes(); ++k) {
        if (!std::isfinite(seconds(curve, k))) return "time";
        if (!std::isfinite(curve.value(k))) return "value";
        for (bool in : {true, false}) {
            float x = 0, y = 0;
            curve.getTangent(k, x, y, in);
            if (!std::isfinite(x) || !std::isfinite(y)) return "tangent";
        }
    }
    return nullptr;
}

// Only the first parent counts for a node with several; a node under the world, or with none,
// yields a null object, which writeMarker reads as "no parent".
MObject parentOf(const MObject& node) {
    MFnDagNode fn(node);
    if (fn.parentCount() == 0) return MObject();
    MObject parent = fn.parent(0);
    if (parent.isNull() || parent.hasFn(MFn::kWorld)) return MObject();
    return parent;
}

void writeMarker(ChunkWriter& out, const MObject& shape) {
    const MObject transform = parentOf(shape);
    if (transform.isNull()) return;  // a shape always hangs under a transform
    const std::string name = nodeName(transform).str();
    std::string parentName;
    const MObject parent = parentOf(transform);
    if (!parent.isNull()) {
        // Only a joint parent is named in HEAD; any other parent leaves parentName empty with a
        // level-2 message, and a top-level transform leaves it empty silently.
        if (parent.apiType() == MFn::kJoint) parentName = nodeName(parent).str();
        else logMessage(2, "Marker %s is not parented to a joint\n", name.c_str());
    }
    std::printf("  Marker '%s' parented to '%s'\n", name.c_str(), parentName.c_str());

    // Start and end begin at the float extremes so the first keyed curve replaces both; then start
    // keeps the smallest first-key time and end the largest second-key time. Curves keyed at 0,
    // 10, 30 and at 5, 20 give start 0 and end 20.
    float start = 3.4028235e38f, end = -3.4028235e38f;
    bool timed = false;
    std::vector<MObject> curves;
    static const char* const channels[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};
    for (const char* channel : channels) {
        const MString source = connectedNodeName(transform, channel, true, false);
        if (source.length() == 0) continue;
        const MObject node = objectByName(source);
        if (node.isNull() || !node.hasFn(MFn::kAnimCurve)) continue;
        MFnAnimCurve curve(node);
        if (const char* what = nonFiniteKey(curve)) {
            logMessage(2, "Marker %s: a key %s of curve %s on %s is not a finite number; the curve is left out\n",
                       name.c_str(), what, nodeName(node).asChar(), channel);
            continue;
        }
        const unsigned keys = curve.numKeyframes();
        if (keys > 0) {
            // A curve with a single key has no key 1: its only key ends it.
            const double first = seconds(curve, 0);
            const double second = seconds(curve, keys > 1 ? 1 : 0);
            std::printf("Found curve from %g to %g\n", first, second);
            if (!(start < float(first))) start = float(first);
            if (!(end > float(second))) end = float(second);
            timed = true;
        }
        // A curve without keys still goes into KEYF, though it sets no time.
        curves.push_back(node);
    }
    // With no keyed curve the span is 0 to 0 rather than the float extremes.
    if (!timed) start = end = 0.0f;
    std::printf("  startKeyframe %g, endKeyframe %g\n", double(start), double(end));

    // Attributes that cannot be read stay 0; the rotation comes from MFnTransform in radians.
    double t[3] = {0.0, 0.0, 0.0};
    getAttrDouble(transform, "tx", t[0], false);
    getAttrDouble(transform, "ty", t[1], false);
    getAttrDouble(transform, "tz", t[2], false);
    double r[3] = {0.0, 0.0, 0.0};
    MTransformationMatrix::RotationOrder order = MTransformationMatrix::kXYZ;
    MFnTransform(transform).getRotation(r, order);
    std::printf("  translation (%g %g %g)\n", t[0], t[1], t[2]);
    std::printf("  rotation    (%g %g %g)\n", r[0], r[1], r[2]);
    static const char* const kPlacement[6] = {"translateX", "translateY", "translateZ",
                                              "rotateX",    "rotateY",    "rotateZ"};
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(i < 3 ? t[i] : r[i - 3])) {
            // The game would place its effect nowhere: no marker beats a wrong one.
            logMessage(2, "Marker %s: %s is not a finite number; the marker is left out\n", name.c_str(),
                       kPlacement[i]);
            std::fflush(stdout);
            return;
        }

    // Layout: the MRKR form holds HEAD (version 1: name, parent name, start and end floats, three
    // translation and three rotation doubles) and then the KEYF form; each endChunk closes the
    // innermost open chunk.
    out.beginForm(fourCC("MRKR"));
    out.beginNrml(fourCC("HEAD"), 1);
    out.writeString(name);
    out.writeString(parentName);
    out.writeFloat(start);
    out.writeFloat(end);
    for (double v : t) out.writeDouble(v);
    for (double v : r) out.writeDouble(v);
    out.endChunk();  // HEAD

    out.beginForm(fourCC("KEYF"));
    for (const MObject& curve : curves) writeAnimCurve(out, curve);
    out.endChunk();  // KEYF
    out.endChunk();  // MRKR
    std::fflush(stdout);
    logMessage(0, "  writing EffectMarker '%s'\n", name.c_str());
}

}  // namespace

void writeEffectMarkers(ChunkWriter& out) {
    std::printf(" --- Defining Effect Markers --- \n");
    MStatus st;
    MItDag it(MItDag::kDepthFirst, MFn::kLocator, &st);
    std::vector<MObject> markers;
    // A failed iterator leaves the list empty, so only the "No Markers detected" branch follows.
    if (!st) {
        std::printf("Error writing MRKR chunk: could not create DAG iterator.  Nothing written.\n");
    } else {
        for (int index = 0; !it.isDone(); it.next(), ++index) {
            const MObject item = it.item();
            // Plug-in locators carry their own data: the section is left out
            // rather than written with a guess.
            if (item.apiType() != MFn::kLocator) {
                std::printf("Error defining Markers : could not process node %d.  Nothing written.\n", index);
                std::fflush(stdout);
                return;
            }
            const std::string name = nodeName(item).str();
            std::printf("found marker '%s'\n", name.c_str());
            // The name test uses the locator shape's name, while the MRKR carries its transform's
            // name.
            if (isMarkerName(name.c_str())) markers.push_back(item);
        }
    }
    if (markers.empty()) {
        std::printf("No Markers detected\n");
        std::fflush(stdout);
        return;
    }
    for (const MObject& shape : markers) writeMarker(out, shape);
    std::fflush(stdout);
}

}  // namespace vl2
