#pragma once
// The level writer: walks the scene once, makes an object of every tagged
// node through the kind registry, and writes the level script: header, the
// two chunk functions, level settings and description, players, counts.
#include "LevelRegistry.h"
#include "ScriptFile.h"

#include <maya/MFileObject.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace vl2 {

extern const char kLevelWriterVersion[];       // "1.10"
extern const char kLevelSignature[];           // first line of every level script

// Where a level goes: the chosen name, with ".level" appended unless it ends
// in it already (any case), and the name the header shows without it.
struct LevelOutputName {
    MString path;
    MString baseName;
};
LevelOutputName levelOutputName(const MString& shortName, const MString& fullName);

// Player data from a node carrying "PlayerName".
struct LevelPlayer {
    bool present = false;
    MString name;
    int raceID = 0;
    int resources = 0;
};

// A ship group from a node carrying "SobGroupAttr".
struct SobGroup {
    MString name;
    std::vector<MString> members;
};

// The members of a "SquadronList": every text followed by a ",", empty ones
// skipped; text after the last "," is not a member.
std::vector<MString> squadronListMembers(const MString& list);

// Runs a modal host dialog with one OK button (the headless host prints it).
void showLevelWarning(const MString& title, const MString& message);
// The values of this export that were not finite and were written as 0.
void showNonFiniteWarnings();

// What one walk of the scene collects.
struct LevelScene {
    LevelPlayer players[6];
    std::vector<SobGroup> groups;
};

// Walks every DAG node: groups and players from every node, objects from
// visible tagged transforms.
void walkLevelScene(LevelObjectRegistry& registry, LevelScene& scene);

void writeLevelHeader(ScriptFile& file, const MString& baseName);
void writeSobGroups(ScriptFile& file, const std::vector<SobGroup>& groups);
void writeLevelSettings(ScriptFile& file, MObject dataNode);
void writeLevelDescription(ScriptFile& file, MObject dataNode);
void writePlayers(ScriptFile& file, const LevelObjectRegistry& registry, const LevelPlayer players[6]);
void writeCountsAndWarnings(ScriptFile& file, const LevelObjectRegistry& registry);

// The whole export, as the "level" translator runs it.
MStatus exportLevel(const MFileObject& file, const MString& options);

}  // namespace vl2
