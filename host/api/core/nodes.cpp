// Function sets of dependency and DAG nodes, and DAG paths.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MBoundingBox.h>
#include <maya/MFnMesh.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxSurfaceShape.h>

#include "scene/core/eval.h"
#include "scene/core/scene.h"

#include <algorithm>

using namespace host::scene;

namespace {
// A node that has been deleted counts as no node. The raw pointer is borrowed from the MObject's
// shared pointer and is not owned.
Node* nodeOf(const MObject& o) {
    auto n = std::dynamic_pointer_cast<Node>(o.object());
    return n && !n->deleted ? n.get() : nullptr;
}
// Wraps the scene's shared pointer for n; a null n gives a null MObject.
MObject objOf(Node* n) { return n ? MObject(scene().ptr(n)) : MObject(); }
// Sets st to kSuccess or kFailure when given, and returns v either way, so callers pass their
// fallback value themselves.
template <typename T>
T ret(MStatus* st, bool ok, T v) {
    if (st) *st = ok ? MStatus::kSuccess : MStatus::kFailure;
    return v;
}
}  // namespace

// ---------------------------------------------------------------- MFnDependencyNode

MFnDependencyNode::MFnDependencyNode(const MObject& node, MStatus* st) {
    MStatus s = setObject(node);
    if (st) *st = s;
}
MObject MFnDependencyNode::create(const MString& type, MStatus* st) { return create(type, MString(), st); }
// Any error text from createNode is dropped; on failure obj_ keeps its earlier node.
MObject MFnDependencyNode::create(const MString& type, const MString& name, MStatus* st) {
    std::string err;
    Node* n = scene().createNode(type.str(), name.str(), nullptr, &err);
    if (!n) return ret(st, false, MObject());
    obj_ = objOf(n);
    return ret(st, true, obj_);
}
MObject MFnDependencyNode::create(const MTypeId& id, MStatus* st) { return create(id, MString(), st); }
// Resolves the registered type's name and delegates, so both forms share one creation path.
MObject MFnDependencyNode::create(const MTypeId& id, const MString& name, MStatus* st) {
    NodeType* t = scene().findType(id.id());
    if (!t) return ret(st, false, MObject());
    return create(MString(t->name), name, st);
}
MString MFnDependencyNode::name(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MString(n->name) : MString()); }
// The bool argument is ignored. On failure the current name (or an empty string) is returned along
// with kFailure.
MString MFnDependencyNode::setName(const MString& name, bool, MStatus* st) {
    Node* n = nodeOf(obj_);
    if (!n || scene().rename(n, name.str()).error()) return ret(st, false, n ? MString(n->name) : MString());
    return ret(st, true, MString(n->name));
}
MString MFnDependencyNode::typeName(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MString(n->typeName()) : MString()); }
MTypeId MFnDependencyNode::typeId(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MTypeId(n->type->id) : MTypeId()); }
MString MFnDependencyNode::pluginName(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MString(n->type->pluginName) : MString()); }
bool MFnDependencyNode::isDefaultNode(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n && n->isDefault); }
bool MFnDependencyNode::isLocked(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n && n->locked); }
MStatus MFnDependencyNode::setLocked(bool on) { Node* n = nodeOf(obj_); if (!n) return MStatus::kFailure; n->locked = on; return MStatus::kSuccess; }
// Success needs both a live node and a user part; a built-in node reports failure.
MPxNode* MFnDependencyNode::userNode(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n && n->user, n ? n->user.get() : nullptr); }
unsigned int MFnDependencyNode::attributeCount(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? static_cast<unsigned>(n->attributeCount()) : 0u); }
MObject MFnDependencyNode::attribute(unsigned int i, MStatus* st) const {
    Node* n = nodeOf(obj_);
    Attribute* a = n ? n->attributeAt(i) : nullptr;
    return ret(st, a != nullptr, a ? MObject(a->shared_from_this()) : MObject());
}
MObject MFnDependencyNode::attribute(const MString& name, MStatus* st) const {
    Node* n = nodeOf(obj_);
    Attribute* a = n ? n->attribute(name.str()) : nullptr;
    return ret(st, a != nullptr, a ? MObject(a->shared_from_this()) : MObject());
}
bool MFnDependencyNode::hasAttribute(const MString& name, MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n && n->attribute(name.str())); }
// The scene is touched after any attempt to add, even when n->addAttribute reports failure.
MStatus MFnDependencyNode::addAttribute(const MObject& attr) {
    Node* n = nodeOf(obj_);
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    if (!n || !a) return MStatus::kInvalidParameter;
    MStatus s = n->addAttribute(a);
    scene().touch();
    return s;
}
MStatus MFnDependencyNode::removeAttribute(const MObject& attr) {
    Node* n = nodeOf(obj_);
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    if (!n || !a) return MStatus::kInvalidParameter;
    return n->removeAttribute(a.get());
}
MPlug MFnDependencyNode::findPlug(const MString& name, bool, MStatus* st) const { return findPlug(name, st); }
// The name is resolved by parseAttrPath, so it may name a nested plug and not only a top-level
// attribute.
MPlug MFnDependencyNode::findPlug(const MString& name, MStatus* st) const {
    Node* n = nodeOf(obj_);
    Plug p;
    if (!n || !scene().parseAttrPath(n, name.str(), p)) return ret(st, false, MPlug());
    return ret(st, true, MPlug(p));
}
MPlug MFnDependencyNode::findPlug(const MObject& attr, bool, MStatus* st) const { return findPlug(attr, st); }
// Success depends only on whether MPlug could pair this node with attr.
MPlug MFnDependencyNode::findPlug(const MObject& attr, MStatus* st) const {
    MPlug p(obj_, attr);
    return ret(st, !p.isNull(), p);
}
// Gathers each connected plug of the node, taking inputs first and then outputs. A plug that is
// both source and destination appears once, since the linear scan of seen drops repeats. The
// method returns kFailure when the node has no connections, even though plugs is then a valid
// empty array.
MStatus MFnDependencyNode::getConnections(MPlugArray& plugs) const {
    plugs.clear();
    Node* n = nodeOf(obj_);
    if (!n) return MStatus::kFailure;
    std::vector<Plug> seen;
    auto addp = [&](const PlugPath& path) {
        Plug p{n, path};
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) return;
        seen.push_back(p);
        plugs.append(MPlug(p));
    };
    for (const auto& in : n->inputs) addp(in.first);
    for (const auto& o : n->outputs) addp(o.first);
    return plugs.length() ? MStatus::kSuccess : MStatus::kFailure;
}

