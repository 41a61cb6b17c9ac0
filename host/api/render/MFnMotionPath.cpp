// motionPath nodes through the API. The path curve is what feeds
// geometryPath; the start and end times are those of uValue's keys.
#include <maya/MFnMotionPath.h>

#include "api/render/render_access.h"
#include "scene/core/eval.h"

using namespace host::render_api;
using host::scene::Plug;
using host::scene::scene;

// Passes setObject's status out through st only when st is non-null.
MFnMotionPath::MFnMotionPath(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }

// Follows the incoming connection of geometryPath back to its source node and builds the DAG path
// from that node alone. It fails when the node is gone, when geometryPath is unconnected, or when
// the source is not a DAG node.
MStatus MFnMotionPath::pathObject(MDagPath& path) const {
    Node* n = nodeOf(obj_);
    if (!n) return MStatus::kFailure;
    Plug src = scene().sourceOf(n->plug("geometryPath"));
    if (src.isNull() || !src.node->isDag()) return MStatus::kFailure;
    path = MDagPath(objOf(src.node));
    return MStatus::kSuccess;
}

MStatus MFnMotionPath::setPathObject(const MDagPath& path) {
    Node* n = nodeOf(obj_);
    Node* c = nodeOf(path.node());
    if (!n || !c) return MStatus::kInvalidParameter;
    // A transform is accepted in place of its curve. The first child with the NURBS curve function
    // set is used, so a transform holding two curve shapes connects the one listed first.
    if (c->type->isTransform)
        for (Node* k : c->children)
            if (k->hasFn(MFn::kNurbsCurve)) {
                c = k;
                break;
            }
    // Either the node given or the child swapped in above must itself be a curve; a transform with
    // no curve child ends here with kInvalidParameter.
    if (!c->hasFn(MFn::kNurbsCurve)) return MStatus::kInvalidParameter;
    // Element 0 of the curve's worldSpace array feeds geometryPath.
    return scene().connect(c->plug("worldSpace").element(0), n->plug("geometryPath"), true);
}

// Each use of the macro defines a getter and setter for an attribute stored as a number. Any
// nonzero value reads as true, and the setter writes exactly 1 or 0. The attribute name can differ
// from the method name: inverseNormal uses "inverseUp".
#define VL2_PATH_BOOL(getter, setter, attr)                                                       \
    bool MFnMotionPath::getter(MStatus* st) const { bool ok; double v = number(obj_, attr, ok); return ret(st, ok, v != 0); } \
    MStatus MFnMotionPath::setter(bool on) { return setNumber(obj_, attr, on ? 1 : 0); }
VL2_PATH_BOOL(follow, setFollow, "follow")
VL2_PATH_BOOL(bank, setBank, "bank")
VL2_PATH_BOOL(inverseNormal, setInverseNormal, "inverseUp")
VL2_PATH_BOOL(isFractionMode, setFractionMode, "fractionMode")
#undef VL2_PATH_BOOL

MFnMotionPath::Axis MFnMotionPath::followAxis(MStatus* st) const {
    bool ok;
    // The stored value is truncated to int and cast to Axis without a range check on reading.
    int v = static_cast<int>(number(obj_, "frontAxis", ok));
    return ret(st, ok, static_cast<Axis>(v));
}
MStatus MFnMotionPath::setFollowAxis(Axis a) {
    // Only kXaxis through kZaxis are accepted; any other value returns kInvalidParameter and
    // writes nothing.
    if (a < kXaxis || a > kZaxis) return MStatus::kInvalidParameter;
    return setNumber(obj_, "frontAxis", a);
}
MFnMotionPath::Axis MFnMotionPath::upAxis(MStatus* st) const {
    bool ok;
    int v = static_cast<int>(number(obj_, "upAxis", ok));
    return ret(st, ok, static_cast<Axis>(v));
}
MStatus MFnMotionPath::setUpAxis(Axis a) {
    if (a < kXaxis || a > kZaxis) return MStatus::kInvalidParameter;
    return setNumber(obj_, "upAxis", a);
}
double MFnMotionPath::bankScale(MStatus* st) const { bool ok; double v = number(obj_, "bankScale", ok); return ret(st, ok, v); }
MStatus MFnMotionPath::setBankScale(double s) { return setNumber(obj_, "bankScale", s); }
// The threshold is kept in the bankLimit attribute.
double MFnMotionPath::bankThreshold(MStatus* st) const { bool ok; double v = number(obj_, "bankLimit", ok); return ret(st, ok, v); }
MStatus MFnMotionPath::setBankThreshold(double a) { return setNumber(obj_, "bankLimit", a); }

// World up type 4 is "Normal"; 0 "Scene Up" is what turning it off restores.
bool MFnMotionPath::useNormal(MStatus* st) const { bool ok; double v = number(obj_, "worldUpType", ok); return ret(st, ok, v == 4); }
// useNormal is true only for exactly 4, so any other world up type reads as false. Turning it off
// always writes 0, whatever type was set before.
MStatus MFnMotionPath::setUseNormal(bool on) { return setNumber(obj_, "worldUpType", on ? 4 : 0); }

namespace {
// Key times (seconds) of the curve driving uValue; false when uValue is not keyed.
bool uKeyRange(const MObject& o, double& first, double& last) {
    Node* n = nodeOf(o);
    if (!n) return false;
    Plug src = scene().sourceOf(n->plug("uValue"));
    // Only an anim curve connected directly to uValue counts; any other kind of source returns
    // false.
    if (src.isNull() || !src.node->hasFn(MFn::kAnimCurve)) return false;
    host::scene::AnimCurve c = host::scene::readAnimCurve(*src.node);
    if (c.numKeys() == 0) return false;
    // The first and last keys as read give the range, so a single key gives first equal to last.
    first = c.key(0).time;
    last = c.key(c.numKeys() - 1).time;
    return true;
}
}  // namespace

namespace {
// The seconds value is converted into the UI time unit. For example, 1 second under a 24 fps UI
// unit reads back as 24.
MTime uiTime(double seconds) {
    MTime t(seconds, MTime::kSeconds);
    t.setUnit(MTime::uiUnit());
    return t;
}
}  // namespace

MTime MFnMotionPath::uTimeStart(MStatus* st) const {
    double a = 0, b = 0;
    // Success depends only on the node existing. When uValue is not keyed, uKeyRange leaves a and
    // b at 0, so the result is time 0 with success.
    bool ok = nodeOf(obj_) != nullptr;
    uKeyRange(obj_, a, b);
    return ret(st, ok, uiTime(a));
}
MTime MFnMotionPath::uTimeEnd(MStatus* st) const {
    double a = 0, b = 0;
    bool ok = nodeOf(obj_) != nullptr;
    uKeyRange(obj_, a, b);
    return ret(st, ok, uiTime(b));
}
