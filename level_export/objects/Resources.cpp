// What players harvest and what fills the space between: resource wells,
// asteroids, salvage, dust clouds, pebbles and nebula nexuses.
#include "PlacedObjects.h"

#include <LevelAttrs.h>
#include <attr_helpers.h>

namespace vl2 {

namespace {
// Appends the three angles, turned from radians into degrees with three decimals and each led by a
// comma, to a line the caller has already begun.
void writeDegrees(ScriptFile& file, const MEulerRotation& r) {
    file.printf(", %.3f, %.3f, %.3f", r.x * kDegreesPerRadian, r.y * kDegreesPerRadian, r.z * kDegreesPerRadian);
}
}  // namespace

MStatus ResourceWellObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // A well needs a resource value from either attribute readResourceValue accepts; without one
    // the object is dropped.
    if (readResourceValue(node, value).error()) return MStatus::kFailure;
    // A well is named by its shape node, not by an objectName attribute.
    shapeName = vl2::nodeName(shape);
    return MStatus::kSuccess;
}

void ResourceWellObject::write(ScriptFile& file) {
    file.printf("\taddWellPatch(\"%s\",\t", luaText(shapeName).c_str());
    file.printf("%d)\n", value);
}

MStatus ResourceObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // The top-up flag is optional: its read status is ignored, so a missing attribute does not
    // fail the read.
    readInt(node, "CanBeToppedUpFromReactiveFleet", canBeToppedUp);
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readResourceValue(node, value).error()) return MStatus::kFailure;
    readText(node, "groupName", groupName);
    // skipJoint lets a shape hung under a joint be placed by the joint's parent. Rotation and
    // position are both taken from this one path.
    const MDagPath t = placingTransform(shape, true);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

// call_ is the only difference between asteroid and salvage lines; it writes addAsteroid or
// addSalvage.
void ResourceObject::write(ScriptFile& file) {
    file.printf("\t%s(\"%s\",", call_, luaText(objectName).c_str());
    // The group argument appears only when set, so grouped and ungrouped lines differ in argument
    // count.
    if (groupName.length()) file.printf(" \"%s\",", luaText(groupName).c_str());
    // Positions are rounded to whole units with %.0f; for example, 12.6 is written as 13.
    file.printf("\t{%.0f, %.0f, %.0f},\t%d", position.x, position.y, position.z, value);
    writeDegrees(file, rotation);
    file.printf(", %d", canBeToppedUp);
    file.printf(")\n");
}

MStatus DustCloudObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // A dust cloud carries both the tagged node's own name and its objectName, written in that
    // order.
    nodeName = vl2::nodeName(node);
    // An empty node name drops the cloud, since it is the line's first argument.
    if (nodeName.length() == 0) return MStatus::kFailure;
    readInt(node, "CanBeToppedUpFromReactiveFleet", canBeToppedUp);
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readResourceValue(node, value).error()) return MStatus::kFailure;
    const MDagPath t = placingTransform(shape, true);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void DustCloudObject::write(ScriptFile& file) {
    file.printf("\taddDustCloud(");
    file.printf(" \"%s\",", luaText(nodeName).c_str());
    file.printf(" \"%s\",", luaText(objectName).c_str());
    file.printf("\t{%.0f, %.0f, %.0f},\t%d", position.x, position.y, position.z, value);
    writeDegrees(file, rotation);
    file.printf(", %d", canBeToppedUp);
    file.printf(")\n");
}

MStatus PebbleObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    readText(node, "groupName", groupName);
    // A pebble has no resource value or top-up flag, so its line ends with the rotation.
    const MDagPath t = placingTransform(shape, true);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void PebbleObject::write(ScriptFile& file) {
    file.printf("\taddPebble(\"%s\",", luaText(objectName).c_str());
    if (groupName.length()) file.printf(" \"%s\",", luaText(groupName).c_str());
    file.printf("\t{%.0f, %.0f, %.0f}", position.x, position.y, position.z);
    writeDegrees(file, rotation);
    file.printf(")\n");
}

MStatus NebulaNexusObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    nodeName = vl2::nodeName(node);
    if (nodeName.length() == 0) return MStatus::kFailure;
    if (readResourceValue(node, value).error()) return MStatus::kFailure;
    // Unlike readName, readText lets an empty objectName through. It is then written as an empty
    // string, as in the tests' addNebulaNexus(Top||...).
    if (readText(node, "objectName", objectName).error()) return MStatus::kFailure;
    // Only a position is taken: a nexus has no rotation. read does not set radius, so every nexus
    // line carries its default of 100. A nexus tagged on a transform with several children is
    // placed by that transform.
    position = worldPosition(placingTransform(shape, true));
    return MStatus::kSuccess;
}

void NebulaNexusObject::write(ScriptFile& file) {
    // The value is written with %d and the radius with %.0f, after the rounded position.
    file.printf("\taddNebulaNexus(\"%s\",\t\"%s\",\t{%.0f, %.0f, %.0f},\t%d,\t%.0f )\n", luaText(nodeName).c_str(),
                luaText(objectName).c_str(), position.x, position.y, position.z, value, radius);
}

}  // namespace vl2
