// Editing commands of batch scripts: objectType, listAttr, hide/showHidden;
// move/rotate/scale, makeIdentity and the key commands have files of their own.
#include "scene/commands/edit_commands.h"

#include <functional>
#include <set>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

}  // namespace

// Nodes named by the words, or the selection; fails when there are none.
std::vector<Node*> targetNodes(const ParsedArgs& a, const std::string& cmd) {
    // Each word may match several nodes, and duplicates are kept. The selection is used only when
    // no words are given, so words that match nothing still end in the failure below.
    std::vector<std::string> words = objectWords(a);
    std::vector<Node*> out;
    if (words.empty()) out = selectedNodes();
    for (const std::string& w : words)
        for (Node* n : nodesMatching(w)) out.push_back(n);
    if (out.empty()) fail(cmd + ": No object was specified or selected.");
    return out;
}

namespace {

// ------------------------------------------------------------------ objectType
MelValue objectTypeCmd(CommandContext& ctx) {
    // objects(1, 1) admits exactly one object word, so the .at(0) below always has an element.
    static const ArgParser p =
        ArgParser().flag("i", "isType", {ArgType::String}).flag("isa", "isAType", {ArgType::String}).objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::string w = objectWords(a).at(0);
    if (w.empty()) fail("objectType: No object name specified.");
    // A plug or component names its node.
    std::size_t dot = w.find('.');
    Node* n = findNode(dot == std::string::npos || dot == 0 ? w : w.substr(0, dot));
    // -isType compares the exact type name. -isAType also accepts any type the node inherits from,
    // but first fails on a type name the scene does not know.
    if (a.isSet("i")) return MelValue(n->typeName() == a.flagString("i"));
    if (a.isSet("isa")) {
        std::string t = a.flagString("isa");
        if (!S().findType(t)) fail("objectType: Unknown object type: " + t);
        return MelValue(n->type->isA(t) || n->typeName() == t);
    }
    return MelValue(n->typeName());
}

// ------------------------------------------------------------------ listAttr
MelValue listAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("ud", "userDefined")
                                   .flag("k", "keyable")
                                   .flag("s", "scalar")
                                   .flag("m", "multi")
                                   .flag("r", "read")
                                   .flag("w", "write")
                                   .flag("st", "string", {ArgType::String}, true)
                                   .flag("cb", "channelBox")
                                   .flag("l", "locked")
                                   .flag("u", "unlocked")
                                   .flag("v", "visible")
                                   .flag("c", "connectable")
                                   .flag("sn", "shortNames")
                                   .flag("lf", "leaf");
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    std::vector<Plug> roots;  // null path: every attribute of the node
    if (words.empty())
        for (Node* n : selectedNodes()) roots.push_back(Plug{n, {}});
    for (const std::string& w : words) {
        // A word with a dot goes through plugsFor and may yield several plugs; any other word
        // yields every matching node as a whole-node root.
        if (w.find('.') != std::string::npos) {
            for (const Plug& pl : plugsFor(w)) roots.push_back(pl);
        } else {
            for (Node* n : nodesMatching(w)) roots.push_back(Plug{n, {}});
        }
    }
    if (roots.empty()) fail("listAttr: No object was specified or selected.");
    // -string may be given several times, and a name passes when any pattern matches either its
    // long or its short name.
    std::vector<std::string> patterns = flagStrings(a, "st");
    bool shortNames = a.isSet("sn");

    std::vector<std::string> out;
    // Wanted: every filter given holds.
    auto wanted = [&](const Plug& pl, Attribute* at) {
        if (a.isSet("ud") && !at->top()->dynamic) return false;
        if (a.isSet("s") && (at->isCompound() || at->array || at->inArray() ||
                             (at->kind != AttrKind::Numeric && at->kind != AttrKind::Unit && at->kind != AttrKind::Enum)))
            return false;
        if (a.isSet("m") && !at->array) return false;
        if (a.isSet("r") && !at->readable) return false;
        if (a.isSet("w") && !at->writable) return false;
        if (a.isSet("v") && at->hidden) return false;
        if (a.isSet("c") && !at->connectable) return false;
        if (a.isSet("lf") && at->isCompound()) return false;
        // A simple attribute has a real plug outside any array, and its per-plug keyable,
        // channel-box and lock state is read. Others fall back to the attribute's declared
        // defaults.
        bool simple = !at->inArray() && !pl.isNull();
        if (a.isSet("k") && !(simple ? plugKeyable(pl) : at->keyable)) return false;
        // -channelBox keeps plugs shown in the channel box that are not keyable, so the two flags
        // select disjoint sets of simple plugs.
        if (a.isSet("cb") && !(simple ? plugChannelBox(pl) && !plugKeyable(pl) : at->channelBox)) return false;
        // Lock state is read only for simple plugs. Under -locked a non-simple attribute is never
        // listed, while -unlocked alone lets it through.
        if ((a.isSet("l") || a.isSet("u")) && simple) {
            bool locked = S().isLocked(pl);
            if (a.isSet("l") && !locked) return false;
            if (a.isSet("u") && locked) return false;
        } else if (a.isSet("l")) {
            return false;
        }
        if (!patterns.empty()) {
            bool hit = false;
            for (const std::string& pat : patterns)
                hit = hit || wildcardMatch(pat, at->name) || wildcardMatch(pat, at->shortName);
            if (!hit) return false;
        }
        return true;
    };
    // Children of compounds follow their parent; those inside arrays are
    // named with the path below the array, as the host lists them.
    std::function<void(Attribute*, const Plug&, const std::string&)> walk = [&](Attribute* at, const Plug& pl,
                                                                                  const std::string& prefix) {
        // Inside an array, names carry the path below it, for example "arr.child". Children of a
        // plain compound get their own name only, so translate lists translateX, not
        // "translate.translateX".
        std::string name = prefix + (shortNames ? at->shortName : at->name);
        if (wanted(pl, at)) out.push_back(name);
        bool below = at->array || at->inArray();
        for (auto& c : at->children) {
            // Below an array there is no single plug, so children get a null Plug, which makes
            // them non-simple in wanted.
            Plug cp = pl.isNull() || at->array ? Plug{} : pl.child(c.get());
            walk(c.get(), cp, below ? name + "." : std::string());
        }
    };
    // A whole-node root walks only attributes without a parent, since children are reached through
    // walk. Top-level attributes inside an array get a null plug.
    for (const Plug& root : roots) {
        Node* n = root.node;
        if (root.path.empty()) {
            for (std::size_t i = 0; i < n->attributeCount(); ++i) {
                Attribute* at = n->attributeAt(i);
                if (at && !at->parent) walk(at, at->inArray() ? Plug{} : n->plug(at), "");
            }
        } else {
            walk(root.attr(), root, "");
        }
    }
    return MelValue(out);
}

