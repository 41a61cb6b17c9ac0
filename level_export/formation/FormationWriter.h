#pragma once
// The formation writer: one formationSlot line per ship of a formation laid
// out as transforms ship0, ship1 ... tagged "Formation", each with the ship's
// offset from the formation centre and its heading and up vectors.
#include <maya/MFileObject.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vl2 {

extern const char kFormationWriterVersion[];  // "1.00"
extern const char kFormationSignature[];      // first line of every formation script

// Where a formation goes: the chosen name, with ".lua" appended unless it
// ends in it already (any case), and the name the header shows without it.
struct FormationOutputName {
    MString path;
    MString baseName;
};
FormationOutputName formationOutputName(const MString& shortName, const MString& fullName);

// A transform tagged "Formation" whose short name is "ship" and a number.
bool isFormationShip(MObject node);

// The whole export, as the "lua" translator runs it.
MStatus exportFormation(const MFileObject& file);

}  // namespace vl2
