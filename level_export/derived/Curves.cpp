// The kinds drawn as NURBS curves: AI paths and nebula branches.
#include "DerivedObjects.h"

#include <FiniteValues.h>
#include <LevelAttrs.h>
#include <Placement.h>
#include <PlacedObjects.h>
#include <attr_helpers.h>

#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>

#include <cstdio>

namespace vl2 {

namespace {
// A control point the game can read: non-finite components become 0.
MPoint finiteCV(MPoint p, const MDagPath& curve, int index) {
    // The node name and the attribute path go into each warning, so a bad value is reported by its
    // exact place, for example "cv[3].yValue" for the y of the fourth control point.
    const MString node = warningName(curve);
    const std::string cv = "cv[" + std::to_string(index) + "]";
    p.x = finiteOrZero(p.x, node, (cv + ".xValue").c_str());
    p.y = finiteOrZero(p.y, node, (cv + ".yValue").c_str());
    p.z = finiteOrZero(p.z, node, (cv + ".zValue").c_str());
    p.w = finiteOrZero(p.w, node, (cv + ".wValue").c_str());
    return p;
}

// The curve to read: the shape itself, or below a transform with several
// children (a branch with a nexus child) the curve shape directly below it.
bool curvePath(MObject node, MObject shape, MDagPath& path) {
    // A shape that is itself a NURBS curve is used as it is. Otherwise the search starts from the
    // node, and extendToShape has to reach a curve from there.
    MObject from = shape.hasFn(MFn::kNurbsCurve) ? shape : node;
    if (from.isNull() || !from.hasFn(MFn::kDagNode)) return false;
    if (MFnDagNode(from).getPath(path).error()) return false;
    // extendToShape is tried only when the path is not a curve yet. The final test still rejects a
    // path that ended on some other kind of shape.
    if (!path.hasFn(MFn::kNurbsCurve) && path.extendToShape().error()) return false;
    return path.hasFn(MFn::kNurbsCurve);
}

// A nexus is a transform whose objectType attribute reads "NebulaNexus". A null node, a
// non-transform or a missing attribute gives false.
bool isNexus(MObject node) {
    MString type;
    return !node.isNull() && node.hasFn(MFn::kTransform) &&
           getAttrString(node, "objectType", type, true) == MStatus::kSuccess && type == "NebulaNexus";
}

// The nodes a branch hangs from: its parents, except that a group holding
// nothing but the branch stands for its own parents.
std::vector<MObject> owners(MObject branch) {
    std::vector<MObject> result;
    // Nodes are compared by their DAG path names. When following a parent's single child leads
    // back to this branch, that parent is only a wrapper, so its own parents are collected
    // instead. Parents that are not transforms are skipped.
    const MString self = dagPathName(branch);
    MFnDagNode fn(branch);
    for (unsigned i = 0; i < fn.parentCount(); ++i) {
        MObject p = fn.parent(i);
        if (p.isNull() || !p.hasFn(MFn::kTransform)) continue;
        if (dagPathName(followSingleChild(p)) == self) {
            MFnDagNode up(p);
            for (unsigned j = 0; j < up.parentCount(); ++j) result.push_back(up.parent(j));
        } else {
            result.push_back(p);
        }
    }
    return result;
}
}  // namespace

MStatus AIPathObject::read(MObject node) {
    MObject shape = findShape(node);
    // A node without a shape, or without a non-empty objectName, is not placed.
    if (shape.isNull()) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    // A failed read is not an error here: reverseOrder then keeps its value, which starts at 0.
    readInt(node, "reverseOrder", reverseOrder);
    MDagPath path;
    if (!curvePath(node, shape, path)) {
        std::printf("Error: AIPath '%s' is not a Nurbs Curve!\n", objectName.asChar());
        return MStatus::kFailure;
    }
    MFnNurbsCurve curve(path);
    const int count = curve.numCVs();
    if (count <= 0) {
        std::printf("Error: AIPath '%s' has no control points; it is left out.\n", objectName.asChar());
        return MStatus::kFailure;
    }
    for (int i = 0; i < count; ++i) {
        MPoint p;
        // With reverseOrder set and 4 CVs, i = 0..3 reads CVs 3, 2, 1, 0. finiteCV gets the real
        // CV index, so a warning names the CV the designer sees.
        const int index = reverseOrder != 0 ? count - 1 - i : i;
        // The points are taken in world space, so the transforms above the curve are already
        // applied.
        curve.getCV(static_cast<unsigned>(index), p, MSpace::kWorld);
        points.push_back(finiteCV(p, path, index));
    }
    return MStatus::kSuccess;
}

void AIPathObject::write(ScriptFile& file) {
    // An empty path writes nothing at all, not even an empty addPath.
    if (points.empty()) return;
    const std::string name = luaText(objectName);
    for (size_t i = 0; i < points.size(); ++i) {
        // The points are named objectName_0, objectName_1 ... in written order. The addPath below
        // lists them in that same order, for example addPath("p", "p_0", "p_1") for two points.
        file.printf("\taddPoint(\"%s_%zu\",\t", name.c_str(), i);
        // %.0f rounds each coordinate to whole units. The second table is always written as zeros.
        file.printf("{%.0f, %.0f, %.0f}", points[i].x, points[i].y, points[i].z);
        file.printf(", {0, 0, 0})\n");
    }
    file.printf("\taddPath(\"%s\"", name.c_str());
    for (size_t i = 0; i < points.size(); ++i) file.printf(", \"%s_%zu\"", name.c_str(), i);
    file.printf(")\n");
}

MStatus NebulaBranchObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    nodeName = vl2::nodeName(node);
    if (nodeName.length() == 0) return MStatus::kFailure;
    MDagPath path;
    const bool isCurve = curvePath(node, shape, path);
    // A branch that is not a curve still has its nexuses looked up before it fails further down.
    // This message ends without a newline.
    if (!isCurve) std::printf("Error: NebulaBranch '%s' is not a Nurbs Curve!", nodeName.asChar());