// ---------------------------------------------------------------- MDagPath

namespace {
// The path's nodes, top-level node first (empty for the world path).
std::vector<Node*> chainOf(const MObject& last, const std::vector<MObject>& above) {
    // Without above, the chain is rebuilt from primary parent pointers and reversed: C under B
    // under A gives [A, B, C]. With above, the stored nodes are used as given, and any dead node
    // empties the whole chain.
    std::vector<Node*> out;
    Node* n = nodeOf(last);
    if (!n || !n->isDag() || n->isWorld()) return out;
    if (above.empty()) {
        for (Node* x = n; x; x = x->parent) out.push_back(x);
        std::reverse(out.begin(), out.end());
        return out;
    }
    for (const MObject& o : above) {
        Node* x = nodeOf(o);
        if (!x) return {};
        out.push_back(x);
    }
    out.push_back(n);
    return out;
}
// Does each node of the chain sit below the one before it?
bool chainHolds(const std::vector<Node*>& c) {
    // The first node must list the world among its DAG parents, and each later node must list the
    // node before it. This is how an explicit instance path is checked against the current
    // hierarchy.
    for (size_t i = 0; i < c.size(); ++i) {
        std::vector<Node*> ps = c[i]->dagParents();
        Node* want = i == 0 ? scene().world() : c[i - 1];
        if (std::find(ps.begin(), ps.end(), want) == ps.end()) return false;
    }
    return true;
}
// True when any node on the chain, and not only the last, has more than one parent.
bool instancedChain(const std::vector<Node*>& c) {
    for (Node* x : c)
        if (x->parentCount() > 1) return true;
    return false;
}
// A chain with no instancing can use the last included node's cached worldMatrix[0]. Otherwise
// local matrices of the included transforms are multiplied from the lowest upward. For example,
// [A, B, shape] with count 3 skips the shape, then gives B, then B*A.
Matrix4 chainMatrix(const std::vector<Node*>& c, size_t count) {
    if (!instancedChain(c)) {
        if (count == 0) return Matrix4();
        return scene().getMatrix(c[count - 1]->plug("worldMatrix").element(0));
    }
    // Row vectors: the node's own matrix first, then those above it.
    Matrix4 m;
    for (size_t i = count; i-- > 0;)
        if (c[i]->type->isTransform) m = m * localMatrix(*c[i]);
    return m;
}
std::string chainPath(const std::vector<Node*>& c, size_t from) {
    std::string s;
    // From 0, every name gets a leading bar: [A, B, C] gives "|A|B|C"; from 1 gives "B|C".
    for (size_t i = from; i < c.size(); ++i) s += (i == from && from > 0 ? "" : "|") + c[i]->name;
    return s;
}
}  // namespace

