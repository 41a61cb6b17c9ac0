/*
 * Reads the mesh geometry stored on a shape's file attributes (vertices, edges, faces, normals, UV
 * and colour set points) into a Mesh, clears that storage, and reads and clears stored point
 * tweaks. buildFileGeometry lays the stored points over an optional base mesh, rebuilds the
 * topology when edges or faces are stored, and then fills UV and colour sets, per-face ids,
 * normals, current sets and the normal method, validating the result before handing it out.
 * registerMeshFileFormat installs the polyFaces parser and formatter, compact range setters for
 * the big arrays, and a save hook for mesh nodes. For a shape fed by history, that hook writes the
 * edits relative to the history as tweaks or as edited geometry; for any other shape it writes the
 * full geometry, or only the set settings when no geometry exists.
 */
#include "scene/poly/mesh_file.h"

#include "files/ma_hooks.h"
#include "files/ma_writer.h"
#include "mel/interpreter.h"
#include "scene/commands/scene_commands.h"
#include "scene/mesh/mesh_data.h"
#include "scene/poly/mesh_edits.h"
#include "scene/poly/mesh_file_store.h"

#include <platform/huge_pages.h>
#include <platform/number_casts.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <charconv>
#include <map>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;
using namespace filestore;

namespace {

// Stores the message when an error string was supplied and returns false, so callers can write
// `return fail(...)`.
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

// What a normal not set is stored as, at the mesh's precision.
constexpr float kUnsetNormalF = 1e20f;

}  // namespace

namespace {

// Components of a numeric compound element slot (missing ones are 0).
void elementNumbers(const Slot& el, std::size_t n, double* out) {
    // Fills `out` with the first n children's numbers; children beyond those present read as 0.
    for (std::size_t k = 0; k < n; ++k) out[k] = k < el.children.size() ? slotNumber(el.children[k]) : 0.0;
}

bool elementHasValue(const Slot& el) {
    // Variant index 0 counts as no value. An element has a value when it, or any of its children,
    // holds one.
    if (el.value.index() != 0) return true;
    for (const Slot& c : el.children)
        if (c.value.index() != 0) return true;
    return false;
}

std::size_t childIndex(const Node& shape, const char* attr) {
    Attribute* a = shape.attribute(attr);
    // The attribute's position among its parent's children. It falls back to 0 when the attribute
    // is missing or has no position.
    return a && a->childIndex >= 0 ? std::size_t(a->childIndex) : 0;
}

// Null when the element has fewer children than the index needs.
const Slot* childSlot(const Slot& el, std::size_t i) { return i < el.children.size() ? &el.children[i] : nullptr; }

std::string slotString(const Slot* s) {
    if (!s) return {};
    // Accepts either a plain string value or a StringData value; anything else gives an empty
    // string.
    if (auto str = std::get_if<std::string>(&s->value)) return *str;
    if (auto d = std::get_if<DataPtr>(&s->value))
        if (auto sd = std::dynamic_pointer_cast<StringData>(*d)) return sd->value;
    return {};
}

// Points sets of uvst / clst: set index -> element slots of the points array.
struct SetPoints {
    std::string name;
    bool hasName = false;
    // The element's points child, left null when nothing is stored in it.
    const Slot* points = nullptr;  // the points array, when it holds any
    // Always points at the set's own element slot, which is later used to read other children such
    // as the representation.
    const Slot* element = nullptr;
};

// Keyed by the set array's logical index. Every element appears, even those with neither a name
// nor points.
std::map<unsigned, SetPoints> setPoints(const Node& shape, const char* setAttr, const char* nameAttr,
                                        const char* pointsAttr) {
    std::map<unsigned, SetPoints> out;
    const Slot* s = arraySlot(shapePlug(shape, setAttr));
    if (!s) return out;
    std::size_t ni = childIndex(shape, nameAttr), pi = childIndex(shape, pointsAttr);
    for (const auto& [idx, el] : s->elements) {
        SetPoints sp;
        sp.element = &el;
        if (const Slot* n = childSlot(el, ni)) {
            sp.name = slotString(n);
            // Tells a name stored as empty apart from no name stored at all.
            sp.hasName = n->value.index() != 0;
        }
        if (const Slot* p = childSlot(el, pi))
            if (anyStored(p)) sp.points = p;
        out[idx] = sp;
    }
    return out;
}

bool anyElements(const Node& shape, const char* attr) { return anyStored(arraySlot(shapePlug(shape, attr))); }

}  // namespace

