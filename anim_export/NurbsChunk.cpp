// NURB: every NURBS curve shape with its CVs in world space and its knots.
#include "CinematicChunks.h"

#include <attr_helpers.h>
#include <runlog/RunLog.h>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDag.h>
#include <maya/MPoint.h>

#include <algorithm>

namespace vl2 {

namespace {
}  // namespace

// Walks the NURBS curve shapes twice with one iterator. The first pass counts them so the count
// can come before the records, and the second writes each one. Nothing is written when there are
// no curves, when a node lacks the NURBS curve function set, or when the reset fails.
void writeNurbsChunk(ChunkWriter& w) {
    logMessage(0, "--- NURB chunk ---\n");
    MStatus status;
    MItDag it(MItDag::kDepthFirst, MFn::kNurbsCurve, &status);
    if (!status) {
        logMessage(1, "Error writing NURB chunk: could not create DAG iterator.");
        logMessage(1, "  Nothing written.\n");
    }
    std::uint32_t count = 0;
    // If the iterator could not be made, the status test skips counting, and the reset failure or
    // zero count that follows ends the call before any chunk begins.
    for (; status && !it.isDone(); it.next()) {
        MObject node = it.item();
        if (!node.hasFn(MFn::kNurbsCurve)) {
            logMessage(1, "Error writing NURB chunk: %s is not an AnimCurve.  ", nodeName(node).asChar());
            logMessage(1, "Nothing written.\n");
            return;
        }
        ++count;
    }
    if (!it.reset()) {
        logMessage(1, "Error writing NURB chunk: could not reset iterator.\n");
        return;
    }
    if (count == 0) {
        logMessage(0, "No NURBS curves defined.\n");
        return;
    }
    w.beginPlainChunk(fourCC("NURB"));
    logMessage(0, "%d curve%s found.\n", static_cast<int>(count), count == 1 ? "" : "s");
    w.writeUInt32(count);
    // The scene does not change between the two walks; the guard keeps the
    // record count honest all the same.
    std::uint32_t written = 0;
    for (; !it.isDone() && written < count; it.next(), ++written) {
        MDagPath path;
        it.getPath(path);
        MFnNurbsCurve fn(path);
        const MString name = path.fullPathName();
        // Negative values are clamped to zero before the unsigned casts, so the CV and knot loops
        // then write nothing.
        const int degree = std::max(0, fn.degree()), form = static_cast<int>(fn.form()),
                  cvs = std::max(0, fn.numCVs()), knots = std::max(0, fn.numKnots());
        logMessage(0, "Node %s ", name.asChar());
        logMessage(0, "(%d/%d):  %d/%d.\n", degree, form, cvs, knots);
        w.writeString(name.asChar());
        w.writeUInt32(static_cast<std::uint32_t>(degree));
        w.writeUInt32(static_cast<std::uint32_t>(form));
        w.writeUInt32(static_cast<std::uint32_t>(cvs));
        // Each CV is written as four doubles, x, y, z and w, in world space.
        for (int i = 0; i < cvs; ++i) {
            MPoint p;
            fn.getCV(static_cast<unsigned int>(i), p, MSpace::kWorld);
            w.writeDouble(p.x);
            w.writeDouble(p.y);
            w.writeDouble(p.z);
            w.writeDouble(p.w);
            logMessage(0, "  %d: (%f, %f, %f, %f)\n", i, p.x, p.y, p.z, p.w);
        }
        // Maya gives a curve its CV count plus degree minus one knots, so the degree 3, four-CV
        // curve in the tests has six.
        w.writeUInt32(static_cast<std::uint32_t>(knots));
        for (int i = 0; i < knots; ++i) {
            const double k = fn.knot(static_cast<unsigned int>(i));
            w.writeDouble(k);
            logMessage(0, "  %d: %f\n", i, k);
        }
    }
    if (written < count) logMessage(1, "Error: not all curves found in graph!  Exiting.\n");
    w.endChunk();
}

}  // namespace vl2
