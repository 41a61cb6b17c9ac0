#include "FormationWriter.h"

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

namespace vl2 {

const char kFormationWriterVersion[] = "1.00";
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
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform); !it.isDone(); it.next()) {
        MObject node = it.currentItem();
        if (isFormationShip(node)) ++count;
    }
    return count;
}

// One slot from the ship's transform: its world position, and the local
// matrix's z and y rows (scale kept in their length).
void writeSlot(ScriptFile& file, int slot, MObject node) {
    MDagPath path;
    MFnDagNode(node).getPath(path);
    MFnTransform fn(path);
    const MVector offset = fn.translation(MSpace::kWorld);
    const MMatrix m = fn.transformation().asMatrix();
    file.echo("formationSlot(%d, {%.3f,%.3f,%.3f}, {%.3f,%.3f,%.3f}, {%.3f,%.3f,%.3f} );\r\n", slot, offset.x,
              offset.y, offset.z, m[2][0], m[2][1], m[2][2], m[1][0], m[1][1], m[1][2]);
}
}  // namespace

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

    const int count = countFormationShips();
    std::printf("%d ships found in formation.\n", count);

    // Slots are numbered without gaps; the names may have them.
    int k = 0;
    for (int n = 0; k < count; ++n) {
        if (n > k + kMaxGap) {
            std::printf("Error: could not find all %d ships; bailing.\n", count);
            break;
        }
        const MString name = MString("ship") + std::to_string(n).c_str();
        MObject node = objectByName(name);
        if (node.isNull()) {
            std::printf("Warning: %s not found.\n", name.asChar());
            continue;
        }
        if (!node.hasFn(MFn::kTransform)) {
            // A shape or a non-scene node of that name has no place to give.
            std::printf("Warning: %s is not a transform; it is skipped.\n", name.asChar());
            continue;
        }
        std::printf("[%s] ", name.asChar());
        writeSlot(file, k, node);
        ++k;
    }

    const bool written = file.commit();
    if (!written) std::printf("Error: the formation file could not be written (%s).\n", file.error().c_str());
    std::fflush(stdout);
    return written ? MStatus::kSuccess : MStatus::kFailure;
}

}  // namespace vl2