bool hasFileGeometry(const Node& shape) {
    // Any stored vertex, edge, face or normal element counts, as does any UV or colour set whose
    // points array holds data.
    if (anyElements(shape, "vrts") || anyElements(shape, "edge") || anyElements(shape, "face") ||
        anyElements(shape, "normals"))
        return true;
    for (const auto& [i, sp] : setPoints(shape, "uvSet", "uvSetName", "uvSetPoints"))
        if (sp.points) return true;
    for (const auto& [i, sp] : setPoints(shape, "colorSet", "colorName", "colorSetPoints"))
        if (sp.points) return true;
    return false;
}

bool buildFileGeometry(const Node& shape, const Mesh* base, Mesh& out, std::string* err) {
    // Every failure returns through fail with this "mesh <name>: " prefix.
    const std::string who = "mesh " + shape.name + ": ";
    // Work is done on a copy of the base (or an empty mesh), so `out` changes only when the whole
    // build succeeds.
    Mesh m = base ? *base : Mesh();
    // Points: base points overlaid by .vt elements.
    std::vector<Vec3f> pts = m.points();
    // lastIndex gives the highest stored index. The point list is grown to hold it, and stored
    // elements then overwrite points by index.
    if (unsigned last = 0; lastIndex(arraySlot(shapePlug(shape, "vrts")), last)) {
        const Slot* vt = arraySlot(shapePlug(shape, "vrts"));
        // The index is checked before anything is allocated for it.
        if (last >= kMaxFileIndex) return fail(err, who + "vertex index " + std::to_string(last) + " is too large");
        vl2platform::growOnHugePages(pts, std::size_t(last) + 1);
        forEachElement(vt, 3, [&](unsigned i, const double* v) { pts[i] = Vec3f(Vec3(v[0], v[1], v[2])); });
    }
    const Slot* ed = arraySlot(shapePlug(shape, "edge"));
    const Slot* fc = arraySlot(shapePlug(shape, "face"));
    // Topology is rebuilt only when edges or faces are stored. Otherwise only the points are
    // replaced, at the else branch below.
    bool newTopology = anyStored(ed) || anyStored(fc);
    std::vector<FaceRef> faces;
    if (newTopology) {
        std::vector<MeshEdge> edges;
        if (unsigned last = 0; lastIndex(ed, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "edge index " + std::to_string(last) + " is too large");
            vl2platform::growOnHugePages(edges, std::size_t(last) + 1);
            forEachElement(ed, 3, [&](unsigned i, const double* v) { edges[i] = MeshEdge{int(v[0]), int(v[1]), v[2] != 0}; });
        }
        // UV and colour sets keep their names; ids come from the faces.
        std::vector<std::string> uvNames, colorNames;
        // The set names are taken from the old mesh before it is replaced, because the new mesh t
        // starts with its own default sets.
        for (int s = 0; s < m.numUVSets(); ++s) uvNames.push_back(m.uvSet(s).name);
        for (int s = 0; s < m.numColorSets(); ++s) colorNames.push_back(m.colorSet(s).name);
        Mesh t;
        t.setNormalMethod(m.normalMethod());
        t.setPointList(std::move(pts));
        std::string e;
        if (!t.setEdgeList(std::move(edges), &e)) return fail(err, who + e);
        if (!collectFaces(fc, who, faces, err)) return false;
        // Corners are totalled first so the faces can be reserved in one step.
        std::size_t corners = 0;
        for (const FaceRef& f : faces) {
            const int* ids = nullptr;
            std::size_t n = 0;
            faceEdges(f, ids, n);
            corners += n;
        }
        t.reserveFaces(faces.size(), corners);
        // Runs of faces without holes go in together; faces with holes one by one.
        auto holed = [&](std::size_t f) { return faces[f].pf && !faces[f].pf->holes.empty(); };
        for (std::size_t f = 0; f < faces.size();) {
            if (holed(f)) {
                if (!t.addFaceFromEdges(faces[f].pf->edges, faces[f].pf->holes, &e))
                    return fail(err, who + "face " + std::to_string(f) + ": " + e);
                ++f;
                continue;
            }
            std::size_t end = f + 1;
            while (end < faces.size() && !holed(end)) ++end;
            std::size_t bad = 0;
            const std::size_t first = f;
            // A run of faces is added in one call. `bad` is the offset of the failing face within
            // the run, so f + bad is the face's number in the file.
            if (!t.addFacesFromEdges(end - f, [&](std::size_t i, const int*& ids, std::size_t& n) { faceEdges(faces[first + i], ids, n); }, &bad, &e))
                return fail(err, who + "face " + std::to_string(f + bad) + ": " + e);
            f = end;
        }
        for (std::size_t s = 0; s < uvNames.size(); ++s) {
            // The first set already exists in t and is only renamed. The others are created, and
            // UVs are copied across by set index.
            if (s == 0) t.renameUVSet(0, uvNames[0]);
            else t.createUVSet(uvNames[s]);
            t.setUVs(int(s), m.uvSet(int(s)).u, m.uvSet(int(s)).v);
        }
        for (const std::string& n : colorNames) {
            int s = t.createColorSet(n);
            // Colours are looked up by name in the old mesh, since set indices may differ between
            // the two meshes.
            t.setColors(s, m.colorSet(m.findColorSet(n)).colors);
        }
        if (m.numColorSets() > 0) t.setCurrentColorSet(m.currentColorSet());
        // The current UV set is clamped to the last set t has.
        t.setCurrentUVSet(std::min(m.currentUVSet(), t.numUVSets() - 1));
        m = std::move(t);
    } else {
        m.setPoints(pts);
    }

    // UV sets: names and points by set index.
    for (const auto& [idx, sp] : setPoints(shape, "uvSet", "uvSetName", "uvSetPoints")) {
        // Set indices above 1000 are rejected. Missing sets up to the index are created; for
        // example, index 2 on a mesh with one set creates uvSet1 and uvSet2.
        if (idx > 1000) return fail(err, who + "UV set index " + std::to_string(idx) + " is too large");
        while (m.numUVSets() <= int(idx)) m.createUVSet("uvSet" + std::to_string(m.numUVSets()));
        // A failed rename is reported as a duplicate name.
        if (sp.hasName && !sp.name.empty() && m.uvSet(int(idx)).name != sp.name && !m.renameUVSet(int(idx), sp.name))
            return fail(err, who + "UV set name '" + sp.name + "' is used twice");
        if (unsigned last = 0; lastIndex(sp.points, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "UV index " + std::to_string(last) + " is too large");
            // The UVs are copied first, so indices not stored in the file keep their current
            // values.
            std::vector<float> u = m.uvSet(int(idx)).u, v = m.uvSet(int(idx)).v;
            vl2platform::growOnHugePages(u, std::size_t(last) + 1);
            vl2platform::growOnHugePages(v, u.size());
            forEachElement(sp.points, 2, [&](unsigned i, const double* uv) {
                u[i] = vl2platform::toFloat(uv[0]);
                v[i] = vl2platform::toFloat(uv[1]);
            });
            m.setUVs(int(idx), std::move(u), std::move(v));
        }
    }
    // Colour sets.
    std::size_t repIdx = childIndex(shape, "representation");
    for (const auto& [idx, sp] : setPoints(shape, "colorSet", "colorName", "colorSetPoints")) {
        if (idx > 1000) return fail(err, who + "colour set index " + std::to_string(idx) + " is too large");
        while (m.numColorSets() <= int(idx)) m.createColorSet("colorSet" + std::to_string(m.numColorSets() + 1));
        if (sp.hasName && !sp.name.empty() && m.colorSet(int(idx)).name != sp.name &&
            !m.renameColorSet(int(idx), sp.name))
            return fail(err, who + "colour set name '" + sp.name + "' is used twice");
        // The representation is applied only when the element actually stores one.
        if (const Slot* rep = childSlot(*sp.element, repIdx); rep && rep->value.index() != 0)
            m.setColorRepresentation(int(idx), int(slotNumber(*rep)));
        if (unsigned last = 0; lastIndex(sp.points, last)) {
            if (last >= kMaxFileIndex) return fail(err, who + "colour index " + std::to_string(last) + " is too large");
            std::vector<Rgba> colors = m.colorSet(int(idx)).colors;
            colors.resize(std::max(colors.size(), std::size_t(last) + 1));
            forEachElement(sp.points, 4, [&](unsigned i, const double* c) {
                colors[i] = Rgba{vl2platform::toFloat(c[0]), vl2platform::toFloat(c[1]), vl2platform::toFloat(c[2]), vl2platform::toFloat(c[3])};
            });
            m.setColors(int(idx), colors);
        }
    }
    // Per-face UV and colour ids of the file's faces.
    std::vector<int> idScratch;
    // The face list is empty unless the topology came from the file, so ids apply only to file
    // faces. Each face is processed for UV ids first, then colour ids.
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const int n = m.faceCount(int(f));
        for (const bool uv : {true, false}) {
            const bool ok = forEachIdList(faces[f], uv, [&](int set, const int* ids, std::size_t cnt) {
                const int sets = uv ? m.numUVSets() : m.numColorSets();
                // A face naming a set that does not exist is an error rather than a skipped entry.
                if (set >= sets)
                    return fail(err, who + "face " + std::to_string(f) + " names " + (uv ? "UV" : "colour") + " set " +
                                         std::to_string(set) + " of " + std::to_string(sets));
                // Fewer ids than corners are accepted only when they exactly cover the outer loop.
                // UV ids are then set corner by corner, while colour ids are padded with -1 for
                // the hole corners.
                if (cnt < std::size_t(n) && int(cnt) == m.faceLoopSize(int(f), 0)) {
                    // Ids for the outline of a face with holes only: the hole corners get none.
                    if (uv) {
                        for (std::size_t i = 0; i < cnt; ++i)
                            if (!m.setCornerUV(set, m.faceOffset(int(f)) + int(i), ids[i]))
                                return fail(err, who + "face " + std::to_string(f) + " names UV " + std::to_string(ids[i]) +
                                                     " of " + std::to_string(m.uvSet(set).u.size()));
                        return true;
                    }
                    idScratch.assign(ids, ids + cnt);
                    idScratch.resize(std::size_t(n), -1);
                    std::string e;
                    if (!m.setFaceColorIds(set, int(f), idScratch, &e)) return fail(err, who + e);
                    return true;
                }
                // Any other shortfall is an error. When enough ids are given, exactly n of them
                // are used.
                if (cnt < std::size_t(n))
                    return fail(err, who + "face " + std::to_string(f) + " has " + std::to_string(n) + " corners but " +
                                         std::to_string(cnt) + (uv ? " UV ids" : " colour ids"));
                std::string e;
                if (!(uv ? m.setFaceUVIds(set, int(f), ids, std::size_t(n), &e) : m.setFaceColorIds(set, int(f), ids, std::size_t(n), &e)))
                    return fail(err, who + e);
                return true;
            });
            if (!ok) return false;
        }
    }
    // Face-vertex normals, all or nothing. Older files store one normal per
    // vertex instead (.n sized to the vertex count): each face-vertex then
    // takes its vertex's normal.
    if (const Slot* ns = arraySlot(shapePlug(shape, "normals")); anyStored(ns)) {
        // `room` is the larger of the face-vertex and vertex counts, so a per-vertex layout still
        // fits.
        const std::size_t want = std::size_t(m.numFaceVertices());
        const std::size_t verts = std::size_t(m.numVertices());
        const std::size_t room = std::max(want, verts);
        // At the mesh's own precision: the largest array of a big file.
        std::vector<Vec3f> normals;
        std::vector<char> seen;
        vl2platform::growOnHugePages(normals, room);
        vl2platform::growOnHugePages(seen, room, char(0));
        std::size_t held = 0, outside = 0, top = 0;
        forEachElement(ns, 3, [&](unsigned i, const double* v) {
            // Indices beyond `room` are only counted as outside.
            if (i >= room) {
                ++outside;
                return;
            }
            // `held` counts distinct stored indices, and `top` is one past the highest of them.
            held += seen[i] ? 0 : 1;
            seen[i] = 1;
            top = std::max(top, std::size_t(i) + 1);
            // "Not set" is judged on the value as stored, before it is narrowed.
            const bool unset = !(std::fabs(v[0]) < Mesh::kUnsetNormal && std::fabs(v[1]) < Mesh::kUnsetNormal && std::fabs(v[2]) < Mesh::kUnsetNormal);
            normals[i] = unset ? Vec3f(kUnsetNormalF, kUnsetNormalF, kUnsetNormalF) : Vec3f(Vec3(v[0], v[1], v[2]));
        });
        // A per-vertex layout is detected when exactly indices 0 to verts-1 are stored and that
        // count differs from the face-vertex count. For example, a cube with 8 vertices and 24
        // face-vertices expands 8 stored normals through the face-vertex list.
        if (!outside && held == verts && top == verts && verts != want) {
            std::vector<Vec3f> perVertex(normals.begin(), normals.begin() + long(verts));
            normals.resize(want);
            const std::vector<int>& fv = m.faceVertexList();
            for (std::size_t i = 0; i < want; ++i) normals[i] = perVertex[std::size_t(fv[i])];
            held = want;
        } else if (room > want) {
            // Entries past the face-vertices count as outside.
            for (std::size_t i = want; i < room; ++i)
                if (seen[i]) {
                    --held;
                    ++outside;
                }
        }
        normals.resize(want);
        // Normals that do not fit the faces (another version's layout, an
        // edit outside the host) cost only the normals: they are computed.
        std::string e;
        // On any mismatch the stored normals are dropped with a warning and the mesh keeps
        // computed normals. A failure in setStoredNormals does the same.
        if (outside || held != want)
            host::mel::interpreter().warning("Mesh " + shape.name + ": .n holds " + std::to_string(held + outside) +
                                             " normals for " + std::to_string(want) +
                                             " face-vertices; the normals are computed instead.");
        else if (!m.setStoredNormals(std::move(normals), &e))
            host::mel::interpreter().warning("Mesh " + shape.name + ": " + e + "; the normals are computed instead.");
    }
    // Current sets by name.
    std::string cuv = scene().getString(shapePlug(shape, "currentUVSet"));
    // Current sets are chosen by name; a name the mesh does not have leaves the current choice
    // unchanged.
    if (int s = m.findUVSet(cuv); s >= 0) m.setCurrentUVSet(s);
    if (Plug cc = shapePlug(shape, "currentColorSet"); !cc.isNull()) {
        std::string ccs = scene().getString(cc);
        if (int s = m.findColorSet(ccs); s >= 0) m.setCurrentColorSet(s);
    }
    if (Plug vnm = shapePlug(shape, "vertexNormalMethod"); !vnm.isNull()) {
        Slot* s = scene().slot(vnm, false);
        if (s && s->value.index() != 0) {
            // Only stored values from 0 to 3 are taken as a normal method; anything else is
            // ignored.
            int v = int(slotNumber(*s));
            if (v >= 0 && v <= 3) m.setNormalMethod(VertexNormalMethod(v));
        }
    }
    std::string e;
    // The finished mesh must validate before it replaces `out`.
    if (!m.validate(&e)) return fail(err, who + e);
    out = std::move(m);
    return true;
}

