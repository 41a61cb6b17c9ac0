#pragma once
// Scene queries every exporter shares: custom attributes, connected nodes,
// display layers, lookup by name and stepping through keys. Stateless; most
// operations run MEL through the host, with display and undo off.
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vl2 {

MString connectedNodeName(MObject node, MString attribute, bool asDestination, bool asSource);
MString displayLayerName(MObject node);
bool isLayerVisible(MString layerName);
MObject followSingleChild(MObject node);
MObject objectByName(MString name);
MString nodeName(MObject node);
MString dagPathName(MObject node);
bool attributeExists(MObject node, MString attribute);

MStatus getAttrString(MObject node, MString attribute, MString& value, bool followChild);
MStatus getAttrInt(MObject node, MString attribute, int& value, bool followChild);
MStatus getAttrDouble(MObject node, MString attribute, double& value, bool followChild);
MStatus setAttrString(MObject node, MString attribute, MString value, bool followChild);
MStatus setAttrInt(MObject node, MString attribute, int value, bool followChild, bool asBool);

MString objectTypeOf(MObject node);
// The first key time after `time` on the node's curves (keys between whole
// frames included), or -1 when there is none or the lookup fails.
double nextKeyTime(MObject node, double time);
void setCurrentFrame(double frame);

// Puts the scene's current time back, when it goes out of scope, to what it
// was when it was made: a writer that steps through keys leaves the scene as
// it found it for whatever reads the scene next.
class CurrentTimeKeeper {
public:
    CurrentTimeKeeper();
    ~CurrentTimeKeeper();
    CurrentTimeKeeper(const CurrentTimeKeeper&) = delete;
    CurrentTimeKeeper& operator=(const CurrentTimeKeeper&) = delete;

private:
    double frame_;
};

// Lua scripts cannot carry an infinite or undefined number (printf makes it
// "inf" or "-nan", an undefined global to the game). For such a value: the
// warning that it is written as 0, naming node and attribute; "" otherwise.
MString nonFiniteWarning(double value, const MString& node, const MString& attribute);

// Text placed between double quotes in MEL arrives intact: '"' and '\' escaped.
MString melQuoted(const MString& text);
// The text as one double-quoted MEL word (a node path, a plug), escaped.
MString quotedWord(const MString& text);

}  // namespace vl2
