/*
 * The exportTile command writes each selected tile's goblins into its layered image. exportOneTile
 * treats the first mesh found depth first as the base: it supplies the normalisation matrix and,
 * through baseTextureName, the texture whose name is turned into the .psd path. Every other mesh
 * is gathered, carried through its parent matrix and the tile matrix, stored with z flipped,
 * encoded as layout A, checked against the image's capacity and written as the GoblinGeometry
 * layer before the image is saved. Every failure is logged on the command's channel and stops that
 * tile before any save.
 */
#include "TileExport.h"

#include "GoblinLayout.h"
#include "TileGeometry.h"

#include <layered_image/LayeredImage.h>
#include <runlog/RunLog.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <platform/platform.h>

#include <cctype>

namespace vl2tile {

namespace {

constexpr int kLog = 1;  // the run log's channel for this command's messages
const char kLayerName[] = "GoblinGeometry";

// Always false, so a failing check can log and return in one statement.
bool error(const char* text) {
    vl2::logMessage(kLog, "%s", text);
    return false;
}

// The node at the other end of the plug's one incoming connection, or null;
// `sources` receives how many there are.
MObject sourceOf(const MObject& node, const char* plugName, unsigned* sources = nullptr) {
    // A missing plug leaves `from` empty, giving a null node and a count of 0; only incoming
    // connections are collected.
    MFnDependencyNode fn(node);
    MStatus status;
    MPlug plug = fn.findPlug(plugName, &status);
    MPlugArray from;
    if (status) plug.connectedTo(from, true, false);
    if (sources) *sources = from.length();
    return from.length() ? from[0].node() : MObject::kNullObj;
}

}  // namespace

// ':' counts as a separator too. Examples: "tiles/grass.TGA" gives "tiles/grass.psd";
// "dir.v2/grass" has its last dot before the last separator, so it has no extension and becomes
// "dir.v2/grass.psd"; "a.PSD" is returned unchanged.
MString layeredImagePathFor(const MString& textureName) {
    std::string name = textureName.asChar();
    // The extension starts at the last '.' after the last separator.
    const std::size_t sep = name.find_last_of("/\\:");
    const std::size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    std::string ext = hasExt ? name.substr(dot) : std::string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".psd") return textureName;
    return MString((hasExt ? name.substr(0, dot) : name) + ".psd");
}

// Walks shading group, then surfaceShader source, then colour source, requiring exactly one group
// on instance 0, exactly one colour source and a file texture node; each failure logs its own
// message.
bool baseTextureName(const MDagPath& baseMesh, MString& textureName) {
    MFnMesh mesh(baseMesh);
    MObjectArray shaders;
    MIntArray faces;
    mesh.getConnectedShaders(0, shaders, faces);
    if (shaders.length() != 1) return error("*** Error : Must have only one material attached to base mesh\n");
    MObject material = sourceOf(shaders[0], "surfaceShader");
    if (material.isNull()) return error("*** Error : No material attached to shader node\n");
    unsigned sources = 0;
    MObject texture = sourceOf(material, "color", &sources);
    if (sources == 0) return error("*** Error : No texture attached to material node\n");
    if (sources != 1) return error("*** Error : Must have only one texture attached to base material\n");
    if (!texture.hasFn(MFn::kFileTexture)) return error("*** Error : Only file textures supported\n");
    MStatus status;
    MPlug plug = MFnDependencyNode(texture).findPlug("fileTextureName", &status);
    if (status) status = plug.getValue(textureName);
    if (!status) return error("*** Error : Error retrieving texture name\n");
    return true;
}

