// Selection and listing: select, ls, listRelatives.
#include "scene/commands/node_commands.h"
#include "scene/core/components.h"

#include <algorithm>
#include <functional>
#include <set>

namespace host::scene::cmds {

namespace {

// Shorthand for the scene accessor used by select, ls and listRelatives.
Scene& S() { return scene(); }

// ------------------------------------------------------------------ select
// A set named without -ne stands for its members.
void expandItem(Node* n, bool noExpand, std::vector<Node*>& out) {
    if (!noExpand && n->hasFn(MFn::kSet)) {
        for (Node* m : S().setMembers(n)) out.push_back(m);
        return;
    }
    out.push_back(n);
}

}  // namespace

// Builds the named items in word order, then merges them into the active selection: -d removes,
// -tgl flips, -add appends, -af puts them in front, and otherwise the selection is replaced.
MelValue selectCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("r", "replace")
                                   .flag("add", "add")
                                   .flag("af", "addFirst")
                                   .flag("d", "deselect")
                                   .flag("tgl", "toggle")
                                   .flag("cl", "clear")
                                   .flag("ne", "noExpand")
                                   .flag("all", "all")
                                   .flag("ado", "allDagObjects")
                                   .flag("hi", "hierarchy")
                                   .flag("vis", "visible");
    ParsedArgs a = p.parse(ctx);
    auto& sel = S().activeSelection();
    // -clear empties the selection and returns at once, ignoring any words.
    if (a.isSet("cl")) {
        sel.clear();
        return MelValue();
    }
    // Items in the order the words name them: nodes, plugs and components alike.
    std::vector<SelectionItem> newItems;
    bool ne = a.isSet("ne");
    // With -hi, a DAG node is followed by the nodes dagDepthFirst gives for it, so whole
    // hierarchies are added.
    auto addNode = [&](Node* n) {
        newItems.push_back(SelectionItem{S().ptr(n), nullptr, Plug{}});
        if (a.isSet("hi") && n->isDag())
            for (Node* d : S().dagDepthFirst(n)) newItems.push_back(SelectionItem{S().ptr(d), nullptr, Plug{}});
    };
    // -all and -ado both add every non-default DAG node that has no parent or whose parent is the
    // world.
    if (a.isSet("all") || a.isSet("ado")) {
        for (Node* n : S().dagDepthFirst())
            if ((!n->parent || n->parent->isWorld()) && !n->isDefault) addNode(n);
    }
    for (const std::string& w : objectWords(a)) {
        std::size_t dot = w.find('.');
        // dot > 0 keeps a word that starts with a dot on the name-pattern path.
        if (dot != std::string::npos && dot > 0) {
            // Plugs select as plugs; components ("pCube1.f[0:2]") as components
            // of the shape; other words after a node select the node.
            Node* n = findNode(w.substr(0, dot));
            try {
                // The whole word is tried as a plug first; if that throws, its tail is parsed as a
                // component of the node's component shape, and if that also fails the node itself
                // is selected. "pCube1.f[0:2]" gives faces, "pCube1.foo" gives pCube1.
                Plug pl = findPlug(w);
                newItems.push_back(SelectionItem{S().ptr(pl.node), nullptr, pl});
            } catch (const CommandError&) {
                Node* shape = componentShape(n);
                ObjectPtr comp = shape ? parseComponent(*shape, {w.substr(dot + 1)}) : nullptr;
                if (comp) newItems.push_back(SelectionItem{S().ptr(shape), comp, Plug{}});
                else addNode(n);
            }
            continue;
        }
        std::vector<Node*> expanded;
        // Sets are expanded before addNode, so -hi also applies to set members.
        for (Node* n : nodesMatching(w)) expandItem(n, ne, expanded);
        for (Node* n : expanded) addNode(n);
    }
    // Items are compared with sameSelection rather than as raw values, both here and when
    // dropping.
    auto has = [&](const SelectionItem& it) {
        return std::any_of(sel.begin(), sel.end(), [&](const SelectionItem& s) { return sameSelection(s, it); });
    };
    auto drop = [&](const SelectionItem& it) {
        sel.erase(std::remove_if(sel.begin(), sel.end(), [&](const SelectionItem& s) { return sameSelection(s, it); }),
                  sel.end());
    };
    if (a.isSet("d")) {
        for (const auto& it : newItems) drop(it);
    } else if (a.isSet("tgl")) {
        for (const auto& it : newItems) {
            if (has(it)) drop(it);
            else sel.push_back(it);
        }
    } else if (a.isSet("add") || a.isSet("af")) {
        // pos keeps -af items in the order given: with selection [C], adding A and B gives [A, B,
        // C]. Items already selected are skipped and keep their place.
        std::size_t pos = 0;
        for (const auto& it : newItems) {
            if (has(it)) continue;
            if (a.isSet("af")) sel.insert(sel.begin() + static_cast<long>(pos++), it);
            else sel.push_back(it);
        }
    } else {
        // In replace mode the selection is cleared first, so has() then only drops repeats within
        // the new items.
        sel.clear();
        for (const auto& it : newItems)
            if (!has(it)) sel.push_back(it);
    }
    return MelValue();
}

