// Set function set over the scene's membership wiring: whole nodes, and
// shapes with face (or other component) lists.
#include <maya/MDagPath.h>
#include <maya/MFnSet.h>

#include "api/select/select_util.h"
#include "scene/core/scene.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

using host::api::nodeOf;
using host::api::objectOf;
using host::scene::ComponentListData;
using host::scene::Node;
using host::scene::Scene;
using host::scene::SelectionItem;
using host::scene::SetMembership;

namespace {

// Returns the node only when it carries the set function, so every method below can treat any
// other MObject, null included, as "not a set".
Node* setNode(const MObject& o) {
    Node* n = nodeOf(o);
    return n && n->hasFn(MFn::kSet) ? n : nullptr;
}

// A component on a transform means its shape.
Node* componentOwner(Node* n) {
    // Only a transform is redirected, to its first child whose type is a shape. A transform with
    // no shape child, any other node, and null all come back unchanged.
    if (n && n->type->isTransform)
        for (Node* c : n->children)
            if (c->type->isShape) return c;
    return n;
}

// The component strings of one membership, e.g. {"f[0:3]"}; empty = whole object.
struct Member {
    // The member node itself; `components` keeps the stored strings unparsed until a caller needs
    // indices.
    Node* node = nullptr;
    std::vector<std::string> components;
};

// Each node the scene lists for the set gives one Member per matching membership record. Non-DAG
// nodes are always whole members. A DAG node listed without a record naming this set adds nothing.
std::vector<Member> membersOf(Scene& s, Node* set) {
    std::vector<Member> out;
    for (Node* m : s.setMembers(set)) {
        if (!m->isDag()) {
            out.push_back({m, {}});
            continue;
        }
        for (const SetMembership& sm : s.membershipsOf(m)) {
            if (sm.set != set) continue;
            out.push_back({m, sm.wholeObject ? std::vector<std::string>() : sm.components});
            // A whole-object record covers everything, so records after it for this set are not
            // added.
            if (sm.wholeObject) break;
        }
    }
    return out;
}

// Face (vertex, edge ...) indices of a component list on `member`, by kind,
// cut at the member's size.
std::map<std::string, std::vector<int>> indicesByKind(Node& member, const std::vector<std::string>& items) {
    // Each kind is the text before '[', so "f[0:3]" gives "f"; an item with no '[' uses the whole
    // string. Each kind's indices are computed once over the full list. For example, {"f[0:3]",
    // "f[5]", "vtx[2]"} fills "f" and "vtx".
    std::map<std::string, std::vector<int>> out;
    ComponentListData cl;
    cl.items = items;
    for (const std::string& it : items) {
        std::string kind = it.substr(0, it.find('['));
        if (!out.count(kind)) out[kind] = cl.indices(kind, host::scene::componentCount(member, kind));
    }
    return out;
}

// Packs runs of consecutive indices into ranges. For kind "f" and {1,2,3,5}: i=0 extends j to 2,
// giving "f[1:3]"; then i=3 gives "f[5]". Only ascending runs merge. A repeated index such as
// {2,2} yields "f[2]" twice, and an empty list yields nothing.
std::vector<std::string> listOf(const std::string& kind, const std::vector<int>& idx) {
    std::vector<std::string> out;
    for (size_t i = 0; i < idx.size();) {
        size_t j = i;
        while (j + 1 < idx.size() && idx[j + 1] == idx[j] + 1) ++j;
        out.push_back(kind + "[" + std::to_string(idx[i]) + (i == j ? "" : ":" + std::to_string(idx[j])) + "]");
        i = j + 1;
    }
    return out;
}

// Non-DAG nodes go in as objects. DAG nodes use the path getAPathTo returns, which is not
// necessarily the caller's instance. If the strings fail to parse into a component, nothing is
// added and no status reports it.
void addToList(MSelectionList& list, Node* n, const std::vector<std::string>& components) {
    if (!n->isDag()) {
        list.add(objectOf(n));
        return;
    }
    MDagPath path;
    MDagPath::getAPathTo(objectOf(n), path);
    if (components.empty()) {
        list.add(path);
        return;
    }
    host::scene::ObjectPtr comp = host::scene::parseComponent(*n, components);
    if (comp) list.add(path, MObject(comp));
}

// An empty result stands for "no usable component", and every caller turns it into
// kInvalidParameter.
std::vector<std::string> componentStrings(const MObject& component) {
    if (component.isNull()) return {};
    return host::scene::formatComponent(*component.object());
}

// `seen` records each expanded set, so with flatten a loop ends. Tracing outer→inner→{x, outer}:
// outer expands inner, inner adds x, then the second visit to outer returns at once. Without
// flatten, nested sets are added as plain members and only the top set is recorded.
void collect(Scene& s, Node* set, bool flatten, std::set<Node*>& seen, MSelectionList& out) {
    if (!seen.insert(set).second) return;  // sets of sets may loop
    for (const Member& m : membersOf(s, set)) {
        if (flatten && m.node->hasFn(MFn::kSet)) {
            collect(s, m.node, true, seen, out);
            continue;
        }
        addToList(out, m.node, m.components);
    }
}

}  // namespace

