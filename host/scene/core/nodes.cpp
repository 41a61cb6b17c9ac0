/*
 * Handles per-node attribute lookup, storage and DAG naming. A node's attribute indices run over
 * its type's attributes first and then its dynamic ones, and the same index picks the top-level
 * slot in the SlotTable, which creates slots only on demand. Adding and removing dynamic
 * attributes keeps that numbering dense: removal disconnects the attribute, deletes its slot and
 * renumbers the later dynamic attributes. Paths come from the first-parent chain, so for instances
 * they describe instance 0.
 */
#include "scene/core/scene.h"

#include <maya/MPxNode.h>

#include <algorithm>

namespace host::scene {

// The slot table starts with one empty entry per static attribute; no Slot exists until something
// is stored.
Node::Node(NodeType* t) : type(t), slots(t->all.size()) {}

Node::~Node() = default;

MFn::Type Node::apiType() const { return type->apiType; }

// A deleted node answers false for every function set.
bool Node::hasFn(MFn::Type t) const { return !deleted && type->hasFn(t); }

// Example: with 10 static attributes, index 12 is dynamicAttrs[2]; any index past the end gives
// null.
Attribute* Node::attributeAt(size_t i) const {
    if (i < type->all.size()) return type->all[i];
    i -= type->all.size();
    return i < dynamicAttrs.size() ? dynamicAttrs[i].get() : nullptr;
}

static Attribute* findIn(Attribute* a, std::string_view n) {
    if (a->name == n || a->shortName == n) return a;
    for (auto& c : a->children)
        if (Attribute* r = findIn(c.get(), n)) return r;
    return nullptr;
}

// Static names come from the type's table; dynamic trees are searched in the order they were
// added, each depth-first, and the first match wins.
Attribute* Node::attribute(std::string_view n) const {
    if (Attribute* a = type->attribute(n)) return a;
    for (const auto& d : dynamicAttrs)
        if (Attribute* r = findIn(d.get(), n)) return r;
    return nullptr;
}

// top must be a top-level attribute with its index set. A shorter table is grown to the full
// attribute count, as after a dynamic attribute was added.
Slot& Node::slotFor(Attribute* top) {
    size_t i = static_cast<size_t>(top->index);
    if (slots.size() <= i) slots.resize(attributeCount());
    return slots.make(i);
}

const Slot& SlotTable::empty() {
    static const Slot none;
    return none;
}

MStatus Node::addAttribute(const AttrPtr& a) {
    // Only whole top-level trees not yet attached are accepted, and every name in the tree is
    // checked against the node's static and dynamic attributes.
    if (!a || a->parent || a->attached) return MStatus::kInvalidParameter;
    std::function<bool(Attribute*)> clash = [&](Attribute* x) {
        if (attribute(x->name) || attribute(x->shortName)) return true;
        for (auto& c : x->children)
            if (clash(c.get())) return true;
        return false;
    };
    if (clash(a.get())) return MStatus::kFailure;
    std::function<void(Attribute*)> mark = [&](Attribute* x) {
        x->attached = true;
        x->dynamic = true;
        for (auto& c : x->children) mark(c.get());
    };
    mark(a.get());
    // The dynamic attribute takes the next index after all existing ones; owner stays null.
    a->index = static_cast<int>(attributeCount());
    dynamicAttrs.push_back(a);
    slots.resize(attributeCount());
    return MStatus::kSuccess;
}

MStatus Node::removeAttribute(Attribute* a) {
    if (!a || !a->dynamic || a->parent) return MStatus::kInvalidParameter;
    auto it = std::find_if(dynamicAttrs.begin(), dynamicAttrs.end(), [&](const AttrPtr& p) { return p.get() == a; });
    if (it == dynamicAttrs.end()) return MStatus::kNotFound;
    AttrPtr keep = *it;  // alive until connections are gone
    // Drop connections through this attribute.
    Scene& sc = scene();
    // Every connection to or from a, its children or its elements is dropped before the slot goes.
    for (const Connection& c : sc.connections(plug(a), true, true, true)) sc.disconnect(c.src, c.dst);
    size_t slotIndex = static_cast<size_t>(a->index);
    dynamicAttrs.erase(it);
    slots.erase(slotIndex);
    // Later dynamic attributes slide down one to match the erased slot: with 10 static attributes
    // and dynamic ones at 10, 11 and 12, removing 11 makes the old 12 the new 11.
    for (size_t i = 0; i < dynamicAttrs.size(); ++i) dynamicAttrs[i]->index = static_cast<int>(type->all.size() + i);
    keep->attached = false;
    // Bumping the generation makes computed plugs re-evaluate.
    sc.touch();
    return MStatus::kSuccess;
}

Plug Node::plug(Attribute* a) const {
    Plug p;
    if (!a) return p;
    size_t depth = 0;
    // Counts the levels up to the top, then fills path from the end, so the top attribute comes
    // first and every index is -1.
    for (Attribute* x = a; x; x = x->parent) ++depth;
    p.node = const_cast<Node*>(this);
    p.path.resize(depth);
    for (Attribute* x = a; x; x = x->parent) p.path[--depth] = PlugElem{x, -1};
    return p;
}

Plug Node::plug(const std::string& attrName) const {
    return plug(attribute(attrName));
}

std::string Node::fullPath() const {
    if (!isDag()) return name;
    if (isWorld()) return std::string();
    std::string s;
    for (const Node* n = this; n; n = n->parent) s = "|" + n->name + s;
    return s;
}

std::string Node::partialPath() const {
    if (!isDag() || isWorld()) return name;
    // Shortest suffix of the full path that names this node alone.
    std::vector<const Node*> chain;
    // Tries "b", then "a|b" and so on, and returns the first that finds this node alone; the
    // top-level suffix is returned without a lookup and has no leading '|'.
    for (const Node* n = this; n; n = n->parent) chain.push_back(n);
    Scene& sc = scene();
    std::string s;
    for (size_t k = 0; k < chain.size(); ++k) {
        s = k == 0 ? chain[0]->name : chain[k]->name + "|" + s;
        std::string err;
        if (k + 1 == chain.size()) return s;
        if (sc.find(s, &err) == this) return s;
    }
    return fullPath();
}

int Node::depth() const {
    if (isWorld()) return 0;
    int d = 0;
    // Counts along first parents only, so a top-level node is 1.
    for (const Node* n = this; n; n = n->parent) ++d;
    return d;
}

Node* Node::dagParent() const {
    if (isWorld() || !isDag()) return nullptr;
    // A null parent means the node sits under the world.
    return parent ? parent : scene().world();
}

std::vector<Node*> Node::dagChildren() const {
    return children;
}

}  // namespace host::scene
