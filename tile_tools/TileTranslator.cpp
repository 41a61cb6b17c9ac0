/*
 * File translator that reads and writes tiles as .psd images. reader loads the chosen image,
 * decodes and checks the whole GoblinGeometry block as layout B before touching the scene, gives
 * the tile the image as its material, records the path in psdFileName and rebuilds each goblin as
 * a mesh under the tile through the inverse tile matrix. writer starts from importedPath_, the
 * file the last successful reader call loaded, or else from a blank 256 x 256 image; it gathers
 * goblins much as the export command does, but keeps z unflipped and stores names and texture
 * paths, holds the block under the size limit, encodes layout B and saves to tileOutputPath.
 * Importing first is what lets an export reuse the existing image.
 */
#include "TileTranslator.h"

#include "GoblinLayout.h"
#include "LayeredTexture.h"
#include "TileGeometry.h"

#include <attr_helpers.h>
#include <layered_image/LayeredImage.h>

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>
#include <platform/platform.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace vl2tile {

namespace {

const char kVersion[] = "1.00";
const char kLayerName[] = "GoblinGeometry";
// Layout B blocks stay below this size (a 256 x 256 layer's four channels).
constexpr std::size_t kBlockLimit = 262144;

// Both strings are always passed; printf ignores those the format does not use.
void say(const char* format, const char* a = "", const char* b = "") {
    std::printf(format, a, b);
    std::fflush(stdout);
}

// The one selected node, or false when the selection holds another count.
bool oneSelected(MDagPath& path, MObject& node) {
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    // Exactly one item, neither none nor several.
    if (selection.length() != 1) return false;
    selection.getDependNode(0, node);
    selection.getDagPath(0, path);
    return true;
}

// Builds one goblin under the tile from a checked block.
MStatus buildGoblin(const GoblinBlock& block, const GoblinRecord& g, const MMatrix& toTile, const MObject& tile,
                    const MObject& tileShape) {
    // Maps block-wide vertex numbers to this mesh's own, in first-use order: polygons {10, 11, 12}
    // and {12, 11, 13} give four points and connects 0 1 2 2 1 3.
    std::map<std::uint32_t, int> local;
    MFloatPointArray points;
    MFloatArray us, vs;
    std::vector<MVector> normals;
    MIntArray counts, connects;
    for (const auto& polygon : g.polygons) {
        for (std::uint32_t index : polygon) {
            auto found = local.find(index);
            if (found == local.end()) {
                found = local.emplace(index, int(points.length())).first;
                const TileVertex& v = block.vertices[index];
                // Row vector times the inverse tile matrix, back into the base mesh's object
                // space.
                const MPoint p = MPoint(v.x, v.y, v.z, 1.0) * toTile;
                points.append(MFloatPoint(float(p.x), float(p.y), float(p.z)));
                normals.push_back(MVector(v.nx, v.ny, v.nz));
                us.append(v.u);
                // The stored v goes into the mesh negated.
                vs.append(-v.v);
            }
            connects.append(found->second);
        }
        counts.append(int(polygon.size()));
    }
    MStatus status;
    MFnTransform transformFn;
    // A fresh transform under the tile, so the goblin's points carry all of its placement.
    MObject transform = transformFn.create(tile, &status);
    if (!status) return status;
    MFnMesh meshFn;
    meshFn.create(int(points.length()), int(counts.length()), points, counts, connects, transform, &status);
    std::printf("Create: %d %d \t %s\n", int(points.length()), int(counts.length()), status.errorString().asChar());
    std::fflush(stdout);
    if (!status) return status;
    meshFn.setUVs(us, vs);
    // UV numbers equal local vertex numbers, so the face connects double as UV connects.
    meshFn.assignUVs(counts, connects);
    int corner = 0;
    // corner walks connects in face order; each corner's normal is the one stored for its local
    // vertex.
    for (unsigned p = 0; p < counts.length(); ++p)
        for (int k = 0; k < counts[p]; ++k, ++corner) {
            MVector n = normals[std::size_t(connects[corner])];
            meshFn.setFaceVertexNormal(n, int(p), connects[corner], MSpace::kObject);
        }
    // A goblin written before any import carries no image of its own: it
    // shows the tile's material rather than none at all.
    if (g.texturePath.size()) assignLayeredTexture(MString(g.texturePath.c_str()), transform);
    else assignMaterialOf(tileShape, transform);
    // The name goes on the new transform as goblinName, and that call's status is the result.
    return vl2::setAttrString(transform, "goblinName", MString(g.name.c_str()), true);
}

// "psdFileName" on the tile's shape: created when missing, unlocked,
// rewritten and locked again.
MStatus recordImage(const MObject& shape, const MString& path) {
    // The full path, quoted: tiles' shapes may share short names.
    const MString s = vl2::dagPathName(shape);
    const MString plug = vl2::quotedWord(s + ".psdFileName");
    // The attribute must exist and be unlocked before the write; it is locked again only when the
    // write succeeded.
    if (!vl2::attributeExists(shape, "psdFileName"))
        MGlobal::executeCommand("addAttr -ln \"psdFileName\" -dt \"string\" " + vl2::quotedWord(s), false, false);
    MGlobal::executeCommand("setAttr -lock false " + plug, false, false);
    MStatus status =
        MGlobal::executeCommand("setAttr -type \"string\" " + plug + " \"" + vl2::melQuoted(path) + "\"", false, false);
    if (!status) return status;
    return MGlobal::executeCommand("setAttr -lock true " + plug, false, false);
}

}  // namespace

