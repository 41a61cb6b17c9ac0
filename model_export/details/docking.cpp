#include "docking.h"

#include "attr_helpers.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MTransformationMatrix.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vl2 {

namespace {

struct ShipType {
    const char* attribute;
    const char* word;
};
const ShipType kShipTypes[15] = {
    {"acceptFighters", "Fighter"},   {"acceptCorvettes", "Corvette"},   {"acceptFrigates", "Frigate"},
    {"acceptUtility", "Utility"},    {"acceptController", "Controller"}, {"acceptPlatform", "Platform"},
    {"acceptSuperCap", "SuperCap"},  {"acceptFlagShip", "FlagShip"},   {"acceptResource", "Resource"},
    {"acceptMover", "Mover"},        {"acceptInhibitor", "Inhibitor"}, {"acceptSalvage", "LargeSalvage"},
    {"acceptUltraCap", "UltraCap"},  {"acceptBattleCruiser", "BattleCruiser"}, {"acceptTransport", "Transport"},
};

struct PathPoint {
    float position[3];
    float rotation[3];
    std::int32_t useRotation;
    float pointTolerance;
    std::int32_t dropFocus;
    float maxSpeed;
    std::int32_t flags[6];  // checkRotation ... clearReservation
};

struct PathRecord {
    std::string name;
    std::string parentName;
    std::int32_t exitPath = 0;
    std::int32_t latchPath = 0;
    float tolerance = 0;
    std::string shipTypes;
    std::int32_t useAnimation = 0;
    std::string linkedPathNames;
    std::vector<PathPoint> points;
};

const char* const kPointFlags[6] = {"checkRotation", "forceCloseBehaviour", "playerIsInControl",
                                    "queueOrigin",   "useClipPlane",        "clearReservation"};
const char* const kPointFlagNotes[6] = {" <-- Rotation Check.", " <-- forceCloseBehaviour.", " <-- playerIsInControl.",
                                        " <-- queueOrigin.",    " <-- useClipPlane.",        " <-- clearReservation."};

bool isDockingPath(const MObject& node) { return objectTypeOf(node) == "DockingPath"; }

// The attribute's type word as the host names it, for telling a value of the
// wrong kind from a missing one.
std::string attributeType(const MObject& node, const char* attribute, bool followChild) {
    const MObject target = followChild ? followSingleChild(node) : node;
    MString type;
    MGlobal::executeCommand(MString("getAttr -type ") + dagPathName(target) + "." + attribute + ";", type, false, false);
    return type.str();
}

bool isSingleNumber(const std::string& type) {
    static const char* const words[] = {"bool",  "byte",   "char", "short",        "long",        "int64", "enum",
                                        "float", "double", "time", "doubleLinear", "doubleAngle", "floatLinear",
                                        "floatAngle"};
    for (const char* w : words)
        if (type == w) return true;
    return false;
}

// A missing attribute reads as 0, as the artists' scenes rely on. One that
// exists but holds no single number (a text, a vector) would read as some
// accident of conversion: it is reported and read as 0 too.
int readInt(const MObject& node, const char* attribute, bool followChild) {
    int value = 0;
    if (!getAttrInt(node, attribute, value, followChild)) return 0;
    const std::string type = attributeType(node, attribute, followChild);
    if (!isSingleNumber(type)) {
        logMessage(2, "Error writing DOCK chunk: attribute %s of %s is of type %s, not a number; 0 written.\n",
                   attribute, nodeName(node).asChar(), type.c_str());
        return 0;
    }
    return value;
}

std::string readText(const MObject& node, const char* attribute, bool followChild) {
    MString value;
    if (!getAttrString(node, attribute, value, followChild)) return std::string();
    const std::string type = attributeType(node, attribute, followChild);
    if (type != "string") {
        logMessage(2, "Error writing DOCK chunk: attribute %s of %s is of type %s, not a string; an empty text written.\n",
                   attribute, nodeName(node).asChar(), type.c_str());
        return std::string();
    }
    return value.str();
}

// The parent of a DAG node, or a null object for none (top-level nodes hang
// under the world, which is no node of the ship).
MObject parentOf(const MObject& node) {
    MFnDagNode fn(node);
    if (fn.parentCount() == 0) return MObject();
    MObject parent = fn.parent(0);
    if (parent.isNull() || parent.hasFn(MFn::kWorld)) return MObject();
    return parent;
}

// The stepping below cannot tell a failing key lookup from no key, so the
// lookup is tried once on its own first.
bool keysReadable(const MObject& transform) {
    int probe = 0;
    return !MGlobal::executeCommand(MString("findKeyframe -time -1 -which next ") + dagPathName(transform), probe, false,
                                    false)
                .error();
}

// Key times after -1 in order (keys between whole frames included), time 0
// left out; stops at the first answer that does not move forward, so a host
// answering oddly cannot loop.
template <typename Visit>
void forEachKey(const MObject& transform, Visit visit) {
    for (double frame = -1;;) {
        const double next = nextKeyTime(transform, frame);
        if (next == -1 || next <= frame) break;
        frame = next;
        if (frame != 0) visit(frame);
    }
}

// The channel whose value is no finite number in single precision (NaN,
// infinite or beyond what the file's floats hold), or null when all are.
const char* nonFiniteChannel(const double value[3], const char* const names[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(value[i]) <= double(FLT_MAX))) return names[i];
    return nullptr;
}