// ------------------------------------------------------------------ hide / showHidden
void setVisible(Node* n, bool on) {
    Plug v = n->plug("visibility");
    if (v.isNull()) return;  // not a DAG node: nothing to show or hide
    // Nothing is written when visibility already has the wanted value, so checkWritable only fails
    // when a change is actually needed.
    if (S().getDouble(v) == (on ? 1.0 : 0.0)) return;
    checkWritable(v);
    setNumber(v, on ? 1.0 : 0.0);
}

std::vector<Node*> userDagNodes(bool transformsOnly) {
    std::vector<Node*> out;
    // Nodes come in depth-first DAG order, and those marked isDefault are left out.
    for (Node* n : S().dagDepthFirst())
        if (!n->isDefault && (!transformsOnly || isTransform(n))) out.push_back(n);
    return out;
}

// The objects named, or with -all every user DAG node (hiding needs only the roots).
std::vector<Node*> allOrTargets(const ParsedArgs& a, const char* cmd, bool rootsOnly) {
    if (!a.isSet("all")) return targetNodes(a, cmd);
    // -all with object words fails rather than ignoring either one.
    if (!objectWords(a).empty()) fail(std::string(cmd) + ": -all takes no objects.");
    std::vector<Node*> out;
    for (Node* n : userDagNodes(false))
        if (!rootsOnly || !n->parent) out.push_back(n);
    return out;
}

MelValue hideCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("all", "allObjects").flag("rh", "returnHidden").flag("cs", "clearSelection");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> nodes = allOrTargets(a, "hide", true);
    std::vector<std::string> names;
    for (Node* n : nodes) {
        setVisible(n, false);
        names.push_back(nodeName(n));
    }
    // -clearSelection empties the active selection after hiding.
    if (a.isSet("cs")) S().activeSelection().clear();
    // touch runs after all visibility changes, and hidden names are returned only with
    // -returnHidden.
    S().touch();
    if (a.isSet("rh")) return MelValue(names);
    return MelValue();
}

MelValue showHiddenCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("all", "allObjects").flag("a", "above").flag("b", "below");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> nodes = allOrTargets(a, "showHidden", false);
    // done ensures each node is set at most once, even when it is named twice or reached again
    // through -above or -below from another target.
    std::set<Node*> done;
    for (Node* n : nodes) {
        if (!done.insert(n).second) continue;
        setVisible(n, true);
        // -above shows every ancestor up the parent chain, and -below shows every node
        // dagDepthFirst yields from n.
        if (a.isSet("a"))
            for (Node* up = n->parent; up; up = up->parent)
                if (done.insert(up).second) setVisible(up, true);
        if (a.isSet("b"))
            for (Node* d : S().dagDepthFirst(n))
                if (done.insert(d).second) setVisible(d, true);
    }
    S().touch();
    return MelValue();
}

}  // namespace

// Each command name is bound to its handler in the interpreter.
void registerEditCommands(host::mel::Interpreter& in) {
    in.registerCommand("objectType", objectTypeCmd);
    in.registerCommand("listAttr", listAttrCmd);
    in.registerCommand("hide", hideCmd);
    in.registerCommand("showHidden", showHiddenCmd);
    in.registerCommand("move", moveCmd);
    in.registerCommand("rotate", rotateCmd);
    in.registerCommand("scale", scaleCmd);
    in.registerCommand("makeIdentity", makeIdentityCmd);
    in.registerCommand("keyTangent", keyTangentCmd);
    in.registerCommand("setInfinity", setInfinityCmd);
}

}  // namespace host::scene::cmds
