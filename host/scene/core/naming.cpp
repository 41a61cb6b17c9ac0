/*
 * Checks and makes node names. wildcardMatch and validName stand alone. The rest keeps byName_,
 * the scene's index from a name to the nodes holding it, and picks unique names, so indexRemove
 * and indexAdd must bracket any change to a node's name. firstFree caches runs of numbers found
 * taken in taken_, keyed by prefix, '\0' and suffix. When the last node of a name leaves the
 * index, forgetNumber takes that number out of the runs, so the cache does not hide it as taken.
 */
#include "scene/core/scene.h"
#include "scene/core/naming.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace host::scene {

// '*' matches any run of characters and '?' matches one. On a mismatch only the latest '*' is
// retried, taking one more character. For "a*c" against "abc", '*' first takes nothing, 'c' fails
// against 'b', and then '*' takes b and c matches c.
bool wildcardMatch(const std::string& p, const std::string& t) {
    size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

// The first character must be a letter, '_' or ':'; later ones may also be digits or '#'.
bool validName(const std::string& n) {
    if (n.empty()) return false;
    // A leading '#' becomes a number: the name would begin with a digit.
    if (n[0] == '#' || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(n[i]);
        if (std::isalnum(c) || c == '_' || c == ':') continue;
        if (c == '#' ) continue;
        return false;
    }
    return true;
}

// ---- name index

const Scene::NameEntry* Scene::entry(std::string_view name) const { return byName_.find(name); }

void Scene::indexAdd(Node* n) {
    NameEntry& e = byName_[n->name];
    // Keep creation order so lookups list nodes as a scan of the scene would.
    auto pos = std::upper_bound(e.nodes.begin(), e.nodes.end(), n,
                                [](const Node* a, const Node* b) { return a->created < b->created; });
    e.nodes.insert(pos, n);
    if (!n->isDag()) ++e.nonDag;
    // only holds the node exactly when one node in the scene has the name, which lets find answer
    // without scanning.
    e.only = e.nodes.size() == 1 ? e.nodes[0] : nullptr;
}

void Scene::indexRemove(Node* n) {
    NameEntry* found = byName_.find(n->name);
    if (!found) return;
    NameEntry& e = *found;
    auto pos = std::find(e.nodes.begin(), e.nodes.end(), n);
    if (pos == e.nodes.end()) return;
    e.nodes.erase(pos);
    if (!n->isDag()) --e.nonDag;
    e.only = e.nodes.size() == 1 ? e.nodes[0] : nullptr;
    // Once the last holder is gone, the entry goes too, so an entry never has an empty list, and
    // the name's number returns to the cache.
    if (e.nodes.empty()) {
        byName_.erase(n->name);
        forgetNumber(n->name);
    }
}

bool Scene::nameTaken(const std::string& name, const Node* self) const {
    const NameEntry* e = entry(name);
    if (!e) return false;
    // Entries are never empty, so front() is valid.
    return e->nodes.size() > 1 || e->nodes.front() != self;
}

// A freed name may be the lowest free number of any pattern it fits: drop it
// from every cached run. Long names just clear the cache.
void Scene::forgetNumber(const std::string& name) const {
    if (taken_.empty()) return;
    if (name.size() > 256) {
        taken_.clear();
        return;
    }
    // Each digit run that could be a generated number is tried at every length up to 19 digits.
    // "box12a" gives 1 under the key box, '\0', "2a" and 12 under box, '\0', "a".
    for (size_t a = 0; a < name.size(); ++a) {
        if (name[a] < '1' || name[a] > '9') continue;  // generated numbers have no leading zero
        unsigned long num = 0;
        for (size_t b = a; b < name.size() && b - a < 19 && std::isdigit(static_cast<unsigned char>(name[b])); ++b) {
            num = num * 10 + static_cast<unsigned long>(name[b] - '0');
            std::string key = name.substr(0, a);
            key += '\0';
            key.append(name, b + 1, std::string::npos);
            auto it = taken_.find(key);
            if (it == taken_.end()) continue;
            auto& runs = it->second;
            auto r = runs.upper_bound(num);
            if (r == runs.begin()) continue;
            --r;
            // Runs are half-open [first, end), and the run holding num is split: [1, 5) without 3
            // leaves [1, 3) and [4, 5).
            if (r->second <= num) continue;
            unsigned long first = r->first, end = r->second;
            runs.erase(r);
            if (first < num) runs.emplace(first, num);
            if (num + 1 < end) runs.emplace(num + 1, end);
        }
    }
}

std::string Scene::firstFree(const std::string& prefix, const std::string& suffix, unsigned long start,
                             const Node* self) const {
    // The cached runs say nothing about self's own name, which counts as free.
    const bool selfIndexed = self && !self->deleted && [&] {
        const NameEntry* e = entry(self->name);
        return e && std::find(e->nodes.begin(), e->nodes.end(), self) != e->nodes.end();
    }();
    // This scan asks nameTaken for each number and neither reads nor fills the cache.
    if (selfIndexed) {
        for (unsigned long i = start;; ++i) {
            std::string n = prefix + std::to_string(i) + suffix;
            if (!nameTaken(n, self)) return n;
        }
    }
    std::string key = prefix;
    key += '\0';
    key += suffix;
    // A number found free is not recorded; only numbers found taken enter the runs.
    auto& runs = taken_[key];
    for (unsigned long i = start;; ++i) {
        // Runs are disjoint and never touch, so one skip lands on an unknown number.
        auto r = runs.upper_bound(i);
        if (r != runs.begin()) {
            --r;
            if (r->second > i) i = r->second;
        }
        std::string n = prefix + std::to_string(i) + suffix;
        if (!nameTaken(n, self)) return n;
        // Record i as taken, merging with the neighbouring runs.
        auto next = runs.find(i + 1);
        unsigned long end = next != runs.end() ? next->second : i + 1;
        if (next != runs.end()) runs.erase(next);
        auto after = runs.lower_bound(i);
        if (after != runs.begin() && std::prev(after)->second == i)
            std::prev(after)->second = end;
        else
            runs[i] = end;
    }
}

std::string Scene::uniqueName(const std::string& want, Node* self, Node* dagParent, bool isDag) const {
    // A non-DAG name must be unique in the whole scene. A DAG name clashes with any non-DAG node
    // of that name, and otherwise only with nodes under the same holder, whether as primary or as
    // instance parent.
    auto clash = [&](const std::string& n) {
        const NameEntry* e = entry(n);
        if (!e) return false;
        if (!isDag) return nameTaken(n, self);
        if (e->nonDag > 0) return true;
        // DAG names clash only among siblings: look through the shorter list.
        const std::vector<Node*>& siblings = dagParent ? dagParent->children : world_->children;
        if (e->nodes.size() <= siblings.size()) {
            const Node* holder = dagParent ? dagParent : world_.get();
            for (const Node* o : e->nodes)
                if (o != self && (o->parent == dagParent ||
                                  std::find(o->instanceParents.begin(), o->instanceParents.end(), holder) != o->instanceParents.end()))
                    return true;
        } else {
            for (const Node* o : siblings)
                if (o != self && o->name == n) return true;
        }
        return false;
    };
    // A '#' marks where the number goes. Text before the first '#' is the prefix, and the rest
    // without its '#'s is the suffix, so "leg#_jnt" becomes leg1_jnt when that is free. Names here
    // are judged by nameTaken across the whole scene, not among siblings only.
    size_t hash = want.find('#');
    if (hash != std::string::npos) {
        std::string pre = want.substr(0, hash), post = want.substr(hash + 1);
        post.erase(std::remove(post.begin(), post.end(), '#'), post.end());
        return firstFree(pre, post, 1, self);
    }
    if (!clash(want)) return want;
    // Renumber: strip trailing digits and count up from the next number.
    size_t e = want.size();
    while (e > 0 && std::isdigit(static_cast<unsigned char>(want[e - 1]))) --e;
    std::string base = want.substr(0, e);
    unsigned long start = 1;
    if (e < want.size()) {
        std::string digits = want.substr(e);
        // pCube7 restarts at pCube8. Ten or more trailing digits restart at 1, which keeps stoul
        // within range, and a name without trailing digits also starts at 1.
        if (digits.size() < 10) start = std::stoul(digits) + 1;
    }
    // firstFree also judges by nameTaken, so a renumbered DAG name is unique in the whole scene.
    return firstFree(base, "", start, self);
}

}  // namespace host::scene
