// Commands that batch scripts use on meshes and their history: listHistory,
// pointPosition, filterExpand, xform on vertices, and deleting history.
#include "scene/commands/cmd_common.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/mesh_file.h"
#include "scene/poly/poly_commands.h"
#include "scene/poly/poly_eval.h"

#include <algorithm>
#include <set>

namespace host::scene {

using namespace cmds;

namespace {

// Incoming connections in attribute order (then element order), so walks
// come out the same on every run.
std::vector<Plug> sourcesInOrder(Node* n) {
    // Each incoming connection gets a sort key of its top attribute's index and the first path
    // element's index. Adding 1<<20 puts dynamic attributes after static ones whose index is below
    // that. For example, static attribute 3, element 2 gives (3,2), while dynamic attribute 1
    // gives (1048577,0) and comes later.
    std::vector<std::pair<std::pair<int, int>, Plug>> v;
    for (const auto& [path, src] : n->inputs) {
        Attribute* top = path.empty() ? nullptr : path.front().attr->top();
        int idx = top ? top->index : 0;
        if (top && top->dynamic) idx += 1 << 20;
        v.push_back({{idx, path.front().index}, src});
    }
    // The stable sort keeps the map's own order among equal keys, such as several children of one
    // compound element.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Plug> out;
    for (auto& e : v) out.push_back(e.second);
    return out;
}

bool isMessage(const Plug& p) { return p.attr() && p.attr()->kind == AttrKind::Message; }

// The shapes a transform stands for in history commands: its shapes, the
// intermediate ones last.
std::vector<Node*> startNodes(Node* n) {
    // A node that is not a transform stands only for itself.
    if (!isTransform(n)) return {n};
    std::vector<Node*> shapes, hidden;
    for (Node* c : n->children)
        if (isShape(c)) (isIntermediate(c) ? hidden : shapes).push_back(c);
    shapes.insert(shapes.end(), hidden.begin(), hidden.end());
    // A transform with no shape children stands for itself, so the history walk still has a start.
    if (shapes.empty()) shapes.push_back(n);
    return shapes;
}

// ------------------------------------------------------------ listHistory

// Upstream (or downstream with -future) through data connections, depth
// first, each node once; message connections (set and bookkeeping links)
// are not history. The node asked about comes first.
MelValue listHistoryCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("f", "future", {ArgType::Bool})
                                   .flag("pdo", "pruneDagObjects", {ArgType::Bool})
                                   .flag("lv", "levels", {ArgType::Int})
                                   .flag("bf", "breadthFirst")
                                   .flag("gl", "groupLevels", {ArgType::Bool})
                                   .flag("il", "interestLevel", {ArgType::Int})
                                   .flag("lf", "leaf", {ArgType::Bool})
                                   .flag("ac", "allConnections", {ArgType::Bool})
                                   .flag("af", "allFuture", {ArgType::Bool})
                                   .objects(0);
    // Only -future, -levels, -breadthFirst and -pruneDagObjects change what is collected or
    // returned below.
    ParsedArgs a = p.parse(ctx);
    std::vector<Node*> objs;
    std::vector<std::string> words = objectWords(a);
    if (words.empty()) objs = selectedNodes();
    // For a word like "pCube1.vtx[3]", only the text before the first dot names the node. A name
    // that findNode cannot resolve is dropped later by the null check in the walk.
    for (const std::string& w : words) objs.push_back(findNode(w.substr(0, w.find('.'))));
    if (objs.empty()) fail("listHistory: no object is named or selected.");
    const bool future = a.isSet("f") && a.flagBool("f");
    // A levels value of 0 means no depth limit.
    const int levels = a.flagIntOr("lv", 0);
    const bool breadth = a.isSet("bf");
    std::vector<Node*> result;
    std::set<Node*> seen;
    struct Item {
        Node* n;
        int depth;
    };
    for (Node* o : objs) {
        // Future walks start at the object as named. Upstream walks start at its shapes,
        // intermediate ones last.
        std::vector<Node*> starts = future ? std::vector<Node*>{o} : startNodes(o);
        std::vector<Item> work;
        // Starts are pushed in reverse, so a depth-first pop from the back takes the first start
        // first.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) work.push_back({*it, 0});
        while (!work.empty()) {
            Item it;
            if (breadth) {
                it = work.front();
                // Breadth-first takes from the front, making the vector a queue. Each pop costs a
                // shift of the remaining items.
                work.erase(work.begin());
            } else {
                it = work.back();
                work.pop_back();
            }
            // The seen set is shared by all objects. A node reached from two objects is listed
            // once, under the first object that reaches it.
            if (!it.n || it.n->deleted || !seen.insert(it.n).second) continue;
            result.push_back(it.n);
            // A node at the depth limit is listed but not expanded. With -levels 1, the starts and
            // their direct sources are listed, and nothing beyond them.
            if (levels > 0 && it.depth >= levels) continue;
            std::vector<Node*> next;
            if (future) {
                for (const auto& [path, dst] : it.n->outputs) {
                    Plug src{it.n, path};
                    // Downstream, message links are skipped. DAG destinations that are not shapes
                    // (transforms and similar) are skipped too, unless the connection loops back
                    // to the node itself.
                    if (!dst.node || isMessage(src) || (dst.node->isDag() && !isShape(dst.node) && dst.node != it.n))
                        continue;
                    // Duplicates within one node's neighbours are dropped, and the first
                    // occurrence keeps its place.
                    if (std::find(next.begin(), next.end(), dst.node) == next.end()) next.push_back(dst.node);
                }
            } else {
                for (const Plug& src : sourcesInOrder(it.n)) {
                    // Upstream, the walk never enters the world node or the scene's default nodes.
                    if (!src.node || isMessage(src) || src.node->isWorld() || src.node->isDefault) continue;
                    if (std::find(next.begin(), next.end(), src.node) == next.end()) next.push_back(src.node);
                }
            }
            if (breadth) {
                for (Node* n : next) work.push_back({n, it.depth + 1});
            } else {
                // Neighbours are pushed reversed, so the first source in attribute order is popped
                // next and the walk stays in attribute order.
                for (auto r = next.rbegin(); r != next.rend(); ++r) work.push_back({*r, it.depth + 1});
            }
        }
    }
    std::vector<std::string> names;
    for (Node* n : result) {
        // -pruneDagObjects only hides DAG nodes from the result. The walk has already gone through
        // them.
        if (a.isSet("pdo") && a.flagBool("pdo") && n->isDag()) continue;
        names.push_back(nodeName(n));
    }
    return MelValue(names);
}

// ------------------------------------------------------------ components

struct ComponentWord {
    // This is the mesh shape the component belongs to. A transform word resolves to its first
    // non-intermediate mesh child.
    Node* shape = nullptr;
    Node* named = nullptr;  // the node as the word names it
    // The parsed component, held only when it is single-indexed (vertices, edges, faces or UVs).
    std::shared_ptr<SingleIndexedComponent> comp;
};

// Returns the node itself when it is a mesh shape, otherwise its first non-intermediate mesh
// child. An intermediate mesh under a transform is never chosen. Returns null when there is no
// mesh.
Node* meshOfNode(Node* n) {
    if (!n) return nullptr;
    if (isMeshShape(n)) return n;
    for (Node* c : n->children)
        if (isMeshShape(c) && !isIntermediate(c)) return c;
    return nullptr;
}

// "pCube1.vtx[3]", "pCubeShape1.f[0:2]": the mesh and its component.
bool parseComponentWord(const std::string& w, ComponentWord& out, bool mustBeMesh = true) {
    // The text is split at the first dot: the node name before it, the component text after it. A
    // word without a dot is not a component word.
    size_t dot = w.find('.');
    if (dot == std::string::npos) return false;
    Node* n = findNode(w.substr(0, dot));
    Node* shape = meshOfNode(n);
    // With mustBeMesh false, a non-mesh object returns false so the caller can skip it. A
    // component that does not parse still fails either way.
    if (!shape) {
        if (mustBeMesh) fail("Object " + w.substr(0, dot) + " is not a polygon mesh.");
        return false;
    }
    ObjectPtr comp = parseComponent(*shape, {w.substr(dot + 1)});
    auto sic = std::dynamic_pointer_cast<SingleIndexedComponent>(comp);
    if (!sic) fail("No components match " + w + ".");
    out.shape = shape;
    out.named = n;
    out.comp = sic;
    return true;
}

// The caller's hold keeps the mesh data alive. The returned reference is valid only as long as
// hold is.
const Mesh& geometryOrFail(Node* shape, MeshDataPtr& hold) {
    hold = shapeGeometry(shape);
    if (!hold) {
        // When the shape has no geometry, the failure names the unevaluated history nodes if they
        // are known.
        std::string why = unevaluatedHistory(*shape);
        fail("Mesh " + shape->name + " has no geometry" +
             (why.empty() ? std::string(".") : ": its history (" + why + ") is not evaluated."));
    }
    return hold->mesh;
}

std::vector<int> verticesOf(const ComponentWord& c, const Mesh& m) {
    // Only vertex components are accepted, so edges, faces and UVs fail here.
    if (c.comp->kind != MFn::kMeshVertComponent) fail("Only vertices (.vtx) have positions.");
    // Open ranges resolve against the vertex count. Each index is then range-checked, so callers
    // can index points() directly.
    std::vector<int> vs = c.comp->resolve(m.numVertices());
    for (int v : vs)
        if (v < 0 || v >= m.numVertices()) fail("Vertex " + std::to_string(v) + " does not exist.");
    return vs;
}

// toUi and fromUi convert distances between internal and UI units.
double toUi(double v) { return toUiUnits(UnitType::kDistance, v); }
double fromUi(double v) { return fromUiUnits(UnitType::kDistance, v); }

// pointPosition: a vertex's position, in world space unless -local.
MelValue pointPositionCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser().flag("w", "world").flag("l", "local").objects(0, 1);
    ParsedArgs a = p.parse(ctx);
    std::vector<std::string> words = objectWords(a);
    std::string w;
    if (!words.empty()) {
        w = words[0];
    } else {
        // Only the first selected item with a component is used, and only its first formatted
        // item. If that item is a range naming several vertices, the count check below fails.
        for (const SelectionItem& it : scene().activeSelection())
            if (it.component) {
                std::vector<std::string> items = formatComponent(*it.component);
                if (!items.empty()) w = nodeName(it.node.get()) + "." + items[0];
                break;
            }
    }
    if (w.empty()) fail("pointPosition: give a point such as pCube1.vtx[0].");
    ComponentWord c;
    // A word without a dot returns false here and is treated as a locator or transform.
    if (!parseComponentWord(w, c)) {
        // A locator or transform: its world position.
        Node* n = findNode(w);
        // The position is the translation row m[3] of the world matrix. With -local the matrix is
        // the identity, so the result is the origin.
        Matrix4 m = a.isSet("l") ? Matrix4() : worldMatrix(n);
        return MelValue(std::vector<double>{toUi(m.m[3][0]), toUi(m.m[3][1]), toUi(m.m[3][2])});
    }
    MeshDataPtr hold;
    const Mesh& m = geometryOrFail(c.shape, hold);
    std::vector<int> vs = verticesOf(c, m);
    // Exactly one vertex is required. "vtx[0:2]" names three and fails.
    if (vs.size() != 1) fail("pointPosition: give one point (" + w + " names " + std::to_string(vs.size()) + ").");
    // Points are in object space. -local copies them unchanged, otherwise they go through the
    // shape's world matrix. Both cases are converted to UI units.
    double in[3] = {m.points()[size_t(vs[0])].x, m.points()[size_t(vs[0])].y, m.points()[size_t(vs[0])].z}, o[3];
    if (a.isSet("l")) std::copy(in, in + 3, o);
    else transformPoint(worldMatrix(c.shape), in, o);
    return MelValue(std::vector<double>{toUi(o[0]), toUi(o[1]), toUi(o[2])});
}

