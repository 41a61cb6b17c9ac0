// Node commands: existence, types, creation, naming, deletion, duplication,
// locators and joints; the helpers the node command files share.
#include "scene/commands/node_commands.h"
#include "scene/poly/poly_commands.h"
#include "scene/commands/file_records.h"

#include <algorithm>
#include <cctype>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

}  // namespace

// Moves the vector into a MelValue; nodeType -i, duplicate and spaceLocator use it to return
// string lists.
MelValue strings(std::vector<std::string> v) { return MelValue(std::move(v)); }

namespace {

// "pCube12" -> {"pCube", "12"}
std::pair<std::string, std::string> splitDigits(const std::string& name) {
    // Walks back from the end over ASCII digits, so "pCube12" stops at index 5. A name with no
    // trailing digits gives an empty second part, and an all-digit name gives an empty first part.
    std::size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    return {name.substr(0, i), name.substr(i)};
}

// The host names a transform's shape "<base>Shape<digits>".
std::string shapeNameFor(const std::string& transformName) {
    auto [base, digits] = splitDigits(transformName);
    // The digits move after "Shape": "pCube12" gives "pCubeShape12", and "locator" with no digits
    // gives "locatorShape".
    return base + "Shape" + digits;
}

bool nameTaken(const std::string& name) {
    // Compares short names against every node in the scene, so a name used anywhere in any
    // hierarchy counts as taken. Each call is linear in the node count.
    for (Node* n : S().nodes())
        if (n->name == name) return true;
    return false;
}

// Next free name with the trailing number increased (pCubeShape1 -> pCubeShape2).
std::string nextFreeName(const std::string& want) {
    // A free name is returned unchanged, so callers may call this without first checking
    // nameTaken.
    if (!nameTaken(want)) return want;
    auto [base, digits] = splitDigits(want);
    // Only the first 9 trailing digits are parsed, which keeps std::stol within range. Leading
    // zeros are lost: "pCube007", when taken, tries "pCube8" next. A name with no digits starts at
    // 1, so "null" becomes "null1".
    long k = digits.empty() ? 1 : std::stol(digits.substr(0, 9)) + 1;
    // Counts upward until a name is free. Each probe rescans all nodes.
    for (;; ++k) {
        std::string c = base + std::to_string(k);
        if (!nameTaken(c)) return c;
    }
}

// Resolves the command's object words to nodes, or returns the current selection when there are
// none. Attribute parts are stripped first, so "pCube1.tx" names pCube1. The result keeps
// first-seen order with repeats removed, by a linear search per node.
std::vector<Node*> objectsOrSelection(const ParsedArgs& a, bool wildcards = true) {
    std::vector<Node*> out;
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) return selectedNodes();
    for (const std::string& w : words) {
        std::string nodePart = w;
        // A word that starts with '.' is kept whole and not cut at its dot.
        if (!w.empty() && w[0] != '.') {
            std::size_t dot = w.find('.');
            if (dot != std::string::npos) nodePart = w.substr(0, dot);
        }
        // With wildcards on, one word may yield several nodes. With wildcards off, each word is
        // looked up as exactly one node.
        std::vector<Node*> ns = wildcards ? nodesMatching(nodePart) : std::vector<Node*>{findNode(nodePart)};
        for (Node* n : ns)
            if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

}  // namespace

Node* createOrFail(const std::string& type, const std::string& name, Node* parent) {
    std::string err;
    // The scene's own error text is preferred. The unknown-type message is used only when that
    // text is empty.
    Node* n = S().createNode(type, name, parent, &err, false);
    if (!n) fail(err.empty() ? "Unknown object type: " + type : err);
    return n;
}

void connectInverseScale(Node* parent, Node* child) {
    // Acts only when both nodes are joints; any other pairing is silently ignored. The parent's
    // scale drives the child's inverseScale. Connection errors are collected into err and then
    // discarded.
    if (!parent || !child || !parent->type->isA("joint") || !child->type->isA("joint")) return;
    Plug s = parent->plug("scale"), is = child->plug("inverseScale");
    if (s.isNull() || is.isNull()) return;
    std::string err;
    S().connect(s, is, true, &err);
}

void disconnectInverseScale(Node* child) {
    if (!child || !child->type->isA("joint")) return;
    Plug is = child->plug("inverseScale");
    if (is.isNull()) return;
    // Only an incoming connection whose source attribute is named "scale" is removed. Any other
    // input to inverseScale stays.
    Plug src = S().sourceOf(is);
    if (!src.isNull() && src.attr() && src.attr()->name == "scale") {
        std::string err;
        S().disconnect(src, is, &err);
    }
}

namespace {

// ------------------------------------------------------------------ objExists
MelValue objExists(CommandContext& ctx) {
    static const ArgParser p = ArgParser().objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    // objectWords is evaluated twice here. An empty word answers 0 at once.
    std::string w = objectWords(a).empty() ? std::string() : objectWords(a)[0];
    if (w.empty()) return MelValue(0);
    // A dotted name that does not start with '.' is tried as a plug first. Any plug that resolves
    // means the object exists.
    if (w.find('.') != std::string::npos && w[0] != '.') {
        try {
            plugsFor(w);
            return MelValue(1);
        } catch (const CommandError&) {
            // A component ("pCube1.f[2]") names an existing object when its node does.
            std::size_t dot = w.find('.');
            // The text between the first dot and the first '[' must equal one of the listed kinds
            // exactly. For "pCube1.f[2]", rest is "f[2]" and br is 1, so "f" matches.
            // "pCube1.foo[2]" matches no kind, and br > 0 rules out "pCube1.[2]". The index inside
            // the brackets is not checked.
            std::string rest = w.substr(dot + 1);
            std::size_t br = rest.find('[');
            Node* n = tryFindNode(w.substr(0, dot));
            if (n && br != std::string::npos && br > 0) {
                static const char* kinds[] = {"vtx", "e", "f", "vtxFace", "map", "cv", "u", "v"};
                for (const char* k : kinds)
                    if (rest.compare(0, br, k) == 0) return MelValue(1);
            }
            return MelValue(0);
        }
    }
    // A wildcard pattern answers 1 when the scene matches at least one node.
    if (w.find_first_of("*?") != std::string::npos) return MelValue(S().match(w).empty() ? 0 : 1);
    return MelValue(tryFindNode(w) ? 1 : 0);
}

// ------------------------------------------------------------------ nodeType
MelValue nodeTypeCmd(CommandContext& ctx) {
    static const ArgParser p =
        ArgParser().flag("api", "apiType").flag("i", "inherited").flag("itn", "isTypeName").objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::string w = objectWords(a).at(0);
    const NodeType* t = nullptr;
    Node* n = nullptr;
    // With -itn the word is a type name and no node is looked up, so n stays null for the rest of
    // the command.
    if (a.isSet("itn")) {
        t = S().findType(w);
        if (!t) fail("Unknown object type: " + w);
    } else {
        std::size_t dot = w.find('.');
        // For a plug or component word, only the node part before the first dot is used.
        n = findNode(dot == std::string::npos || w[0] == '.' ? w : w.substr(0, dot));
        t = n->type;
    }
    // A real node reports its own apiType. With -itn, the type's apiType is used instead.
    if (a.isSet("api")) return MelValue(std::string(MFn::typeName(n ? n->apiType() : t->apiType)));
    if (a.isSet("i")) {
        std::vector<std::string> chain;
        // Follows parent links from the node's type up to the root. The reversal then lists the
        // root type first and the node's own type last.
        for (const NodeType* c = t; c; c = c->parent) chain.push_back(c->name);
        std::reverse(chain.begin(), chain.end());
        if (n && !n->unknownType.empty() && chain.back() != n->unknownType) chain.push_back(n->unknownType);
        return strings(chain);
    }
    return MelValue(n ? n->typeName() : t->name);
}

// ------------------------------------------------------------------ createNode
MelValue createNodeCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("p", "parent", {ArgType::String})
                                   .flag("s", "shared")
                                   .flag("ss", "skipSelect")
                                   .objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::string type = objectWords(a).at(0);
    std::string name = a.flagStringOr("n", "");
    // The parent name must resolve through findNode before anything is created.
    Node* parent = a.isSet("p") ? findNode(a.flagString("p")) : nullptr;
    // Shared nodes (the default cameras, lambert1 ...) exist once: files
    // re-declare them and edit the existing node.
    // Files also declare, without -s, the managers and default layers every
    // scene has (layerManager, defaultRenderLayer ...): those are the
    // existing nodes too, not copies.
    if (!name.empty() && (a.isSet("s") || createUnknownNodes())) {
        Node* existing = tryFindNode(name);
        // With -s, any node of that name is reused. Without -s, an existing node is reused only if
        // it is a default node of the same type and no -p is given. Otherwise a new node is
        // created.
        if (existing && !a.isSet("s") && !(existing->isDefault && !a.isSet("p") && existing->typeName() == type))
            existing = nullptr;
        if (existing) {
            if (!a.isSet("ss")) selectOnly(existing);
            return MelValue(nodeName(existing));
        }
    }
    std::string err;
    bool unknown = !S().findType(type);
    // A type the scene does not know is refused unless createUnknownNodes() is true.
    if (unknown && !createUnknownNodes()) fail("Unknown object type: " + type);
    Node* n = nullptr;
    if (unknown) {
        // A type from a missing plug-in: a DAG stand-in when the file places
        // it in the hierarchy, as the host keeps such nodes (one that holds
        // children, or sits at the top sharing a DAG node's name, can hold
        // them; one below a parent is a shape-like leaf whose attributes are
        // its own, not a transform's); else a plain dependency node.
        const records::DagNameKind kind = records::dagNameKind(name);
        // Parent-kind names, and top-level names of Node kind, get an unknownTransform. Other
        // names placed under a parent get an unknownDag. Everything else gets a plain "unknown".
        const bool holds = kind == records::DagNameKind::Parent || (!parent && kind == records::DagNameKind::Node);
        const char* standIn = holds ? "unknownTransform" : parent ? "unknownDag" : "unknown";
        n = S().createNode(standIn, name.empty() ? type + "#" : name, parent, &err);
        // unknownType keeps the file's type name. nodeType -i and duplicate read it back.
        if (n) n->unknownType = type;
    } else {
        n = S().createNode(type, name, parent, &err, createUnknownNodes());
    }
    if (!n) fail(err.empty() ? "Unknown object type: " + type : err);
    if (unknown) {
        // When an unknown summary is active, the type is recorded there. Otherwise the warning is
        // emitted once for this command call.
        if (records::UnknownSummary* sum = records::unknownSummary()) sum->noteNodeType(type);
        else ctx.warning("Unrecognized node type '" + type + "'; preserving node information during this session.");
    }
    if (a.isSet("s")) n->isShared = true;
    if (!a.isSet("ss")) selectOnly(n);
    return MelValue(nodeName(n));
}

// ------------------------------------------------------------------ delete
MelValue deleteCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("ch", "constructionHistory")
                                   .flag("all", "all")
                                   .flag("at", "attribute", {ArgType::String}, true)
                                   .flag("c", "channels")
                                   .flag("hi", "hierarchy", {ArgType::String})
                                   .flag("icn", "inputConnectionsAndNodes");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> targets;
    if (a.isSet("all")) {
        // Default nodes are never taken. DAG nodes are taken only when they have no parent or
        // their parent is the world.
        for (Node* n : S().nodes())
            if (!n->isDefault && (!n->isDag() || !n->parent || n->parent->isWorld())) targets.push_back(n);
    } else {
        targets = objectsOrSelection(a);
        if (targets.empty()) fail("Not enough objects or values.");
    }
    // History goes; the objects stay with what it made of them.
    if (a.isSet("ch")) {
        // With -ch, only history is removed and the command returns before any node is deleted.
        deleteHistory(targets);
        return MelValue();
    }
    std::vector<NodePtr> hold;
    // Handles are taken for every target first. A target already removed while an earlier one was
    // deleted is then still readable and is skipped through its deleted flag.
    for (Node* n : targets) hold.push_back(S().ptr(n));
    for (const NodePtr& n : hold) {
        if (!n || n->deleted) continue;
        // Deselected before deletion, so the selection holds no entry for the removed node.
        deselect(n.get());
        std::string err;
        if (!S().deleteNode(n.get(), &err)) fail(err.empty() ? "Cannot delete '" + n->name + "'." : err);
    }
    return MelValue();
}

