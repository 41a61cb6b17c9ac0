// Connection commands: connectAttr, disconnectAttr, listConnections,
// isConnected, connectionInfo.
#include "scene/commands/cmd_common.h"
#include "scene/commands/file_records.h"

#include <algorithm>
#include <map>
#include <set>

namespace host::scene::cmds {

namespace {

// Shorthand for the scene that every command in this file reads and changes.
Scene& S() { return scene(); }

// First element of an array plug with no incoming connection.
Plug nextAvailable(const Plug& arr) {
    // Only elements that have a source count as used, so an element that exists but is unfed can
    // be returned again. Example: elements 0, 1 and 3 fed gives element 2; an array with no
    // elements gives element 0.
    std::set<unsigned> used;
    for (unsigned i : S().logicalIndices(arr))
        if (!S().sourceOf(arr.element(i)).isNull()) used.insert(i);
    unsigned k = 0;
    while (used.count(k)) ++k;
    return arr.element(k);
}

// "shape.iog.og[0].gid": an array in the middle of a path without an index
// means its element 0, as scene files use it.
Plug findPlugImplicitIndex(const std::string& text) {
    // The plain lookup is tried first. A plug that resolves but is not fully indexed is turned
    // into an error, so it takes the same repair path as a name that did not resolve.
    try {
        Plug p = findPlug(text);
        if (p.isFullyIndexed()) return p;
        throw CommandError("Plugs below arrays need indices: " + text);
    } catch (const CommandError&) {
        // Repair needs a node name before the first dot. Without one, or when no node has that
        // name, the bare throw rethrows the original error.
        std::size_t dot = text.find('.');
        Node* n = dot == std::string::npos ? nullptr : tryFindNode(text.substr(0, dot));
        if (!n) throw;
        std::string fixed = text.substr(0, dot);
        std::size_t start = dot + 1;
        bool changed = false;
        // Rebuilds the text part by part and appends "[0]" after every bare part that names an
        // array attribute and is not the last part. Example: "shape.iog.og[0].gid" becomes
        // "shape.iog[0].og[0].gid".
        while (start <= text.size()) {
            std::size_t end = text.find('.', start);
            std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            fixed += "." + part;
            // Parts that already carry a bracket are kept as written. Bare parts are looked up by
            // name on the node itself, not under their parent attribute.
            Attribute* at = part.find('[') == std::string::npos ? n->attribute(part) : nullptr;
            if (at && at->array && end != std::string::npos) {
                fixed += "[0]";
                changed = true;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // When no index was inserted, the rebuilt text equals the input, so the original error is
        // rethrown rather than repeating the same failing lookup.
        if (!changed) throw;
        // The rebuilt text may still name nothing, and findPlug then fails with its own message.
        return findPlug(fixed);
    }
}

// "node.attr" or "node.attr[3]" on a node of an unknown type whose type
// has no such attribute: adds it as a generic dynamic attribute (an array
// for the indexed form). True when anything was added.
bool addGenericAttributes(const std::vector<std::string>& words) {
    // Only words whose node exists and carries an unknownType are handled; words on nodes of known
    // types are skipped.
    bool added = false;
    for (const std::string& t : words) {
        std::size_t dot = t.find('.');
        Node* n = tryFindNode(t.substr(0, dot));
        if (!n || n->unknownType.empty()) continue;
        std::string attr = t.substr(dot + 1);
        bool indexed = false;
        // The indexed form needs a name before "[" and at least one digit inside it, with digits
        // only. Example: "w[12]" becomes "w" marked as an array; "w[]" has attr.size() - open == 2
        // and is skipped.
        if (!attr.empty() && attr.back() == ']') {
            std::size_t open = attr.find('[');
            if (open == std::string::npos || open == 0 || attr.size() - open < 3) continue;
            if (!std::all_of(attr.begin() + long(open) + 1, attr.end() - 1, [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            attr.resize(open);
            indexed = true;
        }
        // Names that are empty, start with a digit, hold characters other than letters, digits and
        // underscores, or already exist on the node are left alone.
        if (attr.empty() || std::isdigit(static_cast<unsigned char>(attr[0])) || n->attribute(attr) ||
            !std::all_of(attr.begin(), attr.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
            continue;
        // The generic attribute is built from the name alone and marked dynamic, so it is not part
        // of the node's type.
        AttrPtr g = makeGeneric(attr, attr);
        g->dynamic = true;
        g->array = indexed;
        // The result reports success if any one word added an attribute.
        added |= static_cast<bool>(n->addAttribute(g));
    }
    return added;
}

// The node whose attribute a kept connection does not find (the
// destination's when both are found).
Node* unknownAttributeNode(const std::vector<std::string>& words) {
    // Returns the first word whose node exists but whose plug still does not resolve. If every
    // word resolves, it falls back to the destination word's node. words[1] must exist;
    // connectAttr always passes two words.
    for (const std::string& t : words) {
        std::size_t dot = t.find('.');
        Node* n = tryFindNode(t.substr(0, dot));
        if (!n) continue;
        try {
            findPlugImplicitIndex(t);
        } catch (const CommandError&) {
            return n;
        }
    }
    return tryFindNode(words[1].substr(0, words[1].find('.')));
}

// The unit of a single-valued number plug; plain numbers have none.
bool scalarUnit(const Plug& p, UnitType& unit) {
    // Compounds and arrays have no single unit. Unit attributes report their own unit; non-boolean
    // numbers report kInvalid, meaning a plain number. Every other kind returns false and leaves
    // unit untouched.
    const Attribute* a = p.attr();
    if (!a || !a->children.empty() || (p.isArray())) return false;
    if (a->kind == AttrKind::Unit) {
        unit = a->unit;
        return true;
    }
    if (a->kind == AttrKind::Numeric && a->numeric != NumericType::kBoolean) {
        unit = UnitType::kInvalid;
        return true;
    }
    return false;
}

// Resolves both plugs, then takes one of three paths: file-reading fallbacks, -na index selection
// and existing-source checks, and finally a direct connection or one through a new unitConversion
// node.
MelValue connectAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("f", "force")
                                   .flag("na", "nextAvailable")
                                   .flag("l", "lock", {ArgType::Bool})
                                   .flag("rd", "referenceDest", {ArgType::String})
                                   .objects(2, 2);
    // objects(2, 2) in the parser should already ensure two words; the size check guards against
    // array arguments that spread into a different count.
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> w = objectWords(a);
    if (w.size() != 2) fail("Not enough objects or values.");
    Plug src, dst;
    try {
        src = findPlugImplicitIndex(w[0]);
        // While a file is read, -na onto a kept generic attribute is forced into the catch below,
        // because such attributes hold no elements to pick from.
        dst = findPlugImplicitIndex(w[1]);
        // Attributes kept from other pipelines' files hold no elements.
        if (createUnknownNodes() && a.isSet("na") && dst.attr()->kind == AttrKind::Generic) fail("kept");
    } catch (const CommandError&) {
        // Scene files from other pipelines connect attributes this host
        // does not have (on nodes it does have): kept for saving.
        if (!createUnknownNodes()) throw;
        // A word with no dot, or one that starts with a dot, rethrows the original error. A word
        // whose node is absent only sets missingNode.
        bool missingNode = false;
        for (const std::string& t : w) {
            std::size_t dot = t.find('.');
            if (dot == std::string::npos || dot == 0) throw;
            if (!tryFindNode(t.substr(0, dot))) missingNode = true;
        }
        // Missing nodes are tolerated only while the file's references are marked unloaded.
        if (missingNode && !records::unloadedReferences()) throw;
        // Nodes of unknown types take any attribute a connection names, so
        // the data still flows (a mesh fed by an unknown history node sees
        // where its geometry comes from).
        src = dst = Plug();
        // A retry happens only when every node exists, -na is absent and at least one generic
        // attribute was added. If the retry fails, both plugs go back to null.
        if (!missingNode && !a.isSet("na") && addGenericAttributes(w)) {
            try {
                src = findPlugImplicitIndex(w[0]);
                dst = findPlugImplicitIndex(w[1]);
            } catch (const CommandError&) {
                src = dst = Plug();
            }
        }
        // The connection is kept as text, with "-na" recorded when given, so it can be saved.
        // Nothing is connected in the scene.
        if (src.isNull() || dst.isNull()) {
            records::keptConnections().push_back({w[0], w[1], a.isSet("na") ? "-na" : ""});
            if (missingNode) {
                ctx.warning("Connections naming nodes that are not in the scene are kept as they are (the file's references are not loaded).");
                return MelValue();
            }
            // The warning names the node type, or the destination word when no node is found.
            Node* n = unknownAttributeNode(w);
        // Worded per node type: the file reader prints each text once.
            ctx.warning("Connections to attributes unknown on '" + (n ? n->typeName() : w[1]) +
                        "' nodes are kept as they are.");
            return MelValue();
        }
    }
    // "shape.iog" names the first instance's element when it feeds a single plug.
    if (src.isArray() && !dst.isArray() && !a.isSet("na")) src = src.element(0);
    // -na: an array source uses element 0. An array destination, or a destination element that
    // already has a source, moves to the first unfed element. Example: "n.in[2]" fed, with 0 to 2
    // fed, becomes "n.in[3]".
    if (a.isSet("na")) {
        if (src.isArray()) src = src.element(0);
        if (dst.isArray()) dst = nextAvailable(dst);
        else if (dst.isElement() && !S().sourceOf(dst).isNull()) dst = nextAvailable(dst.arrayPlug());
    }
    // Compared after index resolution, so "n.a" and "n.a[0]" can still meet here as the same plug.
    if (src == dst) fail("Cannot connect '" + plugLabel(src) + "' to itself.");
    // An existing source equal to src returns the success text without reconnecting; only scripts
    // get a warning. Another source fails unless -f is set, in which case the force flag is passed
    // to connect below.
    Plug existing = S().sourceOf(dst);
    if (!existing.isNull()) {
        if (existing == src) {
            // Saved files repeat the connections a new scene already has.
            if (createUnknownNodes()) return MelValue("Connected " + plugLabel(src) + " to " + plugLabel(dst) + ".");
            ctx.warning("'" + plugLabel(src) + "' is already connected to '" + plugLabel(dst) + "'.");
            return MelValue("Connected " + plugLabel(src) + " to " + plugLabel(dst) + ".");
        }
        if (!a.isSet("f"))
            fail("The attribute '" + plugLabel(dst) + "' is already connected to '" + plugLabel(existing) + "'.");
    }
    // Files lock nodes and attributes before their connections come, so
    // locks bind scripts, not the file being read.
    if (!createUnknownNodes()) {
        // Node and attribute locks are checked only outside file reading.
        if (S().isLocked(dst)) fail("The destination attribute '" + plugLabel(dst) + "' is locked.");
        if (dst.node->locked) fail("The destination node '" + nodeName(dst.node) + "' is locked.");
    }
    // These checks hold during file reading too.
    if (!dst.attr()->writable) fail("The destination attribute '" + plugLabel(dst) + "' is not writable.");
    if (!src.attr()->readable) fail("The source attribute '" + plugLabel(src) + "' is not readable.");
    std::string err;
    // A file connects attributes it locked before (driven, locked channels of rigs).
    const bool relock = createUnknownNodes() && S().isLocked(dst);
    // The unlock is undone right after connect, whether connect succeeds or not. The conversion
    // branch below never sees relock, because it runs only outside file reading.
    if (relock) S().setLocked(dst, false);
    // Angles meeting lengths or plain numbers pass through a conversion
    // node that keeps the value as shown in the UI units.
    UnitType srcUnit, dstUnit;
    // A conversion node is used only outside file reading, when both ends are scalars with
    // different units, one side is an angle, and neither is time.
    if (!createUnknownNodes() && scalarUnit(src, srcUnit) && scalarUnit(dst, dstUnit) && srcUnit != dstUnit &&
        (srcUnit == UnitType::kAngle || dstUnit == UnitType::kAngle) && srcUnit != UnitType::kTime &&
        dstUnit != UnitType::kTime) {
        Node* uc = S().createNode("unitConversion", "unitConversion#", nullptr, &err);
        if (!uc) fail(err);
        // The factor is the UI value of one internal source unit, read back in the destination's
        // internal units. The node's output is therefore its input times that factor.
        setNumber(uc->plug("conversionFactor"), fromUiUnits(dstUnit, toUiUnits(srcUnit, 1.0)));
        // If the first connect fails, the second is not tried. On either failure the new node is
        // deleted and err holds the failing call's message.
        if (!S().connect(src, uc->plug("input"), false, &err) || !S().connect(uc->plug("output"), dst, a.isSet("f"), &err)) {
            S().deleteNode(uc);
            fail(err.empty() ? "The attribute '" + plugLabel(src) + "' cannot be connected to '" + plugLabel(dst) + "'." : err);
        }
        // -l locks the destination only after the connection exists, so the lock cannot block the
        // connection itself.
        if (a.isSet("l") && a.flagBool("l")) S().setLocked(dst, true);
        return MelValue("Connected " + plugLabel(src) + " to " + plugLabel(dst) + ".");
    }
    // -f lets connect replace an existing source.
    const bool made = static_cast<bool>(S().connect(src, dst, a.isSet("f"), &err));
    if (relock) S().setLocked(dst, true);
    if (!made) {
        fail(err.empty() ? "The attribute '" + plugLabel(src) + "' cannot be connected to '" + plugLabel(dst) +
                               "': the data types are not compatible."
                         : err);
    }
    // Same -l handling as the conversion path, applied after any relock.
    if (a.isSet("l") && a.flagBool("l")) S().setLocked(dst, true);
    return MelValue("Connected " + plugLabel(src) + " to " + plugLabel(dst) + ".");
}

// Whether p is the input or output (attr) of a unitConversion node.
bool isConversion(const Plug& p, const char* attr) {
    // Matches nodes whose type is or derives from unitConversion, together with the attribute name
    // given.
    return p.node->type->isA("unitConversion") && p.attr()->name == attr;
}

// The unitConversion node connectAttr put between src and dst, if dst is
// fed through one.
Node* conversionBetween(const Plug& src, const Plug& dst) {
    // dst must be fed by a unitConversion node's output, and that node's input must be fed by
    // exactly src; otherwise the result is null.
    Plug via = S().sourceOf(dst);
    if (via.isNull() || !via.node->type->isA("unitConversion") || via.attr()->name != "output") return nullptr;
    return S().sourceOf(via.node->plug("input")) == src ? via.node : nullptr;
}

// With one word, removes every connection on that plug. With two words, removes the link from src
// to dst, including a conversion node inserted between them.
MelValue disconnectAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("na", "nextAvailable").objects(1, 2);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> w = objectWords(a);
    // connections() is called with both directions requested. Having no connections at all is an
    // error.
    if (w.size() == 1) {
        // One plug: every connection into and out of it.
        Plug pl = findPlug(w[0]);
        std::vector<Connection> cs = S().connections(pl, true, true, false);
        if (cs.empty()) fail("There are no connections to '" + plugLabel(pl) + "' to disconnect.");
        for (const Connection& c : cs) {
            std::string err;
            // Errors from single disconnects are ignored so the remaining connections are still
            // removed.
            S().disconnect(c.src, c.dst, &err);
            // A conversion node connectAttr put on the far end goes with the
            // connection, as in the two-plug form: fed from here, it is left
            // driving its destinations with nothing; feeding here, it goes
            // once it feeds nothing else.
            if (c.src.node == pl.node && isConversion(c.dst, "input")) {
                // A conversion fed from this plug is deleted even if it still drives other plugs.
                S().deleteNode(c.dst.node, &err);
            } else if (c.dst.node == pl.node && isConversion(c.src, "output") &&
                       S().connections(c.src, true, false).empty()) {
                S().deleteNode(c.src.node, &err);
            }
        }
        return MelValue();
    }
    Plug src = findPlug(w[0]);
    Plug dst = findPlug(w[1]);
    // For an array destination, picks the first element fed by src, directly or through a
    // conversion. If none matches, dst stays the whole array and the check below fails.
    if (dst.isArray()) {
        // The element fed by src.
        for (unsigned i : S().logicalIndices(dst))
            if (S().sourceOf(dst.element(i)) == src || conversionBetween(src, dst.element(i))) {
                dst = dst.element(i);
                break;
            }
    }
    // conversion is set only when dst is not fed by src directly.
    Node* conversion = S().sourceOf(dst) == src ? nullptr : conversionBetween(src, dst);
    if (S().sourceOf(dst) != src && !conversion)
        fail("There is no connection from '" + plugLabel(src) + "' to '" + plugLabel(dst) + "' to disconnect.");
    // The lock check is made only in the two-plug form.
    if (S().isLocked(dst)) fail("The destination attribute '" + plugLabel(dst) + "' is locked.");
    std::string err;
    // Disconnects whatever feeds dst now: src itself, or the conversion node's output.
    if (!S().disconnect(S().sourceOf(dst), dst, &err))
        fail(err.empty() ? "Cannot disconnect '" + plugLabel(dst) + "'." : err);
    // A conversion that still feeds other plugs stays connected to src. Otherwise its input is
    // unhooked and the node deleted.
    if (conversion && S().connections(conversion->plug("output"), true, false).empty()) {
        // The conversion node goes with the connection it served, as in the
        // host; one that still feeds something else stays, still fed.
        S().disconnect(src, conversion->plug("input"), &err);
        S().deleteNode(conversion, &err);
    }
    // The returned text begins with "Disconnect", not "Disconnected".
    return MelValue("Disconnect " + plugLabel(src) + " from " + plugLabel(dst) + ".");
}

// Attribute order key of a plug on its node: top attribute slot, then path.
long plugOrder(const Plug& p) {
    // The key is the top attribute's slot index. Plugs with an empty path get 0, and tops with a
    // negative index sort after all indexed ones.
    if (p.path.empty()) return 0;
    Attribute* top = p.path.front().attr;
    long base = top->index >= 0 ? top->index : 1000000;
    return base;
}

// Gathers connection hits from plug words, node words or the selection, filters them by type, and
// returns plug labels or node names.
MelValue listConnectionsCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("s", "source", {ArgType::Bool})
                                   .flag("d", "destination", {ArgType::Bool})
                                   .flag("p", "plugs", {ArgType::Bool})
                                   .flag("c", "connections", {ArgType::Bool})
                                   .flag("t", "type", {ArgType::String})
                                   .flag("et", "exactType", {ArgType::Bool})
                                   .flag("sh", "shapes", {ArgType::Bool})
                                   .flag("scn", "skipConversionNodes", {ArgType::Bool});
    ParsedArgs a = p.parse(ctx);
    // When neither -s nor -d is given, both directions are listed.
    bool wantSrc = a.isSet("s") ? a.flagBool("s") : true;
    bool wantDst = a.isSet("d") ? a.flagBool("d") : true;
    bool plugs = a.isSet("p") && a.flagBool("p");
    bool pairs = a.isSet("c") && a.flagBool("c");
    bool shapes = a.isSet("sh") && a.flagBool("sh");
    bool exact = a.isSet("et") && a.flagBool("et");
    std::string type = a.flagStringOr("t", "");
    std::vector<std::string> words = objectWords(a);
    // local is the plug on the queried node and other is the plug at the far end of the
    // connection.
    struct Hit {
        Plug local, other;
        long order;
        int side;  // 0: other is a source, 1: a destination
        std::size_t seq;
    };
    std::vector<Hit> hits;
    std::size_t seq = 0;
    // When the node is the destination and sources are wanted, the source becomes other. A
    // connection with the node at both ends can add two hits.
    auto collect = [&](const std::vector<Connection>& cs, Node* node) {
        for (const Connection& c : cs) {
            if (wantSrc && c.dst.node == node) hits.push_back({c.dst, c.src, plugOrder(c.dst), 0, seq++});
            if (wantDst && c.src.node == node) hits.push_back({c.src, c.dst, plugOrder(c.src), 1, seq++});
        }
    };
    std::vector<Node*> nodes;
    // Without words, the selection is used. Plug words do not add to nodes, so the selection is
    // not used when only plug words are given.
    if (words.empty()) nodes = selectedNodes();
    for (const std::string& w : words) {
        std::size_t dot = w.find('.');
        // Hits from plug words keep the order connections() returns them in and are not sorted.
        if (dot != std::string::npos) {
            for (const Plug& pl : plugsFor(w)) {
                std::vector<Connection> cs = S().connections(pl, wantDst, wantSrc, true);
                collect(cs, pl.node);
            }
            continue;
        }
        // nodesMatching expands wildcards and fails when a word matches nothing.
        for (Node* n : nodesMatching(w)) nodes.push_back(n);
    }
    // Builds connections from the node's own inputs and outputs. Only this node's hits are sorted,
    // stably, by top attribute slot, so ties keep their collection order.
    for (Node* n : nodes) {
        std::vector<Connection> cs;
        for (const auto& in : n->inputs) cs.push_back({in.second, Plug{n, in.first}});
        for (const auto& out : n->outputs) cs.push_back({Plug{n, out.first}, out.second});
        std::size_t before = hits.size();
        collect(cs, n);
        std::stable_sort(hits.begin() + static_cast<long>(before), hits.end(),
                         [](const Hit& x, const Hit& y) { return x.order < y.order; });
    }
    std::vector<std::string> out;
    for (const Hit& h : hits) {
        Node* other = h.other.node;
        // Hits whose far end is null or deleted are dropped before output.
        if (!other || other->deleted) continue;
        if (!type.empty()) {
            // Without -et, a node passes if its type derives from the given type or has that exact
            // name.
            bool ok = exact ? other->typeName() == type : (other->type->isA(type) || other->typeName() == type);
            if (!ok) continue;
        }
        // With -c, each hit adds the local plug first, so the list alternates between local and
        // far-end entries.
        if (pairs) out.push_back(plugLabel(h.local));
        if (plugs) out.push_back(plugLabel(h.other));
        else {
            Node* shown = other;
            // Unless -sh is set, a shape is reported as its parent transform, except when the
            // parent is the world.
            if (!shapes && isShape(other) && other->parent && !other->parent->isWorld()) shown = other->parent;
            out.push_back(nodeName(shown));
        }
    }
    return MelValue(out);
}

// Only a direct link counts: sourceOf(dst) must equal src. A link through a conversion node gives
// 0.
MelValue isConnectedCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("ii", "ignoreUnitConversion").objects(2, 2);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> w = objectWords(a);
    Plug src = findPlug(w.at(0)), dst = findPlug(w.at(1));
    return MelValue(S().sourceOf(dst) == src ? 1 : 0);
}

// Flags are tested in a fixed order and the first one set decides the result, so combining flags
// returns only that one answer.
MelValue connectionInfoCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("sfd", "sourceFromDestination")
                                   .flag("dfs", "destinationFromSource")
                                   .flag("id", "isDestination")
                                   .flag("is", "isSource")
                                   .flag("ied", "isExactDestination")
                                   .flag("ies", "isExactSource")
                                   .flag("gla", "getLockedAncestor")
                                   .objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    Plug pl = findPlug(objectWords(a).at(0));
    if (a.isSet("sfd")) {
        // An unfed plug returns an empty string, not an error.
        Plug s = S().sourceOf(pl);
        return MelValue(s.isNull() ? std::string() : plugLabel(s));
    }
    if (a.isSet("dfs")) {
        std::vector<std::string> out;
        for (const Plug& d : S().destinationsOf(pl)) out.push_back(plugLabel(d));
        return MelValue(out);
    }
    // -ied and -ies look only at this plug's own source and destinations. -id and -is ask the
    // scene's connections() query.
    if (a.isSet("ied")) return MelValue(S().sourceOf(pl).isNull() ? 0 : 1);
    if (a.isSet("ies")) return MelValue(S().destinationsOf(pl).empty() ? 0 : 1);
    if (a.isSet("id")) return MelValue(S().connections(pl, false, true, true).empty() ? 0 : 1);
    if (a.isSet("is")) return MelValue(S().connections(pl, true, false, true).empty() ? 0 : 1);
    if (a.isSet("gla")) {
        // Walks up from the plug through its array plug or parent plug, and returns the first
        // locked one. Returns an empty string when none is locked.
        for (Plug q = pl; !q.isNull(); q = q.isElement() ? q.arrayPlug() : q.parentPlug())
            if (S().isLocked(q)) return MelValue(plugLabel(q));
        return MelValue(std::string());
    }
    // Reached only when no query flag is set.
    fail("connectionInfo: nothing to query.");
}

// Words of a statement as strings (numbers in MEL's formatting).
std::vector<std::string> wordStrings(CommandContext& ctx) {
    // Array arguments are spread into separate words. Every value is converted with asString().
    std::vector<std::string> out;
    for (const MelValue& v : ctx.args()) {
        if (v.isArray())
            for (std::size_t i = 0; i < v.size(); ++i) out.push_back(v.element(i).asString());
        else
            out.push_back(v.asString());
    }
    return out;
}

// relationship "link" ":lightLinker1" ":initialShadingGroup.message" ...:
// light and shadow links the host keeps outside the connections. The nodes
// named must exist; the statement is kept for saving.
MelValue relationshipCmd(CommandContext& ctx) {
    // Words are taken raw, without an ArgParser. At least a relationship type and one more word
    // are needed.
    std::vector<std::string> w = wordStrings(ctx);
    if (w.size() < 2) fail("relationship: a relationship type and a node are required.");
    // Word 0 is the type. Later words starting with "-" are treated as flags; every other word
    // must name an existing node before its first dot.
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (!w[i].empty() && w[i][0] == '-') continue;
        std::string node = w[i].substr(0, w[i].find('.'));
        if (!tryFindNode(node)) fail("No object matches name: " + w[i]);
    }
    // The whole statement, type included, is stored for saving.
    records::relationships().push_back(std::move(w));
    return MelValue();
}

// dataStructure -fmt "raw" -as "name=x:int32=y": structure declarations of
// metadata, kept for saving.
MelValue dataStructureCmd(CommandContext& ctx) {
    // The statement is stored as four words, with "raw" when -fmt is absent.
    static const ArgParser p = ArgParser("dataStructure")
                                   .flag("fmt", "format", {ArgType::String})
                                   .flag("as", "asString", {ArgType::String})
                                   .flag("n", "name", {ArgType::String})
                                   .objects(0, 0);
    ParsedArgs a = p.parse(ctx);
    if (!a.isSet("as")) fail("dataStructure: -asString is required.");
    std::vector<std::string> w = {"-fmt", a.flagStringOr("fmt", "raw"), "-as", a.flagString("as")};
    auto& all = records::dataStructures();
    // Exact duplicates are stored only once.
    if (std::find(all.begin(), all.end(), w) == all.end()) all.push_back(std::move(w));
    return MelValue();
}

// lockNode [-l on|off] [-lu on|off] [nodes]: locked nodes cannot be
// renamed or deleted. Query with -q -l.
MelValue lockNodeCmd(CommandContext& ctx) {
    // Without words, the selection is used. findNode fails on any name that matches nothing.
    static const ArgParser p = ArgParser("lockNode")
                                   .queryFlag("q", "query")
                                   .flag("l", "lock", {ArgType::Bool})
                                   .flag("lu", "lockUnpublished", {ArgType::Bool})
                                   .flag("ln", "lockName", {ArgType::Bool})
                                   .flag("ic", "ignoreComponents")
                                   .objects(0);
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> nodes;
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) nodes = selectedNodes();
    for (const std::string& w : words) nodes.push_back(findNode(w));
    if (nodes.empty()) fail("lockNode: no object was specified.");
    // The query returns 1 or 0 for each node, in the order given.
    if (a.isQuery()) {
        std::vector<int> out;
        for (Node* n : nodes) out.push_back(n->locked ? 1 : 0);
        return MelValue(out);
    }
    // Without -l, the nodes are locked.
    bool on = a.isSet("l") ? a.flagBool("l") : true;
    for (Node* n : nodes) n->locked = on;
    return MelValue();
}

}  // namespace

}  // namespace host::scene::cmds

