/*
 * Holds a selection as an ordered vector of SelectionItem entries, each a node with an optional
 * component or plug, behind a private Impl that is deep-copied on copy and assignment. The add
 * overloads turn names, patterns, objects, DAG paths with components, and plugs into items,
 * skipping any that sameSelection finds already present. merge and toggle combine lists using item
 * equality instead. Accessors turn an index back into an object, DAG path, plug or name strings.
 * MItSelectionList walks a list by index, skipping items whose node lacks the filter's function
 * set.
 */
#include <maya/MDagPath.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include "api/select/select_util.h"
#include "scene/core/components.h"

#include <algorithm>

using namespace host::api;
using host::scene::SelectionItem;
using host::scene::scene;

struct MSelectionList::Impl {
    std::vector<SelectionItem> items;
};

MSelectionList::MSelectionList() : d_(std::make_unique<Impl>()) {}
// A copy gets its own Impl, so later changes to either list do not show in the other.
MSelectionList::MSelectionList(const MSelectionList& o) : d_(std::make_unique<Impl>(*o.d_)) {}
MSelectionList& MSelectionList::operator=(const MSelectionList& o) {
    // Guards against self-assignment.
    if (this != &o) *d_ = *o.d_;
    return *this;
}
MSelectionList::~MSelectionList() = default;

std::vector<SelectionItem>& MSelectionList::items() { return d_->items; }
const std::vector<SelectionItem>& MSelectionList::items() const { return d_->items; }

namespace {
void addUnique(std::vector<SelectionItem>& items, const SelectionItem& it) {
    // Duplicates are judged by sameSelection and the first entry keeps its place; merge uses
    // operator== instead.
    auto same = [&](const SelectionItem& x) { return host::scene::sameSelection(x, it); };
    if (std::none_of(items.begin(), items.end(), same)) items.push_back(it);
}
}  // namespace

MStatus MSelectionList::clear() {
    d_->items.clear();
    return MStatus::kSuccess;
}

bool MSelectionList::isEmpty(MStatus* status) const {
    setStatus(status, true);
    return d_->items.empty();
}

unsigned int MSelectionList::length(MStatus* status) const {
    setStatus(status, true);
    return static_cast<unsigned int>(d_->items.size());
}

MStatus MSelectionList::add(const MString& matchString, bool) {
    auto& s = scene();
    const std::string text = matchString.str();
    if (text.empty()) return MStatus::kInvalidParameter;
    // "*" inside brackets ("pCube1.f[*]") names all components, not a pattern.
    const bool wild = text.find_first_of("*?") < text.find('[');
    const auto dot = text.find('.');
    // A dotted pattern skips this branch and is matched as whole text below.
    if (dot != std::string::npos && !wild) {
        // A plug, or a component of a node ("mesh.f[0:3]"): the node is kept.
        host::scene::Plug p;
        // The text is first tried as a plug; the item then keeps both the node and the plug.
        if (s.parsePlug(text, p)) {
            SelectionItem it;
            it.node = s.ptr(p.node);
            it.plug = p;
            addUnique(d_->items, it);
            return MStatus::kSuccess;
        }
        // Otherwise the part before the first dot must name a node, or the call fails with
        // kInvalidParameter.
        Node* n = s.find(text.substr(0, dot));
        if (!n) return MStatus::kInvalidParameter;
        SelectionItem it;
        it.node = s.ptr(n);
        // If the rest parses as a component of the node's component shape, the item moves to that
        // shape. For example, "pPlane1.f[0]" becomes pPlane1's shape with face 0. Otherwise the
        // node is added alone and the text after the dot is dropped.
        if (Node* shape = host::scene::componentShape(n)) {
            if (auto comp = host::scene::parseComponent(*shape, {text.substr(dot + 1)})) {
                it.node = s.ptr(shape);
                it.component = comp;
            }
        }
        addUnique(d_->items, it);
        return MStatus::kSuccess;
    }
    std::vector<Node*> found;
    if (wild) {
        // A pattern may match several nodes; each one is added, and no match gives
        // kInvalidParameter.
        found = s.match(text);
    } else if (Node* n = s.find(text)) {
        found.push_back(n);
    }
    if (found.empty()) return MStatus::kInvalidParameter;
    for (Node* n : found) {
        SelectionItem it;
        it.node = s.ptr(n);
        addUnique(d_->items, it);
    }
    return MStatus::kSuccess;
}

