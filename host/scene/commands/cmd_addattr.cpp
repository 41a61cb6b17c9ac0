// addAttr and deleteAttr: dynamic attributes.
#include "scene/commands/attr_commands.h"
#include "scene/commands/file_records.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace host::scene::cmds {

namespace {

Scene& S() { return scene(); }

// A compound declared by addAttr whose children are still arriving through later addAttr -p calls.
// The weak node pointer lets entries for deleted nodes lapse.
struct Pending {
    std::weak_ptr<Object> node;
    AttrPtr attr;          // the compound being built (children so far)
    NumericType numeric = NumericType::kInvalid;  // numeric compounds
    // Child count taken from -nc, or from the dimension of a numeric compound; the compound is
    // finished when its child count reaches this value.
    std::size_t expected = 0;
    std::string parentName;  // pending parent, when this is itself a child
};
// Process-wide, so a compound can be built across many separate addAttr calls.
std::vector<Pending>& pendingList() {
    static std::vector<Pending> v;
    return v;
}

// Expired entries are purged first, then the match is on the node and either name of the compound.
// The returned pointer is valid only until pendingList changes.
Pending* findPending(Node* n, const std::string& name) {
    auto& v = pendingList();
    v.erase(std::remove_if(v.begin(), v.end(), [](const Pending& p) { return p.node.expired(); }), v.end());
    for (Pending& p : v)
        if (p.node.lock().get() == n && (p.attr->name == name || p.attr->shortName == name)) return &p;
    return nullptr;
}

// Searches each pending compound of the node and, recursively, the children added to it so far, so
// a name cannot be reused before the compound is attached.
bool nameInPending(Node* n, const std::string& name) {
    std::function<bool(const Attribute&)> has = [&](const Attribute& a) {
        if (a.name == name || a.shortName == name) return true;
        for (const AttrPtr& c : a.children)
            if (has(*c)) return true;
        return false;
    };
    for (Pending& p : pendingList())
        if (p.node.lock().get() == n && has(*p.attr)) return true;
    return false;
}

// Needs a non-empty name of letters, digits and '_' that does not start with a digit: "x_2"
// passes, "2x" and "a-b" fail.
bool validAttrName(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

struct NumericSpec {
    NumericType t;
    int dims;
};
// "int" is an alias for long. Any entry with dims above 1, e.g. "float3" → k3Float with 3, becomes
// a pending compound that expects that many children.
bool numericSpec(const std::string& at, NumericSpec& out) {
    static const std::map<std::string, NumericSpec> m = {
        {"bool", {NumericType::kBoolean, 1}}, {"byte", {NumericType::kByte, 1}},
        {"char", {NumericType::kChar, 1}},    {"short", {NumericType::kShort, 1}},
        {"long", {NumericType::kLong, 1}},    {"int", {NumericType::kLong, 1}},
        {"int64", {NumericType::kInt64, 1}},  {"float", {NumericType::kFloat, 1}},
        {"double", {NumericType::kDouble, 1}}, {"short2", {NumericType::k2Short, 2}},
        {"short3", {NumericType::k3Short, 3}}, {"long2", {NumericType::k2Long, 2}},
        {"long3", {NumericType::k3Long, 3}},  {"float2", {NumericType::k2Float, 2}},
        {"float3", {NumericType::k3Float, 3}}, {"double2", {NumericType::k2Double, 2}},
        {"double3", {NumericType::k3Double, 3}}, {"double4", {NumericType::k4Double, 4}},
    };
    auto it = m.find(at);
    if (it == m.end()) return false;
    out = it->second;
    return true;
}

// "a:b=3:c" -> a 0, b 3, c 4
std::vector<std::pair<std::string, int>> parseEnumNames(const std::string& text) {
    std::vector<std::pair<std::string, int>> out;
    int next = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            std::string name = item.substr(0, eq);
            if (eq != std::string::npos) {
                std::string num = item.substr(eq + 1);
                char* e = nullptr;
                long v = std::strtol(num.c_str(), &e, 10);
                if (num.empty() || *e) fail("Invalid enum value '" + item + "'.");
                next = static_cast<int>(v);
            }
            out.push_back({name, next++});
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

// Inverse of parseEnumNames: "=n" is written only where a value breaks the running count. Fields a
// 0, b 3, c 4 give "a:b=3:c", and a lone field a 1 gives "a=1".
std::string enumText(const Attribute& a) {
    std::string s;
    int expect = 0;
    for (const auto& f : a.fields) {
        if (!s.empty()) s += ":";
        s += f.first;
        if (f.second != expect) s += "=" + std::to_string(f.second);
        expect = f.second + 1;
    }
    return s;
}

namespace {

// Used at creation and by addAttr -e; only flags that are present change anything. -m takes no
// value and can only turn array on.
void applyCommonFlags(Attribute& at, const ParsedArgs& a) {
    if (a.isSet("k")) at.keyable = a.flagBool("k");
    if (a.isSet("m")) at.array = true;
    if (a.isSet("im")) at.indexMatters = a.flagBool("im");
    if (a.isSet("h")) at.hidden = a.flagBool("h");
    if (a.isSet("r")) at.readable = a.flagBool("r");
    if (a.isSet("w")) at.writable = a.flagBool("w");
    if (a.isSet("s")) at.storable = a.flagBool("s");
    if (a.isSet("ci")) at.cached = a.flagBool("ci");
    if (a.isSet("uaf")) {}
    UnitType u = unitOf(&at);
    auto conv = [&](double v) { return fromUiUnits(u, v); };
    // Limits are given in UI units and converted to internal units using the attribute's unit
    // type.
    if (a.isSet("min")) {
        at.hasMin = true;
        at.minValue = conv(a.flagFloat("min"));
    }
    if (a.isSet("max")) {
        at.hasMax = true;
        at.maxValue = conv(a.flagFloat("max"));
    }
    if (a.isSet("smn")) {
        at.hasSoftMin = true;
        at.softMinValue = conv(a.flagFloat("smn"));
    }
    if (a.isSet("smx")) {
        at.hasSoftMax = true;
        at.softMaxValue = conv(a.flagFloat("smx"));
    }
    // These run after -min/-max, so "-min 0 -hnv false" keeps the value but switches the limit
    // off.
    if (a.isSet("hnv")) at.hasMin = a.flagBool("hnv");
    if (a.isSet("hxv")) at.hasMax = a.flagBool("hxv");
    if (a.isSet("hsn")) at.hasSoftMin = a.flagBool("hsn");
    if (a.isSet("hsx")) at.hasSoftMax = a.flagBool("hsx");
    // A default holds what a value set later would: 300 on a byte is 255.
    if (a.isSet("dv")) at.defaultNumber = conformToType(&at, conv(a.flagFloat("dv")));
}

void attach(Node* n, const AttrPtr& at);

// A finished compound joins its pending parent, or the node.
void finishCompound(Node* n, Pending done) {
    // done is a copy, so it survives erasing its own entry here.
    auto& v = pendingList();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Pending& p) { return p.attr == done.attr; }), v.end());
    AttrPtr built;
    // The final attribute is built from the children gathered so far, as a numeric compound or a
    // plain compound.
    if (done.numeric != NumericType::kInvalid) {
        built = makeNumericCompound(done.attr->name, done.attr->shortName, done.numeric, done.attr->children);
    } else {
        built = makeCompound(done.attr->name, done.attr->shortName, done.attr->children);
    }
    // Keep the flags given when the compound was declared.
    std::vector<AttrPtr> kids = built->children;
    NumericType nt = built->numeric;
    AttrKind kind = built->kind;
    *built = *done.attr;
    built->children = kids;
    built->kind = kind;
    built->numeric = nt;
    adoptChildren(*built);
    // The colour mark is read and set through functions rather than fields, so it is carried over
    // by name of the attribute explicitly.
    if (usedAsColor(done.attr.get())) setUsedAsColor(built.get());
    if (!done.parentName.empty()) {
        // A nested compound joins its parent by name. If the parent's node is gone, its entry was
        // purged and the command fails.
        Pending* parent = findPending(n, done.parentName);
        if (!parent) fail("Parent attribute '" + done.parentName + "' is no longer being built.");
        parent->attr->children.push_back(built);
        // Completing a parent's last child finishes the parent too, so completion can ripple up
        // several levels in one call.
        if (parent->attr->children.size() == parent->expected) finishCompound(n, *parent);
        return;
    }
    attach(n, built);
}

void attach(Node* n, const AttrPtr& at) {
    // Marked dynamic so that addAttr -e and deleteAttr will accept it later.
    at->dynamic = true;
    if (!n->addAttribute(at))
        fail("Cannot add the attribute '" + at->name + "' to node '" + nodeName(n) + "'.");
    S().touch();
}

}  // namespace