namespace host::scene::records {
namespace {
// Statements are keyed by node address. The weak pointer tells a live node apart from a new node
// created at the same address.
struct Kept {
    std::weak_ptr<Object> node;
    std::vector<std::string> statements;
};
// A function-local static, so it is built on first use and is shared by every caller.
std::map<const Node*, Kept>& kept() {
    static std::map<const Node*, Kept> m;
    return m;
}
}  // namespace

void keepNodeStatement(Node* n, std::string statement) {
    // Creates the entry on first use. If the stored owner differs from the node's live owner, the
    // old statements are dropped before the new one is appended.
    Kept& k = kept()[n];
    NodePtr live = scene().ptr(n);
    if (k.node.lock() != live) k = Kept{live, {}};  // a new node at a reused address
    k.statements.push_back(std::move(statement));
}

// Returns a copy, and only while the stored owner is this very node and still alive; otherwise it
// returns an empty list.
std::vector<std::string> nodeStatements(const Node* n) {
    auto it = kept().find(n);
    if (it == kept().end()) return {};
    auto live = it->second.node.lock();
    if (!live || live.get() != n || !live->alive()) return {};
    return it->second.statements;
}

// Statements gathered during reading, kept until clearAll.
std::vector<std::vector<std::string>>& relationships() {
    static std::vector<std::vector<std::string>> v;
    return v;
}
std::vector<std::vector<std::string>>& dataStructures() {
    static std::vector<std::vector<std::string>> v;
    return v;
}
std::vector<std::vector<std::string>>& keptConnections() {
    static std::vector<std::vector<std::string>> v;
    return v;
}

namespace {
// Same address-plus-weak-pointer scheme as kept(), recording only membership.
std::map<const Node*, std::weak_ptr<Object>>& implicitDefaults() {
    static std::map<const Node*, std::weak_ptr<Object>> m;
    return m;
}
}  // namespace

void markImplicitDefault(Node* n) { implicitDefaults()[n] = scene().ptr(n); }

// False for unmarked nodes and for nodes whose stored owner no longer matches or is dead.
bool isImplicitDefault(const Node* n) {
    auto it = implicitDefaults().find(n);
    if (it == implicitDefaults().end()) return false;
    auto live = it->second.lock();
    return live && live.get() == n && live->alive();
}

namespace {
// File flags per attribute, with a weak pointer to guard against address reuse.
struct KeptFlags {
    std::weak_ptr<Object> attr;
    AttrFileFlags flags;
};
std::map<const Attribute*, KeptFlags>& fileFlags() {
    static std::map<const Attribute*, KeptFlags> m;
    return m;
}
}  // namespace

// A later call for the same attribute replaces its flags.
void setAttrFileFlags(const AttrPtr& a, AttrFileFlags flags) { fileFlags()[a.get()] = KeptFlags{a, std::move(flags)}; }

// The returned pointer points into the map and stays valid until the entry is replaced or cleared.
const AttrFileFlags* attrFileFlags(const Attribute* a) {
    auto it = fileFlags().find(a);
    if (it == fileFlags().end()) return nullptr;
    auto live = it->second.attr.lock();
    return live && live.get() == a ? &it->second.flags : nullptr;  // not a new attribute at a reused address
}

// A writable flag that connectAttr reads. It is false until set, and clearAll resets it.
bool& unloadedReferences() {
    static bool on = false;
    return on;
}

// An optional callback, unset by default.
std::function<DagNameKind(std::string_view)>& dagNameQuery() {
    static std::function<DagNameKind(std::string_view)> q;
    return q;
}

// Without a callback, every name is classed as None.
DagNameKind dagNameKind(std::string_view name) {
    const auto& q = dagNameQuery();
    return q ? q(name) : DagNameKind::None;
}

namespace {
// A linear search keeps entries in first-seen order. A new entry records the line passed in as its
// first line.
UnknownSummary::Kind& kindOf(std::vector<std::pair<std::string, UnknownSummary::Kind>>& kinds, const std::string& key,
                             int line) {
    for (auto& k : kinds)
        if (k.first == key) return k.second;
    kinds.emplace_back(key, UnknownSummary::Kind());
    kinds.back().second.firstLine = line;
    return kinds.back().second;
}
}  // namespace

// Counts the nodes of each unknown type.
void UnknownSummary::noteNodeType(const std::string& type) { ++kindOf(nodeTypes, type, line).count; }

// Attribute names are grouped by node type. The seen set drops repeats, while names keeps
// first-seen order.
void UnknownSummary::noteAttribute(const std::string& nodeType, const std::string& attr) {
    Kind& k = kindOf(attributes, nodeType, line);
    if (k.seen.insert(attr).second) k.names.push_back(attr);
}

// Node type lines come before attribute lines, each paired with the line where it was first seen.
std::vector<std::pair<int, std::string>> UnknownSummary::lines() const {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& t : nodeTypes)
        out.emplace_back(t.second.firstLine, "Unrecognized node type '" + t.first + "' (" +
                                                 std::to_string(t.second.count) +
                                                 (t.second.count == 1 ? " node" : " nodes") +
                                                 "); preserving node information during this session.");
    // At most eight names are listed. Example: ten names print the first eight, then ", ...",
    // while the count still says 10.
    constexpr std::size_t kNamesShown = 8;
    for (const auto& a : attributes) {
        const auto& names = a.second.names;
        std::string list;
        for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) list += (i ? ", " : "") + names[i];
        if (names.size() > kNamesShown) list += ", ...";
        out.emplace_back(a.second.firstLine,
                         std::to_string(names.size()) + (names.size() == 1 ? " unknown attribute" : " unknown attributes") +
                             (a.first.empty() ? std::string(" on default nodes this host does not have")
                                                   : " on nodes of type '" + a.first + "'") +
                             " (" + list + "); their values are kept as they are.");
    }
    return out;
}

