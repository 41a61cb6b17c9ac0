#pragma once
// Markers of the animation file: transforms tagged "AnimMarker" whose keys
// name a time range, each linked to the curves of the joints keyed at both
// ends of that range.
#include <maya/MObject.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

// Start, end and inner keys of a marker, in seconds as the file stores them.
struct MarkerRange {
    bool valid = false;
    float start = 0.0f, end = 0.0f, innerStart = 0.0f, innerEnd = 0.0f;
};

// A joint and the CURV indices of its consecutive curves keyed at the range.
struct JointMapping {
    std::string joint;
    std::vector<std::uint32_t> curves;
};

// The game's mapping has room for this many curve indices.
constexpr std::size_t kMaxCurvesPerMapping = 7;

struct Marker {
    MObject node;
    std::string name;     // short name
    std::string dagPath;  // for the log
    MarkerRange range;
    std::vector<JointMapping> mappings;  // empty without a valid range
};

// Every marker in depth-first DAG order, with its range and mappings built
// against the scene's curves (listed in CURV order). Logs what it finds.
std::vector<Marker> collectMarkers(const std::vector<MObject>& curves);

// The range from the key times of the first of the marker's six channels
// keyed more than once.
MarkerRange markerRange(const MObject& marker);

// A key at k (seconds, single precision) counts as at T within 0.0001 * T.
bool keyIsAt(float k, float t);

// Consecutive curves of one joint keyed at both start and end share a
// mapping; other curves are skipped with a message on channel 1.
std::vector<JointMapping> buildJointMappings(const std::vector<MObject>& curves, float start, float end);

}  // namespace vl2
