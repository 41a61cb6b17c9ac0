// attributeQuery.
#include "scene/commands/attr_commands.h"

#include <cctype>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

}  // namespace

// Resolves one attribute by name on either a node (-n) or a node type (-typ), then answers only
// the first query flag set, in the fixed order below. With both -k and -r, the result is keyable
// alone. If no query flag is set, the command fails.
MelValue attributeQueryCmd(CommandContext& ctx) {
    // Built once and reused for every call; the one object word is the attribute name.
    static const ArgParser p = ArgParser()
                                   .flag("n", "node", {ArgType::String})
                                   .flag("typ", "type", {ArgType::String})
                                   .flag("ex", "exists")
                                   .flag("at", "attributeType")
                                   .flag("k", "keyable")
                                   .flag("r", "readable")
                                   .flag("w", "writable")
                                   .flag("s", "storable")
                                   .flag("c", "connectable")
                                   .flag("h", "hidden")
                                   .flag("m", "multi")
                                   .flag("ci", "cachedInternally")
                                   .flag("ch", "channelBox")
                                   .flag("lc", "listChildren")
                                   .flag("lp", "listParent")
                                   .flag("ls", "listSiblings")
                                   .flag("le", "listEnum")
                                   .flag("ld", "listDefault")
                                   .flag("min", "minimum")
                                   .flag("max", "maximum")
                                   .flag("mn", "minExists")
                                   .flag("mx", "maxExists")
                                   .flag("smn", "softMin")
                                   .flag("smx", "softMax")
                                   .flag("sme", "softMinExists")
                                   .flag("sxe", "softMaxExists")
                                   .flag("sn", "shortName")
                                   .flag("ln", "longName")
                                   .flag("nn", "niceName")
                                   .flag("nc", "numberOfChildren")
                                   .flag("uac", "usedAsColor")
                                   .flag("ia", "indexMatters")
                                   .flag("e", "enum")
                                   .objects(1, 1);
    ParsedArgs a = p.parse(ctx);
    std::string name = objectWords(a).at(0);
    Attribute* at = nullptr;
    std::string owner;
    // -n wins when both -n and -typ are given.
    if (a.isSet("n")) {
        // findNode fails on an unknown name instead of returning null.
        Node* n = findNode(a.flagString("n"));
        owner = nodeName(n);
        at = n->attribute(name);
    } else if (a.isSet("typ")) {
        // findType may return null, so an unknown type is rejected explicitly.
        NodeType* t = S().findType(a.flagString("typ"));
        if (!t) fail("Unknown object type: " + a.flagString("typ"));
        owner = t->name;
        at = t->attribute(name);
    } else {
        fail("attributeQuery needs -node or -type.");
    }
    // -ex is answered before the missing-attribute check, so a missing attribute yields 0 rather
    // than an error.
    if (a.isSet("ex")) return MelValue(at ? 1 : 0);
    if (!at) fail("No attribute named '" + name + "' on '" + owner + "'.");
    // Booleans are returned as MEL ints 0 and 1.
    auto flag = [&](bool v) { return MelValue(v ? 1 : 0); };
    // For non-unit attributes, unitOf gives kInvalid and ui returns values unchanged.
    UnitType u = unitOf(at);
    auto ui = [&](double v) { return toUiUnits(u, v); };
    if (a.isSet("at")) {
        // Typed attributes report "typed" rather than their type string.
        if (at->kind == AttrKind::Typed) return MelValue(std::string("typed"));
        return MelValue(at->typeString());
    }
    if (a.isSet("k")) return flag(at->keyable);
    if (a.isSet("r")) return flag(at->readable);
    if (a.isSet("w")) return flag(at->writable);
    if (a.isSet("s")) return flag(at->storable);
    if (a.isSet("c")) return flag(at->connectable);
    if (a.isSet("h")) return flag(at->hidden);
    // -m reports the attribute's array flag.
    if (a.isSet("m")) return flag(at->array);
    if (a.isSet("ci")) return flag(at->cached);
    if (a.isSet("ch")) return flag(at->channelBox);
    if (a.isSet("ia")) return flag(at->indexMatters);
    if (a.isSet("uac")) return flag(usedAsColor(at));
    if (a.isSet("e")) return flag(at->kind == AttrKind::Enum);
    if (a.isSet("sn")) return MelValue(at->shortName);
    if (a.isSet("ln")) return MelValue(at->name);
    // "translateX" gives "Translate X": index 0 is upper-cased, and each later capital gets a
    // space before it. A run of capitals is split letter by letter, so "rotateXYZ" becomes "Rotate
    // X Y Z".
    if (a.isSet("nn")) {
        // The host's nice name: words split at capitals, first letter upper-case.
        std::string s;
        for (std::size_t i = 0; i < at->name.size(); ++i) {
            char c = at->name[i];
            if (i == 0) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            else if (std::isupper(static_cast<unsigned char>(c))) s += std::string(" ") + c;
            else s += c;
        }
        return MelValue(s);
    }
    // Leaf attributes report 0.
    if (a.isSet("nc")) return MelValue(static_cast<int>(at->children.size()));
    if (a.isSet("lc")) {
        std::vector<std::string> out;
        for (const AttrPtr& c : at->children) out.push_back(c->name);
        return MelValue(out);
    }
    // Top-level attributes give an empty array, and others give a one-element array.
    if (a.isSet("lp")) {
        if (!at->parent) return MelValue(std::vector<std::string>{});
        return MelValue(std::vector<std::string>{at->parent->name});
    }
    // The attribute itself is excluded by pointer comparison; a top-level attribute gives an empty
    // list.
    if (a.isSet("ls")) {
        std::vector<std::string> out;
        if (at->parent)
            for (const AttrPtr& c : at->parent->children)
                if (c.get() != at) out.push_back(c->name);
        return MelValue(out);
    }
    // The enum text comes back as a single string, and non-enum attributes give an empty array.
    if (a.isSet("le")) {
        if (at->kind != AttrKind::Enum) return MelValue(std::vector<std::string>{});
        return MelValue(std::vector<std::string>{enumText(*at)});
    }
    // Range queries: per child for numeric compounds.
    std::vector<Attribute*> leaves;
    if (at->isCompound())
        for (const AttrPtr& c : at->children) leaves.push_back(c.get());
    else
        leaves.push_back(at);
    // Each leaf is converted with its own unit, since children of a compound need not share one.
    auto each = [&](auto get) {
        std::vector<double> out;
        for (Attribute* l : leaves) out.push_back(toUiUnits(unitOf(l), get(l)));
        return MelValue(out);
    };
    if (a.isSet("ld")) return each([](Attribute* l) { return l->defaultNumber; });
    // For compounds, only the first child's flag is consulted, not every child's.
    if (a.isSet("mn")) return flag(at->hasMin || (at->isCompound() && !at->children.empty() && at->children[0]->hasMin));
    if (a.isSet("mx")) return flag(at->hasMax || (at->isCompound() && !at->children.empty() && at->children[0]->hasMax));
    // Soft limits are read from the queried attribute alone, never from its children.
    if (a.isSet("sme")) return flag(at->hasSoftMin);
    if (a.isSet("sxe")) return flag(at->hasSoftMax);
    // Fails if any leaf lacks a minimum, but the message names the queried attribute rather than
    // the leaf.
    if (a.isSet("min")) {
        for (Attribute* l : leaves)
            if (!l->hasMin) fail("Attribute '" + owner + "." + at->name + "' has no minimum value.");
        return each([](Attribute* l) { return l->minValue; });
    }
    if (a.isSet("max")) {
        for (Attribute* l : leaves)
            if (!l->hasMax) fail("Attribute '" + owner + "." + at->name + "' has no maximum value.");
        return each([](Attribute* l) { return l->maxValue; });
    }
    if (a.isSet("smn")) {
        if (!at->hasSoftMin) fail("Attribute '" + owner + "." + at->name + "' has no soft minimum value.");
        // Returned as a one-element array in the attribute's own UI unit.
        return MelValue(std::vector<double>{ui(at->softMinValue)});
    }
    if (a.isSet("smx")) {
        if (!at->hasSoftMax) fail("Attribute '" + owner + "." + at->name + "' has no soft maximum value.");
        return MelValue(std::vector<double>{ui(at->softMaxValue)});
    }
    // Reached when only -n or -typ was given.
    fail("attributeQuery: nothing to query.");
}

}  // namespace host::scene::cmds