// ------------------------------------------------------------------ rename
MelValue renameCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("is", "ignoreShape").flag("uid", "uuid").objects(1, 2);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> w = objectWords(a);
    if (a.isSet("uid")) {
        // Node identifiers of scene files: this host keeps none, the node
        // (named or selected) must exist.
        if (w.size() == 2) findNode(w[0]);
        else if (selectedNodes().empty()) fail("No object was specified to rename.");
        return MelValue(w.back());
    }
    Node* n = nullptr;
    std::string newName;
    // Two words mean old and new names. One word renames the first selected node.
    if (w.size() == 2) {
        n = findNode(w[0]);
        newName = w[1];
    } else {
        std::vector<Node*> sel = selectedNodes();
        if (sel.empty()) fail("No object was specified to rename.");
        n = sel.front();
        newName = w[0];
    }
    if (newName.empty()) fail("New name cannot be empty.");
    std::size_t bar = newName.rfind('|');
    // Any path prefix is dropped: "|grp|box" becomes "box".
    if (bar != std::string::npos) newName = newName.substr(bar + 1);
    // Valid names start with a non-digit and contain only letters, digits, '_', '#' and ':'.
    if (newName.empty() || std::isdigit(static_cast<unsigned char>(newName[0])))
        fail("New name '" + newName + "' is not a valid name.");
    for (char c : newName)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == ':'))
            fail("New name '" + newName + "' is not a valid name.");
    // A default node may only be given its current name, which changes nothing.
    if (n->isDefault && n->name != newName) fail("Cannot rename a read only node.");
    if (n->locked) fail("Cannot rename a locked node.");
    std::string err;
    if (!S().rename(n, newName, &err)) fail(err.empty() ? "Cannot rename '" + n->name + "'." : err);
    // Shapes follow their transform's new name unless told otherwise.
    if (!a.isSet("is") && isTransform(n)) {
        // After renaming "pCube1" to "box3", each non-default shape child is meant to be
        // "boxShape3". If another node already holds that name, the child gets the next free one,
        // such as "boxShape4". Shape rename errors are ignored.
        for (Node* c : n->children) {
            if (!isShape(c) || c->isDefault) continue;
            // n->name is read after S().rename, so the shape name follows the name the scene
            // actually stored.
            std::string want = shapeNameFor(n->name);
            if (c->name == want) continue;
            std::string e2;
            S().rename(c, nameTaken(want) ? nextFreeName(want) : want, &e2);
        }
    }
    return MelValue(nodeName(n));
}

