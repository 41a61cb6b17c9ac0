// getAttr on a mesh's point and UV arrays. Once a shape's geometry is built
// its .vt and .uvst[].uvsp values live in the mesh data, and before that a
// long range read from a file sits in one compact store rather than in
// element slots; reads of either go through here so they answer the real
// values instead of the attribute default.
#include "scene/poly/poly_nodes.h"

#include "scene/poly/mesh_file.h"

namespace host::scene {

namespace {

struct MeshArrays {
    Attribute *vrts = nullptr, *uvSet = nullptr, *uvSetPoints = nullptr;
    explicit MeshArrays(const Node& shape)
        : vrts(shape.attribute("vrts")), uvSet(shape.attribute("uvSet")), uvSetPoints(shape.attribute("uvSetPoints")) {}
};

int leafIndex(const Attribute* a) { return a && a->childIndex >= 0 ? a->childIndex : -1; }

// The geometry a read answers from. While file values are pending, the
// mesh they will be laid over (the shape's own, unbuilt); else what the
// shape shows.
MeshDataPtr baseGeometry(Node& shape, bool pending) {
    if (!pending) return shapeGeometry(&shape);
    Attribute* in = shape.attribute("inMesh");
    Slot* sl = in ? scene().slot(shape.plug(in), false) : nullptr;
    auto d = sl ? std::get_if<DataPtr>(&sl->value) : nullptr;
    return d ? std::dynamic_pointer_cast<MeshData>(*d) : nullptr;
}

bool readMeshValue(Node& shape, const Plug& p, Value& out) {
    const PlugPath& path = p.path;
    if (path.empty() || path[0].index < 0) return false;
    MeshArrays arr(shape);
    Scene& s = scene();
    double v[4] = {0, 0, 0, 0};
    if (arr.vrts && path[0].attr == arr.vrts && path.size() == 2) {
        const int c = leafIndex(path[1].attr);
        if (c < 0 || c > 2) return false;
        const unsigned i = unsigned(path[0].index);
        const bool pending = hasFileGeometry(shape);
        if (pending && storedArrayElement(s.slot(Plug{&shape, {PlugElem{path[0].attr, -1}}}, false), i, 3, v)) {
            out = v[c];
            return true;
        }
        MeshDataPtr g = baseGeometry(shape, pending);
        if (!g || i >= unsigned(g->mesh.numVertices())) return false;
        const meshgeom::Vec3f& q = g->mesh.points()[i];
        out = double(c == 0 ? q.x : c == 1 ? q.y : q.z);
        return true;
    }
    if (arr.uvSet && arr.uvSetPoints && path[0].attr == arr.uvSet && path.size() == 3 && path[1].attr == arr.uvSetPoints &&
        path[1].index >= 0) {
        const int c = leafIndex(path[2].attr);
        if (c < 0 || c > 1) return false;
        const unsigned set = unsigned(path[0].index), i = unsigned(path[1].index);
        const bool pending = hasFileGeometry(shape);
        Plug points{&shape, {path[0], PlugElem{path[1].attr, -1}}};
        if (pending && storedArrayElement(s.slot(points, false), i, 2, v)) {
            out = v[c];
            return true;
        }
        MeshDataPtr g = baseGeometry(shape, pending);
        if (!g || set >= unsigned(g->mesh.numUVSets())) return false;
        const MeshUVSet& uv = g->mesh.uvSet(int(set));
        if (i >= uv.u.size()) return false;
        out = double(c == 0 ? uv.u[i] : uv.v[i]);
        return true;
    }
    return false;
}

void meshArrayIndices(Node& shape, const Plug& ap, std::vector<unsigned>& out) {
    const PlugPath& path = ap.path;
    if (path.empty()) return;
    MeshArrays arr(shape);
    Scene& s = scene();
    const bool vertices = arr.vrts && path.size() == 1 && path[0].attr == arr.vrts;
    const bool uvs = arr.uvSet && arr.uvSetPoints && path.size() == 2 && path[0].attr == arr.uvSet &&
                     path[0].index >= 0 && path[1].attr == arr.uvSetPoints;
    if (!vertices && !uvs) return;
    const bool pending = hasFileGeometry(shape);
    if (pending) storedArrayIndices(s.slot(ap, false), out);
    MeshDataPtr g = baseGeometry(shape, pending);
    if (!g) return;
    std::size_t n = 0;
    if (vertices) n = std::size_t(g->mesh.numVertices());
    else if (path[0].index < g->mesh.numUVSets()) n = g->mesh.uvSet(path[0].index).u.size();
    for (std::size_t i = 0; i < n; ++i) out.push_back(unsigned(i));
}

}  // namespace

void installMeshReadBack(NodeType* mesh) {
    if (!mesh) return;
    mesh->readValue = readMeshValue;
    mesh->arrayIndices = meshArrayIndices;
}

}  // namespace host::scene
