/*
 * Reads, writes and queries custom attributes and scene nodes for exporters, mostly by running MEL
 * with display and undo off. Node paths and attribute names go into commands as full DAG paths in
 * escaped double quotes, so shared short names and odd characters do not break them. Getters and
 * setters first resolve their node through followSingleChild when followChild is set. Getters
 * check attributeExists before running getAttr, while setters add a missing attribute first. Key
 * stepping and CurrentTimeKeeper move and restore the current time.
 */
#include "attr_helpers.h"

#include <maya/MAnimControl.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cmath>
#include <cstdio>

namespace vl2 {

namespace {
// The node part of a plug name: "layer1.drawInfo" gives "layer1"; an empty name gives "".
MString firstPiece(const MString& plugName) {
    MStringArray parts;
    plugName.split('.', parts);
    return parts.length() ? parts[0] : MString();
}

// The last attribute part: "node.drawOverride" gives "drawOverride", which connectedNodeName
// compares with the wanted attribute.
MString lastPiece(const MString& plugName) {
    MStringArray parts;
    plugName.split('.', parts);
    return parts.length() ? parts[parts.length() - 1] : MString();
}

// The node an operation works on, or null.
MObject target(MObject node, bool followChild) { return followChild ? followSingleChild(node) : node; }
}  // namespace

// Escapes only; no surrounding quotes are added. For example a"b\c becomes a\"b\\c.
MString melQuoted(const MString& text) {
    std::string r;
    for (char c : text.str()) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return MString(r);
}

MString nonFiniteWarning(double value, const MString& node, const MString& attribute) {
    if (std::isfinite(value)) return MString();
    char text[32];
    // %g prints non-finite values in the inf and nan forms the header mentions.
    std::snprintf(text, sizeof text, "%g", value);
    return MString("Warning: ") + node + "." + attribute + " is not a finite number (" + text +
           "); 0 is written instead.";
}

MString quotedWord(const MString& text) { return MString("\"") + melQuoted(text) + "\""; }

// Takes the first plug on the node whose last name part is the attribute and that has a connection
// in the requested direction, and returns the node on the other end. It warns when that plug has
// several connections and then uses the first. The result is "" when nothing matches.
MString connectedNodeName(MObject node, MString attribute, bool asDestination, bool asSource) {
    MFnDependencyNode fn(node);
    MPlugArray plugs;
    fn.getConnections(plugs);
    for (unsigned i = 0; i < plugs.length(); ++i) {
        MString piece = lastPiece(plugs[i].name());
        if (piece != attribute) continue;
        MPlugArray others;
        if (!plugs[i].connectedTo(others, asDestination, asSource)) continue;
        if (others.length() != 1) {
            std::printf("Warning: %s is connected to %d plugs!\n", piece.asChar(), static_cast<int>(others.length()));
            std::fflush(stdout);
        }
        if (others.length() >= 1) return firstPiece(others[0].name());
    }
    return MString();
}

// The layer drives drawOverride, so the node is looked for as the destination only.
MString displayLayerName(MObject node) { return connectedNodeName(node, "drawOverride", true, false); }

bool isLayerVisible(MString layerName) {
    // A node in no layer counts as visible. A failing getAttr leaves 0 behind, and the layer then
    // reads as hidden.
    if (layerName.length() == 0) return true;
    int visible = 0;
    MGlobal::executeCommand(MString("getAttr \"") + melQuoted(layerName + ".visibility") + "\";", visible, false, false);
    return visible != 0;
}

MObject followSingleChild(MObject node) {
    // Descends while the node is a transform with exactly one child. A group over a transform over
    // one shape returns the shape, while a transform with no children or several stays as it is;
    // null in gives null out.
    while (!node.isNull() && node.hasFn(MFn::kTransform)) {
        MFnDagNode fn(node);
        if (fn.childCount() != 1) break;
        node = fn.child(0);
    }
    return node;
}

MObject objectByName(MString name) {
    MSelectionList list;
    list.add(name);
    // Null when the name matches no node or more than one.
    if (list.length() != 1) return MObject::kNullObj;
    MObject node;
    list.getDependNode(0, node);
    return node;
}

MString nodeName(MObject node) {
    MFnDependencyNode fn(node);
    return fn.name();
}

// The full path stays unique even when short names repeat.
MString dagPathName(MObject node) {
    MFnDagNode fn(node);
    MDagPath path;
    fn.getPath(path);
    return path.fullPathName();
}

// Three checks in turn: the node exists by its path, attributeQuery finds the attribute, and the
// node is a DAG node whose function set knows the attribute. A dependency node that is not a DAG
// node always gives false.
bool attributeExists(MObject node, MString attribute) {
    MString path = dagPathName(node);
    int exists = 0;
    MGlobal::executeCommand(MString("objExists \"") + melQuoted(path) + "\";", exists, false, false);
    if (!exists) return false;
    exists = 0;
    MGlobal::executeCommand(MString("attributeQuery -n \"") + melQuoted(path) + "\" -ex \"" + melQuoted(attribute) + "\";", exists, false,
                            false);
    if (!exists) return false;
    if (!node.hasFn(MFn::kDagNode)) return false;
    MStatus status;
    MFnDependencyNode fn(node);
    fn.attribute(attribute, &status);
    return status == MStatus::kSuccess;
}

// One body serves the three getters: executeCommand has overloads returning a string, an int or a
// double. A null target or a missing attribute fails before any getAttr runs.
template <typename T>
static MStatus getAttrAs(MObject node, const MString& attribute, T& value, bool followChild) {
    MObject t = target(node, followChild);
    if (t.isNull()) return MStatus::kFailure;
    if (!attributeExists(t, attribute)) return MStatus::kFailure;
    // Quoted: the path and attribute name arrive as one word whatever they hold.
    return MGlobal::executeCommand(MString("getAttr ") + quotedWord(dagPathName(t) + "." + attribute) + ";", value,
                                   false, false);
}

MStatus getAttrString(MObject node, MString attribute, MString& value, bool followChild) {
    return getAttrAs(node, attribute, value, followChild);
}
MStatus getAttrInt(MObject node, MString attribute, int& value, bool followChild) {
    return getAttrAs(node, attribute, value, followChild);
}
MStatus getAttrDouble(MObject node, MString attribute, double& value, bool followChild) {
    return getAttrAs(node, attribute, value, followChild);
}

MStatus setAttrString(MObject node, MString attribute, MString value, bool followChild) {
    MObject t = target(node, followChild);
    if (t.isNull()) return MStatus::kFailure;
    // The full path, quoted: another node may share the short name.
    const MString path = quotedWord(dagPathName(t));
    // A missing attribute is added first as a dynamic string attribute, so the setAttr below finds
    // it.
    if (!attributeExists(t, attribute))
        MGlobal::executeCommand(MString("addAttr -ln ") + quotedWord(attribute) + " -dt \"string\" " + path + ";",
                                false, false);
    // Escaped so that quotes and backslashes in the value cannot end the string.
    return MGlobal::executeCommand(MString("setAttr -type \"string\" ") + quotedWord(dagPathName(t) + "." + attribute) +
                                       " \"" + melQuoted(value) + "\";",
                                   false, false);
}

MStatus setAttrInt(MObject node, MString attribute, int value, bool followChild, bool asBool) {
    MObject t = target(node, followChild);
    if (t.isNull()) return MStatus::kFailure;
    // The missing attribute is created as bool or long, per asBool; if that fails, its error is
    // returned and nothing is set.
    if (!attributeExists(t, attribute)) {
        MStatus st = MGlobal::executeCommand(MString("addAttr -ln ") + quotedWord(attribute) + " -at " +
                                                 (asBool ? "bool " : "long ") + quotedWord(dagPathName(t)) + ";",
                                             false, false);
        if (st.error()) return st;
    }
    MString cmd = MString("setAttr ") + quotedWord(dagPathName(t) + "." + attribute) + " ";
    // MString's += with an int appends the number as text.
    cmd += value;
    cmd += ";";
    return MGlobal::executeCommand(cmd, false, false);
}

// Reads through a single child, so a transform reaches its shape's objectType; "" when the
// attribute is absent or the read fails.
MString objectTypeOf(MObject node) {
    MString result;
    getAttrString(node, "objectType", result, true);
    return result;
}

double nextKeyTime(MObject node, double time) {
    char cmd[64];
    // %.17g keeps the full double, so a time between frames such as 12.5 reaches findKeyframe
    // unchanged.
    std::snprintf(cmd, sizeof cmd, "findKeyframe -time %.17g -which next ", time);
    double next = time;
    // The full path: a short name another node shares would make the lookup fail.
    MString name = dagPathName(node);
    // An empty path falls back to the node's own name.
    if (name.length() == 0) name = nodeName(node);
    if (MGlobal::executeCommand(MString(cmd) + quotedWord(name), next, false, false).error()) return -1;
    // Any result not later than `time` gives -1, as does a failing command.
    return next > time ? next : -1;
}

// Saves the current time in the UI's time unit, the same unit setCurrentFrame is later handed.
CurrentTimeKeeper::CurrentTimeKeeper() : frame_(MAnimControl::currentTime().as(MTime::uiUnit())) {}

CurrentTimeKeeper::~CurrentTimeKeeper() {
    // The frame is set only when it has moved, so a writer that never stepped runs no command.
    if (MAnimControl::currentTime().as(MTime::uiUnit()) != frame_) setCurrentFrame(frame_);
}

void setCurrentFrame(double frame) {
    char cmd[48];
    // The result of the currentTime command is not checked.
    std::snprintf(cmd, sizeof cmd, "currentTime %.17g", frame);
    MGlobal::executeCommand(MString(cmd), false, false);
}

}  // namespace vl2
