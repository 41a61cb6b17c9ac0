/*
 * Keeps the registry of node types. registerType builds a type from its parent by copying the
 * parent's MFn list, attribute list, name table and DAG flags, then adds the type's own API type.
 * registerPluginType picks a built-in base from the MPxNode type and runs the plug-in's initialize
 * with initializing_ set, so attribute additions and inheritAttributes land on that type; if
 * initialize fails, the type is removed again. A type's attributes keep their slot index as their
 * position in `all`, inherited ones first, and byName holds every long and short name at every
 * level. deregisterPluginType refuses while nodes of the type exist.
 */
#include "scene/core/scene.h"

#include <maya/MPxNode.h>

#include <algorithm>

namespace host::scene {

// Walks up from this type, so a type counts as itself; true when t is anywhere on the parent
// chain.
bool NodeType::isA(const NodeType* t) const {
    for (const NodeType* p = this; p; p = p->parent)
        if (p == t) return true;
    return false;
}

bool NodeType::isA(const std::string& n) const {
    for (const NodeType* p = this; p; p = p->parent)
        if (p->name == n) return true;
    return false;
}

// Every type but the world answers true for the three generic function sets, and the world answers
// only kBase. Any other type must be in fns, which already holds every ancestor's API type.
bool NodeType::hasFn(MFn::Type t) const {
    if (t == MFn::kBase || t == MFn::kNamedObject || t == MFn::kDependencyNode) return apiType != MFn::kWorld || t == MFn::kBase;
    return std::find(fns.begin(), fns.end(), t) != fns.end();
}

// Finds long or short names of attributes at any level, inherited ones included, because byName
// was copied from the parent.
Attribute* NodeType::attribute(std::string_view n) const {
    Attribute* const* a = byName.find(n);
    return a ? *a : nullptr;
}

// A type without its own compute uses the nearest ancestor's; the result is null when no type on
// the chain has one.
ComputeFn NodeType::computeFn() const {
    for (const NodeType* p = this; p; p = p->parent)
        if (p->compute) return p->compute;
    return nullptr;
}

// Indexes a's long and short name and those of all its descendants, each name mapping to its own
// attribute.
static void indexNames(NameTable<Attribute*>& map, Attribute* a) {
    map.emplace(a->name, a);
    map.emplace(a->shortName, a);
    for (auto& c : a->children) indexNames(map, c.get());
}

// True when any name of a or of its descendants is already in map.
static bool nameTaken(const NameTable<Attribute*>& map, Attribute* a) {
    if (map.contains(a->name) || map.contains(a->shortName)) return true;
    for (auto& c : a->children)
        if (nameTaken(map, c.get())) return true;
    return false;
}

// Children get the same owner as the top-level attribute, so owner is the type that holds the
// whole tree.
static void markAttached(Attribute* a, NodeType* owner) {
    a->attached = true;
    a->owner = owner;
    for (auto& c : a->children) markAttached(c.get(), owner);
}

MStatus NodeType::addAttribute(const AttrPtr& a) {
    // Refuses a child attribute (it comes with its parent), one already attached to a type or
    // node, and any name clash at any level; nothing changes on failure.
    if (!a || a->parent || a->attached || nameTaken(byName, a.get())) return MStatus::kFailure;
    // The slot index is the position in all, after inherited attributes: with 5 inherited and 2
    // own already, the next one gets 7.
    a->index = static_cast<int>(all.size());
    own.push_back(a);
    all.push_back(a.get());
    indexNames(byName, a.get());
    markAttached(a.get(), this);
    return MStatus::kSuccess;
}

NodeType* Scene::findType(const std::string& name) const {
    auto it = typesByName_.find(name);
    return it == typesByName_.end() ? nullptr : it->second;
}

NodeType* Scene::findType(unsigned id) const {
    // Id 0 names no type, so types registered without an id are never found by id.
    if (id == 0) return nullptr;
    for (const auto& t : types_)
        if (t->id == id) return t.get();
    return nullptr;
}

std::vector<NodeType*> Scene::types() const {
    std::vector<NodeType*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

NodeType* Scene::registerType(const std::string& name, const std::string& parentName, MFn::Type api,
                              unsigned id, ComputeFn compute) {
    // A taken name yields null; the id is not checked here, and registerPluginType checks it
    // before calling.
    if (findType(name)) return nullptr;
    // An empty or unregistered parent name leaves the type without a parent, so it starts with no
    // inherited attributes or MFn types.
    NodeType* parent = parentName.empty() ? nullptr : findType(parentName);
    auto t = std::make_unique<NodeType>();
    t->name = name;
    t->parent = parent;
    t->apiType = api;
    t->id = id;
    t->compute = std::move(compute);
    t->defaultName = name;
    // The child starts with the parent's attribute list and name table, so inherited attributes
    // keep their slot indices; own stays empty and later holds only what this type adds.
    if (parent) {
        t->fns = parent->fns;
        t->all = parent->all;
        t->byName = parent->byName;
        t->isDag = parent->isDag;
        t->isTransform = parent->isTransform;
        t->isShape = parent->isShape;
    }
    // Adds the type's own API type once. The DAG flags are only ever set, so a type below a
    // transform stays a transform whatever its own api is.
    if (std::find(t->fns.begin(), t->fns.end(), api) == t->fns.end()) t->fns.push_back(api);
    if (api == MFn::kDagNode) t->isDag = true;
    if (api == MFn::kTransform) t->isTransform = true;
    if (api == MFn::kShape) t->isShape = true;
    NodeType* raw = t.get();
    typesByName_[name] = raw;
    types_.push_back(std::move(t));
    return raw;
}

MStatus Scene::registerPluginType(const std::string& name, unsigned id, std::function<MPxNode*()> creator,
                                  std::function<MStatus()> initialize, int pxType,
                                  const std::string& pluginName, std::string* error) {
    if (findType(name)) {
        if (error) *error = "Node type '" + name + "' is already registered";
        return MStatus::kFailure;
    }
    if (findType(id)) {
        if (error) *error = "Node type id " + std::to_string(id) + " is already in use";
        return MStatus::kFailure;
    }
    // The MPxNode type picks the built-in base and API type; an unknown pxType stays a plain
    // dependency node, and object sets keep the plug-in dependency node API type.
    std::string base = "dependNode";
    MFn::Type api = MFn::kPluginDependNode;
    switch (pxType) {
    case MPxNode::kLocatorNode: base = "locator"; api = MFn::kPluginLocatorNode; break;
    case MPxNode::kSurfaceShape: base = "surfaceShape"; api = MFn::kPluginShape; break;
    case MPxNode::kTransformNode: base = "transform"; api = MFn::kPluginTransformNode; break;
    case MPxNode::kObjectSet: base = "objectSet"; break;
    default: break;
    }
    NodeType* t = registerType(name, base, api, id);
    if (!t) return MStatus::kFailure;
    t->creator = std::move(creator);
    t->pxType = pxType;
    t->pluginName = pluginName;
    // While initialize runs, initializing_ names this type, and MPxNode::addAttribute and
    // inheritAttributes act on it; a null initialize counts as success.
    initializing_ = t;
    MStatus st = initialize ? initialize() : MStatus(MStatus::kSuccess);
    initializing_ = nullptr;
    // On failure the type is removed again; pop_back relies on it being the last type pushed by
    // registerType. The initialize status itself is returned.
    if (st.error()) {
        if (error) *error = "The initialize function of node type '" + name + "' failed";
        typesByName_.erase(name);
        types_.pop_back();
        return st;
    }
    return MStatus::kSuccess;
}

// Deep copy of a static attribute, detached from its type; `map` records
// original -> copy for every level so affects links can follow.
static AttrPtr cloneAttribute(const Attribute& a, std::unordered_map<const Attribute*, Attribute*>& map) {
    // Copies every field, then clears the links into the original's tree and type, so the copy can
    // be attached elsewhere.
    auto c = std::make_shared<Attribute>(a);
    c->children.clear();
    c->affects.clear();
    c->affectedBy.clear();
    c->parent = nullptr;
    c->index = -1;
    c->owner = nullptr;
    c->attached = false;
    map[&a] = c.get();
    for (const auto& child : a.children) c->children.push_back(cloneAttribute(*child, map));
    // The cloned children had their parent cleared; this wires them to c.
    adoptChildren(*c);
    return c;
}

MStatus Scene::inheritAttributes(const std::string& fromName, std::string* error) {
    auto fail = [&](MStatus::MStatusCode code, const std::string& text) {
        if (error) *error = "inheritAttributesFrom: " + text;
        return MStatus(code);
    };
    // Only valid while a plug-in type's initialize runs, since the target is the type being
    // initialized.
    NodeType* t = initializing_;
    if (!t) return fail(MStatus::kFailure, "called outside a node type's initialize function");
    NodeType* from = findType(fromName);
    if (!from) return fail(MStatus::kInvalidParameter, "unknown node type '" + fromName + "'");
    if (from == t) return fail(MStatus::kInvalidParameter, "node type '" + t->name + "' cannot inherit from itself");
    // A descendant of from already got all of from's attributes in registerType.
    if (t->isA(from)) return MStatus::kSuccess;  // already has them all

    // When this type's attributes so far are the start of the other type's
    // (it derives from our base and we added nothing yet), share the very
    // attribute objects: slot indices agree, and code written for the other
    // type (its static attribute handles) works on our nodes too.
    if (from->all.size() > t->all.size() && std::equal(t->all.begin(), t->all.end(), from->all.begin())) {
        // Example: a plug-in type on dependNode that has added nothing yet, inheriting from
        // another dependNode plug-in type, appends that type's attributes at the same indices.
        // inherited keeps them alive, with the shared_ptr recovered through Object's
        // shared_from_this.
        for (size_t i = t->all.size(); i < from->all.size(); ++i) {
            Attribute* a = from->all[i];
            t->all.push_back(a);
            indexNames(t->byName, a);
            t->inherited.push_back(std::static_pointer_cast<Attribute>(a->shared_from_this()));
        }
        return MStatus::kSuccess;
    }

    // Otherwise copies of the attributes we lack, with their affects links.
    std::unordered_map<const Attribute*, Attribute*> map;
    std::vector<AttrPtr> copies;
    std::vector<const Attribute*> originals;
    for (Attribute* a : from->all) {
        // A name t already has is skipped when it is the same object or a top-level attribute with
        // the same type string; otherwise the call fails before anything is added.
        if (Attribute* have = t->attribute(a->name)) {
            if (have == a || (!have->parent && have->typeString() == a->typeString()))
                continue;  // common base attribute (message, caching ...)
            return fail(MStatus::kFailure, "attribute '" + a->name + "' of '" + from->name + "' clashes with one of '" +
                                               t->name + "'");
        }
        originals.push_back(a);
        AttrPtr c = cloneAttribute(*a, map);
        // Checks every name in the copied tree, children included, against t's names.
        if (::host::scene::nameTaken(t->byName, c.get()))
            return fail(MStatus::kFailure, "attribute '" + a->name + "' of '" + from->name + "' clashes with one of '" +
                                               t->name + "'");
        copies.push_back(c);
    }
    // Copies are attached only after all of them passed the checks; their slot indices follow t's
    // existing ones, so they can differ from from's.
    for (const AttrPtr& c : copies)
        if (t->addAttribute(c).error())
            return fail(MStatus::kFailure, "attribute '" + c->name + "' could not be added to '" + t->name + "'");
    // Rebuilds affects links between copies only. A link to an attribute that was skipped (shared
    // or already present) is dropped, because map has no copy of it.
    std::function<void(const Attribute*)> link = [&](const Attribute* orig) {
        Attribute* copy = map.at(orig);
        for (Attribute* target : orig->affects) {
            auto it = map.find(target);
            if (it == map.end()) continue;
            copy->affects.push_back(it->second);
            it->second->affectedBy.push_back(copy);
        }
        for (const auto& child : orig->children) link(child.get());
    };
    for (const Attribute* orig : originals) link(orig);
    return MStatus::kSuccess;
}

MStatus Scene::deregisterPluginType(unsigned id, std::string* error) {
    NodeType* t = findType(id);
    // Only plug-in types have a creator, so a built-in type is never removed here.
    if (!t || !t->creator) {
        if (error) *error = "No plug-in node type with id " + std::to_string(id);
        return MStatus::kFailure;
    }
    // Refuses while any node of the type remains, because nodes point at their type.
    for (const auto& n : nodes_)
        if (n->type == t) {
            if (error) *error = "Nodes of type '" + t->name + "' are still in the scene";
            return MStatus::kFailure;
        }
    // Types that inherited t's attributes keep them; they become their owner.
    for (const auto& u : types_)
        for (const AttrPtr& a : u->inherited)
            if (a->owner == t) markAttached(a.get(), u.get());
    // Erasing from types_ destroys the NodeType and its own list; the inherited lists of other
    // types keep shared attributes alive.
    typesByName_.erase(t->name);
    types_.erase(std::find_if(types_.begin(), types_.end(), [&](const auto& p) { return p.get() == t; }));
    return MStatus::kSuccess;
}

}  // namespace host::scene
