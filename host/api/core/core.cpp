// MObject, MPlug, MPxNode and the data block over the scene.
#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <platform/number_casts.h>
#include <maya/MFnBase.h>
#include <maya/MGlobal.h>
#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFloatMatrix.h>
#include <maya/MTime.h>

#include <algorithm>

#include "api/core/numeric_data.h"
#include "scene/commands/cmd_common.h"
#include "scene/core/plug_hooks.h"
#include "scene/core/scene.h"

using namespace host::scene;

// The names array comes from the VL2_MFN_TYPES list, one string per enumerator in order, so
// names[t] matches t for every t from 0 to kLast; anything outside that range gives "kInvalid".
const char* MFn::typeName(Type t) {
    static const char* names[] = {
#define VL2_MFN_NAME(n) #n,
        VL2_MFN_TYPES(VL2_MFN_NAME)
#undef VL2_MFN_NAME
    };
    return t >= 0 && t <= kLast ? names[t] : "kInvalid";
}

const MObject MObject::kNullObj;

// An object counts as null when it holds nothing or its target reports not alive, so handles to
// deleted nodes read as null without being reset.
bool MObject::isNull() const { return !p_ || !p_->alive(); }
bool MObject::hasFn(MFn::Type t) const { return !isNull() && p_->hasFn(t); }
MFn::Type MObject::apiType() const { return isNull() ? MFn::kInvalid : p_->apiType(); }
const char* MObject::apiTypeStr() const { return MFn::typeName(apiType()); }

// Only objects that have the set's type() are accepted; otherwise the set is emptied, so later
// calls see a null object, and kInvalidParameter is returned.
MStatus MFnBase::setObject(const MObject& o) {
    if (!o.hasFn(type())) {
        obj_ = MObject();
        return MStatus::kInvalidParameter;
    }
    obj_ = o;
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- MPxNode

MObject MPxNode::message, MPxNode::isHistoricallyInteresting, MPxNode::caching, MPxNode::state;

MPxNode::MPxNode() = default;
MPxNode::~MPxNode() = default;
// The base compute answers kUnknownParameter for every plug, the same status a subclass gives for
// plugs it does not handle.
MStatus MPxNode::compute(const MPlug&, MDataBlock&) { return MStatus::kUnknownParameter; }
bool MPxNode::getInternalValue(const MPlug&, MDataHandle&) { return false; }
bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) { return false; }
MStatus MPxNode::connectionMade(const MPlug&, const MPlug&, bool) { return MStatus::kUnknownParameter; }
MStatus MPxNode::connectionBroken(const MPlug&, const MPlug&, bool) { return MStatus::kUnknownParameter; }
// Null when the node is not attached to a scene node or that node was deleted.
MObject MPxNode::thisMObject() const { return node_ && !node_->deleted ? MObject(scene().ptr(node_)) : MObject(); }
MTypeId MPxNode::typeId() const { return node_ ? MTypeId(node_->type->id) : MTypeId(); }
MString MPxNode::typeName() const { return node_ ? MString(node_->type->name) : MString(); }
MString MPxNode::name() const { return node_ ? MString(node_->name) : MString(); }
MDataBlock MPxNode::forceCache() { return MDataBlock(node_); }

// Valid only while the scene is initializing a type, as inside an initialize callback; outside
// that, or for a non-attribute object, it returns kFailure.
MStatus MPxNode::addAttribute(const MObject& attr) {
    NodeType* t = scene().initializingType();
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    if (!t || !a) return MStatus::kFailure;
    return t->addAttribute(a);
}

// Records the dependency in both directions as raw pointers and flags the affected attribute as
// computed, which plugClean uses to decide whether a stored value can be trusted.
MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    auto i = std::dynamic_pointer_cast<Attribute>(whenChanges.object());
    auto o = std::dynamic_pointer_cast<Attribute>(isAffected.object());
    if (!scene().initializingType() || !i || !o) return MStatus::kFailure;
    i->affects.push_back(o.get());
    o->affectedBy.push_back(i.get());
    o->computed = true;
    return MStatus::kSuccess;
}

// The scene's error text is shown through MGlobal, and the status is returned unchanged.
MStatus MPxNode::inheritAttributesFrom(const MString& parentClassName) {
    std::string error;
    MStatus st = scene().inheritAttributes(parentClassName.str(), &error);
    if (st.error()) MGlobal::displayError(MString(error.c_str()));
    return st;
}

// ---------------------------------------------------------------- MPlug

