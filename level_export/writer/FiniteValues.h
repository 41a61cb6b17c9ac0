#pragma once
// Numbers the game's Lua can read. printf writes an infinite or undefined
// value as "inf" or "-nan", which the game reads as an undefined global (and
// "-nan" as arithmetic on one), so the script aborts. Such a value becomes 0,
// and a warning naming the node and the attribute is printed and kept for the
// export's end (the level writer shows each in a dialog).
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <vector>

namespace vl2 {

double finiteOrZero(double value, const MString& node, const char* attribute);
float finiteOrZero(float value, const MString& node, const char* attribute);
// Each component on its own; the attribute names the whole.
void makeFinite(MVector& v, const MString& node, const char* attribute);
void makeFinite(MEulerRotation& r, const MString& node, const char* attribute);

// How a node is named in those warnings: its full path, else its name.
MString warningName(MObject node);
MString warningName(const MDagPath& path);

// The warnings of the current export, in the order met; cleared by each
// export's start.
std::vector<MString>& nonFiniteWarnings();

}  // namespace vl2
