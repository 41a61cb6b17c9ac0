// Plug values, connections and pull evaluation.
#include "scene/core/plug_hooks.h"
#include "scene/core/scene.h"

#include <maya/MDataBlock.h>
#include <maya/MPxNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <platform/number_casts.h>

#include "api/math/units.h"

#include <algorithm>
#include <cmath>

namespace host::scene {

// Stores, reads and links plug values for the nodes of a scene, and reports the frame rate, which
// falls back to 24 when the UI time unit gives no positive rate. Each node keeps a tree of Slot
// records shaped like its attributes: one slot per top-level attribute, a children vector for
// compound children and an elements map for array indices; slot() walks this tree and can build
// it, while existingSlot() only reads it and gathers locks. Reads go through evaluate(), which
// tries a connection, then a plug-in node's internal value, then a compute pass stamped with the
// generation counter gen_, then the stored value or the attribute default. Writes go through
// set(), which refuses locked or driven plugs unless forced, conforms numbers, offers the value to
// a plug-in node and only then stores it. Connections are recorded twice, in the destination
// node's inputs map and the source node's outputs list, and connect() and disconnect() update both
// before calling touch().
double Scene::fps() const {
    double f = host::math::framesPerSecond(MTime::uiUnit());
    return f > 0 ? f : 24.0;
}

// ---------------------------------------------------------------- storage

Slot* Scene::slot(const Plug& p, bool create) {
    if (p.isNull() || p.node->deleted) return nullptr;
    Node* n = p.node;
    Attribute* top = p.path[0].attr;
    // The top attribute must still sit at its own index on this node; an attribute of another
    // node, or one removed since the plug was made, yields null.
    if (top->index < 0 || static_cast<size_t>(top->index) >= n->attributeCount() || n->attributeAt(top->index) != top)
        return nullptr;
    // slotFor hands back the top slot by reference, building it if needed; without create only an
    // existing slot is found and null means nothing is stored yet.
    Slot* s = create ? &n->slotFor(top) : n->slots.find(static_cast<size_t>(top->index));
    if (!s) return nullptr;
    for (size_t i = 0; i < p.path.size(); ++i) {
        const PlugElem& e = p.path[i];
        if (i > 0) {
            Attribute* par = e.attr->parent;
            // Each element must be a child of the attribute one level up, so a path that skips a
            // level is rejected rather than landing in the wrong slot.
            if (!par || par != p.path[i - 1].attr) return nullptr;
            // The children vector is grown lazily to the parent's child count. Growing a vector
            // can move the child slots, so a Slot pointer taken before a creating call may not
            // stay valid.
            if (s->children.size() < par->children.size()) {
                if (!create) return nullptr;
                s->children.resize(par->children.size());
            }
            // Children are addressed by position, so childIndex must be below the parent's child
            // count, which the resize above guarantees.
            s = &s->children[static_cast<size_t>(e.attr->childIndex)];
        }
        if (e.attr->array) {
            // A negative index names the array plug itself; that is allowed only as the last
            // element and returns the slot whose elements map holds the entries. For [arr(-1)] the
            // array slot comes back; for [arr(-1), child] the result is null.
            if (e.index < 0) {
                if (i + 1 != p.path.size()) return nullptr;
                return s;
            }
            auto it = s->elements.find(static_cast<unsigned>(e.index));
            if (it == s->elements.end()) {
                if (!create) return nullptr;
                // Elements are sparse: index 7 can be created without 0 to 6 existing.
                it = s->elements.emplace(static_cast<unsigned>(e.index), Slot()).first;
            }
            s = &it->second;
        }
    }
    return s;
}

// Gives the value an unset plug reads as. Numeric compounds, non-string typed data and every other
// kind give an empty Value; only scalar numbers, strings and matrices have a stored default.
static Value defaultValue(const Attribute* a) {
    switch (a->kind) {
    case AttrKind::Numeric:
    case AttrKind::Enum:
    case AttrKind::Unit:
        if (a->isCompound()) return Value();
        return a->defaultNumber;
    case AttrKind::Typed:
        if (a->dataType == "string") return a->defaultString;
        return Value();
    case AttrKind::Matrix:
    case AttrKind::FloatMatrix:
        return a->defaultMatrix;
    default:
        return Value();
    }
}

// A plug that has no storage at any level reads as unlocked, since the walk stops at the first
// missing level.
bool Scene::isLocked(const Plug& p) const {
    bool locked = false;
    existingSlot(p, &locked);
    return locked;
}

Slot* Scene::existingSlot(const Plug& p, bool* locked) const {
    // A lock on any level above counts (compound parents, array plugs of
    // elements). One walk down the storage, without building the parent plugs
    // and without creating anything: this runs for every value written. A
    // level that does not exist yet holds no lock below it.
    if (locked) *locked = false;
    if (p.isNull() || p.node->deleted) return nullptr;
    Node* n = p.node;
    Attribute* top = p.path[0].attr;
    if (top->index < 0 || static_cast<size_t>(top->index) >= n->attributeCount() || n->attributeAt(top->index) != top)
        return nullptr;
    Slot* s = n->slots.find(static_cast<size_t>(top->index));
    if (!s) return nullptr;
    for (size_t i = 0; i < p.path.size(); ++i) {
        const PlugElem& e = p.path[i];
        if (i > 0) {
            const Attribute* par = e.attr->parent;
            if (!par || par != p.path[i - 1].attr) return nullptr;
            // A short children vector means the child was never stored, so there is nothing to
            // find and nothing is created.
            if (s->children.size() < par->children.size()) return nullptr;
            s = &s->children[static_cast<size_t>(e.attr->childIndex)];
        }
        if (s->locked && locked) *locked = true;  // the plug at this level, or its array plug
        if (e.attr->array) {
            // Same rule as in slot(): an unindexed array element is only valid as the last element
            // of the path.
            if (e.index < 0) return i + 1 == p.path.size() ? s : nullptr;
            auto it = s->elements.find(static_cast<unsigned>(e.index));
            if (it == s->elements.end()) return nullptr;
            s = &it->second;
            if (s->locked && locked) *locked = true;
        }
    }
    return s;
}

// Builds the storage when needed, so a lock can sit on a plug that never held a value, and
// existingSlot() will then find it on the way down to any plug below.
MStatus Scene::setLocked(const Plug& p, bool on) {
    Slot* s = slot(p, true);
    if (!s) return MStatus::kInvalidParameter;
    s->locked = on;
    return MStatus::kSuccess;
}

// The indices are the union of stored elements, indices used by connections in either direction
// under this array, and those the node type's arrayIndices hook appends. With stored {0, 3}, an
// input on [2] and an output on [3], the result is {0, 2, 3}.
std::vector<unsigned> Scene::logicalIndices(const Plug& ap) const {
    std::vector<unsigned> out;
    if (ap.isNull() || !ap.isArray()) return out;
    // slot() is not const, but with create false it only looks up and changes nothing.
    Scene* self = const_cast<Scene*>(this);
    if (Slot* s = self->slot(ap, false))
        for (const auto& e : s->elements) out.push_back(e.first);
    const size_t n = ap.path.size();
    // A connection path counts when it matches every element above the array exactly, attribute
    // and index, and uses the same array attribute with a real index at that level; deeper paths
    // count too, so a connection on arr[2].x contributes 2.
    auto consider = [&](const PlugPath& path) {
        if (path.size() < n) return;
        for (size_t i = 0; i + 1 < n; ++i)
            if (!(path[i] == ap.path[i])) return;
        if (path[n - 1].attr == ap.path[n - 1].attr && path[n - 1].index >= 0)
            out.push_back(static_cast<unsigned>(path[n - 1].index));
    };
    for (const auto& in : ap.node->inputs) consider(in.first);
    for (const auto& o : ap.node->outputs) consider(o.first);
    if (ap.node->type->arrayIndices) ap.node->type->arrayIndices(*ap.node, ap, out);
    // The same index can come from storage and from several connections, so the list is sorted and
    // made unique.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

MStatus Scene::removeElement(const Plug& e) {
    if (!e.isElement()) return MStatus::kInvalidParameter;
    // Every connection on the element or any plug below it, whether as source or destination, goes
    // before the element's storage is erased.
    for (const Connection& c : connections(e, true, true, true)) disconnect(c.src, c.dst);
    Slot* a = slot(e.arrayPlug(), false);
    // When the array has no storage only the disconnection takes effect, and the call still
    // reports success.
    if (a) a->elements.erase(static_cast<unsigned>(e.path.back().index));
    touch();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- evaluation

static bool isComputed(const Plug& p) {
    // A computed flag on the attribute or on any ancestor makes the plug computed, so children of
    // a computed compound are computed too.
    for (Attribute* a = p.attr(); a; a = a->parent)
        if (a->computed) return true;
    return false;
}

// When an ancestor plug of p is a connected destination, the matching plug
// below its source ("t" <- "t" gives "tx" <- "tx").
static Plug viaConnectedAncestor(const Plug& p) {
    if (p.node->inputs.empty()) return Plug();
    // Prefixes are tried from longest to shortest, so the nearest connected ancestor wins.
    for (size_t len = p.path.size() - 1; len >= 1; --len) {
        PlugPath prefix(p.path.begin(), p.path.begin() + static_cast<long>(len));
        auto it = p.node->inputs.find(prefix);
        if (it == p.node->inputs.end()) continue;
        Plug src = it->second;
        for (size_t k = len; k < p.path.size(); ++k) {
            Attribute* sa = src.attr();
            Attribute* want = p.path[k].attr;
            // The matching source child is chosen by position, not by name, so "t" fed from "r"
            // gives "rx" for "tx"; a source with fewer children gives no plug.
            if (!sa || want->childIndex < 0 || static_cast<size_t>(want->childIndex) >= sa->children.size())
                return Plug();
            // The element index at each lower level is carried over unchanged from the destination
            // path.
            src.path.push_back(PlugElem{sa->children[static_cast<size_t>(want->childIndex)].get(), p.path[k].index});
        }
        return src;
    }
    return Plug();
}

// A child of a compound fed as a whole by a generic output that carries a
// list of numbers (a unitConversion between compounds): its element.
static bool elementOfListSource(Scene& s, const Plug& p, Value& out) {
    PlugPath parent(p.path.begin(), p.path.end() - 1);
    auto it = p.node->inputs.find(parent);
    // Only the direct parent is looked at, and only when its source is a Generic attribute.
    if (it == p.node->inputs.end() || it->second.attr()->kind != AttrKind::Generic) return false;
    const int k = p.path.back().attr->childIndex;
    if (k < 0) return false;
    // The source is fully evaluated, then the child's position picks the number: a parent fed the
    // list {1, 2, 3} gives 2 to the child at childIndex 1. Anything other than a long enough
    // DoubleArrayData falls back to the normal path.
    Value v = s.get(it->second);
    auto d = std::get_if<DataPtr>(&v);
    auto list = d ? std::dynamic_pointer_cast<DoubleArrayData>(*d) : nullptr;
    if (!list || static_cast<size_t>(k) >= list->values.size()) return false;
    out = list->values[static_cast<size_t>(k)];
    return true;
}

// A number arriving through a connection as the destination's type holds
// it (a double driving a bool, a short ...), as setAttr would store it. The
// destination's limits are not applied: they bound what is set, not what
// drives.
static Value asDestinationHolds(const Attribute* a, Value v) {
    // Only doubles reaching a scalar numeric attribute change; 0.4 driving a boolean reads as 1.
    // Other kinds pass through unchanged.
    if (a->isScalarNumeric())
        if (double* d = std::get_if<double>(&v)) *d = conformToType(a, *d);
    return v;
}

// Plugs whose node is inside getInternalValue/setInternalValue: the node
// reading or writing the same plug there reaches the stored value instead
// of calling itself again without end.
static std::vector<Plug>& internalCalls() {
    // One stack shared by every Scene in the process, not one per scene.
    static std::vector<Plug> calls;
    return calls;
}
static bool inInternalCall(const Plug& p) {
    const auto& c = internalCalls();
    return std::find(c.begin(), c.end(), p) != c.end();
}
// Pushes on construction and pops on destruction, so nested calls unwind in order even when the
// node's code throws.
struct InternalCall {
    explicit InternalCall(const Plug& p) { internalCalls().push_back(p); }
    ~InternalCall() { internalCalls().pop_back(); }
};

Value Scene::evaluate(const Plug& p, int depth) {
    if (p.isNull() || p.node->deleted || !p.isFullyIndexed()) return Value();
    Node* n = p.node;
    Attribute* a = p.attr();
    // Past 64 levels of connections no further input is followed and no compute runs, which ends a
    // connection cycle with the stored or default value.
    if (depth < 64) {
        auto it = n->inputs.find(p.path);
        // A direct connection wins over everything else on this plug, conformed to the
        // destination's type.
        if (it != n->inputs.end()) return asDestinationHolds(a, evaluate(it->second, depth + 1));
        // Only plugs below a top-level attribute can be driven through an ancestor's connection or
        // take an element of a list-carrying source.
        if (p.path.size() > 1) {
            Plug src = viaConnectedAncestor(p);
            if (!src.isNull()) return asDestinationHolds(a, evaluate(src, depth + 1));
            Value element;
            if (elementOfListSource(*this, p, element)) return asDestinationHolds(a, element);
        }
    }
    if (a->internal && n->user && !a->isCompound() && !inInternalCall(p)) {
        // The node may answer from its own state; false means the stored value stands.
        Slot* s = slot(p, false);
        // The handle is seeded with the stored value, or with the default when the slot is empty
        // (alternative 0 of Value), so the node sees what would otherwise be returned.
        MDataHandle h = detachedHandle(p, s && s->value.index() != 0 ? s->value : defaultValue(a));
        InternalCall guard(p);
        if (n->user->getInternalValue(MPlug(p), h)) {
            Value v = detachedValue(h);
            // An empty answer from the node falls through to computation and storage, as a false
            // return does.
            if (v.index() != 0) return v;
        }
    }
    if (isComputed(p) && depth < 64) {
        Slot* s = slot(p, true);
        // Compute runs at most once per slot per generation, and not while the same slot is
        // already being computed further up the stack; a cycle back into it reads the current
        // stored value instead.
        if (s && s->gen != gen_ && std::find(evaluating_.begin(), evaluating_.end(), s) == evaluating_.end()) {
            evaluating_.push_back(s);
            // kUnknownParameter means nobody handled the plug: it stays when there is no plug-in
            // node or its compute declines, and then the node type's computeFn gets a turn.
            MStatus st = MStatus::kUnknownParameter;
            if (n->user) {
                MPlug mp(p);
                MDataBlock block = n->user->forceCache();
                st = n->user->compute(mp, block);
            }
            if (st == MStatus::kUnknownParameter) {
                if (ComputeFn f = n->type->computeFn()) st = f(*n, p);
            }
            evaluating_.pop_back();
            // The slot may have moved when compute created siblings; look it up again.
            s = slot(p, true);
            // The slot is stamped even when compute failed, so it is not retried until gen_
            // changes.
            if (s) s->gen = gen_;
        }
        // A compute function is expected to store its result with setComputed(); if it stored
        // nothing the attribute default is returned.
        if (s && s->value.index() != 0) return s->value;
        return defaultValue(a);
    }
    // Plugs that are not computed read storage first, then the node type's readValue hook, then
    // the default.
    Slot* s = slot(p, false);
    if (s && s->value.index() != 0) return s->value;
    if (n->type->readValue) {
        Value v;
        if (n->type->readValue(*n, p, v)) return v;
    }
    return defaultValue(a);
}

Value Scene::get(const Plug& p) { return evaluate(p, 0); }

double Scene::getDouble(const Plug& p) {
    Value v = get(p);
    // Strings, matrices, data and empty values all read as 0.
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

std::string Scene::getString(const Plug& p) {
    Value v = get(p);
    // Accepts both a plain string and string data, the two forms set() and connections can leave
    // behind.
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<DataPtr>(&v))
        if (auto sd = std::dynamic_pointer_cast<StringData>(*d)) return sd->value;
    return std::string();
}

Matrix4 Scene::getMatrix(const Plug& p) {
    Value v = get(p);
    if (auto m = matrixIf(v)) return *m;
    if (auto d = std::get_if<DataPtr>(&v))
        if (auto md = std::dynamic_pointer_cast<MatrixData>(*d)) return md->value;
    return Matrix4();
}

// Strings and matrices come back wrapped in newly made data objects; numbers and empty values give
// null.
DataPtr Scene::getData(const Plug& p) {
    Value v = get(p);
    if (auto d = std::get_if<DataPtr>(&v)) return *d;
    if (auto s = std::get_if<std::string>(&v)) {
        auto sd = std::make_shared<StringData>();
        sd->value = *s;
        return sd;
    }
    if (auto m = matrixIf(v)) {
        auto md = std::make_shared<MatrixData>();
        md->value = *m;
        return md;
    }
    return nullptr;
}

std::vector<double> Scene::getNumbers(const Plug& p) {
    std::vector<double> out;
    if (p.isNull()) return out;
    Attribute* a = p.attr();
    // A non-array compound is flattened depth-first in child order, so a double3 "t" gives [tx,
    // ty, tz]. A leaf that does not read as a double adds nothing, so the result can be shorter
    // than the leaf count.
    if (a->isCompound() && !p.isArray()) {
        for (size_t i = 0; i < a->children.size(); ++i) {
            std::vector<double> c = getNumbers(p.child(static_cast<unsigned>(i)));
            out.insert(out.end(), c.begin(), c.end());
        }
        return out;
    }
    Value v = get(p);
    if (auto d = std::get_if<double>(&v)) out.push_back(*d);
    return out;
}

// The stamp tells evaluate() this slot is current for the generation, so compute is not run again.
// Unlike set(), this neither marks hasValue nor calls touch().
void Scene::setComputed(const Plug& p, const Value& v) {
    Slot* s = slot(p, true);
    if (!s) return;
    s->value = v;
    s->gen = gen_;
}

// ---------------------------------------------------------------- writing

double conformNumber(const Attribute* a, double v) {
    // Limits are applied before the type: with min 0 and max 10, 12.7 becomes 10 before the
    // integer conversion of a long attribute, and -3 becomes 0.
    if (a->hasMin && v < a->minValue) v = a->minValue;
    if (a->hasMax && v > a->maxValue) v = a->maxValue;
    return conformToType(a, v);
}

double conformToType(const Attribute* a, double v) {
    // Enum attributes are held as shorts whatever their numeric field says.
    switch (a->kind == AttrKind::Enum ? NumericType::kShort : a->numeric) {
    case NumericType::kBoolean: return v != 0 ? 1.0 : 0.0;
    // Out of the type's range (1e300, nan from a file) saturates.
    case NumericType::kByte: return static_cast<double>(vl2platform::roundTo<unsigned char>(v));
    case NumericType::kChar: return static_cast<double>(vl2platform::roundTo<signed char>(v));
    case NumericType::kShort: return static_cast<double>(vl2platform::roundTo<short>(v));
    case NumericType::kLong: return static_cast<double>(vl2platform::roundTo<int>(v));
    case NumericType::kInt64: return static_cast<double>(vl2platform::roundTo<long long>(v));
    // Float attributes keep only single precision, so a stored value equals what a float would
    // hold.
    case NumericType::kFloat: return static_cast<double>(vl2platform::toFloat(v));
    default: return v;
    }
}

// force skips the lock, connection and writable checks but none of the value-kind checks.
MStatus Scene::set(const Plug& p, const Value& v, std::string* error, bool force) {
    auto fail = [&](const std::string& why, MStatus::MStatusCode code = MStatus::kFailure) {
        if (error) *error = why;
        return MStatus(code);
    };
    if (p.isNull() || p.node->deleted) return fail("No plug to set", MStatus::kInvalidParameter);
    if (!p.isFullyIndexed() || p.isArray()) return fail("The attribute '" + p.name() + "' needs an index", MStatus::kInvalidParameter);
    Attribute* a = p.attr();
    bool locked = false;
    Slot* existing = existingSlot(p, &locked);
    if (!force) {
        // Driven means a direct source or a connection on an ancestor; connections on plugs below
        // this one are not checked here.
        if (locked || !sourceOf(p).isNull() || !viaConnectedAncestor(p).isNull())
            return fail("The attribute '" + p.name(true) + "' is locked or connected and cannot be modified.");
        if (!a->writable) return fail("The attribute '" + p.name(true) + "' is not writable.");
    }
    Value store;
    switch (a->kind) {
    case AttrKind::Numeric:
    case AttrKind::Enum:
    case AttrKind::Unit: {
        if (a->isCompound()) {
            // One number on a numeric compound is spread to every child: 2.0 on a double3 becomes
            // {2, 2, 2}. That goes through setNumbers(), which applies its own lock and connection
            // check without force.
            if (auto d = std::get_if<double>(&v)) return setNumbers(p, std::vector<double>(a->children.size(), *d), error);
            return fail("Wrong value kind for '" + p.name(true) + "'", MStatus::kInvalidParameter);
        }
        const double* d = std::get_if<double>(&v);
        if (!d) return fail("Wrong value kind for '" + p.name(true) + "'", MStatus::kInvalidParameter);
        store = conformNumber(a, *d);
        break;
    }
    case AttrKind::Typed: {
        // String attributes accept a plain string or string data and hold the plain string.
        if (a->dataType == "string") {
            if (auto s = std::get_if<std::string>(&v)) store = *s;
            else if (auto dp = std::get_if<DataPtr>(&v)) {
                auto sd = std::dynamic_pointer_cast<StringData>(*dp);
                if (!sd) return fail("Wrong data type for '" + p.name(true) + "'", MStatus::kInvalidParameter);
                store = sd->value;
            } else return fail("Wrong value kind for '" + p.name(true) + "'", MStatus::kInvalidParameter);
        } else if (auto dp = std::get_if<DataPtr>(&v)) {
            // Other typed data must carry the attribute's type name, unless the data is null, the
            // attribute names no type, or the data is GenericData.
            if (*dp && !a->dataType.empty() && (*dp)->typeName() != a->dataType &&
                !std::dynamic_pointer_cast<GenericData>(*dp))
                return fail("Wrong data type for '" + p.name(true) + "': " + (*dp)->typeName(), MStatus::kInvalidParameter);
            store = *dp;
        } else if (v.index() == 0) {
            store = Value();
        } else if (auto s = std::get_if<std::string>(&v); s && a->dataType.empty()) {
            store = *s;
        } else {
            return fail("Wrong value kind for '" + p.name(true) + "'", MStatus::kInvalidParameter);
        }
        break;
    }
    case AttrKind::Matrix:
    case AttrKind::FloatMatrix: {
        const Matrix4* given = matrixIf(v);
        if (!given) {
            auto dp = std::get_if<DataPtr>(&v);
            if (!dp) return fail("Wrong value kind for '" + p.name(true) + "'", MStatus::kInvalidParameter);
            auto md = std::dynamic_pointer_cast<MatrixData>(*dp);
            if (!md) return fail("Wrong data type for '" + p.name(true) + "'", MStatus::kInvalidParameter);
            given = &md->value;
        }
        // Each entry is rounded to single precision, as conformToType() does for float numbers.
        if (a->kind == AttrKind::FloatMatrix) {
            Matrix4 m = *given;
            for (auto& r : m.m)
                for (double& x : r) x = vl2platform::toFloat(x);
            store = m;
        } else if (const MatrixValue* shared = std::get_if<MatrixValue>(&v)) {
            store = *shared;  // shares the caller's matrix
        } else {
            store = *given;
        }
        break;
    }
    case AttrKind::Message:
        return fail("Message attributes hold no value: '" + p.name(true) + "'", MStatus::kInvalidParameter);
    case AttrKind::Compound:
        return fail("Compound attributes are set through their children: '" + p.name(true) + "'", MStatus::kInvalidParameter);
    case AttrKind::Generic:
        store = v;
        break;
    }
    if (a->internal && p.node->user && !inInternalCall(p)) {
        // A plug-in node keeping the value itself says so by returning true;
        // then nothing is stored here.
        MDataHandle h = detachedHandle(p, store);
        InternalCall guard(p);
        if (p.node->user->setInternalValue(MPlug(p), h)) {
            touch();
            return MStatus::kSuccess;
        }
        existing = nullptr;  // the node's own code ran: walk again
    }
    // Storage is built only after every check has passed, so a refused write leaves nothing
    // behind.
    Slot* s = existing ? existing : slot(p, true);
    if (!s) return fail("No plug to set", MStatus::kInvalidParameter);
    s->value = std::move(store);
    // hasValue records an explicit write; setComputed() leaves it unset.
    s->hasValue = true;
    touch();
    return MStatus::kSuccess;
}

MStatus Scene::setDouble(const Plug& p, double v, std::string* error) { return set(p, Value(v), error); }

bool Scene::setLeafNumbers(const Plug& p, const double* values, std::size_t n) {
    // Connections below or above the plug and plug-in internal values are
    // for set() to judge; most nodes in a file have no inputs yet.
    if (p.isNull() || p.node->deleted || !p.node->inputs.empty() || p.isArray() || n == 0) return false;
    Attribute* a = p.attr();
    const bool compound = !a->children.empty();
    // A compound needs exactly one value per child (3 for "t"); a single plug needs exactly one.
    if (compound ? a->children.size() != n : n != 1) return false;
    auto plain = [&](const Attribute* la) {
        // A plain leaf has no children, is no array, is writable, not kept internally by a plug-in
        // node, and holds a number.
        return la->children.empty() && !la->array && la->writable && !(la->internal && p.node->user) &&
               (la->kind == AttrKind::Numeric || la->kind == AttrKind::Enum || la->kind == AttrKind::Unit);
    };
    if (compound) {
        for (const AttrPtr& c : a->children)
            if (!plain(c.get())) return false;
    } else if (!plain(a)) {
        return false;
    }
    bool locked = false;
    Slot* s = nullptr;
    // A top-level non-array plug has its own slot as the only level, so the lock comes straight
    // from it without a walk.
    if (p.path.size() == 1 && !a->array) {
        // A top-level plug ("t", "v"): its own slot is the only level.
        const std::size_t i = static_cast<std::size_t>(a->index);
        if (a->index < 0 || i >= p.node->attributeCount() || p.node->attributeAt(i) != a) return false;
        s = p.node->slots.find(i);
        locked = s && s->locked;
    } else {
        s = existingSlot(p, &locked);
    }
    if (locked) return false;
    if (s) {
        // One locked child refuses the whole write, so the children are written all together or
        // not at all.
        if (compound)
            for (std::size_t i = 0; i < n && i < s->children.size(); ++i)
                if (s->children[i].locked) return false;
    } else {
        if (!p.isFullyIndexed()) return false;
        s = slot(p, true);
        if (!s) return false;
    }
    if (!compound) {
        s->value = conformNumber(a, values[0]);
        s->hasValue = true;
        touch();
        return true;
    }
    // Child slots are matched to a->children by position, so the vector must reach the child count
    // before the loop writes into it.
    if (s->children.size() < n) s->children.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Slot& leaf = s->children[i];
        leaf.value = conformNumber(a->children[i].get(), values[i]);
        leaf.hasValue = true;
    }
    touch();
    return true;
}

MStatus Scene::setNumbers(const Plug& p, const std::vector<double>& v, std::string* error) {
    if (p.isNull()) return MStatus::kInvalidParameter;
    Attribute* a = p.attr();
    if (!a->isCompound()) {
        if (v.size() != 1) {
            if (error) *error = "Wrong number of values for '" + p.name(true) + "'";
            return MStatus::kInvalidParameter;
        }
        return set(p, Value(v[0]), error);
    }
    size_t need = 0;
    // Counts scalar numeric leaves depth-first; non-numeric leaves count 0 and are skipped again
    // below, so values line up with numeric leaves only. A compound of a double3, a string and a
    // float needs 4 values.
    std::function<size_t(const Attribute*)> count = [&](const Attribute* x) -> size_t {
        if (!x->isCompound()) return x->isScalarNumeric() ? 1 : 0;
        size_t c = 0;
        for (const auto& k : x->children) c += count(k.get());
        return c;
    };
    need = count(a);
    if (v.size() != need || need == 0) {
        if (error) *error = "Wrong number of values for '" + p.name(true) + "': " + std::to_string(v.size()) + " for " + std::to_string(need);
        return MStatus::kInvalidParameter;
    }
    // This checks the compound itself; each leaf is then checked again by set().
    if (isLocked(p) || !sourceOf(p).isNull()) {
        if (error) *error = "The attribute '" + p.name(true) + "' is locked or connected and cannot be modified.";
        return MStatus::kFailure;
    }
    size_t k = 0;
    MStatus result;
    std::function<void(const Plug&)> put = [&](const Plug& q) {
        Attribute* x = q.attr();
        if (!x->isCompound()) {
            if (x->isScalarNumeric()) {
                MStatus st = set(q, Value(v[k++]), error);
                // Writing goes on past a failing leaf, and the first failing status is the one
                // returned.
                if (st.error() && !result.error()) result = st;
            }
            return;
        }
        for (size_t i = 0; i < x->children.size(); ++i) put(q.child(static_cast<unsigned>(i)));
    };
    put(p);
    return result;
}

MStatus Scene::setString(const Plug& p, const std::string& v, std::string* error) { return set(p, Value(v), error); }
MStatus Scene::setMatrix(const Plug& p, const Matrix4& m, std::string* error) { return set(p, Value(m), error); }
MStatus Scene::setData(const Plug& p, DataPtr d, std::string* error) { return set(p, Value(std::move(d)), error); }

// ---------------------------------------------------------------- connections

namespace {
// Groups attribute kinds for connection checks; a numeric attribute with children counts as
// Compound.
enum class Cat { Number, Compound, Matrix, Typed, Message, Generic };
Cat category(const Attribute* a) {
    switch (a->kind) {
    case AttrKind::Numeric:
    case AttrKind::Enum:
    case AttrKind::Unit: return a->isCompound() ? Cat::Compound : Cat::Number;
    case AttrKind::Compound: return Cat::Compound;
    case AttrKind::Matrix:
    case AttrKind::FloatMatrix: return Cat::Matrix;
    case AttrKind::Typed: return Cat::Typed;
    case AttrKind::Message: return Cat::Message;
    case AttrKind::Generic: return Cat::Generic;
    }
    return Cat::Generic;
}

// A double3 feeding a float3 is compatible: both are compounds of three numbers. A double3 feeding
// a double2 is not, since child counts differ.
bool compatible(const Attribute* s, const Attribute* d) {
    Cat cs = category(s), cd = category(d);
    // A Generic plug on either side, or a Message destination, takes any source.
    if (cs == Cat::Generic || cd == Cat::Generic || cd == Cat::Message) return true;
    if (cs != cd) {
        // Typed "matrix" data and matrix attributes interoperate.
        if ((cs == Cat::Matrix && cd == Cat::Typed && (d->dataType.empty() || d->dataType == "matrix")) ||
            (cd == Cat::Matrix && cs == Cat::Typed && (s->dataType.empty() || s->dataType == "matrix")))
            return true;
        return false;
    }
    if (cs == Cat::Compound) {
        if (s->children.size() != d->children.size()) return false;
        for (size_t i = 0; i < s->children.size(); ++i)
            if (!compatible(s->children[i].get(), d->children[i].get())) return false;
        return true;
    }
    // Typed data must name the same type, unless either side names none.
    if (cs == Cat::Typed) return s->dataType.empty() || d->dataType.empty() || s->dataType == d->dataType;
    return true;
}
}  // namespace

// Only a connection on exactly this path is reported; an ancestor's connection is found by
// viaConnectedAncestor() instead.
Plug Scene::sourceOf(const Plug& dst) const {
    if (dst.isNull()) return Plug();
    auto it = dst.node->inputs.find(dst.path);
    return it == dst.node->inputs.end() ? Plug() : it->second;
}

// One source can feed many destinations, so the whole outputs list is scanned.
std::vector<Plug> Scene::destinationsOf(const Plug& src) const {
    std::vector<Plug> out;
    if (src.isNull()) return out;
    for (const auto& o : src.node->outputs)
        if (o.first == src.path) out.push_back(o.second);
    return out;
}

static bool hasPrefix(const PlugPath& path, const PlugPath& prefix, bool arrayWildcard) {
    if (path.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (path[i].attr != prefix[i].attr) return false;
        bool last = i + 1 == prefix.size();
        // With arrayWildcard, a negative index in the last prefix element matches any index:
        // prefix [arr(-1)] matches [arr(4), x].
        if (path[i].index != prefix[i].index && !(last && arrayWildcard && prefix[i].index < 0)) return false;
    }
    return true;
}

std::vector<Connection> Scene::connections(const Plug& p, bool asSrc, bool asDst, bool withChildren) const {
    std::vector<Connection> out;
    if (p.isNull()) return out;
    // The wildcard applies only to an array plug asked for with its children, so arr also reports
    // connections on arr[0], arr[1] and below.
    bool wild = withChildren && p.isArray();
    if (asDst)
        for (const auto& in : p.node->inputs) {
            bool hit = withChildren ? hasPrefix(in.first, p.path, wild) : in.first == p.path;
            if (hit) out.push_back(Connection{in.second, Plug{p.node, in.first}});
        }
    if (asSrc)
        for (const auto& o : p.node->outputs) {
            bool hit = withChildren ? hasPrefix(o.first, p.path, wild) : o.first == p.path;
            if (hit) out.push_back(Connection{Plug{p.node, o.first}, o.second});
        }
    return out;
}

// Each connection appears once, taken from its source node's outputs list.
std::vector<Connection> Scene::allConnections() const {
    std::vector<Connection> out;
    for (const auto& n : nodes_)
        for (const auto& o : n->outputs) out.push_back(Connection{Plug{n.get(), o.first}, o.second});
    return out;
}

MStatus Scene::connect(const Plug& src, const Plug& dst, bool force, std::string* error) {
    auto fail = [&](const std::string& why, MStatus::MStatusCode code = MStatus::kFailure) {
        if (error) *error = why;
        return MStatus(code);
    };
    if (src.isNull() || dst.isNull() || src.node->deleted || dst.node->deleted)
        return fail("No plug to connect", MStatus::kInvalidParameter);
    const std::string names = "'" + src.name() + "' -> '" + dst.name() + "'";
    if (src == dst) return fail("Connection not made: " + names + ". Source and destination are the same plug.");
    if (!src.isFullyIndexed() || !dst.isFullyIndexed())
        return fail("Connection not made: " + names + ". Plugs below arrays need indices.", MStatus::kInvalidParameter);
    // Both plugs must be arrays or both non-arrays.
    if (src.isArray() != dst.isArray())
        return fail("Connection not made: " + names + ". An array plug connects only to an array plug.", MStatus::kInvalidParameter);
    Attribute* sa = src.attr();
    Attribute* da = dst.attr();
    if (!sa->readable || !sa->connectable) return fail("Connection not made: " + names + ". Source is not readable.");
    if (!da->writable || !da->connectable) return fail("Connection not made: " + names + ". Destination is not writable.");
    if (!compatible(sa, da))
        return fail("Connection not made: " + names + ". Data types of source and destination are not compatible.");
    // Only the destination's lock matters; a locked source can still drive.
    if (isLocked(dst)) return fail("Connection not made: " + names + ". Destination attribute is locked.");
    Plug old = sourceOf(dst);
    // Connecting the same pair again is refused even with force.
    if (old == src) return fail("'" + src.name() + "' is already connected to '" + dst.name() + "'.");
    if (!old.isNull()) {
        if (!force) return fail("'" + dst.name() + "' already has an incoming connection from '" + old.name() + "'.");
        // With force the existing input is broken first; without it the connect fails.
        disconnect(old, dst);
    }
    // A destination whose parent or child is driven cannot take another input.
    for (size_t len = dst.path.size() - 1; len >= 1; --len) {
        PlugPath prefix(dst.path.begin(), dst.path.begin() + static_cast<long>(len));
        auto it = dst.node->inputs.find(prefix);
        if (it != dst.node->inputs.end()) {
            if (!force) return fail("'" + Plug{dst.node, prefix}.name() + "' already has an incoming connection.");
            disconnect(it->second, Plug{dst.node, prefix});
        }
    }
    // The same rule holds downwards: inputs on any plug below dst are refused or, with force,
    // broken.
    for (const Connection& c : connections(dst, false, true, true)) {
        if (c.dst == dst) continue;
        if (!force) return fail("A child of '" + dst.name() + "' already has an incoming connection.");
        disconnect(c.src, c.dst);
    }
    // Both records are written before the callbacks, so a plug-in node reacting to connectionMade
    // already sees the connection.
    dst.node->inputs[dst.path] = src;
    src.node->outputs.emplace_back(src.path, dst);
    touch();
    // The source node is told with true and the destination node with false.
    if (src.node->user) src.node->user->connectionMade(MPlug(src), MPlug(dst), true);
    if (dst.node->user) dst.node->user->connectionMade(MPlug(dst), MPlug(src), false);
    return MStatus::kSuccess;
}

MStatus Scene::disconnect(const Plug& src, const Plug& dst, std::string* error) {
    if (src.isNull() || dst.isNull()) return MStatus::kInvalidParameter;
    auto it = dst.node->inputs.find(dst.path);
    // The pair must match the recorded input exactly; otherwise nothing changes and kNotFound is
    // returned.
    if (it == dst.node->inputs.end() || it->second != src) {
        if (error) *error = "There is no connection from '" + src.name() + "' to '" + dst.name() + "' to disconnect.";
        return MStatus::kNotFound;
    }
    dst.node->inputs.erase(it);
    auto& outs = src.node->outputs;
    // Only the first matching outputs entry is removed, mirroring the single inputs entry just
    // erased.
    for (auto o = outs.begin(); o != outs.end(); ++o)
        if (o->first == src.path && o->second == dst) {
            outs.erase(o);
            break;
        }
    touch();
    // Nodes already marked deleted get no callback.
    if (src.node->user && !src.node->deleted) src.node->user->connectionBroken(MPlug(src), MPlug(dst), true);
    if (dst.node->user && !dst.node->deleted) dst.node->user->connectionBroken(MPlug(dst), MPlug(src), false);
    return MStatus::kSuccess;
}

void Scene::disconnectAll(Node* n) {
    std::vector<Connection> all;
    // The connections are copied first because disconnect() erases from the very containers being
    // walked.
    for (const auto& in : n->inputs) all.push_back(Connection{in.second, Plug{n, in.first}});
    for (const auto& o : n->outputs) all.push_back(Connection{Plug{n, o.first}, o.second});
    for (const Connection& c : all) disconnect(c.src, c.dst);
}

}  // namespace host::scene