namespace {

// ------------------------------------------------------------------ ls
bool isVisible(Node* n) {
    // Walks from the node up to the world; a visibility of zero or an intermediate object anywhere
    // on the way makes it invisible. Nodes without a visibility attribute do not hide anything.
    for (Node* q = n; q && !q->isWorld(); q = q->parent) {
        Attribute* v = q->attribute("visibility");
        if (v && S().getDouble(q->plug(v)) == 0.0) return false;
        if (isIntermediate(q)) return false;
    }
    return true;
}

// Geometry means shapes other than cameras, lights and locators.
bool isGeometry(const Node* n) {
    return isShape(n) && !n->hasFn(MFn::kCamera) && !n->hasFn(MFn::kLight) && !n->hasFn(MFn::kLocator);
}

// Decided by function set, so nodes derived from these shader kinds count as well.
bool isMaterial(const Node* n) {
    return n->hasFn(MFn::kLambert) || n->hasFn(MFn::kSurfaceShader) || n->hasFn(MFn::kReflect);
}

}  // namespace

// Collects candidate items, keeps those that pass every filter flag set, names them, drops
// repeated names, then trims with -head and -tail.
MelValue lsCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("sl", "selection")
                                   .flag("typ", "type", {ArgType::String}, true)
                                   .flag("et", "exactType", {ArgType::String}, true)
                                   .flag("dag", "dag")
                                   .flag("tr", "transforms")
                                   .flag("s", "shapes")
                                   .flag("l", "long")
                                   .flag("sn", "shortNames")
                                   .flag("ni", "noIntermediate")
                                   .flag("io", "intermediateObjects")
                                   .flag("v", "visible")
                                   .flag("iv", "invisible")
                                   .flag("g", "geometry")
                                   .flag("ca", "cameras")
                                   .flag("lt", "lights")
                                   .flag("mat", "materials")
                                   .flag("tex", "textures")
                                   .flag("o", "objectsOnly")
                                   .flag("set", "sets")
                                   .flag("fl", "flatten")
                                   .flag("hd", "head", {ArgType::Int})
                                   .flag("tl", "tail", {ArgType::Int})
                                   .flag("as", "assemblies")
                                   .flag("st", "showType")
                                   .flag("dep", "dependencyNodes")
                                   .flag("lf", "leaf")
                                   .flag("ap", "allPaths")
                                   .flag("r", "recursive", {ArgType::Bool})
                                   .flag("ro", "readOnly")
                                   .flag("ud", "undeletable")
                                   .flag("lo", "lockedNodes")
                                   .flag("uid", "uuid");
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    bool dagFlag = a.isSet("dag");
    // Candidates: (node, text) where text is a plug/component word kept as written.
    struct Item {
        Node* node;
        // When not empty, printed in place of the node name, exactly as written.
        std::string text;
    };
    std::vector<Item> items;
    auto addNode = [&](Node* n) { items.push_back({n, {}}); };
    // With -dag, each DAG node brings in the nodes dagDepthFirst gives for it.
    auto addWithDag = [&](Node* n) {
        addNode(n);
        if (dagFlag && n->isDag())
            for (Node* d : S().dagDepthFirst(n)) addNode(d);
    };
    // Candidates come from one source only: the selection, else the words, else all DAG nodes when
    // a DAG-only filter is set, else every node.
    if (a.isSet("sl")) {
        for (const SelectionItem& it : S().activeSelection()) {
            if (!it.node || it.node->deleted) continue;
            // Words filter the selection by short name, nodeName or full path, with wildcards.
            if (!words.empty()) {
                bool ok = false;
                for (const std::string& w : words)
                    ok = ok || wildcardMatch(w, it.node->name) || wildcardMatch(w, nodeName(it.node.get())) ||
                         wildcardMatch(w, it.node->fullPath());
                if (!ok) continue;
            }
            // -o lists the owning node instead of the plug or component text.
            if (!it.plug.isNull() && !a.isSet("o")) {
                items.push_back({it.node.get(), plugName(it.plug)});
            } else if (it.component && !a.isSet("o")) {
                // Written as the host lists them: through the transform when
                // the shape is its component shape ("pCube1.f[0:2]").
                Node* owner = it.node.get();
                // Only a parent other than the world, whose component shape is this very node, is
                // used as the written owner.
                if (owner->parent && !owner->parent->isWorld() && componentShape(owner->parent) == owner)
                    owner = owner->parent;
                // One entry per string formatComponent gives, each prefixed with the owner's name.
                for (const std::string& c : formatComponent(*it.component))
                    items.push_back({it.node.get(), nodeName(owner) + "." + c});
            } else {
                addWithDag(it.node.get());
            }
        }
    } else if (!words.empty()) {
        for (const std::string& w : words) {
            std::size_t dot = w.find('.');
            if (dot != std::string::npos && dot > 0) {
                // tryFindNode lets a word whose node is missing be skipped quietly rather than
                // fail.
                Node* n = tryFindNode(w.substr(0, dot));
                if (!n) continue;
                bool exists = false;
                // plugsFor serves only as a test here; a word it rejects still counts when it has
                // a '[', as a component, without further checks.
                try {
                    plugsFor(w);
                    exists = true;
                } catch (const CommandError&) {
                    exists = w.find('[') != std::string::npos;  // component
                }
                if (!exists) continue;
                if (a.isSet("o")) addNode(n);
                else items.push_back({n, w});
                continue;
            }
            for (Node* n : nodesMatching(w, true)) addWithDag(n);
        }
    } else if (dagFlag || a.isSet("tr") || a.isSet("s") || a.isSet("g") || a.isSet("ca") || a.isSet("lt") ||
               a.isSet("as") || a.isSet("lf") || a.isSet("v") || a.isSet("ni")) {
        // These flags only keep DAG nodes, so the candidates start from the DAG in depth-first
        // order.
        for (Node* n : S().dagDepthFirst()) addNode(n);
    } else {
        for (Node* n : S().nodes()) addNode(n);
    }

    std::vector<std::string> types = flagStrings(a, "typ"), exact = flagStrings(a, "et");
    std::vector<std::string> out;
    std::set<std::string> seen;
    // Every filter flag that is set must pass; the flags are ANDed.
    for (const Item& it : items) {
        Node* n = it.node;
        if (!n || n->deleted || n->isWorld()) continue;
        if (!types.empty() || !exact.empty()) {
            bool ok = false;
            // -type matches the type or any type it derives from, -exactType only the exact name;
            // a node passes when any name in either list matches.
            for (const std::string& t : types) ok = ok || n->type->isA(t) || n->typeName() == t;
            for (const std::string& t : exact) ok = ok || n->typeName() == t;
            if (!ok) continue;
        }
        if ((dagFlag || a.isSet("lf")) && !n->isDag()) continue;
        if (a.isSet("tr") && !isTransform(n)) continue;
        if (a.isSet("s") && !isShape(n)) continue;
        if (a.isSet("g") && !isGeometry(n)) continue;
        if (a.isSet("ca") && !n->hasFn(MFn::kCamera)) continue;
        if (a.isSet("lt") && !n->hasFn(MFn::kLight)) continue;
        if (a.isSet("mat") && !isMaterial(n)) continue;
        if (a.isSet("tex") && !(n->hasFn(MFn::kTexture2d) || n->hasFn(MFn::kFileTexture))) continue;
        if (a.isSet("set") && !n->hasFn(MFn::kSet)) continue;
        if (a.isSet("dep") && n->isDag()) continue;
        // Assemblies are transforms at the top of the DAG.
        if (a.isSet("as") && !(n->isDag() && (!n->parent || n->parent->isWorld()) && isTransform(n))) continue;
        if (a.isSet("lf") && !n->children.empty()) continue;
        if (a.isSet("ni") && n->isDag() && isIntermediate(n)) continue;
        if (a.isSet("io") && !(n->isDag() && isIntermediate(n))) continue;
        if (a.isSet("v") && !(n->isDag() && isVisible(n))) continue;
        if (a.isSet("iv") && !(n->isDag() && !isVisible(n))) continue;
        // -readOnly keeps only default nodes.
        if (a.isSet("ro") && !n->isDefault) continue;
        if (a.isSet("lo") && !n->locked) continue;
        std::string name;
        // Kept text is used first, then the short name with -sn, else nodeName, with -l asking for
        // the long form.
        if (!it.text.empty()) name = it.text;
        else if (a.isSet("sn")) name = n->name;
        else name = nodeName(n, a.isSet("l"));
        // Repeats are dropped by printed name, so two items that print the same appear once; with
        // -st each name is followed by its type, giving name, type pairs.
        if (!seen.insert(name).second) continue;
        out.push_back(name);
        if (a.isSet("st")) out.push_back(n->typeName());
    }
    if (a.isSet("hd")) {
        int k = a.flagInt("hd");
        // Counts apply to strings, so with -st a pair uses two places; a negative k, or one not
        // below the length, leaves the list as it is.
        if (k >= 0 && static_cast<std::size_t>(k) < out.size()) out.resize(static_cast<std::size_t>(k));
    }
    if (a.isSet("tl")) {
        int k = a.flagInt("tl");
        // -tail runs after -head, so -hd 5 -tl 2 keeps the 4th and 5th entries.
        if (k >= 0 && static_cast<std::size_t>(k) < out.size()) out.erase(out.begin(), out.end() - k);
    }
    return strings(out);
}