void clearFileGeometry(Node& shape) {
    // Clears the big arrays, and below it the points child of each set element. Set names and
    // other set children stay.
    for (const char* a : {"vrts", "edge", "face", "normals"}) clearStored(arraySlot(shapePlug(shape, a)));
    for (const char* set : {"uvSet", "colorSet"}) {
        // Picks the points child by the set array's first letter.
        const char* pts = set[0] == 'u' ? "uvSetPoints" : "colorSetPoints";
        Slot* s = arraySlot(shapePlug(shape, set));
        if (!s) continue;
        std::size_t pi = childIndex(shape, pts);
        for (auto& [i, el] : s->elements)
            if (pi < el.children.size()) clearStored(&el.children[pi]);
    }
}

std::vector<std::pair<int, Vec3f>> shapeTweaks(const Node& shape) {
    std::vector<std::pair<int, Vec3f>> out;
    const Slot* s = arraySlot(shapePlug(shape, "pnts"));
    if (!s) return out;
    for (const auto& [i, el] : s->elements) {
        // Skips elements without a value and indices above 50000000. All-zero offsets are dropped
        // too.
        if (!elementHasValue(el) || i > 50000000u) continue;
        double v[3];
        elementNumbers(el, 3, v);
        if (v[0] != 0 || v[1] != 0 || v[2] != 0) out.emplace_back(int(i), Vec3f(Vec3(v[0], v[1], v[2])));
    }
    return out;
}

