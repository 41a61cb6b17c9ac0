/*
 * Exports the scene as a Lua level script. exportLevel registers the object kinds, resets the
 * shared session state and the warning list, opens a ScriptFile and writes the header. One
 * walkLevelScene pass fills a LevelScene with players and ship groups and hands each visible
 * tagged transform to the registry; the registry can write its objects only after that walk.
 * Settings and description come from one data node found by name, and nothing reaches disk until
 * the final commit.
 */
#include "LevelWriter.h"

#include "FiniteValues.h"
#include "LevelAttrs.h"
#include "LevelKinds.h"
#include "LevelState.h"

#include <attr_helpers.h>
#include <platform/platform.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MStringArray.h>

#include <cctype>
#include <cstdio>

namespace vl2 {

const char kLevelWriterVersion[] = "1.10";
const char kLevelSignature[] = "--  vl2 level exporter generated file\n";

namespace {
const char kRule[] = "--=============================================================================\n";
}

// The extension test is case-blind and needs a dot after the first character: "Map.LEVEL" keeps
// the full name and gives base "Map", while ".level" or "Map.txt" get ".level" appended and keep
// the short name whole as the base.
LevelOutputName levelOutputName(const MString& shortName, const MString& fullName) {
    const int dot = shortName.rindex('.');
    if (dot > 0 && shortName.substring(dot, static_cast<int>(shortName.length()) - 1).toLowerCase() == ".level")
        return {fullName, shortName.substring(0, dot - 1)};
    return {fullName + ".level", shortName};
}

std::vector<MString> squadronListMembers(const MString& list) {
    std::vector<MString> members;
    const std::string text(list.asChar(), list.length());
    size_t start = 0;
    // Only text closed by a comma becomes a member: "a,,b,c" gives "a" and "b", since the empty
    // piece is skipped and "c" has no comma after it.
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        if (comma > start) members.emplace_back(text.substr(start, comma - start).c_str());
        start = comma + 1;
    }
    return members;
}

void showLevelWarning(const MString& title, const MString& message) {
    // Title and message go through melQuoted because they are spliced into a MEL command; the
    // command runs with display and undo both off.
    MGlobal::executeCommand(MString("confirmDialog -title \"") + melQuoted(title) + "\" -message \"" +
                                melQuoted(message) + "\" -button \"OK\";\t",
                            false, false);
}

void showNonFiniteWarnings() {
    // One dialog per distinct value, and one for the rest past a handful: a
    // broken mesh must not bury the designer in dialogs.
    constexpr size_t kMostDialogs = 10;
    std::vector<MString> shown;
    size_t more = 0;
    for (const MString& w : nonFiniteWarnings()) {
        bool seen = false;
        for (const MString& s : shown) seen = seen || s == w;
        if (seen) continue;
        // Once ten different values have had a dialog, every later warning not among them is only
        // counted, repeats included: twelve different warnings give ten dialogs and a last one
        // saying 2 more.
        if (shown.size() == kMostDialogs) {
            ++more;
            continue;
        }
        shown.push_back(w);
        showLevelWarning("Level Value Warning:", w);
    }
    if (more)
        showLevelWarning("Level Value Warning:",
                         MString("Warning: ") + std::to_string(more).c_str() + " more values are not finite numbers; 0 is written instead.");
}

void writeLevelHeader(ScriptFile& file, const MString& baseName) {
    file.printf("%s", kLevelSignature);
    file.printf("%s", kRule);
    file.printf("--  Name    : %s.level\n", luaCommentText(baseName).c_str());
    file.printf("--  Purpose : Automatically generated level file by the level exporter.\n");
    file.printf("--  Created %s by the level exporter.\n", vl2platform::longDateToday().c_str());
    file.printf("--  Copyright Brightmoor. All rights reserved.\n");
    file.printf("%s", kRule);
    file.printf("\n");
}

// A group around a single transform reads the same tagged shape as that
// transform does; only the inner one (with its own layer) places the object,
// so the object is not written twice.
namespace {
bool wrapsOneTransform(MObject node) {
    MFnDagNode fn(node);
    return fn.childCount() == 1 && fn.child(0).hasFn(MFn::kTransform);
}
}  // namespace