// settle() runs here so that an explicit parent list matching the primary chain is stored as the
// plain form.
MDagPath::MDagPath(const MObject& last, const std::vector<MObject>& above) : obj_(last), above_(above) { settle(); }

// Walks above_ from its end, matching each entry with the next primary parent. A full match up to
// the top level clears above_, so that path falls back to the parent-pointer walk. A mismatch, or
// a list that stops below the top (expect still non-null), keeps it.
void MDagPath::settle() {
    if (above_.empty()) return;
    Node* n = nodeOf(obj_);
    Node* expect = n ? n->parent : nullptr;
    for (size_t i = above_.size(); i-- > 0;) {
        if (nodeOf(above_[i]) != expect) return;
        expect = expect ? expect->parent : nullptr;
    }
    if (!expect) above_.clear();
}

// Gives the path along primary parents only, so an instanced node gets just one of its paths.
MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    Node* n = nodeOf(node);
    if (!n || !n->isDag()) return MStatus::kFailure;
    path = MDagPath(node);
    return MStatus::kSuccess;
}
// Builds one path per chain from dagPaths, storing all but the chain's last node as the parent
// list; the world gets a single path.
MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    paths.clear();
    Node* n = nodeOf(node);
    if (!n || !n->isDag()) return MStatus::kFailure;
    if (n->isWorld()) {
        paths.append(MDagPath(node));
        return MStatus::kSuccess;
    }
    for (const std::vector<Node*>& c : scene().dagPaths(n)) {
        std::vector<MObject> above;
        for (size_t i = 0; i + 1 < c.size(); ++i) above.push_back(objOf(c[i]));
        paths.append(MDagPath(node, above));
    }
    return MStatus::kSuccess;
}
// The status argument is never written. A path without a parent list is valid whenever its node is
// a live DAG node.
bool MDagPath::isValid(MStatus*) const {
    Node* n = nodeOf(obj_);
    if (!n || !n->isDag()) return false;
    return above_.empty() || chainHolds(chainOf(obj_, above_));
}
MObject MDagPath::node(MStatus* st) const { return ret(st, isValid(), isValid() ? obj_ : MObject()); }
// Picks the lowest transform on the chain, which is the node itself when it is a transform. The
// world path has an empty chain and fails.
MObject MDagPath::transform(MStatus* st) const {
    std::vector<Node*> c = chainOf(obj_, above_);
    for (size_t i = c.size(); i-- > 0;)
        if (c[i]->type->isTransform) return ret(st, true, objOf(c[i]));
    return ret(st, false, MObject());
}
// The world path has length 0 and still reports success.
unsigned int MDagPath::length(MStatus* st) const {
    Node* n = nodeOf(obj_);
    return ret(st, n != nullptr, static_cast<unsigned>(chainOf(obj_, above_).size()));
}
unsigned int MDagPath::childCount(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? static_cast<unsigned>(n->children.size()) : 0u); }
MObject MDagPath::child(unsigned int i, MStatus* st) const {
    Node* n = nodeOf(obj_);
    bool ok = n && i < n->children.size();
    return ret(st, ok, ok ? objOf(n->children[i]) : MObject());
}
// The child must be a direct child of the current last node. Below the world, the parent list
// stays empty. Otherwise the current chain becomes the parent list, and settle() collapses it
// again if it is the primary one.
MStatus MDagPath::push(const MObject& child) {
    Node* n = nodeOf(obj_);
    Node* c = nodeOf(child);
    if (!n || !c || std::find(n->children.begin(), n->children.end(), c) == n->children.end())
        return MStatus::kInvalidParameter;
    if (!n->isWorld()) {
        std::vector<Node*> chain = chainOf(obj_, above_);
        above_.clear();
        for (Node* x : chain) above_.push_back(objOf(x));
    }
    obj_ = child;
    settle();
    return MStatus::kSuccess;
}
// Removing every level lands on the world. For example, popping 1 from [A, B, C] gives B with
// parent list [A], which settle() then clears.
MStatus MDagPath::pop(unsigned int levels) {
    std::vector<Node*> c = chainOf(obj_, above_);
    if (!nodeOf(obj_) || levels > c.size()) return MStatus::kInvalidParameter;
    c.resize(c.size() - levels);
    if (c.empty()) {
        obj_ = objOf(scene().world());
        above_.clear();
        return MStatus::kSuccess;
    }
    obj_ = objOf(c.back());
    above_.clear();
    for (size_t i = 0; i + 1 < c.size(); ++i) above_.push_back(objOf(c[i]));
    settle();
    return MStatus::kSuccess;
}
MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& num) const {
    num = 0;
    Node* n = nodeOf(obj_);
    if (!n) return MStatus::kFailure;
    for (Node* c : n->children) if (c->type->isShape) ++num;
    return MStatus::kSuccess;
}
// The k++ runs only for shape children, so index counts shapes, not all children.
MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    Node* n = nodeOf(obj_);
    if (!n) return MStatus::kFailure;
    unsigned k = 0;
    for (Node* c : n->children)
        if (c->type->isShape && k++ == index) return push(objOf(c));
    return MStatus::kFailure;
}
// A path already ending at a shape is left unchanged. Otherwise exactly one non-intermediate shape
// child must exist; none or several fail without changing the path.
MStatus MDagPath::extendToShape() {
    Node* n = nodeOf(obj_);
    if (!n) return MStatus::kFailure;
    if (n->type->isShape) return MStatus::kSuccess;
    Node* found = nullptr;
    int count = 0;
    for (Node* c : n->children)
        if (c->type->isShape && !scene().getDouble(c->plug("intermediateObject"))) { found = c; ++count; }
    if (count != 1) return MStatus::kFailure;
    return push(objOf(found));
}
// The position of this path among all paths to its node (getAllPathsTo's order).
unsigned int MDagPath::instanceNumber(MStatus* st) const {
    Node* n = nodeOf(obj_);
    // Evaluation stops at !isValid() before n is used, so n is non-null whenever isWorld() is
    // called.
    if (!isValid() || n->isWorld()) return ret(st, isValid(), 0u);
    std::vector<Node*> c = chainOf(obj_, above_);
    std::vector<std::vector<Node*>> all = scene().dagPaths(n);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == c) return ret(st, true, static_cast<unsigned>(i));
    return ret(st, false, 0u);
}
// Looks at the whole chain, so a node below an instanced transform counts as instanced here.
bool MDagPath::isInstanced(MStatus* st) const { return ret(st, isValid(), isValid() && instancedChain(chainOf(obj_, above_))); }
MFn::Type MDagPath::apiType(MStatus* st) const { return ret(st, isValid(), obj_.apiType()); }
bool MDagPath::hasFn(MFn::Type t, MStatus* st) const { return ret(st, isValid(), obj_.hasFn(t)); }
// The inclusive matrix takes the whole chain, while the exclusive forms stop one node short, so
// they leave out the last node's own transform. The world path uses count 0.
MMatrix MDagPath::inclusiveMatrix(MStatus* st) const {
    std::vector<Node*> c = chainOf(obj_, above_);
    return ret(st, isValid(), toMMatrix(chainMatrix(c, c.size())));
}
MMatrix MDagPath::exclusiveMatrix(MStatus* st) const {
    std::vector<Node*> c = chainOf(obj_, above_);
    return ret(st, isValid(), toMMatrix(chainMatrix(c, c.empty() ? 0 : c.size() - 1)));
}
MMatrix MDagPath::inclusiveMatrixInverse(MStatus* st) const { return ret(st, isValid(), toMMatrix(chainMatrix(chainOf(obj_, above_), chainOf(obj_, above_).size()).inverse())); }
MMatrix MDagPath::exclusiveMatrixInverse(MStatus* st) const {
    std::vector<Node*> c = chainOf(obj_, above_);
    return ret(st, isValid(), toMMatrix(chainMatrix(c, c.empty() ? 0 : c.size() - 1).inverse()));
}
// An explicit parent list is spelled out from the chain; otherwise the node's own fullPath is
// used.
MString MDagPath::fullPathName(MStatus* st) const {
    Node* n = nodeOf(obj_);
    if (n && !above_.empty()) return ret(st, isValid(), MString(chainPath(chainOf(obj_, above_), 0)));
    return ret(st, isValid(), n ? MString(n->fullPath()) : MString());
}
// A chain with no instancing uses the node's own partialPath.
MString MDagPath::partialPathName(MStatus* st) const {
    Node* n = nodeOf(obj_);
    std::vector<Node*> c = chainOf(obj_, above_);
    if (!n || !instancedChain(c)) return ret(st, isValid(), n ? MString(n->partialPath()) : MString());
    // Shortest tail of the path that no other path in the scene ends with.
    for (size_t from = c.size(); from-- > 0;) {
        size_t matches = 0;
        for (Node* other : scene().match(n->name))
            for (const std::vector<Node*>& p : scene().dagPaths(other)) {
                size_t k = c.size() - from;
                if (p.size() < k) continue;
                bool same = true;
                for (size_t i = 0; i < k && same; ++i) same = p[p.size() - k + i]->name == c[from + i]->name;
                matches += same ? 1 : 0;
            }
        // When the whole chain is needed, the leading bar is stripped; if no tail is unique, the
        // full path is returned.
        if (matches == 1) return ret(st, true, MString(chainPath(c, from).substr(from == 0 ? 1 : 0)));
    }
    return ret(st, true, MString(chainPath(c, 0)));
}
// A hidden or intermediate node anywhere on the chain gives false, with a success status.
bool MDagPath::isVisible(MStatus* st) const {
    for (Node* n : chainOf(obj_, above_))
        if (scene().getDouble(n->plug("visibility")) == 0 || scene().getDouble(n->plug("intermediateObject")) != 0)
            return ret(st, true, false);
    return ret(st, isValid(), isValid());
}

