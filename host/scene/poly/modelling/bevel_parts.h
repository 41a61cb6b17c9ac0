#pragma once
// What the bevel's stages share: the turn of corners round a vertex, the
// new points and how they move with the width.
#include "scene/poly/modelling/rebuild.h"

#include <array>
#include <vector>

namespace host::scene::bevelling {

using modelling::Vec3;


constexpr double kPi = 3.14159265358979323846;
// Below this sine an angle counts as folded flat, so widths stay finite.
constexpr double kMinSine = 0.05;
// A point sliding along an unbevelled edge whose corner with the bevelled
// one has a smaller sine slides only the draw-back (see drawBack); a
// quad's corner with a smaller sine takes the plane of one of its triangles.
constexpr double kSharpSine = 0.5;
// Four-sided vertices whose faces all turn by less than this take one
// offset per corner rather than one per edge.
constexpr double kUniformTurn = 50.0 * kPi / 180.0;
// Faces whose corners meet at an edge with less than this cosine of half
// the angle between them fold back on each other: the edge bevels as if
// flat rather than sending its points far off.
constexpr double kFoldedCos = 0.1;
// Points inside corner patches, all together, a bevel may make, and faces
// along its edges: each edge's strip is cheap, so more of them may be made
// than of anything else.
constexpr double kMaxCornerPoints = 2e6;
constexpr double kMaxBevelFaces = 2e7;
// How far, per unit width, the points at a bevel's end slide along the
// edges away from it (three quarters of the bevel's face across).
constexpr double kEndSlide = 1.5;

// The corners round one vertex, turning from each face to the one across
// its incoming edge, split into groups between bevelled edges.
struct Fan {
    std::vector<int> corners;  // face-vertex ids in turning order
    std::vector<int> groupStart;  // index into corners where each group starts
    bool closed = false;
};

struct BevelInput {
    const Mesh& m;
    const std::vector<char>& on;
    const std::vector<Vec3>& P;
    std::vector<int> cornerFace;  // face of each face-vertex
    int inEdge(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceEdge(f, (i + c - 1) % c);
    }
    int outEdge(int fv) const {
        int f = cornerFace[size_t(fv)];
        return m.faceEdge(f, fv - m.faceOffset(f));
    }
    int vertexOf(int fv) const {
        int f = cornerFace[size_t(fv)];
        return m.faceVertex(f, fv - m.faceOffset(f));
    }
    int prevOf(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceVertex(f, (i + c - 1) % c);
    }
    int nextOf(int fv) const {
        int f = cornerFace[size_t(fv)], i = fv - m.faceOffset(f), c = m.faceCount(f);
        return m.faceVertex(f, (i + 1) % c);
    }
    bool bevelled(int e) const { return on[size_t(e)] != 0; }
};

// The turn of corners round v (false when v is not a simple fan).
bool makeFan(const BevelInput& in, const std::vector<int>& cornersAtV, Fan& fan);

inline Vec3 unitTo(const std::vector<Vec3>& P, int from, int to) { return (P[size_t(to)] - P[size_t(from)]).normal(); }
// The sine of corner i of face f (0 where an edge there has no length).
double cornerSine(const Mesh& m, const std::vector<Vec3>& P, int f, int i);

// A new point: where it starts and how far it moves per unit of width;
// or, between segments, a step along the profile from piece `from` to
// piece `to` round the bevelled edge.
struct NewPoint {
    int vertex;  // the old vertex it comes from
    Vec3 dir;
    int corner;  // a source corner for its face-vertex data
    int from = -1, to = -1, edge = -1;
    double t = 0;
    // Inside a corner patch: at place u along its rim (in points), drawn
    // towards the rim's middle by `inward`, then rounded.
    int patch = -1;
    double u = 0, inward = 0;
};

// Where three or more bevelled edges meet, in more segments than one: the
// rim of new points round the vertex, filled ring by ring with quads.
struct Patch {
    std::vector<int> rim;
    std::vector<std::array<int, 3>> ends;  // piece, piece, bevelled edge
};

struct PatchFace {
    std::vector<int> pts, corners;
};

struct Slide {
    int edge;
    double perWidth;  // distance slid along the edge per unit width
    bool whole = false;  // nothing comes the other way: it may take the whole edge
};

// How far each face draws back from each bevelled edge per unit width, at
// each end of the edge, and how far the faces turn there.
struct DrawBack {
    std::vector<double> cosTurn;  // per edge end (2e + end): cosine of the angle between the faces' corners
    std::vector<double> side;     // per edge end and face beside it (4e + 2 end + the face's place in edgeFaces)
    double across(const Mesh& m, int e, int v, int f) const;
    double cosAt(const Mesh& m, int e, int v) const;
};
DrawBack drawBack(const Mesh& m, const std::vector<char>& on, const std::vector<Vec3>& P);
// Whether v takes one offset per corner: four faces round it, every edge
// bevelled, none turning by kUniformTurn or more. Corner k of the turn then
// keeps clear of both its edges by the draw-back of its outgoing edge; the
// last, by that of the first's (its incoming one).
bool oneOffsetPerCorner(const BevelInput& in, const Fan& fan, const DrawBack& db, int v);
// The move per unit width of the point of face f's corner on v, clear of
// its incoming edge by sIn and of its outgoing one by sOut.
Vec3 cornerDir(const Mesh& m, const std::vector<Vec3>& P, int f, int v, double sIn, double sOut);
// The width: as asked (an offset), or as a fraction held back by every slide.
double bevelWidth(const Mesh& m, const std::vector<Vec3>& P, const std::vector<Slide>& slides, bool asFraction,
                  double fraction, double offset);
// Where every new point goes at that width.
std::vector<Vec3> placePoints(const Mesh& m, const std::vector<Vec3>& P, const std::vector<NewPoint>& pts,
                              const std::vector<Patch>& patches, double width, double depth, bool chamfer);

// Where the bevel's faces lie in its output, for numbering its new UVs.
struct BevelFaces {
    int firstStrip = 0, strips = 0;          // the bevelled edges' faces
    const std::vector<std::vector<int>>* corners = nullptr;  // source corner of each output corner
    const std::vector<int>* uvFace = nullptr;  // per output face: the old face whose UVs it keeps to, or -1
    const std::vector<int>* cornerFace = nullptr;  // face of each source corner
    int firstNewVertex = 0;
};
// Numbers the UVs on the bevel's new points as the modelling application
// does (the nodes downstream name UVs by number); UVs kept from the input
// keep theirs.
void numberNewUVs(const Mesh& src, Mesh& out, const BevelFaces& bf);

}  // namespace host::scene::bevelling