bool exportOneTile(const MDagPath& tile) {
    vl2::logMessage(kLog, "Exporting tile %s...\n", tile.fullPathName().asChar());
    if (!tile.node().hasFn(MFn::kTransform)) return error("*** Error : No transform\n");
    const std::vector<MDagPath> meshes = meshesBelow(tile);
    if (meshes.empty()) return error("*** Error : No mesh\n");
    // meshesBelow lists depth first, so meshes[0], the base mesh, defines the tile's space.
    const MMatrix t = tileMatrix(meshes[0]);

    MString textureName;
    if (!baseTextureName(meshes[0], textureName)) return false;
    const std::string path = vl2platform::resolvePath(layeredImagePathFor(textureName).asChar());
    vl2::LayeredImage image;
    if (!image.load(path)) return error("*** Error : couldn't load psd\n");
    // An earlier goblin layer is dropped so the one stored below replaces it.
    image.removeLayerNamed(kLayerName);

    GoblinBlock block;
    // Index 0 is the base mesh itself, so only the meshes after it are goblins.
    for (std::size_t i = 1; i < meshes.size(); ++i) {
        GatheredGoblin g;
        // A mesh that fails to gather or yields no triangles is skipped without a message.
        if (!gatherGoblin(meshes[i], g) || g.triangles.empty() || g.vertices.empty()) continue;
        bool parentIsTransform = true;
        // Row vectors: a corner goes through its parent's local matrix first, then the tile
        // normalisation.
        const MMatrix m = goblinParentMatrix(meshes[i], parentIsTransform) * t;
        // One non-transform parent aborts the whole tile, so nothing is saved.
        if (!parentIsTransform) return error("*** Error : transform weirdness on goblin");
        // The goblin's corner numbers are shifted past the vertices already in the block: after
        // two goblins with 10 vertices in all, a triangle {0, 1, 2} is stored as {10, 11, 12}.
        const auto offset = std::uint32_t(block.vertices.size());
        for (const GoblinCorner& c : g.vertices) {
            double p[3], n[3];
            transformCorner(c, m, p, n);
            // Logged once per corner lying more than 0.01 outside [0, 1] in x or z; the corner is
            // still written.
            if (p[0] < -0.01 || p[0] > 1.01 || p[2] < -0.01 || p[2] > 1.01)
                vl2::logMessage(kLog, "*** Warning : goblin outside of tile boundary\n");
            TileVertex v;
            v.x = float(p[0]);
            v.y = float(p[1]);
            // z is stored flipped: tile z 0.25 becomes 0.75. u and v repeat x and the flipped z,
            // so the mesh's own UVs are not written.
            v.z = float(1 - p[2]);
            v.nx = float(n[0]);
            v.ny = float(n[1]);
            v.nz = float(n[2]);
            v.u = float(p[0]);
            v.v = float(1 - p[2]);
            block.vertices.push_back(v);
        }
        GoblinRecord record;
        // k + 2 < size keeps a trailing partial triple from being read.
        for (std::size_t k = 0; k + 2 < g.triangles.size(); k += 3)
            record.polygons.push_back({offset + g.triangles[k], offset + g.triangles[k + 1], offset + g.triangles[k + 2]});
        block.goblins.push_back(std::move(record));
    }

    const std::vector<std::uint8_t> bytes = encodeLayoutA(block);
    // The layer's four channels hold the block and its 4-byte count.
    const std::uint64_t capacity = 4ull * std::uint64_t(image.width()) * std::uint64_t(image.height());
    if (bytes.size() + 4 >= capacity) {
        vl2::logMessage(kLog, "*** Error : goblin data of %lu bytes does not fit the %dx%d image (at most %lu)\n",
                        static_cast<unsigned long>(bytes.size()), image.width(), image.height(),
                        static_cast<unsigned long>(capacity > 5 ? capacity - 5 : 0));
        return false;
    }
    if (!image.storeLayerData(kLayerName, std::uint32_t(bytes.size()), bytes.data()))
        return error("*** Error : couldn't store the goblin layer\n");
    if (!image.save(path)) {
        vl2::logMessage(kLog, "*** Error : couldn't write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Each selected item is exported in turn; a failure is logged with its index and the rest still
// run. The command object is returned whatever happened.
void* ExportTileCommand::creator() {
    vl2::resetLog();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath tile;
        bool ok = false;
        if (!selection.getDagPath(i, tile))
            error("*** Error : couldn't get DAG path\n");
        else
            ok = exportOneTile(tile);
        if (!ok) vl2::logMessage(kLog, "*** Error exporting tile %d\n", int(i));
    }
    return new ExportTileCommand;
}

MStatus ExportTileCommand::doIt(const MArgList&) { return MStatus::kSuccess; }

}  // namespace vl2tile
