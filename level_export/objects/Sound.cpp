// Sound volumes (music and sound environments over a region) and ambient
// sound emitters.
#include "PlacedObjects.h"

#include <LevelAttrs.h>
#include <LevelState.h>

namespace vl2 {

MStatus SoundVolumeObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    MString loadPath;
    MString& pending = levelSession().pendingSfxPath;
    if (readText(node, "loadPath", loadPath) == MStatus::kSuccess && loadPath.length() && loadPath != pending)
        pending = loadPath;
    readText(node, "objectName", objectName);
    readText(node, "patchName", patchName);
    readText(node, "environmentName", environmentName);
    readDouble(node, "musicFadeValue", musicFadeValue);
    readDouble(node, "musicFadeTime", musicFadeTime);
    const MDagPath t = placingTransform(shape, false);
    const MEulerRotation r = worldRotation(t);
    rotation = MEulerRotation(r.x * kDegreesPerRadian, r.y * kDegreesPerRadian, r.z * kDegreesPerRadian);
    scale = scaleOf(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void SoundVolumeObject::write(ScriptFile& file) {
    // Every object is read before any is written, so the first volume
    // written announces the last path met in the scene, and only it does.
    MString& pending = levelSession().pendingSfxPath;
    if (pending.length()) {
        file.printf("\tsetSfxPath(\"%s\")\n", luaText(pending).c_str());
        pending = MString();
    }
    file.printf("\taddSoundEmitter(\"%s\", \"%s\", \"%s\",", luaText(objectName).c_str(), luaText(patchName).c_str(),
                luaText(environmentName).c_str());
    file.printf(" %.0f,%.0f,%.0f,", position.x, position.y, position.z);
    file.printf(" %.2f, %.2f, %.2f,", rotation.x, rotation.y, rotation.z);
    file.printf(" %.2f, %.2f,", musicFadeValue, musicFadeTime);
    file.printf(" %.0f, %.0f,%.0f )\n", scale.x, scale.y, scale.z);
}

MStatus SoundEmitterObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readName(node, "filename", fileName).error()) return MStatus::kFailure;
    position = meshCentre(shape);
    return MStatus::kSuccess;
}

void SoundEmitterObject::write(ScriptFile& file) {
    // The game's sound folder, its backslashes already escaped for the script.
    static const char kPrefix[] = "Data:Sound\\\\SFX\\\\LevelAmbience\\\\";
    static_assert(sizeof kPrefix - 1 == 32, "the prefix is 32 characters");
    file.printf("\taddAmbientSound(\"%s%s\",\t", kPrefix, luaText(fileName).c_str());
    file.printf("{%.0f, %.0f, %.0f}", position.x, position.y, position.z);
    file.printf(")\n");
}

}  // namespace vl2
