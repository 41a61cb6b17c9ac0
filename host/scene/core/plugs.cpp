/*
 * Handles navigation and naming of Plugs, each a node plus a path of attribute and index pairs,
 * outermost first; every method copies the plug and edits the tail of the path.
 */
#include "scene/core/scene.h"

namespace host::scene {

bool Plug::isFullyIndexed() const {
    // Every level above the last must have an index when it is an array; the last level may be the
    // array plug itself.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i].attr->array && path[i].index < 0) return false;
    return !path.empty();
}

Plug Plug::parentPlug() const {
    Plug p = *this;
    if (!p.path.empty()) p.path.pop_back();
    // A top-level plug's parent is a null plug.
    if (p.path.empty()) p.node = nullptr;
    return p;
}

Plug Plug::arrayPlug() const {
    Plug p = *this;
    if (!p.path.empty()) p.path.back().index = -1;
    return p;
}

Plug Plug::element(unsigned logical) const {
    Plug p = *this;
    // Sets the index without checking that the last attribute is an array.
    if (!p.path.empty()) p.path.back().index = static_cast<int>(logical);
    return p;
}

Plug Plug::child(Attribute* c) const {
    // Only a direct child of this plug's attribute gives a plug; anything else gives a null plug.
    if (!c || !attr() || c->parent != attr()) return Plug();
    Plug p;
    p.node = node;
    p.path.reserve(path.size() + 1);
    p.path.assign(path.begin(), path.end());
    p.path.push_back(PlugElem{c, -1});
    return p;
}

Plug Plug::child(unsigned i) const {
    Attribute* a = attr();
    if (!a || i >= a->children.size()) return Plug();
    return child(a->children[i].get());
}

std::string Plug::name(bool longNames, bool fullNodePath, bool withNode) const {
    if (isNull()) return std::string();
    std::string s;
    if (withNode) {
        s = node->isDag() ? (fullNodePath ? node->fullPath() : node->partialPath()) : node->name;
        s += '.';
    }
    // Children of a non-array compound print alone ("tx"); below an array
    // the path starts at the outermost array ("iog[0].og[1].gcl"), as the host names plugs.
    size_t first = path.size() - 1;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i].attr->array) { first = i; break; }
    for (size_t i = first; i < path.size(); ++i) {
        if (i > first) s += '.';
        s += longNames ? path[i].attr->name : path[i].attr->shortName;
        if (path[i].attr->array && path[i].index >= 0) s += "[" + std::to_string(path[i].index) + "]";
    }
    return s;
}

}  // namespace host::scene
