/*
 * Gives the poly node types their evaluation: creation nodes build primitive meshes from their
 * attributes, tweak and polyTweak add per-vertex offsets, polyColorPerVertex writes a colour set,
 * and a mesh shape delivers either its own stored geometry or its history's result with stored
 * edits and tweaks laid on top. Each compute answers only for its output plug, reads through
 * scene() and stores its result with setComputed, handing the input on unchanged (or an empty
 * Value) when it cannot evaluate. Warnings pass through a set keyed by node and text, so each is
 * given once. installPolyTypes registers the types and their attribute dependencies, and clears a
 * deleted node's entries from that set.
 */
#include "scene/poly/poly_nodes.h"

#include "mel/interpreter.h"
#include "scene/commands/file_records.h"
#include "scene/poly/mesh_edits.h"
#include "scene/poly/mesh_file.h"
#include "scene/poly/poly_eval.h"
#include "scene/poly/primitives.h"

#include <platform/number_casts.h>

#include <algorithm>
#include <map>
#include <set>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace polyeval {

// Warnings about one node are given once, not on every evaluation.
std::set<std::pair<const Node*, std::string>>& warned() {
    // A function-local static, so the set exists on first use; entries of a deleted node are
    // erased by the onDelete hook that installPolyTypes adds.
    static std::set<std::pair<const Node*, std::string>> s;
    return s;
}

void warnOnce(const Node& n, const std::string& msg) {
    // insert reports false for a pair already in the set, so the same text about the same node is
    // not repeated; a different text about that node still warns.
    if (warned().insert({&n, msg}).second) host::mel::interpreter().warning(msg);
}

Value meshValue(Mesh&& m) {
    // The mesh goes into a new MeshData behind a DataPtr; meshOf undoes this and gives null for a
    // value that is not a DataPtr or whose data is not MeshData.
    auto d = std::make_shared<MeshData>();
    d->mesh = std::move(m);
    return Value(DataPtr(d));
}

MeshDataPtr meshOf(const Value& v) {
    if (auto d = std::get_if<DataPtr>(&v)) return std::dynamic_pointer_cast<MeshData>(*d);
    return nullptr;
}

}  // namespace polyeval

using namespace polyeval;