MPlug::MPlug() = default;
MPlug::MPlug(const MPlug&) = default;
MPlug& MPlug::operator=(const MPlug&) = default;
MPlug::~MPlug() = default;

// Holds a shared pointer to the node and its own copy of the path; a null Plug leaves this MPlug
// null.
MPlug::MPlug(const Plug& p) {
    if (p.isNull()) return;
    node_ = scene().ptr(p.node);
    // The path vector is shared by copies of this MPlug, so selectAncestorLogicalIndex builds a
    // new one rather than editing it in place.
    path_ = std::make_shared<std::vector<PlugElem>>(p.path);
}

// Yields a null plug for a non-node or non-attribute object, a deleted node, or an attribute the
// node has no plug for.
MPlug::MPlug(const MObject& node, const MObject& attribute) {
    auto n = std::dynamic_pointer_cast<Node>(node.object());
    auto a = std::dynamic_pointer_cast<Attribute>(attribute.object());
    if (!n || !a || n->deleted) return;
    Plug p = n->plug(a.get());
    if (p.isNull()) return;
    node_ = n;
    path_ = std::make_shared<std::vector<PlugElem>>(p.path);
}

// Rebuilds the scene Plug on each call; once the node is deleted it returns a null Plug, so every
// accessor below treats that plug as null.
Plug MPlug::plug() const {
    if (!node_ || node_->deleted || !path_) return Plug();
    return Plug{node_.get(), *path_};
}

