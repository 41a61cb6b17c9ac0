/*
 * Function sets that read and change scene objects reached through MObject::object() and a
 * dynamic_pointer_cast. Each set keeps the MObject in obj_ and casts it again on every call, so
 * changes land on the shared scene object. A single-indexed component is either complete, meaning
 * indices 0 to completeCount-1 and ignoring elements, or an explicit elements list. Component
 * lists store text ranges: add turns a component into strings through toStrings, and operator[]
 * parses a string back into a new component with itemComponent. Status goes to an optional
 * pointer, and a failed cast reports kInvalidParameter.
 */
#include <maya/MFnComponent.h>
#include <maya/MFnComponentListData.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>

#include "api/mesh/mesh_access.h"

#include <algorithm>
#include <cstdlib>

using namespace host;
using scene::SingleIndexedComponent;

namespace {

// Writes only through a non-null pointer and returns v, so callers can return the status directly.
MStatus setStatus(MStatus* s, MStatus v) {
    if (s) *s = v;
    return v;
}

// Null when the object does not hold a SingleIndexedComponent; every method checks this first.
std::shared_ptr<SingleIndexedComponent> comp(const MObject& o) {
    return std::dynamic_pointer_cast<SingleIndexedComponent>(o.object());
}

// The only kinds create() accepts.
bool singleIndexedKind(MFn::Type t) {
    return t == MFn::kMeshVertComponent || t == MFn::kMeshEdgeComponent || t == MFn::kMeshPolygonComponent ||
           t == MFn::kMeshMapComponent || t == MFn::kCurveCVComponent;
}

// Component lists hold the text form scene files use ("f[0:3]"): one
// item per component range.
std::shared_ptr<scene::ComponentListData> list(const MObject& o) {
    return std::dynamic_pointer_cast<scene::ComponentListData>(o.object());
}

// The first prefix that matches the start of item decides the kind. If that item then fails to
// parse, a null MObject comes back and the other kinds are not tried.
MObject itemComponent(const std::string& item) {
    static const MFn::Type kinds[] = {MFn::kMeshPolygonComponent, MFn::kMeshVertComponent, MFn::kMeshEdgeComponent,
                                      MFn::kMeshMapComponent, MFn::kCurveCVComponent};
    for (MFn::Type k : kinds) {
        std::string p = std::string(scene::componentPrefix(k)) + "[";
        if (item.compare(0, p.size(), p) != 0) continue;
        if (item == p + "*]") {
            auto c = std::make_shared<SingleIndexedComponent>();
            c->kind = k;
            c->complete = true;
            return MObject(c);
        }
        // "lo" or "lo:hi"; absurd ranges from hostile files are refused.
        const char* txt = item.c_str() + p.size();
        char* end = nullptr;
        // A bare "lo" leaves hi = lo, giving a single element; a missing number or a negative lo
        // is refused.
        long lo = std::strtol(txt, &end, 10), hi = lo;
        if (end == txt || lo < 0) return MObject();
        if (*end == ':') {
            const char* h = end + 1;
            hi = std::strtol(h, &end, 10);
            // A colon with no digits after it is refused.
            if (end == h) return MObject();
        }
        // After the number the text must be exactly "]". Example: "[5:3]" is refused because hi <
        // lo. Capping the span at 10,000,001 indices and hi at the int maximum keeps int(i) in
        // range.
        if (std::string(end) != "]" || hi < lo || hi - lo > 10000000 || hi > 0x7fffffffL) return MObject();
        auto c = std::make_shared<SingleIndexedComponent>();
        c->kind = k;
        c->elements.reserve(size_t(hi - lo + 1));
        for (long i = lo; i <= hi; ++i) c->elements.push_back(int(i));
        return MObject(c);
    }
    return MObject();
}

}  // namespace

// ------------------------------------------------------------------ MFnComponent

MFnComponent::MFnComponent(MObject& object, MStatus* status) {
    // obj_ is stored only when the object holds a SingleIndexedComponent; otherwise the status is
    // kInvalidParameter.
    setStatus(status, comp(object) ? (obj_ = object, MStatus::kSuccess) : MStatus::kInvalidParameter);
}

