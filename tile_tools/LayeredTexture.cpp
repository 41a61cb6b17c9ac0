/*
 * Gives a shape a material whose colour shows a given image file. assignLayeredTexture first looks
 * for a Lambert already showing that exact path and reuses its shading group; otherwise it creates
 * a PSDTextureNode, a Lambert and a shading group, wires texture to colour and material to group,
 * and sets the file name. Either way it then forces the shape that followSingleChild reaches into
 * the group. assignMaterialOf instead copies another mesh's first shading group. All scene edits
 * go through MEL commands issued by run.
 */
#include "LayeredTexture.h"

#include <attr_helpers.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnLambertShader.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MStringArray.h>

#include <cstdio>

namespace vl2tile {

namespace {

// Runs MEL without echo and without undo; the status is dropped, so a failed command shows only as
// an empty result array.
MStringArray run(const MString& command) {
    MStringArray result;
    MGlobal::executeCommand(command, result, false, false);
    return result;
}

// A Lambert whose colour comes from a texture showing exactly `path`.
MString materialShowing(const MString& path) {
    // Only the first node feeding each Lambert's colour is checked, and the paths must be equal as
    // strings, so the same file spelled differently gets a second material. The first match wins.
    for (MItDependencyNodes it(MFn::kLambert); !it.isDone(); it.next()) {
        const MString m = vl2::nodeName(it.item());
        const MStringArray inputs = run("listConnections " + vl2::quotedWord(m + ".color"));
        if (inputs.length() == 0) continue;
        MString file;
        // A colour source without a fileTextureName attribute fails the getAttr and is skipped.
        if (!MGlobal::executeCommand("getAttr " + vl2::quotedWord(inputs[0] + ".fileTextureName"), file, false, false))
            continue;
        if (file == path) return m;
    }
    return MString();
}

MString newShadingGroup(const MString& material) {
    const MStringArray made =
        run("sets -renderable true -noSurfaceShader true -empty -name " + vl2::quotedWord(material + "SG"));
    return made.length() ? made[0] : MString();
}

}  // namespace

void assignMaterialOf(const MObject& from, const MObject& node) {
    MString group = "initialShadingGroup";
    MObjectArray groups;
    MIntArray faces;
    // Only instance 0's first shading group counts; further per-face groups on `from` are ignored.
    if (from.hasFn(MFn::kMesh) && MFnMesh(from).getConnectedShaders(0, groups, faces) && groups.length() > 0)
        group = vl2::nodeName(groups[0]);
    run("sets -edit -forceElement " + vl2::quotedWord(group) + " " +
        vl2::quotedWord(vl2::dagPathName(vl2::followSingleChild(node))));
}

void assignLayeredTexture(const MString& path, const MObject& node) {
    // Printed on every call, including when an existing material is reused.
    std::printf("Creating texture node...\n");
    std::fflush(stdout);
    MString material = materialShowing(path);
    MString group;
    if (material.length() == 0) {
        const MStringArray made =
            run("hyperShade -createNode \"PSDTextureNode\" \"hyperShadePanel1HyperShadeEd\";");
        // Without the library's texture node there is nothing to show the file.
        if (made.length() == 0) return;
        const MString texture = made[0];
        MFnLambertShader lambert;
        MObject m = lambert.create();
        if (m.isNull()) return;
        material = vl2::nodeName(m);
        group = newShadingGroup(material);
        // If the group could not be made its name is empty, these connects fail and the group
        // check below ends the call before any assignment.
        run("connectAttr -f " + vl2::quotedWord(material + ".outColor") + " " + vl2::quotedWord(group + ".surfaceShader"));
        run("connectAttr " + vl2::quotedWord(texture + ".outColor") + " " + vl2::quotedWord(material + ".color"));
        run("setAttr " + vl2::quotedWord(texture + ".resolution") + " 256");
        // The path is quoted and escaped: a quote or backslash in it stays text.
        run("setAttr -type \"string\" " + vl2::quotedWord(texture + ".fileTextureName") + " \"" + vl2::melQuoted(path) +
            "\"");
    } else {
        // The first node connected from the material's outColor is taken as its group; only when
        // there is none is a new group made.
        const MStringArray groups = run("listConnections " + vl2::quotedWord(material + ".outColor"));
        group = groups.length() ? groups[0] : newShadingGroup(material);
    }
    if (group.length() == 0) return;
    // The full path: short names of shapes under different tiles may repeat.
    run("sets -edit -forceElement " + vl2::quotedWord(group) + " " +
        vl2::quotedWord(vl2::dagPathName(vl2::followSingleChild(node))));
}

}  // namespace vl2tile