MelValue addAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("ln", "longName", {ArgType::String})
                                   .flag("sn", "shortName", {ArgType::String})
                                   .flag("nn", "niceName", {ArgType::String})
                                   .flag("at", "attributeType", {ArgType::String})
                                   .flag("dt", "dataType", {ArgType::String}, true)
                                   .flag("dv", "defaultValue", {ArgType::Float})
                                   .flag("min", "minValue", {ArgType::Float})
                                   .flag("max", "maxValue", {ArgType::Float})
                                   .flag("smn", "softMinValue", {ArgType::Float})
                                   .flag("smx", "softMaxValue", {ArgType::Float})
                                   .flag("hnv", "hasMinValue", {ArgType::Bool})
                                   .flag("hxv", "hasMaxValue", {ArgType::Bool})
                                   .flag("hsn", "hasSoftMinValue", {ArgType::Bool})
                                   .flag("hsx", "hasSoftMaxValue", {ArgType::Bool})
                                   .flag("k", "keyable", {ArgType::Bool})
                                   .flag("m", "multi")
                                   .flag("im", "indexMatters", {ArgType::Bool})
                                   .flag("h", "hidden", {ArgType::Bool})
                                   .flag("uac", "usedAsColor")
                                   .flag("uaf", "usedAsFilename")
                                   .flag("r", "readable", {ArgType::Bool})
                                   .flag("w", "writable", {ArgType::Bool})
                                   .flag("s", "storable", {ArgType::Bool})
                                   .flag("ci", "cachedInternally", {ArgType::Bool})
                                   .flag("is", "internalSet", {ArgType::Bool})
                                   .flag("bt", "binaryTag", {ArgType::String})
                                   .flag("en", "enumName", {ArgType::String})
                                   .flag("p", "parent", {ArgType::String})
                                   .flag("nc", "numberOfChildren", {ArgType::Int})
                                   .flag("ct", "category", {ArgType::String}, true)
                                   .flag("e", "edit");
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    // Edit mode takes "node.attr" words and changes only dynamic attributes. -en replaces the
    // fields of an enum, and -nn is accepted but changes nothing.
    if (a.isSet("e")) {
        std::vector<Plug> plugs;
        for (const std::string& w : words)
            for (const Plug& pl : plugsFor(w)) plugs.push_back(pl);
        if (plugs.empty()) fail("Not enough objects or values.");
        for (const Plug& pl : plugs) {
            Attribute* at = pl.attr();
            if (!at->dynamic) fail("'" + plugLabel(pl) + "' is not a dynamic attribute; only dynamic attributes can be edited.");
            applyCommonFlags(*at, a);
            if (a.isSet("en")) {
                if (at->kind != AttrKind::Enum) fail("'" + plugLabel(pl) + "' is not an enum attribute.");
                at->fields = parseEnumNames(a.flagString("en"));
            }
            if (a.isSet("nn")) {}
        }
        S().touch();
        return MelValue();
    }
    std::vector<Node*> nodes;
    // Without object words, the selected nodes are used.
    if (words.empty()) nodes = selectedNodes();
    else
        for (const std::string& w : words) nodes.push_back(findNode(w));
    if (nodes.empty()) fail("No object was specified to add the attribute to.");
    std::string ln = a.flagStringOr("ln", ""), sn = a.flagStringOr("sn", "");
    if (ln.empty() && sn.empty()) fail("A long name (-ln) or short name (-sn) is required.");
    // A missing name copies the other one: -ln width alone gives a short name of "width".
    if (ln.empty()) ln = sn;
    if (sn.empty()) sn = ln;
    if (!validAttrName(ln)) fail("Invalid attribute name '" + ln + "'.");
    if (!validAttrName(sn)) fail("Invalid attribute name '" + sn + "'.");
    if (a.isSet("at") && a.isSet("dt")) fail("Cannot specify both -attributeType and -dataType.");
    std::string at = a.flagStringOr("at", "");
    std::string dt = a.isSet("dt") ? a.flagString("dt") : std::string();
    // With neither -at nor -dt, a double attribute is made.
    if (at.empty() && dt.empty()) at = "double";
    std::string parentName = a.flagStringOr("p", "");

    for (Node* n : nodes) {
        // Both names are checked against the node's attributes and its compounds still being
        // built.
        for (const std::string& nm : {ln, sn})
            if (n->attribute(nm) || nameInPending(n, nm))
                fail("Found attribute '" + nodeName(n) + "." + nm + "' with the same name as the new attribute '" + ln + "'.");
        Pending* parent = nullptr;
        if (!parentName.empty()) {
            parent = findPending(n, parentName);
            if (!parent) {
                // Only pending compounds accept children; one that already exists on the node is
                // complete.
                if (n->attribute(parentName))
                    fail("The parent attribute '" + parentName + "' already has all its children.");
                fail("No parent attribute '" + parentName + "' on node '" + nodeName(n) + "'.");
            }
        }
        AttrPtr attr;
        NumericSpec ns{};
        bool compoundPending = false;
        if (!dt.empty()) {
            attr = makeTyped(ln, sn, dt);
            if (dt == "string" && a.isSet("dv")) fail("A default value cannot be given for a string attribute.");
        } else if (numericSpec(at, ns)) {
            // A scalar starts at 0. A multi-dimension type only declares an empty numeric compound
            // here; -at float3 then expects three addAttr -p calls.
            if (ns.dims == 1) {
                attr = makeNumeric(ln, sn, ns.t, 0);
            } else {
                attr = std::make_shared<Attribute>();
                attr->name = ln;
                attr->shortName = sn;
                attr->kind = AttrKind::Numeric;
                attr->numeric = ns.t;
                compoundPending = true;
            }
        } else if (at == "enum") {
            attr = makeEnum(ln, sn, a.isSet("en") ? parseEnumNames(a.flagString("en")) : std::vector<std::pair<std::string, int>>{});
        } else if (at == "doubleLinear" || at == "floatLinear" || at == "distance") {
            attr = makeUnit(ln, sn, UnitType::kDistance);
        } else if (at == "doubleAngle" || at == "floatAngle" || at == "angle") {
            attr = makeUnit(ln, sn, UnitType::kAngle);
        } else if (at == "time") {
            attr = makeUnit(ln, sn, UnitType::kTime);
        } else if (at == "message") {
            attr = makeMessage(ln, sn);
        } else if (at == "matrix") {
            attr = makeMatrix(ln, sn, false);
        } else if (at == "fltMatrix" || at == "floatMatrix") {
            attr = makeMatrix(ln, sn, true);
        } else if (at == "compound") {
            // A compound needs a child count of at least 1 before it can be declared.
            if (!a.isSet("nc") || a.flagInt("nc") < 1) fail("A compound attribute needs -numberOfChildren.");
            attr = std::make_shared<Attribute>();
            attr->name = ln;
            attr->shortName = sn;
            attr->kind = AttrKind::Compound;
            compoundPending = true;
        } else {
            fail("Invalid attribute type '" + at + "'.");
        }
        // Flags are set on the declared attribute before it is queued, so finishCompound copies
        // them onto the built one.
        applyCommonFlags(*attr, a);
        if (a.isSet("uac")) setUsedAsColor(attr.get());
        // File flags are stored only when -bt is given or -is is true.
        if (a.isSet("bt") || (a.isSet("is") && a.flagBool("is")))
            records::setAttrFileFlags(attr, {a.flagStringOr("bt", ""), a.isSet("is") && a.flagBool("is")});
        if (compoundPending) {
            Pending pd;
            pd.node = S().ptr(n);
            pd.attr = attr;
            pd.numeric = attr->kind == AttrKind::Compound ? NumericType::kInvalid : ns.t;
            pd.expected = attr->kind == AttrKind::Compound ? static_cast<std::size_t>(a.flagInt("nc")) : static_cast<std::size_t>(ns.dims);
            // The parent is recorded by long name, even when -p gave its short name; findPending
            // matches either.
            pd.parentName = parent ? parent->attr->name : std::string();
            pendingList().push_back(pd);
            continue;
        }
        // A finished child joins its parent; the child that fills the expected count finishes the
        // parent, which may then be attached.
        if (parent) {
            parent->attr->children.push_back(attr);
            if (parent->attr->children.size() == parent->expected) finishCompound(n, *parent);
            continue;
        }
        attach(n, attr);
    }
    return MelValue();
}