MFnSet::MFnSet(const MObject& set, MStatus* st) {
    MStatus s = setObject(set);
    if (st) *st = s;
}

// The restriction is range-checked before any node exists, so a bad value such as 42 creates
// nothing and returns a null object.
MObject MFnSet::create(const MSelectionList& members, Restriction restriction, bool isShared, MStatus* st) {
    Scene& s = host::scene::scene();
    auto fail = [&](MStatus code) {
        if (st) *st = code;
        return MObject();
    };
    if (restriction < kNone || restriction > kRenderableOnly) return fail(MStatus::kInvalidParameter);
    Node* n = s.createNode("objectSet");
    if (!n) return fail(MStatus::kFailure);
    n->isShared = isShared;
    // Indexed by the restriction value, so its order must follow the enum starting at kNone, which
    // has no flag.
    static const char* flags[] = {nullptr, "verticesOnlySet", "edgesOnlySet", "facetsOnlySet", "editPointsOnlySet",
                                  "renderableOnlySet"};
    if (flags[restriction]) s.setDouble(n->plug(flags[restriction]), 1);
    // Must be set before addMembers, which checks setNode(obj_). The set is returned even when
    // some members fail; `st` then carries the first such error.
    obj_ = objectOf(n);
    MStatus added = addMembers(members);
    if (st) *st = added;
    return obj_;
}

// Appends to `members` without clearing it. With flatten, nested sets are replaced by their own
// members, each set expanded at most once.
MStatus MFnSet::getMembers(MSelectionList& members, bool flatten) const {
    Node* set = setNode(obj_);
    if (!set) return MStatus::kFailure;
    std::set<Node*> seen;
    collect(host::scene::scene(), set, flatten, seen, members);
    return MStatus::kSuccess;
}

// The set is checked before the node, so a function set on a non-set reports kFailure even for a
// null object.
MStatus MFnSet::addMember(const MObject& object) {
    Node* set = setNode(obj_);
    Node* n = nodeOf(object);
    if (!set) return MStatus::kFailure;
    if (!n) return MStatus::kInvalidParameter;
    return host::scene::scene().addToSet(set, n);
}

MStatus MFnSet::addMember(const MDagPath& path, const MObject& component) {
    Node* set = setNode(obj_);
    Node* n = nodeOf(path.node());
    if (!set) return MStatus::kFailure;
    if (!n) return MStatus::kInvalidParameter;
    if (component.isNull()) return host::scene::scene().addToSet(set, n);
    std::vector<std::string> items = componentStrings(component);
    if (items.empty()) return MStatus::kInvalidParameter;
    // Components are recorded on componentOwner(n), so faces given on a transform's path land on
    // its shape.
    return host::scene::scene().addToSet(set, componentOwner(n), items);
}

MStatus MFnSet::addMember(const MPlug& plug) {
    // Plugs as set members are not part of what the host stand-in keeps.
    return plug.isNull() ? MStatus::kInvalidParameter : MStatus::kNotImplemented;
}

// Every item is attempted even after a failure, and the first error is kept. Plug items count as
// kNotImplemented.
MStatus MFnSet::addMembers(const MSelectionList& list) {
    if (!setNode(obj_)) return MStatus::kFailure;
    MStatus result;
    for (const SelectionItem& it : list.items()) {
        MStatus one;
        if (!it.plug.isNull()) {
            one = MStatus::kNotImplemented;
        } else if (it.component) {
            MDagPath p;
            // Only the node is used downstream, so any path to it will do here.
            MDagPath::getAPathTo(objectOf(it.node.get()), p);
            one = addMember(p, MObject(it.component));
        } else {
            one = addMember(objectOf(it.node.get()));
        }
        if (one.error() && !result.error()) result = one;
    }
    return result;
}

MStatus MFnSet::removeMember(const MObject& object) {
    Node* set = setNode(obj_);
    Node* n = nodeOf(object);
    if (!set) return MStatus::kFailure;
    if (!n) return MStatus::kInvalidParameter;
    return host::scene::scene().removeFromSet(set, n);
}

