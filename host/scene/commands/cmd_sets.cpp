// Sets and display layers: sets, createDisplayLayer, editDisplayLayerMembers.
#include "scene/commands/cmd_common.h"

#include <algorithm>

namespace host::scene::cmds {

namespace {

// Shorthand for the scene accessor that every command in this file goes through.
Scene& S() { return scene(); }

// One parsed set member: a node plus component strings such as "f[0:3]" without the object prefix,
// where an empty list means the node as a whole.
struct Member {
    Node* node;
    std::vector<std::string> components;  // empty: the whole object
};

// "pCube1.f[0:3]" names faces of pCube1's shape; "pCube1" the object itself.
std::vector<Member> membersOf(const std::vector<std::string>& words) {
    std::vector<Member> out;
    for (const std::string& w : words) {
        // The first dot splits object from components, so "pCube1.f[0:3]" yields "pCube1" and
        // "f[0:3]"; a word without a dot goes through nodesMatching and may add several
        // whole-object members or none.
        std::size_t dot = w.find('.');
        if (dot == std::string::npos) {
            for (Node* n : nodesMatching(w)) out.push_back({n, {}});
            continue;
        }
        Node* n = findNode(w.substr(0, dot));
        std::string comp = w.substr(dot + 1);
        // A dotted word whose tail has no bracket, like "pCube1.tx", is refused instead of being
        // read as a component.
        if (comp.find('[') == std::string::npos) fail("No object matches name: " + w);
        // Components belong to a shape, so a named transform is replaced by its first
        // non-intermediate shape child; a transform without one fails the command.
        if (isTransform(n)) {
            Node* shape = nullptr;
            for (Node* c : n->children)
                if (isShape(c) && !isIntermediate(c)) {
                    shape = c;
                    break;
                }
            if (!shape) fail("No object matches name: " + w);
            n = shape;
        }
        // Components on the same node merge into one entry, so "pCube1.f[0]" and "pCube1.f[2]"
        // give one Member with two strings; whole-object entries are never merged, because the
        // match requires a non-empty component list.
        auto it = std::find_if(out.begin(), out.end(), [&](const Member& m) { return m.node == n && !m.components.empty(); });
        if (it != out.end()) it->components.push_back(comp);
        else out.push_back({n, {comp}});
    }
    return out;
}

// Builds the query answer: a member with any component membership in this set is listed once per
// component as "name.comp", and otherwise by its bare name.
std::vector<std::string> setContents(Node* set) {
    std::vector<std::string> out;
    for (Node* m : S().setMembers(set)) {
        // Stays true unless a component record for this very set is found; records for other sets
        // are ignored.
        bool whole = true;
        std::vector<std::string> comps;
        for (const SetMembership& sm : S().membershipsOf(m))
            if (sm.set == set && !sm.wholeObject) {
                whole = false;
                comps.insert(comps.end(), sm.components.begin(), sm.components.end());
            }
        if (whole) out.push_back(nodeName(m));
        else
            for (const std::string& c : comps) out.push_back(nodeName(m) + "." + c);
    }
    return out;
}

// The components of `kind` a list names on a member, cut at its size; a
// list too large to take without that size fails the command.
std::vector<int> memberIndices(const ComponentListData& list, int count, Node* member, const char* kind = "f") {
    std::string refused;
    // Indices come back limited to count; a non-empty refused text means the list could not be
    // resolved and the whole command fails.
    std::vector<int> out = list.indices(kind, count, &refused);
    if (!refused.empty()) fail("Cannot read the components of '" + nodeName(member) + "': " + refused + ".");
    return out;
}

// Shading groups share one partition: -add and -include refuse members that
// another shading group already holds (only -forceElement moves them).
void checkPartitionFree(Node* set, const std::vector<Member>& ms) {
    // Sets that are not shading groups skip the partition check entirely.
    if (!set->hasFn(MFn::kShadingEngine)) return;
    for (const Member& m : ms) {
        ComponentListData want;
        want.items = m.components;
        // Only faces are compared, so vertex or edge components never clash by index here.
        const int count = componentCount(*m.node, "f");
        std::vector<int> faces = memberIndices(want, count, m.node);
        for (const SetMembership& sm : S().membershipsOf(m.node)) {
            if (sm.set == set || !sm.set->hasFn(MFn::kShadingEngine)) continue;
            // A clash is certain when either side is the whole object; otherwise face indices are
            // compared. Adding f[0:3] while another group holds f[2] clashes on face 2.
            bool clash = sm.wholeObject || m.components.empty();
            if (!clash) {
                ComponentListData have;
                have.items = sm.components;
                // std::binary_search below assumes hf is sorted ascending.
                std::vector<int> hf = memberIndices(have, count, m.node);
                for (int f : faces)
                    if (std::binary_search(hf.begin(), hf.end(), f)) clash = true;
            }
            if (clash)
                fail("'" + nodeName(m.node) + "' is already in the shading group '" + sm.set->name +
                     "' of the same partition; use -forceElement to move it.");
        }
    }
}

// Shading groups hold shapes: a transform named as a member stands for its shapes.
std::vector<Member> shapesFor(Node* set, const std::vector<Member>& ms) {
    // Plain object sets keep their members exactly as given.
    if (!set->hasFn(MFn::kShadingEngine)) return ms;
    std::vector<Member> out;
    for (const Member& m : ms) {
        bool any = false;
        // Only whole-object transforms expand, each non-intermediate shape child becoming its own
        // member; a transform with no such child is kept as itself because any stays false.
        if (m.components.empty() && isTransform(m.node))
            for (Node* c : m.node->children)
                if (isShape(c) && !isIntermediate(c)) {
                    out.push_back({c, {}});
                    any = true;
                }
        if (!any) out.push_back(m);
    }
    return out;
}

void addMembers(Node* set, const std::vector<Member>& ms) {
    // Stops at the first member the scene refuses; this loop does not undo members it already
    // added.
    for (const Member& m : ms) {
        std::string err;
        if (!S().addToSet(set, m.node, m.components, &err))
            fail(err.empty() ? "Cannot add '" + nodeName(m.node) + "' to the set '" + set->name + "'." : err);
    }
}

// Whether the set holds the member: the whole object, or every named component.
bool holds(Node* set, const Member& m) {
    // Non-DAG nodes carry no components, so plain set membership decides.
    if (!m.node->isDag()) {
        std::vector<Node*> in = S().setsOf(m.node);
        return std::find(in.begin(), in.end(), set) != in.end();
    }
    // The first membership record for this set decides the answer, since every branch below
    // returns; later records for the same set are not consulted.
    for (const SetMembership& sm : S().membershipsOf(m.node)) {
        if (sm.set != set) continue;
        if (sm.wholeObject) return true;
        // A whole-object question against a component-only membership is answered false.
        if (m.components.empty()) return false;
        ComponentListData want, have;
        want.items = m.components;
        have.items = sm.components;
        // For faces, vertices and edges in turn, the asked indices must be a subset of the held
        // ones; std::includes requires both lists sorted. Asking f[7] on a six-face shape returns
        // false through the check below.
        for (const char* kind : {"f", "vtx", "e"}) {
            const int count = componentCount(*m.node, kind);
            // Components past the end of the shape are in no set.
            if (count >= 0 && want.countPast(kind, count) > 0) return false;
            std::vector<int> w = memberIndices(want, count, m.node, kind), h = memberIndices(have, count, m.node, kind);
            if (!std::includes(h.begin(), h.end(), w.begin(), w.end())) return false;
        }
        // Items of kinds not listed above are matched as written.
        for (const std::string& c : m.components)
            if (c.rfind("f[", 0) != 0 && c.rfind("vtx[", 0) != 0 && c.rfind("e[", 0) != 0 &&
                std::find(sm.components.begin(), sm.components.end(), c) == sm.components.end())
                return false;
        return true;
    }
    return false;
}

// Modes are tried in a fixed order (query, -isMember, -forceElement/-addElement/-include, -remove,
// -clear, then creation), and only the first that matches runs.
MelValue setsCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .queryFlag("q", "query")
                                   .flag("e", "edit")
                                   .flag("fe", "forceElement", {ArgType::String})
                                   .flag("add", "addElement", {ArgType::String})
                                   .flag("in", "include", {ArgType::String})
                                   .flag("rm", "remove", {ArgType::String})
                                   .flag("cl", "clear", {ArgType::String})
                                   .flag("ism", "isMember", {ArgType::String})
                                   .flag("em", "empty")
                                   .flag("n", "name", {ArgType::String})
                                   .flag("r", "renderable", {ArgType::Bool})
                                   .flag("nss", "noSurfaceShader", {ArgType::Bool})
                                   .flag("t", "text", {ArgType::String})
                                   .flag("v", "vertices", {ArgType::Bool})
                                   .flag("fc", "facets", {ArgType::Bool})
                                   .flag("eg", "edges", {ArgType::Bool});
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    if (a.isQuery()) {
        // The query reads only the first named set; any further words are ignored.
        if (words.empty()) fail("No set was specified.");
        Node* set = findNode(words[0]);
        if (!set->hasFn(MFn::kSet)) fail("'" + words[0] + "' is not a set.");
        return MelValue(setContents(set));
    }
    // Named words win; with none, every selected node becomes a whole-object member. Being a
    // lambda, it is evaluated only by the modes that need members, so creation with -empty never
    // reads the selection.
    auto objects = [&]() {
        if (!words.empty()) return membersOf(words);
        std::vector<Member> ms;
        for (Node* n : selectedNodes()) ms.push_back({n, {}});
        return ms;
    };
    auto setFlag = [&](const char* f) {
        Node* s = findNode(a.flagString(f));
        if (!s->hasFn(MFn::kSet)) fail("'" + a.flagString(f) + "' is not a set.");
        return s;
    };
    // Returns 1 only when every member is held, so an empty object list yields 1.
    if (a.isSet("ism")) {
        Node* set = setFlag("ism");
        for (const Member& m : shapesFor(set, objects()))
            if (!holds(set, m)) return MelValue(0);
        return MelValue(1);
    }
    if (a.isSet("fe") || a.isSet("add") || a.isSet("in")) {
        // If several of these flags are given, -forceElement beats -addElement, which beats
        // -include; only -forceElement skips the partition check, letting a member move between
        // shading groups.
        Node* set = setFlag(a.isSet("fe") ? "fe" : a.isSet("add") ? "add" : "in");
        std::vector<Member> ms = shapesFor(set, objects());
        if (!a.isSet("fe")) checkPartitionFree(set, ms);
        addMembers(set, ms);
        return MelValue();
    }
    if (a.isSet("rm")) {
        Node* set = setFlag("rm");
        for (const Member& m : shapesFor(set, objects())) {
            std::string err;
            if (!S().removeFromSet(set, m.node, m.components, &err))
                fail(err.empty() ? "'" + nodeName(m.node) + "' is not a member of '" + set->name + "'." : err);
        }
        return MelValue();
    }
    if (a.isSet("cl")) {
        Node* set = setFlag("cl");
        for (Node* m : S().setMembers(set)) {
            std::string err;
            // Removal errors are ignored while clearing, and the whole member is removed,
            // components included.
            S().removeFromSet(set, m, &err);
        }
        return MelValue();
    }
    // -edit alone, or with no recognised action, is an error rather than a request to create a
    // set.
    if (a.isSet("e")) fail("sets -edit needs -forceElement, -addElement, -remove or -clear.");
    // Only an explicit -renderable true makes a shading group; otherwise a plain object set is
    // created.
    bool renderable = a.isSet("r") && a.flagBool("r");
    std::vector<Member> ms;
    // With -empty the member list stays empty, so the new set starts with no members.
    if (!a.isSet("em")) {
        ms = objects();
    }
    std::string err;
    Node* set = S().createNode(renderable ? "shadingEngine" : "objectSet", a.flagStringOr("n", "set#"), nullptr, &err);
    if (!set) fail(err.empty() ? "Cannot create the set." : err);
    if (renderable) {
        S().setDouble(set->plug("renderableOnlySet"), 1);
        if (Node* part = tryFindNode("renderPartition")) {
            Plug sets = part->plug("sets");
            unsigned k = 0;
            // The partition slot is one past the highest used logical index: with indices {0, 3} k
            // becomes 4, and with none it becomes 0.
            for (unsigned i : S().logicalIndices(sets)) k = std::max(k, i + 1);
            S().connect(set->plug("partition"), sets.element(k), false, &err);
        }
        // Without -noSurfaceShader the group shows the default material until it gets its own.
        if (!(a.isSet("nss") && a.flagBool("nss")))
            if (Node* initial = tryFindNode("initialShadingGroup")) {
                // The new group takes the same shader source as the default group; if that group
                // has no incoming shader, nothing is connected.
                Plug src = S().sourceOf(initial->plug("surfaceShader"));
                if (!src.isNull()) S().connect(src, set->plug("surfaceShader"), false, &err);
            }
    }
    if (a.isSet("t")) S().setString(set->plug("annotation"), a.flagString("t"));
    // These flags write 1 or 0 as given; flags left unset leave the attributes untouched.
    if (a.isSet("v")) S().setDouble(set->plug("verticesOnlySet"), a.flagBool("v") ? 1 : 0);
    if (a.isSet("eg")) S().setDouble(set->plug("edgesOnlySet"), a.flagBool("eg") ? 1 : 0);
    if (a.isSet("fc")) S().setDouble(set->plug("facetsOnlySet"), a.flagBool("fc") ? 1 : 0);
    // Members are added last, after the set's type, partition, shader and attributes are in place.
    addMembers(set, shapesFor(set, ms));
    return MelValue(nodeName(set));
}

// ------------------------------------------------------------------ display layers
Node* layerManager() {
    // Returns the first display layer manager in scene order, or null when there is none.
    for (Node* n : S().nodes())
        if (n->hasFn(MFn::kDisplayLayerManager)) return n;
    return nullptr;
}

void addToLayer(Node* layer, Node* obj, bool recurse) {
    // With recursion, a DAG object is followed by every node from dagDepthFirst; non-DAG objects
    // are handled alone.
    std::vector<Node*> todo{obj};
    if (recurse && obj->isDag())
        for (Node* d : S().dagDepthFirst(obj)) todo.push_back(d);
    for (Node* n : todo) {
        Plug dov = n->plug("drawOverride");
        // Nodes without a drawOverride plug are skipped silently.
        if (dov.isNull()) continue;
        Plug cur = S().sourceOf(dov);
        std::string err;
        // Any current drawOverride source is cut first, so a node leaves its old layer before
        // joining the new one.
        if (!cur.isNull()) S().disconnect(cur, dov, &err);
        // The default layer holds every object not in another layer, unconnected.
        if (layer->name == "defaultLayer") continue;
        Plug di = layer->plug("drawInfo");
        // Fails when the layer has no drawInfo plug or the connection is refused, using the
        // scene's error text if it gave one.
        if (di.isNull() || !S().connect(di, dov, true, &err))
            fail(err.empty() ? "Cannot add '" + nodeName(n) + "' to the layer '" + layer->name + "'." : err);
    }
}

MelValue createDisplayLayerCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("e", "empty")
                                   .flag("nr", "noRecurse")
                                   .flag("mc", "makeCurrent")
                                   .flag("num", "number", {ArgType::Int});
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    // With -empty no objects are gathered; otherwise named words are used, or the selection when
    // no words are given.
    if (!a.isSet("e")) {
        std::vector<std::string> words = objectWords(a);
        if (words.empty()) objs = selectedNodes();
        for (const std::string& w : words)
            for (Node* n : nodesMatching(w)) objs.push_back(n);
    }
    std::string err;
    Node* layer = S().createNode("displayLayer", a.flagStringOr("n", "layer#"), nullptr, &err);
    if (!layer) fail(err.empty() ? "Cannot create the display layer." : err);
    // The layer's identification is one past the highest logical index on the manager's
    // displayLayerId, set as a value and also connected from that element; without a manager the
    // layer is left unnumbered.
    if (Node* mgr = layerManager()) {
        Plug ids = mgr->plug("displayLayerId"), ident = layer->plug("identification");
        if (!ids.isNull() && !ident.isNull()) {
            unsigned k = 0;
            for (unsigned i : S().logicalIndices(ids)) k = std::max(k, i + 1);
            S().setDouble(ident, k);
            S().connect(ids.element(k), ident, true, &err);
        }
    }
    // -noRecurse limits each object to itself instead of its whole DAG hierarchy.
    for (Node* o : objs) addToLayer(layer, o, !a.isSet("nr"));
    return MelValue(nodeName(layer));
}