// False (with an error naming node and attribute) when the point holds a
// value that is not a finite number: the game would fly ships to nowhere.
bool readPoint(const MObject& shape, const MObject& transform, double frame, const double root[3], PathPoint& p) {
    setCurrentFrame(frame);
    logMessage(0, "FrameNr: %g", frame);
    MFnTransform fn(transform);
    const MVector t = fn.getTranslation(MSpace::kTransform);
    double r[3] = {0, 0, 0};
    MTransformationMatrix::RotationOrder order = MTransformationMatrix::kXYZ;
    fn.getRotation(r, order);
    static const char* const kTranslate[3] = {"translateX", "translateY", "translateZ"};
    static const char* const kRotate[3] = {"rotateX", "rotateY", "rotateZ"};
    // A value the file's floats cannot hold is no more use than an infinite one.
    const double translation[3] = {t.x - root[0], t.y - root[1], t.z - root[2]};
    const double* rotation = r;
    const char* bad = nonFiniteChannel(translation, kTranslate);
    if (!bad) bad = nonFiniteChannel(rotation, kRotate);
    if (bad && nonFiniteChannel(root, kTranslate)) return false;  // said once for Root
    if (bad) {
        logMessage(2, "Error writing DOCK chunk: %s.%s is not a finite number at frame %g; the point is left out.\n",
                   nodeName(transform).asChar(), bad, frame);
        return false;
    }
    p.position[0] = float(t.x - root[0]);
    p.position[1] = float(t.y - root[1]);
    p.position[2] = float(t.z - root[2]);
    logMessage(0, "- (%f, %f, %f)", double(p.position[0]), double(p.position[1]), double(p.position[2]));
    if (order != MTransformationMatrix::kXYZ)
        logMessage(2, "Error writing docking chunk: rotate order of %s is not xyz.", nodeName(shape).asChar());
    for (int i = 0; i < 3; ++i) p.rotation[i] = float(r[i]);
    logMessage(0, "  Rotation (%f, %f, %f)", double(p.rotation[0]), double(p.rotation[1]), double(p.rotation[2]));

    p.useRotation = readInt(transform, "useRotation", false);
    logMessage(0, "%s used", p.useRotation ? "" : " not");
    p.pointTolerance = float(readInt(transform, "pointTolerance", false));
    logMessage(0, " [%f]", double(p.pointTolerance));
    p.dropFocus = readInt(transform, "dropFocus", false);
    logMessage(0, "%s\n", p.dropFocus ? " <-- focus dropped." : "");
    p.maxSpeed = float(readInt(transform, "maxSpeed", false));
    logMessage(0, " [%f]", double(p.maxSpeed));
    for (int i = 0; i < 6; ++i) {
        p.flags[i] = readInt(transform, kPointFlags[i], false);
        logMessage(0, "%s\n", p.flags[i] ? kPointFlagNotes[i] : "");
    }
    return true;
}

// One path from its tagged shape; false when the shape hangs under nothing,
// which ends the paths.
bool readPath(const MObject& shape, const double root[3], PathRecord& path) {
    const MObject transform = parentOf(shape);
    if (transform.isNull()) {
        logMessage(2, "No transform node found while exporting docking path\n");
        return false;
    }
    path.name = nodeName(transform).str();
    logMessage(0, "Writing path %s.\n", path.name.c_str());
    const MObject parent = parentOf(transform);
    if (parent.isNull()) logMessage(2, "No parent node found while exporting docking path\n");
    else path.parentName = nodeName(parent).str();

    path.exitPath = readInt(shape, "exitPath", true);
    logMessage(0, "%s path: ", path.exitPath ? "Exit" : "Entry");
    path.latchPath = readInt(shape, "latchPath", true);
    logMessage(0, "%s latch ", path.latchPath ? "" : "no");
    path.tolerance = float(readInt(shape, "tolerance", true));
    logMessage(0, "(tolerance %f) ", double(path.tolerance));

    int flags[15];
    for (int i = 0; i < 15; ++i) flags[i] = readInt(shape, kShipTypes[i].attribute, true);
    path.shipTypes = shipTypeList(flags);
    logMessage(0, "Exported Shiptypes for this path: %s.\n", path.shipTypes.c_str());

    path.useAnimation = readInt(shape, "useAnimation", true);
    logMessage(0, "%s use animation ", path.useAnimation ? "" : "no");
    path.linkedPathNames = readText(shape, "linkedPathNames", true);
    logMessage(0, "Exported linedPathNames for this path: %s.\n", path.linkedPathNames.c_str());

    if (!keysReadable(transform))
        logMessage(2, "Error writing DOCK chunk: the keys of path %s cannot be read; no points written.\n",
                   path.name.c_str());
    int count = 0;
    forEachKey(transform, [&](int) { ++count; });
    logMessage(0, "Nr Frames:%d", count);
    forEachKey(transform, [&](double frame) {
        PathPoint p;
        if (readPoint(shape, transform, frame, root, p)) path.points.push_back(p);
    });
    return true;
}

