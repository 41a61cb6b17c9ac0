#pragma once
// Modelling nodes that edit the topology of a mesh, one source per family,
// each a pure function of its input mesh and attributes built on the
// editable mesh of topology.h. Their install functions are called from
// installHistoryTypes.
#include "scene/poly/history_common.h"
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

// Faces from firstNew on (filling a hole or bridging borders) share the
// UVs round them: at each corner, in every set, the UV of the older face
// across the edge leaving the corner, else across the edge coming in. A
// face with a corner that finds none stays without UVs in that set.
void shareNeighbourUVs(Mesh& r, int firstNew);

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
