/*
 * Registers the polygon primitive creation commands, polyEvaluate and polySplit with the
 * interpreter. Each primitive command comes from one table entry that maps its flags to attributes
 * of its creation node, and one parser serves creation, -edit and -query. Creation builds the
 * creation node, a transform and a mesh shape under it, then either wires the node's output into
 * the shape or copies the mesh into the shape and deletes the node. polyEvaluate sums counts or
 * areas over named or selected meshes, answering in the order the flags were typed. polySplit cuts
 * the shape's current mesh at edge points, bakes the result into the shape, and records undo and
 * redo that swap the shape's saved slots and history link with the baked mesh.
 */
#include "scene/poly/poly_commands.h"

#include "scene/commands/cmd_common.h"
#include "plugins/plugin_object.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/mesh_file.h"
#include "scene/poly/poly_split.h"

#include <cctype>
#include <cmath>

namespace host::scene {

using namespace cmds;

namespace {

// A creation command's flag and the node attribute it sets.
struct PrimFlag {
    const char* shortName;
    const char* longName;
    const char* attr;
    // Chooses the flag's argument type and conversion: true means a float taken in UI distance
    // units, false an integer count.
    bool distance;
    // An angle flag is a float in UI angle units; it takes precedence over `distance` wherever
    // both are read.
    bool angle = false;
};

struct PrimKind {
    const char* command;
    const char* nodeType;
    const char* objectBase;  // "pCube": transform pCube1, shape pCubeShape1
    std::vector<PrimFlag> flags;
};

// Built once and never changed, so pointers into it, as taken in registerPolyCommands, stay valid
// for the program's life.
const std::vector<PrimKind>& kinds() {
    static const std::vector<PrimKind> k = {
        {"polyCube", "polyCube", "pCube",
         {{"w", "width", "width", true}, {"h", "height", "height", true}, {"d", "depth", "depth", true},
          {"sx", "subdivisionsX", "subdivisionsWidth", false}, {"sy", "subdivisionsY", "subdivisionsHeight", false},
          {"sz", "subdivisionsZ", "subdivisionsDepth", false}}},
        {"polyPlane", "polyPlane", "pPlane",
         {{"w", "width", "width", true}, {"h", "height", "height", true},
          {"sx", "subdivisionsX", "subdivisionsWidth", false}, {"sy", "subdivisionsY", "subdivisionsHeight", false}}},
        {"polySphere", "polySphere", "pSphere",
         {{"r", "radius", "radius", true}, {"sx", "subdivisionsX", "subdivisionsAxis", false},
          {"sy", "subdivisionsY", "subdivisionsHeight", false}}},
        {"polyCylinder", "polyCylinder", "pCylinder",
         {{"r", "radius", "radius", true}, {"h", "height", "height", true},
          {"sx", "subdivisionsX", "subdivisionsAxis", false}, {"sy", "subdivisionsY", "subdivisionsHeight", false},
          {"sz", "subdivisionsZ", "subdivisionsCaps", false}, {"sc", "subdivisionsCaps", "subdivisionsCaps", false},
          {"rcp", "roundCap", "roundCap", false}}},
        {"polyCone", "polyCone", "pCone",
         {{"r", "radius", "radius", true}, {"h", "height", "height", true},
          {"sx", "subdivisionsX", "subdivisionsAxis", false}, {"sy", "subdivisionsY", "subdivisionsHeight", false},
          {"sz", "subdivisionsZ", "subdivisionsCap", false}, {"sc", "subdivisionsCap", "subdivisionsCap", false}}},
        {"polyTorus", "polyTorus", "pTorus",
         {{"r", "radius", "radius", true}, {"sr", "sectionRadius", "sectionRadius", true},
          {"tw", "twist", "twist", false, true}, {"sx", "subdivisionsX", "subdivisionsAxis", false},
          {"sy", "subdivisionsY", "subdivisionsHeight", false}}},
        {"polyDisc", "polyDisc", "pDisc",
         {{"r", "radius", "radius", true}, {"s", "sides", "sides", false},
          {"sm", "subdivisionMode", "subdivisionMode", false}, {"sd", "subdivisions", "subdivisions", false}}},
    };
    return k;
}

// "pCube1" -> "pCubeShape1", "box" -> "boxShape", as the host names shapes.
std::string shapeNameFor(const std::string& transform) {
    // Trailing digits are kept as the suffix: "pCube12" gives e = 5 and "pCubeShape12"; a name
    // with no digits gets "Shape" appended.
    size_t e = transform.size();
    while (e > 0 && std::isdigit(static_cast<unsigned char>(transform[e - 1]))) --e;
    return transform.substr(0, e) + "Shape" + transform.substr(e);
}

// Resolves a node to a mesh shape: the node itself if it is one, else its first child mesh shape
// that is not intermediate, else null.
Node* meshShapeOf(Node* n) {
    if (!n) return nullptr;
    if (isMeshShape(n)) return n;
    Node* found = nullptr;
    for (Node* c : n->children)
        if (isMeshShape(c) && !isIntermediate(c)) {
            found = c;
            break;
        }
    return found;
}

ArgParser primitiveParser(const PrimKind& k) {
    ArgParser p(k.command);
    // Each table flag takes a single value, a float for distances and angles and an integer for
    // everything else.
    for (const PrimFlag& f : k.flags) p.flag(f.shortName, f.longName, {f.distance || f.angle ? ArgType::Float : ArgType::Int});
    p.flag("ax", "axis", {ArgType::Float, ArgType::Float, ArgType::Float})
        .flag("cuv", "createUVs", {ArgType::Int})
        .flag("ch", "constructionHistory", {ArgType::Bool})
        .flag("n", "name", {ArgType::String})
        .flag("o", "object", {ArgType::Bool})
        .flag("tx", "texture", {ArgType::Int})
        .flag("e", "edit")
        .flag("q", "query")
        .queryFlag("q", "query")
        .objects(0, 1);
    return p;
}

void setPrimitiveAttrs(const PrimKind& k, const ParsedArgs& a, Node* node) {
    // Only flags given on the command line are written; every other attribute keeps the node's
    // current value.
    for (const PrimFlag& f : k.flags) {
        if (!a.isSet(f.shortName)) continue;
        if (f.angle) {
            // Converted from UI angle units before the check, so a non-finite result fails
            // whatever unit is in use.
            double v = fromUiUnits(UnitType::kAngle, a.flagFloat(f.shortName));
            if (!std::isfinite(v)) fail("Invalid value for -" + std::string(f.longName));
            setNumber(node->plug(f.attr), v);
            continue;
        }
        double v = f.distance ? fromUiUnits(UnitType::kDistance, a.flagFloat(f.shortName)) : double(a.flagInt(f.shortName));
        // Integer flags must lie in 0..100000; for example -sx -1 fails with "Invalid value for
        // -subdivisionsX: -1".
        if (!f.distance && (v < 0 || v > 100000)) fail("Invalid value for -" + std::string(f.longName) + ": " + std::to_string(long(v)));
        // Written negated so that a NaN distance also fails, because every comparison with NaN is
        // false.
        if (f.distance && !(v >= 0 && v < 1e30)) fail("Invalid value for -" + std::string(f.longName));
        setNumber(node->plug(f.attr), v);
    }
    if (a.isSet("ax"))
        setVector(node, "axis", {a.flagFloat("ax", 0), a.flagFloat("ax", 1), a.flagFloat("ax", 2)});
    // Any nonzero value is stored as 1.
    if (a.isSet("cuv")) setNumber(node->plug("createUVs"), a.flagInt("cuv") != 0 ? 1 : 0);
}

Node* creatorNode(const PrimKind& k, const ParsedArgs& a) {
    std::vector<std::string> objs = objectWords(a);
    // -query and -edit both need the node named explicitly.
    if (objs.empty()) fail(std::string(k.command) + ": give the " + k.nodeType + " node to query or edit.");
    Node* n = findNode(objs[0]);
    if (n->typeName() != k.nodeType) {
        // A shape or transform stands for the creation node feeding it.
        Node* shape = meshShapeOf(n);
        // Only a creation node connected straight into the shape's inMesh qualifies; a shape fed
        // through any other node fails the type check.
        Node* src = shape ? scene().sourceOf(shape->plug("inMesh")).node : nullptr;
        if (!src || src->typeName() != k.nodeType) fail("Object " + objs[0] + " is not a " + k.nodeType + " node.");
        n = src;
    }
    return n;
}

MelValue primitiveCommand(const PrimKind& k, CommandContext& ctx) {
    // The parse refers to its parser, so the parser must outlive it.
    const ArgParser parser = primitiveParser(k);
    ParsedArgs a = parser.parse(ctx);
    Scene& s = scene();
    if (a.isQuery()) {
        Node* n = creatorNode(k, a);
        // Only the first table flag that was given is answered, taken in table order rather than
        // command-line order, so a query returns one value.
        for (const PrimFlag& f : k.flags)
            if (a.isSet(f.shortName)) {
                double v = getNumber(n->plug(f.attr));
                // Stored values are converted back to UI units; integer attributes are truncated
                // to int.
                if (f.angle) return MelValue(toUiUnits(UnitType::kAngle, v));
                return f.distance ? MelValue(toUiUnits(UnitType::kDistance, v)) : MelValue(int(v));
            }
        if (a.isSet("ax")) return MelValue(getVector(n, "axis"));
        if (a.isSet("cuv")) return MelValue(int(getNumber(n->plug("createUVs"))));
        fail(std::string(k.command) + ": nothing to query.");
    }
    if (a.isSet("e")) {
        Node* n = creatorNode(k, a);
        setPrimitiveAttrs(k, a, n);
        s.touch();
        return MelValue();
    }
    // Objects are accepted by the parser only for -query and -edit, so on creation they are
    // rejected here.
    if (!objectWords(a).empty()) fail(std::string(k.command) + ": objects are only taken with -query or -edit.");
    // Construction history is kept unless -ch is given false.
    bool history = a.isSet("ch") ? a.flagBool("ch") : true;
    std::string err;
    Node* node = s.createNode(k.nodeType, std::string(k.nodeType) + "#", nullptr, &err);
    if (!node) fail(err);
    // A bad flag value throws through fail(); the new node is deleted first so that a failed
    // command leaves no orphan creation node.
    try {
        setPrimitiveAttrs(k, a, node);
    } catch (...) {
        s.deleteNode(node);
        throw;
    }
    // Bad sizes fail the command instead of leaving an empty object behind.
    Value out = s.get(node->plug("output"));
    // The output is evaluated now; anything that is not MeshData, such as an empty value, counts
    // as no geometry.
    auto mesh = std::get_if<DataPtr>(&out) ? std::dynamic_pointer_cast<MeshData>(std::get<DataPtr>(out)) : nullptr;
    if (!mesh) {
        s.deleteNode(node);
        fail(std::string(k.command) + ": the parameters give no geometry.");
    }
    std::string want = a.flagStringOr("n", "");
    // -name names the transform; the shape's name is derived from whatever name the transform ends
    // up with.
    Node* xf = s.createNode("transform", want.empty() ? std::string(k.objectBase) + "#" : want, nullptr, &err);
    if (!xf) {
        s.deleteNode(node);
        fail(err);
    }
    // On failure both nodes made so far are deleted before failing.
    Node* shape = s.createNode("mesh", shapeNameFor(xf->name), xf, &err);
    if (!shape) {
        s.deleteNode(node);
        s.deleteNode(xf);
        fail(err);
    }
    // With history the shape reads the creation node's output, so later edits to that node reshape
    // it.
    if (history) {
        if (!s.connect(node->plug("output"), shape->plug("inMesh"), false, &err)) fail(err);
    } else {
        // Without history the shape gets its own copy of the evaluated mesh, and the creation node
        // is deleted and left out of the result.
        auto own = std::make_shared<MeshData>(*mesh);
        setShapeGeometry(shape, own);
        s.deleteNode(node);
        node = nullptr;
    }
    if (Node* isg = tryFindNode("initialShadingGroup")) s.addToSet(isg, shape, {}, &err);
    selectOnly(xf);
    s.touch();
    std::vector<std::string> result{nodeName(xf)};
    // The result is the transform's name, followed by the creation node's name when history was
    // kept.
    if (node) result.push_back(nodeName(node));
    return MelValue(result);
}

// ------------------------------------------------------------ polyEvaluate

struct Target {
    Node* shape = nullptr;
    ComponentPtr component;  // null: the whole mesh
};

// Targets named by words ("pCube1", "pCube1.f[0:2]") or the selection.
std::vector<Target> evaluateTargets(const std::vector<std::string>& words) {
    std::vector<Target> out;
    // Nodes that resolve to no mesh shape are skipped silently; a component of any kind other than
    // SingleIndexedComponent becomes null, meaning the whole mesh.
    auto addNode = [&](Node* n, ObjectPtr comp) {
        Node* shape = meshShapeOf(n);
        if (!shape) return;
        Target t;
        t.shape = shape;
        t.component = std::dynamic_pointer_cast<SingleIndexedComponent>(comp);
        out.push_back(t);
    };
    if (words.empty()) {
        // With no words, each selected item contributes its node together with its selected
        // component, if any.
        for (const SelectionItem& it : scene().activeSelection()) addNode(it.node.get(), it.component);
        return out;
    }
    for (const std::string& w : words) {
        size_t dot = w.find('.');
        if (dot == std::string::npos) {
            // A word without a dot may be a pattern matching several nodes, each counted as a
            // whole mesh.
            for (Node* n : nodesMatching(w)) addNode(n, nullptr);
            continue;
        }
        Node* n = findNode(w.substr(0, dot));
        Node* shape = meshShapeOf(n);
        // Unlike the unqualified words, a component word on a node with no mesh shape fails the
        // command.
        if (!shape) fail("polyEvaluate: " + w.substr(0, dot) + " is not a polygon mesh.");
        ObjectPtr comp = parseComponent(*shape, {w.substr(dot + 1)});
        if (!comp) fail("polyEvaluate: no components match " + w);
        addNode(shape, comp);
    }
    return out;
}

MelValue polyEvaluateCmd(CommandContext& ctx) {
    ArgParser p("polyEvaluate");
    p.flag("v", "vertex").flag("e", "edge").flag("f", "face").flag("t", "triangle").flag("uv", "uvcoord")
        .flag("uvs", "uvSetName", {ArgType::String}).flag("vc", "vertexComponent").flag("ec", "edgeComponent")
        .flag("fc", "faceComponent").flag("tc", "triangleComponent").flag("uvc", "uvComponent").flag("a", "area")
        .flag("wa", "worldArea").flag("fmt", "format").objects(0);
    ParsedArgs a = p.parse(ctx);
    std::vector<Target> targets = evaluateTargets(objectWords(a));
    if (targets.empty()) fail("polyEvaluate: no polygon object is named or selected.");
    // Flags in the order they were given.
    std::vector<std::string> order;
    // Flags are read from the raw arguments because the parsed result does not keep their order;
    // long names are mapped to short ones and repeats are dropped, so "-f -v -face" gives order f,
    // v.
    for (const MelValue& w : ctx.args()) {
        if (!w.isString() || w.stringRef().size() < 2 || w.stringRef()[0] != '-') continue;
        std::string f = w.stringRef().substr(1);
        static const std::map<std::string, std::string> shortOf = {
            {"vertex", "v"}, {"edge", "e"}, {"face", "f"}, {"triangle", "t"}, {"uvcoord", "uv"},
            {"vertexComponent", "vc"}, {"edgeComponent", "ec"}, {"faceComponent", "fc"},
            {"triangleComponent", "tc"}, {"uvComponent", "uvc"}, {"area", "a"}, {"worldArea", "wa"}};
        if (auto it = shortOf.find(f); it != shortOf.end()) f = it->second;
        // Only count and area flags enter the order; -uvSetName and -format change nothing about
        // what is reported.
        if (shortOf.count(f) || std::any_of(shortOf.begin(), shortOf.end(), [&](const auto& kv) { return kv.second == f; }))
            if (std::find(order.begin(), order.end(), f) == order.end()) order.push_back(f);
    }
    std::string uvSet = a.flagStringOr("uvs", "");
    auto value = [&](const std::string& f) -> double {
        double sum = 0;
        for (const Target& t : targets) {
            MeshDataPtr g = shapeGeometry(t.shape);
            if (!g) continue;
            const Mesh& m = g->mesh;
            // With no -uvSetName the mesh's current set is used; a named set that a target lacks
            // fails the whole command.
            int uvIdx = uvSet.empty() ? m.currentUVSet() : m.findUVSet(uvSet);
            if (!uvSet.empty() && uvIdx < 0) fail("polyEvaluate: " + t.shape->name + " has no UV set " + uvSet);
            // Counts a component only if it is the kind asked for, so -vc on a face selection
            // gives 0.
            auto componentCount = [&](MFn::Type kind, int total) {
                if (!t.component || t.component->kind != kind) return 0;
                return int(t.component->resolve(total).size());
            };
            if (f == "v") sum += m.numVertices();
            else if (f == "e") sum += m.numEdges();
            else if (f == "f") sum += m.numFaces();
            else if (f == "t") for (int i = 0; i < m.numFaces(); ++i) sum += m.faceTriangleCount(i);
            else if (f == "uv") sum += uvIdx >= 0 ? double(m.uvSet(uvIdx).u.size()) : 0.0;
            else if (f == "vc") sum += componentCount(MFn::kMeshVertComponent, m.numVertices());
            else if (f == "ec") sum += componentCount(MFn::kMeshEdgeComponent, m.numEdges());
            else if (f == "fc") sum += componentCount(MFn::kMeshPolygonComponent, m.numFaces());
            else if (f == "tc") {
                // Triangle components count the triangles of the selected faces.
                if (t.component && t.component->kind == MFn::kMeshPolygonComponent)
                    for (int i : t.component->resolve(m.numFaces())) sum += m.faceTriangleCount(i);
            } else if (f == "uvc") sum += componentCount(MFn::kMeshMapComponent, uvIdx >= 0 ? int(m.uvSet(uvIdx).u.size()) : 0);
            else if (f == "a" || f == "wa") {
                bool world = f == "wa";
                Matrix4 w = world ? worldMatrix(t.shape) : Matrix4();
                auto faceList = t.component && t.component->kind == MFn::kMeshPolygonComponent
                                    ? t.component->resolve(m.numFaces())
                                    : std::vector<int>{};
                // A polygon component restricts the faces; any other target, whole mesh or
                // non-face component, measures every face.
                if (faceList.empty() && !(t.component && t.component->kind == MFn::kMeshPolygonComponent))
                    for (int i = 0; i < m.numFaces(); ++i) faceList.push_back(i);
                for (int fi : faceList) {
                    const auto& tri = m.faceTriangles(fi);
                    for (size_t k = 0; k + 2 < tri.size(); k += 3) {
                        meshgeom::Vec3 q[3];
                        for (int c = 0; c < 3; ++c) {
                            meshgeom::Vec3 pt = m.points()[size_t(m.faceVertex(fi, tri[k + size_t(c)]))].d();
                            double in[3] = {pt.x, pt.y, pt.z}, o[3];
                            transformPoint(w, in, o);
                            q[c] = meshgeom::Vec3(o[0], o[1], o[2]);
                        }
                        // Each triangle contributes half the length of its edge cross product; a
                        // unit square split into two triangles gives 0.5 + 0.5 = 1.
                        sum += 0.5 * (q[1] - q[0]).cross(q[2] - q[0]).length();
                    }
                }
            }
        }
        return sum;
    };
    auto asValue = [&](const std::string& f) {
        double v = value(f);
        // The unit conversion is applied twice because an area carries two length dimensions.
        if (f == "a" || f == "wa") return MelValue(toUiUnits(UnitType::kDistance, toUiUnits(UnitType::kDistance, v)));
        return MelValue(int(v));
    };
    // With no flags a summary string is returned, for example "vertex=8 edge=12 face=6 ..." for a
    // cube.
    if (order.empty()) {
        std::string s = "vertex=" + std::to_string(int(value("v"))) + " edge=" + std::to_string(int(value("e"))) +
                        " face=" + std::to_string(int(value("f"))) + " uvcoord=" + std::to_string(int(value("uv"))) +
                        " triangle=" + std::to_string(int(value("t")));
        return MelValue(s);
    }
    // One flag gives a scalar, several all-count flags give an int array, and any area among them
    // makes the whole array floats.
    if (order.size() == 1) return asValue(order[0]);
    bool allInt = std::none_of(order.begin(), order.end(), [](const std::string& f) { return f == "a" || f == "wa"; });
    if (allInt) {
        std::vector<int> out;
        for (const std::string& f : order) out.push_back(int(value(f)));
        return MelValue(out);
    }
    std::vector<double> out;
    for (const std::string& f : order) out.push_back(asValue(f).asFloat());
    return MelValue(out);
}

// ------------------------------------------------------------ polySplit

// The slots an edit baked into a mesh shape replaces.
struct ShapeState {
    // Copies of the shape's own geometry, its cached input and its vertex tweaks, taken before the
    // bake so that undo can put them back.
    Slot inMesh, cachedInMesh, tweaks;
    Plug source;  // the history output that fed inMesh
    // Holds the source node so that restore can check whether it is still alive before
    // reconnecting to it.
    NodePtr sourceNode;

