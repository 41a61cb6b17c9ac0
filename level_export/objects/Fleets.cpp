// Squadrons and the two reactive-fleet slot kinds: ships and resources a
// player owns or may call in.
#include "PlacedObjects.h"

#include <LevelAttrs.h>
#include <attr_helpers.h>

#include <cstdio>

namespace vl2 {

MStatus SquadronObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // The node name is read first so the warnings below can name the node.
    nodeName = vl2::nodeName(node);
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readInt(node, "player", player).error()) return MStatus::kFailure;
    // A missing inHyperspace is only a warning and falls back to 0. The read fails only for a
    // missing shape, an empty objectName or a missing player.
    if (readInt(node, "inHyperspace", inHyperspace).error()) {
        std::printf("Warning: could not find inHyperspace attribute in %s\n", nodeName.asChar());
        inHyperspace = 0;
    }
    // A missing numShips is only a warning, and numShips keeps whatever value it held.
    if (readInt(node, "numShips", numShips).error())
        std::printf("Warning: could not find numShips attribute in %s\n", nodeName.asChar());
    const MDagPath t = placingTransform(shape, false);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void SquadronObject::write(ScriptFile& file) {
    // Both the node name and objectName go into the script, each through luaText.
    file.printf("\taddSquadron(\"%s\", \"%s\",\t", luaText(nodeName).c_str(), luaText(objectName).c_str());
    file.printf("{%.0f, %.0f, %.0f},\t", position.x, position.y, position.z);
    file.printf("%d, ", player);
    file.printf("{%.3f, %.3f, %.3f},", rotation.x * kDegreesPerRadian, rotation.y * kDegreesPerRadian,
                rotation.z * kDegreesPerRadian);
    file.printf("%d,", numShips);
    file.printf("%d", inHyperspace);
    file.printf(")\n");
}

MStatus ReactiveFleetSlotObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // readText, unlike readName, accepts an empty value. An empty objectName is rejected just
    // below, while an empty sobGroupName is allowed.
    if (readText(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readText(node, "sobGroupName", sobGroupName).error()) return MStatus::kFailure;
    if (objectName.length() == 0) return MStatus::kFailure;
    if (readInt(node, "player", player).error()) return MStatus::kFailure;
    if (readText(node, "allowedShipTypes", allowedShipTypes).error()) return MStatus::kFailure;
    // A missing inHyperspace falls back to 0 without a warning, unlike squadrons.
    if (readInt(node, "inHyperspace", inHyperspace).error()) inHyperspace = 0;
    // Both reactive slot kinds pass true to placingTransform, where squadrons and events pass
    // false.
    const MDagPath t = placingTransform(shape, true);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void ReactiveFleetSlotObject::write(ScriptFile& file) {
    file.printf("\taddReactiveFleetSlot(\"%s\",", luaText(sobGroupName).c_str());
    file.printf("%d, ", player);
    file.printf("%d, ", inHyperspace);
    file.printf("\t{%.0f, %.0f, %.0f}", position.x, position.y, position.z);
    // The rotation is written as three bare numbers here, not as a braced table as for squadrons.
    file.printf(", %.3f, %.3f, %.3f", rotation.x * kDegreesPerRadian, rotation.y * kDegreesPerRadian,
                rotation.z * kDegreesPerRadian);
    file.printf(", \"%s\"", luaText(allowedShipTypes).c_str());
    file.printf(")\n");
}

MStatus ReactiveFleetResourceSlotObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    // A resource slot needs only a shape and a non-empty objectName.
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    const MDagPath t = placingTransform(shape, true);
    rotation = worldRotation(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void ReactiveFleetResourceSlotObject::write(ScriptFile& file) {
    file.printf("\taddReactiveFleetResourceSlot(\"%s\",", luaText(objectName).c_str());
    file.printf("\t{%.0f, %.0f, %.0f}", position.x, position.y, position.z);
    file.printf(", %.3f, %.3f, %.3f", rotation.x * kDegreesPerRadian, rotation.y * kDegreesPerRadian,
                rotation.z * kDegreesPerRadian);
    file.printf(")\n");
}

}  // namespace vl2