// ------------------------------------------------------------ filterExpand

// Selection mask numbers of the host: 12 polygon objects, 31 vertices,
// 32 edges, 34 faces, 35 UVs, 9 NURBS curves, 10 NURBS surfaces.
int maskOf(const ComponentWord& c) {
    // Kinds outside these four give -1, and filterExpand then skips the word.
    switch (c.comp->kind) {
    case MFn::kMeshVertComponent: return 31;
    case MFn::kMeshEdgeComponent: return 32;
    case MFn::kMeshPolygonComponent: return 34;
    case MFn::kMeshMapComponent: return 35;
    default: return -1;
    }
}

MelValue filterExpandCmd(CommandContext& ctx) {
    static const ArgParser p = ArgParser()
                                   .flag("sm", "selectionMask", {ArgType::Int}, true)
                                   .flag("ex", "expand", {ArgType::Bool})
                                   .flag("fp", "fullPath", {ArgType::Bool})
                                   .flag("ssm", "symSeam", {ArgType::Bool})
                                   .flag("sma", "symActive", {ArgType::Bool})
                                   .objects(0);
    ParsedArgs a = p.parse(ctx);
    std::set<int> masks;
    // -sm may be repeated and each use adds a mask. An empty set accepts every mask.
    for (size_t i = 0; i < a.useCount("sm"); ++i) masks.insert(a.flagInt("sm", 0, i));
    // Expansion is on unless -ex is given as false.
    const bool expand = a.isSet("ex") ? a.flagBool("ex") : true;
    const bool full = a.isSet("fp") && a.flagBool("fp");
    std::vector<std::string> words = objectWords(a);
    // With no words, the selection is used with full names. Components become "node.item", one
    // word per formatted item.
    if (words.empty())
        for (const SelectionItem& it : scene().activeSelection()) {
            std::string name = nodeName(it.node.get(), true);
            if (!it.component) {
                words.push_back(name);
                continue;
            }
            for (const std::string& item : formatComponent(*it.component)) words.push_back(name + "." + item);
        }
    std::vector<std::string> out;
    std::set<std::string> seen;
    // add drops repeats and keeps first-seen order.
    auto add = [&](const std::string& s) {
        if (seen.insert(s).second) out.push_back(s);
    };
    for (const std::string& w : words) {
        ComponentWord c;
        if (w.find('.') == std::string::npos) {
            for (Node* n : nodesMatching(w, true)) {
                // A whole object is mask 12 when it is, or has, a non-intermediate mesh. Otherwise
                // its first non-intermediate shape's type decides between 9 and 10.
                int mask = meshOfNode(n) ? 12 : -1;
                Node* shape = isShape(n) ? n : nullptr;
                if (!shape)
                    for (Node* k : n->children)
                        if (isShape(k) && !isIntermediate(k)) {
                            shape = k;
                            break;
                        }
                if (mask < 0 && shape) {
                    std::string t = shape->typeName();
                    if (t == "nurbsCurve") mask = 9;
                    else if (t == "nurbsSurface") mask = 10;
                }
                // Whole objects are reported by their transform's name, whatever node the word
                // named.
                if (masks.empty() || masks.count(mask)) add(nodeName(transformOf(n), full));
            }
            continue;
        }
        // Component words on non-mesh objects are skipped silently here.
        if (!parseComponentWord(w, c, false)) continue;
        int mask = maskOf(c);
        if (mask < 0 || (!masks.empty() && !masks.count(mask))) continue;
        Node* owner = transformOf(c.shape);
        std::string prefix = nodeName(owner, full) + ".";
        // Without expansion, ranges stay compact, such as "f[0:2]".
        if (!expand) {
            for (const std::string& item : c.comp->toStrings()) add(prefix + item);
            continue;
        }
        MeshDataPtr hold = shapeGeometry(c.shape);
        int count = 0;
        if (hold) {
            const Mesh& m = hold->mesh;
            // The count bounds the resolve below. UVs are counted in the current UV set. With no
            // geometry or no UV sets the count is 0. For example, on a cube with 8 vertices,
            // "vtx[0:2]" expands to vtx[0], vtx[1] and vtx[2].
            count = mask == 31 ? m.numVertices() : mask == 32 ? m.numEdges() : mask == 34 ? m.numFaces()
                    : m.numUVSets() ? int(m.uvSet(m.currentUVSet()).u.size()) : 0;
        }
        const char* kind = componentPrefix(c.comp->kind);
        for (int i : c.comp->resolve(count)) add(prefix + kind + "[" + std::to_string(i) + "]");
    }
    // With no matches the result is an empty value, not an empty array.
    if (out.empty()) return MelValue();
    return MelValue(out);
}

