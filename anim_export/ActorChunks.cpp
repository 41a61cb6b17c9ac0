// LEAD, FOLW and CMRA: the tagged leaders and followers of a cinematic and
// its user cameras, with the nodes that drive them.
#include "CinematicChunks.h"

#include <attr_helpers.h>
#include <runlog/RunLog.h>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace vl2 {

namespace {


// Driver names are written in this channel order. writeDrivers pairs index i with formats[i], so
// both lists must keep six entries in matching order.
const char* const kChannels[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};

// A tag read as text only from a text attribute: a number in its place
// (say a numeric "sobType") would otherwise pass for a name like "7".
bool readText(const MObject& node, const char* attribute, MString& value, bool warn = true) {
    // A null node fails before any attribute lookup.
    if (node.isNull()) return false;
    MStatus found;
    const MObject attr = MFnDependencyNode(node).attribute(attribute, &found);
    if (!found || attr.isNull()) return false;
    MStatus typed;
    MFnTypedAttribute fn(attr, &typed);
    // A typed attribute counts only when it holds string data. A numeric or compound attribute
    // fails here, and a warning is logged only when warn is set.
    if (!typed || fn.attrType() != MFnData::kString) {
        if (warn)
            logMessage(1, "Warning: '%s.%s' is not a text attribute; ignored.\n", nodeName(node).asChar(), attribute);
        return false;
    }
    MString text;
    if (!getAttrString(node, attribute, text, false)) return false;
    // value is assigned only on success, so a caller can preset a default: sobTypeOf starts from
    // "UNKNOWN" and keeps it when no text is found.
    value = text;
    return true;
}

bool hasObjectType(const MObject& node, const char* type) {
    MString value;
    // The tag is read with warn off, so a node whose objectType is not text simply fails the test
    // without logging.
    if (!readText(node, "objectType", value, false)) return false;
    return value == type;
}

// A leader needs a non-empty node name as well as the AnimLeader tag.
bool isLeader(const MObject& node) { return nodeName(node).length() > 0 && hasObjectType(node, "AnimLeader"); }

bool hasFn(const MObject& node, MFn::Type type) { return !node.isNull() && node.hasFn(type); }

// Driver names of a node's channels; a null node has none.
MString driverOf(const MObject& node, const char* attribute) {
    if (node.isNull()) return MString();
    return connectedNodeName(node, attribute, true, false);
}

// DAG path of a node, "" for the null handle or a node outside the DAG.
MString pathOf(const MObject& node) {
    if (!hasFn(node, MFn::kDagNode)) return MString();
    return dagPathName(node);
}

// The first joint below a node (depth first), or the null handle.
MObject firstJointBelow(const MObject& node) {
    MItDag it;
    // The walk is rooted at node and filtered to joints. The first item it reaches is the result,
    // and a failed reset or an empty walk gives the null handle.
    if (!it.reset(node, MItDag::kDepthFirst, MFn::kJoint)) return MObject::kNullObj;
    return it.isDone() ? MObject::kNullObj : it.item();
}

// Nodes fed by any of a node's plugs.
std::vector<MObject> nodesFedBy(const MObject& node) {
    std::vector<MObject> fed;
    MFnDependencyNode fn(node);
    MPlugArray plugs;
    fn.getConnections(plugs);
    for (unsigned i = 0; i < plugs.length(); ++i) {
        MPlugArray others;
        // Only connections where this plug is the source are collected. A node fed through several
        // plugs appears once per connection, so the list can repeat nodes.
        if (!plugs[i].connectedTo(others, false, true)) continue;
        for (unsigned k = 0; k < others.length(); ++k) fed.push_back(others[k].node());
    }
    return fed;
}

// Example: kXYZ gives 'X'<<24 | 'Y'<<16 | 'Z'<<8 | 0x20 = 0x58595A20. An order that is not listed,
// such as kInvalid, gives 0.
std::uint32_t rotationOrderCode(MTransformationMatrix::RotationOrder order) {
    const char* letters = nullptr;
    switch (order) {
        case MTransformationMatrix::kXYZ: letters = "XYZ"; break;
        case MTransformationMatrix::kYZX: letters = "YZX"; break;
        case MTransformationMatrix::kZXY: letters = "ZXY"; break;
        case MTransformationMatrix::kXZY: letters = "XZY"; break;
        case MTransformationMatrix::kYXZ: letters = "YXZ"; break;
        case MTransformationMatrix::kZYX: letters = "ZYX"; break;
        default: return 0;
    }
    // The letters from the most significant byte down, then a space.
    return static_cast<std::uint32_t>(letters[0]) << 24 | static_cast<std::uint32_t>(letters[1]) << 16 |
           static_cast<std::uint32_t>(letters[2]) << 8 | 0x20u;
}

// Rotation in radians and the order code of a transform.
void writeRotation(ChunkWriter& w, const MFnTransform& fn) {
    double r[3] = {0, 0, 0};
    MTransformationMatrix::RotationOrder order = MTransformationMatrix::kInvalid;
    fn.getRotation(r, order);
    // The three angles are written before the order code, so a reader takes three doubles and then
    // a uint32.
    for (double v : r) w.writeDouble(v);
    w.writeUInt32(rotationOrderCode(order));
    logMessage(0, "(%f,%f,%f)\n", r[0], r[1], r[2]);
}

// Six strings are always written, with an empty string for a channel that has no driver, so every
// record keeps a fixed shape.
void writeDrivers(ChunkWriter& w, const MObject& node, const char* const formats[6]) {
    for (int i = 0; i < 6; ++i) {
        const MString d = driverOf(node, kChannels[i]);
        w.writeString(d.asChar());
        logMessage(0, formats[i], d.asChar());
    }
}

// id is the four-letter tag plus its terminator. noun fills the log messages and filter limits
// which DAG nodes the iterator visits.
struct ChunkShape {
    char id[5];
    const char* noun;  // "leader", "follower", "camera"
    MFn::Type filter;
};

// Heading, counting pass, reset, count, writing pass and end check shared
// by the three writers. `qualifies` is asked in both passes.
void writeTaggedChunk(ChunkWriter& w, const ChunkShape& shape, const std::function<bool(const MObject&, bool counting)>& qualifies,
                      const std::function<void(ChunkWriter&, MItDag&)>& record) {
    logMessage(0, "--- %s chunk ---\n", shape.id);
    MStatus status;
    // A single iterator serves both passes; the shape's filter narrows the walk to transforms or
    // to cameras.
    MItDag it(MItDag::kDepthFirst, shape.filter, &status);
    if (!status) {
        logMessage(1, "Error writing %s chunk: could not create DAG iterator.", shape.id);
        logMessage(1, "  Nothing written.\n");
    }
    std::uint32_t count = 0;
    // When the iterator could not be created, this loop is skipped and count stays 0.
    for (; status && !it.isDone(); it.next())
        if (qualifies(it.item(), true)) ++count;
    // The same iterator is rewound so the writing pass visits the nodes in the counting pass's
    // order.
    if (!it.reset()) {
        logMessage(1, "Error writing %s chunk: could not reset iterator.\n", shape.id);
        return;
    }
    // No chunk header is started when nothing qualifies, so an empty chunk never appears in the
    // file.
    if (count == 0) {
        logMessage(0, "No %ss defined.\n", shape.noun);
        return;
    }
    // The count is written straight after the header, which is why a whole counting pass is needed
    // before any record is written.
    w.beginPlainChunk(fourCC(shape.id));
    logMessage(0, "%d %s%s found.\n", static_cast<int>(count), shape.noun, count == 1 ? "" : "s");
    w.writeUInt32(count);
    std::uint32_t written = 0;
    // Writing stops once count records are out, even if more nodes qualify on the second pass. The
    // chunk is ended in either case.
    for (; written < count && !it.isDone(); it.next()) {
        if (!qualifies(it.item(), false)) continue;
        record(w, it);
        ++written;
    }
    if (written < count) logMessage(1, "Error: not all %ss found in graph!  Exiting.\n", shape.noun);
    w.endChunk();
}

// An exact name match against the scene's default camera shapes; these are left out of the CMRA
// chunk.
bool isDefaultCamera(const MString& name) {
    for (const char* d : {"topShape", "frontShape", "sideShape", "perspShape"})
        if (name == d) return true;
    return false;
}

bool isUserCamera(const MObject& node) { return node.hasFn(MFn::kCamera) && !isDefaultCamera(nodeName(node)); }

// Record layout: the full DAG path, the motion path name, six driver names, the world translation
// as three doubles, then the rotation (three doubles and the order code).
void writeLeaderRecord(ChunkWriter& w, MItDag& it) {
    MDagPath path;
    it.getPath(path);
    const MObject node = it.item();
    const MString name = path.fullPathName(), motionPath = leaderMotionPath(node);
    w.writeString(name.asChar());
    w.writeString(motionPath.asChar());
    logMessage(0, "- %s:MoPath(%s)", name.asChar(), motionPath.asChar());
    static const char* const formats[6] = {" trX(%s)/", " trY(%s)/", " trZ(%s)/", " rotX(%s)/", " rotY(%s)/", " rotZ(%s) "};
    writeDrivers(w, node, formats);
    // The transform is built from the iterator's path rather than from the node, because a
    // world-space translation needs a DAG path.
    MFnTransform fn(path);
    const MVector t = fn.translation(MSpace::kWorld);
    w.writeDouble(t.x);
    w.writeDouble(t.y);
    w.writeDouble(t.z);
    logMessage(0, "(%f,%f,%f) ", t.x, t.y, t.z);
    writeRotation(w, fn);
}

// Record layout: the DAG path, the leader path ("" when no leader is above), the sob type, the sob
// name, six drivers, the local tx/ty/tz, then the rotation.
void writeFollowerRecord(ChunkWriter& w, MItDag& it) {
    const MObject node = it.item();
    const MString name = dagPathName(node);
    w.writeString(name.asChar());
    logMessage(0, "- '%s'", name.asChar());
    const MString leader = pathOf(leaderOf(node));
    w.writeString(leader.asChar());
    logMessage(0, " (%s)", leader.asChar());
    const MString type = sobTypeOf(node), ship = sobNameOf(node);
    w.writeString(type.asChar());
    logMessage(0, " '%s'", type.asChar());
    w.writeString(ship.asChar());
    logMessage(0, "/%s", ship.asChar());
    static const char* const formats[6] = {" %s/", "%s/", "%s/", "%s/", "%s/", "%s "};
    writeDrivers(w, node, formats);
    double t[3] = {0, 0, 0};
    const char* axes[] = {"tx", "ty", "tz"};
    for (int i = 0; i < 3; ++i) {
        // Unlike a leader's world translation, a follower writes its own tx, ty and tz attribute
        // values.
        getAttrDouble(node, axes[i], t[i], false);
        w.writeDouble(t[i]);
    }
    logMessage(0, "(%f,%f,%f) ", t[0], t[1], t[2]);
    writeRotation(w, MFnTransform(node));
}

// Record layout: the shape name, the parent path, the aim target path, the twist driver, the focal
// driver, the focal length, the frustum width and height, the near plane and the far plane.
void writeCameraRecord(ChunkWriter& w, MItDag& it) {
    const MObject shape = it.item();
    const MString name = nodeName(shape);
    w.writeString(name.asChar());
    logMessage(0, "Camera %s", name.asChar());
    MFnDagNode dag(shape);
    // Only the first parent is used; a shape with no parent gets a null parent, and pathOf turns
    // that into "".
    const MObject parent = dag.parentCount() ? dag.parent(0) : MObject::kNullObj;
    const MString parentPath = pathOf(parent);
    w.writeString(parentPath.asChar());
    logMessage(0, " %s/", parentPath.asChar());

    // An aim node drives all three rotate channels.
    const MString rx = driverOf(parent, "rotateX"), ry = driverOf(parent, "rotateY"), rz = driverOf(parent, "rotateZ");
    MObject aim;
    MString target;
    // An aim is recognised only when all three rotate channels share one driver. When all three
    // are empty, aim stays null, so the target and twist come out as "".
    if (rx == ry && ry == rz) {
        if (rx.length()) aim = objectByName(rx);
        const MString t = driverOf(aim, "targetTranslateX");
        if (t.length()) target = pathOf(objectByName(t));
    }
    w.writeString(target.asChar());
    logMessage(0, "%s", target.asChar());
    const MString twist = driverOf(aim, "twist");
    w.writeString(twist.asChar());
    logMessage(0, " <%s>", twist.asChar());

    // The focal driver comes first from the node that followSingleChild returns for the shape.
    // Otherwise it comes from the node fed by the aim's distanceBetween.
    MString focalDriver = driverOf(followSingleChild(shape), "focalLength");
    if (focalDriver.length() == 0 && !aim.isNull()) {
        const MString fed = connectedNodeName(aim, "distanceBetween", false, true);
        if (fed.length()) focalDriver = driverOf(objectByName(fed), "focalLength");
    }
    w.writeString(focalDriver.asChar());
    MFnCamera cam(shape);
    const double f = cam.focalLength();
    w.writeDouble(f);
    logMessage(0, " focalLen(%s/%f)", focalDriver.asChar(), f);
    double h = 0, v = 0;
    // The frustum width and height are taken at the camera's own focal length as the distance.
    cam.getFilmFrustum(f, h, v);
    w.writeDouble(h);
    w.writeDouble(v);
    // The bracketed value is logged only, derived from h/(2f) through atan2; it is not written to
    // the file.
    logMessage(0, " %f:%f [%f]", h, v, std::atan2(h / (2.0 * f), 1.0) * 114.59155902616465);
    const double nearPlane = cam.nearClippingPlane(), farPlane = cam.farClippingPlane();
    w.writeDouble(nearPlane);
    w.writeDouble(farPlane);
    logMessage(0, " %f/%f\n", nearPlane, farPlane);
}

}  // namespace

