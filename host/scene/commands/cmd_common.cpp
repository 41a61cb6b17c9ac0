/*
 * Shared helpers for the scene commands: conversion between internal and UI units, a registry of
 * data parsers keyed by type name, registration of every command group, resolution of names to
 * nodes and of text to plugs, selection editing, world-matrix and point math, and numeric get and
 * set guarded by lock and connection checks. Errors are raised through fail, and the code after
 * each fail call assumes it does not return. Keyable and channel-box overrides live in one of
 * three places chosen by the plug: the attribute itself for dynamic attributes outside arrays, the
 * scene's slot for plain top-level plugs, or a side table keyed by node and plug path for every
 * other plug.
 */
#include "scene/commands/cmd_common.h"
#include "scene/nurbs/nurbs_data.h"
#include "scene/poly/poly_commands.h"

#include <maya/MAngle.h>
#include <maya/MDistance.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace host::scene {

namespace {
// Process-wide switch, set and read only through the two functions below.
bool g_unknownNodes = false;
}  // namespace

void setCreateUnknownNodes(bool on) { g_unknownNodes = on; }
bool createUnknownNodes() { return g_unknownNodes; }

// Only angle, distance and time are converted; kInvalid and every other unit pass through
// unchanged. For time at 24 fps, an internal 2.0 becomes 48.0.
double toUiUnits(UnitType u, double v) {
    switch (u) {
    case UnitType::kAngle: return MAngle::internalToUI(v);
    case UnitType::kDistance: return MDistance::internalToUI(v);
    case UnitType::kTime: return v * scene().fps();
    default: return v;
    }
}

// Inverse of toUiUnits, so converting a value to UI units and back returns the same value.
double fromUiUnits(UnitType u, double v) {
    switch (u) {
    case UnitType::kAngle: return MAngle::uiToInternal(v);
    case UnitType::kDistance: return MDistance::uiToInternal(v);
    case UnitType::kTime: return v / scene().fps();
    default: return v;
    }
}

namespace {
// A function-local static, so the registry exists on first use no matter which static initializer
// registers a parser first.
std::map<std::string, DataParser>& parsers() {
    static std::map<std::string, DataParser> p;
    return p;
}
}  // namespace

// Assigning through operator[] means registering a type name a second time replaces the earlier
// parser.
void registerDataParser(const std::string& typeName, DataParser parser) { parsers()[typeName] = std::move(parser); }
bool hasDataParser(const std::string& typeName) { return parsers().count(typeName) != 0; }

namespace cmds {
// Used by setAttr.
const DataParser* findDataParser(const std::string& typeName) {
    // The pointer refers into the std::map, whose elements don't move when other entries are
    // inserted.
    auto it = parsers().find(typeName);
    return it == parsers().end() ? nullptr : &it->second;
}
}  // namespace cmds

void registerSceneCommands(host::mel::Interpreter& in) {
    // Idempotent: registering a taken name keeps the old command.
    cmds::registerNodeCommands(in);
    cmds::registerAttrCommands(in);
    cmds::registerConnectionCommands(in);
    cmds::registerTransformCommands(in);
    cmds::registerAnimCommands(in);
    cmds::registerSetCommands(in);
    cmds::registerLayerCommands(in);
    cmds::registerRenderCommands(in);
    cmds::registerEditCommands(in);
    nurbs::registerNurbs(in);
    registerPolyCommands(in);
}