int MFnComponent::elementCount(MStatus* status) {
    auto c = comp(obj_);
    if (!c) { setStatus(status, MStatus::kInvalidParameter); return 0; }
    setStatus(status, MStatus::kSuccess);
    // A complete component reports completeCount and ignores its elements list.
    return c->complete ? c->completeCount : int(c->elements.size());
}

MFn::Type MFnComponent::componentType(MStatus* status) {
    auto c = comp(obj_);
    setStatus(status, c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return c ? c->kind : MFn::kInvalid;
}

bool MFnComponent::isEmpty(MStatus* status) const {
    auto c = comp(obj_);
    setStatus(status, c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // A missing component counts as empty.
    return !c || (c->complete ? c->completeCount == 0 : c->elements.empty());
}

bool MFnComponent::isEqual(MObject& other, MStatus* status) const {
    auto a = comp(obj_), b = comp(other);
    setStatus(status, a && b ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!a || !b || a->kind != b->kind) return false;
    // n must cover both completeCount values and the highest explicit index + 1, so both sides
    // resolve over the same range. Example: a complete with count 3 against elements {0,1,2} gives
    // n = 3. Sorting makes element order irrelevant.
    int n = std::max({a->completeCount, b->completeCount, 0});
    for (int e : a->elements) n = std::max(n, e + 1);
    for (int e : b->elements) n = std::max(n, e + 1);
    auto ra = a->resolve(n), rb = b->resolve(n);
    std::sort(ra.begin(), ra.end());
    std::sort(rb.begin(), rb.end());
    return ra == rb;
}

bool MFnComponent::isComplete(MStatus* status) const {
    auto c = comp(obj_);
    setStatus(status, c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return c && c->complete;
}

// Changes only the flag; completeCount keeps its old value.
MStatus MFnComponent::setComplete(bool complete) {
    auto c = comp(obj_);
    if (!c) return MStatus::kInvalidParameter;
    c->complete = complete;
    return MStatus::kSuccess;
}

// ------------------------------------------------------------------ MFnSingleIndexedComponent

MFnSingleIndexedComponent::MFnSingleIndexedComponent(MObject& object, MStatus* status)
    : MFnSingleIndexedComponent(static_cast<const MObject&>(object), status) {}

// The object must be a SingleIndexedComponent and also report hasFn(kSingleIndexedComponent).
MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& object, MStatus* status) {
    auto c = comp(object);
    if (c && c->hasFn(MFn::kSingleIndexedComponent)) {
        obj_ = object;
        setStatus(status, MStatus::kSuccess);
    } else {
        setStatus(status, MStatus::kInvalidParameter);
    }
}

MObject MFnSingleIndexedComponent::create(MFn::Type compType, MStatus* status) {
    if (!singleIndexedKind(compType)) {
        setStatus(status, MStatus::kInvalidParameter);
        return MObject();
    }
    // Replaces obj_, so this function set stops referring to any earlier component.
    obj_ = host::api::meshapi::makeComponent(compType, {});
    setStatus(status, MStatus::kSuccess);
    return obj_;
}

MStatus MFnSingleIndexedComponent::addElement(int element) {
    auto c = comp(obj_);
    if (!c) return MStatus::kInvalidParameter;
    // Negative indices are refused. The element is added to the shared object, so every MObject
    // holding it sees the change.
    if (element < 0) return MStatus::kInvalidParameter;
    c->add(element);
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::addElements(MIntArray& elements) {
    auto c = comp(obj_);
    if (!c) return MStatus::kInvalidParameter;
    // All indices are checked before any is added, so one negative value leaves the component
    // unchanged.
    for (int e : elements)
        if (e < 0) return MStatus::kInvalidParameter;
    for (int e : elements) c->add(e);
    return MStatus::kSuccess;
}

int MFnSingleIndexedComponent::element(int index, MStatus* status) {
    auto c = comp(obj_);
    if (!c) { setStatus(status, MStatus::kInvalidParameter); return -1; }
    // In a complete component the index is the element itself; an out-of-range index returns -1.
    if (c->complete) {
        bool ok = index >= 0 && index < c->completeCount;
        setStatus(status, ok ? MStatus::kSuccess : MStatus::kInvalidParameter);
        return ok ? index : -1;
    }
    if (index < 0 || size_t(index) >= c->elements.size()) { setStatus(status, MStatus::kInvalidParameter); return -1; }
    setStatus(status, MStatus::kSuccess);
    return c->elements[size_t(index)];
}

MStatus MFnSingleIndexedComponent::getElements(MIntArray& elements) const {
    auto c = comp(obj_);
    if (!c) return MStatus::kInvalidParameter;
    elements.clear();
    // A complete component expands to 0 through completeCount-1.
    if (c->complete)
        for (int i = 0; i < c->completeCount; ++i) elements.append(i);
    else
        for (int e : c->elements) elements.append(e);
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::setCompleteData(int numElements) {
    auto c = comp(obj_);
    if (!c || numElements < 0) return MStatus::kInvalidParameter;
    // The elements list is kept but ignored while complete is set.
    c->complete = true;
    c->completeCount = numElements;
    return MStatus::kSuccess;
}

MStatus MFnSingleIndexedComponent::getCompleteData(int& numElements) const {
    auto c = comp(obj_);
    if (!c) return MStatus::kInvalidParameter;
    // Reports 0 for a component that is not complete.
    numElements = c->complete ? c->completeCount : 0;
    return MStatus::kSuccess;
}

// ------------------------------------------------------------------ MFnComponentListData

MFnComponentListData::MFnComponentListData(MObject& object, MStatus* status) {
    if (list(object)) {
        obj_ = object;
        setStatus(status, MStatus::kSuccess);
    } else {
        setStatus(status, MStatus::kInvalidParameter);
    }
}

MObject MFnComponentListData::create(MStatus* status) {
    // Starts an empty list and makes it the set's object.
    obj_ = MObject(std::make_shared<scene::ComponentListData>());
    setStatus(status, MStatus::kSuccess);
    return obj_;
}

unsigned int MFnComponentListData::length(MStatus* status) const {
    auto l = list(obj_);
    setStatus(status, l ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return l ? unsigned(l->items.size()) : 0;
}

MObject MFnComponentListData::operator[](unsigned int index) const {
    auto l = list(obj_);
    // Each call parses a fresh component from the text, so changing it does not update the list.
    return l && index < l->items.size() ? itemComponent(l->items[index]) : MObject();
}

MStatus MFnComponentListData::add(MObject& component) {
    auto l = list(obj_);
    auto c = comp(component);
    if (!l || !c) return MStatus::kInvalidParameter;
    // Duplicates are found by exact string match only, so overlapping ranges written differently
    // are both kept.
    for (const std::string& s : c->toStrings())
        if (std::find(l->items.begin(), l->items.end(), s) == l->items.end()) l->items.push_back(s);
    return MStatus::kSuccess;
}

MStatus MFnComponentListData::clear() {
    auto l = list(obj_);
    if (!l) return MStatus::kInvalidParameter;
    l->items.clear();
    return MStatus::kSuccess;
}

bool MFnComponentListData::has(const MObject& component, MStatus* status) const {
    auto l = list(obj_);
    auto c = comp(component);
    setStatus(status, l && c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!l || !c) return false;
    // Every element of the component must be named by some item.
    std::string p = scene::componentPrefix(c->kind);
    // count is one past the highest explicit element, and it limits which indices are gathered
    // from the list.
    int count = 0;
    for (int e : c->elements) count = std::max(count, e + 1);
    std::vector<int> have = l->indices(p, count);
    for (int e : c->elements)
        if (!std::binary_search(have.begin(), have.end(), e)) return false;
    // Only explicit elements are checked, so a complete component with an empty elements list, or
    // an empty component, gives false.
    return !c->elements.empty();
}

// ------------------------------------------------------------------ MFnMeshData

MFnMeshData::MFnMeshData(MObject& object, MStatus* status)
    : MFnMeshData(static_cast<const MObject&>(object), status) {}

MFnMeshData::MFnMeshData(const MObject& object, MStatus* status) {
    // Accepts only objects holding scene::MeshData.
    if (std::dynamic_pointer_cast<scene::MeshData>(object.object())) {
        obj_ = object;
        setStatus(status, MStatus::kSuccess);
    } else {
        setStatus(status, MStatus::kInvalidParameter);
    }
}

MObject MFnMeshData::create(MStatus* status) {
    // Replaces obj_ with a new, empty MeshData.
    obj_ = MObject(std::make_shared<scene::MeshData>());
    setStatus(status, MStatus::kSuccess);
    return obj_;
}
