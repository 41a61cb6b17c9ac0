/*
 * Turns exported meshes into chunk-file records. buildAndOptimise builds each raw level into a
 * render mesh and optimises it, and writeBmsh writes a render mesh as one BMSH chunk of parts,
 * vertices and primitive groups. writeBasicMesh does this for level 0 only. writeMultiMesh builds
 * every level first, then wraps one BMSH per level inside a MULT chunk that also carries the mesh
 * and parent names; buildBasicMesh runs the level-0 build without writing. Build failures and
 * exceptions are logged and returned as false, while write failures are gathered into one ok flag.
 */
#include "MeshWriters.h"

#include <runlog/RunLog.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace vl2 {

namespace {

// The write is evaluated before `&& ok`, so every value is still written after a failed one; the
// result is false if any write failed. writeBmsh relies on the same pattern throughout.
bool writeFloats(ChunkWriter& out, const float* values, int n)
{
    bool ok = true;
    for (int i = 0; i < n; ++i)
        ok = out.writeFloat(values[i]) && ok;
    return ok;
}

// Stands in when the export has no material section: every material number
// is then unknown, as an unregistered number is, and falls into index 0.
class NoMaterials : public MaterialRegistry {
public:
    // Never finds a number, so every material number is handled as unregistered.
    bool lookup(std::int32_t, MaterialInfo&) const override { return false; }
};

// Fills render from raw, using the entry's vertex format and the write settings. A null raw gives
// false with nothing logged here; a failed build, or anything thrown, gives false with render
// emptied.
bool buildAndOptimise(const RawMesh* raw, const std::string& buildName, const OutputMesh& entry,
                      const MeshWriteSettings& settings, RenderMesh& render)
{
    if (raw == nullptr)
        return false;
    // A function-local static that holds no state, shared by every call that has no registry.
    static const NoMaterials noMaterials;
    const MaterialRegistry& materials = settings.materials != nullptr ? *settings.materials : noMaterials;
    BuildSettings build;
    build.mergeVertices = settings.mergeVertices;
    build.vertexFormat = entry.vertexFormat;
    build.normalMapping = settings.normalMapping;
    build.tangents = settings.tangents;
    // Nothing thrown below (memory, a tangent builder) may reach the host:
    // the mesh is reported as failed instead.
    try {
        if (!buildRenderMesh(*raw, buildName, build, materials, render))
            return false;
        optimiseRenderMesh(render, settings.strips, entry.name, materials);
        return true;
    } catch (const std::exception& e) {
        logMessage(2, "%s: %s\n", buildName.c_str(), e.what());
    } catch (...) {
        logMessage(2, "%s: unexpected failure building the render mesh\n", buildName.c_str());
    }
    // Emptied so the caller's output never holds a half-built mesh after a failure.
    render = RenderMesh{};
    return false;
}

} // namespace