// This yields a result only when the channel's driver is an addDoubleLinear node. input1 is
// preferred over input2, and "" is returned when neither input is a motion path.
MString adderMotionPath(const MObject& node, const char* channel) {
    const MString adder = connectedNodeName(node, channel, true, false);
    if (!hasFn(objectByName(adder), MFn::kAddDoubleLinear)) return MString();
    logMessage(0, "Have a kAddDoubleLinear input...\n");
    const MObject adderNode = objectByName(adder);
    const MString in1 = connectedNodeName(adderNode, "input1", true, false);
    const MString in2 = connectedNodeName(adderNode, "input2", true, false);
    logMessage(0, "    input1 = %s, ntput2 = %s\n", in1.asChar(), in2.asChar());
    if (hasFn(objectByName(in1), MFn::kMotionPath)) {
        logMessage(0, "        choosing input1\n");
        return in1;
    }
    if (hasFn(objectByName(in2), MFn::kMotionPath)) {
        logMessage(0, "        choosing input2\n");
        return in2;
    }
    logMessage(0, "        choosing no input\n");
    return MString();
}

// The rotateOrder driver is checked first. After that, translateX, Y and Z are tried in order, and
// the first adder that leads to a motion path wins.
MString leaderMotionPath(const MObject& leader) {
    const MString direct = connectedNodeName(leader, "rotateOrder", true, false);
    if (hasFn(objectByName(direct), MFn::kMotionPath)) return direct;
    for (const char* channel : {"translateX", "translateY", "translateZ"}) {
        const MString d = adderMotionPath(leader, channel);
        if (hasFn(objectByName(d), MFn::kMotionPath)) return d;
    }
    return MString();
}

