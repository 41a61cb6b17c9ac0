#pragma once
// The editable mesh that modelling nodes work on, keeping the host's
// component numbering.
//
// Numbering, as downstream nodes (tweaks, groupParts, deleteComponent,
// shading assignments such as f[10:20]) rely on it:
//  - vertices, edges and faces are numbered by their place in their array;
//    operations append new ones and never renumber, except compact(), which
//    closes the gaps left by removed components keeping the order of the
//    rest;
//  - a face is one loop of corners; corner i runs from its vertex along
//    edge `edge` to the vertex of corner i+1; face-vertices (the f-v data:
//    UVs, colours, locked normals) are numbered face by face, corner by
//    corner, as Mesh does;
//  - UVs and colours are numbered per set; new ones are appended to their
//    set.
//
// Every face knows its corners and every edge the faces that use it (the
// half-edges of the edge), kept up to date by each operation so a node can
// walk the mesh (edge rings, loops, fans) in time linear in what it visits.
// Faces with holes are not editable: load() refuses them with a message.
#include "scene/mesh/mesh.h"

#include <string>
#include <vector>

namespace host::scene::topo {

using meshgeom::Vec3;

struct Corner {
    int vertex = -1;
    int edge = -1;  // edge from this corner to the next one of its face
    int data = -1;  // row of per-corner data (UVs, colours, normal), see EditMesh::cornerData
};

struct Edge {
    int v0 = -1, v1 = -1;
    bool smooth = true;
    bool dead = false;
    int other(int v) const { return v == v0 ? v1 : v0; }
};

struct Face {
    std::vector<Corner> corners;
    bool dead = false;
};

// Where an edge is used: a face and the corner the edge leaves from.
struct EdgeUse {
    int face = -1;
    int corner = -1;
};

class EditMesh {
public:
    // Takes m apart; false (with a message in err) for faces with holes.
    bool load(const Mesh& m, std::string* err);
    // The mesh again: live components in their order, per-corner data,
    // UV and colour sets (names, current set), normal method and
    // component tags of the mesh it was loaded from.
    bool build(Mesh& out, std::string* err) const;

    // --- components -------------------------------------------------------
    int numVertices() const { return int(points.size()); }
    int numEdges() const { return int(edges.size()); }
    int numFaces() const { return int(faces.size()); }
    int faceSize(int f) const { return int(faces[size_t(f)].corners.size()); }
    const Corner& corner(int f, int i) const { return faces[size_t(f)].corners[size_t(i)]; }
    int next(int f, int i) const { return (i + 1) % faceSize(f); }
    int prev(int f, int i) const { return (i + faceSize(f) - 1) % faceSize(f); }
    // Local corner of vertex v in face f, or -1.
    int cornerOf(int f, int v) const;
    // Local corner of face f whose outgoing edge is e, or -1.
    int cornerOfEdge(int f, int e) const;
    // Faces using edge e with the corner each leaves it from, in the order
    // the faces took it up.
    const std::vector<EdgeUse>& uses(int e) const { return uses_[size_t(e)]; }
    // Edge between vertices a and b, or -1.
    int findEdge(int a, int b) const;
    // Whether face f walks edge e from its v0 to its v1.
    bool forward(int f, int e) const;
    Vec3 faceNormal(int f) const;
    // Live edges at vertex v.
    const std::vector<int>& vertexEdges(int v) const { return vertexEdges_[size_t(v)]; }

    // --- per-corner data --------------------------------------------------
    // Each row holds one UV id per UV set then one colour id per colour set
    // (-1 for none); normals are locked ones (lockedRow) or none.
    int uvSets() const { return nUV_; }
    int colorSets() const { return nCol_; }
    int cornerValue(int row, int slot) const { return cornerData[size_t(row) * size_t(stride()) + size_t(slot)]; }
    // A new row mixing rows a and b at t (new UVs and colours appended).
    int mixRow(int a, int b, double t);

