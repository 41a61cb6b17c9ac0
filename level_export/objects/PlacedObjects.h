#pragma once
// The kinds that stand for one placed object each: one script line per
// object (a sound volume may add the sound-effect path line before its own).
#include "Placement.h"

#include <LevelObject.h>

namespace vl2 {

// Squadron or team: kind 1.
class SquadronObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }
    // The player the squadron belongs to, for the players block.
    int playerNumber() const { return player; }

    MString nodeName, objectName;
    int player = 0, inHyperspace = 0, numShips = 0;
    MVector position;
    MEulerRotation rotation;
};

// Event point: kind 2.
class EventPointObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName;
    MVector position;
    MEulerRotation rotation;
};

// Event sphere (kind 3) and event cube (kind 4) share the reader.
class EventVolumeObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName;
    MVector centre, size;

protected:
    explicit EventVolumeObject(bool sphere) : sphere_(sphere) {}

private:
    bool sphere_;
};
class EventSphereObject : public EventVolumeObject {
public:
    EventSphereObject() : EventVolumeObject(true) {}
};
class EventCubeObject : public EventVolumeObject {
public:
    EventCubeObject() : EventVolumeObject(false) {}
};

// Camera: kind 6.
class CameraObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return cameraName; }

    MString cameraName;
    MVector position, target;
};

// Resource well: kind 7.
class ResourceWellObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return shapeName; }

    MString shapeName;
    int value = 0;
};

// Asteroid (kind 8) and salvage (kind 9) share the reader.
class ResourceObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName, groupName;
    int canBeToppedUp = 0, value = 0;
    MVector position;
    MEulerRotation rotation;

protected:
    explicit ResourceObject(const char* call) : call_(call) {}

private:
    const char* call_;
};
class AsteroidObject : public ResourceObject {
public:
    AsteroidObject() : ResourceObject("addAsteroid") {}
};
class SalvageObject : public ResourceObject {
public:
    SalvageObject() : ResourceObject("addSalvage") {}
};

// Dust cloud: kind 10.
class DustCloudObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString nodeName, objectName;
    int canBeToppedUp = 0, value = 100;
    MVector position;
    MEulerRotation rotation;
};

// Pebble: kind 11.
class PebbleObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName, groupName;
    MVector position;
    MEulerRotation rotation;
};

// Sound volume: kind 12. It keeps no name of its own.
class SoundVolumeObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return MString(); }

    MString objectName, patchName, environmentName;
    double musicFadeValue = 0, musicFadeTime = 0;
    MVector position, scale;
    MEulerRotation rotation;
};

// Sound emitter: kind 13.
class SoundEmitterObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName, fileName;  // written after the game's sound folder
    MVector position;
};

// Nebula nexus: kind 15.
class NebulaNexusObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return nodeName; }

    MString nodeName, objectName;
    int value = 100;
    MVector position;
    double radius = 100.0;
};

// World bound: kind 18, any object type beginning "WorldBound".
class WorldBoundObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }
    // The largest of the three scale factors, for the size check.
    double largestScale() const;

    MString objectName, boundType;
    MVector position, size{0, 0, 0};
};

// Reactive-fleet slot: kind 19.
class ReactiveFleetSlotObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName, sobGroupName, allowedShipTypes;
    int player = 0, inHyperspace = 0;
    MVector position;
    MEulerRotation rotation;
};

// Reactive-fleet resource slot: kind 21.
class ReactiveFleetResourceSlotObject : public LevelObject {
public:
    MStatus read(MObject node) override;
    void write(ScriptFile& file) override;
    MString name() const override { return objectName; }

    MString objectName;
    MVector position;
    MEulerRotation rotation;
};

// The resource value of wells, asteroids, salvage, dust clouds and nexuses:
// "RUPercentageMultiplier", else "objectNumber"; failure when neither reads.
MStatus readResourceValue(MObject node, int& value);

// A required text that must not be empty.
MStatus readName(MObject node, const char* attribute, MString& value);

}  // namespace vl2