// The status is always success; nullness is reported only through the return value.
bool MPlug::isNull(MStatus* st) const {
    if (st) *st = MStatus::kSuccess;
    return plug().isNull();
}
MObject MPlug::attribute(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return p.isNull() ? MObject() : MObject(p.attr()->shared_from_this());
}
MObject MPlug::node(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return p.isNull() ? MObject() : MObject(node_);
}
MString MPlug::name(MStatus* st) const {
    if (st) *st = MStatus::kSuccess;
    return plug().name(true);  // the host names plugs with long attribute names here
}
// Only includeNodeName and useLongNames take effect; the other flags are ignored.
MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool, bool useLongNames, MStatus* st) const {
    if (st) *st = MStatus::kSuccess;
    return plug().name(useLongNames, false, includeNodeName);
}
bool MPlug::isArray(MStatus*) const { return plug().isArray(); }
bool MPlug::isElement(MStatus*) const { return plug().isElement(); }
bool MPlug::isCompound(MStatus*) const { return plug().isCompound(); }
// The plug is a child only when its path has more than one element and the last attribute has a
// parent.
bool MPlug::isChild(MStatus*) const { Plug p = plug(); return p.path.size() > 1 && p.path.back().attr->parent; }
bool MPlug::isDynamic(MStatus*) const { Plug p = plug(); return !p.isNull() && p.attr()->dynamic; }
bool MPlug::isNetworked(MStatus*) const { return false; }
// Non-elements give 0 with kFailure, so 0 alone does not tell an element at index 0 from a
// failure.
unsigned int MPlug::logicalIndex(MStatus* st) const {
    Plug p = plug();
    bool ok = p.isElement();
    if (st) *st = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? static_cast<unsigned>(p.path.back().index) : 0;
}
// Counts the logical indices the scene reports for the plug; for a non-array the status fails, but
// the count is still returned.
unsigned int MPlug::numElements(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isArray() ? MStatus::kSuccess : MStatus::kFailure;
    return static_cast<unsigned>(scene().logicalIndices(p).size());
}
unsigned int MPlug::numChildren(MStatus*) const { Plug p = plug(); return p.isNull() ? 0 : static_cast<unsigned>(p.attr()->children.size()); }
// Any logical index is accepted on an array plug, whether or not an element exists there.
MPlug MPlug::elementByLogicalIndex(unsigned int i, MStatus* st) const {
    Plug p = plug();
    if (!p.isArray()) { if (st) *st = MStatus::kFailure; return MPlug(); }
    if (st) *st = MStatus::kSuccess;
    return MPlug(p.element(i));
}
// Maps a position in the scene's index list to its logical index: with indices {0, 4, 9}, physical
// 1 gives element 4, and 3 or more fails.
MPlug MPlug::elementByPhysicalIndex(unsigned int i, MStatus* st) const {
    Plug p = plug();
    std::vector<unsigned> idx = scene().logicalIndices(p);
    if (!p.isArray() || i >= idx.size()) { if (st) *st = MStatus::kFailure; return MPlug(); }
    if (st) *st = MStatus::kSuccess;
    return MPlug(p.element(idx[i]));
}
MPlug MPlug::child(unsigned int i, MStatus* st) const {
    Plug c = plug().child(i);
    if (st) *st = c.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return MPlug(c);
}
MPlug MPlug::child(const MObject& attr, MStatus* st) const {
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    Plug c = a ? plug().child(a.get()) : Plug();
    if (st) *st = c.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return MPlug(c);
}
// A parent exists only when the path has at least two elements; otherwise a null plug is returned
// with kFailure.
MPlug MPlug::parent(MStatus* st) const {
    Plug p = plug();
    if (p.path.size() < 2) { if (st) *st = MStatus::kFailure; return MPlug(); }
    if (st) *st = MStatus::kSuccess;
    return MPlug(p.parentPlug());
}
MPlug MPlug::array(MStatus* st) const {
    Plug p = plug();
    if (!p.isElement()) { if (st) *st = MStatus::kFailure; return MPlug(); }
    if (st) *st = MStatus::kSuccess;
    return MPlug(p.arrayPlug());
}
// A plug is a destination when it has a source and a source when it has at least one destination.
bool MPlug::isConnected(MStatus*) const { return isSource() || isDestination(); }
bool MPlug::isDestination(MStatus*) const { return !scene().sourceOf(plug()).isNull(); }
bool MPlug::isSource(MStatus*) const { return !scene().destinationsOf(plug()).empty(); }
// out is cleared first, then filled with the source before the destinations; the result says
// whether anything was added.
bool MPlug::connectedTo(MPlugArray& out, bool asDst, bool asSrc, MStatus* st) const {
    out.clear();
    Plug p = plug();
    if (asDst) { Plug s = scene().sourceOf(p); if (!s.isNull()) out.append(MPlug(s)); }
    if (asSrc) for (const Plug& d : scene().destinationsOf(p)) out.append(MPlug(d));
    if (st) *st = MStatus::kSuccess;
    return out.length() > 0;
}
// An unconnected plug gives a null MPlug, but the status is still success.
MPlug MPlug::source(MStatus* st) const { if (st) *st = MStatus::kSuccess; return MPlug(scene().sourceOf(plug())); }
bool MPlug::destinations(MPlugArray& out, MStatus* st) const { return connectedTo(out, false, true, st); }
bool MPlug::isLocked(MStatus*) const { return scene().isLocked(plug()); }
MStatus MPlug::setLocked(bool on) { return scene().setLocked(plug(), on); }
// Keyable and channel-box state as setAttr -k/-cb and attributeQuery see it.
bool MPlug::isKeyable(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return !p.isNull() && host::scene::cmds::plugKeyable(p);
}
MStatus MPlug::setKeyable(bool on) {
    Plug p = plug();
    if (p.isNull()) return MStatus::kFailure;
    host::scene::cmds::setPlugKeyable(p, on);
    return MStatus::kSuccess;
}
bool MPlug::isChannelBoxFlagSet(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return !p.isNull() && host::scene::cmds::plugChannelBox(p);
}
MStatus MPlug::setChannelBox(bool on) {
    Plug p = plug();
    if (p.isNull()) return MStatus::kFailure;
    host::scene::cmds::setPlugChannelBox(p, on);
    return MStatus::kSuccess;
}
// Returns false when the plug is null, when its node is locked and the attribute is not dynamic,
// or when the plug is locked or driven by a connection. checkParents applies that same test to
// every ancestor. checkChildren fails on any connection, from the scene's query with these flags,
// whose destination is not the plug itself.
bool MPlug::isFreeToChange(bool checkParents, bool checkChildren, MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    if (p.isNull() || (p.node->locked && !p.attr()->dynamic)) return false;
    auto blocked = [](const Plug& q) {
        const Slot* s = scene().slot(q, false);
        return (s && s->locked) || !scene().sourceOf(q).isNull();
    };
    if (blocked(p)) return false;
    if (checkParents)
        for (Plug q = p.parentPlug(); !q.isNull(); q = q.parentPlug())
            if (blocked(q)) return false;
    if (checkChildren)
        for (const Connection& c : scene().connections(p, false, true, true))
            if (c.dst != p) return false;
    return true;
}
// Counts direct children connected in either direction; a non-compound gives 0 with kFailure.
unsigned int MPlug::numConnectedChildren(MStatus* st) const {
    Plug p = plug();
    if (st) *st = p.isCompound() ? MStatus::kSuccess : MStatus::kFailure;
    unsigned n = 0;
    if (p.isCompound())
        for (unsigned i = 0; i < p.attr()->children.size(); ++i) {
            Plug c = p.child(i);
            if (!scene().sourceOf(c).isNull() || !scene().destinationsOf(c).empty()) ++n;
        }
    return n;
}
// Searches the path from its last element toward the root and replaces *this with a plug on the
// new path, so other copies keep the old index.
MStatus MPlug::selectAncestorLogicalIndex(unsigned int index, const MObject& attr) {
    Plug p = plug();
    if (p.isNull()) return MStatus::kFailure;
    auto want = std::dynamic_pointer_cast<Attribute>(attr.object());
    // The named array ancestor, or the nearest one when none is named.
    for (size_t i = p.path.size(); i-- > 0;) {
        PlugElem& e = p.path[i];
        if (!e.attr->array) continue;
        if (want && e.attr != want.get()) continue;
        e.index = static_cast<int>(index);
        *this = MPlug(p);
        return MStatus::kSuccess;
    }
    // Nothing in the path matched, so the plug is left unchanged.
    return MStatus::kInvalidParameter;
}
// Unit values in internal units: seconds, radians, centimetres.
MTime MPlug::asMTime(MStatus* st) const {
    // Stored seconds are wrapped and then switched to the UI unit, so the duration stays the same
    // but is reported in the UI unit.
    MTime t(asDouble(st), MTime::kSeconds);
    t.setUnit(MTime::uiUnit());
    return t;
}
MAngle MPlug::asMAngle(MStatus* st) const { return MAngle(asDouble(st), MAngle::kRadians); }
MDistance MPlug::asMDistance(MStatus* st) const { return MDistance(asDouble(st), MDistance::kCentimeters); }
MStatus MPlug::getValue(MTime& v) const { MStatus st; v = asMTime(&st); return st; }
MStatus MPlug::getValue(MAngle& v) const { MStatus st; v = asMAngle(&st); return st; }
MStatus MPlug::getValue(MDistance& v) const { MStatus st; v = asMDistance(&st); return st; }
// Values are converted back to internal units before being stored.
MStatus MPlug::setValue(const MTime& v) { return scene().setDouble(plug(), v.as(MTime::kSeconds)); }
MStatus MPlug::setValue(const MAngle& v) { return scene().setDouble(plug(), v.as(MAngle::kRadians)); }
MStatus MPlug::setValue(const MDistance& v) { return scene().setDouble(plug(), v.as(MDistance::kCentimeters)); }

