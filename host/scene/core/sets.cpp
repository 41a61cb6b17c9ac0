// Set membership as the host wires it: whole DAG objects through
// instObjGroups[0] -> dagSetMembers, per-face through
// instObjGroups[0].objectGroups[k] (component list in .gcl, a groupId node
// in .gid), other nodes through message -> dnSetMembers.
#include "scene/core/scene.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace host::scene {

namespace {
// A plug counts as set membership only when it lands on a node with the set function set and its
// first path step is dagSetMembers or dnSetMembers; the element index and any deeper path steps
// are not checked.
bool isSetMemberPlug(const Plug& dst) {
    if (dst.isNull() || !dst.node->hasFn(MFn::kSet)) return false;
    const std::string& n = dst.path[0].attr->name;
    return n == "dagSetMembers" || n == "dnSetMembers";
}

// Finds the lowest unused logical index, reading the used indices as ascending: {0,1,3} gives 2,
// {0,1,2} gives 3, {1,2} gives 0, and an empty array gives 0.
unsigned nextFree(Scene& s, const Plug& arrayPlug) {
    std::vector<unsigned> used = s.logicalIndices(arrayPlug);
    unsigned i = 0;
    for (unsigned u : used) {
        if (u != i) break;
        ++i;
    }
    // i stops at the first gap, so it can only be below or equal to back()+1; the comparison picks
    // the gap when there is one, or the slot just past the end when indices run 0..n-1 without a
    // hole.
    return used.empty() ? 0 : (i < used.back() + 1 ? i : used.back() + 1);
}

// Ascending indices as the host writes them: "f[0:2]", "f[5]".
std::vector<std::string> compactList(const std::string& kind, const std::vector<int>& idx) {
    // Consecutive values fold into one run: {0,1,2,5} gives "f[0:2]" and "f[5]". Unsorted input is
    // not sorted first, so {2,1} comes out as two single items.
    std::vector<std::string> out;
    for (size_t i = 0; i < idx.size();) {
        size_t j = i;
        while (j + 1 < idx.size() && idx[j + 1] == idx[j] + 1) ++j;
        out.push_back(i == j ? kind + "[" + std::to_string(idx[i]) + "]"
                             : kind + "[" + std::to_string(idx[i]) + ":" + std::to_string(idx[j]) + "]");
        i = j + 1;
    }
    return out;
}

std::vector<std::string> compactFaces(const std::vector<int>& idx) { return compactList("f", idx); }

// The kinds named by component items ("f", "vtx", "e" ...), in first-seen order.
std::vector<std::string> kindsOf(const std::vector<std::string>& items) {
    // Items with no '[' or a leading '[' name no kind and are skipped; duplicates keep their first
    // position.
    std::vector<std::string> kinds;
    for (const std::string& it : items) {
        size_t b = it.find('[');
        if (b == std::string::npos || b == 0) continue;
        std::string k = it.substr(0, b);
        if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
    }
    return kinds;
}

// A count of -1, as componentCount returns for an unknown kind, is passed through as is; refused
// collects whatever text ComponentListData::indices declines.
std::vector<int> indicesOf(const std::vector<std::string>& items, const std::string& kind, int count = -1,
                           std::string* refused = nullptr) {
    ComponentListData l;
    l.items = items;
    return l.indices(kind, count, refused);
}

// "f[3]" or "f[0:5]": one index or range (a "*", "cv[1][2]" or other text is not).
bool simpleItem(const std::string& it) {
    // The text must hold exactly one bracket pair of digits or digits:digits. "cv[1][2]" fails
    // because the scan stops before the last ']'; "f[*]" fails because there are no digits.
    size_t br = it.find('[');
    if (br == std::string::npos || br == 0 || it.back() != ']') return false;
    size_t i = br + 1, digits = 0;
    while (i < it.size() && std::isdigit(static_cast<unsigned char>(it[i]))) ++i, ++digits;
    if (digits == 0) return false;
    // it[i] is always in range here: the string ends in ']', which is not a digit, so the digit
    // loop stops at or before it.
    if (it[i] == ':') {
        size_t d2 = 0;
        for (++i; i < it.size() && std::isdigit(static_cast<unsigned char>(it[i])); ++i) ++d2;
        if (d2 == 0) return false;
    }
    // True only when the scan has reached the final ']'; trailing text such as "f[3x]" leaves i
    // short of it.
    return i == it.size() - 1;
}

// Union of two component lists of a shape, one compact run list per kind,
// cut at the shape's component counts where known; items that are not a
// single index or range are kept as written.
std::vector<std::string> mergeItems(Node& member, const std::vector<std::string>& a, const std::vector<std::string>& b,
                                    std::string* refused = nullptr) {
    // Both lists are concatenated before normalising, so duplicates and overlaps between a and b
    // collapse into one run list per kind.
    std::vector<std::string> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::vector<std::string> out, verbatim;
    for (const std::string& k : kindsOf(all)) {
        std::vector<int> idx = indicesOf(all, k, componentCount(member, k), refused);
        std::vector<std::string> l = compactList(k, idx);
        out.insert(out.end(), l.begin(), l.end());
    }
    // Every item that is not a plain index or range is appended once, after all run lists, in
    // first-seen order.
    for (const std::string& it : all)
        if (!simpleItem(it) && std::find(verbatim.begin(), verbatim.end(), it) == verbatim.end()) verbatim.push_back(it);
    out.insert(out.end(), verbatim.begin(), verbatim.end());
    return out;
}

// Function-local static, built on first use, so registration from other files' static initialisers
// finds it ready.
std::vector<ComponentCounter>& counters() {
    static std::vector<ComponentCounter> c;
    return c;
}

MStatus putData(Scene& s, const Plug& p, DataPtr d) { return s.set(p, Value(std::move(d)), nullptr, true); }

// Reads the objectGrpCompList child of one objectGroups element; an empty list comes back when
// that child attribute is absent or its data is not a component list.
std::vector<std::string> groupComponents(Scene& s, Node* shape, const Plug& og) {
    Attribute* gcl = og.attr()->child("objectGrpCompList");
    DataPtr d = gcl ? s.getData(og.child(gcl)) : nullptr;
    if (auto cl = std::dynamic_pointer_cast<ComponentListData>(d)) return cl->items;
    return {};
}
}  // namespace