// Two forms: -at names an attribute on nodes (or the selection when no object words are given),
// and each is resolved to its top-level plug, so naming a child deletes its whole compound;
// without -at, the object words are read as plugs.
MelValue deleteAttrCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("at", "attribute", {ArgType::String}).objects(0);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    std::vector<Plug> plugs;
    if (a.isSet("at")) {
        std::vector<Node*> nodes;
        if (words.empty()) nodes = selectedNodes();
        for (const std::string& w : words) nodes.push_back(findNode(w));
        if (nodes.empty()) fail("Not enough objects or values.");
        for (Node* n : nodes) {
            Attribute* at = n->attribute(a.flagString("at"));
            if (!at) fail("No object matches name: " + nodeName(n) + "." + a.flagString("at"));
            plugs.push_back(n->plug(at->top()));
        }
    } else {
        if (words.empty()) fail("Not enough objects or values.");
        for (const std::string& w : words)
            for (const Plug& pl : plugsFor(w)) plugs.push_back(pl);
    }
    // Checks run per plug in order; a failure partway stops the command after earlier deletions.
    for (const Plug& pl : plugs) {
        Attribute* at = pl.attr();
        if (!at->dynamic) fail("The attribute '" + plugLabel(pl) + "' is a static attribute and cannot be deleted.");
        if (at->parent) fail("The attribute '" + plugLabel(pl) + "' is a child of a compound; delete the compound.");
        if (pl.node->locked) fail("Cannot delete an attribute of the locked node '" + nodeName(pl.node) + "'.");
        if (S().isLocked(pl)) fail("The attribute '" + plugLabel(pl) + "' is locked and cannot be deleted.");
        Plug top = pl.node->plug(at);
        // Every connection the scene lists for the plug is broken first; each disconnect's error
        // text is discarded.
        for (const Connection& c : S().connections(top, true, true, true)) {
            std::string err;
            S().disconnect(c.src, c.dst, &err);
        }
        if (!pl.node->removeAttribute(at)) fail("Cannot delete the attribute '" + plugLabel(pl) + "'.");
    }
    // The scene is touched once, after all deletions.
    S().touch();
    return MelValue();
}

}  // namespace host::scene::cmds
