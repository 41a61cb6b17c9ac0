/*
 * Sends each path to a viewer: background files by their name, layered images by an "8BPS" magic,
 * and everything else to the chunk reader. For chunk files, a glTF or render path turns the run
 * into a conversion. Otherwise the run prints JSON, a check line or the tree, then reports the
 * reader's problems and may export a PNG. The result is an exit status.
 */
#include "inspect.h"

#include "btg_view.h"
#include "chunkread/ChunkReader.h"
#include "chunkread/Render.h"
#include "gltf/gltf_convert.h"
#include "layered_hook.h"
#include "render/render.h"
#include "texture_view.h"

#include <cstdio>
#include <cstring>

namespace vl2::inspect {

FileType detectFileType(const unsigned char* bytes, std::size_t count)
{
    if (count >= 4 && std::memcmp(bytes, "8BPS", 4) == 0)
        return FileType::LayeredImage;
    return FileType::Chunks;
}

int inspectChunkFile(const std::string& path, const InspectOptions& opts, std::ostream& out, std::ostream& err)
{
    chunkread::ReadOptions read;
    // Only a plain check reads in check-only mode; with JSON the file is read fully.
    read.checkOnly = opts.check && !opts.json;
    const chunkread::ChunkFile file = chunkread::readChunkFile(path, read);
    // Conversions write their files and say nothing on success.
    if (!opts.gltfPath.empty() || !opts.renderPath.empty()) {
        // Problems are reported before converting, so they appear even when a conversion fails.
        for (const chunkread::Problem& p : file.problems)
            err << "vl2inspect: " << path << ": offset " << p.offset << ": " << p.message << '\n';
        int status = kExitOk;
        if (!opts.gltfPath.empty())
            status = writeGltf(file, opts.gltfPath, err);
        // Rendering runs only if no glTF was asked for or it was written.
        if (status == kExitOk && !opts.renderPath.empty())
            status = renderModelFile(file, opts, err);
        return status;
    }
    if (opts.json) {
        chunkread::writeJson(file, out);
    } else if (opts.check) {
        // A failing check prints nothing here; its problems are listed below and the status says
        // bad file.
        if (file.ok())
            out << path << ": ok, " << file.chunkCount() << " chunk(s), " << file.fileSize << " byte(s)\n";
    } else {
        chunkread::RenderOptions render;
        render.full = opts.full;
        chunkread::printTree(file, out, render);
    }
    for (const chunkread::Problem& p : file.problems)
        err << "vl2inspect: " << path << ": offset " << p.offset << ": " << p.message << '\n';
    if (!opts.pngPath.empty()) {
        // A PNG failure status takes precedence over the file's own state.
        const int status = writeTexturePng(file, opts.pngPath, opts.pngTexture, opts.pngLevel, err);
        if (status != kExitOk)
            return status;
    }
    return file.ok() ? kExitOk : kExitBadFile;
}

int inspectFile(const std::string& path, const InspectOptions& opts, std::ostream& out, std::ostream& err)
{
    // Zeroed so a file that cannot be opened gives a count of 0 and falls through to the chunk
    // reader.
    unsigned char head[4] = {};
    std::size_t got = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // Background files have no magic number; their extension tells them.
    if (isBtgName(path))
        return inspectBtgFile(path, opts, out, err);
    // Unopenable files go to the chunk reader, which words the error.
    if (detectFileType(head, got) == FileType::LayeredImage) {
#ifdef VL2_HAVE_LAYERED_IMAGE_VIEW
        return inspectLayeredImage(path, opts, out);
#else
        // Without the layered viewer this is reported, not passed to the chunk reader.
        err << "layered images: not supported in this build\n";
        return kExitUnsupported;
#endif
    }
    return inspectChunkFile(path, opts, out, err);
}

} // namespace vl2::inspect