void walkLevelScene(LevelObjectRegistry& registry, LevelScene& scene) {
    for (MItDag it; !it.isDone(); it.next()) {
        MDagPath path;
        if (it.getPath(path).error()) std::printf("Error getting path\n");
        MStatus st;
        MObject node = it.currentItem(&st);
        if (st.error() || node.isNull()) {
            std::printf("Error getting node\n");
            continue;
        }

        // Groups and players are read from every node, hidden layers and non-transforms included,
        // before the visibility test below.
        if (attributeExists(node, "SobGroupAttr")) {
            SobGroup group;
            MString list;
            readText(node, "SquadronList", list, false);
            group.members = squadronListMembers(list);
            group.name = nodeName(node);
            scene.groups.push_back(group);
        }

        if (attributeExists(node, "PlayerName")) {
            LevelPlayer player;
            player.present = true;
            readText(node, "PlayerName", player.name, false);
            readInt(node, "StartingResources", player.resources, false);
            readInt(node, "RaceID", player.raceID, false);
            const MString name = nodeName(node);
            // The slot is the name's last character read as a digit: "player3" goes to slot 3. An
            // empty name gives 6, and a non-digit wraps the unsigned subtraction to a large value,
            // so both fail the test and the player is dropped; a later node with the same slot
            // replaces an earlier one.
            const unsigned slot = name.length() ? static_cast<unsigned>(name.asChar()[name.length() - 1] - '0') : 6u;
            if (slot < 6) scene.players[slot] = player;
        }

        if (!isLayerVisible(displayLayerName(node)) || !node.hasFn(MFn::kTransform)) continue;
        if (wrapsOneTransform(node)) continue;
        MString objectType;
        // A read error or an empty objectType skips the node; otherwise the type text chooses what
        // registry.dispatch makes of it.
        if (getAttrString(node, "objectType", objectType, true).error() || objectType.length() == 0) continue;
        std::printf("Writing: %s.\n", path.fullPathName().asChar());
        registry.dispatch(objectType, node);
    }
}

void writeSobGroups(ScriptFile& file, const std::vector<SobGroup>& groups) {
    for (const SobGroup& g : groups) {
        // A nameless group is skipped with all its members; empty member names in a named group
        // are skipped one by one, and the escaped group name is reused on each addToSOBGroup line.
        if (g.name.length() == 0) continue;
        const std::string group = luaText(g.name);
        file.printf("\tcreateSOBGroup(\"%s\")\n", group.c_str());
        for (const MString& m : g.members)
            if (m.length()) file.printf("\taddToSOBGroup(\"%s\",\"%s\")\n", luaText(m).c_str(), group.c_str());
        file.printf("\n");
    }
}

void writeLevelDescription(ScriptFile& file, MObject dataNode) {
    MString desc;
    if (readText(dataNode, "levelDesc", desc, false) == MStatus::kSuccess && desc.length())
        file.echo("levelDesc = \"%s\";\n", luaText(desc).c_str());
    file.printf("\n");
}

MStatus exportLevel(const MFileObject& fileObject, const MString& options) {
    LevelObjectRegistry registry;
    registerLevelKinds(registry);

    LevelSession& session = levelSession();
    // The session outlives one export, so its flag and pendingSfxPath are reset here, and the
    // warning list too, or the dialogs would repeat values from an earlier export.
    session.scriptSourcing = true;
    session.pendingSfxPath = MString();
    nonFiniteWarnings().clear();
    MStringArray pieces;
    options.split(';', pieces);
    // Only an exact "noSource" piece matters; other pieces are ignored.
    for (unsigned i = 0; i < pieces.length(); ++i)
        if (pieces[i] == "noSource") session.scriptSourcing = false;

    const LevelOutputName out = levelOutputName(fileObject.name(), fileObject.fullName());
    std::printf("Level exporter v%s.  Exporting to %s.\n", kLevelWriterVersion, out.path.asChar());
    ScriptFile file;
    // A failed open returns before the walk, so the file already at the target stays untouched.
    if (!file.open(out.path.asChar())) {
        std::printf("**************************************************"
                    "**  ERROR:  Could not open file for writing!!!  **"
                    "**************************************************");
        std::printf("\n(%s)\n", file.error().c_str());
        std::fflush(stdout);
        return MStatus::kFailure;
    }
    writeLevelHeader(file, out.baseName);

    const MObject dataNode = objectByName("vl2levelDataNode");
    if (dataNode.isNull())
        std::printf("Warning: no single node named vl2levelDataNode; the level settings and description are left out.\n");

    file.printf("function DetermChunk()\n");
    LevelScene scene;
    // The walk must come before either writeObjects call because it fills the registry, which then
    // writes with true inside DetermChunk and with false inside NonDetermChunk.
    walkLevelScene(registry, scene);
    registry.writeObjects(file, true);
    writeSobGroups(file, scene.groups);
    file.printf("end -- end of deterministic function\n\n");

    file.printf("function NonDetermChunk()\n");
    registry.writeObjects(file, false);
    if (!dataNode.isNull()) writeLevelSettings(file, dataNode);
    file.printf("end -- end of nondeterm function\n\n");

    if (!dataNode.isNull()) writeLevelDescription(file, dataNode);

    writePlayers(file, registry, scene.players);
    writeCountsAndWarnings(file, registry);
    showNonFiniteWarnings();

    // Only commit puts the text on disk; if it fails the earlier file is kept and kFailure is
    // returned.
    const bool written = file.commit();
    if (!written) std::printf("ERROR: the level file could not be written (%s).\n", file.error().c_str());
    std::fflush(stdout);
    return written ? MStatus::kSuccess : MStatus::kFailure;
}

}  // namespace vl2
