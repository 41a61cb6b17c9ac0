// PATH: every motion path node, its drivers, time range, path curve and the
// arc length of each knot interval of that curve.
#include "CinematicChunks.h"

#include <attr_helpers.h>
#include <runlog/RunLog.h>

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnMotionPath.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>

namespace vl2 {

namespace {


// Runs a MEL command without echoing it and without adding it to the undo queue; its result and
// status are dropped.
MStatus run(const MString& command) { return MGlobal::executeCommand(command, false, false); }

// A node's plug as one quoted MEL word, whatever the node's name holds.
MString quotedPlug(const MString& node, const char* attribute) {
    return "\"" + melQuoted(node + "." + attribute) + "\"";
}

// Knot intervals of non-zero length: repeated knots make none.
unsigned int countIntervals(const MDoubleArray& knots) {
    // Counts adjacent pairs that differ: knots 0 0 0 1 1 1 give one interval, and 0 0 0 1 2 2 2
    // give two.
    unsigned int n = 0;
    for (unsigned int i = 1; i < knots.length(); ++i)
        if (knots[i - 1] != knots[i]) ++n;
    return n;
}

// Writes one record in this order: name, follow byte, follow and up axes, four driver names, start
// and end times in seconds, path curve name, parameter-length byte, interval count and the
// interval lengths.
void writePathRecord(ChunkWriter& w, const MObject& node) {
    MFnMotionPath fn(node);
    const MString name = nodeName(node);
    logMessage(0, "Node %s: ", name.asChar());
    w.writeString(name.asChar());
    const bool follow = fn.follow();
    const int followAxis = static_cast<int>(fn.followAxis()), upAxis = static_cast<int>(fn.upAxis());
    w.writeUInt8(follow ? 1 : 0);
    w.writeUInt32(static_cast<std::uint32_t>(followAxis));
    w.writeUInt32(static_cast<std::uint32_t>(upAxis));
    logMessage(0, "follow(%d) / followAxis(%d) / upAxis(%d) ", follow ? 1 : 0, followAxis, upAxis);

    const char* drivers[] = {"uValue", "frontTwist", "upTwist", "sideTwist"};
    for (int i = 0; i < 4; ++i) {
        const MString d = connectedNodeName(node, drivers[i], true, false);
        logMessage(0, i < 3 ? "%s/" : "%s", d.asChar());
        w.writeString(d.asChar());
    }

    const double start = fn.uTimeStart().as(MTime::kSeconds), end = fn.uTimeEnd().as(MTime::kSeconds);
    logMessage(0, "  %f/%f  ", start, end);
    w.writeDouble(start);
    w.writeDouble(end);

    MDagPath curvePath;
    const bool haveCurve = static_cast<bool>(fn.pathObject(curvePath));
    // A missing path curve writes an empty name and, since no knots are read, zero intervals.
    const MString curveName = haveCurve ? dagPathName(curvePath.node()) : MString();
    w.writeString(curveName.asChar());
    logMessage(0, "%s ", curveName.asChar());

    // The attribute the API reads serves when the query cannot run.
    int fraction = fn.isFractionMode() ? 1 : 0;
    MGlobal::executeCommand("getAttr " + quotedPlug(name, "fractionMode"), fraction, false, false);
    // The byte is inverted: it is 1 when fraction mode is off, which is the case logged as
    // ParamLen on.
    w.writeUInt8(fraction == 0 ? 1 : 0);
    logMessage(0, "ParamLen(%s) ", fraction == 0 ? "on" : "off");

    MDoubleArray knots;
    if (haveCurve) MFnNurbsCurve(curvePath).getKnots(knots);
    // Intervals are counted only in parameter-length mode; in fraction mode zero is written and no
    // lengths follow.
    const unsigned int intervals = fraction == 0 ? 0 : countIntervals(knots);
    w.writeUInt32(intervals);
    if (!haveCurve) {
        logMessage(1, "Error writing PATH chunk: motion path '%s' has no path curve.\n", name.asChar());
    } else {
        // measureSpanLengths skips repeated knots with the same test as countIntervals, so it
        // returns exactly the interval count written above. It still makes and deletes its
        // temporary nodes when that count is zero.
        for (double length : measureSpanLengths(curveName, knots, intervals)) {
            logMessage(0, "%f/", length);
            w.writeDouble(length);
        }
    }
    logMessage(0, "%d\n", static_cast<int>(intervals));
}

}  // namespace

// The names the host gives the temporary nodes are used from then on: a
// scene that already holds a node of the same name keeps it untouched.
std::vector<double> measureSpanLengths(const MString& curveName, const MDoubleArray& knots, unsigned int intervals) {
    std::vector<double> lengths;
    MString sub, info;
    // The && short-circuits, so the curveInfo node is only attempted after the subCurve node
    // exists.
    const bool made = MGlobal::executeCommand("createNode -n tmpAnimWriterSubCurve subCurve", sub, false, false) &&
                      MGlobal::executeCommand("createNode -n tmpAnimWriterSubCurveI curveInfo", info, false, false);
    if (made) {
        // The curve's local shape feeds the subCurve, whose output feeds the curveInfo, so each
        // range set below changes the arcLength read back.
        run("connectAttr " + quotedPlug(curveName, "local") + " " + quotedPlug(sub, "inputCurve"));
        run("connectAttr " + quotedPlug(sub, "outputCurve") + " " + quotedPlug(info, "inputCurve"));
    }
    // The size cap stops once the requested number of lengths is in, so zero intervals measures
    // nothing.
    for (unsigned int i = 1; i < knots.length() && lengths.size() < intervals; ++i) {
        if (knots[i - 1] == knots[i]) continue;
        double length = 0.0;
        bool measured = false;
        if (made) {
            MString setMin = "setAttr " + quotedPlug(sub, "minValue") + " ";
            // Appending a double to an MString writes its text form.
            setMin += knots[i - 1];
            MString setMax = "setAttr " + quotedPlug(sub, "maxValue") + " ";
            setMax += knots[i];
            run(setMin);
            run(setMax);
            measured = static_cast<bool>(MGlobal::executeCommand("getAttr " + quotedPlug(info, "arcLength"), length, false, false));
        }
        if (!measured) {
            logMessage(1, "Error writing PATH chunk: no arc length for '%s' from %f to %f.\n", curveName.asChar(),
                       knots[i - 1], knots[i]);
            // A failed read keeps the interval's place with 0.0, so later lengths stay aligned
            // with their knots.
            length = 0.0;
        }
        lengths.push_back(length);
    }
    // Each node is deleted on its own, so a subCurve made before a failed curveInfo is still
    // removed.
    if (sub.length()) run("delete \"" + melQuoted(sub) + "\"");
    if (info.length()) run("delete \"" + melQuoted(info) + "\"");
    return lengths;
}

// Uses the same two-pass pattern as the NURB chunk, over motion path dependency nodes. It counts
// them, resets with the same filter, then writes the count and one record per node. No chunk is
// begun for zero paths or a failed reset.
void writePathChunk(ChunkWriter& w) {
    logMessage(0, "--- PATH chunk ---\n");
    MStatus status;
    MItDependencyNodes it(MFn::kMotionPath, &status);
    if (!status) {
        logMessage(1, "Error writing PATH chunk: could not create DAG iterator.");
        logMessage(1, "  Nothing written.\n");
    }
    std::uint32_t count = 0;
    for (; status && !it.isDone(); it.next()) {
        MObject node = it.item();
        if (!node.hasFn(MFn::kMotionPath)) {
            logMessage(1, "Error writing PATH chunk: '%s' is not a motion path.  ", nodeName(node).asChar());
            logMessage(1, "Nothing written.\n");
            return;
        }
        ++count;
    }
    if (!it.reset(MFn::kMotionPath)) {
        logMessage(1, "Error writing PATH chunk: could not reset iterator.\n");
        return;
    }
    if (count == 0) {
        logMessage(0, "No motion paths defined.\n");
        return;
    }
    w.beginPlainChunk(fourCC("PATH"));
    logMessage(0, "%d path%s found.\n", static_cast<int>(count), count == 1 ? "" : "s");
    w.writeUInt32(count);
    // Collected first: the records' own commands make and delete nodes,
    // which must not disturb the walk.
    std::vector<MObject> paths;
    // The size cap keeps the record count at the count already written.
    for (; !it.isDone() && paths.size() < count; it.next()) paths.push_back(it.item());
    for (const MObject& node : paths) writePathRecord(w, node);
    w.endChunk();
}

}  // namespace vl2