MObject leaderOf(const MObject& follower) {
    MObject node = follower;
    while (!node.isNull()) {
        // The follower itself is returned when it carries the AnimLeader tag.
        if (hasObjectType(node, "AnimLeader")) return node;
        MFnDagNode fn(node);
        if (fn.parentCount() == 0) return MObject::kNullObj;
        // Only the first parent is followed at each step.
        node = fn.parent(0);
        // The world above the top-level nodes is nobody's leader.
        if (!node.hasFn(MFn::kTransform)) return MObject::kNullObj;
    }
    return MObject::kNullObj;
}

bool isFollower(const MObject& node) { return hasObjectType(node, "AnimFollower"); }

bool isCameraTarget(const MObject& node) {
    // A target must be a follower with at least one child. Through its outgoing plugs it must feed
    // a lookAt node, which in turn feeds a follower for which followSingleChild yields a camera.
    if (!isFollower(node) || MFnDagNode(node).childCount() == 0) return false;
    for (const MObject& fed : nodesFedBy(node)) {
        if (!fed.hasFn(MFn::kLookAt)) continue;
        for (const MObject& aimed : nodesFedBy(fed))
            if (isFollower(aimed) && hasFn(followSingleChild(aimed), MFn::kCamera)) return true;
    }
    return false;
}

