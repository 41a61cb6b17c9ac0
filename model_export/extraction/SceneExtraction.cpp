/*
 * Builds a per-export snapshot of the host scene that the exporter then queries by number. The
 * single shared SceneExtraction keeps a scene record that the writer fills first. initialiseScene
 * then clears the tables and walks the DAG's transforms depth first. Each transform it keeps
 * becomes a ShapeEntry with its local matrix and parent index, plus, for a visible mesh or NURBS
 * child, that child's vertex tables and per-material polygon groups. Material names get numbers in
 * first-seen order, shared by all shapes. Queries answer by index, with null, 0 or -1 when the
 * index is out of range.
 */
#include "SceneExtraction.h"
#include "ColourPack.h"

#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnSet.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MTesselationParams.h>

#include <cstdint>
#include <utility>

namespace vl2 {

// A function-local static: one instance, built on the first call and shared by every caller.
SceneExtraction& extraction() {
    static SceneExtraction e;
    return e;
}

// Resets the whole record to its defaults, frames included, and keeps only the texture search
// path. Any other set-up made before this call is lost, so it has to come first.
void SceneExtraction::setSceneName(const std::string& name) {
    std::string keepPath = record_.textureSearchPath;
    record_ = SceneRecord();
    record_.textureSearchPath = keepPath;
    record_.sceneName = name;
}

void SceneExtraction::setOutputDirectory(const std::string& dir) {
    record_.outputDirectory = dir;
    record_.hasOutputDirectory = true;
}

// Appends with no separator, so the caller supplies any delimiters. Only release clears the path;
// setSceneName keeps it.
void SceneExtraction::appendTextureSearchPath(const std::string& text) { record_.textureSearchPath += text; }

bool SceneExtraction::outputDirectory(std::string& out) const {
    if (!record_.hasOutputDirectory) return false;
    out = record_.outputDirectory;
    return true;
}

// An empty path is reported as null rather than as an empty string.
const std::string* SceneExtraction::textureSearchPath() const {
    return record_.textureSearchPath.empty() ? nullptr : &record_.textureSearchPath;
}

void SceneExtraction::initialiseScene() {
    shapes_.clear();
    materials_.clear();
    hidden_.clear();
    // Animated only when the record's frame range spans more than one frame, judged before the
    // walk.
    record_.animated = record_.endFrame != record_.startFrame;
    walkScene();
}

namespace {

// A missing plug or a failed read yields the fallback, so a node without the attribute counts as
// visible and not intermediate.
bool boolPlug(const MObject& node, const char* name, bool fallback) {
    MFnDependencyNode fn(node);
    MStatus st;
    MPlug p = fn.findPlug(MString(name), &st);
    if (!st || p.isNull()) return fallback;
    bool v = fallback;
    return p.getValue(v) ? v : fallback;
}

// Follows only parent 0, so an instanced node is judged by its first path. The world node becomes
// null, which ends the upward loops.
MObject firstParent(const MObject& node) {
    MFnDagNode fn(node);
    if (fn.parentCount() == 0) return MObject();
    MObject p = fn.parent(0);
    return p.isNull() || p.hasFn(MFn::kWorld) ? MObject() : p;
}

// Visible means on and not an intermediate object, for the node and every
// ancestor up to the top.
bool pathVisible(const MObject& shapeNode) {
    // Climbs through first parents; one hidden or intermediate node anywhere on the way hides the
    // shape.
    for (MObject n = shapeNode; !n.isNull(); n = firstParent(n)) {
        if (!boolPlug(n, "visibility", true)) return false;
        if (boolPlug(n, "intermediateObject", false)) return false;
    }
    return true;
}

std::string shortName(const MObject& node) { return MFnDependencyNode(node).name().str(); }

// The surface shader connected to a shading group, by name; the group's own
// name when nothing is connected.
std::string surfaceShaderName(const MObject& shadingGroup) {
    MFnDependencyNode fn(shadingGroup);
    MStatus st;
    MPlug p = fn.findPlug("surfaceShader", &st);
    if (st && !p.isNull()) {
        MPlugArray sources;
        // Looks only at plugs feeding into the shader plug and takes the first source. With
        // nothing connected, the code falls through to the group's own name.
        if (p.connectedTo(sources, true, false) && sources.length() > 0)
            return MFnDependencyNode(sources[0].node()).name().str();
    }
    return fn.name().str();
}

}  // namespace

// A linear search in first-seen order. Groups that resolve to the same name share a number; for
// example, two groups both fed by lambert1 both get 0.
int SceneExtraction::materialNumber(const std::string& name) {
    for (std::size_t i = 0; i < materials_.size(); ++i)
        if (materials_[i] == name) return static_cast<int>(i);
    materials_.push_back(name);
    return static_cast<int>(materials_.size()) - 1;
}

namespace {

// Positions, normals, texture coordinates and colours of a mesh, and the
// first face-vertex number of every face (the colour index of its corners).
void fillTables(ShapeEntry& entry, const MFnMesh& mesh, std::vector<int>& faceOffset) {
    // Appends to the entry's tables, so it needs a fresh entry. Every table is read in object
    // space.
    MFloatPointArray points;
    mesh.getPoints(points, MSpace::kObject);
    entry.positions.reserve(3 * points.length());
    for (unsigned i = 0; i < points.length(); ++i) {
        entry.positions.push_back(points[i].x);
        entry.positions.push_back(points[i].y);
        entry.positions.push_back(points[i].z);
    }
    MFloatVectorArray normals;
    mesh.getNormals(normals, MSpace::kObject);
    entry.normals.reserve(3 * normals.length());
    for (unsigned i = 0; i < normals.length(); ++i) {
        entry.normals.push_back(normals[i].x);
        entry.normals.push_back(normals[i].y);
        entry.normals.push_back(normals[i].z);
    }
    MFloatArray us, vs;
    mesh.getUVs(us, vs);
    // Pairs are cut to the shorter of the u and v arrays.
    for (unsigned i = 0; i < us.length() && i < vs.length(); ++i) {
        entry.uvs.push_back(us[i]);
        entry.uvs.push_back(vs[i]);
    }
    // One colour per face corner: a corner's colour index is its face-vertex
    // number, which is what the face-vertex colour index means.
    MColorArray colours;
    mesh.getFaceVertexColors(colours);
    entry.colours.reserve(colours.length());
    for (unsigned i = 0; i < colours.length(); ++i) {
        const MColor& c = colours[i];
        entry.colours.push_back(packColour(c.r, c.g, c.b, c.a));
    }
    MIntArray counts, connects;
    mesh.getVertices(counts, connects);
    // A prefix sum of corner counts, one longer than the face count. For example, counts {4,3}
    // give {0,4,7}, so corner k of face 1 has colour index 4+k.
    faceOffset.assign(counts.length() + 1, 0);
    for (unsigned f = 0; f < counts.length(); ++f) faceOffset[f + 1] = faceOffset[f] + counts[f];
}

// The polygons an iterator visits, as one material group.
ShapeGroup polygonGroup(MItMeshPolygon& it, int material, const std::vector<int>& faceOffset,
                        std::size_t colourCount) {
    ShapeGroup group;
    group.material = material;
    // faceOffset always holds at least one value after fillTables, so this never underflows.
    const std::size_t faces = faceOffset.size() - 1;
    for (; !it.isDone(); it.next()) {
        const int face = it.index();
        const int corners = static_cast<int>(it.polygonVertexCount());
        const bool hasUvs = it.hasUVs();
        // A face with holes goes out as its triangles: the exporter fans
        // every polygon, which would fill the holes.
        std::vector<std::vector<int>> polygons;
        if (it.isHoled()) {
            MIntArray vertices;
            it.getVertices(vertices);
            int triangles = 0;
            // The host's triangulation of the holed face; each triangle arrives as mesh vertex
            // ids, not corner positions.
            it.numTriangles(triangles);
            for (int t = 0; t < triangles; ++t) {
                MPointArray points;
                MIntArray tri;
                // A triangle that cannot be read, or that does not have three vertices, is
                // dropped.
                if (!it.getTriangle(t, points, tri) || tri.length() != 3) continue;
                std::vector<int> local;
                // Maps each mesh vertex id back to its corner position within the face, taking the
                // first matching corner. A triangle is kept only if all three ids are found.
                for (unsigned c = 0; c < 3; ++c)
                    for (unsigned k = 0; k < vertices.length(); ++k)
                        if (vertices[k] == tri[c]) {
                            local.push_back(static_cast<int>(k));
                            break;
                        }
                if (local.size() == 3) polygons.push_back(local);
            }
        } else {
            // A plain face is one polygon over its corners 0 to corners-1, in order.
            polygons.emplace_back();
            for (int k = 0; k < corners; ++k) polygons.back().push_back(k);
        }
        for (const std::vector<int>& polygon : polygons) {
            for (int k : polygon) {
                // A failed lookup leaves its list short (reported by the mesh
                // builder) rather than writing -1, which ends a polygon.
                const int v = it.vertexIndex(k);
                if (v >= 0) group.positionIndices.push_back(v);
                const int n = it.normalIndex(k);
                if (n >= 0) group.normalIndices.push_back(n);
                int uv = -1;
                if (hasUvs && it.getUVIndex(k, uv) && uv >= 0) group.uvIndices.push_back(uv);
                // A colour index is written only when the face is within the offset table and its
                // face-vertex number lies inside the colour table.
                if (face >= 0 && static_cast<std::size_t>(face) < faces &&
                    static_cast<std::size_t>(faceOffset[static_cast<std::size_t>(face)] + k) < colourCount)
                    group.colourIndices.push_back(faceOffset[static_cast<std::size_t>(face)] + k);
            }
            // Every list gets its terminator, even one left empty. This keeps the polygon counts
            // of all four lists equal.
            group.positionIndices.push_back(-1);
            group.normalIndices.push_back(-1);
            group.uvIndices.push_back(-1);
            group.colourIndices.push_back(-1);
        }
    }
    return group;
}

}  // namespace

// Uses one path to the shape. Shading engines are scanned in iterator order, and the first whose
// set has that path as a member is returned.
MObject shadingGroupOf(const MObject& shapeNode) {
    MDagPath path;
    MStatus st = MDagPath::getAPathTo(shapeNode, path);
    if (!st) return MObject();
    for (MItDependencyNodes it(MFn::kShadingEngine, &st); st && !it.isDone(); it.next()) {
        MObject set = it.thisNode();
        MFnSet fn(set, &st);
        if (st && fn.isMember(path)) return set;
    }
    return MObject();
}

// The first node upstream of a mesh's history that the host could not run
// (an unknown node type): "type node", or empty when none is found.
static std::string unevaluatedCause(const MObject& meshNode) {
    // A depth-first search with an explicit stack and a linear seen list. The guard caps the
    // search at 512 pops, so a very long history can end with an empty result.
    std::vector<MObject> todo{meshNode}, seen;
    for (int guard = 0; guard < 512 && !todo.empty(); ++guard) {
        MObject n = todo.back();
        todo.pop_back();
        bool known = false;
        for (const MObject& o : seen) known = known || o == n;
        if (known) continue;
        seen.push_back(n);
        MFnDependencyNode fn(n);
        // The text reads type, then " node ", then name, e.g. "polyBevel3 node bevel1".
        if (n.hasFn(MFn::kUnknown)) return fn.typeName().str() + " node " + fn.name().str();
        MPlugArray plugs;
        fn.getConnections(plugs);
        for (unsigned i = 0; i < plugs.length(); ++i) {
            MPlugArray sources;
            if (!plugs[i].connectedTo(sources, true, false)) continue;
            for (unsigned k = 0; k < sources.length(); ++k) {
                MObject up = sources[k].node();
                // Only non-DAG nodes and meshes are followed upstream, so the search never climbs
                // into transforms or other DAG nodes.
                if (!up.hasFn(MFn::kDagNode) || up.hasFn(MFn::kMesh)) todo.push_back(up);
            }
        }
    }
    return std::string();
}

bool SceneExtraction::fillMesh(ShapeEntry& entry, const MObject& meshNode) {
    MDagPath path;
    MStatus st = MDagPath::getAPathTo(meshNode, path);
    if (!st) return false;
    MFnMesh mesh(path, &st);
    if (!st) return false;
    MStatus counted;
    const int polygons = mesh.numPolygons(&counted);
    // A failed count or zero polygons still returns true. The entry stays in the hierarchy, marked
    // noGeometry, with no tables.
    if (!counted || polygons <= 0) {
        entry.noGeometry = true;
        entry.noGeometryCause = unevaluatedCause(meshNode);
        MStatus found;
        MPlug in = MFnDependencyNode(meshNode).findPlug("inMesh", &found);
        MPlugArray sources;
        // noHistory is true when inMesh is missing, null or has no source, which separates a mesh
        // that is simply empty from one whose history failed.
        entry.noHistory = !found || in.isNull() || !in.connectedTo(sources, true, false) || sources.length() == 0;
        return true;
    }
    std::vector<int> faceOffset;
    fillTables(entry, mesh, faceOffset);

    MObjectArray sets, comps;
    // Only renderable sets for this path's instance are read. The sets and comps arrays are
    // parallel, and a mesh in no set gets no groups.
    mesh.getConnectedSetsAndMembers(path.instanceNumber(), sets, comps, true);
    for (unsigned s = 0; s < sets.length(); ++s) {
        // Iterates just the faces that this set's component holds; a set whose iterator fails is
        // skipped.
        MItMeshPolygon it(path, comps[s], &st);
        if (!st) continue;
        const int material = materialNumber(surfaceShaderName(sets[s]));
        entry.groups.push_back(polygonGroup(it, material, faceOffset, entry.colours.size()));
    }
    return true;
}

// A NURBS surface enters as the polygons its tessellation makes, in the
// surface's own space, with the material of the shading group it is in. The
// polygons live in a data object, so the scene is left as it was.
bool SceneExtraction::fillNurbs(ShapeEntry& entry, const MObject& surfaceNode) {
    MDagPath path;
    MStatus st = MDagPath::getAPathTo(surfaceNode, path);
    if (!st) return false;
    MFnNurbsSurface surface(path, &st);
    if (!st) return false;
    MFnMeshData dataFn;
    MObject data = dataFn.create(&st);
    if (!st) return false;
    // Tessellates with the default parameters into the new data object, not into a scene node.
    surface.tesselate(MTesselationParams::fsDefaultTesselationParams, data, &st);
    if (!st) return false;
    MFnMesh mesh(data, &st);
    if (!st) return false;
    std::vector<int> faceOffset;
    fillTables(entry, mesh, faceOffset);

    const MObject shadingGroup = shadingGroupOf(surfaceNode);
    if (shadingGroup.isNull()) return true;  // not rendered: no polygon groups, as for a mesh
    // Walks every tessellated polygon, so the whole surface becomes one group.
    MItMeshPolygon it(data, &st);
    if (!st) return false;
    const int material = materialNumber(surfaceShaderName(shadingGroup));
    entry.groups.push_back(polygonGroup(it, material, faceOffset, entry.colours.size()));
    return true;
}

void SceneExtraction::walkScene() {
    // Selected subtrees: a node enters when its path is a selected path or
    // lies below one.
    std::vector<std::string> selected;
    // The selection is read only in subtree mode; otherwise the list stays empty and is never
    // consulted.
    if (settings_.walkMode == WalkMode::SelectedSubtrees) {
        MSelectionList list;
        MGlobal::getActiveSelectionList(list);
        for (unsigned i = 0; i < list.length(); ++i) {
            MDagPath p;
            if (list.getDagPath(i, p)) selected.push_back(p.fullPathName().str());
        }
    }
    // Matches a selected path or anything below it. The '|' check means "|a" matches "|a|b" but
    // not "|ab".
    auto inSelection = [&](const std::string& fullPath) {
        for (const std::string& s : selected)
            if (fullPath == s || (fullPath.size() > s.size() && fullPath.compare(0, s.size(), s) == 0 &&
                                  fullPath[s.size()] == '|'))
                return true;
        return false;
    };

    // Transform node -> its entry, for the parent links.
    std::vector<std::pair<MObject, int>> entryOf;
    // Searches from the newest entry. It returns -1 when the parent was skipped or dropped, which
    // is then stored as the entry's parent.
    auto findEntry = [&](const MObject& node) {
        for (auto it = entryOf.rbegin(); it != entryOf.rend(); ++it)
            if (it->first == node) return it->second;
        return -1;
    };

    MStatus st;
    // Visits transforms only, joints included, parents before their children.
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform, &st); st && !it.isDone(); it.next()) {
        MObject node = it.item();
        MFnDagNode fn(node);
        // A skipped transform's children are still visited, so a selected node deeper down still
        // enters.
        if (settings_.walkMode == WalkMode::SelectedSubtrees && !inSelection(fn.fullPathName().str())) continue;

        // The first visible mesh or NURBS surface below the transform is its shape.
        MObject meshChild;
        bool transformChildren = false, hiddenChild = false;
        // One pass over the direct children: notes transform children, picks the first visible
        // shape, and flags any other shape that is not intermediate but hidden.
        for (unsigned c = 0; c < fn.childCount(); ++c) {
            MObject child = fn.child(c);
            if (child.hasFn(MFn::kTransform)) {
                transformChildren = true;
            } else if (child.hasFn(MFn::kMesh) || child.hasFn(MFn::kNurbsSurface)) {
                if (meshChild.isNull() && pathVisible(child)) meshChild = child;
                else if (!boolPlug(child, "intermediateObject", false) && !pathVisible(child)) hiddenChild = true;
            }
        }
        const bool joint = node.hasFn(MFn::kJoint);
        // Listed as hidden only when no visible shape was found, so a transform with one visible
        // and one hidden shape is not listed.
        if (!joint && meshChild.isNull() && hiddenChild) hidden_.push_back(shortName(node));
        // A non-joint with no shape and no transform children is dropped entirely.
        if (!joint && meshChild.isNull() && !transformChildren) continue;

        ShapeEntry entry;
        entry.name = shortName(node);
        entry.transform = node;
        // parentName is set only when the parent is itself an entry, so it always agrees with the
        // parent index.
        MObject parentNode = firstParent(node);
        if (!parentNode.isNull()) {
            entry.parent = findEntry(parentNode);
            if (entry.parent >= 0) {
                entry.parentName = shortName(parentNode);
                entry.hasParentName = true;
            }
        }
        // The host's local matrix, copied row by row so that element (r, c) lands at 4*r+c.
        float m[4][4];
        fn.transformationMatrix().get(m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) entry.localMatrix[4 * r + c] = m[r][c];

        // A joint becomes a group even when it has a mesh child.
        if (!joint && !meshChild.isNull()) {
            entry.shape = meshChild;
            const bool filled =
                meshChild.hasFn(MFn::kMesh) ? fillMesh(entry, meshChild) : fillNurbs(entry, meshChild);
            // A failed fill drops the entry and never records it, so its children get parent -1.
            if (!filled) continue;
        } else {
            entry.isGroup = true;
        }
        // The index is recorded before the push, so it equals the entry's position in shapes_.
        entryOf.emplace_back(node, static_cast<int>(shapes_.size()));
        shapes_.push_back(std::move(entry));
    }
}

