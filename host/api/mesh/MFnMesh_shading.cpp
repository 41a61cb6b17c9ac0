// MFnMesh: the sets and shaders a mesh's faces belong to.
#include "api/mesh/fn_mesh_common.h"

using namespace host;
using namespace host::api::meshapi;
using scene::Mesh;

// ------------------------------------------------------------------ shading

namespace {

// Returns the prefix of the first string that starts with "f[", "vtx[" or "e[" and sets kind to
// match; later strings are not looked at. For example, {"vtx[0:3]", "f[2]"} gives "vtx" and
// kMeshVertComponent. Returns nullptr and leaves kind unchanged when no string matches.
const char* prefixOf(const std::vector<std::string>& items, MFn::Type& kind) {
    for (const std::string& s : items) {
        if (s.rfind("f[", 0) == 0) { kind = MFn::kMeshPolygonComponent; return "f"; }
        if (s.rfind("vtx[", 0) == 0) { kind = MFn::kMeshVertComponent; return "vtx"; }
        if (s.rfind("e[", 0) == 0) { kind = MFn::kMeshEdgeComponent; return "e"; }
    }
    return nullptr;
}

}  // namespace

// The unnamed instance argument is ignored. On success sets and comps are parallel arrays:
// comps[i] is a null MObject when the shape belongs to sets[i] as a whole, otherwise a component
// of the listed elements. Both arrays are cleared first, so they stay empty when the shape node or
// its mesh data is missing.
MStatus MFnMesh::getConnectedSetsAndMembers(unsigned int, MObjectArray& sets, MObjectArray& comps,
                                            bool renderableSetsOnly) const {
    sets.clear();
    comps.clear();
    scene::Node* shape = shapeNode(obj_);
    auto geom = meshData();
    if (!shape || !geom) return MStatus::kInvalidParameter;
    const Mesh& m = geom->mesh;
    scene::Scene& sc = scene::scene();
    for (const scene::SetMembership& mem : sc.membershipsOf(shape)) {
        if (!mem.set || !mem.set->alive()) continue;
        // With renderableSetsOnly, only sets whose type has the shading-engine function are kept.
        if (renderableSetsOnly && !mem.set->type->hasFn(MFn::kShadingEngine)) continue;
        MObject comp;
        if (!mem.wholeObject) {
            MFn::Type kind = MFn::kInvalid;
            // A membership whose strings match no known prefix is dropped, not reported as a
            // whole-object member.
            if (!prefixOf(mem.components, kind)) continue;
            // The element count passed to the parser follows the kind, so "f[...]" strings go with
            // numFaces and "vtx[...]" strings with numVertices.
            int count = kind == MFn::kMeshPolygonComponent ? m.numFaces()
                        : kind == MFn::kMeshVertComponent  ? m.numVertices()
                                                           : m.numEdges();
            auto c = scene::componentFromStrings(kind, mem.components, count);
            // Sets whose strings resolve to no elements are left out, so every listed set adds at
            // least one element or the whole object.
            if (!c || c->elements.empty()) continue;
            comp = MObject(c);
        }
        // Both arrays are appended together so their indices stay aligned.
        sets.append(MObject(sc.ptr(mem.set)));
        comps.append(comp);
    }
    return MStatus::kSuccess;
}

// Builds one shader index per face: indices[f] is a position in shaders, or -1 when no shading set
// covers face f. When sets overlap, the later set wins. For example, with set A as a whole object
// and set B holding f[2] on a four-face mesh, the result is shaders [A,B] and indices [0,0,1,0].
MStatus MFnMesh::getConnectedShaders(unsigned int instanceNumber, MObjectArray& shaders, MIntArray& indices) const {
    shaders.clear();
    indices.clear();
    auto geom = meshData();
    if (!shapeNode(obj_) || !geom) return MStatus::kInvalidParameter;
    const Mesh& m = geom->mesh;
    MObjectArray sets, comps;
    MStatus st = getConnectedSetsAndMembers(instanceNumber, sets, comps, true);
    if (st.error()) return st;
    std::vector<int> faceShader(size_t(m.numFaces()), -1);
    for (unsigned i = 0; i < sets.length(); ++i) {
        // A set that appears more than once reuses its existing slot in shaders.
        int k = -1;
        for (unsigned j = 0; j < shaders.length(); ++j)
            if (shaders[j] == sets[i]) k = int(j);
        std::vector<int> faces;
        // A null component means whole-object membership, so the set covers every face.
        if (comps[i].isNull()) {
            for (int f = 0; f < m.numFaces(); ++f) faces.push_back(f);
        } else {
            auto c = std::dynamic_pointer_cast<scene::SingleIndexedComponent>(comps[i].object());
            // Vertex and edge memberships assign no faces and are skipped.
            if (!c || c->kind != MFn::kMeshPolygonComponent) continue;
            faces = c->resolve(m.numFaces());
        }
        if (faces.empty()) continue;
        // A set is added to shaders only once it covers at least one face.
        if (k < 0) {
            k = int(shaders.length());
            shaders.append(sets[i]);
        }
        for (int f : faces) faceShader[size_t(f)] = k;
    }
    // The result always has exactly numFaces entries.
    indices = MIntArray(faceShader);
    return MStatus::kSuccess;
}
