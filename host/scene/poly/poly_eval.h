#pragma once
// Helpers shared by the sources that evaluate mesh history: mesh values,
// once-only warnings, and rebuilding a mesh from pieces of another.
#include "scene/core/scene.h"
#include "scene/mesh/mesh_data.h"

#include <string>
#include <vector>

namespace host::scene::polyeval {

// A warning about node n, given once per text (evaluations repeat).
void warnOnce(const Node& n, const std::string& msg);

Value meshValue(Mesh&& m);
MeshDataPtr meshOf(const Value& v);

// A face of a mesh being rebuilt: its loops (outline first, then holes),
// each corner naming the old edge reference that leaves it and the old
// face-vertex whose data (UVs, colours, locked normal) it keeps.
struct CornerRef {
    int edgeRef = 0;
    int faceVertex = 0;
};
using FaceLoops = std::vector<std::vector<CornerRef>>;

FaceLoops loopsOf(const Mesh& m, int f);
// The mesh made of `faces` (pieces of m). Vertices, edges and UVs that no
// face uses go; everything else keeps its order.
bool rebuildFaces(const Mesh& m, const std::vector<FaceLoops>& faces, Mesh& out, std::string* err);
// The mesh with only the faces marked in keep.
bool keepFaces(const Mesh& m, const std::vector<char>& keep, Mesh& out, std::string* err);

}  // namespace host::scene::polyeval

namespace host::scene {

// deleteComponent's evaluation (delete_component.cpp).
MStatus computeDeleteComponent(Node& n, const Plug& p);

// Node types of the modelling history beyond the creation nodes: the poly
// modifiers, UV and colour nodes, transformGeometry, and the deformers with
// their handles and lattices. Called from installPolyTypes.
void installHistoryTypes(Scene& s);
void installUVTypes(Scene& s);  // called by installHistoryTypes
// Modelling node families (host/scene/poly/modelling/), each called by
// installHistoryTypes.
void installCloseBorderTypes(Scene& s);
void installBridgeTypes(Scene& s);
void installProjectionTypes(Scene& s);
void installSmoothTypes(Scene& s);
void installDeformerTypes(Scene& s);
void installSkinClusterTypes(Scene& s);  // called by installDeformerTypes
// The vertices of a deformer's input idx in its set (the groupParts that
// carries the input's groupId), all of them when it has none.
std::vector<char> deformerMembers(Node& n, unsigned idx, int count);
// Hands a deformer's input on unchanged, warning once (with `why`).
MStatus deformerRestPassThrough(Node& n, const Plug& p, const std::string& why);
// Gives the named deformer types (when they have no compute of their own)
// the rest-shape hand-on that warns once, naming the mesh.
void installRestPassThrough(Scene& s, const std::vector<const char*>& names);

// Why a mesh shape shows no evaluated geometry: empty when its geometry is
// evaluated (or it has no history), else a text naming the history node and
// its type that could not be evaluated.
std::string unevaluatedHistory(Node& shape);

}  // namespace host::scene
