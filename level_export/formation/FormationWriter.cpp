/*
 * Writes a formation script: a CRLF header, then one formationSlot line for each transform tagged
 * "Formation" whose short name is ship followed by a number. exportFormation first counts those
 * ships. It then tries ship0, ship1 ... in turn, looking each name up directly and walking the DAG
 * when a duplicated name defeats the lookup. Each ship found gets the next gapless slot number,
 * with its world offset and the z and y rows of its local matrix. The walk stops once every
 * counted ship has a slot, or once the name number runs more than kMaxGap past the slots written.
 * Nothing reaches disk until the final commit, and the non-finite warnings are cleared at the
 * start of each export.
 */
#include "FormationWriter.h"

#include <FiniteValues.h>
#include <ScriptFile.h>
#include <attr_helpers.h>
#include <platform/platform.h>

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vl2 {

const char kFormationWriterVersion[] = "1.00";
// Every header line ends in "\r\n", and so do the slot lines.
const char kFormationSignature[] = "--  vl2 formation exporter generated file\r\n";

namespace {
const char kRule[] = "--=============================================================================\r\n";

// The game gives up looking for the next slot's ship after this many
// missing numbers in a row.
constexpr int kMaxGap = 100;

void writeHeader(ScriptFile& file, const MString& baseName) {
    file.printf("%s", kFormationSignature);
    file.printf("%s", kRule);
    file.printf("--  Name    : %s.lua\r\n", luaCommentText(baseName).c_str());
    file.printf("--  Purpose : Lua definition file for formations in velmora 2.\r\n");
    file.printf("--\r\n");
    file.printf("--\r\n");
    // The date and the base name pass through luaCommentText before they go into the comment
    // lines.
    file.printf("--  Created %s by the formation exporter.\r\n", luaCommentText(vl2platform::longDateToday()).c_str());
    file.printf("--  Copyright Brightmoor. All rights reserved.\r\n");
    file.printf("%s", kRule);
    file.printf("\r\n");
    file.printf("--  format   slot-number   vector-offset   vector-heading   vector-up\r\n");
    file.printf("--  slot-number ranges from [0, number of slots).\r\n");
    file.printf("--  offset determines offset from centre of formation.\r\n");
    file.printf("--  heading and up determine coordinate system of ship.\r\n");
    file.printf("\r\n");
}

int countFormationShips() {
    int count = 0;
    // The whole scene is walked depth first, visiting every transform.
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform); !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        if (isFormationShip(node)) ++count;
    }
    return count;
}

// Formation ships sharing a short name (a duplicated group): a lookup by that
// name matches none of them, so they are found by walking, in walk order.
std::vector<MObject> shipsNamed(const MString& name) {
    std::vector<MObject> ships;
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform); !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        // Nodes are matched by short name, so every duplicate is collected, in walk order.
        if (nodeName(node) == name && isFormationShip(node)) ships.push_back(node);
    }
    return ships;
}

// One slot from the ship's transform: its world position, and the local
// matrix's z and y rows (scale kept in their length).
void writeSlot(ScriptFile& file, int slot, MObject node) {
    MDagPath path;
    MFnDagNode(node).getPath(path);
    MFnTransform fn(path);
    const MString name = warningName(path);
    // The offset is the world translation.
    MVector offset = fn.translation(MSpace::kWorld);
    makeFinite(offset, name, "translate");
    // transformation() is the local matrix. Row 2 is the z axis, used as heading, and row 1 is the
    // y axis, used as up. The rows are not normalised, so a uniform scale of 2 gives vectors of
    // length 2.
    const MMatrix m = fn.transformation().asMatrix();
    MVector heading(m[2][0], m[2][1], m[2][2]), up(m[1][0], m[1][1], m[1][2]);
    makeFinite(heading, name, "heading");
    makeFinite(up, name, "up");
    file.echo("formationSlot(%d, {%.3f,%.3f,%.3f}, {%.3f,%.3f,%.3f}, {%.3f,%.3f,%.3f} );\r\n", slot, offset.x,
              offset.y, offset.z, heading.x, heading.y, heading.z, up.x, up.y, up.z);
}
}  // namespace