// ---------------------------------------------------------------- MFnDagNode

MFnDagNode::MFnDagNode(const MObject& node, MStatus* st) { MStatus s = setObject(node); if (st) *st = s; }
// Attaches to the path's last node only; node() gives a null MObject for an invalid path.
MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* st) { MStatus s = setObject(path); if (st) *st = s; }
MStatus MFnDagNode::setObject(const MObject& o) { return MFnBase::setObject(o); }
MStatus MFnDagNode::setObject(const MDagPath& p) { return MFnBase::setObject(p.node()); }
MObject MFnDagNode::create(const MString& type, const MObject& parent, MStatus* st) { return create(type, MString(), parent, st); }
// A non-null parent that is not a live node fails before anything is created. A type that is not a
// DAG type also fails.
MObject MFnDagNode::create(const MString& type, const MString& name, const MObject& parent, MStatus* st) {
    Node* p = nodeOf(parent);
    if (!parent.isNull() && !p) return ret(st, false, MObject());
    Node* n = scene().createNode(type.str(), name.str(), p);
    if (!n || !n->isDag()) return ret(st, false, MObject());
    obj_ = objOf(n);
    // A shape created without a parent: the new transform is what the host returns.
    if (!p && n->type->isShape) return ret(st, true, objOf(n->parent));
    return ret(st, true, obj_);
}
MObject MFnDagNode::create(const MTypeId& id, const MObject& parent, MStatus* st) { return create(id, MString(), parent, st); }
MObject MFnDagNode::create(const MTypeId& id, const MString& name, const MObject& parent, MStatus* st) {
    NodeType* t = scene().findType(id.id());
    if (!t) return ret(st, false, MObject());
    return create(MString(t->name), name, parent, st);
}
unsigned int MFnDagNode::parentCount(MStatus* st) const {
    Node* n = nodeOf(obj_);
    return ret(st, n != nullptr, n ? static_cast<unsigned>(n->parentCount()) : 0u);
}
// Indexes the dagParents order, the same order that hasParent searches.
MObject MFnDagNode::parent(unsigned int i, MStatus* st) const {
    Node* n = nodeOf(obj_);
    std::vector<Node*> ps = n ? n->dagParents() : std::vector<Node*>();
    bool ok = i < ps.size();
    return ret(st, ok, ok ? objOf(ps[i]) : MObject());
}
unsigned int MFnDagNode::childCount(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? static_cast<unsigned>(n->children.size()) : 0u); }
MObject MFnDagNode::child(unsigned int i, MStatus* st) const {
    Node* n = nodeOf(obj_);
    bool ok = n && i < n->children.size();
    return ret(st, ok, ok ? objOf(n->children[i]) : MObject());
}
bool MFnDagNode::hasParent(const MObject& o, MStatus* st) const {
    Node* n = nodeOf(obj_);
    std::vector<Node*> ps = n ? n->dagParents() : std::vector<Node*>();
    Node* p = nodeOf(o);
    return ret(st, n != nullptr, p && std::find(ps.begin(), ps.end(), p) != ps.end());
}
bool MFnDagNode::hasChild(const MObject& o, MStatus* st) const {
    Node* n = nodeOf(obj_);
    Node* c = nodeOf(o);
    return ret(st, n != nullptr, n && c && std::find(n->children.begin(), n->children.end(), c) != n->children.end());
}
bool MFnDagNode::isChildOf(const MObject& o, MStatus* st) const { return hasParent(o, st); }
bool MFnDagNode::isParentOf(const MObject& o, MStatus* st) const { return hasChild(o, st); }
// Keeping the existing parents makes the child an instance below this node.
MStatus MFnDagNode::addChild(MObject& child, unsigned int index, bool keepExistingParents) {
    Node* n = nodeOf(obj_);
    Node* c = nodeOf(child);
    if (!n || !c) return MStatus::kInvalidParameter;
    if (keepExistingParents) return scene().addInstance(c, n);
    return scene().reparent(c, n, false, nullptr, index == kNextPos ? -1 : static_cast<int>(index));
}
// Only the child's primary parent counts, so a child reached only through an instance is refused.
MStatus MFnDagNode::removeChild(MObject& child) {
    Node* c = nodeOf(child);
    if (!c || c->dagParent() != nodeOf(obj_)) return MStatus::kInvalidParameter;
    return scene().reparent(c, nullptr);
}
MStatus MFnDagNode::getPath(MDagPath& path) const { return MDagPath::getAPathTo(obj_, path); }
MStatus MFnDagNode::getAllPaths(MDagPathArray& paths) const { return MDagPath::getAllPathsTo(obj_, paths); }
MDagPath MFnDagNode::dagPath(MStatus* st) const { MDagPath p; MStatus s = getPath(p); if (st) *st = s; return p; }
MString MFnDagNode::fullPathName(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MString(n->fullPath()) : MString()); }
MString MFnDagNode::partialPathName(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n ? MString(n->partialPath()) : MString()); }
// Directly: the node has several parents; indirectly also through those above it.
bool MFnDagNode::isInstanced(bool indirect, MStatus* st) const {
    Node* n = nodeOf(obj_);
    if (!n || !n->isDag() || n->isWorld()) return ret(st, n != nullptr, false);
    return ret(st, true, indirect ? scene().dagPaths(n).size() > 1 : n->parentCount() > 1);
}
// The world and non-DAG nodes report one instance; total counts every path, otherwise only direct
// parents are counted.
unsigned int MFnDagNode::instanceCount(bool total, MStatus* st) const {
    Node* n = nodeOf(obj_);
    if (!n || !n->isDag() || n->isWorld()) return ret(st, n != nullptr, n ? 1u : 0u);
    return ret(st, true, static_cast<unsigned>(total ? scene().dagPaths(n).size() : n->parentCount()));
}
bool MFnDagNode::isIntermediateObject(MStatus* st) const {
    Node* n = nodeOf(obj_);
    return ret(st, n != nullptr, n && scene().getDouble(n->plug("intermediateObject")) != 0);
}
MStatus MFnDagNode::setIntermediateObject(bool on) {
    Node* n = nodeOf(obj_);
    return n ? scene().setDouble(n->plug("intermediateObject"), on ? 1 : 0) : MStatus(MStatus::kFailure);
}
MMatrix MFnDagNode::transformationMatrix(MStatus* st) const {
    Node* n = nodeOf(obj_);
    return ret(st, n != nullptr, toMMatrix(n ? localMatrix(*n) : Matrix4()));
}

