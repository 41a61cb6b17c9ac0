/*
 * Remembers, for each shape node, the history result its edit copy started from, and turns the
 * difference between that base and an edited mesh into point and UV tweaks. The remembered bases
 * live in one function-local map keyed by node address, and each lookup checks that the node at
 * that address is still the one recorded. UV tweaks are read from and cleared on the shape's uvPnt
 * array, which mesh shapes only have once installMeshEditAttributes has run on the scene.
 * tweakStatements turns a MeshTweaks into the ".pt" and ".uvpt" setAttr lines that saving writes.
 */
#include "scene/poly/mesh_edits.h"

#include "scene/poly/mesh_file.h"
#include "scene/poly/mesh_file_store.h"

#include <map>
#include <memory>

namespace host::scene {

using meshgeom::Vec3f;

namespace {
// One remembered base. The weak pointer is compared with the node at lookup, so an entry left
// behind by a destroyed node is not given to a new node at the same address.
struct EditBase {
    std::weak_ptr<const Object> node;  // guards against a new node at a reused address
    MeshDataPtr base;
};
// The map is created on first use. An entry stays until setEditBase erases it with a null base, or
// until editBaseOf finds it stale.
std::map<const Node*, EditBase>& bases() {
    static std::map<const Node*, EditBase> b;
    return b;
}
}  // namespace

void setEditBase(const Node& shape, MeshDataPtr base) {
    // A null base means no base is known, so the entry is removed rather than stored as null.
    if (!base) {
        bases().erase(&shape);
        return;
    }
    // Replaces any earlier base recorded for this address.
    bases()[&shape] = EditBase{shape.weak_from_this(), std::move(base)};
}

MeshDataPtr editBaseOf(const Node& shape) {
    auto it = bases().find(&shape);
    if (it == bases().end()) return nullptr;
    // If the recorded node has died, or another object now sits at this address, the pointers
    // differ. The entry is then dropped and null returned.
    if (it->second.node.lock().get() != static_cast<const Object*>(&shape)) {
        bases().erase(it);
        return nullptr;
    }
    return it->second.base;
}

bool sameTopology(const Mesh& a, const Mesh& b) {
    // Point positions play no part: only the vertex count, the per-face corner counts and the
    // face-vertex list must match.
    return a.numVertices() == b.numVertices() && a.counts() == b.counts() && a.faceVertexList() == b.faceVertexList();
}

std::vector<std::pair<int, Vec3f>> pointTweaks(const Mesh& base, const Mesh& edited) {
    std::vector<std::pair<int, Vec3f>> out;
    const std::vector<Vec3f>& bp = base.points();
    const std::vector<Vec3f>& ep = edited.points();
    // Runs to the shorter of the two point lists, so points present in only one mesh get no tweak.
    for (std::size_t i = 0; i < ep.size() && i < bp.size(); ++i) {
        const Vec3f d(ep[i].d() - bp[i].d());
        // Only nonzero offsets are kept. For example, base (1,2,3) edited to (1,2.5,3) gives tweak
        // (0,0.5,0) at that index; an unmoved point gives nothing.
        if (d.x != 0 || d.y != 0 || d.z != 0) out.emplace_back(int(i), d);
    }
    return out;
}

bool layStoredEditsOnHistory(const Node& shape, const Mesh& history, Mesh& out) {
    // Returns false when the shape stores no geometry, when building it fails (the error text is
    // dropped), or when its topology differs from the history's. In those cases `out` is left as
    // it was.
    if (!hasFileGeometry(shape)) return false;
    Mesh stored;
    std::string err;
    // Passing no base mesh makes the stored geometry build from scratch.
    if (!buildFileGeometry(shape, nullptr, stored, &err) || !sameTopology(stored, history)) return false;
    stored.setPoints(history.points());
    out = std::move(stored);
    return true;
}

bool editsAsTweaks(const Mesh& base, const Mesh& edited, MeshTweaks& out) {
    // `out` is reset first, so a false result leaves it empty.
    out = MeshTweaks();
    // Tweaks cannot add vertices or UV sets, so the counts must match. The current UV set must be
    // valid and be the same index in both meshes.
    if (base.numVertices() != edited.numVertices() || base.numUVSets() != edited.numUVSets()) return false;
    const int cur = edited.currentUVSet();
    if (cur < 0 || cur >= edited.numUVSets() || base.currentUVSet() != cur) return false;
    const MeshUVSet& bu = base.uvSet(cur);
    const MeshUVSet& eu = edited.uvSet(cur);
    if (bu.u.size() != eu.u.size()) return false;
    // Everything but the points and the current set's UV values must be as
    // the history gives it: the file statements of both, with those two
    // taken from the base, say so in full.
    Mesh probe = edited;
    // The probe is the edited mesh with its points and current-set UVs put back to the base's. If
    // its statements then equal the base's, those two are the only differences.
    probe.setPoints(base.points());
    if (!probe.setUVs(cur, bu.u, bu.v)) return false;
    if (meshSetAttrStatements(probe) != meshSetAttrStatements(base)) return false;
    out.points = pointTweaks(base, edited);
    // UV sizes were checked equal above, so indexing both sets here stays in range. Only nonzero
    // (du, dv) pairs are kept.
    for (std::size_t i = 0; i < eu.u.size(); ++i) {
        const float du = eu.u[i] - bu.u[i], dv = eu.v[i] - bu.v[i];
        if (du != 0 || dv != 0) out.uvs.emplace_back(int(i), std::make_pair(du, dv));
    }
    return true;
}

std::vector<std::pair<int, std::pair<float, float>>> shapeUVTweaks(const Node& shape) {
    std::vector<std::pair<int, std::pair<float, float>>> out;
    const Slot* s = filestore::arraySlot(filestore::shapePlug(shape, "uvPnt"));
    if (!s) return out;
    for (const auto& [i, el] : s->elements) {
        // Elements past kMaxFileIndex, or with fewer than two children, are skipped. All-zero
        // pairs are dropped as well.
        if (i > filestore::kMaxFileIndex || el.children.size() < 2) continue;
        const float u = float(filestore::slotNumberOf(el.children[0]));
        const float v = float(filestore::slotNumberOf(el.children[1]));
        if (u != 0 || v != 0) out.emplace_back(int(i), std::make_pair(u, v));
    }
    return out;
}

bool applyUVTweaks(const Node& shape, Mesh& m) {
    const auto tweaks = shapeUVTweaks(shape);
    const int cur = m.currentUVSet();
    // With no tweaks, or no valid current UV set, nothing is applied and the mesh is untouched.
    if (tweaks.empty() || cur < 0 || cur >= m.numUVSets()) return false;
    std::vector<float> u = m.uvSet(cur).u, v = m.uvSet(cur).v;
    bool any = false;
    for (const auto& [i, d] : tweaks) {
        // Tweaks past the current set's UV count are ignored. `any` becomes true only when at
        // least one tweak lands.
        if (std::size_t(i) >= u.size()) continue;
        u[std::size_t(i)] += d.first;
        v[std::size_t(i)] += d.second;
        any = true;
    }
    // setUVs runs only when a tweak landed. The result is also false if setUVs refuses the new
    // values.
    return any && m.setUVs(cur, std::move(u), std::move(v));
}

void clearShapeUVTweaks(Node& shape) {
    if (Slot* s = filestore::arraySlot(filestore::shapePlug(shape, "uvPnt"))) s->elements.clear();
}

void tweakStatements(const MeshTweaks& t, std::vector<std::string>& lines) {
    if (!t.points.empty()) {
        // A size statement comes first, then one line per tweak. For example, a single tweak (4,
        // (0,1,0)) gives -s 1, then ".pt[4]" with float3 values 0, 1 and 0 as formatted by
        // floatText.
        lines.push_back("\tsetAttr -s " + std::to_string(t.points.size()) + " \".pt\";");
        for (const auto& [v, d] : t.points)
            lines.push_back("\tsetAttr \".pt[" + std::to_string(v) + "]\" -type \"float3\" " + floatText(d.x) + " " +
                            floatText(d.y) + " " + floatText(d.z) + ";");
    }
    if (!t.uvs.empty()) {
        lines.push_back("\tsetAttr -s " + std::to_string(t.uvs.size()) + " \".uvpt\";");
        for (const auto& [i, d] : t.uvs)
            lines.push_back("\tsetAttr \".uvpt[" + std::to_string(i) + "]\" -type \"float2\" " + floatText(d.first) +
                            " " + floatText(d.second) + ";");
    }
}

void installMeshEditAttributes(Scene& s) {
    NodeType* mesh = s.findType("mesh");
    // Does nothing when there is no mesh type or the attribute already exists, so repeated calls
    // add it only once.
    if (!mesh || mesh->attribute("uvPnt")) return;
    AttrPtr uvpt = makeNumericCompound("uvPnt", "uvpt", NumericType::k2Float,
                                       {makeNumeric("uvPntX", "uvpx", NumericType::kFloat),
                                        makeNumeric("uvPntY", "uvpy", NumericType::kFloat)});
    // An array of two-float compounds, one element per UV index.
    uvpt->array = true;
    mesh->addAttribute(uvpt);
}

}  // namespace host::scene