void* TileTranslator::creator() { return new TileTranslator; }

// Only '/' and '\' separate here. Any extension but .psd is kept and ".psd" appended: "tile.ma"
// gives "tile.ma.psd", while "T.PSD" is returned unchanged.
MString tileOutputPath(const MString& fullName) {
    std::string name = fullName.asChar();
    const std::size_t sep = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    std::string ext = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? name.substr(dot) : "";
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".psd" ? fullName : MString((name + ".psd").c_str());
}

// Accepts only a buffer of at least four bytes starting with "8BPS".
MPxFileTranslator::MFileKind TileTranslator::identifyFile(const MFileObject&, const char* buffer, short size) const {
    return size >= 4 && std::memcmp(buffer, "8BPS", 4) == 0 ? kIsMyFileType : kNotMyFileType;
}

MStatus TileTranslator::writer(const MFileObject& file, const MString&, FileAccessMode mode) {
    const MString path = tileOutputPath(file.fullName());
    std::printf("Tile exporter (v%s).  Exporting to %s\n", kVersion, path.asChar());
    MDagPath tile;
    MObject node;
    // Only "export selected" with exactly one selected node is accepted.
    if (mode != kExportActiveAccessMode || !oneSelected(tile, node)) {
        say("Please select exactly one tile to export.\n");
        return MStatus::kFailure;
    }
    if (!node.hasFn(MFn::kTransform)) {
        say("%s (%s): only tiles can be exported.\n", vl2::nodeName(node).asChar(), node.apiTypeStr());
        return MStatus::kFailure;
    }
    say("%s\n", tile.fullPathName().asChar());
    const std::vector<MDagPath> meshes = meshesBelow(tile);
    if (meshes.empty()) {
        say("Error: %s has no mesh below it.\n", tile.fullPathName().asChar());
        return MStatus::kFailure;
    }
    say("Path to shape: %s\n", meshes[0].fullPathName().asChar());
    const MMatrix t = tileMatrix(meshes[0]);

    vl2::LayeredImage image;
    // Set only by a reader call that loaded its image on this translator.
    if (importedPath_.length()) {
        if (!image.load(vl2platform::resolvePath(importedPath_.asChar()))) {
            say("Error: couldn't load %s: %s\n", importedPath_.asChar(), image.lastError().c_str());
            return MStatus::kFailure;
        }
        vl2platform::noteRead(importedPath_.asChar());
        image.removeLayerNamed(kLayerName);
    } else {
        image.createBlank(256, 256);
    }
    // The layer holds the block and its count in four channels.
    const std::size_t limit =
        std::min<std::size_t>(kBlockLimit, 4 * std::size_t(image.width()) * std::size_t(image.height()));

    GoblinBlock block;
    // Each goblin's layout B size is added before its vertices go in, and the write fails once
    // size + 4 reaches the limit, before anything is saved.
    std::size_t size = 8;  // vertex count and goblin count
    for (std::size_t i = 1; i < meshes.size(); ++i) {
        const MObject mesh = meshes[i].node();
        say("%s\n", vl2::nodeName(mesh).asChar());
        MString name;
        vl2::getAttrString(mesh, "goblinName", name, true);
        GatheredGoblin g;
        if (!gatherGoblin(meshes[i], g) || g.triangles.empty() || g.vertices.empty()) continue;
        bool parentIsTransform = true;
        const MMatrix m = goblinParentMatrix(meshes[i], parentIsTransform) * t;
        // Unlike the command, this only prints: the goblin is still written using the identity for
        // its parent.
        if (!parentIsTransform)
            say("Error: %s is not a transform node.\n", vl2::nodeName(MFnDagNode(meshes[i]).parent(0)).asChar());

        GoblinRecord record;
        record.name = name.asChar();
        // Every goblin gets the imported path, empty when nothing was imported; the reader then
        // gives such goblins the tile's material.
        record.texturePath = importedPath_.asChar();
        const auto offset = std::uint32_t(block.vertices.size());
        for (std::size_t k = 0; k + 2 < g.triangles.size(); k += 3)
            record.polygons.push_back({offset + g.triangles[k], offset + g.triangles[k + 1], offset + g.triangles[k + 2]});
        size += layoutBGoblinSize(record, g.vertices.size());
        if (size + 4 >= limit) {
            say("Error: .psd data layer size limit exceeded!\n");
            return MStatus::kFailure;
        }
        for (const GoblinCorner& c : g.vertices) {
            double p[3], n[3];
            transformCorner(c, m, p, n);
            TileVertex v;
            v.x = float(p[0]);
            v.y = float(p[1]);
            // No z flip here, unlike layout A.
            v.z = float(p[2]);
            v.nx = float(n[0]);
            v.ny = float(n[1]);
            v.nz = float(n[2]);
            v.u = float(p[0]);
            v.v = float(p[2]);
            block.vertices.push_back(v);
        }
        block.goblins.push_back(std::move(record));
    }
    const std::vector<std::uint8_t> bytes = encodeLayoutB(block);
    if (!image.storeLayerData(kLayerName, std::uint32_t(bytes.size()), bytes.data())) {
        say("Error: .psd data layer size limit exceeded!\n");
        return MStatus::kFailure;
    }
    // Saved to tileOutputPath, which need not be the imported file.
    if (!image.save(path.asChar())) {
        say("Error: couldn't write %s\n", path.asChar());
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

MStatus TileTranslator::reader(const MFileObject& file, const MString&, FileAccessMode mode) {
    std::printf("---------- Tile importer (v%s) ----------\n", kVersion);
    MDagPath tile;
    MObject node;
    if (mode != kImportAccessMode || !oneSelected(tile, node)) {
        say("Please select exactly one tile to import as a psd.\n");
        return MStatus::kFailure;
    }
    if (!node.hasFn(MFn::kTransform)) {
        say("%s (%s): only tiles can have psds imported.\n", vl2::nodeName(node).asChar(), node.apiTypeStr());
        return MStatus::kFailure;
    }
    say("Tile: %s\n", tile.fullPathName().asChar());
    const MString path = file.fullName();
    vl2::LayeredImage image;
    if (!image.load(vl2platform::resolvePath(path.asChar()))) {
        say("Error: couldn't load %s: %s\n", path.asChar(), image.lastError().c_str());
        return MStatus::kFailure;
    }
    // Remembered once it loads: the export starts from this file.
    importedPath_ = path;

    // The whole block is read and checked before the scene changes, so a
    // damaged file leaves no half-built goblin behind.
    const bool hasLayer = image.findLayer(kLayerName) >= 0;
    GoblinBlock block;
    if (hasLayer) {
        // A missing or empty layer is a failure, not the same case as having no layer.
        const auto data = image.loadLayerData(kLayerName);
        if (!data || data->empty()) {
            say("Warning: empty GoblinGeometry layer!\n");
            return MStatus::kFailure;
        }
        std::string problem;
        std::size_t consumed = 0;
        if (!decodeLayoutB(data->data(), data->size(), block, problem, &consumed)) {
            // A block whose first four bytes are all zero gets its own message; any other failure
            // prints how far decoding got and the decoder's reason.
            if (data->size() >= 4 && (*data)[0] == 0 && (*data)[1] == 0 && (*data)[2] == 0 && (*data)[3] == 0) {
                say("Error: zero vertex size?!?\n");
            } else {
                std::printf("Error: corrupt goblin geometry data!  (Processed %d of %d.)\n", int(consumed),
                            int(data->size()));
                say("  %s\n", problem.c_str());
            }
            return MStatus::kFailure;
        }
    }
    const std::vector<MDagPath> meshes = meshesBelow(tile);
    // The goblins need the base mesh for their matrix.
    if (hasLayer && meshes.empty()) {
        say("Error: %s has no mesh to place the goblins on.\n", tile.fullPathName().asChar());
        return MStatus::kFailure;
    }

    // The tile's shape is its base mesh, the node followSingleChild reaches on
    // a fresh tile; taken by the walk, it stays the same node once goblins
    // sit beside it, so a second import finds its material and attribute.
    const MObject shape = meshes.empty() ? vl2::followSingleChild(node) : meshes[0].node();
    // Material and path are recorded even when the image holds no goblin layer.
    assignLayeredTexture(path, shape);
    MStatus status = recordImage(shape, path);
    if (!status) return status;
    if (!hasLayer) {
        say("Warning: no GoblinGeometry layer found.\n");
        return MStatus::kSuccess;
    }
    // Goblins are rebuilt straight into the base mesh's space under fresh transforms, so a parent
    // transform present at export ends up baked into the points.
    const MMatrix toTile = tileMatrix(meshes[0]).inverse();
    for (const GoblinRecord& g : block.goblins) {
        status = buildGoblin(block, g, toTile, node, shape);
        // Stops at the first failure; goblins built before it stay in the scene.
        if (!status) break;
    }
    return status;
}

}  // namespace vl2tile