// ------------------------------------------------------------------ duplicate
void copySlot(Slot& dst, const Slot& src) {
    // Data values are cloned rather than shared, so editing the copy leaves the source's data
    // object untouched.
    dst.value = src.value;
    if (auto* d = std::get_if<DataPtr>(&src.value))
        if (*d) dst.value = (*d)->clone();
    dst.hasValue = src.hasValue;
    dst.locked = src.locked;
    // The generation counter restarts at 0 on the copy.
    dst.gen = 0;
    dst.children.resize(src.children.size());
    for (std::size_t i = 0; i < src.children.size(); ++i) copySlot(dst.children[i], src.children[i]);
    // Elements are rebuilt by key, so sparse indices survive: elements 0 and 7 copy as 0 and 7.
    dst.elements.clear();
    for (const auto& [k, e] : src.elements) copySlot(dst.elements[k], e);
}

AttrPtr cloneAttr(const Attribute& a) {
    // Copies the attribute and then clears every link to its tree, owner and dependencies.
    // Children are cloned recursively and handed to adoptChildren, so the copy shares no Attribute
    // objects with the source.
    auto c = std::make_shared<Attribute>(a);
    c->children.clear();
    c->parent = nullptr;
    c->affects.clear();
    c->affectedBy.clear();
    c->attached = false;
    c->index = -1;
    c->owner = nullptr;
    for (const AttrPtr& ch : a.children) c->children.push_back(cloneAttr(*ch));
    adoptChildren(*c);
    return c;
}

