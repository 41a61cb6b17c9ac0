/*
 * Builds a fresh material table on each call and lets the material writer fill it, together with
 * the texture list, from the shader objects. It then points the state's registry at the table and
 * encodes the listed textures. Materials must come first, because they are what fill
 * state.textures.
 */
#include "MaterialStep.h"

#include "ExportState.h"
#include "Materials.h"
#include "TextureWriter.h"

namespace vl2 {

void writeMaterialsAndTextures(const std::vector<std::string>& sceneMaterials, std::int32_t textureFormat,
                               s3tc::Quality encoder, int encoderThreads, ExportState& state)
{
    state.materialTable = std::make_shared<MaterialTable>();
    writeMaterials(state.writer, state.shaderObjects, sceneMaterials, *state.materialTable, state.textures);
    state.materials = state.materialTable.get();
    TextureWriteSettings settings;
    settings.textureFormat = textureFormat;
    settings.quality = encoder;
    settings.threads = encoderThreads;
    writeTextures(state.writer, state.textures, settings);
}

}  // namespace vl2