    // --- edits -------------------------------------------------------------
    int addVertex(const Vec3& p);
    // Splits edge e at t (0 at v0): the new vertex is appended, e keeps the
    // half at v0 and the half at v1 is appended; every face using e gets a
    // corner there with data mixed from its neighbours. Returns the vertex.
    int splitEdge(int e, double t);
    // Cuts face f with a new edge from its corner ia to its corner ib.
    // Face f keeps the part from ia round to ib; the part from ib round to
    // ia is appended, starting with the new edge (at ia, then ib). Returns the new face (-1 when ia, ib are equal or
    // neighbours). The new edge is appended and is the last edge.
    int splitFace(int f, int ia, int ib, bool smooth);
    // Turns face f's corners round so that its corner i comes first; the
    // outline, its edges and the corner data stay as they are.
    void turnFace(int f, int i);
    // Removes edge e used by exactly two different faces: they become one
    // (the lower-numbered face keeps its place, the other is marked dead).
    // Returns the face kept, or -1 when e cannot go.
    int dissolveEdge(int e);
    // A vertex used by exactly two edges and no face corner of a face with
    // three corners goes, its two edges becoming one (the lower keeps its
    // number). Returns false when v is not such a vertex.
    bool dissolveVertex(int v);
    // dissolveEdge of each edge in turn, the face kept (or -1) for each, in
    // time linear in the mesh however large the joined faces grow.
    std::vector<int> dissolveEdges(const std::vector<int>& es);
    // dissolveVertex of each vertex in turn, likewise.
    void dissolveVertices(const std::vector<int>& vs);
    // A vertex inside the mesh with three or more edges goes with its
    // edges, the faces round it becoming one (the lowest-numbered keeps its
    // place, starting after v). False, changing nothing, when v touches a
    // border, fewer than three edges, or faces that meet elsewhere too.
    bool mergeAroundVertex(int v);
    // Closes the gaps dead components left, keeping the order of the rest;
    // while gone() names something, nothing changes.
    void compact();
    // Why build() refuses the mesh: a live face or edge that still reaches a
    // component that is gone (a fault of the edit that left it). Empty when
    // none does.
    std::string gone() const;
    // Rebuilds what every edge and vertex knows of its faces and edges,
    // after a node rewrote corners or edges directly.
    void relink();

    std::vector<Vec3> points;
    std::vector<char> deadVertex;
    std::vector<Edge> edges;
    std::vector<Face> faces;
    std::vector<int> cornerData;                // rows of stride() ints
    std::vector<std::vector<float>> us, vs;     // per UV set
    std::vector<std::vector<meshgeom::Rgba>> colors;  // per colour set
    std::vector<char> lockedRow;                // per row: normal locked
    std::vector<Vec3> rowNormal;                // per row: the locked normal

private:
    int stride() const { return nUV_ + nCol_; }
    void addUse(int e, int f, int c) { uses_[size_t(e)].push_back(EdgeUse{f, c}); }
    void dropUse(int e, int f);
    void unhook(int f);  // drops the uses of face f (before its corners change)
    void hook(int f);    // records them again
    void replaceVertexEdge(int v, int from, int to);
    // Vertex v of two edges goes: `keep` runs on to `far` in its place and
    // `gone` dies.
    void dropVertexBetween(int v, int far, int keep, int gone);

    int nUV_ = 0, nCol_ = 0;
    std::vector<std::vector<EdgeUse>> uses_;
    std::vector<std::vector<int>> vertexEdges_;
    // What build() copies from the source mesh.
    std::vector<std::string> uvNames_, colNames_;
    std::vector<int> colRep_;
    int currentUV_ = 0, currentCol_ = -1;
    VertexNormalMethod method_ = VertexNormalMethod::kAngleAndAreaWeighted;
    std::vector<MeshComponentTag> tags_;
};

}  // namespace host::scene::topo
