/*
 * Reduces a face's outline to the vertices where its direction changes, and maps a point to the
 * face edge whose centre is nearest, together with a parameter along that edge.
 */
#include "FaceGeometry.h"

#include <maya/MVector.h>

#include <cmath>

namespace vl2mesh {

std::vector<int> faceCorners(const std::vector<int>& vertices, const std::vector<MPoint>& positions) {
    std::vector<int> corners;
    const std::size_t n = vertices.size();
    if (n < 3 || positions.size() != n) return corners;
    // Walk the outline with the direction of the side that ends at the
    // previous vertex; where the next vertex leaves that line, the previous
    // vertex is a corner.
    MPoint anchor = positions[n - 2];
    MVector a = positions[n - 1] - positions[n - 2];
    for (std::size_t j = 0; j < n; ++j) {
        const MVector b = positions[j] - anchor;
        const double aa = a * a, bb = b * b;
        // Zero-length sides, which come from repeated points, are skipped.
        if (aa * bb > 0) {
            const double ab = a * b;
            // This is 1 minus the squared cosine, which is the squared sine, so any bend beyond
            // about 0.057 degrees counts. For the square (0,0),(1,0),(1,1),(0,1) the corners come
            // out as vertices 3, 0, 1, 2, so the list starts at the last vertex.
            if (1.0 - ab * ab / (aa * bb) > 0.000001) {
                const std::size_t previous = j == 0 ? n - 1 : j - 1;
                corners.push_back(vertices[previous]);
                anchor = positions[previous];
                a = positions[j] - anchor;
            }
        }
    }
    return corners;
}

namespace {
double snapped(double t) {
    for (double to : {0.0, 0.5, 1.0})
        if (std::fabs(t - to) < 0.0001) return to;
    return t;
}
}  // namespace

EdgePoint edgePointOf(const MPoint& m, const std::vector<EdgeCandidate>& edges) {
    EdgePoint found;
    double best = 1e33;
    const EdgeCandidate* nearest = nullptr;
    for (const EdgeCandidate& e : edges) {
        const MPoint centre((e.first.x + e.second.x) * 0.5, (e.first.y + e.second.y) * 0.5, (e.first.z + e.second.z) * 0.5);
        const double d = m.distanceTo(centre);
        if (d < best) {
            best = d;
            nearest = &e;
        }
    }
    if (!nearest) return found;
    const double d0 = m.distanceTo(nearest->first), d1 = m.distanceTo(nearest->second);
    found.edge = nearest->edge;
    // This is the ratio of the distances to the two ends, which is 0.5 for a point at the edge's
    // centre; an edge of zero length lying at m gives 0.
    found.t = d0 + d1 > 0 ? snapped(d0 / (d0 + d1)) : 0.0;
    return found;
}

}  // namespace vl2mesh