namespace cmds {

// Array arguments are flattened into separate words and none values are skipped, so ["a","b"]
// followed by "c" gives a, b, c.
std::vector<std::string> objectWords(const ParsedArgs& a) {
    std::vector<std::string> out;
    for (const MelValue& v : a.objects()) {
        if (v.isArray()) {
            for (const std::string& s : v.asStringArray()) out.push_back(s);
        } else if (!v.isNone()) {
            out.push_back(v.asString());
        }
    }
    return out;
}

std::vector<std::string> flagStrings(const ParsedArgs& a, const std::string& flag) {
    std::vector<std::string> out;
    // One string for each use of a repeatable flag, in the order given: "-n a -n b" yields {a, b}.
    for (std::size_t i = 0; i < a.useCount(flag); ++i) out.push_back(a.flagString(flag, 0, i));
    return out;
}

// ":name" is the root namespace's node of that name.
static std::string stripRootNs(const std::string& name) {
    // ":pCube1" becomes "pCube1", while a lone ":" is kept because the name must be longer than
    // one character.
    return name.size() > 1 && name[0] == ':' ? name.substr(1) : name;
}

// Like findNode but returns null, dropping the error text, when the name is empty or doesn't
// resolve.
Node* tryFindNode(const std::string& name) {
    std::string err;
    if (name.empty()) return nullptr;
    return scene().find(stripRootNs(name), &err);
}

Node* findNode(const std::string& name) {
    std::string err;
    // When scene().find fills err (an ambiguous name, for example), that message is reported in
    // place of the generic one.
    Node* n = name.empty() ? nullptr : scene().find(stripRootNs(name), &err);
    if (!n) fail(err.empty() ? "No object matches name: " + name : err);
    return n;
}

static bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::vector<Node*> nodesMatching(const std::string& word, bool allowEmpty) {
    // Names with * or ? go through pattern matching and others through an exact lookup; in both
    // cases allowEmpty turns "no match" into an empty result instead of a failure.
    if (hasWildcard(word)) {
        std::vector<Node*> m = scene().match(stripRootNs(word));
        if (m.empty() && !allowEmpty) fail("No object matches name: " + word);
        return m;
    }
    if (allowEmpty) {
        Node* n = tryFindNode(word);
        return n ? std::vector<Node*>{n} : std::vector<Node*>{};
    }
    return {findNode(word)};
}

// front() always has an element, because each branch of plugsFor either pushes at least one plug
// or fails.
Plug findPlug(const std::string& text) {
    std::vector<Plug> ps = plugsFor(text);
    return ps.front();
}

std::vector<Plug> plugsFor(const std::string& text) {
    std::vector<Plug> out;
    // A leading dot applies the attribute path to each selected node, so ".tx" with two nodes
    // selected yields two plugs.
    if (!text.empty() && text[0] == '.') {
        std::vector<Node*> sel = selectedNodes();
        if (sel.empty()) fail("No object matches name: " + text);
        for (Node* n : sel) {
            Plug p;
            std::string err;
            if (!scene().parseAttrPath(n, text.substr(1), p, &err))
                fail("No object matches name: " + nodeName(n) + text);
            out.push_back(p);
        }
        return out;
    }
    std::size_t dot = text.find('.');
    // Without a dot there is no attribute part to resolve.
    if (dot == std::string::npos || dot == 0) fail("No object matches name: " + text);
    // Resolve the node first so ambiguity is reported as such.
    std::string nodePart = stripRootNs(text.substr(0, dot));
    std::string err;
    Node* n = scene().find(nodePart, &err);
    if (!n) {
        // Ambiguity is recognised by the text of the find error and passed through as is; every
        // other failure names the whole text.
        if (err.find("More than one") != std::string::npos) fail(err);
        fail("No object matches name: " + text);
    }
    Plug p;
    if (!scene().parseAttrPath(n, text.substr(dot + 1), p, &err)) fail("No object matches name: " + text);
    out.push_back(p);
    return out;
}

// Fast path for plain "node.attr" text only: it returns false, leaving the text for plugsFor, when
// there is a leading ':' or a '|' in the node part, or when the attribute part holds anything but
// letters, digits and underscores. "pCube1.tx" is accepted, but "pCube1.t[0]" and "a|b.tx" are
// not.
bool plainPlug(const std::string& text, Plug& out) {
    const std::size_t dot = text.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == text.size() || text[0] == ':') return false;
    for (std::size_t i = dot + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '_') return false;
    }
    // memchr scans only the node part, up to the dot.
    if (std::memchr(text.data(), '|', dot)) return false;
    const std::string_view whole(text);
    Node* n = scene().findName(whole.substr(0, dot));
    if (!n) return false;
    Attribute* a = n->attribute(whole.substr(dot + 1));
    // Children of arrays need their parents' indices: parseAttrPath words that.
    if (!a || (a->parent && a->parent->inArray())) return false;
    // The path is filled in place: a plug reused between statements keeps its buffer.
    std::size_t depth = 0;
    // depth counts the attribute and all its ancestors. For translateX under translate, depth is 2
    // and the path becomes {translate,-1},{translateX,-1}, root first, with -1 marking no element
    // index.
    for (const Attribute* x = a; x; x = x->parent) ++depth;
    out.node = n;
    out.path.resize(depth);
    for (Attribute* x = a; x; x = x->parent) out.path[--depth] = PlugElem{x, -1};
    return true;
}