// ------------------------------------------------------------ baking

// Writes positions as vertex tweaks (.pnts), as the host does for meshes
// with history, so the history keeps driving the rest of the mesh.
void moveVertices(Node* shape, const std::vector<int>& verts, const std::vector<meshgeom::Vec3>& objectPos) {
    // verts and objectPos are parallel lists, and the verts must be in range. Each new tweak is
    // the old tweak plus (wanted minus current). For example, x=2 with a tweak of 0.5 and a wanted
    // x of 3 gives a tweak of 1.5.
    Scene& s = scene();
    MeshDataPtr hold;
    const Mesh& m = geometryOrFail(shape, hold);
    std::map<int, meshgeom::Vec3f> tweak;
    // Existing tweaks are copied into a map, so a vertex without one counts as a zero offset.
    for (const auto& [v, off] : shapeTweaks(*shape)) tweak[v] = off;
    Plug pnts = shape->plug("pnts");
    if (pnts.isNull()) fail("Mesh " + shape->name + " has no vertex tweaks.");
    for (size_t k = 0; k < verts.size(); ++k) {
        int v = verts[k];
        meshgeom::Vec3 cur = m.points()[size_t(v)].d();
        meshgeom::Vec3 old = tweak.count(v) ? tweak[v].d() : meshgeom::Vec3();
        meshgeom::Vec3 nt = old + (objectPos[k] - cur);
        std::string err;
        if (!s.setNumbers(pnts.element(unsigned(v)), {nt.x, nt.y, nt.z}, &err))
            fail(err.empty() ? "The vertex tweaks of " + shape->name + " cannot be changed." : err);
    }
    // The scene is touched and geometryChanged is called once, after every tweak is written.
    s.touch();
    geometryChanged(shape);
}

}  // namespace