// Copies src and its whole subtree under parent. Every created node is appended to made, starting
// with n itself.
Node* duplicateNode(Node* src, Node* parent, const std::string& name, std::vector<Node*>& made) {
    Node* n = createOrFail(src->type->name, name, parent);
    if (!src->unknownType.empty()) n->unknownType = src->unknownType;
    // Dynamic attributes are added before the slot copy, so their slots fall within the index
    // range being copied.
    for (const AttrPtr& d : src->dynamicAttrs) n->addAttribute(cloneAttr(*d));
    // Only indices both nodes have room for are copied. An index is copied when either side
    // already has a slot there.
    std::size_t count = std::min(n->slots.size(), src->slots.size());
    for (std::size_t i = 0; i < count; ++i)
        if (src->slots.find(i) || n->slots.find(i)) copySlot(n->slots.make(i), src->slots[i]);
    made.push_back(n);
    for (const SetMembership& m : S().membershipsOf(src)) {
        std::string err;
        // Whole-object memberships are passed as an empty component list. Errors from addToSet are
        // ignored.
        S().addToSet(m.set, n, m.wholeObject ? std::vector<std::string>{} : m.components, &err);
    }
    std::vector<Node*> kids = src->children;
    for (Node* c : kids) {
        if (c->deleted) continue;
        std::string childName = c->name;
        // A shape child gets a fresh free name only when the copy sits under the source's own
        // parent. Otherwise the child keeps the source's name.
        if (parent == src->parent && isShape(c)) childName = nextFreeName(c->name);
        duplicateNode(c, n, childName, made);
    }
    return n;
}