void clearShapeTweaks(Node& shape) {
    // Removes every stored tweak element.
    if (Slot* s = arraySlot(shapePlug(shape, "pnts"))) s->elements.clear();
}

namespace {
// UV and colour set settings stored on a shape whose geometry is not written
// (names, representation, clamping: every child but the points), and the
// current sets.
void setSettingLines(Node& shape, std::vector<std::string>& lines) {
    // For each stored set element, writes every child except the points as setAttr ".<array short
    // name>[i].<child short name>" with its value. Numbers are formatted as numbers; anything else
    // is quoted as a string.
    Scene& S = scene();
    for (const char* arr : {"uvSet", "colorSet"}) {
        Plug sets = shape.plug(arr);
        if (sets.isNull() || sets.attr()->children.empty()) continue;
        const std::string shortArr = sets.attr()->shortName;
        for (unsigned i : S.logicalIndices(sets)) {
            for (const AttrPtr& c : sets.attr()->children) {
                if (c->name == "uvSetPoints" || c->name == "colorSetPoints") continue;
                Plug cp = sets.element(i).child(c.get());
                Slot* sl = S.slot(cp, false);
                // Slots that were never given a value are skipped, so only what was set is
                // written.
                if (!sl || !sl->hasValue) continue;
                const std::string target = "\tsetAttr \"." + shortArr + "[" + std::to_string(i) + "]." + c->shortName + "\" ";
                if (std::holds_alternative<double>(sl->value))
                    lines.push_back(target + host::files::formatNumber(std::get<double>(sl->value)) + ";");
                else
                    lines.push_back(target + "-type \"string\" " + host::files::melQuote(S.getString(cp)) + ";");
            }
        }
    }
    // The current set names are written only when they hold a value.
    for (const char* cur : {"currentUVSet", "currentColorSet"}) {
        Plug p = shape.plug(cur);
        Slot* sl = p.isNull() ? nullptr : S.slot(p, false);
        if (sl && sl->hasValue)
            lines.push_back("\tsetAttr \"." + p.attr()->shortName + "\" -type \"string\" " + host::files::melQuote(S.getString(p)) + ";");
    }
}
}  // namespace