    // Returns an empty Slot when the shape lacks the attribute or holds no slot for it.
    static Slot copyOf(Node& shape, const char* attr) {
        Attribute* a = shape.attribute(attr);
        Slot* sl = a ? scene().slot(shape.plug(a), false) : nullptr;
        return sl ? *sl : Slot();
    }
    static ShapeState of(Node& shape) {
        ShapeState st;
        st.inMesh = copyOf(shape, "inMesh");
        st.cachedInMesh = copyOf(shape, "cachedInMesh");
        st.tweaks = copyOf(shape, "pnts");
        if (Attribute* in = shape.attribute("inMesh")) st.source = scene().sourceOf(shape.plug(in));
        if (!st.source.isNull()) st.sourceNode = scene().ptr(st.source.node);
        return st;
    }
    // Writes back all three slots, reconnects the history source if it still exists and inMesh has
    // no source now, and then signals a geometry change; it always reports success.
    MStatus restore(Node& shape) const {
        Scene& s = scene();
        for (auto [attr, slot] : {std::pair<const char*, const Slot*>{"inMesh", &inMesh}, {"cachedInMesh", &cachedInMesh},
                                  {"pnts", &tweaks}})
            if (Attribute* a = shape.attribute(attr))
                if (Slot* sl = s.slot(shape.plug(a), true)) *sl = *slot;
        Plug in = shape.plug("inMesh");
        if (sourceNode && sourceNode->alive() && s.sourceOf(in).isNull()) s.connect(source, in, true);
        geometryChanged(&shape);
        return MStatus::kSuccess;
    }
};

}  // namespace

// Turns history-fed geometry into the shape's own: inMesh is disconnected, the cached input is
// emptied and the tweaks are cleared, so none of them is layered over the new mesh.
bool bakeShapeGeometry(Node& shape, MeshDataPtr d, std::string* err) {
    Scene& s = scene();
    Plug in = shape.plug("inMesh");
    Plug src = s.sourceOf(in);
    if (!src.isNull()) s.disconnect(src, in);
    if (Attribute* ci = shape.attribute("cachedInMesh"))
        if (Slot* sl = s.slot(shape.plug(ci), false)) sl->value = Value();
    clearShapeTweaks(shape);
    // If setting fails, the history link and tweaks are already gone; polySplit puts them back
    // from its ShapeState.
    if (!setShapeGeometry(&shape, std::move(d), err)) return false;
    geometryChanged(&shape);
    return true;
}

namespace {

bool bakeGeometry(Node& shape, MeshDataPtr d, std::string* err) { return bakeShapeGeometry(shape, std::move(d), err); }

MelValue polySplitCmd(CommandContext& ctx) {
    ArgParser p("polySplit");
    p.flag("ep", "edgepoint", {ArgType::Int, ArgType::Float}, true)
        .flag("fp", "facepoint", {ArgType::Int, ArgType::Float, ArgType::Float, ArgType::Float}, true)
        .flag("ch", "constructionHistory", {ArgType::Bool})
        .flag("sma", "smoothingangle", {ArgType::Float})
        .flag("sbc", "subdivision", {ArgType::Int})
        .flag("n", "name", {ArgType::String})
        .objects(0, 1);
    ParsedArgs a = p.parse(ctx);
    // Only edge points are split; face points fail the command before anything changes.
    if (a.isSet("fp")) fail("polySplit: face points (-fp) are not supported; give edge points with -ep.");
    std::vector<EdgePoint> pts;
    // -ep may be repeated; each use gives one edge index and one parameter along that edge.
    for (size_t i = 0; i < a.useCount("ep"); ++i) pts.push_back(EdgePoint{a.flagInt("ep", 0, i), a.flagFloat("ep", 1, i)});
    if (pts.size() < 2) fail("polySplit: give at least two edge points (-ep edge parameter).");
    Node* shape = nullptr;
    std::vector<std::string> objs = objectWords(a);
    if (!objs.empty()) {
        std::string w = objs[0];
        // Any component suffix in the object word is dropped, so "pCube1.e[3]" names pCube1's mesh
        // shape.
        shape = meshShapeOf(findNode(w.substr(0, w.find('.'))));
        if (!shape) fail("polySplit: " + w + " is not a polygon mesh.");
    } else {
        // With no object, the first selected item that resolves to a mesh shape is used.
        for (const SelectionItem& it : scene().activeSelection())
            if ((shape = meshShapeOf(it.node.get()))) break;
        if (!shape) fail("polySplit: no polygon mesh is named or selected.");
    }
    Scene& s = scene();
    MeshDataPtr shown = shapeGeometry(shape);
    if (!shown) fail("polySplit: " + shape->name + " has no geometry.");
    // The split works on a copy, so a failing splitMesh leaves the shape untouched.
    Mesh m = shown->mesh;
    std::string err;
    if (!splitMesh(m, pts, &err)) fail(err);
    auto d = std::make_shared<MeshData>();
    d->mesh = std::move(m);
    // What the shape holds now, for undo: its own geometry, its edits over
    // history, its vertex tweaks and its history input.
    auto before = std::make_shared<ShapeState>(ShapeState::of(*shape));
    // A separate copy is kept for redo, and each redo bakes a fresh copy of it, so the mesh the
    // shape holds is never this stored one.
    auto after = std::make_shared<MeshData>(*d);
    // Keeps the node object reachable for the undo and redo closures, which check alive() and fail
    // once the node has been deleted.
    NodePtr keep = s.ptr(shape);
    // On a failed bake the saved state is restored at once, before failing, so the shape is left
    // as it was.
    if (!bakeGeometry(*shape, d, &err)) {
        before->restore(*shape);
        fail("polySplit: " + err);
    }
    host::plugins::recordHostEdit(
        "polySplit",
        [keep, before]() {
            if (!keep->alive()) return MStatus(MStatus::kFailure);
            return before->restore(*keep);
        },
        [keep, after]() {
            if (!keep->alive()) return MStatus(MStatus::kFailure);
            return bakeGeometry(*keep, std::make_shared<MeshData>(*after), nullptr) ? MStatus(MStatus::kSuccess)
                                                                                   : MStatus(MStatus::kFailure);
        });
    return MelValue(std::vector<std::string>{nodeName(shape)});
}

}  // namespace

void registerPolyCommands(host::mel::Interpreter& in) {
    for (const PrimKind& k : kinds()) {
        // Points into the static table, which outlives every registered command.
        const PrimKind* kp = &k;
        in.registerCommand(k.command, [kp](CommandContext& ctx) { return primitiveCommand(*kp, ctx); });
    }
    in.registerCommand("polyEvaluate", polyEvaluateCmd);
    in.registerCommand("polySplit", polySplitCmd);
    registerHistoryCommands(in);
}

}  // namespace host::scene
