// libFuzzer target: the modelling history the host evaluates. From the
// bytes: a small mesh (a primitive with few subdivisions, or a hand mesh of
// arbitrary faces: n-gons, slivers, repeated and collinear points,
// non-manifold and lamina faces, open borders), then a chain of one to four
// modelling nodes of any type the host evaluates, each with attribute values
// and component lists drawn from the bytes (out of range, negative, huge,
// NaN). The chain feeds a mesh shape whose geometry is read back as an
// export would: counts, points, normals, triangles and UVs.
//
// Whatever the input, evaluation ends, and any mesh handed on is consistent
// (Mesh::validate). Set VL2_FUZZ_SHOW=1 to print what an input builds.
#include "fuzz_bytes.h"
#include "mel/interpreter.h"
#include "plugins/host_init.h"
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace host::scene;
using meshgeom::Vec3f;

using vl2fuzz::Bytes;

// What an input builds, as MEL-like lines (printed with VL2_FUZZ_SHOW).
std::string g_show;
bool g_showNow = false;
void note(const std::string& line) {
    g_show += line + "\n";
    if (g_showNow) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string numberText(double v) {
    if (std::isnan(v)) return "nan";
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_modelling_history: %s: %s\n--- built:\n%s", what, detail.c_str(), g_show.c_str());
    std::abort();
}

// ------------------------------------------------------------ values

double number(Bytes& b, double near = 0) {
    static const double special[] = {0,
                                     1,
                                     -1,
                                     0.5,
                                     2,
                                     1e-9,
                                     -1e-9,
                                     1e9,
                                     -1e9,
                                     2147483647.0,
                                     -2147483648.0,
                                     4294967296.0,
                                     1e300,
                                     -1e300,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     360,
                                     -90,
                                     0.999999,
                                     1e-300};
    switch (b.below(6)) {
        case 5: return near * (double(b.below(5)) * 0.5) + double(int(b.below(3)) - 1);
        case 0: return double(int(b.below(16)) - 3);
        case 1: return double(b.byte()) / 64.0 - 1.0;
        case 2: return special[b.below(sizeof special / sizeof special[0])];
        case 3: return b.rawDouble();
        default: return double(b.below(8));
    }
}

// An index for a component list: mostly near the mesh, sometimes past it,
// negative or huge.
long indexNear(Bytes& b, int count) {
    switch (b.below(8)) {
        case 0: return -long(b.below(4)) - 1;
        case 1: return long(count) + long(b.below(4));
        case 2: return 2147483647L;
        case 3: return long(b.u32());
        default: return long(b.below(unsigned(std::max(count, 1)) + 2));
    }
}

std::string componentItem(Bytes& b, const Mesh& m) {
    static const char* kinds[] = {"f", "e", "vtx", "map", "vtxFace", "edge", "f", "e"};
    const char* kind = kinds[b.below(8)];
    int count = !std::strcmp(kind, "e") || !std::strcmp(kind, "edge") ? m.numEdges()
                : !std::strcmp(kind, "vtx")                           ? m.numVertices()
                : !std::strcmp(kind, "map")                           ? (m.numUVSets() ? int(m.uvSet(0).u.size()) : 0)
                                                                      : m.numFaces();
    std::string s = std::string(kind) + "[";
    switch (b.below(6)) {
        case 0: s += "*"; break;
        case 1: s += std::to_string(indexNear(b, count)) + ":" + std::to_string(indexNear(b, count)); break;
        case 2: s += std::to_string(indexNear(b, count)) + "][" + std::to_string(indexNear(b, count)); break;
        case 3: s += "x"; break;
        default: s += std::to_string(indexNear(b, count));
    }
    return s + "]";
}

DataPtr componentList(Bytes& b, const Mesh& m, std::string& text) {
    auto d = std::make_shared<ComponentListData>();
    const unsigned n = b.below(5);
    for (unsigned i = 0; i < n; ++i) d->items.push_back(componentItem(b, m));
    text = "-type componentList " + std::to_string(n);
    for (const auto& it : d->items) text += " \"" + it + "\"";
    return d;
}

std::string stringValue(Bytes& b) {
    static const char* names[] = {"", "map1", "map2", "uvSet1", "colorSet1", "no such set", "|pCube1|pCubeShape1", "f[0]"};
    return names[b.below(8)];
}

Matrix4 matrix(Bytes& b) {
    Matrix4 m;
    switch (b.below(4)) {
        case 0: break;
        case 1:
            for (auto& row : m.m)
                for (double& x : row) x = 0;
            break;
        case 2:
            for (int i = 0; i < 3; ++i) m.m[i][i] = number(b);
            m.m[3][0] = number(b);
            break;
        default:
            for (auto& row : m.m)
                for (double& x : row) x = number(b);
    }
    return m;
}

// Attribute kinds the chain sets; the mesh plugs are wired, not set.
bool settable(const Attribute* a) {
    if (a->computed || !a->writable || a->kind == AttrKind::Message) return false;
    // What every node has (caching, frozen ...) says nothing to a modelling node.
    if (a->owner && a->owner->name == "dependNode") return false;
    if (a->kind == AttrKind::Typed && (a->dataType == "mesh" || a->dataType == "nurbsSurface" || a->dataType == "nurbsCurve"))
        return false;
    return a->kind != AttrKind::Generic;
}

// One value into a fully indexed plug of attribute a (recursing into
// compounds). Failures to set (locked, out of range kinds) are not ours to
// judge here: the node sees whatever the scene stored.
void setValue(Bytes& b, Scene& s, const Plug& p, const Attribute* a, const Mesh& m, int depth) {
    if (a->isCompound()) {
        for (size_t i = 0; i < a->children.size(); ++i) {
            const Attribute* c = a->children[i].get();
            Plug cp = p.child(const_cast<Attribute*>(c));
            if (c->array) {
                const unsigned n = b.below(4);
                for (unsigned k = 0; k < n && depth < 3; ++k) setValue(b, s, cp.element(b.below(6)), c, m, depth + 1);
            } else if (depth < 3) {
                setValue(b, s, cp, c, m, depth + 1);
            }
        }
        return;
    }
    if (a->kind == AttrKind::Typed) {
        std::string text;
        if (a->dataType == "componentList") {
            DataPtr d = componentList(b, m, text);
            s.setData(p, d);
        } else if (a->dataType == "string") {
            std::string v = stringValue(b);
            s.setString(p, v);
            text = "-type string \"" + v + "\"";
        } else if (a->dataType == "matrix") {
            s.setMatrix(p, matrix(b));
            text = "-type matrix ...";
        } else if (DataPtr d = createData(a->dataType)) {
            if (auto da = std::dynamic_pointer_cast<DoubleArrayData>(d)) {
                const unsigned n = b.below(6);
                for (unsigned i = 0; i < n; ++i) da->values.push_back(number(b));
            } else if (auto ia = std::dynamic_pointer_cast<Int32ArrayData>(d)) {
                const unsigned n = b.below(6);
                for (unsigned i = 0; i < n; ++i) ia->values.push_back(int(indexNear(b, m.numFaces())));
            }
            s.setData(p, d);
            text = "-type " + a->dataType + " ...";
        }
        note("setAttr " + p.name(true) + " " + text + ";");
        return;
    }
    if (a->kind == AttrKind::Matrix || a->kind == AttrKind::FloatMatrix) {
        s.setMatrix(p, matrix(b));
        note("setAttr " + p.name(true) + " -type matrix ...;");
        return;
    }
    double v;
    if (a->kind == AttrKind::Enum && !a->fields.empty() && b.below(4)) v = a->fields[b.below(unsigned(a->fields.size()))].second;
    else v = number(b, a->defaultNumber);
    s.setDouble(p, v);
    note("setAttr " + p.name(true) + " " + numberText(v) + ";");
}

// Draws attribute settings of node n: which of its settable attributes and
// what they hold (array attributes get a few elements).
void setAttributes(Bytes& b, Node& n, const Mesh& m, unsigned most) {
    Scene& s = scene();
    std::vector<Attribute*> attrs;
    for (Attribute* a : n.type->all)
        if (!a->parent && settable(a)) attrs.push_back(a);
    if (attrs.empty()) return;
    // The components a node works on decide most of what it does: its
    // component lists come first, each set or left whole by one byte.
    for (Attribute* a : attrs)
        if (a->kind == AttrKind::Typed && a->dataType == "componentList" && !a->array && b.below(3))
            setValue(b, s, n.plug(a), a, m, 0);
    const unsigned k = b.below(most + 1);
    for (unsigned i = 0; i < k; ++i) {
        Attribute* a = attrs[b.below(unsigned(attrs.size()))];
        Plug p = n.plug(a);
        if (a->array) {
            const unsigned count = b.below(5);
            for (unsigned e = 0; e < count; ++e) {
                const unsigned at = b.below(8) == 0 ? b.u32() % 100000 : e;
                setValue(b, s, p.element(at), a, m, 0);
            }
        } else {
            setValue(b, s, p, a, m, 0);
        }
    }
}

// ------------------------------------------------------------ node types

struct ChainType {
    std::string name;
    const char* in;   // the mesh input (an array for unite and booleans)
    const char* out;  // the mesh output (an array for separate)
};

// Every node type that evaluates a mesh into a mesh, found in the scene's
// registry so that new node types join the fuzzing by themselves.
const std::vector<ChainType>& chainTypes() {
    static const std::vector<ChainType> types = [] {
        std::vector<ChainType> t;
        for (NodeType* nt : scene().types()) {
            if (nt->abstract || !nt->computeFn()) continue;
            if (nt->isA("polyPrimitive")) continue;
            for (auto [in, out] : {std::pair<const char*, const char*>{"inputPolymesh", "output"},
                                   {"inputGeometry", "outputGeometry"},
                                   {"inputPoly", "output"},
                                   {"inPolygon", "output"}}) {
                Attribute* i = nt->attribute(in);
                Attribute* o = nt->attribute(out);
                if (!i || !o || i->name != in || o->name != out) continue;
                // Deformers take any geometry too but are not modelling nodes.
                if (nt->isA("geometryFilter")) continue;
                t.push_back(ChainType{nt->name, in, out});
                break;
            }
        }
        std::sort(t.begin(), t.end(), [](const ChainType& a, const ChainType& b) { return a.name < b.name; });
        return t;
    }();
    return types;
}

const char* const kPrimitives[] = {"polyCube", "polyPlane", "polySphere", "polyCylinder", "polyCone", "polyTorus", "polyDisc"};

// ------------------------------------------------------------ meshes

// A primitive with at most a few subdivisions; its other attributes
// (sizes, caps, modes) as the bytes say.
Node* primitive(Bytes& b) {
    Scene& s = scene();
    const char* type = kPrimitives[b.below(7)];
    Node* n = s.createNode(type, "prim");
    if (!n) fail("cannot create", type);
    note(std::string("createNode ") + type + " -n prim;");
    const double subdivisions = double(int(b.below(6)) - 1);
    const bool others = b.below(4) == 0;
    for (Attribute* a : n->type->all) {
        if (a->parent || !settable(a) || a->kind == AttrKind::Typed) continue;
        if (a->isScalarNumeric() && a->numeric == NumericType::kLong) {
            s.setDouble(n->plug(a), subdivisions);
            note("setAttr prim." + a->name + " " + numberText(subdivisions) + ";");
        } else if (others && b.below(4) == 0) {
            setValue(b, s, n->plug(a), a, Mesh(), 0);
        }
    }
    return n;
}

// A hand mesh: points on a coarse grid (so that repeats and collinear runs
// are common) and faces naming any of them, each added as the host adds a
// facet, refused faces left out.
Node* handMesh(Bytes& b) {
    Scene& s = scene();
    std::vector<Vec3f> pts;
    const unsigned nv = 3 + b.below(10);
    for (unsigned i = 0; i < nv; ++i) {
        auto c = [&] { return float(int(b.below(7)) - 3) * 0.5f; };
        float x = c(), y = c(), z = c();
        pts.emplace_back(x, y, z);
    }
    std::string line = "mesh";
    for (const Vec3f& p : pts) line += " v " + numberText(p.x) + " " + numberText(p.y) + " " + numberText(p.z);
    // Faces as loops of vertices, some with a hole; the edges are made in
    // order of first use, as scene files list them.
    struct Face {
        std::vector<int> outline, hole;
        bool smooth = false;
    };
    std::vector<Face> faces(1 + b.below(8));
    for (Face& f : faces) {
        const unsigned n = 3 + (b.below(4) == 0 ? b.below(6) : 0);
        for (unsigned k = 0; k < n; ++k) f.outline.push_back(int(b.below(nv)));
        f.smooth = b.below(2) == 1;
        const unsigned h = b.below(4) == 3 ? 3 + b.below(2) : 0;
        for (unsigned k = 0; k < h; ++k) f.hole.push_back(int(b.below(nv)));
    }
    std::vector<MeshEdge> edges;
    std::map<std::pair<int, int>, int> edgeOf;
    auto refsOf = [&](const std::vector<int>& loop, bool smooth, std::vector<int>& refs) {
        for (size_t k = 0; k < loop.size(); ++k)
            if (loop[k] == loop[(k + 1) % loop.size()]) return false;  // an edge from a vertex to itself
        for (size_t k = 0; k < loop.size(); ++k) {
            const int a = loop[k], c = loop[(k + 1) % loop.size()];
            auto [it, fresh] = edgeOf.emplace(std::make_pair(std::min(a, c), std::max(a, c)), int(edges.size()));
            if (fresh) edges.push_back(MeshEdge{a, c, smooth});
            refs.push_back(edges[size_t(it->second)].v0 == a ? it->second : ~it->second);
        }
        return true;
    };
    std::vector<std::pair<std::vector<int>, std::vector<std::vector<int>>>> refs(faces.size());
    std::vector<char> made(faces.size(), 0);
    for (size_t f = 0; f < faces.size(); ++f) {
        std::vector<int> hole;
        made[f] = refsOf(faces[f].outline, faces[f].smooth, refs[f].first) &&
                  (faces[f].hole.empty() || refsOf(faces[f].hole, faces[f].smooth, hole));
        if (!hole.empty()) refs[f].second.push_back(hole);
    }
    Mesh m;
    m.setPointList(pts);
    std::string err;
    if (!m.setEdgeList(edges, &err)) fail("the hand mesh's edges are refused", err);
    for (size_t f = 0; f < faces.size(); ++f) {
        const bool added = made[f] && m.addFaceFromEdges(refs[f].first, refs[f].second, &err);
        line += added ? " f" : " refused";
        for (int v : faces[f].outline) line += " " + std::to_string(v);
        if (!faces[f].hole.empty()) line += " hole";
        for (int v : faces[f].hole) line += " " + std::to_string(v);
    }
    // Planar UVs on some faces, so UV handling has something to carry.
    if (b.below(2)) {
        std::vector<float> u, v;
        for (const Vec3f& p : pts) u.push_back(p.x), v.push_back(p.z);
        m.setUVs(0, u, v);
        for (int f = 0; f < m.numFaces(); ++f) {
            if (b.below(4) == 0) continue;
            std::vector<int> ids;
            for (int i = 0; i < m.faceCount(f); ++i) ids.push_back(m.faceVertex(f, i));
            m.setFaceUVIds(0, f, ids);
        }
        line += " with UVs";
    }
    note(line);
    Node* shape = s.createNode("mesh", "handShape");
    if (!shape) fail("cannot create", "mesh");
    auto d = std::make_shared<MeshData>();
    d->mesh = std::move(m);
    setShapeGeometry(shape, d);
    return shape;
}

// ------------------------------------------------------------ read-back

void readBack(const Mesh& m) {
    std::string err;
    if (!m.validate(&err)) fail("an evaluated mesh is inconsistent", err);
    double sum = 0;
    for (const Vec3f& p : m.points()) sum += double(p.x) + p.y + p.z;
    for (int f = 0; f < m.numFaces(); ++f) {
        if (m.faceCount(f) < 3) fail("a face of fewer than three corners", std::to_string(f));
        sum += double(m.faceTriangles(f).size());
    }
    for (int e = 0; e < m.numEdges(); ++e)
        if (m.edge(e).v0 < 0 || m.edge(e).v0 >= m.numVertices() || m.edge(e).v1 < 0 || m.edge(e).v1 >= m.numVertices())
            fail("an edge names a vertex the mesh does not have", std::to_string(e));
    for (int fv = 0; fv < m.numFaceVertices(); ++fv) sum += m.faceVertexNormal(fv).x;
    for (int st = 0; st < m.numUVSets(); ++st) {
        const MeshUVSet& set = m.uvSet(st);
        for (int fv = 0; fv < m.numFaceVertices(); ++fv) {
            // validate() has already held every id inside its set.
            const int id = m.uvId(st, fv);
            if (id >= 0) sum += set.u[size_t(id)];
        }
    }
    note("// " + std::to_string(m.numVertices()) + " vertices, " + std::to_string(m.numEdges()) + " edges, " +
         std::to_string(m.numFaces()) + " faces");
    volatile double keep = sum;
    (void)keep;
}

void setUp() {
    host::initialize();
    host::mel::Interpreter& in = host::mel::interpreter();
    in.setOutputSink([](const std::string&) {});
    in.setWarningSink([](const std::string& w) {
        if (std::getenv("VL2_FUZZ_SHOW")) std::fprintf(stderr, "warning: %s\n", w.c_str());
    });
    in.setErrorSink([](const std::string&) {});
    g_showNow = std::getenv("VL2_FUZZ_SHOW") != nullptr;
    if (g_showNow)
        for (const ChainType& t : chainTypes()) std::fprintf(stderr, "node type %s\n", t.name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    g_show.clear();
    Scene& s = scene();
    s.newScene();
    Bytes b(data, size);

    // The chain's shape first, so that a seed names its node types in its
    // first bytes.
    const auto& types = chainTypes();
    std::vector<const ChainType*> chain(1 + b.below(4));
    for (auto& t : chain) t = &types[b.below(unsigned(types.size()))];

    Node* source = b.below(3) == 0 ? handMesh(b) : primitive(b);
    Plug from = source->plug(source->type->isShape ? "outMesh" : "output");
    auto current = [&]() -> Mesh {
        MeshDataPtr d = std::dynamic_pointer_cast<MeshData>(s.getData(from));
        return d ? d->mesh : Mesh();
    };

    for (size_t k = 0; k < chain.size(); ++k) {
        const ChainType& t = *chain[k];
        const std::string name = "n" + std::to_string(k);
        Node* n = s.createNode(t.name, name);
        if (!n) fail("cannot create", t.name);
        note("createNode " + t.name + " -n " + name + ";");
        Attribute* in = n->attribute(t.in);
        Plug inPlug = in->array ? n->plug(in).element(0) : n->plug(in);
        s.connect(from, inPlug, true);
        note("connectAttr " + from.name(true) + " " + inPlug.name(true) + ";");
        if (in->array) {
            // Unite and booleans: a second operand, a cube somewhere near.
            Node* other = s.createNode("polyCube", name + "_other");
            if (!other) fail("cannot create", "polyCube");
            s.setDouble(other->plug("width"), 0.5 + b.below(4) * 0.5);
            Plug second = n->plug(in).element(1);
            s.connect(other->plug("output"), second, true);
            note("createNode polyCube -n " + name + "_other; connectAttr " + name + "_other.output " + second.name(true) + ";");
        }
        // Component lists are drawn against the mesh the node gets.
        const Mesh m = current();
        setAttributes(b, *n, m, 6);
        Attribute* out = n->attribute(t.out);
        from = out->array ? n->plug(out).element(0) : n->plug(out);
        // Each step is read on its own too: a node after a failed one sees
        // no mesh, which must not hide what the failed one did.
        if (MeshDataPtr d = std::dynamic_pointer_cast<MeshData>(s.getData(from))) readBack(d->mesh);
    }
    Node* shape = s.createNode("mesh", "outShape");
    s.connect(from, shape->plug("inMesh"), true);
    if (MeshDataPtr d = shapeGeometry(shape)) readBack(d->mesh);
    return 0;
}