// Walks the shape's outgoing connections; a one-step source path (instObjGroups[i]) is a
// whole-object membership, a two-step path ending in objectGroups is a per-face one carrying its
// group index and component text, and any other source into a set is skipped.
std::vector<SetMembership> Scene::membershipsOf(Node* shape) const {
    std::vector<SetMembership> out;
    if (!shape) return out;
    // getData is called through a non-const Scene, so the const is cast away only for reading.
    Scene& s = const_cast<Scene&>(*this);
    for (const auto& o : shape->outputs) {
        const Plug& dst = o.second;
        if (!isSetMemberPlug(dst)) continue;
        Plug src{shape, o.first};
        SetMembership m;
        m.set = dst.node;
        if (o.first.size() == 1) {
            m.wholeObject = true;
        } else if (o.first.size() == 2 && o.first[1].attr->name == "objectGroups") {
            m.objectGroup = o.first[1].index;
            m.components = groupComponents(s, shape, src);
        } else {
            continue;
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Each set appears once, in the order its first membership connection is met, whether
// whole-object, per-face or message-based.
std::vector<Node*> Scene::setsOf(Node* member) const {
    std::vector<Node*> out;
    if (!member) return out;
    for (const auto& o : member->outputs)
        if (isSetMemberPlug(o.second) && std::find(out.begin(), out.end(), o.second.node) == out.end())
            out.push_back(o.second.node);
    return out;
}

// Lists each source node feeding a membership plug once, so a shape with several object groups in
// the set appears a single time.
std::vector<Node*> Scene::setMembers(Node* set) const {
    std::vector<Node*> out;
    if (!set || !set->hasFn(MFn::kSet)) return out;
    for (const auto& in : set->inputs) {
        Plug dst{set, in.first};
        if (!isSetMemberPlug(dst)) continue;
        if (std::find(out.begin(), out.end(), in.second.node) == out.end()) out.push_back(in.second.node);
    }
    return out;
}

MStatus Scene::removeFromSet(Node* set, Node* member, std::string* error) {
    if (!set || !member) return MStatus::kInvalidParameter;
    std::vector<Connection> drop;
    // Connections are gathered first so the walk over member->outputs is finished before any
    // disconnect runs. Every membership link from member to set goes, whole-object and per-face
    // alike; a member not in the set still yields success.
    for (const auto& o : member->outputs)
        if (o.second.node == set && isSetMemberPlug(o.second)) drop.push_back(Connection{Plug{member, o.first}, o.second});
    for (const Connection& c : drop) disconnect(c.src, c.dst);
    return MStatus::kSuccess;
}

// An empty component list removes the whole membership.
MStatus Scene::removeFromSet(Node* set, Node* member, const std::vector<std::string>& components, std::string* error) {
    if (components.empty()) return removeFromSet(set, member, error);
    if (!set || !member || !set->hasFn(MFn::kSet)) {
        if (error) *error = "removeFromSet needs a set and a member";
        return MStatus::kInvalidParameter;
    }
    if (set->locked) {
        if (error) *error = "The set '" + set->name + "' is locked";
        return MStatus::kFailure;
    }
    std::vector<std::string> kinds = kindsOf(components);
    if (kinds.empty()) {
        if (error) *error = "No components named to remove from '" + set->name + "'";
        return MStatus::kInvalidParameter;
    }
    for (const SetMembership& m : membershipsOf(member)) {
        if (m.set != set) continue;
        std::vector<std::string> keep;
        if (m.wholeObject) {
            // The rest of the shape stays: the whole membership becomes a list.
            if (kinds.size() != 1) {
                if (error) *error = "Name one kind of component to remove from a whole-object member";
                return MStatus::kInvalidParameter;
            }
            // A whole-object member is rewritten as the complement: with 6 faces and "f[1:2]"
            // removed, rest is {0,3,4,5} and keep becomes "f[0]", "f[3:5]".
            int n = componentCount(*member, kinds[0]);
            if (n < 0) {
                if (error)
                    *error = "Cannot remove components of '" + member->name + "' from '" + set->name +
                             "': the shape has no " + kinds[0] + " components to count.";
                return MStatus::kFailure;
            }
            // binary_search relies on indices returning ascending values.
            std::vector<int> gone = indicesOf(components, kinds[0], n), rest;
            for (int i = 0; i < n; ++i)
                if (!std::binary_search(gone.begin(), gone.end(), i)) rest.push_back(i);
            keep = compactList(kinds[0], rest);
        } else {
            // Kinds the member holds but the request does not name keep all their indices; kinds
            // named only in the request are ignored.
            std::vector<std::string> haveKinds = kindsOf(m.components);
            for (const std::string& k : haveKinds) {
                int n = componentCount(*member, k);
                std::vector<int> have = indicesOf(m.components, k, n), gone = indicesOf(components, k, n), rest;
                std::set_difference(have.begin(), have.end(), gone.begin(), gone.end(), std::back_inserter(rest));
                std::vector<std::string> l = compactList(k, rest);
                keep.insert(keep.end(), l.begin(), l.end());
            }
            // The comparison is on text, so a stored list written differently from compactList's
            // form is rewritten even when no component was removed.
            if (keep == m.components) return MStatus::kSuccess;
        }
        // The old links are dropped and what remains is added back through addToSet, which makes a
        // fresh object group and groupId; only the first membership of member in this set is
        // handled.
        MStatus st = removeFromSet(set, member, error);
        if (st.error() || keep.empty()) return st;
        return addToSet(set, member, keep, error);
    }
    return MStatus::kSuccess;
}

MStatus Scene::addToSet(Node* set, Node* member, const std::vector<std::string>& components, std::string* error) {
    if (!set || !member || !set->hasFn(MFn::kSet) || set->deleted || member->deleted) {
        if (error) *error = "addToSet needs a set and a member";
        return MStatus::kInvalidParameter;
    }
    if (set->locked) {
        if (error) *error = "The set '" + set->name + "' is locked";
        return MStatus::kFailure;
    }
    // The world node and non-DAG nodes join through message into dnSetMembers, at most once per
    // set.
    const bool dag = member->isDag() && !member->isWorld();
    // Shading engines form a partition: a shape or face may sit in only one of them.
    const bool partitioned = set->hasFn(MFn::kShadingEngine);
    if (!dag) {
        for (Node* s : setsOf(member))
            if (s == set) return MStatus::kSuccess;
        Plug dn = set->plug("dnSetMembers");
        return connect(member->plug("message"), dn.element(nextFree(*this, dn)), false, error);
    }
    Plug iog0 = member->plug("instObjGroups").element(0);
    Plug dsm = set->plug("dagSetMembers");
    // Whole-object add: in a partition the member first leaves every other shading engine, then
    // any per-face links to this set are cut so the single instObjGroups[0] link replaces them.
    if (components.empty()) {
        if (partitioned)
            for (Node* other : setsOf(member))
                if (other != set && other->hasFn(MFn::kShadingEngine)) removeFromSet(other, member);
        for (const SetMembership& m : membershipsOf(member))
            if (m.set == set && m.wholeObject) return MStatus::kSuccess;
        // A whole-object membership replaces per-face ones in the same set.
        removeFromSet(set, member);
        return connect(iog0, dsm.element(nextFree(*this, dsm)), false, error);
    }
    // Per-face membership. Nothing changes when the list names nothing the shape has.
    std::string refused;
    // Merging with an empty list normalises the request and reports refused text; nothing is
    // connected when anything is refused or nothing remains.
    const std::vector<std::string> wantedItems = mergeItems(*member, {}, components, &refused);
    if (!refused.empty()) {
        if (error) *error = "Cannot add components of '" + member->name + "' to '" + set->name + "': " + refused;
        return MStatus::kInvalidParameter;
    }
    if (wantedItems.empty()) {
        if (error) *error = "No components of '" + member->name + "' are named by the given list";
        return MStatus::kInvalidParameter;
    }
    ComponentListData wanted;
    wanted.items = components;
    // The face indices come from the raw request; a count of -1 from componentCount passes through
    // unchanged.
    std::vector<int> faces = wanted.indices("f", componentCount(*member, "f"));
    if (partitioned) {
        // A shading group holding the whole shape keeps the other faces only,
        // so every face stays in exactly one group of the partition.
        for (const SetMembership& m : membershipsOf(member)) {
            // Only the first whole-object membership in another shading engine is split, since the
            // loop breaks after it.
            if (m.set == set || !m.set->hasFn(MFn::kShadingEngine) || !m.wholeObject) continue;
            int n = componentCount(*member, "f");
            if (n < 0) {
                if (error)
                    *error = "Cannot move faces of '" + member->name + "' out of '" + m.set->name +
                             "': the shape has no faces to count.";
                return MStatus::kFailure;
            }
            std::vector<int> rest;
            // Two pointers over ascending lists: with n=4 and faces {1,2}, rest is {0,3}, so the
            // other group keeps "f[0]", "f[3]".
            for (int f = 0, k = 0; f < n; ++f) {
                while (k < int(faces.size()) && faces[size_t(k)] < f) ++k;
                if (k >= int(faces.size()) || faces[size_t(k)] != f) rest.push_back(f);
            }
            Node* other = m.set;
            removeFromSet(other, member);
            if (!rest.empty()) {
                // The recursive add is per-face, so the other group gets its own object group and
                // groupId like any new face list.
                MStatus st = addToSet(other, member, compactFaces(rest), error);
                if (st.error()) return st;
            }
            break;
        }
        // membershipsOf is read again because the split above changed the connections. Per-face
        // groups in other shading engines lose the requested faces; one left with no faces is
        // removed, others get their list rewritten in place.
        for (const SetMembership& m : membershipsOf(member)) {
            if (m.set == set || !m.set->hasFn(MFn::kShadingEngine)) continue;
            if (m.wholeObject) continue;
            ComponentListData have;
            have.items = m.components;
            std::vector<int> keep;
            std::vector<int> hv = have.indices("f", componentCount(*member, "f"));
            std::set_difference(hv.begin(), hv.end(), faces.begin(), faces.end(), std::back_inserter(keep));
            // The list is written at instObjGroups[0].objectGroups[k], k being the index read back
            // from that membership.
            Plug og = iog0.child(iog0.attr()->child("objectGroups")).element(static_cast<unsigned>(m.objectGroup));
            if (keep.empty()) {
                removeFromSet(m.set, member);
            } else {
                auto cl = std::make_shared<ComponentListData>();
                cl->items = compactFaces(keep);
                putData(*this, og.child(og.attr()->child("objectGrpCompList")), cl);
            }
        }
    }
    Plug ogArray = iog0.child(iog0.attr()->child("objectGroups"));
    // An existing membership in this set absorbs the new components: a whole-object one already
    // covers them, a per-face one has its stored list merged with the request.
    for (const SetMembership& m : membershipsOf(member)) {
        if (m.set != set) continue;
        if (m.wholeObject) return MStatus::kSuccess;
        auto cl = std::make_shared<ComponentListData>();
        cl->items = mergeItems(*member, m.components, components);
        Plug og = ogArray.element(static_cast<unsigned>(m.objectGroup));
        return putData(*this, og.child(og.attr()->child("objectGrpCompList")), cl);
    }
    // A new object group takes the first free objectGroups index; its list is written before the
    // groupId node is made.
    unsigned g = nextFree(*this, ogArray);
    Plug og = ogArray.element(g);
    auto cl = std::make_shared<ComponentListData>();
    cl->items = wantedItems;
    MStatus st = putData(*this, og.child(og.attr()->child("objectGrpCompList")), cl);
    if (st.error()) return st;
    Node* gid = createNode("groupId", "groupId#", nullptr, error);
    if (!gid) return MStatus::kFailure;
    std::vector<double> ids;
    int maxId = 0;
    // The new id is one above the largest among the other groupId nodes: ids 3 and 7 give 8; with
    // none, it is 1.
    for (const auto& n : nodes_)
        if (n.get() != gid && n->type == gid->type) maxId = std::max(maxId, static_cast<int>(getDouble(n->plug("groupId"))));
    setDouble(gid->plug("groupId"), maxId + 1);
    st = connect(gid->plug("groupId"), og.child(og.attr()->child("objectGroupId")), false, error);
    if (st.error()) return st;
    Plug gn = set->plug("groupNodes");
    connect(gid->plug("message"), gn.element(nextFree(*this, gn)));
    // Finally the object group plug itself joins the set through the next free dagSetMembers
    // element.
    return connect(og, dsm.element(nextFree(*this, dsm)), false, error);
}

namespace {
// Parser and formatter registries are function-local statics like the counters, filled only
// through the register functions below.
std::vector<ComponentParser>& parsers() {
    static std::vector<ComponentParser> p;
    return p;
}
std::vector<ComponentFormatter>& formatters() {
    static std::vector<ComponentFormatter> f;
    return f;
}
}  // namespace

void registerComponentParser(ComponentParser p) { parsers().push_back(std::move(p)); }
void registerComponentCounter(ComponentCounter c) { counters().push_back(std::move(c)); }

// Counters are asked in registration order; the first non-negative answer wins, and -1 means no
// counter knows that kind on this shape.
int componentCount(Node& shape, const std::string& kind) {
    for (auto& c : counters()) {
        int n = c(shape, kind);
        if (n >= 0) return n;
    }
    return -1;
}
void registerComponentFormatter(ComponentFormatter f) { formatters().push_back(std::move(f)); }

// The first parser returning a non-null object wins; null means none understood the items.
ObjectPtr parseComponent(Node& shape, const std::vector<std::string>& items) {
    for (auto& p : parsers())
        if (ObjectPtr o = p(shape, items)) return o;
    return nullptr;
}

// The first formatter returning true supplies the items; when none does, the result is empty.
std::vector<std::string> formatComponent(const Object& component) {
    std::vector<std::string> items;
    for (auto& f : formatters())
        if (f(component, items)) return items;
    return {};
}

}  // namespace host::scene
