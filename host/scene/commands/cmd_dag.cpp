// The DAG: parent and group.
#include "scene/commands/node_commands.h"

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

}  // namespace

// ------------------------------------------------------------------ parent
MelValue parentCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("w", "world")
                                   .flag("r", "relative")
                                   .flag("a", "absolute")
                                   .flag("s", "shape")
                                   .flag("add", "addObject")
                                   .flag("rm", "removeObject")
                                   .flag("nc", "noConnections")
                                   .flag("nis", "noInvScale");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    std::vector<std::string> words = objectWords(a);
    // The -removeObject branch takes instances away instead of moving nodes, and it returns an
    // empty value whatever it removes.
    if (a.isSet("rm")) {
        // Each path names the instance to take away: its last node below the
        // one before it (a bare name: the node's first parent).
        if (words.empty()) fail("Not enough objects or values.");
        // All (node, parent) pairs are resolved before anything is removed, so each path is looked
        // up in the DAG as it stood when the command began.
        std::vector<std::pair<NodePtr, Node*>> gone;
        for (const std::string& w : words) {
            Node* n = findNode(w);
            if (!n->isDag()) fail("Object '" + nodeName(n) + "' is not a DAG node.");
            // The parent comes from the path: "cube" (no bar) uses n->parent, "|cube" (bar at 0)
            // means the world as nullptr, and "|grp|cube" (bar at 4) resolves "|grp".
            std::size_t bar = w.rfind('|');
            Node* from = n->parent;
            if (bar == 0) from = nullptr;
            else if (bar != std::string::npos) from = findNode(w.substr(0, bar));
            // The node is held as a NodePtr so its deleted flag can still be read after earlier
            // removals in the second loop.
            gone.emplace_back(S().ptr(n), from);
        }
        for (const auto& g : gone) {
            // A node already marked deleted by an earlier removal in this call, for example the
            // same path given twice, is skipped rather than failing.
            if (g.first->deleted) continue;
            std::string err;
            // The first failure aborts the command, and removals made before it stay in effect.
            if (!S().removeInstance(g.first.get(), g.second, &err)) fail(err);
        }
        return MelValue();
    }
    if (words.empty()) objs = selectedNodes();
    else
        for (const std::string& w : words) objs.push_back(findNode(w));
    Node* newParent = nullptr;
    // Without -world the last object is the new parent and the rest are its children; for example
    // "parent a b c" puts a and b under c.
    if (!a.isSet("w")) {
        if (objs.size() < 2) fail("Not enough objects or values.");
        newParent = objs.back();
        objs.pop_back();
        if (!newParent->isDag()) fail("Object '" + nodeName(newParent) + "' is not a DAG node.");
    } else if (objs.empty()) {
        fail("Not enough objects or values.");
    }
    bool relative = a.isSet("r");
    std::vector<std::string> result;
    // With -addObject each child gains an extra instance under newParent. The result path is the
    // parent's full path plus "|name", or "|name" alone under the world.
    if (a.isSet("add")) {
        // A further instance, placed relative to its new parent.
        for (Node* c : objs) {
            if (!c->isDag()) fail("Object '" + nodeName(c) + "' is not a DAG node.");
            std::string err;
            if (!S().addInstance(c, newParent, &err)) fail(err);
            result.push_back((newParent ? newParent->fullPath() : std::string()) + "|" + c->name);
        }
        return strings(result);
    }
    for (Node* c : objs) {
        if (!c->isDag()) fail("Object '" + nodeName(c) + "' is not a DAG node.");
        // A parent that is the world node counts as nullptr, so the comparison works the same
        // whether the world is given by -world or reached as the current parent.
        Node* cur = c->parent && !c->parent->isWorld() ? c->parent : nullptr;
        // An object already under the target only warns, and its name is still reported in the
        // result.
        if (cur == newParent) {
            ctx.warning("Object, '" + nodeName(c) + "', skipped. It is already a child of the parent, '" +
                        (newParent ? nodeName(newParent) : std::string("world")) + "'.");
            result.push_back(nodeName(c));
            continue;
        }
        // A shape may go to the world only when -shape is given.
        if (isShape(c) && !a.isSet("s") && !newParent)
            fail("Shape '" + nodeName(c) + "' cannot be parented to the world.");
        // Walking up from the new parent finds c when the target is c itself or lies below it,
        // which would make the DAG a loop.
        for (Node* q = newParent; q; q = q->parent)
            if (q == c) fail("Cannot parent '" + nodeName(c) + "' to itself or one of its descendants.");
        // Unless -noInvScale is given, the inverse-scale link is dropped before the move and
        // rebuilt against the new parent after it.
        if (!a.isSet("nis")) disconnectInverseScale(c);
        std::string err;
        // keep is passed as false under -relative and for every shape. -absolute is parsed but the
        // choice rests on -relative alone.
        bool keep = !relative && !isShape(c);
        // An empty error string from reparent is replaced by a generic message naming the object.
        if (!S().reparent(c, newParent, keep, &err)) fail(err.empty() ? "Cannot parent '" + c->name + "'." : err);
        if (!a.isSet("nis")) connectInverseScale(newParent, c);
        result.push_back(nodeName(c));
    }
    return strings(result);
}

// ------------------------------------------------------------------ group
MelValue groupCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("em", "empty")
                                   .flag("w", "world")
                                   .flag("p", "parent", {ArgType::String})
                                   .flag("a", "absolute")
                                   .flag("r", "relative")
                                   .flag("uag", "useAsGroup", {ArgType::String});
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    if (!a.isSet("em")) {
        std::vector<std::string> words = objectWords(a);
        if (words.empty()) objs = selectedNodes();
        else
            for (const std::string& w : words) objs.push_back(findNode(w));
        if (objs.empty()) fail("Not enough objects or values.");
        for (Node* o : objs)
            if (!o->isDag() || isShape(o)) fail("Object '" + nodeName(o) + "' is not a transform.");
    }
    Node* parent = nullptr;
    if (a.isSet("p")) {
        parent = findNode(a.flagString("p"));
    } else if (!a.isSet("w") && !objs.empty()) {
        // Under the objects' common parent, or the world when they differ.
        Node* first = objs.front()->parent;
        bool same = true;
        for (Node* o : objs) same = same && o->parent == first;
        if (same && first && !first->isWorld()) parent = first;
    }
    std::string name = a.flagStringOr("n", "group#");
    Node* g = createOrFail("transform", name, parent);
    for (Node* o : objs) {
        disconnectInverseScale(o);
        std::string err;
        if (!S().reparent(o, g, !a.isSet("r"), &err)) fail(err.empty() ? "Cannot group '" + o->name + "'." : err);
    }
    selectOnly(g);
    return MelValue(nodeName(g));
}

}  // namespace host::scene::cmds