    // The start nexus is the first owner that is a nexus, and the end nexus is the first child
    // that is one. Either one stays empty when none is found.
    for (MObject owner : owners(node))
        if (isNexus(owner)) {
            startNexus = vl2::nodeName(owner);
            break;
        }
    MFnDagNode fn(node);
    for (unsigned i = 0; i < fn.childCount(); ++i)
        if (isNexus(fn.child(i))) {
            endNexus = vl2::nodeName(fn.child(i));
            break;
        }

    if (!isCurve) return MStatus::kFailure;
    MFnNurbsCurve curve(path);
    const int cvs = curve.numCVs(), knotCount = curve.numKnots();
    // This diagnostic line is printed for every branch that is a curve, before any of the checks
    // below.
    std::printf("degree/form: (%d/%d),  numcvs/numknots: %d/%d.\n", curve.degree(), static_cast<int>(curve.form()),
                cvs, knotCount);
    degree = curve.degree();
    if (cvs <= 0) {
        std::printf("Error: NebulaBranch '%s' has no control points; it is left out.\n", nodeName.asChar());
        // This is the only place placeable is cleared, so write skips just the curves that have no
        // control points.
        placeable = false;
        return MStatus::kFailure;
    }
    // A curve that is not open fails without a message, and its points and knots are never read.
    if (curve.form() != MFnNurbsCurve::kOpen) return MStatus::kFailure;
    for (int i = 0; i < cvs; ++i) {
        MPoint p;
        curve.getCV(static_cast<unsigned>(i), p, MSpace::kWorld);
        // The CVs keep their order here. Their w is kept because write emits all four components.
        points.push_back(finiteCV(p, path, i));
    }
    // Each knot is checked for finiteness on its own, and a warning names it as knots[i].
    for (int i = 0; i < knotCount; ++i)
        knots.push_back(finiteOrZero(curve.knot(static_cast<unsigned>(i)), warningName(path),
                                     ("knots[" + std::to_string(i) + "]").c_str()));
    return MStatus::kSuccess;
}

void NebulaBranchObject::write(ScriptFile& file) {
    if (!placeable) return;
    file.printf("\taddNebulaBranch(");
    file.printf("\"%s\", ", luaText(nodeName).c_str());
    file.printf("\t\"%s\", ", luaText(startNexus).c_str());
    file.printf("\t\"%s\", ", luaText(endNexus).c_str());
    file.printf("\t%d, ", degree);
    file.printf("\t {");
    for (size_t i = 0; i < points.size(); ++i)
        file.printf("%s {%g,%g,%g,%g}", i ? ", " : "", points[i].x, points[i].y, points[i].z, points[i].w);
    file.printf(" },");
    file.printf("\t {");
    for (size_t i = 0; i < knots.size(); ++i) file.printf("%s%g", i ? ", " : "", knots[i]);
    file.printf(" }");
    file.printf(")\n");
}

}  // namespace vl2
