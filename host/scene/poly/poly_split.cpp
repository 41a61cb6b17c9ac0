/*
 * Splits a mesh along a chain of edge points. Each point either snaps to an end of its edge or
 * adds a new vertex on that edge. Faces are then copied into corner lists, with those new vertices
 * inserted. Each consecutive pair of points cuts the first face holding both into two. New corners
 * get interpolated UVs and colours, appended to copies of the sets, and locked normals are carried
 * along. The mesh is rebuilt from points, edges and faces into a separate Mesh and is assigned to
 * m only at the very end, so any failure leaves m as it was.
 */
#include "scene/poly/poly_split.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace host::scene {

using meshgeom::Rgba;
using meshgeom::Vec3;
using meshgeom::Vec3f;

namespace {

// Stores the message when err is given and returns false, so every check can end with return
// fail(...).
bool fail(std::string* err, const std::string& msg) {
    if (err) *err = msg;
    return false;
}

// One corner of a face under construction: its vertex and, per set, its UV
// or colour (as values, so new corners can be interpolated).
struct Corner {
    int vertex = -1;
    // Ids index into the copied us/vs sets, which grow as interpolated UVs are appended.
    std::vector<int> uv;              // per UV set: id, or -1
    std::vector<int> color;           // per colour set: id, or -1
    // When set, normal holds the locked face-vertex normal, which is written back onto the same
    // corner of the rebuilt mesh.
    bool locked = false;
    Vec3 normal;
};

}  // namespace