// The order is: a text sobType on the node, else on the first joint below it; then the camera
// checks; then camera_target. Example: an untagged transform whose child is a camera shape returns
// "camera".
MString sobTypeOf(const MObject& follower) {
    MString type = "UNKNOWN";
    if (!readText(follower, "sobType", type)) {
        const MObject joint = firstJointBelow(follower);
        if (!joint.isNull()) readText(joint, "sobType", type);
    }
    if (type != "UNKNOWN") return type;
    if (follower.hasFn(MFn::kCamera) || hasFn(followSingleChild(follower), MFn::kCamera)) return "camera";
    MFnDagNode fn(follower);
    for (unsigned i = 0; i < fn.parentCount(); ++i)
        if (fn.parent(i).hasFn(MFn::kCamera)) return "camera";
    for (unsigned i = 0; i < fn.childCount(); ++i)
        if (fn.child(i).hasFn(MFn::kCamera)) return "camera";
    if (isCameraTarget(follower)) return "camera_target";
    return type;
}

MString sobNameOf(const MObject& follower) {
    MString name;
    // Returns "" when neither the node nor the first joint below it has a text sobName.
    if (readText(follower, "sobName", name)) return name;
    const MObject joint = firstJointBelow(follower);
    if (!joint.isNull()) readText(joint, "sobName", name);
    return name;
}

void writeLeaderChunk(ChunkWriter& w) {
    // The counting flag is ignored here, so both passes apply the same test.
    writeTaggedChunk(w, {"LEAD", "leader", MFn::kTransform}, [](const MObject& n, bool) { return isLeader(n); },
                     writeLeaderRecord);
}

void writeFollowerChunk(ChunkWriter& w) {
    writeTaggedChunk(w, {"FOLW", "follower", MFn::kTransform}, [](const MObject& n, bool) { return isFollower(n); },
                     writeFollowerRecord);
}

void writeCameraChunk(ChunkWriter& w) {
    // Each camera is reported once, while counting.
    auto qualifies = [](const MObject& node, bool counting) {
        if (!isUserCamera(node)) return false;
        if (counting) logMessage(0, "Found %s\n", nodeName(node).asChar());
        return true;
    };
    writeTaggedChunk(w, {"CMRA", "camera", MFn::kCamera}, qualifies, writeCameraRecord);
}

}  // namespace vl2
