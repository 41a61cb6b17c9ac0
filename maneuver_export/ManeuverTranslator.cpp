/*
 * Writes every mesh whose objectType is "FlightManeuver" to a Lua file as one entry of a
 * flightManeuvers table. exportManeuvers walks the DAG twice with one iterator: once to count, so
 * an empty scene writes no file, and once to write each entry from the mesh's parent transform.
 * For every key of that transform, writePoints moves the scene to the key's time and readPoint
 * reads the rotation and attributes there, with non-finite numbers written as 0. The current time
 * is left at the last key visited.
 */
#include "ManeuverTranslator.h"

#include <attr_helpers.h>

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>

#include <cstdio>

namespace vl2 {

namespace {

const char kVersion[] = "1.00";
const char kObjectType[] = "FlightManeuver";

bool isManeuver(const MObject& mesh) { return objectTypeOf(mesh) == kObjectType; }

// One key of a manoeuvre's transform, read at the scene's current frame.
struct Point {
    double forward[3] = {0, 0, 0};
    double up[3] = {0, 0, 0};
    float speedfb = 0, speedlr = 0, speedud = 0;
    float rotx = 0, roty = 0, rotz = 0;
    double timeDelay = 0;
    int ignoreRotation = 0;
    float accel = 0, rotAccel = 0;
};

// A number the script can carry: an infinite or undefined one is written as
// 0, with a warning in the output window.
double finite(double v, const MObject& node, const char* name) {
    // An empty warning means the value is finite; otherwise the warning is printed and 0 replaces
    // the value.
    const MString warning = nonFiniteWarning(v, dagPathName(node), name);
    if (warning.length() == 0) return v;
    std::printf("%s\n", warning.asChar());
    return 0;
}

double doubleAttr(const MObject& node, const char* name) {
    double v = 0;
    getAttrDouble(node, name, v, false);
    return finite(v, node, name);
}

// Missing attributes leave 0; the game takes the float ones in single
// precision (a double too large for a float is no finite float either).
float floatAttr(const MObject& node, const char* name) {
    // The double is narrowed before the check so the float's range decides: 16777217 arrives as
    // 16777216, and 1e300 becomes infinite as a float and is written as 0 with a warning.
    return static_cast<float>(finite(static_cast<float>(doubleAttr(node, name)), node, name));
}

Point readPoint(const MObject& transform) {
    Point p;
    // The local rotation alone: scale and the parents do not turn the vectors.
    MFnTransform fn(transform);
    MQuaternion q;
    // The matrix rows are the rotated local axes, so row 2 (z) is forward and row 1 (y) is up: no
    // rotation gives forward {0,0,1} and up {0,1,0}, and 90 degrees about y gives forward {1,0,0}.
    fn.getRotation(q, MSpace::kTransform);
    const MMatrix m = q.asMatrix();
    for (unsigned c = 0; c < 3; ++c) {
        p.forward[c] = finite(m(2, c), transform, "rotate (forward)");
        p.up[c] = finite(m(1, c), transform, "rotate (up)");
    }
    p.speedfb = floatAttr(transform, "speedfb");
    p.speedlr = floatAttr(transform, "speedlr");
    p.speedud = floatAttr(transform, "speedud");
    p.rotx = floatAttr(transform, "rotx");
    p.roty = floatAttr(transform, "roty");
    p.rotz = floatAttr(transform, "rotz");
    p.timeDelay = doubleAttr(transform, "timedelay");
    getAttrInt(transform, "ignorerot", p.ignoreRotation, false);
    p.accel = floatAttr(transform, "accel");
    p.rotAccel = floatAttr(transform, "rotaccel");
    return p;
}

void writePoint(std::FILE* f, const Point& p) {
    std::fprintf(f, "        {\n");
    std::fprintf(f, "           forward                           = {%f, %f, %f},\n", p.forward[0], p.forward[1],
                 p.forward[2]);
    std::fprintf(f, "           up                                = {%f, %f, %f},\n", p.up[0], p.up[1], p.up[2]);
    std::fprintf(f, "           wishForwardBackwardSpeed          = %f,\n", p.speedfb);
    std::fprintf(f, "           wishLeftRightSpeed                = %f,\n", p.speedlr);
    std::fprintf(f, "           wishUpDownSpeed                   = %f,\n", p.speedud);
    std::fprintf(f, "           wishRotationXSpeed                = %f,\n", p.rotx);
    std::fprintf(f, "           wishRotationYSpeed                = %f,\n", p.roty);
    std::fprintf(f, "           wishRotationZSpeed                = %f,\n", p.rotz);
    std::fprintf(f, "           timeDelay                         = %f,\n", p.timeDelay);
    std::fprintf(f, "           ignoreOrientation                 = %d,\n", p.ignoreRotation);
    std::fprintf(f, "           accelerationMultiplier            = %f,\n", p.accel);
    std::fprintf(f, "           rotationAccelerationMultiplier    = %f,\n", p.rotAccel);
    std::fprintf(f, "        },\n");
}

// One block per key after frame 0, in time order, keys between whole frames
// included. An answer that does not move forward ends the walk rather than
// looping.
void writePoints(std::FILE* f, const MObject& transform) {
    double previous = -1;
    // nextKeyTime answers -1 when no key follows, and starting from -1 reaches the first key: keys
    // at 0, 10 and 20 give two blocks, for 10 and 20.
    for (double k = nextKeyTime(transform, -1); k != -1; k = nextKeyTime(transform, k)) {
        if (k <= previous) break;
        previous = k;
        if (k == 0) continue;
        // Moving the current frame is what lets readPoint see the values animated at k, and the
        // scene stays at that frame afterwards.
        setCurrentFrame(k);
        writePoint(f, readPoint(transform));
    }
}

// The manoeuvre's transform: its first parent, when that is a transform.
MObject transformOf(const MObject& mesh) {
    MFnDagNode dag(mesh);
    if (dag.parentCount() == 0) return MObject();
    MObject parent = dag.parent(0);
    return parent.hasFn(MFn::kTransform) ? parent : MObject();
}

void exportManeuvers(const MString& path) {
    MStatus status;
    MItDag it(MItDag::kDepthFirst, MFn::kMesh, &status);
    if (status.error()) {
        std::printf("Error writing Flight Maneuver: could not create DAG iterator\n");
        return;
    }
    int count = 0;
    for (; !it.isDone(); it.next())
        if (isManeuver(it.item())) ++count;
    // The same iterator is reset and reused so the second pass meets the manoeuvres in the order
    // the count found them.
    if (it.reset().error()) {
        std::printf("Error writing Flight Maneuver: could not reset DAG iterator\n");
        return;
    }
    if (count == 0) {
        std::printf("No flight maneuvers found.\n");
        return;
    }
    std::printf("%d flightmaneuver%s found.\n", count, count == 1 ? "" : "s");

    // The file is opened only after a non-zero count, so a scene without manoeuvres leaves no
    // file; an open failure is printed, not returned.
    std::FILE* f = std::fopen(path.asChar(), "w");
    if (!f) {
        std::printf("Failed to open export file\n");
        return;
    }
    std::fprintf(f, "-- FlightManeuvers exported from Maya using the FlightManeuvers Exporter version %s\n", kVersion);
    std::fprintf(f, "\n\n");
    std::fprintf(f, "flightManeuvers = { }\n\n");

    for (int i = 0; i < count; ++i) {
        while (!it.isDone() && !isManeuver(it.item())) it.next();
        if (it.isDone()) break;  // the scene changed under the walk
        const MObject mesh = it.item();
        it.next();
        // The index i starts at 0 and follows walk order, not name order.
        std::fprintf(f, "flightManeuvers[%d] =\n{\n", i);
        const MObject transform = transformOf(mesh);
        if (transform.isNull()) {
            // An open table entry is no script the game can run: nothing of
            // this export is left behind.
            std::printf("No transform node found while exporting flightmaneuver\n");
            std::fclose(f);
            std::remove(path.asChar());
            return;
        }
        const MString name = nodeName(transform);
        std::printf("Writing flightmaneuver %s.\n", name.asChar());
        std::fprintf(f, "    name = \"%s\",\n", luaEscaped(name.asChar()).c_str());
        std::fprintf(f, "    points =\n    {\n");
        writePoints(f, transform);
        std::fprintf(f, "    },\n");
        std::fprintf(f, "}\n\n");
    }
    std::fclose(f);

    // Any tagged mesh still ahead means the scene holds more than were counted; each one prints a
    // mismatch line.
    for (; !it.isDone(); it.next())
        if (isManeuver(it.item())) std::printf("Error writing: flightmaneuver count mismatch.\n");
}

}  // namespace

void* ManeuverTranslator::creator() { return new ManeuverTranslator; }

ManeuverTranslator::~ManeuverTranslator() = default;

// haveReadMethod is false and identifyFile answers kNotMyFileType for every file.
MStatus ManeuverTranslator::reader(const MFileObject&, const MString&, FileAccessMode) { return MStatus::kSuccess; }
bool ManeuverTranslator::haveReadMethod() const { return false; }
bool ManeuverTranslator::haveWriteMethod() const { return true; }
MString ManeuverTranslator::defaultExtension() const { return "lua"; }
bool ManeuverTranslator::canBeOpened() const { return true; }
MPxFileTranslator::MFileKind ManeuverTranslator::identifyFile(const MFileObject&, const char*, short) const {
    return kNotMyFileType;
}

MString maneuverPath(const MString& fullName, const MString& shortName) {
    const int dot = shortName.rindex('.');
    // dot > 0 makes a leading dot no extension: ".lua" becomes ".lua.lua", "pair.LUA" is kept and
    // "moves.txt" becomes "moves.txt.lua".
    if (dot > 0 && shortName.substring(dot, static_cast<int>(shortName.length()) - 1).toLowerCase() == ".lua")
        return fullName;
    return fullName + ".lua";
}

std::string luaEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Only quote, backslash, newline and carriage return are escaped; every other byte is
        // copied as it is.
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

MStatus ManeuverTranslator::writer(const MFileObject& file, const MString&, FileAccessMode) {
    const MString path = maneuverPath(file.fullName(), file.name());
    std::printf("\n\n---  flightManeuver exporter v%s.  Exporting to %s.  ---\n", kVersion, path.asChar());
    exportManeuvers(path);
    std::printf("\n\n---  Exporting %s Done!  ---\n", path.asChar());
    std::fflush(stdout);
    // The status is success whatever exportManeuvers met; problems show only in the printed lines.
    return MStatus::kSuccess;
}

}  // namespace vl2
