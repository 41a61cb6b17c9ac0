/*
 * Replaces infinite or undefined numbers with 0 before they reach the script, using
 * nonFiniteWarning to decide and to word the warning. Each replacement prints its warning and
 * appends it to one process-wide list that persists until cleared. The float, vector and rotation
 * forms all go through the double version, so each component gets its own warning, named by the
 * attribute plus X, Y or Z.
 */
#include "FiniteValues.h"

#include <attr_helpers.h>

#include <maya/MFnDependencyNode.h>

#include <cstdio>

namespace vl2 {

std::vector<MString>& nonFiniteWarnings() {
    static std::vector<MString> warnings;
    return warnings;
}

double finiteOrZero(double value, const MString& node, const char* attribute) {
    const MString message = nonFiniteWarning(value, node, attribute);
    // An empty message means the value passed the check, so it is returned unchanged and nothing
    // is recorded.
    if (message.length() == 0) return value;
    std::printf("%s\n", message.asChar());
    nonFiniteWarnings().push_back(message);
    return 0.0;
}

float finiteOrZero(float value, const MString& node, const char* attribute) {
    return static_cast<float>(finiteOrZero(static_cast<double>(value), node, attribute));
}

void makeFinite(MVector& v, const MString& node, const char* attribute) {
    const std::string a = attribute;
    v.x = finiteOrZero(v.x, node, (a + "X").c_str());
    v.y = finiteOrZero(v.y, node, (a + "Y").c_str());
    v.z = finiteOrZero(v.z, node, (a + "Z").c_str());
}

void makeFinite(MEulerRotation& r, const MString& node, const char* attribute) {
    const std::string a = attribute;
    r.x = finiteOrZero(r.x, node, (a + "X").c_str());
    r.y = finiteOrZero(r.y, node, (a + "Y").c_str());
    r.z = finiteOrZero(r.z, node, (a + "Z").c_str());
}

MString warningName(MObject node) {
    if (node.isNull()) return MString("(no node)");
    if (node.hasFn(MFn::kDagNode)) return dagPathName(node);
    return nodeName(node);
}

MString warningName(const MDagPath& path) { return path.isValid() ? path.fullPathName() : MString("(no node)"); }

}  // namespace vl2
