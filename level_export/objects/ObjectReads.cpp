/*
 * Shared attribute reads: a resource value taken from either of two attributes, and a name that
 * has to exist and be non-empty.
 */
#include "PlacedObjects.h"

#include <LevelAttrs.h>

namespace vl2 {

MStatus readResourceValue(MObject node, int& value) {
    // RUPercentageMultiplier is tried first, and objectNumber only when that read fails. The
    // result is failure only when neither attribute can be read.
    if (readInt(node, "RUPercentageMultiplier", value).error() && readInt(node, "objectNumber", value).error())
        return MStatus::kFailure;
    return MStatus::kSuccess;
}

MStatus readName(MObject node, const char* attribute, MString& value) {
    // An empty value counts as failure, just like a missing attribute.
    if (readText(node, attribute, value).error() || value.length() == 0) return MStatus::kFailure;
    return MStatus::kSuccess;
}

}  // namespace vl2
