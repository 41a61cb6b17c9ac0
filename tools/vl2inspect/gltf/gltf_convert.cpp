/*
 * Chooses the writer from the file's content: a MAD  chunk means an animation, a NIS  chunk a
 * cinematic, and anything else a model. A malformed file or a writer failure prints one line on
 * err and returns kExitBadFile.
 */
#include "gltf/gltf_convert.h"

#include "inspect.h"

namespace vl2::inspect {

int writeGltf(const chunkread::ChunkFile& file, const std::string& outPath, std::ostream& err)
{
    if (!file.ok()) {
        err << "vl2inspect: " << file.path << ": not converted to glTF: the file is not well formed\n";
        return kExitBadFile;
    }
    std::string error;
    bool ok = false;
    if (file.find("MAD ") != nullptr)
        ok = gltf::writeAnimationGltf(file, outPath, error);
    else if (file.find("NIS ") != nullptr)
        ok = gltf::writeCinematicGltf(file, outPath, error);
    else
        ok = gltf::writeModelGltf(file, outPath, error);
    if (!ok) {
        err << "vl2inspect: " << file.path << ": not converted to glTF: " << error << '\n';
        return kExitBadFile;
    }
    return kExitOk;
}

} // namespace vl2::inspect