// The whole-node case runs before componentOwner, so a transform path with a null component
// removes the transform itself, not its shape.
MStatus MFnSet::removeMember(const MDagPath& path, const MObject& component) {
    Node* set = setNode(obj_);
    Node* n = nodeOf(path.node());
    if (!set) return MStatus::kFailure;
    if (!n) return MStatus::kInvalidParameter;
    Scene& s = host::scene::scene();
    if (component.isNull()) return s.removeFromSet(set, n);
    n = componentOwner(n);
    std::vector<std::string> drop = componentStrings(component);
    if (drop.empty()) return MStatus::kInvalidParameter;
    // A whole-object member keeps the rest of the shape as a component list.
    return s.removeFromSet(set, n, drop);
}

// Unlike addMembers there is no plug branch; an item without a component is removed as a whole
// node.
MStatus MFnSet::removeMembers(const MSelectionList& list) {
    if (!setNode(obj_)) return MStatus::kFailure;
    MStatus result;
    for (const SelectionItem& it : list.items()) {
        MStatus one;
        if (it.component) {
            MDagPath p;
            MDagPath::getAPathTo(objectOf(it.node.get()), p);
            one = removeMember(p, MObject(it.component));
        } else {
            one = removeMember(objectOf(it.node.get()));
        }
        if (one.error() && !result.error()) result = one;
    }
    return result;
}

// Every listed member is removed as a whole node. A failure does not stop the loop, and the first
// error is returned.
MStatus MFnSet::clear() {
    Node* set = setNode(obj_);
    if (!set) return MStatus::kFailure;
    Scene& s = host::scene::scene();
    MStatus result;
    for (Node* m : s.setMembers(set)) {
        MStatus one = s.removeFromSet(set, m);
        if (one.error() && !result.error()) result = one;
    }
    return result;
}

// A plain linear search over the scene's member list, with no component check. `st` is kFailure
// when either the set or the node is missing.
bool MFnSet::isMember(const MObject& object, MStatus* st) const {
    Node* set = setNode(obj_);
    Node* n = nodeOf(object);
    if (st) *st = set && n ? MStatus::kSuccess : MStatus::kFailure;
    if (!set || !n) return false;
    std::vector<Node*> m = host::scene::scene().setMembers(set);
    return std::find(m.begin(), m.end(), n) != m.end();
}

// A null component falls back to the node-level check. Otherwise the asked-for components are
// tested against the first Member for the owning shape.
bool MFnSet::isMember(const MDagPath& path, const MObject& component, MStatus* st) const {
    Node* set = setNode(obj_);
    Node* n = nodeOf(path.node());
    if (st) *st = set && n ? MStatus::kSuccess : MStatus::kFailure;
    if (!set || !n) return false;
    if (component.isNull()) return isMember(path.node(), st);
    n = componentOwner(n);
    std::vector<std::string> want = componentStrings(component);
    if (want.empty()) {
        if (st) *st = MStatus::kInvalidParameter;
        return false;
    }
    for (const Member& m : membersOf(host::scene::scene(), set)) {
        if (m.node != n) continue;
        // A whole-object member holds every component, so any request succeeds.
        if (m.components.empty()) return true;
        // Every asked-for component must be in the set.
        auto have = indicesByKind(*n, m.components);
        ComponentListData asked;
        asked.items = want;
        for (auto& [kind, idx] : indicesByKind(*n, want)) {
            // Components past the end of the shape are in no set.
            const int count = host::scene::componentCount(*n, kind);
            // This check is needed because indicesByKind cuts indices at the shape's size. Without
            // it, f[7] on a six-face mesh would drop out of `idx`, and std::includes of an empty
            // list would report true. A negative count skips the check.
            if (count >= 0 && asked.countPast(kind, count) > 0) return false;
            // std::includes needs both index lists in ascending order. Example: having {1,2,3,5},
            // asking {1,5} passes, while asking {3,4} fails on 4.
            if (!std::includes(have[kind].begin(), have[kind].end(), idx.begin(), idx.end())) return false;
        }
        return true;
    }
    return false;
}