// The trailing bool of every add overload is ignored.
MStatus MSelectionList::add(const MObject& object, bool) {
    NodePtr n = nodePtrOf(object);
    if (!n) return MStatus::kInvalidParameter;
    SelectionItem it;
    it.node = n;
    addUnique(d_->items, it);
    return MStatus::kSuccess;
}

MStatus MSelectionList::add(const MDagPath& path, const MObject& component, bool) {
    NodePtr n = nodePtrOf(path.node());
    if (!n) return MStatus::kInvalidParameter;
    SelectionItem it;
    it.node = n;
    // A null component leaves the item as a plain node entry.
    it.component = component.object();
    addUnique(d_->items, it);
    return MStatus::kSuccess;
}

MStatus MSelectionList::add(const MPlug& plug, bool) {
    host::scene::Plug p = plug.plug();
    if (p.isNull()) return MStatus::kInvalidParameter;
    SelectionItem it;
    it.node = scene().ptr(p.node);
    it.plug = p;
    addUnique(d_->items, it);
    return MStatus::kSuccess;
}

MStatus MSelectionList::remove(unsigned int index) {
    if (index >= d_->items.size()) return MStatus::kInvalidParameter;
    // Erasing shifts later indices down by one.
    d_->items.erase(d_->items.begin() + index);
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MObject& item) {
    NodePtr n = nodePtrOf(item);
    if (index >= d_->items.size() || !n) return MStatus::kInvalidParameter;
    // The whole item is rebuilt from the given node, so any earlier component or plug is gone.
    d_->items[index] = SelectionItem{n, nullptr, {}};
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MDagPath& item, const MObject& component) {
    NodePtr n = nodePtrOf(item.node());
    if (index >= d_->items.size() || !n) return MStatus::kInvalidParameter;
    d_->items[index] = SelectionItem{n, component.object(), {}};
    return MStatus::kSuccess;
}

MStatus MSelectionList::toggle(const MDagPath& path, const MObject& component) {
    return merge(path, component, kXORWithList);
}

MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
    for (const SelectionItem& it : other.items()) {
        // Items are matched with operator==. kMergeNormal appends items that are missing, and
        // kRemoveFromList erases the first equal item. Any other strategy toggles. A duplicate
        // inside other is processed twice, so under XOR it toggles back.
        auto pos = std::find(d_->items.begin(), d_->items.end(), it);
        if (strategy == kMergeNormal) {
            if (pos == d_->items.end()) d_->items.push_back(it);
        } else if (strategy == kRemoveFromList) {
            if (pos != d_->items.end()) d_->items.erase(pos);
        } else {
            if (pos != d_->items.end()) d_->items.erase(pos);
            else d_->items.push_back(it);
        }
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::merge(const MDagPath& path, const MObject& component, MergeStrategy strategy) {
    MSelectionList one;
    // A dead or null path node fails here and is passed on unchanged.
    MStatus st = one.add(path, component);
    if (st.error()) return st;
    return merge(one, strategy);
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& node) const {
    // Dead or null nodes are treated like a bad index.
    if (index >= d_->items.size() || !d_->items[index].node || !d_->items[index].node->alive())
        return MStatus::kInvalidParameter;
    node = MObject(d_->items[index].node);
    return MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path, MObject& component) const {
    if (index >= d_->items.size()) return MStatus::kInvalidParameter;
    const SelectionItem& it = d_->items[index];
    // An out-of-range index gives kInvalidParameter, while a dead or non-DAG item gives kFailure.
    if (!it.node || !it.node->alive() || !it.node->isDag()) return MStatus::kFailure;
    // The path is built from the node alone; the component may be a null MObject.
    path = MDagPath(MObject(it.node));
    component = MObject(it.component);
    return MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path) const {
    MObject component;
    return getDagPath(index, path, component);
}

MStatus MSelectionList::getPlug(unsigned int index, MPlug& plug) const {
    if (index >= d_->items.size() || d_->items[index].plug.isNull()) return MStatus::kInvalidParameter;
    plug = MPlug(d_->items[index].plug);
    return MStatus::kSuccess;
}

MStatus MSelectionList::getSelectionStrings(MStringArray& array) const {
    array.clear();
    for (unsigned i = 0; i < d_->items.size(); ++i) {
        MStringArray one;
        getSelectionStrings(i, one);
        for (const MString& s : one) array.append(s);
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::getSelectionStrings(unsigned int index, MStringArray& array) const {
    array.clear();
    if (index >= d_->items.size()) return MStatus::kInvalidParameter;
    const SelectionItem& it = d_->items[index];
    // A plug item yields its plug name. A component item yields one string per formatted
    // component. A plain node yields its partial path if it is a DAG node, and its name otherwise.
    // Dead nodes add nothing.
    if (!it.plug.isNull()) {
        array.append(MString(it.plug.name()));
    } else if (it.component && it.node && it.node->alive()) {
        // Named as the host lists them: through the transform when the shape
        // is its component shape ("pPlane1.f[0]").
        Node* owner = it.node.get();
        // For example, pPlaneShape1 under pPlane1 is named "pPlane1.f[0]" when it is pPlane1's
        // component shape.
        if (owner->parent && !owner->parent->isWorld() && host::scene::componentShape(owner->parent) == owner)
            owner = owner->parent;
        const std::string name = owner->isDag() ? owner->partialPath() : owner->name;
        for (const std::string& c : host::scene::formatComponent(*it.component)) array.append(MString(name + "." + c));
    } else if (it.node && it.node->alive()) {
        array.append(MString(it.node->isDag() ? it.node->partialPath() : it.node->name));
    }
    return MStatus::kSuccess;
}

bool MSelectionList::hasItem(const MObject& item, MStatus* status) const {
    setStatus(status, true);
    NodePtr n = nodePtrOf(item);
    for (const SelectionItem& it : d_->items)
        if (it.node == n && !it.component && it.plug.isNull()) return true;
    return false;
}

bool MSelectionList::hasItem(const MDagPath& item, const MObject& component, MStatus* status) const {
    setStatus(status, true);
    NodePtr n = nodePtrOf(item.node());
    for (const SelectionItem& it : d_->items)
        if (it.node == n && it.component == component.object()) return true;
    return false;
}

// ---- MItSelectionList

MItSelectionList::MItSelectionList(const MSelectionList& list, MFn::Type filter, MStatus* status)
    : list_(list), filter_(filter) {
    // Starts on the first item that the filter accepts.
    reset();
    if (status) *status = MStatus::kSuccess;
}

bool MItSelectionList::accepted(unsigned int i) const {
    if (filter_ == MFn::kInvalid) return true;
    const auto& it = list_.items()[i];
    // With a filter set, items with null or dead nodes are rejected. Plug items pass whenever
    // their node has the function set.
    return it.node && it.node->alive() && it.node->hasFn(filter_);
}

bool MItSelectionList::isDone(MStatus* status) const {
    setStatus(status, true);
    return i_ >= list_.length();
}

MStatus MItSelectionList::next() {
    if (i_ >= list_.length()) return MStatus::kFailure;
    // Steps past the current item, then over rejected ones. Calling next at the end returns
    // kFailure.
    ++i_;
    while (i_ < list_.length() && !accepted(i_)) ++i_;
    return MStatus::kSuccess;
}

MStatus MItSelectionList::reset() {
    i_ = 0;
    while (i_ < list_.length() && !accepted(i_)) ++i_;
    return MStatus::kSuccess;
}

MStatus MItSelectionList::setFilter(MFn::Type filter) {
    filter_ = filter;
    return reset();
}

// These delegate at i_. At the end, i_ is out of range and the list returns kInvalidParameter.
MStatus MItSelectionList::getDependNode(MObject& node) const { return list_.getDependNode(i_, node); }
MStatus MItSelectionList::getDagPath(MDagPath& path, MObject& component) const { return list_.getDagPath(i_, path, component); }
MStatus MItSelectionList::getDagPath(MDagPath& path) const { return list_.getDagPath(i_, path); }
MStatus MItSelectionList::getPlug(MPlug& plug) const { return list_.getPlug(i_, plug); }
MStatus MItSelectionList::getStrings(MStringArray& array) const { return list_.getSelectionStrings(i_, array); }

MItSelectionList::selItemType MItSelectionList::itemType(MStatus* status) const {
    setStatus(status, i_ < list_.length());
    if (i_ >= list_.length()) return kUnknownItem;
    const auto& it = list_.items()[i_];
    if (!it.plug.isNull()) return kPlugSelectionItem;
    // A plug wins over the node; otherwise DAG nodes and dependency nodes are told apart.
    return it.node && it.node->isDag() ? kDagSelectionItem : kDNselectionItem;
}

bool MItSelectionList::hasComponents(MStatus* status) const {
    setStatus(status, i_ < list_.length());
    return i_ < list_.length() && list_.items()[i_].component != nullptr;
}
