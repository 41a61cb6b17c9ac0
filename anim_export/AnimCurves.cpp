/*
 * Collects every animation-curve node in the scene and writes each as a chunk record: its name
 * (inline or as a string-table offset), the key count, then input, value and in and out tangents
 * for each key, and finally the pre- and post-infinity types. listAnimCurves supplies the list to
 * both writeCurveChunk and countAnimCurves. writeCurveRecord carries a running string-table offset
 * from one call to the next, so each curve's name offset follows the one before it. The file also
 * maps time units to frame rates, splits curve names into their parts and reports numbers the
 * writer replaced with 0.
 */
#include "AnimCurves.h"

#include <attr_helpers.h>
#include <runlog/RunLog.h>

#include <maya/MFn.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MStatus.h>

namespace vl2 {

// Each named unit maps to a fixed rate, for example kFilm gives 24 and kNTSCField gives 60; every
// other unit, including the clock units other than milliseconds, falls to 1.
std::uint32_t framesPerSecond(MTime::Unit unit) {
    switch (unit) {
        case MTime::kMilliseconds: return 1000;
        case MTime::kGames: return 15;
        case MTime::kFilm: return 24;
        case MTime::kPALFrame: return 25;
        case MTime::kNTSCFrame: return 30;
        case MTime::kShowScan: return 48;
        case MTime::kPALField: return 50;
        case MTime::kNTSCField: return 60;
        default: return 1;
    }
}

std::uint32_t framesPerSecond() { return framesPerSecond(MTime::uiUnit()); }

bool listAnimCurves(std::vector<MObject>& curves) {
    curves.clear();
    MStatus status;
    MItDependencyNodes it(MFn::kAnimCurve, &status);
    if (!status) {
        logMessage(1, "Error writing ANIM chunk: could not create DAG iterator.\n");
        logMessage(1, "Nothing written.\n");
        return false;
    }
    for (; !it.isDone(); it.next()) {
        MObject node = it.item();
        // Any node here that is not a curve empties the whole list and fails the listing, so
        // callers never get a partial list.
        if (!node.hasFn(MFn::kAnimCurve)) {
            logMessage(1, "Error writing ANIM chunk: %s is not an AnimCurve.\n", nodeName(node).asChar());
            logMessage(1, "Nothing written.\n");
            curves.clear();
            return false;
        }
        curves.push_back(node);
    }
    return true;
}

std::uint32_t countAnimCurves() {
    std::vector<MObject> curves;
    // The result of the listing is ignored: on failure the list has been emptied, so the count
    // comes out 0.
    listAnimCurves(curves);
    return static_cast<std::uint32_t>(curves.size());
}

namespace {


// Key input in seconds; curves driven by something other than time (set
// driven keys) keep their input value, which is what the key is placed at.
double keyInput(const MFnAnimCurve& fn, unsigned int i) {
    // A unitless-input curve returns its raw input value, while a time-input curve is converted to
    // seconds, so an input at frame 24 in film units is written as 1.0.
    if (fn.isUnitlessInput()) return fn.unitlessInput(i);
    return fn.time(i).as(MTime::kSeconds);
}

}  // namespace

std::int64_t writeCurveRecord(ChunkWriter& writer, const MObject& curve, std::int64_t nameOffset) {
    MFnAnimCurve fn(curve);
    const MString name = nodeName(curve);
    // Example: with nameOffset 10 and the name "pCube1_tx" (9 characters), 10 is written and 20 is
    // returned, which is where the next name in the string table begins.
    if (nameOffset < 0) {
        writer.writeString(name.asChar());
    } else {
        writer.writeUInt32(static_cast<std::uint32_t>(nameOffset));
        nameOffset += static_cast<std::int64_t>(name.length()) + 1;
    }
    logMessage(0, "Node '%s' -> '%s': ", name.asChar(), connectedNodeName(curve, "output", false, true).asChar());
    // numKeyframes gives both the count that is written and the loop bound, so the reader sees
    // exactly that many key entries of two doubles and four floats each.
    const unsigned int keys = fn.numKeyframes();
    logMessage(0, "%d keys/%d keyframes.\n", static_cast<int>(fn.numKeys()), static_cast<int>(keys));
    writer.writeUInt32(keys);
    for (unsigned int i = 0; i < keys; ++i) {
        writer.writeDouble(keyInput(fn, i));
        writer.writeDouble(fn.value(i));
        float x = 0.0f, y = 0.0f;
        // The in-tangent is read first (true) and the out-tangent second (false). x and y are
        // zeroed between the two calls so that each pair starts from 0.
        fn.getTangent(i, x, y, true);
        writer.writeFloat(x);
        writer.writeFloat(y);
        x = y = 0.0f;
        fn.getTangent(i, x, y, false);
        writer.writeFloat(x);
        writer.writeFloat(y);
    }
    writer.writeUInt32(static_cast<std::uint32_t>(fn.preInfinityType()));
    writer.writeUInt32(static_cast<std::uint32_t>(fn.postInfinityType()));
    return nameOffset;
}

std::int64_t writeCurveChunk(ChunkWriter& writer, std::uint32_t id, std::int64_t nameOffset) {
    logMessage(0, "--- %c%c%c%c chunk ---\n", static_cast<char>(id >> 24), static_cast<char>(id >> 16),
               static_cast<char>(id >> 8), static_cast<char>(id));
    std::vector<MObject> curves;
    listAnimCurves(curves);
    if (curves.empty()) {
        logMessage(0, "No AnimCurves defined.\n");
        return nameOffset;
    }
    writer.beginPlainChunk(id);
    logMessage(0, "%d curve%s found.\n", static_cast<int>(curves.size()), curves.size() == 1 ? "" : "s");
    // Only ANIM is preceded by its curve count; the CURV records are written straight away, and
    // the animation file gives that count in its INFO chunk.
    if (id == fourCC("ANIM")) writer.writeUInt32(static_cast<std::uint32_t>(curves.size()));
    for (const MObject& curve : curves) nameOffset = writeCurveRecord(writer, curve, nameOffset);
    writer.endChunk();
    return nameOffset;
}

CurveNameParts splitCurveName(const std::string& fullName) {
    // Names are cut to 255 characters before they are split. A name with no underscore, such as
    // "time1", becomes a channel equal to the whole name, with an empty namespace and an empty
    // joint.
    const std::string name = fullName.substr(0, 255);
    CurveNameParts parts;
    const std::size_t us = name.rfind('_');
    std::string node;
    if (us == std::string::npos) {
        parts.channel = name;
    } else {
        parts.channel = name.substr(us + 1);
        node = name.substr(0, us);
    }
    const std::size_t colon = node.rfind(':');
    if (colon == std::string::npos) {
        parts.nameSpace = node;
        parts.joint = node;
    } else {
        parts.nameSpace = node.substr(0, colon);
        parts.joint = node.substr(colon + 1);
    }
    return parts;
}

// Nothing is logged when the writer replaced no values.
void reportNonFinite(const ChunkWriter& writer) {
    if (writer.nonFiniteCount() > 0)
        logMessage(2, "%zu number(s) that are not finite (NaN or infinity) were written as 0: a curve, path or "
                      "attribute holds such a value\n",
                   writer.nonFiniteCount());
}

}  // namespace vl2
