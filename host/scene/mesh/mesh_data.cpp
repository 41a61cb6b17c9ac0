/*
 * Connects mesh values to the scene: at static initialization it registers a "mesh" data type and
 * the parsers, counters and formatters for mesh component text. It implements single-indexed
 * component sets, which keep unique indices and convert to and from "f[1:3]"-style strings. It
 * also registers the mesh node type and decides which plug holds a shape's geometry. Reads go
 * through shapeGeometry, which prefers outMesh, then the shape's own stored value, then its
 * upstream input. editableShapeGeometry makes the shape own a copy before edits, and
 * setShapeGeometry writes that plug and touches the scene.
 */
#include "scene/mesh/mesh_data.h"

#include "scene/poly/mesh_edits.h"

#include <algorithm>
#include <cstdio>

namespace host::scene {

namespace {

// Scene files and setAttr -type "mesh" create mesh values through the registry.
const bool kMeshDataRegistered = [] {
    // Runs once during static initialization; each call of the factory returns a new, empty
    // MeshData.
    registerDataType("mesh", MFn::kMeshData, [] { return std::make_shared<MeshData>(); });
    return true;
}();

bool isMeshComponentKind(MFn::Type k) {
    return k == MFn::kMeshPolygonComponent || k == MFn::kMeshVertComponent || k == MFn::kMeshEdgeComponent ||
           k == MFn::kMeshVtxFaceComponent || k == MFn::kMeshMapComponent;
}

// Component text of mesh shapes ("f[0:3]", "vtx[*]", "e[2]", "map[5]") and back.
const bool kMeshComponentsRegistered = [] {
    registerComponentParser([](Node& shape, const std::vector<std::string>& items) -> ObjectPtr {
        if (!isMeshShape(&shape) || items.empty()) return nullptr;
        MeshDataPtr g = shapeGeometry(&shape);
        // Without geometry, count stays 0 for every kind.
        const Mesh* m = g ? &g->mesh : nullptr;
        const std::string& first = items.front();
        struct Kind { const char* prefix; MFn::Type type; };
        // Only the first item's prefix picks the kind; componentFromStrings then keeps just the
        // items that carry that prefix.
        for (Kind k : {Kind{"f[", MFn::kMeshPolygonComponent}, Kind{"vtx[", MFn::kMeshVertComponent},
                       Kind{"e[", MFn::kMeshEdgeComponent}, Kind{"map[", MFn::kMeshMapComponent}}) {
            if (first.compare(0, std::char_traits<char>::length(k.prefix), k.prefix) != 0) continue;
            int count = 0;
            if (m) {
                if (k.type == MFn::kMeshPolygonComponent) count = m->numFaces();
                else if (k.type == MFn::kMeshVertComponent) count = m->numVertices();
                else if (k.type == MFn::kMeshEdgeComponent) count = m->numEdges();
                else if (m->numUVSets() > 0) count = int(m->uvSet(m->currentUVSet()).u.size());
            }
            return componentFromStrings(k.type, items, count);
        }
        return nullptr;
    });
    registerComponentCounter([](Node& shape, const std::string& kind) {
        // Gives -1 for non-mesh shapes, shapes without geometry, and any kind other than "f",
        // "vtx" or "e", so "map" is not counted here.
        if (!isMeshShape(&shape)) return -1;
        MeshDataPtr g = shapeGeometry(&shape);
        if (!g) return -1;
        if (kind == "f") return g->mesh.numFaces();
        if (kind == "vtx") return g->mesh.numVertices();
        if (kind == "e") return g->mesh.numEdges();
        return -1;
    });
    registerComponentFormatter([](const Object& c, std::vector<std::string>& items) {
        auto* sc = dynamic_cast<const SingleIndexedComponent*>(&c);
        // Only kinds with a text prefix are formatted; vertex-face components and other kinds
        // return false and leave items as they were.
        if (!sc || !*componentPrefix(sc->kind)) return false;
        items = sc->toStrings();
        return true;
    });
    return true;
}();

// The host's type id of mesh shapes ("DMSH").
constexpr unsigned kMeshTypeId = 0x444D5348;

}  // namespace

// ------------------------------------------------------------ components

bool SingleIndexedComponent::hasFn(MFn::Type t) const {
    // Every component answers to kBase, kComponent and its own kind, but vertex-face components do
    // not answer to kSingleIndexedComponent.
    if (t == MFn::kBase || t == MFn::kComponent || t == kind) return true;
    if (t == MFn::kSingleIndexedComponent) return kind != MFn::kMeshVtxFaceComponent;
    if (t == MFn::kMeshComponent) return isMeshComponentKind(kind);
    return false;
}

void SingleIndexedComponent::add(int e) {
    // Keeps insertion order and drops duplicates with a linear search.
    if (std::find(elements.begin(), elements.end(), e) == elements.end()) elements.push_back(e);
}

std::vector<int> SingleIndexedComponent::resolve(int count) const {
    std::vector<int> out;
    if (complete) {
        // A complete set covers 0..n-1; for example count 10 with completeCount 4 gives 0..3, and
        // completeCount 0 means all 10.
        int n = std::min(count, completeCount > 0 ? completeCount : count);
        for (int i = 0; i < n; ++i) out.push_back(i);
        return out;
    }
    // Explicit sets keep insertion order and drop indices outside [0, count).
    for (int e : elements)
        if (e >= 0 && e < count) out.push_back(e);
    return out;
}

const char* componentPrefix(MFn::Type kind) {
    switch (kind) {
    case MFn::kMeshPolygonComponent: return "f";
    case MFn::kMeshVertComponent: return "vtx";
    case MFn::kMeshEdgeComponent: return "e";
    case MFn::kMeshMapComponent: return "map";
    case MFn::kCurveCVComponent: return "cv";
    // The empty prefix marks kinds with no text form; toStrings and componentFromStrings return
    // nothing for them.
    default: return "";
    }
}

std::vector<std::string> SingleIndexedComponent::toStrings() const {
    std::string p = componentPrefix(kind);
    if (p.empty()) return {};
    if (complete) return {p + "[*]"};
    // Runs of consecutive ascending indices collapse into ranges, as the host writes them.
    std::vector<int> s = elements;
    std::sort(s.begin(), s.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i;
        while (j + 1 < s.size() && s[j + 1] == s[j] + 1) ++j;
        out.push_back(j == i ? p + "[" + std::to_string(s[i]) + "]"
                             : p + "[" + std::to_string(s[i]) + ":" + std::to_string(s[j]) + "]");
        i = j + 1;
    }
    return out;
}

ComponentPtr componentFromStrings(MFn::Type kind, const std::vector<std::string>& items, int count) {
    std::string p = componentPrefix(kind);
    if (p.empty()) return nullptr;
    ComponentListData list;
    bool named = false;
    for (const std::string& it : items)
        if (it.compare(0, p.size() + 1, p + "[") == 0) {
            list.items.push_back(it);
            named = true;
        }
    // No component comes back when no item names this kind.
    if (!named) return nullptr;
    auto c = std::make_shared<SingleIndexedComponent>();
    c->kind = kind;
    for (int i : list.indices(p, count)) c->add(i);
    return c;
}

// ------------------------------------------------------------ mesh shapes

NodeType* meshNodeType(Scene& s) {
    if (NodeType* t = s.findType("mesh")) {
        // A scene that knows the type but not our plugs gets them added once.
        if (!t->attribute("inMesh")) t->addAttribute(makeTyped("inMesh", "i", "mesh"));
        if (!t->attribute("outMesh")) t->addAttribute(makeTyped("outMesh", "o", "mesh"));
        if (!t->attribute("cachedInMesh")) t->addAttribute(makeTyped("cachedInMesh", "ci", "mesh"));
        return t;
    }
    // The base type is surfaceShape if the scene knows it, else shape, else none.
    const char* base = s.findType("surfaceShape") ? "surfaceShape" : s.findType("shape") ? "shape" : "";
    NodeType* t = s.registerType("mesh", base, MFn::kMesh, kMeshTypeId);
    // Registration failure returns null before any field is set.
    if (!t) return nullptr;
    t->defaultName = "polySurfaceShape";
    t->isShape = true;
    t->isDag = true;
    // Function sets are appended only when missing, so none appear twice.
    for (MFn::Type f : {MFn::kDagNode, MFn::kShape, MFn::kSurface})
        if (std::find(t->fns.begin(), t->fns.end(), f) == t->fns.end()) t->fns.push_back(f);
    t->addAttribute(makeTyped("inMesh", "i", "mesh"));
    t->addAttribute(makeTyped("outMesh", "o", "mesh"));
    t->addAttribute(makeTyped("cachedInMesh", "ci", "mesh"));
    return t;
}

// Null, dead or typeless nodes are never mesh shapes.
bool isMeshShape(const Node* n) { return n && n->alive() && n->type && n->type->hasFn(MFn::kMesh); }

namespace {

bool inputConnected(Node* shape) {
    Attribute* a = shape->attribute("inMesh");
    return a && !scene().sourceOf(shape->plug(a)).isNull();
}

// Where a shape keeps geometry of its own: inMesh while nothing drives it
// (the mesh compute passes that on to outMesh), else cachedInMesh, which
// holds edits made on top of the upstream result.
Plug geometryPlug(Node* shape) {
    Attribute* a = shape->attribute(inputConnected(shape) ? "cachedInMesh" : "inMesh");
    // Falls back to inMesh for a type that lacks cachedInMesh.
    if (!a) a = shape->attribute("inMesh");
    return a ? shape->plug(a) : Plug{};
}

MeshDataPtr ownGeometry(Node* shape) {
    Plug p = geometryPlug(shape);
    if (p.isNull()) return nullptr;
    Slot* s = scene().slot(p, false);
    if (!s) return nullptr;
    // Null unless the slot holds data that is a MeshData.
    if (auto d = std::get_if<DataPtr>(&s->value)) return std::dynamic_pointer_cast<MeshData>(*d);
    return nullptr;
}

MeshDataPtr upstreamGeometry(Node* shape) {
    Attribute* a = shape->attribute("inMesh");
    if (!a) return nullptr;
    Plug in = shape->plug(a);
    // An unconnected inMesh is not evaluated here; that value is ownGeometry's.
    if (scene().sourceOf(in).isNull()) return nullptr;
    return std::dynamic_pointer_cast<MeshData>(scene().getData(in));
}

}  // namespace

MeshDataPtr shapeGeometry(Node* shape) {
    if (!isMeshShape(shape)) return nullptr;
    // outMesh is what the shape shows: file attributes built in, history
    // evaluated, vertex tweaks applied.
    if (Attribute* out = shape->attribute("outMesh"))
        if (auto d = std::dynamic_pointer_cast<MeshData>(scene().getData(shape->plug(out)))) return d;
    if (auto own = ownGeometry(shape)) return own;
    return upstreamGeometry(shape);
}

MeshDataPtr editableShapeGeometry(Node* shape) {
    if (!isMeshShape(shape)) return nullptr;
    // The shown mesh is read before the ownership check because it is the preferred source of the
    // copy.
    MeshDataPtr shown = shapeGeometry(shape);
    // Existing own geometry is returned as is, so edits land directly in the stored value.
    if (auto own = ownGeometry(shape)) return own;
    MeshDataPtr d;
    MeshDataPtr up = upstreamGeometry(shape);
    // The copy prefers the shown result, which includes history and tweaks, then the upstream
    // result, and otherwise starts from an empty mesh.
    if (shown) d = std::make_shared<MeshData>(*shown);
    else if (up) d = std::make_shared<MeshData>(*up);
    else d = std::make_shared<MeshData>();
    // If storing the copy fails, no edit base is recorded.
    if (setShapeGeometry(shape, d).error()) return nullptr;
    // What the edits start from, so that saving can store them as tweaks.
    setEditBase(*shape, up && inputConnected(shape) ? std::make_shared<MeshData>(*up) : nullptr);
    return d;
}

MStatus setShapeGeometry(Node* shape, MeshDataPtr data, std::string* error) {
    if (!isMeshShape(shape)) {
        if (error) *error = "not a mesh shape";
        return MStatus::kInvalidParameter;
    }
    Plug p = geometryPlug(shape);
    if (p.isNull()) {
        if (error) *error = "mesh shape without geometry plug";
        return MStatus::kFailure;
    }
    // Returns kFailure without an error message when no slot is returned.
    Slot* s = scene().slot(p, true);
    if (!s) return MStatus::kFailure;
    s->value = DataPtr(std::move(data));
    s->hasValue = true;
    // The scene is touched only after the value and hasValue are both set.
    scene().touch();
    return MStatus::kSuccess;
}

void geometryChanged(Node* shape) {
    (void)shape;
    scene().touch();
}

}  // namespace host::scene
