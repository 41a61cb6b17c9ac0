#pragma once
// Export-wide state the driver resets at the start of each export and the
// section writers fill.
#include "Lights.h"
#include "MeshList.h"
#include "TextureRecords.h"
#include "mesh_types.h"

#include <maya/MObject.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vl2 {

class ChunkWriter;
class MaterialRegistry;
class MaterialTable;

struct ExportState {
    std::int32_t faceCount = 0;
    ChunkWriter* writer = nullptr;  // the current file, null in validation
    // Shading groups in order of first use; a material's index is its place here.
    std::vector<MObject> shaderObjects;
    std::vector<OutputMeshPtr> meshList;
    SceneBounds sceneBounds;  // of every position the mesh list read
    // Set by the material step; Basic and Multi meshes cannot be built without it.
    const MaterialRegistry* materials = nullptr;
    std::shared_ptr<MaterialTable> materialTable;  // what `materials` points at once filled
    TextureList textures;         // records the materials created, one LMIP each
    std::vector<LightRecord> lights;
};

ExportState& exportState();

}  // namespace vl2
