/*
 * Wraps the shared attribute getters so that a read succeeds only when the attribute's type fits
 * the request. Each read first runs the getter into a copy, then asks the scene for the plug's
 * type with a getAttr -type command. The caller's value changes only after both steps pass.
 * Doubles are then passed through finiteOrZero, naming the node the value came from.
 */
#include "LevelAttrs.h"

#include "FiniteValues.h"

#include <attr_helpers.h>

#include <maya/MGlobal.h>

#include <cstdio>
#include <cstring>

namespace vl2 {

namespace {
enum class Want { Text, Number };

bool isNumberType(const MString& type) {
    static const char* const kNumbers[] = {"bool",  "byte",         "char",         "short",       "long",
                                           "int",   "enum",         "float",        "double",      "doubleLinear",
                                           "doubleAngle", "floatLinear", "floatAngle", "time"};
    for (const char* t : kNumbers)
        if (type == t) return true;
    return false;
}

// Whether the attribute (already known to exist) holds what is wanted. An
// attribute whose type cannot be asked passes.
bool holds(MObject node, const char* attribute, bool followChild, Want want) {
    // With followChild set, the type is asked of followSingleChild(node), so the plug name is
    // built from that node's path.
    MObject target = followChild ? followSingleChild(node) : node;
    const MString plug = dagPathName(target) + "." + attribute;
    MString type;
    if (MGlobal::executeCommand(MString("getAttr -type ") + quotedWord(plug) + ";", type, false, false).error())
        return true;
    // For example, the type "doubleLinear" counts as a number, while "string" is the only text
    // type; any other type, such as a compound, fails both requests.
    const bool ok = want == Want::Text ? type == "string" : isNumberType(type);
    if (!ok)
        std::printf("Warning: %s holds %s, not %s; it is ignored.\n", plug.asChar(), type.asChar(),
                    want == Want::Text ? "a text" : "a number");
    return ok;
}

template <typename T, typename Getter>
MStatus checkedRead(MObject node, const char* attribute, T& value, bool followChild, Want want, Getter get) {
    // Reading into a copy leaves the caller's value untouched when the getter fails or the type
    // check rejects it. A rejected read reports kFailure, just as a missing attribute would.
    T read = value;
    MStatus st = get(node, attribute, read, followChild);
    if (st.error()) return st;
    if (!holds(node, attribute, followChild, want)) return MStatus::kFailure;
    value = read;
    return MStatus::kSuccess;
}
}  // namespace

MStatus readText(MObject node, const char* attribute, MString& value, bool followChild) {
    return checkedRead(node, attribute, value, followChild, Want::Text, getAttrString);
}

MStatus readInt(MObject node, const char* attribute, int& value, bool followChild) {
    return checkedRead(node, attribute, value, followChild, Want::Number, getAttrInt);
}

MStatus readDouble(MObject node, const char* attribute, double& value, bool followChild) {
    const MStatus st = checkedRead(node, attribute, value, followChild, Want::Number, getAttrDouble);
    if (st == MStatus::kSuccess)
        value = finiteOrZero(value, warningName(followChild ? followSingleChild(node) : node), attribute);
    return st;
}

}  // namespace vl2