// For "wedge.LUA" the path is left unchanged and the base name is "wedge". For "wedge" the path
// gets ".lua" appended. With dot > 0, the name ".lua" counts as having no extension and becomes
// ".lua.lua".
FormationOutputName formationOutputName(const MString& shortName, const MString& fullName) {
    const int dot = shortName.rindex('.');
    if (dot > 0 && shortName.substring(dot, static_cast<int>(shortName.length()) - 1).toLowerCase() == ".lua")
        return {fullName, shortName.substring(0, dot - 1)};
    return {fullName + ".lua", shortName};
}

bool isFormationShip(MObject node) {
    if (node.isNull() || !node.hasFn(MFn::kTransform)) return false;
    MString type;
    if (getAttrString(node, "objectType", type, true).error() || type != "Formation") return false;
    const MString name = nodeName(node);
    // A name must be longer than 4 characters, so "ship" alone is rejected. "ship12" leaves "12"
    // to test, while "ship-1" fails isUnsigned.
    if (name.length() <= 4 || name.substring(0, 3) != "ship") return false;
    const MString number = name.substring(4, static_cast<int>(name.length()) - 1);
    return number.isInt() && number.isUnsigned();
}

MStatus exportFormation(const MFileObject& fileObject) {
    const FormationOutputName out = formationOutputName(fileObject.name(), fileObject.fullName());
    std::printf("Formation exporter v%s.  Exporting to %s.\n", kFormationWriterVersion, out.path.asChar());
    ScriptFile file;
    if (!file.open(out.path.asChar())) {
        std::printf("Error: could not open the formation file for writing (%s).\n", file.error().c_str());
        std::fflush(stdout);
        return MStatus::kFailure;
    }
    writeHeader(file, out.baseName);

    nonFiniteWarnings().clear();
    // The count decides when the slot loop ends, so it is taken before any slot is written.
    const int count = countFormationShips();
    std::printf("%d ships found in formation.\n", count);

    // Slots are numbered without gaps; the names may have them.
    int k = 0;
    for (int n = 0; k < count; ++n) {
        // For example, with 3 ships where ship0 and ship1 exist, k is 2. Names ship2 to ship102
        // are tried, and at n = 103 (more than 2 + 100) the loop gives up.
        if (n > k + kMaxGap) {
            std::printf("Error: could not find all %d ships; bailing.\n", count);
            break;
        }
        const MString name = MString("ship") + std::to_string(n).c_str();
        // A short name that several nodes share finds nothing here, so such a name falls through
        // to the DAG walk.
        MObject node = objectByName(name);
        std::vector<MObject> ships;
        if (!node.isNull()) ships.push_back(node);
        else ships = shipsNamed(name);
        if (ships.empty()) {
            std::printf("Warning: %s not found.\n", name.asChar());
            continue;
        }
        if (ships.size() > 1)
            std::printf("Warning: %d ships are named %s; each takes a slot of its own.\n",
                        static_cast<int>(ships.size()), name.asChar());
        for (const MObject& ship : ships) {
            // A node found by direct lookup is not checked with isFormationShip, so this test is
            // what keeps non-transforms out.
            if (!ship.hasFn(MFn::kTransform)) {
                // A shape or a non-scene node of that name has no place to give.
                std::printf("Warning: %s is not a transform; it is skipped.\n", name.asChar());
                continue;
            }
            // With duplicates, each ship is shown by its full path so the user can tell them
            // apart.
            std::printf("[%s] ", (ships.size() > 1 ? dagPathName(ship) : name).asChar());
            writeSlot(file, k, ship);
            // k advances only when a slot is written, which keeps slot numbers gapless whatever
            // gaps the names have.
            ++k;
        }
    }

    // A failed commit is reported, and stdout is flushed on both the success and the failure path.
    const bool written = file.commit();
    if (!written) std::printf("Error: the formation file could not be written (%s).\n", file.error().c_str());
    std::fflush(stdout);
    return written ? MStatus::kSuccess : MStatus::kFailure;
}

}  // namespace vl2