// Points are used in order: point k is joined to point k+1, so the order of the list decides which
// cuts are made.
bool splitMesh(Mesh& m, const std::vector<EdgePoint>& points, std::string* err) {
    if (points.size() < 2) return fail(err, "polySplit needs at least two edge points");
    // Faces are rebuilt from single corner loops below; holes would be lost.
    if (!m.holeStarts().empty())
        return fail(err, "polySplit: the mesh has faces with holes (face " + std::to_string(m.holeStarts().begin()->first) +
                             "), which cannot be split");
    const int nUV = m.numUVSets(), nCol = m.numColorSets();
    std::vector<Vec3f> pts = m.points();
    std::vector<MeshEdge> edges = m.edges();
    std::vector<std::vector<float>> us(static_cast<size_t>(nUV)), vs(static_cast<size_t>(nUV));
    for (int s = 0; s < nUV; ++s) {
        us[size_t(s)] = m.uvSet(s).u;
        vs[size_t(s)] = m.uvSet(s).v;
    }
    std::vector<std::vector<Rgba>> cols(static_cast<size_t>(nCol));
    for (int s = 0; s < nCol; ++s) cols[size_t(s)] = m.colorSet(s).colors;

    // Resolve the points: an end vertex, or a new vertex splitting the edge.
    std::vector<int> pointVertex;
    // Keyed by edge, so a second interior point on the same edge is caught and refused.
    std::map<int, std::pair<int, double>> splitAt;  // edge -> (new vertex, t)
    for (size_t k = 0; k < points.size(); ++k) {
        const EdgePoint& p = points[k];
        if (p.edge < 0 || p.edge >= m.numEdges())
            return fail(err, "polySplit: edge " + std::to_string(p.edge) + " does not exist (the mesh has " +
                                 std::to_string(m.numEdges()) + " edges)");
        if (!std::isfinite(p.t) || p.t < 0 || p.t > 1)
            return fail(err, "polySplit: the parameter on edge " + std::to_string(p.edge) + " must lie in 0..1");
        const MeshEdge& e = edges[size_t(p.edge)];
        // Points within kSplitSnap of an end reuse that end vertex instead of adding a new one.
        // For example, t = 0 gives e.v0 and t = 1 gives e.v1.
        if (p.t <= kSplitSnap) { pointVertex.push_back(e.v0); continue; }
        if (p.t >= 1 - kSplitSnap) { pointVertex.push_back(e.v1); continue; }
        if (splitAt.count(p.edge)) return fail(err, "polySplit: edge " + std::to_string(p.edge) + " is split twice");
        Vec3 a = pts[size_t(e.v0)].d(), b = pts[size_t(e.v1)].d();
        // For a = (0,0,0), b = (2,0,0) and t = 0.25, the new point is (0.5,0,0), appended at the
        // old point count.
        pts.push_back(Vec3f(a + (b - a) * p.t));
        int nv = int(pts.size()) - 1;
        splitAt[p.edge] = {nv, p.t};
        pointVertex.push_back(nv);
    }
    // Equal neighbours would mean a cut of zero length. This happens, for example, when two points
    // snap to the same end vertex.
    for (size_t k = 0; k + 1 < pointVertex.size(); ++k)
        if (pointVertex[k] == pointVertex[k + 1]) return fail(err, "polySplit: two consecutive points are the same vertex");

    // Faces as corner lists, with the new vertices inserted on split edges.
    std::vector<std::vector<Corner>> faces(size_t(m.numFaces()));
    for (int f = 0; f < m.numFaces(); ++f) {
        int n = m.faceCount(f), off = m.faceOffset(f);
        auto cornerOf = [&](int i) {
            Corner c;
            int fv = off + i;
            c.vertex = m.faceVertex(f, i);
            for (int s = 0; s < nUV; ++s) c.uv.push_back(m.uvId(s, fv));
            for (int s = 0; s < nCol; ++s) c.color.push_back(m.colorId(s, fv));
            c.locked = m.isNormalLocked(fv);
            if (c.locked) c.normal = m.faceVertexNormal(fv);
            return c;
        };
        for (int i = 0; i < n; ++i) {
            Corner a = cornerOf(i);
            faces[size_t(f)].push_back(a);
            // Face edge i runs from corner i to corner i+1, so the new vertex is placed right
            // after corner a.
            auto it = splitAt.find(m.faceEdge(f, i));
            if (it == splitAt.end()) continue;
            Corner b = cornerOf((i + 1) % n);
            // Walking the edge backwards measures t from the other end.
            double t = m.faceEdgeRef(f, i) < 0 ? 1 - it->second.second : it->second.second;
            Corner c;
            c.vertex = it->second.first;
            for (int s = 0; s < nUV; ++s) {
                int ia = a.uv[size_t(s)], ib = b.uv[size_t(s)];
                // If either end has no UV in this set, the new corner has none either.
                if (ia < 0 || ib < 0) { c.uv.push_back(-1); continue; }
                auto& U = us[size_t(s)];
                auto& V = vs[size_t(s)];
                // The interpolated UV is appended, so its id is the new last index of the set.
                U.push_back(float(U[size_t(ia)] + (U[size_t(ib)] - U[size_t(ia)]) * t));
                V.push_back(float(V[size_t(ia)] + (V[size_t(ib)] - V[size_t(ia)]) * t));
                c.uv.push_back(int(U.size()) - 1);
            }
            for (int s = 0; s < nCol; ++s) {
                int ia = a.color[size_t(s)], ib = b.color[size_t(s)];
                if (ia < 0 || ib < 0) { c.color.push_back(-1); continue; }
                auto& C = cols[size_t(s)];
                Rgba x = C[size_t(ia)], y = C[size_t(ib)];
                auto mix = [&](float p, float q) { return float(p + (q - p) * t); };
                C.push_back(Rgba{mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)});
                c.color.push_back(int(C.size()) - 1);
            }
            faces[size_t(f)].push_back(c);
        }
    }

    // Edges: split edges keep the half at their first vertex.
    for (const auto& [e, nv] : splitAt) {
        // The second half runs from the new vertex to the old v1 and keeps the smooth flag. The
        // original edge is then shortened to end at the new vertex.
        MeshEdge half{nv.first, edges[size_t(e)].v1, edges[size_t(e)].smooth};
        edges[size_t(e)].v1 = nv.first;
        edges.push_back(half);
    }
    // Cuts between consecutive points.
    for (size_t k = 0; k + 1 < pointVertex.size(); ++k) {
        int va = pointVertex[k], vb = pointVertex[k + 1];
        bool done = false;
        // Faces made by earlier cuts are appended to the list, so later cuts can find and split
        // them too.
        for (size_t f = 0; f < faces.size() && !done; ++f) {
            auto& F = faces[f];
            int n = int(F.size()), ia = -1, ib = -1;
            for (int i = 0; i < n; ++i) {
                if (F[size_t(i)].vertex == va) ia = i;
                if (F[size_t(i)].vertex == vb) ib = i;
            }
            if (ia < 0 || ib < 0) continue;
            // When the two corners are neighbours, the cut is already a side of the face. The pair
            // counts as done and no new edge is added.
            if ((ia + 1) % n == ib || (ib + 1) % n == ia) {
                // Already joined by a side of this face: nothing to cut here.
                done = true;
                continue;
            }
            // The face keeps the side past the cut's end, listed from the
            // cut's start; the side from the cut's start to its end becomes
            // the new face, in the face's own order from its first corner
            // when it holds that corner (from the cut's start otherwise).
            std::vector<Corner> kept{F[size_t(ia)]}, cut;
            // With n = 6, ia = 1 and ib = 4, kept is [1,4,5,0] and cut is [1,2,3,4]. With ia = 4
            // and ib = 1, kept is [4,1,2,3] and cut is [0,1,4,5].
            for (int i = ib; i != ia; i = (i + 1) % n) kept.push_back(F[size_t(i)]);
            if (ia <= ib) {
                cut.assign(F.begin() + ia, F.begin() + ib + 1);
            } else {
                cut.assign(F.begin(), F.begin() + ib + 1);
                cut.insert(cut.end(), F.begin() + ia, F.end());
            }
            F = std::move(kept);
            faces.push_back(std::move(cut));
            // Each cut adds one edge from va to vb, passing true for the field that split halves
            // fill from smooth.
            edges.push_back(MeshEdge{va, vb, true});
            done = true;
        }
        if (!done)
            return fail(err, "polySplit: points " + std::to_string(k) + " and " + std::to_string(k + 1) +
                                 " do not lie on one face");
    }

    // Rebuild the mesh from the pieces.
    Mesh out;
    out.setNormalMethod(m.normalMethod());
    out.setPointList(pts);
    // Edges are set before faces because faces are added as edge references.
    if (!out.setEdgeList(edges, err)) return false;
    std::map<std::pair<int, int>, int> index;
    // Edges are looked up by their unordered vertex pair. If two edges share a pair, emplace keeps
    // the first one.
    for (size_t e = 0; e < edges.size(); ++e)
        index.emplace(std::make_pair(std::min(edges[e].v0, edges[e].v1), std::max(edges[e].v0, edges[e].v1)), int(e));
    for (const auto& F : faces) {
        std::vector<int> refs;
        for (size_t i = 0; i < F.size(); ++i) {
            int a = F[i].vertex, b = F[(i + 1) % F.size()].vertex;
            auto it = index.find({std::min(a, b), std::max(a, b)});
            if (it == index.end()) return fail(err, "polySplit: internal edge lookup failed");
            // A face walking the edge from v1 to v0 stores ~e, which equals -e-1, so edge 0
            // becomes -1. This is the negative form that faceEdgeRef is checked against above.
            refs.push_back(edges[size_t(it->second)].v0 == a ? it->second : ~it->second);
        }
        if (!out.addFaceFromEdges(refs, err)) return false;
    }
    for (int s = 0; s < nUV; ++s) {
        // The first set is renamed and the others are created, keeping set indices aligned with
        // us, vs and the corners' uv vectors.
        if (s == 0) out.renameUVSet(0, m.uvSet(0).name);
        else out.createUVSet(m.uvSet(s).name);
        out.setUVs(s, us[size_t(s)], vs[size_t(s)]);
    }
    for (int s = 0; s < nCol; ++s) {
        int cs = out.createColorSet(m.colorSet(s).name);
        out.setColorRepresentation(cs, m.colorSet(s).representation);
        out.setColors(cs, cols[size_t(s)]);
    }
    for (size_t f = 0; f < faces.size(); ++f)
        for (size_t i = 0; i < faces[f].size(); ++i) {
            // Faces were added in the order of faces, so the face's offset plus the corner
            // position gives this corner's face-vertex index.
            int fv = out.faceOffset(int(f)) + int(i);
            const Corner& c = faces[f][i];
            for (int s = 0; s < nUV; ++s) out.setCornerUV(s, fv, c.uv[size_t(s)]);
            if (c.locked) out.setFaceVertexNormal(fv, c.normal);
        }
    for (int s = 0; s < nCol; ++s)
        for (size_t f = 0; f < faces.size(); ++f) {
            std::vector<int> ids;
            for (const Corner& c : faces[f]) ids.push_back(c.color[size_t(s)]);
            // Colour ids are assigned per face, once all faces and colour entries exist.
            if (!out.setFaceColorIds(s, int(f), ids, err)) return false;
        }
    out.setCurrentUVSet(m.currentUVSet());
    if (nCol > 0) out.setCurrentColorSet(m.currentColorSet());
    out.componentTags() = m.componentTags();
    // This is the only place m changes; every earlier failure returns before it.
    m = std::move(out);
    return true;
}

}  // namespace host::scene
