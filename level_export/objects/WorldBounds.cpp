// World bounds: the inner and outer box of the playing area.
#include "PlacedObjects.h"

#include <LevelAttrs.h>

#include <algorithm>
#include <cstdio>

namespace vl2 {

namespace {
// Matches the word anywhere in the text, not only as a prefix.
bool contains(const MString& text, const char* word) { return text.indexW(MString(word)) >= 0; }
}  // namespace

MStatus WorldBoundObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    if (readText(node, "objectName", objectName).error()) return MStatus::kFailure;
    if (readName(node, "objectType", boundType).error()) return MStatus::kFailure;
    // A bound type must name Inner or Outer; any other type is dropped with an error and writes
    // nothing.
    if (!contains(boundType, "Inner") && !contains(boundType, "Outer")) {
        std::printf("Error: world bound '%s' must contain 'Inner' or 'Outer'.", boundType.asChar());
        return MStatus::kFailure;
    }
    const MDagPath t = placingTransform(shape, false);
    // The size is the placing transform's scale, not a mesh measure. skipJoint is off, so a joint
    // directly above the shape is taken as the placing transform.
    size = scaleOf(t);
    position = worldPosition(t);
    return MStatus::kSuccess;
}

void WorldBoundObject::write(ScriptFile& file) {
    // Inner is tested first, so a type containing both words is written as the inner bound.
    file.printf(contains(boundType, "Inner") ? "\tsetWorldBoundsInner" : "\tsetWorldBoundsOuter");
    file.printf("({%.2f, %.2f, %.2f}, {%.2f, %.2f, %.2f})\n", position.x, position.y, position.z, size.x, size.y,
                size.z);
}

// Example: size (2, 5, 3) gives 5.
double WorldBoundObject::largestScale() const { return std::max(size.x, std::max(size.y, size.z)); }

}  // namespace vl2
