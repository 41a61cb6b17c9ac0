// Dust-cloud and nebula meshes: every vertex of the mesh places one cloud.
#include "DerivedObjects.h"

#include <FiniteValues.h>
#include <LevelAttrs.h>
#include <Placement.h>
#include <PlacedObjects.h>
#include <attr_helpers.h>

#include <maya/MColor.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MPointArray.h>

#include <cstdio>
#include <cstdlib>

namespace vl2 {

const CloudMeshKind kDustCloudMesh = {14, "vl2get_dustcloudset_dir()", "vl2get_dustcloud_dir()", "addDustCloud",
                                      " ", "DustCloud"};
const CloudMeshKind kNonDetDustCloudMesh = {20, "vl2get_nondetdustcloudset_dir()", "vl2get_nondetdustcloud_dir()",
                                            "addCloud", " ", "NonDetDustCloud"};
const CloudMeshKind kNebulaMesh = {17, "vl2get_nebulaset_dir()", "vl2get_nebula_dir()", "addNebula", "\t",
                                   "DustCloud"};

// Values from 0 to 32767.
int cloudRandom() { return std::rand() % 32768; }

// Clears clouds, then makes one cloud per mesh vertex. An empty names list fails only after the
// mesh and both iterators have been set up.
MStatus buildClouds(const MDagPath& meshPath, const std::vector<MString>& names, std::vector<LevelCloud>& clouds) {
    clouds.clear();
    MStatus st;
    MFnMesh mesh(meshPath, &st);
    if (st.error()) {
        std::fprintf(stderr, "Failure in MFnMesh initialization.\n");
        return MStatus::kFailure;
    }
    MItMeshPolygon polygons(meshPath, MObject::kNullObj, &st);
    if (st.error()) {
        std::fprintf(stderr, "Failure in MItMeshPolygon initialization.\n");
        return MStatus::kFailure;
    }
    MItMeshVertex vertices(meshPath, MObject::kNullObj, &st);
    if (st.error()) {
        std::fprintf(stderr, "Failure in MItMeshVertex initialization.\n");
        return MStatus::kFailure;
    }
    if (names.empty()) return MStatus::kFailure;
    MPointArray world;
    // World-space points, indexed by vertex number, for measuring distances to neighbours.
    mesh.getPoints(world, MSpace::kWorld);

    for (; !vertices.isDone(); vertices.next()) {
        LevelCloud cloud;
        const MPoint p = vertices.position(MSpace::kWorld);
        cloud.position[0] = p.x;
        cloud.position[1] = p.y;
        cloud.position[2] = p.z;
        cloud.position[3] = p.w;
        // A vertex without colour keeps the colour the cloud was constructed with.
        if (vertices.hasColor()) {
            MColor c;
            vertices.getColor(c);
            cloud.colour[0] = c.r;
            cloud.colour[1] = c.g;
            cloud.colour[2] = c.b;
            cloud.colour[3] = c.a;
        }
        MIntArray joined;
        vertices.getConnectedVertices(joined);
        // Size is the longest edge to a connected vertex, 0 for a vertex with none. Out-of-range
        // neighbour indices are skipped.
        double size = 0;
        for (unsigned j = 0; j < joined.length(); ++j) {
            if (joined[j] < 0 || static_cast<unsigned>(joined[j]) >= world.length()) continue;
            const double d = p.distanceTo(world[static_cast<unsigned>(joined[j])]);
            if (d > size) size = d;
        }
        cloud.size = static_cast<float>(size);
        // The angle's number is drawn before the model's.
        cloud.angle = static_cast<float>(cloudRandom()) * 0.010986663f;
        // The model is picked modulo the number of names.
        cloud.model = names[static_cast<size_t>(cloudRandom()) % names.size()];
        // What the game cannot read becomes 0, named by the vertex.
        const MString node = warningName(meshPath);
        const std::string vtx = "vtx[" + std::to_string(vertices.index()) + "]";
        // Only x, y and z are checked; w is written as it came.
        for (int i = 0; i < 3; ++i) cloud.position[i] = finiteOrZero(cloud.position[i], node, vtx.c_str());
        for (float& c : cloud.colour) c = finiteOrZero(c, node, (vtx + ".color").c_str());
        cloud.size = finiteOrZero(cloud.size, node, (vtx + " edge length").c_str());
        clouds.push_back(cloud);
    }
    return MStatus::kSuccess;
}

// Fails when there is no shape, no node name or no objectName. An empty model list prints an error
// but returns success without building clouds.
MStatus CloudMeshObject::read(MObject node) {
    MObject shape = findShape(node);
    if (shape.isNull()) return MStatus::kFailure;
    nodeName = vl2::nodeName(node);
    if (nodeName.length() == 0) return MStatus::kFailure;
    if (readName(node, "objectName", objectName).error()) return MStatus::kFailure;
    const MDagPath t = placingTransform(shape, true);
    // Without a valid placing transform, the node's name stands in for the mesh name.
    meshName = t.isValid() ? t.partialPathName() : nodeName;
    const std::vector<MString> names = resolveModelList(kind_.listDirProc, kind_.modelDirProc, objectName);
    if (names.empty()) {
        std::printf("*** Error exporting %s mesh, no valid filenames were found for '%s' ***\n", kind_.messageName,
                    objectName.asChar());
        return MStatus::kSuccess;
    }
    return buildClouds(t, names, clouds);
}

// Writes one call line per cloud, with position rounded to whole units, colour to five decimals,
// and angle and size to three.
void CloudMeshObject::write(ScriptFile& file) {
    const std::string node = luaText(nodeName);
    for (const LevelCloud& c : clouds) {
        file.printf("\t%s(", kind_.call);
        file.printf("%s\"%s\",", kind_.nameSpace, node.c_str());
        file.printf("%s\"%s\",", kind_.nameSpace, luaText(c.model).c_str());
        file.printf("\t{%.0f, %.0f, %.0f}", c.position[0], c.position[1], c.position[2]);
        file.printf(",\t{%.5f, %.5f, %.5f, %.5f}", c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        file.printf(", %.3f", c.angle);
        file.printf(", %.3f", c.size);
        file.printf(")\n");
    }
}

// Adds one for the object itself. For 17 the clouds add n - 1 more, so a 5-cloud nebula counts 1 +
// 4 = 5 under 17; for 14 and 20 the n clouds count under 10.
void CloudMeshObject::addToCounts(LevelCounts& counts, int kind) const {
    counts.add(kind, 1);
    const int n = static_cast<int>(clouds.size());
    if (kind == 14 || kind == 20) counts.add(10, n);
    if (kind == 17) counts.add(17, n - 1);
}

}  // namespace vl2
