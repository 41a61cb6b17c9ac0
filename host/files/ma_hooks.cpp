/*
 * Keeps the read and write hooks that node and data types register, each in a map built on the
 * first call of its accessor. A registration keyed by a node type also serves derived types:
 * lookups walk from the node's own type up its parent chain and take the first match, so the
 * nearest registration wins. Registering the same key again replaces the earlier entry.
 */
#include "files/ma_hooks.h"

#include <map>

namespace host::files {

namespace {
std::map<std::string, DataFormatter>& formatters() {
    static std::map<std::string, DataFormatter> m;
    return m;
}
std::map<std::string, NodeSaveHook>& saveHooks() {
    static std::map<std::string, NodeSaveHook> m;
    return m;
}
std::map<std::pair<std::string, std::string>, RangeSetter>& rangeSetters() {
    static std::map<std::pair<std::string, std::string>, RangeSetter> m;
    return m;
}
std::map<std::pair<std::string, std::string>, TypedRangeSetter>& typedRangeSetters() {
    static std::map<std::pair<std::string, std::string>, TypedRangeSetter> m;
    return m;
}

// Null for a null attribute or an empty map. Keys pair a type name with the attribute's name, so a
// setter registered for a parent type's "vt" is found for a derived node unless its own type
// registered "vt".
template <typename M>
const typename M::mapped_type* findFor(M& m, const scene::Node& node, const scene::Attribute* attr) {
    if (!attr || m.empty()) return nullptr;
    for (const scene::NodeType* t = node.type; t; t = t->parent) {
        auto it = m.find({t->name, attr->name});
        if (it != m.end()) return &it->second;
    }
    return nullptr;
}
}  // namespace

void registerTypedRangeSetter(const std::string& nodeType, const std::string& attrName, TypedRangeSetter f) {
    // operator[] overwrites any setter already held for this type and attribute.
    typedRangeSetters()[{nodeType, attrName}] = std::move(f);
}

const TypedRangeSetter* findTypedRangeSetter(const scene::Node& node, const scene::Attribute* attr) {
    return findFor(typedRangeSetters(), node, attr);
}

void registerRangeSetter(const std::string& nodeType, const std::string& attrName, RangeSetter f) {
    rangeSetters()[{nodeType, attrName}] = std::move(f);
}

const RangeSetter* findRangeSetter(const scene::Node& node, const scene::Attribute* attr) {
    return findFor(rangeSetters(), node, attr);
}

void registerDataFormatter(const std::string& typeName, DataFormatter f) { formatters()[typeName] = std::move(f); }

// Exact name only: data formatters have no parent walk.
const DataFormatter* findDataFormatter(const std::string& typeName) {
    auto it = formatters().find(typeName);
    return it == formatters().end() ? nullptr : &it->second;
}

void registerNodeSaveHook(const std::string& nodeType, NodeSaveHook hook) { saveHooks()[nodeType] = std::move(hook); }

// Same nearest-ancestor walk as findFor, keyed by type name alone.
const NodeSaveHook* findNodeSaveHook(const scene::Node& node) {
    for (const scene::NodeType* t = node.type; t; t = t->parent) {
        auto it = saveHooks().find(t->name);
        if (it != saveHooks().end()) return &it->second;
    }
    return nullptr;
}

}  // namespace host::files
