#pragma once
// Where a tagged object sits: its shape, the transform above it and the
// world-space measures the object lines are written from.
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

namespace vl2 {

// Script angles are degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The single shape beneath the transform handed to read; null, with
// "Error: could not find shape node!" printed, when there is none.
MObject findShape(MObject node);

// The node's first parent; null for none.
MObject firstParent(MObject node);

// The transform an object is placed by: the shape's first parent, or with
// skipJoint, the first parent of the joint the shape hangs under directly.
// A transform standing in for its shape (it has no single child) places
// itself. An invalid path when there is no such transform.
MDagPath placingTransform(MObject shape, bool skipJoint);

// Measures of a placing transform; zero (scale one) when the path is invalid.
MVector worldPosition(const MDagPath& transform);
// World rotation as x-y-z Euler angles in radians.
MEulerRotation worldRotation(const MDagPath& transform);
MVector scaleOf(const MDagPath& transform);

// The middle of the world-space box around a mesh shape's vertices; the
// origin for any other shape.
MVector meshCentre(MObject shape);

}  // namespace vl2
