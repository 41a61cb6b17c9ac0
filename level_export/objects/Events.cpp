// Event points, spheres and cubes (places the mission script refers to by
// name) and cameras.
#include "PlacedObjects.h"

#include <FiniteValues.h>
#include <attr_helpers.h>

#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MMatrix.h>

namespace vl2 {

MStatus EventPointObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    // The position is the mesh centre of the shape. The rotation comes from the transform that
    // places the shape.
    position = meshCentre(shape);
    rotation = worldRotation(placingTransform(shape, false));
    return MStatus::kSuccess;
}

void EventPointObject::write(ScriptFile& file) {
    file.printf("\taddPoint(\"%s\",\t", luaText(objectName).c_str());
    file.printf("{%.0f, %.0f, %.0f}", position.x, position.y, position.z);
    // The rotation is converted from radians to degrees with three decimals. The position is
    // rounded to whole units.
    file.printf(", {%.3f, %.3f, %.3f}", rotation.x * kDegreesPerRadian, rotation.y * kDegreesPerRadian,
                rotation.z * kDegreesPerRadian);
    file.printf(")\n");
}

MStatus EventVolumeObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    centre = meshCentre(shape);
    size = scaleOf(placingTransform(shape, false));
    return MStatus::kSuccess;
}

void EventVolumeObject::write(ScriptFile& file) {
    // Only the x scale gives the size: a sphere's radius is half of it.
    file.printf(sphere_ ? "\taddSphere(\"%s\",\t" : "\taddAxisAlignBox(\"%s\",\t", luaText(objectName).c_str());
    file.printf("{%.0f, %.0f, %.0f}", centre.x, centre.y, centre.z);
    // With an x scale of 200, a sphere is written with 100 and a box with 200.
    file.printf(", %.3f", sphere_ ? size.x * 0.5 : size.x);
    file.printf(")\n");
}

MStatus CameraObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    MObject from = shape;
    MObject parent = firstParent(shape);
    // A camera shape under a joint is placed by the joint's parent, not the joint itself.
    if (!parent.isNull() && parent.hasFn(MFn::kJoint)) from = parent;
    MObject transform = firstParent(from);
    cameraName = vl2::nodeName(transform);
    MDagPath t;
    if (!transform.isNull() && transform.hasFn(MFn::kTransform)) MFnDagNode(transform).getPath(t);
    position = worldPosition(t);
    MVector direction(0, 0, 0);
    if (t.isValid()) {
        MFnDagNode fn(t);
        // The local -Z axis is passed through the transform matrix. It is normalised only when
        // non-zero, so a degenerate matrix leaves a zero direction and the target falls on the
        // position.
        direction = MVector(0, 0, -1) * fn.transformationMatrix();
        const double length = direction.length();
        if (length > 0) direction = direction / length;
    }
    MStatus st;
    MFnCamera camera(shape);
    const double interest = finiteOrZero(camera.centerOfInterest(&st), warningName(shape), "centerOfInterest");
    // For position (0, 0, 0), direction (0, 0, -1) and a centre of interest of 50, the target is
    // (0, 0, -50). When the camera read fails, the target equals the position.
    target = position + direction * (st.error() ? 0.0 : interest);
    // A matrix that is not finite turns the view direction.
    makeFinite(target, warningName(t), "viewDirection");
    return MStatus::kSuccess;
}

void CameraObject::write(ScriptFile& file) {
    file.printf("\taddCamera(\"%s\",", luaText(cameraName).c_str());
    // The target is written before the position.
    file.printf("\t{%.3f, %.3f, %.3f},", target.x, target.y, target.z);
    file.printf("\t{%.3f, %.3f, %.3f}", position.x, position.y, position.z);
    file.printf(")\n");
}

}  // namespace vl2
