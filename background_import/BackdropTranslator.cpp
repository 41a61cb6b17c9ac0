/*
 * Implements the BTG import. The reader loads the whole file into memory and parses and checks it
 * with parseBackground before any node exists. It then builds the mesh data and creates one mesh,
 * naming the transform after the file. The shape joins initialShadingGroup, then per-vertex
 * colours and a rotation about y are set. If a step fails after the mesh exists, discard deletes
 * its transform so no partial node remains. brightnessMultiplier turns the option string into the
 * multiplier used for vertex brightness.
 */
#include "BackdropTranslator.h"

#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFileObject.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSet.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vl2::backdrop {
namespace {

bool readWholeFile(const char* path, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Reads in 64 KiB blocks until fread returns 0. ferror then tells a read error apart from a
    // normal end of file.
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Removes what an import made when a later step fails, so no half-built mesh stays.
void discard(const MObject& transform) {
    MFnDagNode fn(transform);
    // Deletes by full DAG path, which removes the transform with its shape; the two false
    // arguments keep the command from echoing and from the undo queue.
    MGlobal::executeCommand("delete \"" + fn.fullPathName() + "\"", false, false);
}

MString nodeNameFor(const MString& fileName) {
    std::string name = fileName.asChar();
    // Any character other than a letter, digit or underscore becomes "_". For example, "sky.btg"
    // becomes "sky_btg".
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
    // A name must not start with a digit or be empty, so "3d.btg" becomes "_3d_btg" and "" becomes
    // "_".
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
    return MString(name.c_str());
}

}  // namespace

void* BackdropTranslator::creator() { return new BackdropTranslator; }

MPxFileTranslator::MFileKind BackdropTranslator::identifyFile(const MFileObject& file, const char*, short) const {
    const MString name = file.name();
    // rindex gives -1 when the name has no dot, and such a name is never claimed.
    const int dot = name.rindex('.');
    if (dot < 0) return kNotMyFileType;
    // substring's end is inclusive, so this takes the dot and everything after it. It returns
    // kCouldBeMyFileType because the bytes in the buffer are never looked at.
    return name.substring(dot, static_cast<int>(name.length()) - 1).toLowerCase() == ".btg" ? kCouldBeMyFileType
                                                                                            : kNotMyFileType;
}

// Options are "key=value" pairs separated by ';'. Pairs without '=' and other keys are ignored, a
// later brightnessMultiplier overrides an earlier one, and the default is 1.0.
float brightnessMultiplier(const MString& options) {
    float multiplier = 1.0f;
    MStringArray pairs;
    options.split(';', pairs);
    for (const MString& pair : pairs) {
        MStringArray kv;
        pair.split('=', kv);
        if (kv.length() >= 2 && kv[0] == "brightnessMultiplier") multiplier = kv[1].asFloat();
    }
    return multiplier;
}

MStatus BackdropTranslator::reader(const MFileObject& file, const MString& optionsString, FileAccessMode mode) {
    // Open and reference modes are refused before the file is read, so no node is made in those
    // modes.
    if (mode != kImportAccessMode) {
        MGlobal::displayError("BTG data must be imported\n.");
        return MStatus::kFailure;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(file.fullName().asChar(), bytes)) {
        MGlobal::displayError("Unable to read BTG data\n.");
        return MStatus::kFailure;
    }
    BackgroundFile parsed;
    std::string problem;
    if (!parseBackground(bytes.data(), bytes.size(), parsed, &problem)) {
        MGlobal::displayError("BTG data in " + file.name() + " is damaged: " + MString(problem.c_str()));
        return MStatus::kFailure;
    }
    const BackdropMesh mesh = buildBackdropMesh(parsed, brightnessMultiplier(optionsString));
    const int vertexCount = static_cast<int>(mesh.points.size());
    // buildBackdropMesh emits three connects per triangle, so a count of 3 for each polygon
    // matches mesh.connects.
    const int polygonCount = static_cast<int>(parsed.triangles.size());

    MPointArray points;
    for (const auto& p : mesh.points) points.append(MPoint(p[0], p[1], p[2]));
    MIntArray counts, connects;
    for (int i = 0; i < polygonCount; ++i) counts.append(3);
    for (int c : mesh.connects) connects.append(c);

    MStatus st;
    MFnMesh fnMesh;
    // A null parent makes create build a new transform for the shape and return that transform.
    MObject transform = fnMesh.create(vertexCount, polygonCount, points, counts, connects, MObject::kNullObj, &st);
    if (st.error()) {
        MGlobal::displayError("BTG import: the mesh of " + file.name() + " could not be created.");
        return st;
    }
    // A file name holds characters a node name cannot ("sky.btg"); when the
    // host refuses it, the same name with those characters as "_" is used.
    MFnDagNode fnTransform(transform);
    // The exact file name is tried first. The status of the fallback call is not checked.
    fnTransform.setName(file.name(), false, &st);
    if (st.error()) fnTransform.setName(nodeNameFor(file.name()));

    MSelectionList sets;
    MObject shadingGroup;
    st = MGlobal::getSelectionListByName("initialShadingGroup", sets);
    // Only the first match for the set name is used.
    if (!st.error()) st = sets.getDependNode(0, shadingGroup);
    // The shape, not the transform, becomes a member of the set.
    if (!st.error()) st = MFnSet(shadingGroup).addMember(fnMesh.object());
    if (st.error()) {
        MGlobal::displayError("BTG import: the mesh could not join initialShadingGroup.");
        discard(transform);
        return st;
    }

    MColorArray colours;
    MIntArray ids;
    for (int i = 0; i < vertexCount; ++i) {
        const auto& c = mesh.colours[static_cast<std::size_t>(i)];
        colours.append(MColor(c[0], c[1], c[2], c[3]));
        ids.append(i);
    }
    // With no vertices the call is skipped, and st keeps the success from joining the shading
    // group.
    if (vertexCount > 0) st = fnMesh.setVertexColors(colours, ids);
    // The rotation is about y only, in XYZ order; it is 0 for files without one.
    if (!st.error()) st = MFnTransform(transform).setRotation(MEulerRotation(0, mesh.rotationRadians, 0, MEulerRotation::kXYZ));
    if (st.error()) {
        MGlobal::displayError("BTG import: the colours or rotation of " + file.name() + " could not be set.");
        discard(transform);
        return st;
    }
    return MStatus::kSuccess;
}

}  // namespace vl2::backdrop
