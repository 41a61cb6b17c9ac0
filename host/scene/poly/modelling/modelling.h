#pragma once
// Modelling nodes that edit the topology of a mesh, one source per family,
// each a pure function of its input mesh and attributes built on the
// editable mesh of topology.h. Their install functions are called from
// installHistoryTypes.
#include "scene/poly/history_common.h"
#include "scene/poly/modelling/rebuild.h"
#include "scene/poly/topology.h"

#include <string>
#include <vector>

namespace host::scene {

void installSplitRingTypes(Scene& s);   // polySplitRing
void installSplitTypes(Scene& s);       // polySplit
void installSplitComponentTypes(Scene& s);  // polySplitEdge, polySplitVert
void installDeleteEdgeTypes(Scene& s);  // polyDelEdge
void installBooleanTypes(Scene& s);     // polyCBoolOp, polyBoolOp
void installReduceTypes(Scene& s);      // polyReduce

namespace modelling {

// The components of `kind` the node's inputComponents name, ascending.
// Names past the end of the mesh are left out and reported in *outside
// (a text for a warning), empty when all were in range.
std::vector<int> listed(Node& n, const char* kind, int count, std::string* outside);

// listed() with its warning given once on the node.
std::vector<int> listedOrWarn(Node& n, const char* kind, int count);

// New points or faces one node may add: as many as the largest primitive
// holds, so that a typing slip, a hostile file or a chain of edits cannot
// multiply past what memory holds.
constexpr double kMaxNewElements = 4e6;

// Whether `count` new `what` ("faces", "points") fit within `limit`, checked
// before any is made; if not, err says what asked for them (`cause`, such as
// "divisions 20 across 4 edges") and the node's failure names the node. A
// count that is not a number does not fit.
bool newElementsFit(double count, const char* what, const std::string& cause, std::string& err,
                    double limit = kMaxNewElements);

// UVs of new faces of r (from `first` on) taken from corners of r already
// mapped: per new face, per corner, face-vertices of r and their weights.
// One source with weight one lends its UV; otherwise the corner gets a new
// UV blended from theirs (corners on one vertex with equal values share
// it). In a set where a source has no UV the face stays unmapped.
void uvsFromCorners(Mesh& r, int first, const std::vector<std::vector<CornerBlend>>& src);
// The face-vertex of face f at vertex v of the face across edge e from f
// (the lowest other face), or -1.
int cornerAcross(const Mesh& r, int e, int f, int v);

// The modify() compute of a node whose function edits an EditMesh.
template <class Fn>
MStatus edit(Node& n, const Plug& p, Fn&& fn) {
    return histeval::modify(n, p, "inputPolymesh", "output", [&](const Mesh& m, Mesh& r, std::string& err) {
        topo::EditMesh em;
        if (!em.load(m, &err)) return false;
        if (!fn(em, err)) return false;
        return em.build(r, &err);
    });
}

}  // namespace modelling
}  // namespace host::scene