// ------------------------------------------------------------------ listRelatives
MelValue listRelativesCmd(CommandContext& ctx) {
    // Lists parents, all descendants or direct children of the named or selected DAG objects,
    // filtered by type and intermediate state.
    static const ArgParser p = ArgParser()
                                   .flag("c", "children")
                                   .flag("s", "shapes")
                                   .flag("p", "parent")
                                   .flag("ad", "allDescendents")
                                   .flag("ap", "allParents")
                                   .flag("f", "fullPath")
                                   .flag("pa", "path")
                                   .flag("typ", "type", {ArgType::String}, true)
                                   .flag("ni", "noIntermediate");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) objs = selectedNodes();
    else
        for (const std::string& w : words)
            for (Node* n : nodesMatching(w)) objs.push_back(n);
    std::vector<std::string> types = flagStrings(a, "typ");
    std::vector<Node*> found;
    for (Node* o : objs) {
        // Non-DAG objects have no relatives here and are skipped.
        if (!o->isDag()) continue;
        // The parent flags take priority over -ad and children, and -s is not applied to parents.
        if (a.isSet("p") || a.isSet("ap")) {
            // -p: the first parent; -ap: every parent of an instanced node.
            for (Node* p : o->dagParents()) {
                // A root node's only parent is the world, which is left out, so it lists nothing.
                if (!p->isWorld()) found.push_back(p);
                if (!a.isSet("ap")) break;
            }
            continue;
        }
        // The had set is fresh for each object, so descendants are listed once per object; repeats
        // across objects are removed by the seen set further down.
        if (a.isSet("ad")) {
            // The host lists descendants deepest-last-child first: reversed
            // depth-first order (instanced children too, each once).
            std::vector<Node*> d;
            std::set<Node*> had;
            std::function<void(Node*)> walk = [&](Node* n) {
                for (Node* c : n->children)
                    if (!c->deleted && had.insert(c).second) {
                        d.push_back(c);
                        walk(c);
                    }
            };
            walk(o);
            // d holds pre-order, so reading it backwards gives the listed order: A with children B
            // (child C) and D gives pre-order B, C, D and output D, C, B.
            for (auto it = d.rbegin(); it != d.rend(); ++it) {
                if (a.isSet("s") && !isShape(*it)) continue;
                found.push_back(*it);
            }
            continue;
        }
        for (Node* c : o->children) {
            if (c->deleted) continue;
            if (a.isSet("s") && !isShape(c)) continue;
            found.push_back(c);
        }
    }
    std::vector<std::string> out;
    // Drops the same node found from several objects, keeping its first place.
    std::set<Node*> seen;
    for (Node* n : found) {
        if (!seen.insert(n).second) continue;
        if (!types.empty()) {
            bool ok = false;
            for (const std::string& t : types) ok = ok || n->type->isA(t) || n->typeName() == t;
            if (!ok) continue;
        }
        // -ni is tested after the type filter on each found node.
        if (a.isSet("ni") && isIntermediate(n)) continue;
        // -f wins over -pa; with neither flag, the short name is listed.
        if (a.isSet("f")) out.push_back(n->fullPath());
        else if (a.isSet("pa")) out.push_back(n->partialPath());
        else out.push_back(n->name);
    }
    return strings(out);
}

}  // namespace host::scene::cmds