std::string nodeName(const Node* n, bool longName) {
    if (!n) return {};
    // DAG nodes are named by full or partial path, other nodes by their bare name.
    if (n->isDag()) return longName ? n->fullPath() : n->partialPath();
    return n->name;
}

std::string plugName(const Plug& p, bool longNames) {
    if (p.isNull()) return {};
    // longNames affects only the attribute part, and the node part uses nodeName's default form.
    return nodeName(p.node) + "." + p.name(longNames, false, false);
}

std::string plugLabel(const Plug& p) { return plugName(p, true); }

std::vector<Node*> selectedNodes() {
    std::vector<Node*> out;
    // Null and deleted nodes are dropped and repeats are removed, keeping first-seen order, so
    // several component items on one node give that node once.
    for (const SelectionItem& it : scene().activeSelection()) {
        Node* n = it.node.get();
        if (!n || n->deleted) continue;
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

void selectOnly(Node* n) {
    auto& sel = scene().activeSelection();
    sel.clear();
    // Passing null leaves the selection empty.
    if (n) sel.push_back(SelectionItem{scene().ptr(n), nullptr, Plug{}});
}

void selectAdd(Node* n) {
    auto& sel = scene().activeSelection();
    SelectionItem it{scene().ptr(n), nullptr, Plug{}};
    // Duplicates are detected with SelectionItem equality, so adding a node that is already
    // selected changes nothing.
    if (std::find(sel.begin(), sel.end(), it) == sel.end()) sel.push_back(it);
}

void deselect(Node* n) {
    auto& sel = scene().activeSelection();
    // Removes every item for n, component and plug items included.
    sel.erase(std::remove_if(sel.begin(), sel.end(), [n](const SelectionItem& it) { return it.node.get() == n; }),
              sel.end());
}

bool isShape(const Node* n) { return n && n->type->isShape; }
bool isTransform(const Node* n) { return n && n->type->isTransform; }

Node* transformOf(Node* n) {
    // A shape with a parent maps to that parent, and anything else (including null) is returned
    // unchanged.
    if (isShape(n) && n->parent) return n->parent;
    return n;
}

bool isIntermediate(Node* n) {
    // Nodes lacking intermediateObject count as not intermediate.
    Attribute* a = n->attribute("intermediateObject");
    if (!a) return false;
    return scene().getDouble(n->plug(a)) != 0.0;
}

UnitType unitOf(const Attribute* a) {
    if (!a) return UnitType::kInvalid;
    // Only Unit-kind attributes carry a unit, and all others report kInvalid, which the converters
    // pass through.
    if (a->kind == AttrKind::Unit) return a->unit;
    return UnitType::kInvalid;
}

Matrix4 worldMatrix(Node* n) {
    // Identity is returned for a null, non-DAG or world node, and also when the node has no
    // worldMatrix plug. For a multi plug, element 0 is used.
    if (!n || !n->isDag() || n->isWorld()) return Matrix4{};
    Plug wm = n->plug("worldMatrix");
    if (wm.isNull()) return Matrix4{};
    if (wm.isArray()) wm = wm.element(0);
    return scene().getMatrix(wm);
}

Matrix4 parentWorldMatrix(Node* n) {
    // Identity for top-level nodes, whose parent is the world.
    if (!n || !n->parent || n->parent->isWorld()) return Matrix4{};
    return worldMatrix(n->parent);
}

void transformPoint(const Matrix4& m, const double in[3], double out[3]) {
    double r[3];
    // The point is treated as a row vector times the matrix, with translation in row 3: with
    // identity rotation and m[3] = {1,2,3,1}, (0,0,0) maps to (1,2,3). A w of 1 skips the divide,
    // and a w of 0 leaves the point undivided.
    for (int c = 0; c < 3; ++c) r[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + m.m[3][c];
    double w = in[0] * m.m[0][3] + in[1] * m.m[1][3] + in[2] * m.m[2][3] + m.m[3][3];
    if (w != 0 && w != 1) for (double& x : r) x /= w;
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

double getNumber(const Plug& p) { return scene().getDouble(p); }

void checkWritable(const Plug& p) {
    // A write is refused when the plug is locked, has an incoming connection, or belongs to a
    // locked node.
    bool connected = !scene().sourceOf(p).isNull();
    if (scene().isLocked(p) || connected || (p.node && p.node->locked))
        fail("The attribute '" + plugLabel(p) + "' is locked or connected and cannot be modified.");
}

void setNumber(const Plug& p, double v) {
    checkWritable(p);
    std::string err;
    // The scene's own error text is preferred; the generic message is used only when the scene
    // gave none.
    if (!scene().setDouble(p, v, &err)) fail(err.empty() ? "Cannot set '" + plugLabel(p) + "'" : err);
}

std::vector<double> getVector(Node* n, const std::string& attr) {
    Plug p = n->plug(attr);
    if (p.isNull()) fail("No object matches name: " + nodeName(n) + "." + attr);
    return scene().getNumbers(p);
}

void setVector(Node* n, const std::string& attr, const std::vector<double>& v) {
    Plug p = n->plug(attr);
    if (p.isNull()) fail("No object matches name: " + nodeName(n) + "." + attr);
    checkWritable(p);
    // Children are checked only up to the number of values given: two values on a three-child
    // compound checks children 0 and 1.
    for (unsigned i = 0; i < p.attr()->children.size() && i < v.size(); ++i) checkWritable(p.child(i));
    std::string err;
    if (!scene().setNumbers(p, v, &err)) fail(err.empty() ? "Cannot set '" + plugLabel(p) + "'" : err);
}

}  // namespace cmds
}  // namespace host::scene

namespace host::scene::cmds {
namespace {
// Each field is -1 when unset, or 0 or 1 to override the attribute's default.
struct PlugFlags {
    int keyable = -1, channelBox = -1;  // -1: as the attribute says
};
struct NodeFlags {
    unsigned long long created = 0;  // creation stamp: tells a new node at a freed address apart
    std::map<PlugPath, PlugFlags> plugs;
};
// Hashed: setAttr -k/-cb runs for most plugs of a scene file.
std::unordered_map<const Node*, NodeFlags>& flagTable() {
    static std::unordered_map<const Node*, NodeFlags> t;
    return t;
}
// Plain top-level plugs ("v", "t") keep their flags in their own slot,
// which lives and dies with the node and the attribute.
bool topLevel(const Plug& p) { return p.node && p.path.size() == 1 && p.path[0].index < 0; }

// Flags of plugs below the top level (elements, children).
PlugFlags* flagsOf(const Plug& p, bool create) {
    auto& t = flagTable();
    auto it = t.find(p.node);
    // A stored stamp that differs from the node's own means the entry belongs to an earlier node
    // at the same address, so the entry is discarded.
    if (it != t.end() && it->second.created != p.node->created) {
        t.erase(it);  // a new node at a freed address
        it = t.end();
    }
    if (it == t.end()) {
        // With create false, a lookup never inserts anything, so reads leave the table unchanged.
        if (!create) return nullptr;
        NodeFlags nf;
        nf.created = p.node->created;
        it = t.emplace(p.node, std::move(nf)).first;
    }
    auto pit = it->second.plugs.find(p.path);
    if (pit == it->second.plugs.end()) {
        if (!create) return nullptr;
        pit = it->second.plugs.emplace(p.path, PlugFlags{}).first;
    }
    return &pit->second;
}
// Weak pointers, so the registry doesn't keep attributes alive; expired entries are pruned each
// time setUsedAsColor runs.
std::vector<std::weak_ptr<Object>>& colorAttrs() {
    static std::vector<std::weak_ptr<Object>> v;
    return v;
}
}  // namespace

// Resolution order is the stored override first, then the attribute's own flag; a plug without an
// attribute reports false.
bool plugKeyable(const Plug& p) {
    if (topLevel(p)) {
        if (const Slot* s = scene().slot(p, false))
            if (s->keyable >= 0) return s->keyable != 0;
    } else if (PlugFlags* f = flagsOf(p, false)) {
        if (f->keyable >= 0) return f->keyable != 0;
    }
    return p.attr() && p.attr()->keyable;
}
bool plugChannelBox(const Plug& p) {
    if (topLevel(p)) {
        if (const Slot* s = scene().slot(p, false))
            if (s->channelBox >= 0) return s->channelBox != 0;
    } else if (PlugFlags* f = flagsOf(p, false)) {
        if (f->channelBox >= 0) return f->channelBox != 0;
    }
    return p.attr() && p.attr()->channelBox;
}
// For dynamic attributes outside arrays, the flag is written on the attribute itself, so every
// plug of that attribute sees it.
void setPlugKeyable(const Plug& p, bool on) {
    // Keyable plugs leave the channel box list (they show there anyway).
    if (p.attr() && p.attr()->dynamic && !p.attr()->inArray()) {
        p.attr()->keyable = on;
        if (on) p.attr()->channelBox = false;
        return;
    }
    if (topLevel(p)) {
        // If the scene returns no slot, nothing is recorded.
        if (Slot* s = scene().slot(p, true)) {
            s->keyable = on ? 1 : 0;
            if (on) s->channelBox = 0;
        }
        return;
    }
    PlugFlags* f = flagsOf(p, true);
    f->keyable = on ? 1 : 0;
    if (on) f->channelBox = 0;
}
// Unlike setPlugKeyable, this never touches the keyable flag.
void setPlugChannelBox(const Plug& p, bool on) {
    if (p.attr() && p.attr()->dynamic && !p.attr()->inArray()) {
        p.attr()->channelBox = on;
    } else if (topLevel(p)) {
        if (Slot* s = scene().slot(p, true)) s->channelBox = on ? 1 : 0;
    } else {
        flagsOf(p, true)->channelBox = on ? 1 : 0;
    }
}
// Linear scan; an expired entry locks to null and never matches a non-null attribute.
bool usedAsColor(const Attribute* a) {
    for (const auto& w : colorAttrs())
        if (w.lock().get() == a) return true;
    return false;
}
void setUsedAsColor(const Attribute* a) {
    auto& v = colorAttrs();
    v.erase(std::remove_if(v.begin(), v.end(), [](const std::weak_ptr<Object>& w) { return w.expired(); }), v.end());
    // The attribute must be owned by a shared_ptr for shared_from_this to work. Calling this twice
    // stores two entries, and usedAsColor still reports true.
    v.push_back(const_cast<Attribute*>(a)->shared_from_this());
}
}  // namespace host::scene::cmds
