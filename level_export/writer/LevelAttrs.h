#pragma once
// Attribute reads of the level writer: the shared helpers, plus a check that
// the attribute holds the kind of value asked for. A text asked of a number
// attribute, or a number of a text, is reported once and treated as missing,
// rather than turning into "0" or a stray text in the script.
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vl2 {

MStatus readText(MObject node, const char* attribute, MString& value, bool followChild = true);
MStatus readInt(MObject node, const char* attribute, int& value, bool followChild = true);
MStatus readDouble(MObject node, const char* attribute, double& value, bool followChild = true);

}  // namespace vl2