// Climbs primary parents up to the topmost node.
MObject MFnDagNode::dagRoot(MStatus* st) {
    Node* n = nodeOf(obj_);
    if (!n || !n->isDag()) return ret(st, false, MObject());
    while (n->dagParent()) n = n->dagParent();
    return ret(st, true, objOf(n));
}

// The index follows the order of children, as child(i) does.
MStatus MFnDagNode::removeChildAt(unsigned int index) {
    Node* n = nodeOf(obj_);
    if (!n || index >= n->children.size()) return MStatus::kInvalidParameter;
    return scene().reparent(n->children[index], nullptr);
}

// Object-space bounds: a shape's own extent (meshes from their points,
// plug-in shapes and locators through their boundingBox hook); a transform's
// is its children's, each placed by its own transform.
static MBoundingBox objectBounds(Node* n, int depth) {
    MBoundingBox box;
    // Depth is capped at 256, which bounds the recursion.
    if (!n || depth > 256) return box;
    if (n->user) {
        if (auto* shape = dynamic_cast<MPxSurfaceShape*>(n->user.get())) {
            if (shape->isBounded()) box = shape->boundingBox();
        } else if (auto* loc = dynamic_cast<MPxLocatorNode*>(n->user.get())) {
            if (loc->isBounded()) box = loc->boundingBox();
        }
    }
    // A mesh's own point bounds replace any box found through a user hook.
    if (n->hasFn(MFn::kMesh)) box = MFnMesh(objOf(n)).boundingBox();
    if (n->type->isTransform) {
        for (Node* c : n->children) {
            MBoundingBox cb = objectBounds(c, depth + 1);
            if (cb.isEmpty()) continue;
            // Only transform children are moved by their local matrix; a shape's box is already in
            // its parent's space.
            if (c->type->isTransform) cb.transformUsing(toMMatrix(localMatrix(*c)));
            box.expand(cb);
        }
    }
    return box;
}

