/*
 * Writes a ship's engine details from the extracted scene. Each public entry walks every shape and
 * passes the ones whose names contain its word to a writer. Engine shapes become ETSH chunks of
 * faces turned by the parent joint's orientation. Burns become BURN chunks of five samples per
 * NURBS flame curve. Glows become GLOW forms holding an INFO chunk and a basic mesh built through
 * the mesh-list code. The shared EngineContext carries the running face count, bad-data texts,
 * joints and meshes across the walks.
 */
#include "engines.h"

#include "MeshList.h"
#include "SceneExtraction.h"
#include "attr_helpers.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIkJoint.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include <cctype>
#include <cstdio>

namespace vl2 {

// Lower-cases the name and returns the first digit from 1 to 9 for which "lod<digit>" occurs
// anywhere in it. Digits are tried in ascending order, so "Glow_LOD3_lod1" gives 1 and "lod12"
// gives 1. No match, "lod0" included, gives 0.
int lodFromName(const std::string& name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int digit = 1; digit <= 9; ++digit)
        if (lower.find("lod" + std::to_string(digit)) != std::string::npos) return digit;
    return 0;
}

namespace {

using ShapeWriter = void (*)(const SceneExtraction&, ChunkWriter&, EngineContext&, int, const std::string&);

// Matches by substring rather than prefix, so "LeftEngineShape2" counts. Shapes are visited in
// index order, and context.validation only changes the logged word.
void walk(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context, const char* word,
          ShapeWriter write) {
    for (int i = 0; i < scene.shapeCount(); ++i) {
        const std::string& name = scene.shape(i)->name;
        if (name.find(word) == std::string::npos) continue;
        logMessage(0, "%s %s \"%s\" %d\n", context.validation ? "validating" : "defining", word,
                   name.empty() ? "unnamed" : name.c_str(), i);
        write(scene, out, context, i, name);
    }
}

// True as soon as any group has at least one polygon. The shape and glow writers skip a shape
// without polygons and log nothing.
bool hasPolygons(const ShapeEntry& shape) {
    for (const ShapeGroup& g : shape.groups)
        if (SceneExtraction::polygonCount(g.positionIndices) > 0) return true;
    return false;
}

void writeEngineShape(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context, int index,
                      const std::string& name) {
    const ShapeEntry& shape = *scene.shape(index);
    if (!hasPolygons(shape)) return;
    // The identity stays unless a joint parent's orientation can be read, so a shape with no
    // parent, or with a non-joint parent, keeps its positions as they are.
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::string parentName = "unknown";
    const int parent = scene.parentIndex(index);
    if (parent != -1 && scene.shape(parent)) {
        const ShapeEntry& p = *scene.shape(parent);
        parentName = p.name;
        // A parent that is no joint has no orientation to turn by.
        if (!p.transform.isNull() && p.transform.hasFn(MFn::kJoint)) {
            MEulerRotation orientation;
            if (MFnIkJoint(p.transform).getOrientation(orientation)) {
                // Row i of this matrix is dotted with each position to give output coordinate i.
                const MMatrix m = orientation.asMatrix();
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) r[i][j] = m(i, j);
            }
        }
        logMessage(0, "  ParentMatrix\n     ");
        for (int i = 0; i < 3; ++i) logMessage(0, "%g %g %g \n", r[i][0], r[i][1], r[i][2]);
    }
    out.beginPlainChunk(fourCC("ETSH"));
    out.writeString(name);
    out.writeString(parentName);
    // Positions are flat x, y, z triples, so the vertex count is a third of their size.
    const std::size_t vertexCount = shape.positions.size() / 3;
    for (std::size_t g = 0; g < shape.groups.size(); ++g) {
        const std::vector<int>& list = shape.groups[g].positionIndices;
        int face = 0;
        // Each group lists its faces as runs of position indices, each ended by -1. For example,
        // {0,1,2,-1,2,3,4,0,-1} gives a triangle and then a quad. A final run with no -1 still
        // becomes a face.
        for (std::size_t at = 0; at < list.size(); ++face) {
            std::vector<int> corners;
            while (at < list.size() && list[at] != -1) corners.push_back(list[at++]);
            ++at;  // the -1
            // A face with too few corners is only logged; it is still counted and written.
            if (corners.size() < 3)
                logMessage(2,
                           "Problem generating engine trail shape, invalid number of vertices in face %d, group %d, "
                           "shape %s\n",
                           face, int(g), name.c_str());
            // A face with n corners adds n - 2 triangles: a triangle adds 1, a quad 2.
            context.faceCount += std::int32_t(corners.size()) - 2;
            // Each face is written as its corner count, then three turned floats per corner.
            out.writeInt32(std::int32_t(corners.size()));
            for (int v : corners) {
                // An index outside the table is written as the origin rather
                // than read past the positions.
                double p[3] = {0, 0, 0};
                if (v >= 0 && std::size_t(v) < vertexCount)
                    for (int k = 0; k < 3; ++k) p[k] = shape.positions[3 * std::size_t(v) + k];
                for (int i = 0; i < 3; ++i) out.writeFloat(float(r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2]));
            }
        }
    }
    out.endChunk();
}

