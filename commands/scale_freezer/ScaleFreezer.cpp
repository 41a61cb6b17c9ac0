/*
 * Walks, depth first, every DAG node below each selected item, setting each transform's scale to
 * the signs of its axes and multiplying each mesh's object-space points by the absolute product of
 * the scales above it. A ScaleStack shared by the whole walk keeps, per depth, the product down to
 * the transform last visited there, so each node reads its parent's product one level up. Each
 * transform's translation is multiplied by the product above it.
 */
#include "ScaleFreezer.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vl2freeze {

namespace {

using Scale = std::array<double, 3>;

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Fills a printf format with the path and depth, plus three scale values when s is given; text
// longer than the 1024-byte buffer is cut off.
MString format(const char* fmt, const char* path, int depth, const double* s = nullptr) {
    char buf[1024];
    if (s) std::snprintf(buf, sizeof buf, fmt, path, depth, s[0], s[1], s[2]);
    else std::snprintf(buf, sizeof buf, fmt, path, depth);
    return MString(buf);
}

// Accumulated scales of the walk, entry d for the transform last met at depth d.
class ScaleStack {
public:
    // Depth 0, the walk's root, and depths never set read as unit scale; setting depth d pads any
    // gap below it with unit entries.
    Scale parentOf(unsigned depth) const { return depth == 0 || depth > entries_.size() ? kUnit : entries_[depth - 1]; }
    void set(unsigned depth, const Scale& s) {
        if (entries_.size() <= depth) entries_.resize(depth + 1, kUnit);
        entries_[depth] = s;
    }

private:
    static constexpr Scale kUnit = {1, 1, 1};
    std::vector<Scale> entries_;
};

void freezeTransform(const MDagPath& path, unsigned depth, ScaleStack& stack) {
    MFnTransform fn(path);
    double s[3] = {1, 1, 1};
    fn.getScale(s);
    const Scale parent = stack.parentOf(depth);
    // Stores the product including this transform's own scale, which its children and its mesh
    // read; for example, outer 2 then inner 3 gives 6.
    stack.set(depth, {parent[0] * s[0], parent[1] * s[1], parent[2] * s[2]});
    MGlobal::displayInfo(format("%s transform at depth %d with scale: %lf %lf %lf", path.fullPathName().asChar(),
                                int(depth), s));
    const double signs[3] = {sign(s[0]), sign(s[1]), sign(s[2])};
    fn.setScale(signs);
    // The parents' scales no longer reach this transform: its offset grows by them.
    MVector t = fn.getTranslation(MSpace::kTransform);
    // For example, inner.t (1, -2, 0.5) under an outer scale of 2 becomes (2, -4, 1).
    t.x *= parent[0];
    t.y *= parent[1];
    t.z *= parent[2];
    fn.setTranslation(t, MSpace::kTransform);
}

void freezeMesh(const MDagPath& path, unsigned depth, const ScaleStack& stack) {
    MGlobal::displayInfo(format("%s freeze mesh at depth %d", path.fullPathName().asChar(), int(depth) - 1));
    const Scale f = stack.parentOf(depth);
    MFnMesh mesh(path);
    MPointArray points;
    // On a read failure only this mesh is skipped, and the walk goes on.
    if (mesh.getPoints(points, MSpace::kObject).error()) {
        MGlobal::displayError("Error: cannot retrieved mesh vertices.");
        return;
    }
    for (unsigned i = 0; i < points.length(); ++i) {
        const MPoint& p = points[i];
        // Uses absolute values, so a mirrored axis stays as the sign on the transform rather than
        // flipping the points.
        mesh.setPoint(int(i), MPoint(p.x * std::fabs(f[0]), p.y * std::fabs(f[1]), p.z * std::fabs(f[2])), MSpace::kObject);
    }
}

}  // namespace

void* ScaleFreezer::creator() { return new ScaleFreezer; }

MStatus ScaleFreezer::doIt(const MArgList&) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    if (selection.isEmpty()) {
        MGlobal::displayError("Error: Nothing is selected.");
        return MStatus::kFailure;
    }
    ScaleStack stack;
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath item;
        // An item without a DAG path stops the command with failure, leaving earlier items'
        // changes in place.
        if (selection.getDagPath(i, item).error()) {
            MGlobal::displayError("Failure getting DAG path.");
            return MStatus::kFailure;
        }
        MItDag it;
        // kInvalid as the filter leaves no node type out, and the walk includes the item itself at
        // depth 0.
        it.reset(item, MItDag::kDepthFirst, MFn::kInvalid);
        for (; !it.isDone(); it.next()) {
            MDagPath path;
            if (it.getPath(path).error()) {
                MGlobal::displayError("Failure getting DAG path.");
                return MStatus::kFailure;
            }
            const unsigned depth = it.depth();
            const MObject node = path.node();
            // A mesh at depth 0, selected directly, has no transform above it in the walk and is
            // left alone.
            if (node.hasFn(MFn::kTransform)) freezeTransform(path, depth, stack);
            else if (node.hasFn(MFn::kMesh) && depth > 0) freezeMesh(path, depth, stack);
        }
    }
    return MStatus::kSuccess;
}

}  // namespace vl2freeze