namespace {
enum class EditsSaved { None, AsTweaks, AsGeometry };

// Edits made on top of the history result, from the result they started
// from: moved points and UVs as tweaks; other edits of the same topology
// (a new UV layout, normals, colours) as the edited geometry, which opening
// lays on the history's points, with the point tweaks. Edits that change the
// topology cannot ride on the history and are reported.
EditsSaved editTweaks(Node& shape, MeshTweaks& out, std::vector<std::string>& lines) {
    // The edited mesh is the MeshData held in cachedInMesh. When there is none, nothing was
    // edited, and the caller falls back to the shape's stored tweaks.
    Attribute* ci = shape.attribute("cachedInMesh");
    Slot* sl = ci ? scene().slot(shape.plug(ci), false) : nullptr;
    auto d = sl ? std::get_if<DataPtr>(&sl->value) : nullptr;
    MeshDataPtr edited = d ? std::dynamic_pointer_cast<MeshData>(*d) : nullptr;
    if (!edited) return EditsSaved::None;
    MeshDataPtr base = editBaseOf(shape);
    // Pure tweaks are preferred. Otherwise, with the same topology, the edited mesh's full
    // statements go into `lines` along with the point tweaks.
    if (base && editsAsTweaks(base->mesh, edited->mesh, out)) return EditsSaved::AsTweaks;
    if (base && sameTopology(base->mesh, edited->mesh)) {
        out = MeshTweaks();
        out.points = pointTweaks(base->mesh, edited->mesh);
        for (std::string& l : meshSetAttrStatements(edited->mesh)) lines.push_back(std::move(l));
        return EditsSaved::AsGeometry;
    }
    // Reached when the topology differs or no base is known; the warning goes to stderr and the
    // edits are not saved.
    std::fprintf(stderr,
                 "// Warning: the edits of %s on top of its history change its topology (or did not start from "
                 "its history result); they are not saved. //\n",
                 shape.name.c_str());
    return EditsSaved::None;
}
}  // namespace