// Returns false when no target contains a dot, leaving the caller to treat the command as an
// object xform. With no words, the selected components are the targets.
bool componentXform(const host::mel::ParsedArgs& a, const std::vector<std::string>& words, host::mel::Value& result) {
    std::vector<std::string> targets = words;
    if (targets.empty())
        for (const SelectionItem& it : scene().activeSelection())
            if (it.component)
                for (const std::string& item : formatComponent(*it.component))
                    targets.push_back(nodeName(it.node.get()) + "." + item);
    bool any = false;
    for (const std::string& w : targets) any = any || w.find('.') != std::string::npos;
    if (!any) return false;
    for (const char* f : {"ro", "s", "sh", "rp", "sp", "piv", "ra", "m", "roo", "bb"})
        if (a.isSet(f)) fail("xform: -" + std::string(f) + " does not apply to components; only -translation does.");
    // -translation is required here even when querying.
    if (!a.isSet("t")) fail("xform: give -translation for components.");
    // World space is the default and -os switches to object space. In object space, both wm and
    // its inverse are the identity.
    const bool world = !a.isSet("os");
    std::vector<double> out;
    for (const std::string& w : targets) {
        ComponentWord c;
        if (!parseComponentWord(w, c)) fail("xform: " + w + " is not a component.");
        MeshDataPtr hold;
        const Mesh& m = geometryOrFail(c.shape, hold);
        std::vector<int> vs = verticesOf(c, m);
        Matrix4 wm = world ? worldMatrix(c.shape) : Matrix4();
        Matrix4 inv = wm.inverse();
        // A query returns one flat list of x, y, z per vertex, in UI units, across all targets in
        // order.
        if (a.isQuery()) {
            for (int v : vs) {
                double in[3] = {m.points()[size_t(v)].x, m.points()[size_t(v)].y, m.points()[size_t(v)].z}, o[3];
                transformPoint(wm, in, o);
                for (double x : o) out.push_back(toUi(x));
            }
            continue;
        }
        double t[3] = {fromUi(a.flagFloat("t", 0)), fromUi(a.flagFloat("t", 1)), fromUi(a.flagFloat("t", 2))};
        std::vector<meshgeom::Vec3> pos;
        for (int v : vs) {
            double in[3] = {m.points()[size_t(v)].x, m.points()[size_t(v)].y, m.points()[size_t(v)].z}, cur[3], o[3];
            transformPoint(wm, in, cur);
            double want[3];
            // With -r, each vertex moves by t. Without it, every vertex goes to the same point t.
            // For example, world (1,2,3) with -r -t 0 1 0 becomes (1,3,3); without -r it becomes
            // (0,1,0).
            for (int k = 0; k < 3; ++k) want[k] = a.isSet("r") ? cur[k] + t[k] : t[k];
            // The wanted point goes back to object space before moveVertices turns it into a
            // tweak.
            transformPoint(inv, want, o);
            pos.emplace_back(o[0], o[1], o[2]);
        }
        moveVertices(c.shape, vs, pos);
    }
    result = a.isQuery() ? MelValue(out) : MelValue();
    return true;
}

