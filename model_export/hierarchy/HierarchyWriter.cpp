/*
 * Writes the HIER chunk, holding the scene's joints in depth-first order. A first pass counts the
 * joints and aborts if any node fails to open as a joint. After a reset, the first joint must be
 * named "Root" before any bytes are written. The chunk holds the count followed by one record per
 * joint: its name, its joint parent's name, translation, rotation, scale and orientation as
 * floats, and three freedom bytes. Problems found while writing are logged, but the chunk is still
 * completed.
 */
#include "HierarchyWriter.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnIkJoint.h>
#include <maya/MItDag.h>
#include <maya/MTransformationMatrix.h>

#include <cstdio>
#include <string>

namespace vl2 {

namespace {

struct JointValues {
    std::string name;
    // Left empty for a joint whose parent is not a joint, which later zeroes its translation.
    std::string parentName;  // empty unless the only parent is a joint
    unsigned parentCount = 0;
    double translation[3] = {0, 0, 0};
    double rotation[3] = {0, 0, 0};
    bool rotationXyz = true;
    double scale[3] = {1, 1, 1};
    double orientation[3] = {0, 0, 0};
    bool orientationXyz = true;
    bool freedom[3] = {true, true, true};
};

// The transform-space components, in internal units (centimetres, radians).
bool readJoint(const MObject& joint, JointValues& j) {
    MStatus st;
    MFnIkJoint fn(joint, &st);
    if (!st) return false;
    j.name = fn.name().str();
    j.parentCount = fn.parentCount();
    if (j.parentCount > 0) {
        MObject parent = fn.parent(0);
        if (!parent.isNull() && parent.hasFn(MFn::kJoint)) j.parentName = MFnDependencyNode(parent).name().str();
    }
    fn.getTranslation(MSpace::kTransform).get(j.translation);
    MTransformationMatrix::RotationOrder order = MTransformationMatrix::kXYZ;
    fn.getRotation(j.rotation, order);
    // The order the host reports; the record stores only whether it is XYZ.
    j.rotationXyz = order == MTransformationMatrix::kXYZ;
    fn.getScale(j.scale);
    order = MTransformationMatrix::kXYZ;
    fn.getOrientation(j.orientation, order);
    j.orientationXyz = order == MTransformationMatrix::kXYZ;
    fn.getDegreesOfFreedom(j.freedom[0], j.freedom[1], j.freedom[2]);
    return true;
}

bool writeFloats(ChunkWriter& out, const double v[3]) {
    bool ok = true;
    // The write comes first in each step, so all three floats go out even after one fails.
    for (int i = 0; i < 3; ++i) ok = out.writeFloat(static_cast<float>(v[i])) && ok;
    return ok;
}

}  // namespace

bool writeHierarchy(ChunkWriter& out) {
    MStatus st;
    // The iterator is filtered to joints; any failure before the chunk begins writes nothing and
    // returns false.
    MItDag it(MItDag::kDepthFirst, MFn::kJoint, &st);
    if (!st) {
        logMessage(2, "Error writing HIER chunk : could not create DAG iterator\n");
        return false;
    }
    unsigned count = 0;
    for (; !it.isDone(); it.next()) {
        MObject item = it.item();
        MStatus jointStatus;
        MFnIkJoint joint(item, &jointStatus);
        if (item.isNull() || !item.hasFn(MFn::kJoint) || !jointStatus) {
            logMessage(2, "Error writing HIER chunk : could not process node\n");
            return false;
        }
        ++count;
    }
    if (!it.reset()) {
        logMessage(2, "Error writing HIER chunk : could not reset hierarchy iterator\n");
        return false;
    }
    if (count == 0) {
        logMessage(2, "No joint defined, please create a joint name 'Root'\n");
        return false;
    }
    // After the reset, the iterator's first joint in depth-first order must be the one named
    // "Root".
    if (MFnDependencyNode(it.item()).name() != "Root") {
        logMessage(2, "Root joint not name 'Root', please rename");
        return false;
    }

    out.beginPlainChunk(fourCC("HIER"));
    std::printf("%u joint(s) in hierarchy.\n", count);
    out.writeUInt32(count);
    // Stops at the counted number or at the iterator's end, whichever comes first.
    for (unsigned i = 0; i < count && !it.isDone(); ++i, it.next()) {
        // Counted as a joint above, so only a scene changed under us fails here;
        // the record is still written to keep the count.
        JointValues j;
        if (!readJoint(it.item(), j)) logMessage(2, "Error writing HIER chunk : could not process node\n");
        if (j.parentCount > 1) logMessage(2, "Too many parents on node %s\n", j.name.c_str());
        // A joint with no joint parent is written with zero translation, so it sits at the origin.
        if (j.parentName.empty())
            for (double& t : j.translation) t = 0;
        if (!j.rotationXyz) logMessage(2, "Rotation order of node %s is not xyz\n", j.name.c_str());
        if (!j.orientationXyz) logMessage(2, "Orientation order of node %s is not xyz\n", j.name.c_str());
        std::printf("Writing node %s.\n", j.name.c_str());
        out.writeString(j.name);
        out.writeString(j.parentName);
        writeFloats(out, j.translation);
        writeFloats(out, j.rotation);
        writeFloats(out, j.scale);
        writeFloats(out, j.orientation);
        for (bool f : j.freedom) out.writeUInt8(f ? 1 : 0);
    }
    // The joints walked again must be the ones counted.
    if (!it.isDone()) logMessage(2, "Error writing HIER chunk : joint count mismatch\n");
    // The chunk is closed and true is returned, even when errors were logged while writing it.
    out.endChunk();
    return true;
}

}  // namespace vl2