// Every scalar setter stores a double; bool becomes 1 or 0.
static MStatus setNum(const MPlug& m, double v) { return scene().setDouble(m.plug(), v); }
MStatus MPlug::setValue(bool v) { return setNum(*this, v ? 1 : 0); }
MStatus MPlug::setValue(char v) { return setNum(*this, v); }
MStatus MPlug::setValue(short v) { return setNum(*this, v); }
MStatus MPlug::setValue(int v) { return setNum(*this, v); }
MStatus MPlug::setValue(float v) { return setNum(*this, v); }
MStatus MPlug::setValue(double v) { return setNum(*this, v); }
MStatus MPlug::setValue(const MString& v) { return scene().setString(plug(), v.str()); }
// Objects that are not typed data are refused. Numeric data is spread over compound children only
// when the counts match, for example three values for a double3. Other data is stored as
// d->clone() rather than d itself.
MStatus MPlug::setValue(const MObject& v) {
    auto d = std::dynamic_pointer_cast<TypedData>(v.object());
    if (!d) return MStatus::kInvalidParameter;
    if (auto nd = std::dynamic_pointer_cast<NumericData>(d)) {
        // Numeric compounds (double3 ...) take their children's values.
        Plug p = plug();
        if (!p.isCompound() || p.attr()->children.size() != nd->values.size()) return MStatus::kInvalidParameter;
        return scene().setNumbers(p, nd->values);
    }
    return scene().setData(plug(), d->clone());
}
// True for a non-null plug whose attribute is a scalar numeric.
static bool numeric(const Plug& p) { return !p.isNull() && p.attr()->isScalarNumeric(); }
// The value is written even on failure; the status says only whether the plug was a scalar
// numeric.
MStatus MPlug::getValue(bool& v) const { v = asBool(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(char& v) const { v = asChar(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(short& v) const { v = asShort(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(int& v) const { v = asInt(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(float& v) const { v = asFloat(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(double& v) const { v = asDouble(); return numeric(plug()) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus MPlug::getValue(MString& v) const { v = asString(); return plug().isNull() ? MStatus::kFailure : MStatus::kSuccess; }
MStatus MPlug::getValue(MObject& v) const { v = asMObject(); return v.isNull() ? MStatus::kFailure : MStatus::kSuccess; }
// All integer and float readers go through asDouble, so they share its status and its value on
// non-numeric plugs.
bool MPlug::asBool(MStatus* st) const { return asDouble(st) != 0; }
char MPlug::asChar(MStatus* st) const { return vl2platform::truncTo<char>(asDouble(st)); }
short MPlug::asShort(MStatus* st) const { return vl2platform::truncTo<short>(asDouble(st)); }
int MPlug::asInt(MStatus* st) const { return vl2platform::truncToInt(asDouble(st)); }
float MPlug::asFloat(MStatus* st) const { return vl2platform::toFloat(asDouble(st)); }
// The status comes from the numeric check, but the value is read from the scene either way.
double MPlug::asDouble(MStatus* st) const {
    Plug p = plug();
    if (st) *st = numeric(p) ? MStatus::kSuccess : MStatus::kFailure;
    return scene().getDouble(p);
}
MString MPlug::asString(MStatus* st) const { if (st) *st = MStatus::kSuccess; return scene().getString(plug()); }
// Numeric and unit compounds come back as new numeric data filled with the children's values. Unit
// compounds pick k2Double or k3Double by child count. Success needs one value per child. Any other
// plug returns the scene's data object, or null with kFailure.
MObject MPlug::asMObject(MStatus* st) const {
    Plug p = plug();
    if (p.isCompound() && p.attr()->kind != AttrKind::Compound) {
        MFnNumericData fn;
        auto type = static_cast<MFnNumericData::Type>(p.attr()->numeric);
        if (p.attr()->kind == AttrKind::Unit) type = p.attr()->children.size() == 2 ? MFnNumericData::k2Double : MFnNumericData::k3Double;
        MObject o = fn.create(type);
        auto nd = std::dynamic_pointer_cast<NumericData>(o.object());
        if (nd) nd->values = scene().getNumbers(p);
        if (st) *st = nd && nd->values.size() == p.attr()->children.size() ? MStatus::kSuccess : MStatus::kFailure;
        return o;
    }
    DataPtr d = scene().getData(p);
    if (st) *st = d ? MStatus::kSuccess : MStatus::kFailure;
    return d ? MObject(d) : MObject();
}
// Compares the rebuilt scene Plugs, not the MPlug members.
bool MPlug::operator==(const MPlug& o) const { return plug() == o.plug(); }

// ---------------------------------------------------------------- data block

// A handle reads and writes its plug, except a detached one: that carries a
// value of its own (what getInternalValue/setInternalValue exchange), so the
// node's storage is not touched while the node decides.
struct MDataHandle::Impl {
    // The plug that attached reads and writes go to.
    Plug plug;
    // Only recorded and reported by isOutput; reads and writes do not depend on it.
    bool output = false;
    // When set, reads and writes use value and numbers instead of the scene.
    bool detached = false;
    // Scalar, string, matrix or data value of a detached handle.
    Value value;
    std::vector<double> numbers;  // numeric compounds of a detached handle
};
// A default handle has a null plug and is not detached.
MDataHandle::MDataHandle() : d_(std::make_shared<Impl>()) {}
// Copies share one Impl, so a write through a copy of a detached handle shows in the original.
MDataHandle::MDataHandle(const MDataHandle&) = default;
MDataHandle& MDataHandle::operator=(const MDataHandle&) = default;
MDataHandle::~MDataHandle() = default;
MDataHandle::MDataHandle(const Plug& p, bool output) : d_(std::make_shared<Impl>()) {
    d_->plug = p;
    d_->output = output;
}
Plug MDataHandle::plug() const { return d_->plug; }
bool MDataHandle::isOutput() const { return d_->output; }

// Reaches d_ directly, so scene code can make detached handles and read them back without public
// setters.
struct MDataHandleAccess {
    static MDataHandle detached(const Plug& p, const Value& v) {
        MDataHandle h(p, false);
        h.d_->detached = true;
        h.d_->value = v;
        return h;
    }
    static Value value(const MDataHandle& h) {
        // A value still at variant index 0 with numbers set reports the first number;
        // set3Double(4, 5, 6) on a detached handle reads back as 4.
        if (h.d_->value.index() == 0 && !h.d_->numbers.empty()) return h.d_->numbers[0];
        return h.d_->value;
    }
};

namespace host::scene {
MDataHandle detachedHandle(const Plug& p, const Value& v) { return MDataHandleAccess::detached(p, v); }
Value detachedValue(const MDataHandle& h) { return MDataHandleAccess::value(h); }
}  // namespace host::scene

bool MDataHandle::isNumeric() const { return numeric(d_->plug); }
// Only attributes of Numeric kind report a type; unit, typed and compound attributes give
// kInvalid.
MFnNumericData::Type MDataHandle::numericType() const {
    Attribute* a = d_->plug.attr();
    if (!a || a->kind != AttrKind::Numeric) return MFnNumericData::kInvalid;
    return static_cast<MFnNumericData::Type>(a->numeric);
}
MObject MDataHandle::attribute() { return d_->plug.isNull() ? MObject() : MObject(d_->plug.attr()->shared_from_this()); }
bool MDataHandle::asBool() const { return asDouble() != 0; }
char MDataHandle::asChar() const { return vl2platform::truncTo<char>(asDouble()); }
unsigned char MDataHandle::asUChar() const { return vl2platform::truncTo<unsigned char>(asDouble()); }
short MDataHandle::asShort() const { return vl2platform::truncTo<short>(asDouble()); }
int MDataHandle::asInt() const { return vl2platform::truncToInt(asDouble()); }
float MDataHandle::asFloat() const { return vl2platform::toFloat(asDouble()); }
// A detached handle returns its double, otherwise the first stored number, otherwise 0.
double MDataHandle::asDouble() const {
    if (!d_->detached) return scene().getDouble(d_->plug);
    if (auto d = std::get_if<double>(&d_->value)) return *d;
    return d_->numbers.empty() ? 0.0 : d_->numbers[0];
}
// A detached handle returns its string or the text of a StringData; anything else gives an empty
// string.
MString MDataHandle::asString() const {
    if (!d_->detached) return scene().getString(d_->plug);
    if (auto s = std::get_if<std::string>(&d_->value)) return MString(*s);
    if (auto d = std::get_if<DataPtr>(&d_->value))
        if (auto sd = std::dynamic_pointer_cast<StringData>(*d)) return MString(sd->value);
    return MString();
}
// Detached strings and matrices are wrapped in new StringData or MatrixData; a detached handle
// holding none of these gives a null object.
MObject MDataHandle::data() const {
    DataPtr d;
    if (!d_->detached) {
        d = scene().getData(d_->plug);
    } else if (auto p = std::get_if<DataPtr>(&d_->value)) {
        d = *p;
    } else if (auto s = std::get_if<std::string>(&d_->value)) {
        auto sd = std::make_shared<StringData>();
        sd->value = *s;
        d = sd;
    } else if (auto m = matrixIf(d_->value)) {
        auto md = std::make_shared<MatrixData>();
        md->value = *m;
        d = md;
    }
    return d ? MObject(d) : MObject();
}
// Pads with zeros or drops extra values to get exactly three: {1, 2} gives (1, 2, 0).
MVector MDataHandle::asVector() const {
    std::vector<double> v = d_->detached ? d_->numbers : scene().getNumbers(d_->plug);
    v.resize(3, 0.0);
    return MVector(v[0], v[1], v[2]);
}
MFloatVector MDataHandle::asFloatVector() const { return MFloatVector(asVector()); }
MMatrix MDataHandle::asMatrix() const {
    Matrix4 m;
    if (!d_->detached) {
        m = scene().getMatrix(d_->plug);
    } else if (auto p = matrixIf(d_->value)) {
        m = *p;
    } else if (auto d = std::get_if<DataPtr>(&d_->value)) {
        if (auto md = std::dynamic_pointer_cast<MatrixData>(*d)) m = md->value;
    }
    return MMatrix(m.m);
}
MFloatMatrix MDataHandle::asFloatMatrix() const {
    MMatrix m = asMatrix();
    return MFloatMatrix(m.matrix);
}
// Unit values are stored in internal units: seconds, radians, centimetres.
MTime MDataHandle::asTime() const {
    MTime t(asDouble(), MTime::kSeconds);
    t.setUnit(MTime::uiUnit());
    return t;
}
MAngle MDataHandle::asAngle() const { return MAngle(asDouble(), MAngle::kRadians); }
MDistance MDataHandle::asDistance() const { return MDistance(asDouble(), MDistance::kCentimeters); }
// The child handle keeps the output flag but is never detached, so it reads and writes the scene
// even when this handle is detached.
MDataHandle MDataHandle::child(const MObject& attr) {
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    return MDataHandle(a ? d_->plug.child(a.get()) : Plug(), d_->output);
}
// Attached handles write through setComputed; detached ones keep the value locally.
void MDataHandle::setNumber(double v) {
    if (d_->detached) {
        d_->value = v;
        return;
    }
    scene().setComputed(d_->plug, v);
}
// Attached: child i of the plug gets the i-th value. Detached: the list replaces numbers and
// leaves value untouched.
void MDataHandle::setNumbers(std::initializer_list<double> v) {
    if (d_->detached) {
        d_->numbers.assign(v.begin(), v.end());
        return;
    }
    unsigned i = 0;
    for (double x : v) scene().setComputed(d_->plug.child(i++), x);
}
void MDataHandle::set(bool v) { setNumber(v ? 1 : 0); }
void MDataHandle::set(char v) { setNumber(v); }
void MDataHandle::set(short v) { setNumber(v); }
void MDataHandle::set(int v) { setNumber(v); }
void MDataHandle::set(float v) { setNumber(v); }
void MDataHandle::set(double v) { setNumber(v); }
void MDataHandle::set(const MString& v) {
    if (d_->detached) d_->value = v.str();
    else scene().setComputed(d_->plug, v.str());
}
void MDataHandle::set(const MVector& v) { setNumbers({v.x, v.y, v.z}); }
void MDataHandle::set(const MFloatVector& v) { setNumbers({double(v.x), double(v.y), double(v.z)}); }
// Copies the 4x4 elements into a Matrix4 before storing it.
void MDataHandle::set(const MMatrix& v) {
    Matrix4 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = v.matrix[i][j];
    Value stored = m;
    // Typed matrix attributes hold matrix data rather than a bare matrix.
    Attribute* a = d_->plug.attr();
    if (a && a->kind == AttrKind::Typed) {
        auto md = std::make_shared<MatrixData>();
        md->value = m;
        stored = DataPtr(md);
    }
    if (d_->detached) d_->value = stored;
    else scene().setComputed(d_->plug, stored);
}
void MDataHandle::set(const MTime& v) { setNumber(v.as(MTime::kSeconds)); }
void MDataHandle::set(const MAngle& v) { setNumber(v.as(MAngle::kRadians)); }
void MDataHandle::set(const MDistance& v) { setNumber(v.as(MDistance::kCentimeters)); }
// Unlike MPlug::setValue, this stores the data object itself and does not spread numeric data over
// children.
MStatus MDataHandle::set(const MObject& data) {
    auto d = std::dynamic_pointer_cast<TypedData>(data.object());
    if (!d) return MStatus::kInvalidParameter;
    if (d_->detached) d_->value = DataPtr(d);
    else scene().setComputed(d_->plug, DataPtr(d));
    return MStatus::kSuccess;
}
void MDataHandle::set2Double(double a, double b) { setNumbers({a, b}); }
void MDataHandle::set3Double(double a, double b, double c) { setNumbers({a, b, c}); }
void MDataHandle::set2Float(float a, float b) { setNumbers({a, b}); }
void MDataHandle::set3Float(float a, float b, float c) { setNumbers({a, b, c}); }
void MDataHandle::set3Int(int a, int b, int c) { setNumbers({double(a), double(b), double(c)}); }
// Does nothing; there is no per-handle clean state to update.
void MDataHandle::setClean() {}

// ---------------------------------------------------------------- array handles

MArrayDataHandle::MArrayDataHandle(const MDataHandle& array, MStatus* status) : array_(array), output_(array.isOutput()) {
    Plug p = array.plug();
    bool ok = p.isArray();
    if (ok) indices_ = scene().logicalIndices(p);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
}
unsigned int MArrayDataHandle::elementCount(MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return static_cast<unsigned>(indices_.size());
}
// Gives the logical index at the current position, or 0 with kFailure once past the end.
unsigned int MArrayDataHandle::elementIndex(MStatus* status) {
    bool ok = pos_ < indices_.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? indices_[pos_] : 0u;
}
// lower_bound needs the indices in ascending order. On an output handle a missing index is
// inserted in order: with {0, 4}, jumping to 2 gives {0, 2, 4} at position 1.
MStatus MArrayDataHandle::jumpToElement(unsigned int logicalIndex) {
    auto it = std::lower_bound(indices_.begin(), indices_.end(), logicalIndex);
    if (it == indices_.end() || *it != logicalIndex) {
        // An output array grows where compute writes; an input has only what exists.
        if (!output_ || !array_.plug().isArray()) return MStatus::kInvalidParameter;
        it = indices_.insert(it, logicalIndex);
    }
    pos_ = static_cast<unsigned>(it - indices_.begin());
    return MStatus::kSuccess;
}
MStatus MArrayDataHandle::jumpToArrayElement(unsigned int physicalIndex) {
    if (physicalIndex >= indices_.size()) return MStatus::kInvalidParameter;
    pos_ = physicalIndex;
    return MStatus::kSuccess;
}
// Advances at most to one past the end and fails once there, so a loop over next stops after the
// last element.
MStatus MArrayDataHandle::next() {
    if (pos_ < indices_.size()) ++pos_;
    return pos_ < indices_.size() ? MStatus::kSuccess : MStatus::kFailure;
}
// Handle on the current element, or a default handle when past the end.
MDataHandle MArrayDataHandle::inputValue(MStatus* status) {
    bool ok = pos_ < indices_.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? MDataHandle(array_.plug().element(indices_[pos_]), false) : MDataHandle();
}
MDataHandle MArrayDataHandle::outputValue(MStatus* status) {
    bool ok = pos_ < indices_.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return ok ? MDataHandle(array_.plug().element(indices_[pos_]), true) : MDataHandle();
}

// ---------------------------------------------------------------- data block

static Plug blockPlug(Node* n, const MObject& attr) {
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    return n && a ? n->plug(a.get()) : Plug();
}
// The MPlug overloads always report success, even for a null plug.
MDataHandle MDataBlock::inputValue(const MPlug& p, MStatus* st) { if (st) *st = MStatus::kSuccess; return MDataHandle(p.plug(), false); }
MDataHandle MDataBlock::inputValue(const MObject& a, MStatus* st) {
    Plug p = blockPlug(node_, a);
    if (st) *st = p.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return MDataHandle(p, false);
}
MDataHandle MDataBlock::outputValue(const MPlug& p, MStatus* st) { if (st) *st = MStatus::kSuccess; return MDataHandle(p.plug(), true); }
MDataHandle MDataBlock::outputValue(const MObject& a, MStatus* st) {
    Plug p = blockPlug(node_, a);
    if (st) *st = p.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return MDataHandle(p, true);
}
// Builds the element handle on a plug with the requested direction and passes on its construction
// status.
static MArrayDataHandle arrayHandle(const Plug& p, bool output, MStatus* st) {
    MStatus s;
    MArrayDataHandle h(MDataHandle(p, output), &s);
    if (st) *st = s;
    return h;
}
MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& p, MStatus* st) { return arrayHandle(p.plug(), false, st); }
MArrayDataHandle MDataBlock::inputArrayValue(const MObject& a, MStatus* st) { return arrayHandle(blockPlug(node_, a), false, st); }
MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& p, MStatus* st) { return arrayHandle(p.plug(), true, st); }
MArrayDataHandle MDataBlock::outputArrayValue(const MObject& a, MStatus* st) { return arrayHandle(blockPlug(node_, a), true, st); }
// Both setClean overloads are no-ops that return success.
MStatus MDataBlock::setClean(const MPlug&) { return MStatus::kSuccess; }
MStatus MDataBlock::setClean(const MObject&) { return MStatus::kSuccess; }
// Clean: not an output of compute, or computed since the last change.
static bool plugClean(const Plug& p) {
    if (p.isNull()) return false;
    bool computed = false;
    // A plug counts as computed when its attribute or any parent is flagged, so a child of a
    // computed compound counts too.
    for (Attribute* a = p.attr(); a; a = a->parent) computed = computed || a->computed;
    if (!computed) return true;
    const Slot* s = scene().slot(p, false);
    // A computed plug is clean only when its slot exists and carries the scene's current
    // generation; a missing slot reads as dirty.
    return s && s->gen == scene().generation();
}
// Looks the attribute up on the block's node; when that gives no plug, the status is
// kInvalidParameter and the result is false.
bool MDataBlock::isClean(const MObject& a, MStatus* st) {
    Plug p = blockPlug(node_, a);
    if (st) *st = p.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return plugClean(p);
}
bool MDataBlock::isClean(const MPlug& p, MStatus* st) {
    if (st) *st = p.plug().isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess;
    return plugClean(p.plug());
}
