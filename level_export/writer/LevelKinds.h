#pragma once
// The catalogue of object kinds. Each family of kinds offers its factories
// under their kind numbers; the catalogue adds them to a registry in the one
// order matches are tried. A new family adds its list to kindFamilies() in
// LevelKinds.cpp and nothing else changes.
#include "LevelObject.h"

#include <memory>
#include <vector>

namespace vl2 {

class LevelObjectRegistry;

struct KindEntry {
    int kind;
    std::unique_ptr<LevelObjectFactory> factory;
};
using KindFamily = std::vector<KindEntry> (*)();

// The families the writer knows.
const std::vector<KindFamily>& kindFamilies();

// Kind numbers in the order matches are tried (only one kind can match a
// given text, so the order shows nowhere in the file).
const std::vector<int>& kindRegistrationOrder();

// Adds every kind of every family, in registration order.
void registerLevelKinds(LevelObjectRegistry& registry);

// The single-placement kinds (squadrons, events, cameras, resources, sound,
// nexuses, world bounds, reactive-fleet slots).
std::vector<KindEntry> placedKinds();

// The kinds drawn as curves and meshes (AI paths, nebula branches, dust-cloud
// and nebula meshes).
std::vector<KindEntry> derivedKinds();

}  // namespace vl2
