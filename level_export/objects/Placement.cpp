/*
 * Finds where a tagged object sits in the scene: the shape under the node given to read, the
 * transform that places that shape, and the world-space translation, rotation, scale or mesh-box
 * centre read from that transform. Readers call placingTransform first and feed its path to the
 * measure functions. Those functions fall back to zeros, or ones for scale, on an invalid path, so
 * a reader can go on without checking the path itself. Each measure taken from a real node is
 * passed through makeFinite, tagged with the node's warning name and the attribute it stands for.
 */
#include "Placement.h"

#include <FiniteValues.h>
#include <attr_helpers.h>

#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>

#include <algorithm>
#include <cstdio>

namespace vl2 {

namespace {
// Turns a DAG node into a path. It gives false for a null or non-DAG node and when Maya returns no
// valid path, so callers fall back to their defaults.
bool pathOf(MObject node, MDagPath& path) {
    if (node.isNull() || !node.hasFn(MFn::kDagNode)) return false;
    MFnDagNode fn(node);
    return !fn.getPath(path).error() && path.isValid();
}
}  // namespace

// Delegates the search to followSingleChild. The printed error carries no newline of its own.
MObject findShape(MObject node) {
    MObject shape = followSingleChild(node);
    if (shape.isNull()) std::printf("Error: could not find shape node!");
    return shape;
}

// Only parent 0 is looked at, so a node with several parents is placed by its first one.
MObject firstParent(MObject node) {
    if (node.isNull() || !node.hasFn(MFn::kDagNode)) return MObject::kNullObj;
    MFnDagNode fn(node);
    if (fn.parentCount() == 0) return MObject::kNullObj;
    return fn.parent(0);
}

MDagPath placingTransform(MObject shape, bool skipJoint) {
    MDagPath path;
    // A tagged transform with several children (a nexus holding a branch)
    // or none is its own "shape": it places itself, not its parent.
    if (!shape.isNull() && shape.hasFn(MFn::kTransform))
        return pathOf(shape, path) ? path : MDagPath();
    // Example: a mesh under joint J under transform T. With skipJoint, from becomes J and T is
    // returned. Without it, J is the first parent and is tested as the transform itself.
    MObject from = shape;
    if (skipJoint) {
        MObject parent = firstParent(shape);
        // Only a joint that is the shape's direct parent is skipped; a joint further up is not.
        if (!parent.isNull() && parent.hasFn(MFn::kJoint)) from = parent;
    }
    MObject transform = firstParent(from);
    // A parent that is not a transform gives an invalid path, which every measure below reads as
    // zeros.
    if (transform.isNull() || !transform.hasFn(MFn::kTransform) || !pathOf(transform, path)) return MDagPath();
    return path;
}

MVector worldPosition(const MDagPath& transform) {
    if (!transform.isValid()) return MVector(0, 0, 0);
    MFnTransform fn(transform);
    MVector v = fn.translation(MSpace::kWorld);
    makeFinite(v, warningName(transform), "translate");
    return v;
}

MEulerRotation worldRotation(const MDagPath& transform) {
    if (!transform.isValid()) return MEulerRotation(0, 0, 0);
    MFnTransform fn(transform);
    MQuaternion q;
    // The rotation is read as a quaternion and turned into Euler angles reordered to x-y-z, so the
    // three angles come out in that order whatever the node's own rotate order. They stay in
    // radians; callers multiply by kDegreesPerRadian.
    if (fn.getRotation(q, MSpace::kWorld).error()) return MEulerRotation(0, 0, 0);
    MEulerRotation r = q.asEulerRotation().reorder(MEulerRotation::kXYZ);
    makeFinite(r, warningName(transform), "rotate");
    return r;
}

MVector scaleOf(const MDagPath& transform) {
    // Starts at one, so an invalid path yields unit scale.
    double s[3] = {1, 1, 1};
    if (transform.isValid()) {
        MFnTransform fn(transform);
        fn.getScale(s);
    }
    MVector v(s[0], s[1], s[2]);
    // Only a scale read from a real transform is checked; the default ones are not.
    if (transform.isValid()) makeFinite(v, warningName(transform), "scale");
    return v;
}

MVector meshCentre(MObject shape) {
    MDagPath path;
    // Any shape that is not a mesh, such as a locator or a curve, gets the origin, as does an
    // empty mesh.
    if (shape.isNull() || !shape.hasFn(MFn::kMesh) || !pathOf(shape, path)) return MVector(0, 0, 0);
    MFnMesh mesh(path);
    MPointArray points;
    if (mesh.getPoints(points, MSpace::kWorld).error() || points.length() == 0) return MVector(0, 0, 0);
    // The centre is the middle of the world-space box, not the vertex average. Example: points
    // (0,0,0), (10,0,0), (10,0,20), (0,0,20) and (50,50,50) give lo (0,0,0), hi (50,50,50) and
    // centre (25,25,25).
    MPoint lo = points[0], hi = points[0];
    for (unsigned i = 1; i < points.length(); ++i) {
        lo.x = std::min(lo.x, points[i].x);
        lo.y = std::min(lo.y, points[i].y);
        lo.z = std::min(lo.z, points[i].z);
        hi.x = std::max(hi.x, points[i].x);
        hi.y = std::max(hi.y, points[i].y);
        hi.z = std::max(hi.z, points[i].z);
    }
    MVector centre((lo.x + hi.x) * 0.5, (lo.y + hi.y) * 0.5, (lo.z + hi.z) * 0.5);
    makeFinite(centre, warningName(path), "boundingBoxCenter");
    return centre;
}

}  // namespace vl2