MelValue duplicateCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("rr", "returnRootsOnly")
                                   .flag("rc", "renameChildren")
                                   .flag("ic", "inputConnections")
                                   .flag("un", "upstreamNodes")
                                   .flag("po", "parentOnly");
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs = objectsOrSelection(a);
    if (objs.empty()) fail("Not enough objects or values.");
    std::vector<std::string> roots, others;
    std::vector<Node*> newRoots;
    for (Node* o : objs) {
        // A world parent becomes nullptr, so top-level objects are copied at top level.
        Node* parent = o->parent && !o->parent->isWorld() ? o->parent : nullptr;
        std::string want = a.isSet("n") ? a.flagString("n") : o->name;
        // Without -n, the source's name is bumped: "pCube1" becomes "pCube2" if that is free. A
        // given -n is used as is unless taken. With several objects, every object after the first
        // therefore gets a bumped form of it.
        if (!a.isSet("n") || nameTaken(want)) want = nextFreeName(want);
        std::vector<Node*> made;
        Node* r = nullptr;
        if (o->isDag()) {
            // A shape's copy lands beside it, under the same transform.
            r = createOrFail(o->type->name, want, parent);
            if (!o->unknownType.empty()) r->unknownType = o->unknownType;
            for (const AttrPtr& d : o->dynamicAttrs) r->addAttribute(cloneAttr(*d));
            std::size_t count = std::min(r->slots.size(), o->slots.size());
            for (std::size_t i = 0; i < count; ++i)
                if (o->slots.find(i) || r->slots.find(i)) copySlot(r->slots.make(i), o->slots[i]);
            for (const SetMembership& m : S().membershipsOf(o)) {
                std::string err;
                S().addToSet(m.set, r, m.wholeObject ? std::vector<std::string>{} : m.components, &err);
            }
            // -po copies only the node itself, with no children.
            if (!a.isSet("po")) {
                std::vector<Node*> kids = o->children;
                for (Node* c : kids) {
                    if (c->deleted) continue;
                    // Shape children are named after the new root, so root "pCube2" gets
                    // "pCubeShape2" or the next free name. Other children keep their source names.
                    std::string cn = isShape(c) ? nextFreeName(shapeNameFor(r->name)) : c->name;
                    duplicateNode(c, r, cn, made);
                }
            }
        } else {
            // Non-DAG nodes are always created at top level, with their dynamic attributes and
            // slot values only.
            r = createOrFail(o->type->name, want, nullptr);
            for (const AttrPtr& d : o->dynamicAttrs) r->addAttribute(cloneAttr(*d));
            std::size_t count = std::min(r->slots.size(), o->slots.size());
            for (std::size_t i = 0; i < count; ++i)
                if (o->slots.find(i) || r->slots.find(i)) copySlot(r->slots.make(i), o->slots[i]);
        }
        newRoots.push_back(r);
        roots.push_back(nodeName(r));
        // Shapes are never listed in the result. Other descendants follow the roots unless -rr is
        // given.
        for (Node* m : made)
            if (!isShape(m)) others.push_back(nodeName(m));
    }
    S().touch();
    auto& sel = S().activeSelection();
    // The selection is replaced by the new roots only.
    sel.clear();
    for (Node* r : newRoots) selectAdd(r);
    if (!a.isSet("rr")) roots.insert(roots.end(), others.begin(), others.end());
    return strings(roots);
}