void writeFloat3(ChunkWriter& out, const float v[3]) {
    for (int i = 0; i < 3; ++i) out.writeFloat(v[i]);
}

void writePath(ChunkWriter& out, const PathRecord& path) {
    out.writeString(path.name);
    out.writeString(path.parentName);
    out.writeInt32(6);
    out.writeInt32(10);
    out.writeInt32(path.exitPath);
    out.writeInt32(path.latchPath);
    out.writeFloat(path.tolerance);
    out.writeString(path.shipTypes);
    out.writeInt32(path.useAnimation);
    out.writeString(path.linkedPathNames);
    out.writeInt32(std::int32_t(path.points.size()));
    for (const PathPoint& p : path.points) {
        writeFloat3(out, p.position);
        writeFloat3(out, p.rotation);
        out.writeInt32(p.useRotation);
        out.writeFloat(p.pointTolerance);
        out.writeInt32(p.dropFocus);
        out.writeFloat(p.maxSpeed);
        for (std::int32_t f : p.flags) out.writeInt32(f);
    }
}

}  // namespace

std::string shipTypeList(const int* flags) {
    std::string text;
    for (int i = 0; i < 15; ++i)
        if (flags[i]) text += std::string(kShipTypes[i].word) + ", ";
    if (text.size() > 2) text.resize(text.size() - 2);
    return text;
}

void writeDockingPaths(ChunkWriter& out) {
    // The points are read at their keys; the sections after this one read
    // the scene at the time the export set.
    CurrentTimeKeeper keepTime;
    MStatus st;
    MItDag it(MItDag::kDepthFirst, MFn::kMesh, &st);
    if (!st) {
        logMessage(2, "Error writing DOCK chunk: could not create DAG iterator\n");
        return;
    }
    int count = 0;
    for (; !it.isDone(); it.next())
        if (isDockingPath(it.item())) ++count;
    if (!it.reset()) {
        logMessage(2, "Error writing DOCK chunk: could not reset DAG iterator\n");
        return;
    }
    // The walk starts again at the first mesh, which may itself be a path:
    // nothing is stepped over before looking.
    if (count == 0) {
        logMessage(0, "No docking paths found.\n");
        return;
    }
    out.beginPlainChunk(fourCC("DOCK"));
    logMessage(0, "%d path%s found.\n", count, count == 1 ? "" : "s");

    double root[3] = {0, 0, 0};
    const MObject rootNode = objectByName("Root");
    if (!rootNode.isNull() && rootNode.hasFn(MFn::kTransform))
        MFnTransform(rootNode).getTranslation(MSpace::kTransform).get(root);
    static const char* const kRootChannels[3] = {"translateX", "translateY", "translateZ"};
    if (const char* bad = nonFiniteChannel(root, kRootChannels)) {
        // Every point is measured from Root: none can be written.
        logMessage(2, "Error writing DOCK chunk: Root.%s is not a finite number; no path point is written.\n", bad);
    }

    // Records are gathered first so that the count written always matches
    // the records that follow, even when a path ends the section early.
    std::vector<PathRecord> paths;
    for (int i = 0; i < count; ++i) {
        while (!it.isDone() && !isDockingPath(it.item())) it.next();
        if (it.isDone()) break;
        PathRecord path;
        if (!readPath(it.item(), root, path)) break;
        paths.push_back(std::move(path));
        it.next();
    }
    for (; !it.isDone(); it.next())
        if (isDockingPath(it.item())) logMessage(2, "Error writing DOCK chunk: path count mismatch.\n");

    out.writeInt32(std::int32_t(paths.size()));
    for (const PathRecord& path : paths) writePath(out, path);
    out.endChunk();
}

}  // namespace vl2