void SceneExtraction::setFrame(int frame) {
    // A frame outside the record's range is ignored, leaving both the record and the host's time
    // unchanged.
    if (frame < record_.startFrame || frame > record_.endFrame) return;
    record_.currentFrame = frame;
    MGlobal::viewFrame(static_cast<double>(frame));
}

// Clears the tables and the texture search path; the rest of the record, including the scene name
// and frames, is kept.
void SceneExtraction::release() {
    shapes_.clear();
    materials_.clear();
    hidden_.clear();
    record_.textureSearchPath.clear();
}

const ShapeEntry* SceneExtraction::shape(int index) const {
    return index >= 0 && index < shapeCount() ? &shapes_[static_cast<size_t>(index)] : nullptr;
}

int SceneExtraction::parentIndex(int index) const {
    const ShapeEntry* s = shape(index);
    // With parent links turned off, every shape reports -1 as if it sat at the top.
    if (!s || !settings_.parentLinks) return -1;
    return s->parent;
}

const std::string* SceneExtraction::parentName(int index) const {
    const ShapeEntry* s = shape(index);
    if (!s || !settings_.parentLinks || !s->hasParentName) return nullptr;
    return &s->parentName;
}

int SceneExtraction::groupCount(int index) const {
    const ShapeEntry* s = shape(index);
    return s ? static_cast<int>(s->groups.size()) : 0;
}

const std::string* SceneExtraction::materialName(int index) const {
    return index >= 0 && index < materialCount() ? &materials_[static_cast<size_t>(index)] : nullptr;
}

// Counts -1 terminators, so {0,1,2,-1,2,3,0,-1} holds 2 polygons.
int SceneExtraction::polygonCount(const std::vector<int>& indexList) {
    int n = 0;
    for (int i : indexList)
        if (i == -1) ++n;
    return n;
}

}  // namespace vl2
