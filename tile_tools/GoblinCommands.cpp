/*
 * Implements two commands over mesh nodes. goblin_name writes a "goblinName" text and clears
 * "lockUVs" on every mesh below the selected nodes. goblin_uv finds goblin meshes (those with a
 * non-empty goblinName) and ground meshes, then copies ground UVs onto each unlocked goblin. Both
 * commands read their arguments and the active selection first, gather meshes through
 * collectMeshes, and print what they found to standard output before changing anything. Projection
 * picks one ground face per goblin, the one nearest the goblin's bounding-box centre, and samples
 * every goblin vertex against that face.
 */
#include "GoblinCommands.h"

#include <attr_helpers.h>

#include <maya/MArgList.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <iostream>
#include <limits>
#include <string>

namespace vl2tile {

namespace {

// The name starts empty, so if the attribute read leaves it unset the mesh counts as no goblin.
MString goblinNameOf(const MObject& node) {
    MString name;
    vl2::getAttrString(node, "goblinName", name, true);
    return name;
}

// kAll takes every mesh; otherwise the mesh's goblin status must match the kind, so kGoblins keeps
// goblins and kNonGoblins keeps the rest.
bool wanted(const MObject& mesh, MeshKind kind) {
    return kind == MeshKind::kAll || isGoblin(mesh) == (kind == MeshKind::kGoblins);
}

// One line per mesh: its node type, its name and its goblin name, which is blank for non-goblins.
void listMeshes(const std::vector<MDagPath>& meshes) {
    for (const MDagPath& p : meshes) {
        const MObject node = p.node();
        std::cout << "   " << node.apiTypeStr() << "   \t" << vl2::nodeName(node).asChar() << "   \t"
                  << goblinNameOf(node).asChar() << std::endl;
    }
}

// Selection order is kept, and goblin_uv in -s mode relies on it by taking the last node as
// ground; items with no dependency node are dropped.
std::vector<MObject> selectedNodes() {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    std::vector<MObject> nodes;
    for (unsigned i = 0; i < selection.length(); ++i) {
        MObject node;
        if (selection.getDependNode(i, node)) nodes.push_back(node);
    }
    return nodes;
}

// Every argument as text, in order; both doIt methods index into this by position.
std::vector<MString> argumentsOf(const MArgList& args) {
    std::vector<MString> out;
    for (unsigned i = 0; i < args.length(); ++i) out.push_back(args.asString(i));
    return out;
}

// Gives each vertex of the goblin the UV of the ground face beneath it.
void projectGoblin(const MDagPath& goblin, const std::vector<MDagPath>& ground) {
    MFnMesh goblinFn(goblin);
    MPointArray points;
    goblinFn.getPoints(points, MSpace::kWorld);
    // A goblin with no points has no centre to search from, so nothing is changed.
    if (points.length() == 0) return;
    // World-space bounding box; for points spanning (0,0,0) to (2,4,2) the centre below is
    // (1,2,1).
    MPoint lo = points[0], hi = points[0];
    for (unsigned i = 1; i < points.length(); ++i) {
        lo = MPoint(std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z));
        hi = MPoint(std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z));
    }
    const MPoint centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);

    int bestMesh = -1, bestFace = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < ground.size(); ++g) {
        MPoint closest;
        int face = -1;
        // A ground mesh whose closest-point query fails is skipped rather than ending the search,
        // and the face index is taken from the winning query.
        if (!MFnMesh(ground[g]).getClosestPoint(centre, closest, MSpace::kWorld, &face)) continue;
        const double d = closest.distanceTo(centre);
        if (d < bestDistance) {  // the first of equals wins
            bestDistance = d;
            bestMesh = int(g);
            bestFace = face;
        }
    }
    // Reached when the ground list is empty or every query failed.
    if (bestMesh < 0) {
        std::cout << goblin.fullPathName().asChar() << ": no ground with faces to project from" << std::endl;
        return;
    }
    // All vertices are sampled against this single face, not against whichever ground face lies
    // nearest each vertex.
    MItMeshPolygon faceIt(ground[std::size_t(bestMesh)]);
    int previous = 0;
    faceIt.setIndex(bestFace, previous);
    int triangles = 0;
    faceIt.numTriangles(triangles);
    std::cout << goblin.fullPathName().asChar() << "   " << bestMesh << "   " << bestFace << "   " << triangles
              << std::endl;

    const int vertexCount = goblinFn.numVertices();
    for (int v = 0; v < vertexCount; ++v) {
        MPoint p;
        // A vertex whose point or UV cannot be read is reported, its UV at index v is not set
        // here, and the loop goes on to the next vertex.
        MStatus status = goblinFn.getPoint(v, p, MSpace::kWorld);
        if (!status) {
            std::cout << "getPoint error: " << status.errorString().asChar() << std::endl;
            continue;
        }
        float2 uv = {0, 0};
        status = faceIt.getUVAtPoint(p, uv, MSpace::kWorld);
        if (!status) {
            std::cout << "getUVAtPoint error: " << status.errorString().asChar() << std::endl;
            continue;
        }
        // UV index v is paired with vertex v, which the corner assignment below depends on.
        goblinFn.setUV(v, uv[0], uv[1]);
    }
    // One UV per vertex: every corner takes the UV numbered like its vertex.
    for (MItMeshPolygon it(goblin); !it.isDone(); it.next()) {
        const int polygon = it.index();
        const int corners = int(it.polygonVertexCount());
        for (int k = 0; k < corners; ++k) goblinFn.assignUV(polygon, k, it.vertexIndex(k));
    }
    goblinFn.updateSurface();
}

}  // namespace

