#pragma once
// Geometry of one face for the subdivision: which of its vertices are
// corners (where the outline changes direction) and where a point lies on
// the face's edges.
#include <maya/MPoint.h>

#include <array>
#include <vector>

namespace vl2mesh {

// The face's vertex ids (in order) that start a new direction of its outline.
// positions[i] is the point of face vertex i. Vertices lying on the straight
// line between their neighbours are no corners.
std::vector<int> faceCorners(const std::vector<int>& vertices, const std::vector<MPoint>& positions);

// A point on an edge: the edge's index and the parameter from its first
// vertex (0) to its second (1); edge -1 when none was found.
struct EdgePoint {
    int edge = -1;
    double t = 0;
};

// An edge of the mesh: its index and the points of its two vertices.
struct EdgeCandidate {
    int edge;
    MPoint first, second;
};

// The candidate whose centre is nearest to m (the first one on a tie), with
// m's parameter along it snapped to 0, 0.5 or 1 when within 0.0001.
EdgePoint edgePointOf(const MPoint& m, const std::vector<EdgeCandidate>& edges);

}  // namespace vl2mesh