// ------------------------------------------------------------------ spaceLocator
MelValue spaceLocatorCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("p", "position", {ArgType::Float, ArgType::Float, ArgType::Float})
                                   .flag("a", "absolute")
                                   .flag("r", "relative");
    ParsedArgs a = p.parse(ctx);
    // The shape is named from the transform's stored name: transform "locator1" gives
    // "locatorShape1", or the next free name.
    Node* t = createOrFail("transform", a.flagStringOr("n", "locator#"), nullptr);
    Node* s = createOrFail("locator", nextFreeName(shapeNameFor(t->name)), t);
    if (a.isSet("p")) {
        std::vector<double> pos;
        for (int i = 0; i < 3; ++i) pos.push_back(fromUiUnits(UnitType::kDistance, a.flagFloat("p", i)));
        // The position goes to the shape's localPosition, converted from UI units. The transform
        // stays at the origin.
        setVector(s, "localPosition", pos);
    }
    selectOnly(t);
    return strings({nodeName(t)});
}

// ------------------------------------------------------------------ joint
MelValue jointCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("n", "name", {ArgType::String})
                                   .flag("p", "position", {ArgType::Float, ArgType::Float, ArgType::Float})
                                   .flag("o", "orientation", {ArgType::Float, ArgType::Float, ArgType::Float})
                                   .flag("a", "absolute")
                                   .flag("r", "relative")
                                   .flag("rad", "radius", {ArgType::Float})
                                   .flag("roo", "rotationOrder", {ArgType::String})
                                   .flag("e", "edit")
                                   .queryFlag("q", "query");
    ParsedArgs a = p.parse(ctx);
    if (a.isQuery() || a.isSet("e")) {
        std::vector<std::string> w = objectWords(a);
        // Query and edit act on the first object word, else on the first selected node.
        Node* j = w.empty() ? (selectedNodes().empty() ? nullptr : selectedNodes().front()) : findNode(w[0]);
        if (!j || !j->type->isA("joint")) fail("No joint was specified.");
        if (a.isQuery()) {
            if (a.isSet("p")) {
                std::vector<double> t = getVector(j, "translate");
                if (!a.isSet("r")) {
                    Matrix4 wm = worldMatrix(j);
                    // Without -r, the world position is taken from the translation row m[3] of the
                    // world matrix. With -r, the local translate is returned.
                    t = {wm.m[3][0], wm.m[3][1], wm.m[3][2]};
                }
                for (double& x : t) x = toUiUnits(UnitType::kDistance, x);
                return MelValue(t);
            }
            if (a.isSet("o")) {
                std::vector<double> o = getVector(j, "jointOrient");
                for (double& x : o) x = toUiUnits(UnitType::kAngle, x);
                return MelValue(o);
            }
            // The radius is returned as stored, with no unit conversion.
            if (a.isSet("rad")) return MelValue(getNumber(j->plug("radius")));
            fail("Nothing to query.");
        }
        if (a.isSet("o")) {
            std::vector<double> o;
            for (int i = 0; i < 3; ++i) o.push_back(fromUiUnits(UnitType::kAngle, a.flagFloat("o", i)));
            setVector(j, "jointOrient", o);
        }
        if (a.isSet("rad")) setNumber(j->plug("radius"), a.flagFloat("rad"));
        if (a.isSet("p")) {
            double w3[3], l[3];
            for (int i = 0; i < 3; ++i) w3[i] = fromUiUnits(UnitType::kDistance, a.flagFloat("p", i));
            if (a.isSet("r")) setVector(j, "translate", {w3[0], w3[1], w3[2]});
            else {
                // The world point is mapped into the parent's space. With the parent at world
                // (1,0,0), unrotated and unscaled, -p 3 0 0 stores translate (2,0,0).
                transformPoint(parentWorldMatrix(j).inverse(), w3, l);
                setVector(j, "translate", {l[0], l[1], l[2]});
            }
        }
        return MelValue();
    }
    Node* parent = nullptr;
    // The new joint goes under the first selected joint. Other selected joints are ignored.
    for (Node* s : selectedNodes())
        if (s->type->isA("joint")) {
            parent = s;
            break;
        }
    Node* j = createOrFail("joint", a.flagStringOr("n", "joint#"), parent);
    if (a.isSet("o")) {
        std::vector<double> o;
        for (int i = 0; i < 3; ++i) o.push_back(fromUiUnits(UnitType::kAngle, a.flagFloat("o", i)));
        setVector(j, "jointOrient", o);
    }
    if (a.isSet("rad")) setNumber(j->plug("radius"), a.flagFloat("rad"));
    if (a.isSet("roo")) {
        // The index follows this list's order, so "zxy" stores 2. Any other text fails.
        static const char* orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
        std::string r = a.flagString("roo");
        int k = -1;
        for (int i = 0; i < 6; ++i)
            if (r == orders[i]) k = i;
        if (k < 0) fail("Invalid rotation order: " + r);
        setNumber(j->plug("rotateOrder"), k);
    }
    // Runs after the joint exists under its parent. With no selected joint, nothing is connected.
    connectInverseScale(parent, j);
    if (a.isSet("p")) {
        double w3[3], l[3];
        for (int i = 0; i < 3; ++i) w3[i] = fromUiUnits(UnitType::kDistance, a.flagFloat("p", i));
        // With -r or without a parent, the three numbers are the local translate itself.
        if (a.isSet("r") || !parent) {
            setVector(j, "translate", {w3[0], w3[1], w3[2]});
        } else {
            transformPoint(worldMatrix(parent).inverse(), w3, l);
            setVector(j, "translate", {l[0], l[1], l[2]});
        }
    }
    selectOnly(j);
    return MelValue(nodeName(j));
}