bool isGoblin(const MObject& mesh) { return goblinNameOf(mesh).length() > 0; }

// Appends without clearing out, so calls for several roots build one list, and a mesh under two
// given roots appears twice; a root that is not a DAG node adds nothing.
void collectMeshes(const MObject& root, MeshKind kind, std::vector<MDagPath>& out) {
    MStatus status;
    MFnDagNode dag(root, &status);
    if (!status) {
        std::cout << "Error: Dag node doesn't have a DagNode function!" << std::endl;
        return;
    }
    MDagPath path;
    dag.getPath(path);
    MItDag it;
    // Rooting the walk at the node's own path limits it to that node and what lies below it, and
    // the kMesh filter yields meshes only.
    it.reset(path, MItDag::kDepthFirst, MFn::kMesh);
    for (; !it.isDone(); it.next()) {
        MDagPath mesh;
        it.getPath(mesh);
        if (!wanted(mesh.node(), kind)) continue;
        std::cout << "    Adding " << vl2::nodeName(mesh.node()).asChar() << std::endl;
        out.push_back(mesh);
    }
}

void* GoblinNameCommand::creator() { return new GoblinNameCommand; }

MStatus GoblinNameCommand::doIt(const MArgList& args) {
    const std::vector<MString> arguments = argumentsOf(args);
    const std::vector<MObject> selection = selectedNodes();
    std::cout << "---------- begin goblin_name (v1.0) ----------" << std::endl;
    std::vector<MDagPath> meshes;
    for (const MObject& node : selection) collectMeshes(node, MeshKind::kAll, meshes);
    // With no argument the name is empty, which turns every collected mesh into a non-goblin;
    // arguments after the first are ignored.
    const MString name = arguments.empty() ? MString() : arguments[0];
    std::cout << "Found " << meshes.size() << " meshes:" << std::endl;
    listMeshes(meshes);
    for (const MDagPath& mesh : meshes) {
        // Clearing lockUVs means goblin_uv will project onto these meshes even if they were locked
        // before.
        vl2::setAttrInt(mesh.node(), "lockUVs", 0, true, true);
        vl2::setAttrString(mesh.node(), "goblinName", name, true);
    }
    return MStatus::kSuccess;
}

void* GoblinUvCommand::creator() { return new GoblinUvCommand; }

MStatus GoblinUvCommand::doIt(const MArgList& args) {
    const std::vector<MString> arguments = argumentsOf(args);
    const std::vector<MObject> selection = selectedNodes();
    std::cout << "---------- begin goblin_uv (v1.1) ----------" << std::endl;
    // -s counts only when something is selected; with nothing selected and -s as the sole
    // argument, "-s" is taken as a root name below.
    const bool selectionMode = !arguments.empty() && arguments[0] == "-s" && !selection.empty();

    std::vector<MObject> roots;
    // Every selected node but the last is a root; a single selected node leaves no roots and so no
    // goblins.
    if (selectionMode) {
        roots.assign(selection.begin(), selection.end() - 1);
    } else if (!selection.empty() && arguments.size() != 2) {
        roots = selection;
    } else {
        const MString rootName = arguments.size() == 1 || arguments.size() == 2 ? arguments[0] : MString("Root");
        const MObject root = vl2::objectByName(rootName);
        if (!root.isNull()) roots.push_back(root);
    }
    std::cout << "Searching for goblins..." << std::endl;
    std::vector<MDagPath> goblins;
    for (const MObject& root : roots) collectMeshes(root, MeshKind::kGoblins, goblins);

    std::vector<MDagPath> ground;
    // The ground source follows the root choice: -s takes the last selected node, two arguments
    // take the non-goblin meshes under the second name, and any other call takes every non-goblin
    // mesh in the scene.
    if (selectionMode) {
        MDagPath last;
        MFnDagNode fn(selection.back());
        if (fn.getPath(last)) ground.push_back(last);
    } else if (arguments.size() == 2) {
        std::cout << "Searching for UVed geometry..." << std::endl;
        const MObject root = vl2::objectByName(arguments[1]);
        if (!root.isNull()) collectMeshes(root, MeshKind::kNonGoblins, ground);
    } else {
        for (MItDag it(MItDag::kDepthFirst, MFn::kMesh); !it.isDone(); it.next()) {
            MDagPath mesh;
            it.getPath(mesh);
            // Collision meshes are never ground.
            if (isGoblin(mesh.node()) || std::string(vl2::nodeName(mesh.node()).asChar()).find("collision") !=
                                             std::string::npos)
                continue;
            ground.push_back(mesh);
        }
    }
    std::cout << "Found goblins (" << goblins.size() << " meshes):" << std::endl;
    listMeshes(goblins);
    std::cout << "Found UVed geometry (" << ground.size() << " meshes):" << std::endl;
    listMeshes(ground);

    // locked starts at 0, so a goblin is projected unless lockUVs is read as non-zero.
    for (const MDagPath& goblin : goblins) {
        int locked = 0;
        vl2::getAttrInt(goblin.node(), "lockUVs", locked, true);
        if (locked) {
            std::cout << "Goblin " << goblin.fullPathName().asChar() << " locked; skipped." << std::endl;
            continue;
        }
        projectGoblin(goblin, ground);
    }
    return MStatus::kSuccess;
}

}  // namespace vl2tile