// The parent joint of a burn or glow; empty with a message when there is none.
bool jointParent(const SceneExtraction& scene, int index, const char* kind, const std::string& name,
                 std::string& parentName) {
    const int parent = scene.parentIndex(index);
    const ShapeEntry* p = parent == -1 ? nullptr : scene.shape(parent);
    if (!p) {
        logMessage(0, "Error - %s '%s' has no parent.  Ignoring.\n", kind, name.c_str());
        return false;
    }
    // Only an exact joint type is accepted here, so a type derived from a joint is rejected. Both
    // failures are logged at level 0 and the shape is skipped.
    if (p->transform.isNull() || p->transform.apiType() != MFn::kJoint) {
        logMessage(0, "Error - %s '%s' parent isn't a joint.  Ignoring.\n", kind, name.c_str());
        return false;
    }
    parentName = p->name;
    return true;
}

bool isCurve(const MObject& node) { return node.apiType() == MFn::kNurbsCurve || node.hasFn(MFn::kNurbsCurve); }

void writeEngineBurn(const SceneExtraction& scene, ChunkWriter& out, EngineContext&, int index,
                     const std::string& name) {
    std::string parentName;
    if (!jointParent(scene, index, "EngineBurn", name, parentName)) return;
    const MObject burn = scene.shape(index)->transform;
    MFnDagNode burnFn;
    if (!burn.isNull()) burnFn.setObject(burn);
    if (burn.isNull() || burnFn.childCount() == 0) {
        logMessage(0, "EngineBurn '%s' has no children attached.  Ignoring.\n", name.c_str());
        return;
    }
    // This first pass only counts curves among the grandchildren, to decide whether the burn is
    // worth sampling; the second pass does the sampling.
    int flames = 0;
    for (unsigned c = 0; c < burnFn.childCount(); ++c) {
        MFnDagNode child(burnFn.child(c));
        logMessage(0, "childName '%s'\n", child.name().asChar());
        for (unsigned g = 0; g < child.childCount(); ++g) {
            const MObject grandChild = child.child(g);
            logMessage(0, "grandChildName '%s'\n", nodeName(grandChild).asChar());
            if (isCurve(grandChild)) ++flames;
        }
    }
    if (flames == 0) {
        logMessage(0, "EngineBurn '%s' has no NURBS curves attached.  Ignoring.\n", name.c_str());
        return;
    }
    logMessage(0, "Processing EngineBurn '%s' with %d flames.\n", name.c_str(), flames);

    // Every flame is sampled before the chunk is opened, so that the count
    // written always matches the samples that follow it.
    std::vector<float> samples;
    int sampled = 0;
    for (unsigned c = 0; c < burnFn.childCount(); ++c) {
        MFnDagNode child(burnFn.child(c));
        // Each child's own transformation matrix is applied to the object-space points of the
        // curves under it.
        const MMatrix hm = child.transformationMatrix();
        float m[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = float(hm(i, j));
        for (int i = 0; i < 4; ++i)
            logMessage(0, i == 0 ? "  matrix (%g %g %g %g)\n" : "         (%g %g %g %g)\n", double(m[i][0]),
                       double(m[i][1]), double(m[i][2]), double(m[i][3]));
        for (unsigned g = 0; g < child.childCount(); ++g) {
            const MObject node = child.child(g);
            if (!isCurve(node)) continue;
            MFnNurbsCurve curve(node);
            const std::string flame = nodeName(node).str();
            logMessage(0, "flame '%s'\n", flame.c_str());
            double start = 0, end = 0;
            // A flame needs at least one span and a readable knot domain to be sampled.
            bool ok = curve.numSpans() >= 1 && bool(curve.getKnotDomain(start, end));
            if (ok) logMessage(0, "  knot domain (%g to %g)\n", start, end);
            // Five parameters at 0%, 20%, 40%, 60% and 80% of the domain; a domain of 0 to 3 gives
            // 0, 0.6, 1.2, 1.8 and 2.4, so the domain's end is never sampled.
            const double step = (end - start) * 0.2;
            std::vector<float> points;
            for (int k = 0; ok && k < 5; ++k) {
                const double t = start + k * step;
                MPoint p;
                if (!curve.getPointAtParam(t, p, MSpace::kObject)) {
                    ok = false;
                    break;
                }
                logMessage(0, "  param(%g) pre-transformed point(%g %g %g)\n", t, p.x, p.y, p.z);
                float q[4];
                // The point is taken as (x, y, z, 1) and multiplied by the matrix's rows; only the
                // first three results are kept.
                for (int i = 0; i < 4; ++i)
                    q[i] = m[i][0] * float(p.x) + m[i][1] * float(p.y) + m[i][2] * float(p.z) + m[i][3];
                logMessage(0, "  param(%g) post-transformed point (%g %g %g)\n", t, double(q[0]), double(q[1]),
                           double(q[2]));
                points.insert(points.end(), q, q + 3);
            }
            // A flame whose sampling fails at any step keeps none of its points, so each counted
            // flame adds exactly fifteen floats.
            if (!ok) {
                logMessage(2, "EngineBurn '%s': flame '%s' has no span to sample.  Ignoring it.\n", name.c_str(),
                           flame.c_str());
                continue;
            }
            samples.insert(samples.end(), points.begin(), points.end());
            ++sampled;
        }
    }
    // Every counted curve may still have failed sampling, so the count is checked again before the
    // chunk is opened.
    if (sampled == 0) {
        logMessage(0, "EngineBurn '%s' has no NURBS curves attached.  Ignoring.\n", name.c_str());
        return;
    }
    out.beginPlainChunk(fourCC("BURN"));
    out.writeString(name);
    out.writeString(parentName);
    // Five matches the samples taken per flame. The flame count follows it, then three floats per
    // sample.
    out.writeInt32(5);
    out.writeInt32(sampled);
    for (float v : samples) out.writeFloat(v);
    out.endChunk();
}

void writeEngineGlow(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context, int index,
                     const std::string& name) {
    std::string parentName;
    if (!jointParent(scene, index, "EngineGlow", name, parentName)) return;
    if (!hasPolygons(*scene.shape(index))) return;
    MeshListContext meshContext;
    OutputMesh mesh;
    mesh.name = name;
    mesh.parentName = parentName;
    mesh.vertexFormat = 11;
    mesh.shapes = {index};
    // One level is built from this shape alone with the context's joints. Its bad-data texts are
    // copied into the shared context whether the build succeeds or not.
    mesh.levels.push_back(buildRawMesh(scene, {index}, context.joints, meshContext));
    for (const std::string& text : meshContext.badData) context.badData.push_back(text);
    RenderMesh render;
    // A null level means the raw mesh could not be built.
    if (!mesh.levels[0]) {
        char text[64];
        std::snprintf(text, sizeof text, "couldn't make RawMesh.  shape %d\n", index);
        context.badData.push_back(text);
        // The bad-data chunk precedes the details in the file: the error
        // channel carries the same text into the file's message section.
        logMessage(2, "%s", text);
        return;
    }
    // A name without "lod" and a digit from 1 to 9 gives level 0.
    const int lod = lodFromName(name);
    logMessage(0, "Wrting EngineGlow '%s' LOD %d.\n", name.c_str(), lod);
    // Built before anything is written: a glow whose mesh fails leaves no
    // GLOW form without its mesh behind.
    logMessage(0, "generating basic mesh %s ...\n", name.c_str());
    if (!buildBasicMesh(mesh, context.meshes, render)) {
        logMessage(2, "Error computing basic mesh %s\n", name.c_str());
        return;
    }
    // The form holds an INFO chunk (name, parent, level) followed by the basic mesh; the last
    // endChunk closes the form itself.
    out.beginForm(fourCC("GLOW"));
    out.beginNrml(fourCC("INFO"), 1000);
    out.writeString(name);
    out.writeString(parentName);
    out.writeInt32(lod);
    out.endChunk();
    writeBmsh(out, render, 0);
    out.endChunk();
}

}  // namespace

// Each entry walks all shapes on its own, so the order in which the three entries are called
// decides the order of their chunks in the file.
void writeEngineShapes(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context) {
    walk(scene, out, context, "EngineShape", writeEngineShape);
}

void writeEngineGlows(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context) {
    walk(scene, out, context, "EngineGlow", writeEngineGlow);
}

void writeEngineBurns(const SceneExtraction& scene, ChunkWriter& out, EngineContext& context) {
    walk(scene, out, context, "EngineBurn", writeEngineBurn);
}

}  // namespace vl2