MBoundingBox MFnDagNode::boundingBox(MStatus* st) const {
    Node* n = nodeOf(obj_);
    return ret(st, n != nullptr, objectBounds(n, 0));
}

// This host keeps no file references and no shared nodes: every node belongs
// to the scene itself, and every one but the defaults a new scene makes is
// written when the scene is saved.
bool MFnDependencyNode::isShared(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, false); }
bool MFnDependencyNode::isFromReferencedFile(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, false); }
bool MFnDependencyNode::canBeWritten(MStatus* st) const { Node* n = nodeOf(obj_); return ret(st, n != nullptr, n && !n->isDefault); }
// The check works on the top attribute of a compound. That attribute must sit at its recorded
// index on this node, so an attribute belonging to another node gives kInvalidAttr.
MFnDependencyNode::MAttrClass MFnDependencyNode::attributeClass(const MObject& attr, MStatus* st) const {
    Node* n = nodeOf(obj_);
    auto a = std::dynamic_pointer_cast<Attribute>(attr.object());
    if (!n || !a) return ret(st, false, kInvalidAttr);
    Attribute* top = a->top();
    bool onNode = top->index >= 0 && static_cast<size_t>(top->index) < n->attributeCount() && n->attributeAt(top->index) == top;
    if (!onNode) return ret(st, false, kInvalidAttr);
    return ret(st, true, top->dynamic ? kLocalDynamicAttr : kNormalAttr);
}