MelValue editDisplayLayerMembersCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().queryFlag("q", "query").flag("nr", "noRecurse").flag("fn", "fullNames").objects(1);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    // The first word must name the layer; the remaining words are the objects to add.
    Node* layer = findNode(words.at(0));
    if (!layer->hasFn(MFn::kDisplayLayer)) fail("'" + words[0] + "' is not a display layer.");
    if (a.isQuery()) {
        std::vector<std::string> out;
        Plug di = layer->plug("drawInfo");
        if (!di.isNull())
            for (const Plug& d : S().destinationsOf(di)) out.push_back(nodeName(d.node, a.isSet("fn")));
        return MelValue(out);
    }
    std::vector<Node*> objs;
    // With only the layer named, the current selection is added.
    if (words.size() == 1) objs = selectedNodes();
    for (std::size_t i = 1; i < words.size(); ++i)
        for (Node* n : nodesMatching(words[i])) objs.push_back(n);
    for (Node* o : objs) addToLayer(layer, o, !a.isSet("nr"));
    // Returns how many objects were named or selected, not counting descendants reached by
    // recursion.
    return MelValue(static_cast<int>(objs.size()));
}

}  // namespace

void registerSetCommands(host::mel::Interpreter& in) { in.registerCommand("sets", setsCmd); }

// Both layer commands are registered here, separately from the sets command.
void registerLayerCommands(host::mel::Interpreter& in) {
    in.registerCommand("createDisplayLayer", createDisplayLayerCmd);
    in.registerCommand("editDisplayLayerMembers", editDisplayLayerMembersCmd);
}

}  // namespace host::scene::cmds
