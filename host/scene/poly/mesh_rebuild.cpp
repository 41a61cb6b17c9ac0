// Rebuilding a mesh from pieces of another: the faces chosen (as loops of
// old corners) keep their vertices, edges and face-vertex data, and whatever
// no face uses any more goes, everything else keeping its order.
#include "scene/poly/poly_eval.h"

#include <string>
#include <vector>

namespace host::scene {

using meshgeom::Vec3f;

namespace polyeval {

FaceLoops loopsOf(const Mesh& m, int f) {
    FaceLoops loops(size_t(m.faceLoopCount(f)));
    for (int l = 0; l < m.faceLoopCount(f); ++l)
        for (int i = 0; i < m.faceLoopSize(f, l); ++i) {
            int c = m.faceLoopStart(f, l) + i;
            loops[size_t(l)].push_back({m.faceEdgeRef(f, c), m.faceOffset(f) + c});
        }
    return loops;
}

bool rebuildFaces(const Mesh& m, const std::vector<FaceLoops>& faces, Mesh& out, std::string* err) {
    std::vector<int> vmap(size_t(m.numVertices()), -1), emap(size_t(m.numEdges()), -1);
    for (const FaceLoops& face : faces)
        for (const auto& loop : face)
            for (const CornerRef& c : loop) {
                // An edge reference below zero means the edge is used reversed, and ~ recovers its
                // index: ~(-3) is 2. Both ends of each used edge are marked 0, and so is the edge
                // itself.
                const MeshEdge& e = m.edge(c.edgeRef < 0 ? ~c.edgeRef : c.edgeRef);
                vmap[size_t(e.v0)] = vmap[size_t(e.v1)] = 0;
                emap[size_t(c.edgeRef < 0 ? ~c.edgeRef : c.edgeRef)] = 0;
            }
    std::vector<Vec3f> pts;
    // The second pass turns each mark into a new index, in old order. Example: with five vertices
    // of which only 1 and 3 are used, vmap becomes [-1, 0, -1, 1, -1]. Unused entries stay -1.
    for (size_t v = 0; v < vmap.size(); ++v)
        if (vmap[v] == 0) {
            vmap[v] = int(pts.size());
            pts.push_back(m.points()[v]);
        }
    std::vector<MeshEdge> edges;
    for (size_t e = 0; e < emap.size(); ++e)
        if (emap[e] == 0) {
            emap[e] = int(edges.size());
            const MeshEdge& old = m.edge(int(e));
            edges.push_back(MeshEdge{vmap[size_t(old.v0)], vmap[size_t(old.v1)], old.smooth});
        }
    // out is cleared before it is filled. If a later step fails, the function returns false and
    // out is left partly built.
    out = Mesh();
    out.setNormalMethod(m.normalMethod());
    out.setPointList(std::move(pts));
    if (!out.setEdgeList(std::move(edges), err)) return false;
    // corners[f][i] is read below as the old face-vertex of new corner i of face f, at
    // out.faceOffset(f) + i. Corners are pushed in loop order, the order the edges are handed to
    // addFaceFromEdges.
    std::vector<std::vector<int>> corners(faces.size());  // old face-vertex per new corner
    for (size_t f = 0; f < faces.size(); ++f) {
        std::vector<std::vector<int>> loops;
        for (const auto& loop : faces[f]) {
            loops.emplace_back();
            for (const CornerRef& c : loop) {
                int e = emap[size_t(c.edgeRef < 0 ? ~c.edgeRef : c.edgeRef)];
                // The reversal of the old reference is applied again to the new edge index.
                loops.back().push_back(c.edgeRef < 0 ? ~e : e);
                corners[f].push_back(c.faceVertex);
            }
        }
        // The first loop is passed as the outer boundary and any others as holes. Each face needs
        // at least one loop.
        std::vector<int> outer = std::move(loops[0]);
        loops.erase(loops.begin());
        if (!out.addFaceFromEdges(outer, loops, err)) return false;
    }
    for (int s = 0; s < m.numUVSets(); ++s) {
        const MeshUVSet& set = m.uvSet(s);
        // The same two-pass mapping is used here, per UV set. Negative or out-of-range ids are
        // never marked, so those corners get no UV.
        std::vector<int> umap(set.u.size(), -1);
        std::vector<float> u, v;
        for (const auto& cs : corners)
            for (int fv : cs) {
                int id = m.uvId(s, fv);
                if (id >= 0 && size_t(id) < umap.size()) umap[size_t(id)] = 0;
            }
        for (size_t k = 0; k < umap.size(); ++k)
            if (umap[k] == 0) {
                umap[k] = int(u.size());
                u.push_back(set.u[k]);
                v.push_back(set.v[k]);
            }
        // For set 0, when the rebuilt mesh already has a UV set, index 0 is reused and renamed
        // rather than a new set being created.
        int os = s == 0 && out.numUVSets() > 0 ? 0 : out.createUVSet(set.name);
        if (s == 0) out.renameUVSet(os, set.name);
        out.setUVs(os, u, v);
        for (size_t f = 0; f < corners.size(); ++f)
            for (size_t i = 0; i < corners[f].size(); ++i) {
                int id = m.uvId(s, corners[f][i]);
                if (id >= 0 && size_t(id) < umap.size()) out.setCornerUV(os, out.faceOffset(int(f)) + int(i), umap[size_t(id)]);
            }
    }
    // Each color set's full color list is copied. Only the per-face ids are remapped through the
    // corner list, and a failure there stops the rebuild.
    for (int s = 0; s < m.numColorSets(); ++s) {
        const MeshColorSet& set = m.colorSet(s);
        int cs = out.createColorSet(set.name);
        out.setColorRepresentation(cs, set.representation);
        out.setColors(cs, set.colors);
        for (size_t f = 0; f < corners.size(); ++f) {
            std::vector<int> ids;
            for (int fv : corners[f]) ids.push_back(m.colorId(s, fv));
            if (!out.setFaceColorIds(cs, int(f), ids, err)) return false;
        }
    }
    // Only locked normals are carried over. The other corners keep whatever the normal method
    // copied at the start gives them.
    for (size_t f = 0; f < corners.size(); ++f)
        for (size_t i = 0; i < corners[f].size(); ++i)
            if (m.isNormalLocked(corners[f][i]))
                out.setFaceVertexNormal(out.faceOffset(int(f)) + int(i), m.faceVertexNormal(corners[f][i]));
    if (m.numUVSets() > 0) out.setCurrentUVSet(m.currentUVSet());
    if (m.numColorSets() > 0) out.setCurrentColorSet(m.currentColorSet());
    return true;
}

// keep holds one entry per old face, with nonzero meaning keep, and it must cover every face. Kept
// faces come out in their old order.
bool keepFaces(const Mesh& m, const std::vector<char>& keep, Mesh& out, std::string* err) {
    std::vector<FaceLoops> faces;
    for (int f = 0; f < m.numFaces(); ++f)
        if (keep[size_t(f)]) faces.push_back(loopsOf(m, f));
    return rebuildFaces(m, faces, out, err);
}

}  // namespace polyeval

}  // namespace host::scene