// Flags are tried in table order and the first non-zero one wins. Missing plugs are skipped. A
// non-set gives kNone with kFailure.
MFnSet::Restriction MFnSet::restriction(MStatus* st) const {
    Node* set = setNode(obj_);
    if (st) *st = set ? MStatus::kSuccess : MStatus::kFailure;
    if (!set) return kNone;
    Scene& s = host::scene::scene();
    const std::pair<const char*, Restriction> flags[] = {{"verticesOnlySet", kVerticesOnly},
                                                         {"edgesOnlySet", kEdgesOnly},
                                                         {"facetsOnlySet", kFacetsOnly},
                                                         {"editPointsOnlySet", kEditPointsOnly},
                                                         {"renderableOnlySet", kRenderableOnly}};
    for (const auto& [attr, r] : flags) {
        host::scene::Plug p = set->plug(attr);
        if (!p.isNull() && s.getDouble(p) != 0) return r;
    }
    return kNone;
}

MString MFnSet::annotation(MStatus* st) const {
    Node* set = setNode(obj_);
    if (st) *st = set ? MStatus::kSuccess : MStatus::kFailure;
    // A non-set yields an empty string along with kFailure.
    return set ? MString(host::scene::scene().getString(set->plug("annotation"))) : MString();
}

MStatus MFnSet::setAnnotation(const MString& text) {
    Node* set = setNode(obj_);
    if (!set) return MStatus::kFailure;
    return host::scene::scene().setString(set->plug("annotation"), text.str());
}

namespace {

// Both objects must be sets, or the result is kInvalidParameter. The result list gets this set's
// members first, then, for a union, the members only the other set has.
MStatus combine(const MObject& a, const MObject& b, bool unite, MSelectionList& result) {
    Node* sa = setNode(a);
    Node* sb = setNode(b);
    if (!sa || !sb) return MStatus::kInvalidParameter;
    Scene& s = host::scene::scene();
    std::vector<Member> ma = membersOf(s, sa), mb = membersOf(s, sb);
    // Returns the first Member for the node; later Members for the same node are not consulted.
    auto find = [](std::vector<Member>& in, Node* n) -> Member* {
        for (Member& m : in)
            if (m.node == n) return &m;
        return nullptr;
    };
    // The components two memberships share (or join); none = nothing in common.
    auto merged = [&](const Member& x, const Member* y) -> std::optional<std::vector<std::string>> {
        // Whole objects win a union and give way in an intersection.
        if (!y) {
            if (unite) return x.components;
            return std::nullopt;
        }
        // If one side is whole, a union stays whole (an empty list) and an intersection keeps the
        // other side's list. For example, a whole shape intersected with f[2:3] gives f[2:3].
        if (x.components.empty() || y->components.empty()) {
            if (unite) return std::vector<std::string>();
            return x.components.empty() ? y->components : x.components;
        }
        // Both lists belong to the same node, so x.node's sizes cut both.
        auto hx = indicesByKind(*x.node, x.components), hy = indicesByKind(*x.node, y->components);
        std::vector<std::string> out;
        std::set<std::string> kinds;
        for (auto& k : hx) kinds.insert(k.first);
        for (auto& k : hy) kinds.insert(k.first);
        // A kind missing on one side reads as an empty vector through operator[]. The union then
        // keeps the other side's indices and the intersection gets none. Example: f[0:2] with
        // f[2:3] gives "f[0:3]" for the union and "f[2]" for the intersection.
        for (const std::string& kind : kinds) {
            std::vector<int> r;
            const std::vector<int>& p = hx[kind];
            const std::vector<int>& q = hy[kind];
            if (unite)
                std::set_union(p.begin(), p.end(), q.begin(), q.end(), std::back_inserter(r));
            else
                std::set_intersection(p.begin(), p.end(), q.begin(), q.end(), std::back_inserter(r));
            std::vector<std::string> l = listOf(kind, r);
            out.insert(out.end(), l.begin(), l.end());
        }
        // An empty list would mean "whole object" to addToList, so an intersection with nothing in
        // common must drop the node instead.
        if (!unite && out.empty()) return std::nullopt;
        return out;
    };
    for (const Member& m : ma)
        if (auto c = merged(m, find(mb, m.node))) addToList(result, m.node, *c);
    // Members only the other set has go into the union unchanged.
    if (unite)
        for (const Member& m : mb)
            if (!find(ma, m.node)) addToList(result, m.node, m.components);
    return MStatus::kSuccess;
}

}  // namespace

// kFailure when this function set is not on a set; a non-set `withSet` gives kInvalidParameter
// from combine.
MStatus MFnSet::getUnion(const MObject& withSet, MSelectionList& result) {
    if (!setNode(obj_)) return MStatus::kFailure;
    return combine(obj_, withSet, true, result);
}

MStatus MFnSet::getIntersection(const MObject& withSet, MSelectionList& result) {
    if (!setNode(obj_)) return MStatus::kFailure;
    return combine(obj_, withSet, false, result);
}