void registerMeshFileFormat() {
    registerDataParser("polyFaces", [](const Plug& target, const std::vector<std::string>& words, std::size_t& pos,
                                       std::string* error) -> DataPtr {
        // Stays -1 when the target is not a mesh node or stores no edges; otherwise it is one more
        // than the last stored edge index.
        int edgeCount = -1;
        if (target.node) {
            Attribute* ea = target.node->attribute("edge");
            if (ea && target.node->type->hasFn(MFn::kMesh)) {
                // The last stored edge, without listing them all: this runs once per face.
                unsigned last = 0;
                if (lastIndex(scene().slot(target.node->plug(ea), false), last)) edgeCount = int(last) + 1;
            }
        }
        auto d = std::make_shared<PolyFacesData>();
        std::string err;
        if (!parsePolyFaces(words, pos, edgeCount, *d, &err)) {
            // A generic message is used when the parser leaves its own error empty.
            if (error) *error = err.empty() ? "polyFaces: bad data" : err;
            return nullptr;
        }
        return d;
    });
    host::files::registerDataFormatter("polyFaces", [](const TypedData& data, std::vector<std::string>& words) {
        auto* pf = dynamic_cast<const PolyFacesData*>(&data);
        // Returns false for data that is not PolyFacesData.
        if (!pf) return false;
        for (const PolyFace& f : pf->faces) formatPolyFace(f, words);
        return true;
    });
    // The big arrays of file meshes, kept compact (see FileRangesData).
    for (const char* a : {"vrts", "normals", "uvSetPoints", "colorSetPoints"})
        host::files::registerRangeSetter("mesh", a, storeRanges(false));
    host::files::registerRangeSetter("mesh", "edge", storeRanges(true));
    host::files::registerTypedRangeSetter("mesh", "face", storeFaces);
    host::files::NodeSaveHook hook;
    // These attributes are left out of the generic writing; the hook below writes what is kept of
    // them.
    hook.skipAttributes = {"inMesh", "cachedInMesh", "vrts", "edge", "face", "normals", "uvSet", "currentUVSet",
                           "colorSet", "currentColorSet", "pnts", "uvPnt", "vertexNormalMethod"};
    hook.write = [](const Node& node, std::vector<std::string>& lines) {
        // const_cast because editTweaks and setSettingLines take a mutable Node.
        Node& shape = const_cast<Node&>(node);
        Attribute* in = shape.attribute("inMesh");
        // A source on inMesh means the geometry comes from history and is not written itself.
        bool connected = in && !scene().sourceOf(shape.plug(in)).isNull();
        if (connected) {
            // History rebuilds the geometry; the shape's own set settings and
            // tweaks go to the file.
            MeshTweaks tweaks;
            switch (editTweaks(shape, tweaks, lines)) {
            // For edited geometry, its statements are already in `lines`, so only the tweaks
            // follow and setSettingLines is skipped.
            case EditsSaved::AsGeometry: tweakStatements(tweaks, lines); return;
            case EditsSaved::AsTweaks: break;
            case EditsSaved::None:
                // With no saveable edits, the tweaks the shape itself stores are written again.
                tweaks.points = shapeTweaks(shape);
                tweaks.uvs = shapeUVTweaks(shape);
                break;
            }
            setSettingLines(shape, lines);
            tweakStatements(tweaks, lines);
            return;
        }
        // For a shape without history, the whole current geometry is written as setAttr
        // statements.
        MeshDataPtr g = shapeGeometry(&shape);
        if (!g) {
            // No geometry to write: what the file said of its sets stays.
            setSettingLines(shape, lines);
            return;
        }
        for (std::string& l : meshSetAttrStatements(g->mesh)) lines.push_back(std::move(l));
    };
    host::files::registerNodeSaveHook("mesh", std::move(hook));
}

}  // namespace host::scene
