#pragma once
// A mesh put together with its edges in a chosen order: the modelling
// nodes number new vertices, edges and faces as the host does, and the
// nodes downstream name components by those numbers. Every corner keeps
// the colours and locked normal of a corner of the source mesh, and its UV
// unless it sits on a new vertex: a UV belongs to one vertex, so new
// vertices get UVs of their own (copied, or blended from the source face).
#include "scene/poly/history_common.h"

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace host::scene::modelling {

using meshgeom::Vec3;
using meshgeom::Vec3f;

// Source face-vertices and their weights, for one new corner's UV.
using CornerBlend = std::vector<std::pair<int, double>>;

// The UV of value (u, v) among `made`, the new UVs so far on one vertex;
// added to U, V (and `made`) when none there is within 1e-6 of it.
int uvOnVertex(std::vector<int>& made, std::vector<float>& U, std::vector<float>& V, double u, double v);

struct Rebuild {
    std::vector<Vec3f> points;
    std::vector<MeshEdge> edges;            // output order
    std::vector<std::vector<int>> faces;    // vertex ids
    std::vector<std::vector<int>> corners;  // source face-vertex per corner, -1 for none

    // Starts from the source's points and edges in their order.
    void startFrom(const Mesh& m);
    int addPoint(const Vec3& p) {
        points.emplace_back(p);
        return int(points.size()) - 1;
    }
    // The edge joining a and b, added (hard) when there is none yet.
    int edge(int a, int b);
    int findEdge(int a, int b) const;
    // Moves an edge's end from vertex `from` to `to` (keeps its number).
    void reattach(int e, int from, int to);
    // Removes the edges flagged in `drop` (those past its end stay); the
    // rest close up in their order. Returns how many went.
    int dropEdges(const std::vector<char>& drop);
    void addFace(std::vector<int> verts, std::vector<int> srcCorners) {
        faces.push_back(std::move(verts));
        corners.push_back(std::move(srcCorners));
    }
    // The UV of corner i of face f made anew from the source's UVs at
    // those corners; corners on one vertex with equal UVs share it.
    void blendUV(int f, int i, CornerBlend w) { blends_[cornerKey(f, i)] = std::move(w); }
    // A new UV of the given value at corner i of face f (where the face's
    // source corners are mapped); shared like a blend.
    void fixedUV(int f, int i, double u, double v) { fixed_[cornerKey(f, i)] = {u, v}; }
    // Corners on vertices from `first` on take UVs blended where they lie
    // (at[vertex - first], brought into the face's plane) in the source
    // face of their corner, whose corners sit at P; cornerFace names each
    // source corner's face. A face with an entry of its own in uvFace
    // (not -1) takes all its UVs from that source face, over its edges if
    // need be, so that it stays within one piece of the UV layout (of UV
    // set `set`): but a corner whose own face has that face's UV at the
    // old vertex goes by its own face.
    void blendNewPoints(const Mesh& src, const std::vector<Vec3>& P, const std::vector<int>& cornerFace, int first,
                        const std::vector<Vec3>& at, const std::vector<int>& uvFace, int set);
    // Corners on vertices numbered from here on (without a blend) take a
    // copy of their source corner's UV, one per vertex and source UV.
    int freshFrom = std::numeric_limits<int>::max();
    // The output mesh; false with a reason when a face does not close.
    // New UVs follow the old ones in the order the faces first use them.
    bool finish(const Mesh& src, Mesh& out, std::string& err);

private:
    static uint64_t key(int a, int b) {
        if (a > b) std::swap(a, b);
        return cornerKey(a, b);
    }
    static uint64_t cornerKey(int f, int i) { return (uint64_t(uint32_t(f)) << 32) | uint32_t(i); }
    std::unordered_map<uint64_t, int> index_;
    std::unordered_map<uint64_t, CornerBlend> blends_;  // by (face, corner)
    std::unordered_map<uint64_t, std::pair<double, double>> fixed_;
};

// Points of m through w (object to world), in double precision.
std::vector<Vec3> pointsThrough(const Mesh& m, const Matrix4& w);
// Mean value weights of x in the polygon (in its plane), summing to one;
// a point on a side goes by that side alone.
std::vector<double> meanValueWeights(const std::vector<Vec3>& corners, const Vec3& x);
// Newell normal of a polygon (not normalised), by its corners or by
// vertex ids into P.
Vec3 newell(const std::vector<Vec3>& corners);
Vec3 newell(const std::vector<Vec3>& P, const std::vector<int>& verts);
// The node's inputMatrix when worldSpace is on, else identity.
Matrix4 workSpace(Node& n);
// Rotation matrix of XYZ Euler angles (radians), applied as row vectors.
Matrix4 eulerXYZ(double rx, double ry, double rz);
// Edges whose two faces meet at more than `angle` (radians) become hard,
// the others soft; only edges from `first` on.
void smoothByAngle(Mesh& out, int first, double angle);

}  // namespace host::scene::modelling

namespace host::scene {
// Node types of the modelling families (extrude, bevel, chip-off, mirror).
void installExtrudeTypes(Scene& s);
void installBevelTypes(Scene& s);
void installMirrorTypes(Scene& s);
}  // namespace host::scene