// Nodes that only serve the shape's history: found upstream through data
// connections, stopping at DAG nodes that are not intermediate shapes
// (joints, transforms, handles) and at the scene's default nodes; kept when
// they also feed anything else (a groupId that a set uses, a node shared
// with another mesh).
void deleteHistory(const std::vector<Node*>& targets) {
    Scene& s = scene();
    for (Node* t : targets) {
        for (Node* shape : startNodes(t)) {
            // Only non-intermediate mesh shapes whose inMesh has a source are processed.
            if (!isMeshShape(shape) || isIntermediate(shape)) continue;
            Plug in = shape->plug("inMesh");
            Plug src = s.sourceOf(in);
            if (src.isNull()) continue;
            MeshDataPtr shown = shapeGeometry(shape);
            // Baking needs the shown geometry. Without it, the history is kept and a warning is
            // given instead.
            if (!shown) {
                std::string why = unevaluatedHistory(*shape);
                host::mel::interpreter().warning("Mesh " + shape->name + ": the history (" + why +
                                                 ") is not evaluated, so it is kept.");
                continue;
            }
            std::set<Node*> doomed;
            std::vector<Node*> todo{src.node};
            while (!todo.empty()) {
                Node* n = todo.back();
                todo.pop_back();
                // The walk stops at the shape itself, at default nodes and at nodes already
                // collected.
                if (!n || n->deleted || n->isDefault || n == shape || doomed.count(n)) continue;
                // Other DAG nodes are boundaries. They are neither collected nor walked past, so a
                // transform's own inputs are never reached.
                if (n->isDag() && !(isShape(n) && isIntermediate(n))) continue;
                doomed.insert(n);
                for (const Plug& up : sourcesInOrder(n))
                    if (!isMessage(up)) todo.push_back(up.node);
            }
            // The shown geometry is copied and baked before anything is deleted. A baking failure
            // stops the command before this shape's history goes.
            auto d = std::make_shared<MeshData>(*shown);
            std::string err;
            if (!bakeShapeGeometry(*shape, d, &err)) fail("delete: " + err);
            // Keep whatever still feeds something outside the history.
            for (bool changed = true; changed;) {
                changed = false;
                for (auto it = doomed.begin(); it != doomed.end();) {
                    bool used = false;
                    for (const auto& [path, dst] : (*it)->outputs) {
                        Plug from{*it, path};
                        if (isMessage(from) || !dst.node || doomed.count(dst.node)) continue;
                        used = true;
                        break;
                    }
                    if (used) {
                        it = doomed.erase(it);
                        changed = true;
                    } else {
                        ++it;
                    }
                }
            }
            // Holding NodePtrs keeps each object alive through the loop. The deleted check skips
            // any node an earlier deletion already removed.
            std::vector<NodePtr> hold;
            for (Node* n : doomed) hold.push_back(s.ptr(n));
            for (const NodePtr& n : hold) {
                if (!n || n->deleted) continue;
                deselect(n.get());
                s.deleteNode(n.get(), &err);
            }
        }
    }
    // The scene is touched once, after every target is done.
    s.touch();
}

// Only these three commands are registered by name here.
void registerHistoryCommands(host::mel::Interpreter& in) {
    in.registerCommand("listHistory", listHistoryCmd);
    in.registerCommand("pointPosition", pointPositionCmd);
    in.registerCommand("filterExpand", filterExpandCmd);
}

}  // namespace host::scene