// Layout: level index and part count, then for each part its material index, the format mask, the
// vertex count and the vertices with only the fields the mask selects, then a 16-bit group count
// and, for each group, its type code, index count and 16-bit indices.
bool writeBmsh(ChunkWriter& out, const RenderMesh& mesh, std::uint32_t levelIndex)
{
    bool ok = out.beginNrml(fourCC("BMSH"), kMeshChunkVersion) != 0;
    ok = out.writeUInt32(levelIndex) && ok;
    ok = out.writeUInt32(std::uint32_t(mesh.parts.size())) && ok;
    bool corrupt = false;
    // The mesh's single vertexFormat is written as every part's mask. Bits without a branch below
    // add no data: the test's 0x1B writes position (4 floats), normal (4) and uv[0] (2), but
    // nothing for 0x10.
    const std::uint32_t mask = mesh.vertexFormat;
    for (const RenderPart& part : mesh.parts) {
        ok = out.writeUInt32(part.materialIndex) && ok;
        ok = out.writeUInt32(mask) && ok;
        ok = out.writeUInt32(std::uint32_t(part.vertices.size())) && ok;
        for (const RenderVertex& v : part.vertices) {
            if (mask & 0x1)
                ok = writeFloats(out, v.position, 4) && ok;
            if (mask & 0x2)
                ok = writeFloats(out, v.normal, 4) && ok;
            if (mask & 0x4)
                ok = out.writeUInt32(v.colour) && ok;
            if (mask & 0x8)
                ok = writeFloats(out, v.uv[0], 2) && ok;
            if (mask & 0x2000)
                ok = writeFloats(out, v.tangent, 3) && ok;
            if (mask & 0x4000)
                ok = writeFloats(out, v.binormal, 3) && ok;
        }
        // The count has 16 bits: more groups cannot be written consistently.
        std::size_t groupCount = part.groups.size();
        // For example, 70000 groups write the count 65535, only the first 65535 groups follow, and
        // the result is false.
        if (groupCount > 0xFFFF) {
            logMessage(2, "corrupt data found in basic mesh");
            corrupt = true;
            groupCount = 0xFFFF;
        }
        ok = out.writeUInt16(static_cast<std::uint16_t>(groupCount)) && ok;
        for (std::size_t gi = 0; gi < groupCount; ++gi) {
            const PrimitiveGroup& g = part.groups[gi];
            std::uint32_t code = 0;
            switch (PrimitiveGroupKind(g.kind)) {
            case PrimitiveGroupKind::List:
                code = kListTypeCode;
                break;
            case PrimitiveGroupKind::Strip:
                code = kStripTypeCode;
                break;
            case PrimitiveGroupKind::Other:
                code = kOtherTypeCode;
                break;
            // The code stays 0 and the group's count and indices are still written, so the chunk
            // keeps its layout.
            default:
                logMessage(2, "corrupt data found in basic mesh");
                corrupt = true;
                break;
            }
            ok = out.writeUInt32(code) && ok;
            ok = out.writeUInt32(std::uint32_t(g.indices.size())) && ok;
            if (!g.indices.empty())
                ok = out.writeBytes(g.indices.data(), sizeof(std::uint16_t), g.indices.size()) && ok;
        }
    }
    // Closed even after failed writes, so the chunk stays balanced in the file.
    ok = out.endChunk() != 0 && ok;
    return ok && !corrupt;
}

bool buildBasicMesh(const OutputMesh& mesh, const MeshWriteSettings& settings, RenderMesh& render)
{
    // No levels gives false with nothing logged and render untouched.
    return !mesh.levels.empty() && buildAndOptimise(mesh.levels[0].get(), mesh.name, mesh, settings, render);
}

bool writeBasicMesh(ChunkWriter& out, const OutputMesh& mesh, const MeshWriteSettings& settings)
{
    if (mesh.levels.empty()) {
        logMessage(2, "no mesh to export for %s\n", mesh.name.c_str());
        return false;
    }
    logMessage(0, "generating basic mesh %s ...\n", mesh.name.c_str());
    RenderMesh render;
    if (!buildAndOptimise(mesh.levels[0].get(), mesh.name, mesh, settings, render)) {
        logMessage(2, "Error computing basic mesh %s\n", mesh.name.c_str());
        return false;
    }
    writeBmsh(out, render, 0);
    return true;
}

bool writeMultiMesh(ChunkWriter& out, const OutputMesh& mesh, const MeshWriteSettings& settings)
{
    // All levels are built before anything is written, so a failing level
    // leaves no partial MULT behind.
    std::vector<RenderMesh> levels(mesh.levels.size());
    for (std::size_t i = 0; i < mesh.levels.size(); ++i) {
        char levelName[512];
        // A name longer than the buffer is cut at 511 characters. Level 1 of "Root_mesh" becomes
        // "Root_mesh_LOD_1", and the build name becomes "Root_mesh_LOD_1 level 1".
        std::snprintf(levelName, sizeof levelName, "%s_LOD_%d", mesh.name.c_str(), int(i));
        const std::string buildName = std::string(levelName) + " level " + std::to_string(i);
        if (!buildAndOptimise(mesh.levels[i].get(), buildName, mesh, settings, levels[i])) {
            logMessage(2, "Error computing multi mesh %s\n", mesh.name.c_str());
            return false;
        }
    }
    // Only reached when the mesh has no levels, because the loop above then never runs.
    if (levels.empty()) {
        logMessage(2, "Error computing multi mesh %s\n", mesh.name.c_str());
        return false;
    }
    out.beginNrml(fourCC("MULT"), kMeshChunkVersion);
    out.writeString(mesh.name);
    out.writeString(mesh.parentName);
    out.writeUInt32(std::uint32_t(levels.size()));
    // A level's write problem is logged only while the writer itself has not failed, which covers
    // the corrupt-data case. The MULT is still completed, and true is returned.
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (!writeBmsh(out, levels[i], std::uint32_t(i)) && !out.failed())
            logMessage(2, "LOD (basic mesh) export problem for %s", mesh.name.c_str());
    out.endChunk();
    return true;
}

} // namespace vl2