// A pointer slot, null until a caller stores a summary in it.
UnknownSummary*& unknownSummary() {
    static UnknownSummary* current = nullptr;
    return current;
}

std::vector<std::string>& keptStatements() {
    static std::vector<std::string> v;
    return v;
}

std::vector<std::string>& referenceDepthStatements() {
    static std::vector<std::string> v;
    return v;
}

// Resets every store in this namespace except the summary pointer and the name query.
void clearAll() {
    unloadedReferences() = false;
    implicitDefaults().clear();
    kept().clear();
    fileFlags().clear();
    relationships().clear();
    dataStructures().clear();
    keptConnections().clear();
    keptStatements().clear();
    referenceDepthStatements().clear();
}
}  // namespace host::scene::records

namespace host::scene::cmds {

// Binds each command name to its handler in the interpreter passed in.
void registerConnectionCommands(host::mel::Interpreter& in) {
    in.registerCommand("relationship", relationshipCmd);
    in.registerCommand("dataStructure", dataStructureCmd);
    in.registerCommand("lockNode", lockNodeCmd);
    in.registerCommand("connectAttr", connectAttrCmd);
    in.registerCommand("disconnectAttr", disconnectAttrCmd);
    in.registerCommand("listConnections", listConnectionsCmd);
    in.registerCommand("isConnected", isConnectedCmd);
    in.registerCommand("connectionInfo", connectionInfoCmd);
}

}  // namespace host::scene::cmds
