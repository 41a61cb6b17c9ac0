// The single-placement family of kinds and the object types that select them.
#include "PlacedObjects.h"

#include <LevelKinds.h>

namespace vl2 {

namespace {
// Builds one kind entry: the kind number and a factory of T that answers to the given object-type
// words, matched exactly unless match says otherwise.
template <class T>
KindEntry kind(int number, std::initializer_list<const char*> words, bool deterministic,
               TypeMatch match = TypeMatch::Exact) {
    return KindEntry{number, std::make_unique<TypedFactory<T>>(words, deterministic, match)};
}
// These are named values for the factory's deterministic flag.
constexpr bool kDeterm = true;
constexpr bool kNonDeterm = false;
}  // namespace

std::vector<KindEntry> placedKinds() {
    std::vector<KindEntry> k;
    // Squadrons answer to two object types, "Squadron" and "Team".
    k.push_back(kind<SquadronObject>(1, {"Squadron", "Team"}, kDeterm));
    k.push_back(kind<EventPointObject>(2, {"EventPoint"}, kDeterm));
    k.push_back(kind<EventSphereObject>(3, {"EventSphere"}, kDeterm));
    k.push_back(kind<EventCubeObject>(4, {"EventCube"}, kDeterm));
    k.push_back(kind<CameraObject>(6, {"Camera"}, kDeterm));
    k.push_back(kind<ResourceWellObject>(7, {"ResourceWell"}, kDeterm));
    k.push_back(kind<AsteroidObject>(8, {"Asteroid"}, kDeterm));
    k.push_back(kind<SalvageObject>(9, {"Salvage"}, kDeterm));
    k.push_back(kind<DustCloudObject>(10, {"DustCloud"}, kDeterm));
    // Numbers 5, 14, 16, 17 and 20 do not appear here, because derivedKinds registers them.
    k.push_back(kind<PebbleObject>(11, {"Pebble"}, kNonDeterm));
    k.push_back(kind<SoundVolumeObject>(12, {"SoundVolume"}, kNonDeterm));
    k.push_back(kind<SoundEmitterObject>(13, {"SoundEmitter"}, kNonDeterm));
    k.push_back(kind<NebulaNexusObject>(15, {"NebulaNexus"}, kDeterm));
    // WorldBound is the only kind in this list matched by prefix, so any object type that starts
    // with "WorldBound" selects it.
    k.push_back(kind<WorldBoundObject>(18, {"WorldBound"}, kDeterm, TypeMatch::Prefix));
    k.push_back(kind<ReactiveFleetSlotObject>(19, {"ReactiveFleetSlot"}, kNonDeterm));
    k.push_back(kind<ReactiveFleetResourceSlotObject>(21, {"ReactiveFleetResourceSlot"}, kNonDeterm));
    return k;
}

}  // namespace vl2