// ------------------------------------------------------------------ no-ops
MelValue noop(CommandContext&) { return MelValue(); }
// Any "-q" or "-query" word answers 0, whatever else is passed. Without one, the command returns
// an empty value.
MelValue undoInfoCmd(CommandContext& ctx) {
    // The stand-in keeps no undo queue; queries answer "off".
    for (const MelValue& v : ctx.args())
        if (v.isString() && (v.stringRef() == "-q" || v.stringRef() == "-query")) return MelValue(0);
    return MelValue();
}

}  // namespace

// Binds each command name to its handler. refresh and flushUndo map to the no-op.
void registerNodeCommands(host::mel::Interpreter& in) {
    in.registerCommand("objExists", objExists);
    in.registerCommand("nodeType", nodeTypeCmd);
    in.registerCommand("createNode", createNodeCmd);
    in.registerCommand("delete", deleteCmd);
    in.registerCommand("rename", renameCmd);
    in.registerCommand("parent", parentCmd);
    in.registerCommand("group", groupCmd);
    in.registerCommand("duplicate", duplicateCmd);
    in.registerCommand("select", selectCmd);
    in.registerCommand("ls", lsCmd);
    in.registerCommand("listRelatives", listRelativesCmd);
    in.registerCommand("spaceLocator", spaceLocatorCmd);
    in.registerCommand("joint", jointCmd);
    in.registerCommand("refresh", noop);
    in.registerCommand("flushUndo", noop);
    in.registerCommand("undoInfo", undoInfoCmd);
}

}  // namespace host::scene::cmds
