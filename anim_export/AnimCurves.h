#pragma once
// Animation curves as both file kinds store them: every curve node of the
// scene in dependency-iterator order, one record per curve.
#include <chunk/ChunkWriter.h>

#include <maya/MObject.h>
#include <maya/MTime.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl2 {

// Frames per second the game plays the host's time unit at; 1 for units it
// has no frame rate for.
std::uint32_t framesPerSecond(MTime::Unit unit);
std::uint32_t framesPerSecond();

// Every animation-curve node in iterator order. False (with the messages
// logged and the list emptied) when the scene cannot be walked.
bool listAnimCurves(std::vector<MObject>& curves);
// The number of curve nodes; 0 when they cannot be listed.
std::uint32_t countAnimCurves();

// One curve record. A nameOffset of 0 or more is written as the offset of
// the name in the string table and advanced past it (name + terminator); a
// negative one writes the name inline. Returns the advanced offset.
std::int64_t writeCurveRecord(ChunkWriter& writer, const MObject& curve, std::int64_t nameOffset);
// The curve chunk with the identifier (CURV, ANIM); nothing when the scene
// has no curve. ANIM carries its count first. Returns the advanced offset.
std::int64_t writeCurveChunk(ChunkWriter& writer, std::uint32_t id, std::int64_t nameOffset);

// An error (channel 2) when the file took numbers that were not finite,
// which the writer wrote as 0.
void reportNonFinite(const ChunkWriter& writer);

// A curve name taken apart as the markers read it: Rig:Arm_L_rotateX is
// namespace "Rig", joint "Arm_L", channel "rotateX". Without a namespace the
// namespace is the whole node part.
struct CurveNameParts {
    std::string nameSpace;
    std::string joint;
    std::string channel;
};
CurveNameParts splitCurveName(const std::string& name);

}  // namespace vl2
