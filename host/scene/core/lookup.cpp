/*
 * Resolves typed names, paths and wildcard patterns to scene nodes. Plain names go straight to the
 * name index. A path is split into components, and its candidates are the indexed nodes named like
 * its last component. Each candidate is checked by walking up its parents, instance parents too,
 * against the earlier components. find wants exactly one node and reports none or several through
 * error, while match returns every node that fits.
 */
#include "scene/core/scene.h"

namespace host::scene {

// "->" steps into a shape's underworld, as '|' steps into a child.
static std::vector<std::string> splitPath(const std::string& s) {
    // Both separators split alike: "a|b->c" gives a, b, c. A lone '-' stays in the name, and a
    // leading, trailing or doubled separator yields an empty component.
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '>') {
            out.push_back(cur);
            cur.clear();
            ++i;
        } else if (c == '|') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Does n's full path end with components comps (matched by fn)?
// An instanced node matches through any of its parents.
template <typename Fn>
static bool pathEndsWith(const Node* n, const std::vector<std::string>& comps, size_t count, bool anchored, Fn match) {
    // All components have matched. An unanchored path then accepts any remaining ancestry; an
    // anchored one accepts only the world, reached as a null parent or as the world node in
    // instanceParents. So "|a|b" matches b under a under the world, but not b under c|a.
    if (count == 0) return !anchored || n == nullptr || n->isWorld();
    if (!n || n->isWorld() || !match(comps[count - 1], n->name)) return false;
    if (pathEndsWith(n->parent, comps, count - 1, anchored, match)) return true;
    for (const Node* p : n->instanceParents)
        if (pathEndsWith(p, comps, count - 1, anchored, match)) return true;
    return false;
}
template <typename Fn>
static bool pathEndsWith(const Node* n, const std::vector<std::string>& comps, bool anchored, Fn match) {
    return pathEndsWith(n, comps, comps.size(), anchored, match);
}

Node* Scene::find(const std::string& nameOrPath, std::string* error) const {
    if (nameOrPath.find('|') == std::string::npos && nameOrPath.find("->") == std::string::npos) {
        // Plain names: straight from the name index, nothing copied.
        const NameEntry* e = entry(nameOrPath);
        if (e && e->only) return e->only;
        if (error)
            *error = !e || e->nodes.empty() ? "No object matches name: " + nameOrPath
                                            : "More than one object matches name: " + nameOrPath;
        return nullptr;
    }
    const std::string& s = nameOrPath;
    std::vector<Node*> hits;
    {
        // s is not empty here, since it holds '|' or "->".
        bool anchored = s[0] == '|';
        std::vector<std::string> comps = splitPath(anchored ? s.substr(1) : s);
        for (const std::string& c : comps)
            if (c.empty()) {
                if (error) *error = "No object matches name: " + nameOrPath;
                return nullptr;
            }
        // Non-DAG nodes have no path, so they are skipped as candidates.
        if (const NameEntry* e = entry(comps.back()))
            for (Node* n : e->nodes) {
                if (!n->isDag()) continue;
                if (pathEndsWith(n, comps, anchored, [](const std::string& a, const std::string& b) { return a == b; }))
                    hits.push_back(n);
            }
    }
    if (hits.size() == 1) return hits[0];
    if (error)
        *error = hits.empty() ? "No object matches name: " + nameOrPath : "More than one object matches name: " + nameOrPath;
    return nullptr;
}

std::vector<Node*> Scene::match(const std::string& pattern) const {
    std::vector<Node*> out;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (pattern.find('|') == std::string::npos) {
            // Every node holding the name, in creation order. A path goes through find, so an
            // ambiguous path matches nothing.
            if (const NameEntry* e = entry(pattern)) out = e->nodes;
        } else if (Node* n = find(pattern)) {
            out.push_back(n);
        }
        return out;
    }
    if (pattern.find('|') == std::string::npos) {
        // Scans every node in scene order, non-DAG ones too.
        for (const auto& n : nodes_)
            if (wildcardMatch(pattern, n->name)) out.push_back(n.get());
        return out;
    }
    bool anchored = pattern[0] == '|';
    std::vector<std::string> comps = splitPath(anchored ? pattern.substr(1) : pattern);
    for (const auto& n : nodes_) {
        if (!n->isDag()) continue;
        // Each component is matched on its own, so a '*' never crosses a '|'.
        if (pathEndsWith(n.get(), comps, anchored, [](const std::string& p, const std::string& t) { return wildcardMatch(p, t); }))
            out.push_back(n.get());
    }
    return out;
}

}  // namespace host::scene