namespace {

// ------------------------------------------------------------ creation nodes

Vec3 axisOf(Node& n) {
    std::vector<double> a = scene().getNumbers(n.plug("axis"));
    // Anything other than exactly three numbers falls back to the +Y axis.
    return a.size() == 3 ? Vec3(a[0], a[1], a[2]) : Vec3(0, 1, 0);
}

bool uvsOn(Node& n) { return scene().getDouble(n.plug("createUVs")) != 0; }
double num(Node& n, const char* a) { return scene().getDouble(n.plug(a)); }
int count(Node& n, const char* a) {
    // Counts come from the double attributes through truncTo with the bounds -1000000 and 1000000,
    // not through a plain cast.
    return vl2platform::truncTo<int>(num(n, a), -1000000, 1000000);
}

MStatus computePrimitive(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug out = n.plug("output");
    // Only a request for output is computed; any other plug returns success with nothing stored.
    if (out.isNull() || p.attr() != out.attr()) return MStatus::kSuccess;
    Mesh m;
    std::string err;
    bool ok = false;
    // The builder is chosen by node type name, and each Params struct takes the attributes in its
    // own field order.
    const std::string type = n.type->name;
    if (type == "polyCube") {
        primitives::CubeParams c{num(n, "width"), num(n, "height"), num(n, "depth"), count(n, "subdivisionsWidth"),
                                 count(n, "subdivisionsHeight"), count(n, "subdivisionsDepth")};
        ok = primitives::makeCube(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polyPlane") {
        primitives::PlaneParams c{num(n, "width"), num(n, "height"), count(n, "subdivisionsWidth"),
                                  count(n, "subdivisionsHeight")};
        ok = primitives::makePlane(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polySphere") {
        primitives::SphereParams c{num(n, "radius"), count(n, "subdivisionsAxis"), count(n, "subdivisionsHeight")};
        ok = primitives::makeSphere(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polyCylinder") {
        primitives::CylinderParams c{num(n, "radius"), num(n, "height"), count(n, "subdivisionsAxis"),
                                     count(n, "subdivisionsHeight"), count(n, "subdivisionsCaps")};
        ok = primitives::makeCylinder(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polyCone") {
        primitives::ConeParams c{num(n, "radius"), num(n, "height"), count(n, "subdivisionsAxis"),
                                 count(n, "subdivisionsHeight"), count(n, "subdivisionsCap")};
        ok = primitives::makeCone(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polyTorus") {
        primitives::TorusParams c{num(n, "radius"), num(n, "sectionRadius"), num(n, "twist"), count(n, "subdivisionsAxis"),
                                  count(n, "subdivisionsHeight")};
        ok = primitives::makeTorus(c, axisOf(n), uvsOn(n), m, &err);
    } else if (type == "polyDisc") {
        primitives::DiscParams c{num(n, "radius"), count(n, "sides"), count(n, "subdivisionMode"), count(n, "subdivisions")};
        ok = primitives::makeDisc(c, axisOf(n), uvsOn(n), m, &err);
    } else {
        err = "no geometry for node type " + type;
    }
    // A failed build or an unknown type warns once with the node name and error, and output
    // becomes an empty Value so downstream sees no mesh; the status stays kSuccess.
    if (!ok) {
        warnOnce(n, n.name + ": " + err);
        s.setComputed(out, Value());
        return MStatus::kSuccess;
    }
    s.setComputed(out, meshValue(std::move(m)));
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ deformers

// Offsets of a tweak node for geometry index idx: plist[idx].controlPoints.
MStatus computeTweak(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug og = n.plug("outputGeometry");
    // Only elements of outputGeometry are answered; the first path entry's index picks the
    // geometry, and a negative index (no element) means 0.
    if (og.isNull() || p.path.empty() || p.path[0].attr != og.attr()) return MStatus::kSuccess;
    unsigned idx = p.path[0].index >= 0 ? unsigned(p.path[0].index) : 0;
    Plug in = n.plug("input").element(idx).child(n.type->attribute("inputGeometry"));
    Value v = s.get(in);
    MeshDataPtr src = meshOf(v);
    double envelope = s.getDouble(n.plug("envelope"));
    Plug cps = n.plug("plist").element(idx).child(n.type->attribute("controlPoints"));
    std::vector<unsigned> ids = src ? s.logicalIndices(cps) : std::vector<unsigned>{};
    // Without an input mesh, stored control points or a nonzero envelope, the input value is
    // handed on as it is.
    if (!src || ids.empty() || envelope == 0) {
        s.setComputed(og.element(idx), v);
        return MStatus::kSuccess;
    }
    bool relative = s.getDouble(n.plug("relativeTweak")) != 0;
    Mesh m = src->mesh;
    std::vector<Vec3f> pts = m.points();
    for (unsigned i : ids) {
        // Control points past the mesh's point count, or without exactly three numbers, are
        // skipped.
        if (i >= pts.size()) continue;
        std::vector<double> d = s.getNumbers(cps.element(i));
        if (d.size() != 3) continue;
        Vec3 q = pts[i].d();
        Vec3 off(d[0], d[1], d[2]);
        // Relative mode adds the offset scaled by the envelope; otherwise the control point is a
        // position the point blends toward. Example: q (1,0,0), off (3,0,0), envelope 0.5 gives
        // (2.5,0,0) relative and (2,0,0) absolute.
        q = relative ? q + off * envelope : q + (off - q) * envelope;
        pts[i] = Vec3f(q);
    }
    m.setPoints(pts);
    s.setComputed(og.element(idx), meshValue(std::move(m)));
    return MStatus::kSuccess;
}

// ------------------------------------------------------------ poly modifiers

}  // namespace


namespace {

// polyTweak: per-vertex offsets (.tk) added to the incoming mesh.
MStatus computePolyTweak(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug out = n.plug("output");
    if (out.isNull() || p.attr() != out.attr()) return MStatus::kSuccess;
    Value in = s.get(n.plug("inputPolymesh"));
    MeshDataPtr src = meshOf(in);
    Plug tk = n.plug("tweak");
    std::vector<unsigned> ids = src ? s.logicalIndices(tk) : std::vector<unsigned>{};
    // No mesh or no stored tweak elements: the input passes on unchanged.
    if (!src || ids.empty()) {
        s.setComputed(out, in);
        return MStatus::kSuccess;
    }
    Mesh m = src->mesh;
    std::vector<Vec3f> pts = m.points();
    for (unsigned i : ids) {
        if (i >= pts.size()) continue;
        std::vector<double> d = s.getNumbers(tk.element(i));
        // Offsets are added in full with no envelope; elements without three numbers or past the
        // point count are ignored.
        if (d.size() == 3) pts[i] = Vec3f(pts[i].d() + Vec3(d[0], d[1], d[2]));
    }
    m.setPoints(pts);
    s.setComputed(out, meshValue(std::move(m)));
    return MStatus::kSuccess;
}

// polyColorPerVertex: the input mesh with the node's stored colours as the
// colour set named by colorSetName. A corner takes its vertex-face colour
// when one is stored, else its vertex's colour, else none; alpha likewise
// falls back from the vertex-face alpha to the vertex alpha to 1.
MStatus computePolyColorPerVertex(Node& n, const Plug& p) {
    Scene& s = scene();
    Plug out = n.plug("output");
    if (out.isNull() || p.attr() != out.attr()) return MStatus::kSuccess;
    Value in = s.get(n.plug("inputPolymesh"));
    MeshDataPtr src = meshOf(in);
    if (!src) {
        s.setComputed(out, in);
        return MStatus::kSuccess;
    }
    NodeType* t = n.type;
    Plug vclr = n.plug("vertexColor");
    Attribute *vrgb = t->attribute("vertexColorRGB"), *vxal = t->attribute("vertexAlpha"),
              *vfcl = t->attribute("vertexFaceColor"), *frgb = t->attribute("vertexFaceColorRGB"),
              *vfal = t->attribute("vertexFaceAlpha");
    // A plug counts as set only when its slot or one of its children's slots holds a value, so
    // defaults alone (such as the alpha default of 1) colour nothing.
    auto stored = [&](const Plug& q) -> Slot* {
        Slot* sl = q.isNull() ? nullptr : s.slot(q, false);
        if (!sl) return nullptr;
        bool any = sl->hasValue;
        for (const Slot& c : sl->children) any = any || c.hasValue;
        return any ? sl : nullptr;
    };
    struct Corner {
        bool hasRgb = false, hasAlpha = false;
        float rgb[3] = {0, 0, 0};
        float alpha = 1;
    };
    // RGB is taken only when exactly three numbers come back; alpha is taken whenever its plug is
    // set.
    auto readCorner = [&](const Plug& rgbPlug, const Plug& alphaPlug) {
        Corner c;
        if (stored(rgbPlug)) {
            std::vector<double> v = s.getNumbers(rgbPlug);
            if (v.size() == 3) {
                c.hasRgb = true;
                for (int k = 0; k < 3; ++k) c.rgb[k] = float(v[size_t(k)]);
            }
        }
        if (stored(alphaPlug)) {
            c.hasAlpha = true;
            c.alpha = float(s.getDouble(alphaPlug));
        }
        return c;
    };
    const Mesh& m = src->mesh;
    const int nv = m.numVertices(), nf = m.numFaces();
    std::map<int, Corner> perVertex;
    std::map<std::pair<int, int>, Corner> perFace;  // (vertex, face)
    // All five child attributes must be found; if any is missing no stored colour is read, and
    // every corner ends up with id -1.
    if (vrgb && vxal && vfcl && frgb && vfal) {
        for (unsigned v : s.logicalIndices(vclr)) {
            // Stored vertex indices at or past the vertex count, and face indices at or past the
            // face count, are ignored.
            if (v >= unsigned(nv)) continue;
            Plug el = vclr.element(v);
            Corner c = readCorner(el.child(vrgb), el.child(vxal));
            if (c.hasRgb || c.hasAlpha) perVertex[int(v)] = c;
            Plug faces = el.child(vfcl);
            for (unsigned f : s.logicalIndices(faces)) {
                if (f >= unsigned(nf)) continue;
                Corner fc = readCorner(faces.element(f).child(frgb), faces.element(f).child(vfal));
                if (fc.hasRgb || fc.hasAlpha) perFace[{int(v), int(f)}] = fc;
            }
        }
    }
    Mesh r = m;
    std::string name = s.getString(n.plug("colorSetName"));
    // With no name given, the current colour set's name is used, or "colorSet1" on a mesh with
    // none; the set is created when the mesh lacks it.
    if (name.empty()) name = r.numColorSets() > 0 ? r.colorSet(r.currentColorSet()).name : "colorSet1";
    int set = r.findColorSet(name);
    if (set < 0) set = r.createColorSet(name);
    int rep = int(s.getDouble(n.plug("representation")));
    // Only 1 (A) and 3 (RGB) are kept; any other representation value becomes 4 (RGBA).
    r.setColorRepresentation(set, rep == 1 || rep == 3 ? rep : 4);
    const bool clamp = s.getDouble(n.plug("clamped")) != 0;
    auto clamp01 = [&](float x) { return clamp ? std::min(1.0f, std::max(0.0f, x)) : x; };
    std::vector<Rgba> colors;
    std::map<int, int> vertexId;  // colour id of a vertex's own colour
    std::vector<std::vector<int>> faceIds(static_cast<size_t>(nf));
    for (int f = 0; f < nf; ++f) {
        std::vector<int>& ids = faceIds[size_t(f)];
        for (int i = 0; i < m.faceCount(f); ++i) {
            const int v = m.faceVertex(f, i);
            auto vit = perVertex.find(v);
            const Corner* vc = vit == perVertex.end() ? nullptr : &vit->second;
            auto fit = perFace.find({v, f});
            const Corner* fc = fit == perFace.end() ? nullptr : &fit->second;
            // The vertex-face RGB wins over the vertex RGB, and alpha on its own can still colour
            // the corner.
            const Corner* rgbFrom = fc && fc->hasRgb ? fc : vc && vc->hasRgb ? vc : nullptr;
            const bool anyAlpha = (fc && fc->hasAlpha) || (vc && vc->hasAlpha);
            if (!rgbFrom && !anyAlpha) {
                // Id -1 leaves the corner without a colour.
                ids.push_back(-1);
                continue;
            }
            // An alpha alone colours the corner too (alpha-only sets store
            // nothing else); its RGB is white there, else the attribute's black.
            const Corner none{};
            const float white[3] = {1, 1, 1};
            const float* rgb = rgbFrom ? rgbFrom->rgb : rep == 1 ? white : none.rgb;
            float a = fc && fc->hasAlpha ? fc->alpha : vc && vc->hasAlpha ? vc->alpha : 1.0f;
            Rgba c{clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2]), clamp01(a)};
            // Corners share a colour only when both RGB and alpha come from the vertex. Example: a
            // vertex coloured once and used by four faces adds one colour and four ids pointing at
            // it, while each vertex-face colour gets its own entry.
            if (rgbFrom && rgbFrom == vc && !(fc && fc->hasAlpha)) {
                // Corners coloured by their vertex share one colour.
                auto [it, fresh] = vertexId.emplace(v, int(colors.size()));
                if (fresh) colors.push_back(c);
                ids.push_back(it->second);
            } else {
                ids.push_back(int(colors.size()));
                colors.push_back(c);
            }
        }
    }
    r.setColors(set, colors);
    std::string err;
    // One face whose ids are refused abandons the whole result: a single warning, and the input
    // passes on unchanged.
    for (int f = 0; f < nf; ++f)
        if (!r.setFaceColorIds(set, f, faceIds[size_t(f)], &err)) {
            warnOnce(n, n.name + ": " + err);
            s.setComputed(out, in);
            return MStatus::kSuccess;
        }
    // The written set becomes the current one.
    r.setCurrentColorSet(set);
    s.setComputed(out, meshValue(std::move(r)));
    return MStatus::kSuccess;
}

// Links each named input to the output both ways (affects and affectedBy), once per pair; names
// the type lacks are skipped without error.
void dependsOn(NodeType* t, std::initializer_list<const char*> ins, const char* outName) {
    Attribute* out = t->attribute(outName);
    for (const char* in : ins) {
        Attribute* a = t->attribute(in);
        if (!a || !out) continue;
        if (std::find(a->affects.begin(), a->affects.end(), out) == a->affects.end()) {
            a->affects.push_back(out);
            out->affectedBy.push_back(a);
        }
    }
}

AttrPtr outputOf(AttrPtr a) {
    // Marks an attribute as computed and not storable, and hands it back for addAttribute.
    a->computed = true;
    a->storable = false;
    return a;
}

void registerPolyModifiers(Scene& s) {
    // Each type is registered only when not yet known, so a second call, or a type already
    // defined, leaves the existing one alone.
    if (!s.findType("polyModifier")) {
        // An abstract base that gives every poly modifier its input mesh, output and component
        // list, with output depending on both inputs.
        NodeType* pm = s.registerType("polyModifier", "dependNode", MFn::kPolyModifier, 0);
        pm->abstract = true;
        pm->addAttribute(makeTyped("inputPolymesh", "ip", "mesh"));
        pm->addAttribute(outputOf(makeTyped("output", "out", "mesh")));
        pm->addAttribute(makeTyped("inputComponents", "ics", "componentList"));
        pm->addAttribute(makeNumeric("useOldPolyArchitecture", "uopa", NumericType::kBoolean));
        dependsOn(pm, {"inputPolymesh", "inputComponents"}, "output");
    }
    if (!s.findType("polyTweak")) {
        NodeType* t = s.registerType("polyTweak", "polyModifier", MFn::kPolyTweak, 0x50544357);
        AttrPtr tk = makeNumericCompound("tweak", "tk", NumericType::k3Float, {"X", "Y", "Z"});
        tk->array = true;
        t->addAttribute(tk);
        t->compute = computePolyTweak;
        // polyTweak adds its own tweak array to the inherited inputs that drive output.
        dependsOn(t, {"inputPolymesh", "tweak"}, "output");
    }
    if (!s.findType("polyColorPerVertex")) {
        NodeType* t = s.registerType("polyColorPerVertex", "polyModifier", MFn::kPolyColorPerVertex, 0x50435056);
        // Builds vertexColor[v] holding RGB, alpha (default 1) and vertexFaceColor[f], the nesting
        // that computePolyColorPerVertex walks with its child lookups.
        AttrPtr faceColor = makeCompound(
            "vertexFaceColor", "vfcl",
            {makeNumericCompound("vertexFaceColorRGB", "frgb", NumericType::k3Float,
                                 {makeNumeric("vertexFaceColorR", "vfcr", NumericType::kFloat),
                                  makeNumeric("vertexFaceColorG", "vfcg", NumericType::kFloat),
                                  makeNumeric("vertexFaceColorB", "vfcb", NumericType::kFloat)}),
             makeNumeric("vertexFaceAlpha", "vfal", NumericType::kFloat, 1)});
        faceColor->array = true;
        AttrPtr vertexColor =
            makeCompound("vertexColor", "vclr",
                         {makeNumericCompound("vertexColorRGB", "vrgb", NumericType::k3Float,
                                              {makeNumeric("vertexColorR", "vxcr", NumericType::kFloat),
                                               makeNumeric("vertexColorG", "vxcg", NumericType::kFloat),
                                               makeNumeric("vertexColorB", "vxcb", NumericType::kFloat)}),
                          makeNumeric("vertexAlpha", "vxal", NumericType::kFloat, 1), faceColor});
        vertexColor->array = true;
        t->addAttribute(makeCompound("colorPerVertex", "cpvx", {vertexColor}));
        t->addAttribute(makeTyped("colorSetName", "cn", "string"));
        t->addAttribute(makeNumeric("clamped", "clam", NumericType::kBoolean));
        t->addAttribute(makeEnum("representation", "rprt", {{"A", 1}, {"RGB", 3}, {"RGBA", 4}}, 4));
        t->compute = computePolyColorPerVertex;
        dependsOn(t, {"inputPolymesh", "colorPerVertex", "colorSetName", "clamped", "representation"}, "output");
    }
    if (!s.findType("deleteComponent")) {
        // deleteComponent stands apart from polyModifier, with generic geometry in and out.
        NodeType* t = s.registerType("deleteComponent", "dependNode", MFn::kDeleteComponent, 0x44454c43);
        t->addAttribute(makeGeneric("inputGeometry", "ig"));
        t->addAttribute(outputOf(makeGeneric("outputGeometry", "og")));
        t->addAttribute(makeTyped("deleteComponents", "dc", "componentList"));
        t->compute = computeDeleteComponent;
        dependsOn(t, {"inputGeometry", "deleteComponents"}, "outputGeometry");
    }
}

// Deformers that real files put between an intermediate shape and the one
// shown; at bind pose each hands its input on unchanged.
const char* const kDeformerTypes[] = {"skinCluster", "cluster", "blendShape", "ffd", "wire", "nonLinear", "sculpt", "softMod",
                                      "wrap", "jiggle", "deltaMush", "shrinkWrap", "proximityWrap",
                                      "textureDeformer", "tension", "morph", "solidify", "polySmoothProxy"};

}  // namespace

bool isGeometryPassThroughType(const NodeType* t) {
    // True for types derived from geometryFilter or groupParts; a null type gives false.
    return t && (t->isA("geometryFilter") || t->isA("groupParts"));
}

// ------------------------------------------------------------ mesh shapes

namespace {

MeshDataPtr storedMesh(Node& shape, const char* attr) {
    // Reads the value already kept in the attribute's slot, not an evaluated one; null when the
    // attribute, its slot or mesh data is absent.
    Attribute* a = shape.attribute(attr);
    if (!a) return nullptr;
    Slot* sl = scene().slot(shape.plug(a), false);
    return sl ? meshOf(sl->value) : nullptr;
}

// The geometry of a shape without history: what MFnMesh or earlier
// evaluations stored on inMesh, with file attributes and tweaks folded in.
MeshDataPtr ownShapeMesh(Node& shape) {
    Scene& s = scene();
    MeshDataPtr own = storedMesh(shape, "inMesh");
    bool changed = false;
    // Geometry from file attributes is built on top of any stored mesh, and the file attributes
    // are cleared whether the build worked or not, so it happens once; on failure the stored mesh
    // stays and a warning is given.
    if (hasFileGeometry(shape)) {
        Mesh m;
        std::string err;
        if (buildFileGeometry(shape, own ? &own->mesh : nullptr, m, &err)) {
            own = std::make_shared<MeshData>();
            own->mesh = std::move(m);
            changed = true;
        } else {
            warnOnce(shape, err + "; the stored geometry is not used");
        }
        clearFileGeometry(shape);
    }
    auto tweaks = shapeTweaks(shape);
    // Tweaks go onto a copy of the MeshData rather than into the shared one, and are cleared
    // afterwards so a later call does not add them again.
    if (own && (!tweaks.empty() || !shapeUVTweaks(shape).empty())) {
        auto d = std::make_shared<MeshData>(*own);
        std::vector<Vec3f> pts = d->mesh.points();
        for (const auto& [v, off] : tweaks)
            if (v < int(pts.size())) pts[size_t(v)] = Vec3f(pts[size_t(v)].d() + off.d());
        d->mesh.setPoints(pts);
        applyUVTweaks(shape, d->mesh);
        own = d;
        changed = true;
        clearShapeTweaks(shape);
        clearShapeUVTweaks(shape);
    }
    // A changed mesh is written back into inMesh and the scene touched, so the next call finds
    // nothing to fold and returns it as stored.
    if (changed) {
        Slot* sl = s.slot(shape.plug("inMesh"), true);
        sl->value = DataPtr(own);
        sl->hasValue = true;
        s.touch();
    }
    return own;
}

// A plug delivers geometry when it holds data of a kind the host knows:
// words kept for a type nobody reads are no geometry.
bool deliversGeometry(const Value& v) {
    // True only for non-null data that is not GenericData.
    auto d = std::get_if<DataPtr>(&v);
    return d && *d && !dynamic_cast<const GenericData*>(d->get());
}

// The source a file gave for one of the node's inputs that the scene could
// not connect (kept as text): the plug as the file names it, or empty.
std::string keptSourceOf(const Node& n) {
    // Each kept record holds the source first and the destination second; the destination's node
    // is its text before the first '.', after the last '|'. Example: "|grp|pCube1Shape.inMesh"
    // matches a node named pCube1Shape, and the first match wins.
    for (const auto& c : records::keptConnections()) {
        if (c.size() < 2) continue;
        std::string dst = c[1].substr(0, c[1].find('.'));
        std::size_t bar = dst.find_last_of('|');
        if ((bar == std::string::npos ? dst : dst.substr(bar + 1)) == n.name) return c[0];
    }
    return std::string();
}

// The node that breaks a history chain: from the node that delivered no
// geometry, upstream along its geometry inputs that deliver none either,
// to the first node whose own inputs are all there (or that has none). A
// node whose input the file named but the scene could not connect is not
// to blame: that connection is.
struct ChainBreak {
    std::string what;  // "<name> of type <type>", or the plug of a connection not made
    bool connection = false;
    std::string reason() const {
        return connection ? what + ", a connection this host could not make"
                          : what + ", which this host does not evaluate";
    }
};

ChainBreak unevaluatedSource(const Plug& from) {
    Scene& s = scene();
    Node* at = from.node;
    for (int guard = 0; guard < 256 && at; ++guard) {
        Node* next = nullptr;
        bool anyGeometryInput = false;
        // Follows the first geometry input (generic or mesh-typed) whose source delivers nothing;
        // self-connections are skipped.
        for (const auto& [path, src] : at->inputs) {
            Attribute* a = path.empty() ? nullptr : path.back().attr;
            if (!a || src.node == at) continue;
            bool geometry = a->kind == AttrKind::Generic || (a->kind == AttrKind::Typed && a->dataType == "mesh");
            if (!geometry) continue;
            anyGeometryInput = true;
            if (!deliversGeometry(s.get(src))) {
                next = src.node;
                break;
            }
        }
        if (!next) {
            // A node without any geometry input is blamed only when no kept connection names it;
            // otherwise the connection the file gave is.
            if (!anyGeometryInput) {
                std::string kept = keptSourceOf(*at);
                if (!kept.empty()) return {kept, true};
            }
            return {at->name + " of type " + at->typeName()};
        }
        at = next;
    }
    // Reached only after 256 steps upstream, which ends a walk round a cycle.
    return {at ? at->name + " of type " + at->typeName() : std::string("an unknown node")};
}

}  // namespace

// The shape's geometry: with no connection to inMesh, its own folded mesh; with history,
// cachedInMesh first, else the upstream mesh with stored edits and vertex and UV tweaks laid on,
// or file geometry or nothing when history gives no mesh.
Value meshShapeOutput(Node& shape) {
    Scene& s = scene();
    Plug in = shape.plug("inMesh");
    if (in.isNull()) return Value();
    Plug src = s.sourceOf(in);
    if (src.isNull()) {
        MeshDataPtr own = ownShapeMesh(shape);
        return own ? Value(DataPtr(own)) : Value();
    }
    // Edits made on top of the history result.
    if (MeshDataPtr cached = storedMesh(shape, "cachedInMesh")) return Value(DataPtr(cached));
    Value up = s.get(in);
    MeshDataPtr um = meshOf(up);
    // History gave no mesh: the warning names the break in the chain, and file geometry is built
    // on its own (no base mesh) when present, else the mesh is empty.
    if (!um) {
        const std::string head =
            "Mesh " + shape.name + " takes its geometry from " + unevaluatedSource(src).reason() + "; ";
        if (hasFileGeometry(shape)) {
            Mesh m;
            std::string err;
            if (buildFileGeometry(shape, nullptr, m, &err)) {
                warnOnce(shape, head + "the mesh keeps the geometry stored on it.");
                return meshValue(std::move(m));
            }
            warnOnce(shape, head + "the geometry stored on it cannot be used (" + err + "), so the mesh is empty.");
            return Value();
        }
        warnOnce(shape, head + "no geometry is stored on it, so the mesh is empty.");
        return Value();
    }
    auto tweaks = shapeTweaks(shape);
    const bool uvTweaks = !shapeUVTweaks(shape).empty();
    Mesh m;
    // With no stored edits and no tweaks, the upstream value is returned as it is, without a copy.
    const bool stored = layStoredEditsOnHistory(shape, um->mesh, m);
    if (tweaks.empty() && !uvTweaks && !stored) return up;
    // Tweaks here are applied on every evaluation and never cleared, since the history result can
    // change.
    if (!stored) m = um->mesh;
    std::vector<Vec3f> pts = m.points();
    for (const auto& [v, off] : tweaks)
        if (v < int(pts.size())) pts[size_t(v)] = Vec3f(pts[size_t(v)].d() + off.d());
    m.setPoints(pts);
    if (uvTweaks) applyUVTweaks(shape, m);
    return meshValue(std::move(m));
}

// Follows the same checks as meshShapeOutput: empty with no history, with a cachedInMesh, or when
// history delivers a mesh; else the break's text without the reason wording.
std::string unevaluatedHistory(Node& shape) {
    Scene& s = scene();
    Plug in = shape.plug("inMesh");
    Plug src = in.isNull() ? Plug{} : s.sourceOf(in);
    if (src.isNull() || storedMesh(shape, "cachedInMesh")) return std::string();
    if (meshOf(s.get(in))) return std::string();
    return unevaluatedSource(src).what;
}

void installPolyTypes(Scene& s) {
    // Mesh attributes are added only when the type lacks them.
    if (NodeType* mesh = s.findType("mesh")) {
        installMeshReadBack(mesh);
        if (!mesh->attribute("vertexNormalMethod"))
            mesh->addAttribute(makeEnum("vertexNormalMethod", "vnm",
                                        {{"Unweighted", 0}, {"Angle Weighted", 1}, {"Area Weighted", 2},
                                         {"Angle And Area Weighted", 3}},
                                        3));
        if (!mesh->attribute("displayColorChannel")) {
            AttrPtr dcc = makeTyped("displayColorChannel", "dcc", "string");
            dcc->defaultString = "Ambient+Diffuse";
            mesh->addAttribute(dcc);
        }
    }
    // polyCreator's output is made computed and not storable, as outputOf does for new types.
    if (NodeType* pc = s.findType("polyCreator")) {
        if (Attribute* out = pc->attribute("output")) {
            out->computed = true;
            out->storable = false;
        }
    }
    // Cone, torus and disc are registered with their default parameters only when the scene has no
    // such type.
    if (!s.findType("polyCone")) {
        NodeType* cone = s.registerType("polyCone", "polyPrimitive", MFn::kPolyCone, 0x50434f4e);
        cone->addAttribute(makeUnit("radius", "r", UnitType::kDistance, 1));
        cone->addAttribute(makeUnit("height", "h", UnitType::kDistance, 2));
        cone->addAttribute(makeNumeric("subdivisionsAxis", "sa", NumericType::kLong, 20));
        cone->addAttribute(makeNumeric("subdivisionsHeight", "sh", NumericType::kLong, 1));
        cone->addAttribute(makeNumeric("subdivisionsCap", "sc", NumericType::kLong, 0));
        cone->addAttribute(makeNumeric("roundCap", "rcp", NumericType::kBoolean, 0));
    }
    if (!s.findType("polyTorus")) {
        NodeType* torus = s.registerType("polyTorus", "polyPrimitive", MFn::kPolyTorus, 0x50544f52);
        torus->addAttribute(makeUnit("radius", "r", UnitType::kDistance, 1));
        torus->addAttribute(makeUnit("sectionRadius", "sr", UnitType::kDistance, 0.5));
        torus->addAttribute(makeUnit("twist", "tw", UnitType::kAngle, 0));
        torus->addAttribute(makeNumeric("subdivisionsAxis", "sa", NumericType::kLong, 20));
        torus->addAttribute(makeNumeric("subdivisionsHeight", "sh", NumericType::kLong, 20));
    }
    if (!s.findType("polyDisc")) {
        NodeType* disc = s.registerType("polyDisc", "polyPrimitive", MFn::kPolyPrimitiveMisc, 0x50445343);
        disc->addAttribute(makeUnit("radius", "r", UnitType::kDistance, 1));
        disc->addAttribute(makeNumeric("sides", "s", NumericType::kLong, 3));
        disc->addAttribute(makeEnum("subdivisionMode", "sdm",
                                    {{"Quads", 0}, {"Triangles", 1}, {"Pie", 2}, {"Fan", 3}, {"Ring", 4}}, 0));
        disc->addAttribute(makeNumeric("subdivisions", "sd", NumericType::kLong, 1));
    }
    // Every primitive type gets computePrimitive, and each attribute owned by polyPrimitive or a
    // type derived from it is made to affect output, so changing any parameter re-evaluates the
    // mesh.
    for (const char* name : {"polyCube", "polyPlane", "polySphere", "polyCylinder", "polyCone", "polyTorus", "polyDisc"}) {
        NodeType* t = s.findType(name);
        if (!t) continue;
        t->compute = computePrimitive;
        Attribute* out = t->attribute("output");
        if (!out) continue;
        for (Attribute* a : t->all) {
            if (a == out || a->owner == nullptr) continue;
            if (!(a->owner->isA("polyPrimitive"))) continue;
            if (std::find(a->affects.begin(), a->affects.end(), out) == a->affects.end()) {
                a->affects.push_back(out);
                out->affectedBy.push_back(a);
            }
        }
    }
    if (NodeType* tweak = s.findType("tweak")) tweak->compute = computeTweak;
    registerPolyModifiers(s);
    // Modifiers, history and deformer types come first; deformer names still unknown then become
    // plain geometryFilter types, and all of them get the rest-shape pass-through.
    installHistoryTypes(s);
    installDeformerTypes(s);
    for (const char* name : kDeformerTypes)
        if (!s.findType(name)) s.registerType(name, "geometryFilter", MFn::kGeometryFilt, 0);
    installRestPassThrough(s, std::vector<const char*>(std::begin(kDeformerTypes), std::end(kDeformerTypes)));
    // Erases the deleted node's warning entries, so a later node at the same address is not kept
    // silent.
    s.onDelete.push_back([](Node& n) {
        auto& w = warned();
        for (auto it = w.begin(); it != w.end();) it = it->first == &n ? w.erase(it) : std::next(it);
    });
    installMeshEditAttributes(s);
    registerMeshFileFormat();
}

}  // namespace host::scene
