// vl2inspect: shows what the tool set writes and checks its structure.
#include "inspect.h"
#include "render/render.h"

#include <CLI/CLI.hpp>

#include <iostream>

// Options are parsed into InspectOptions, --size is checked on its own, and inspectFile does the
// work and gives the exit status.
int main(int argc, char** argv)
{
    vl2::inspect::InspectOptions opts;
    std::string path;
    CLI::App app{"Show the chunk tree of a model, animation or cinematic file (or a layered image) "
                 "or a background file (.btg) and check its structure."};
    app.add_option("file", path, "File to inspect")->required();
    app.add_flag("--json", opts.json, "Print the tree with its decoded fields as JSON");
    app.add_flag("--check", opts.check, "Only verify the structure; non-zero exit status on failure");
    app.add_flag("--full", opts.full, "Print every item of long lists");
    // --png means different things by file type: a layer or the composite for layered images, a
    // texture mip level for model files.
    app.add_option("--png", opts.pngPath,
                   "Write a picture to this PNG file: for layered images the composite (or --layer N), for model "
                   "files a texture level (--texture N --level L), decoded");
    // --layer has no non-negative check, because -1 (the default) selects the composite.
    app.add_option("--layer", opts.pngLayer, "Layered images: the layer --png writes (default: the composite)");
    // Negative texture, level and lod indexes are rejected while CLI11 parses, before any file is
    // read.
    app.add_option("--texture", opts.pngTexture, "Model files: the texture (LMIP chunk, from 0) --png writes")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--level", opts.pngLevel, "Model files: the mip level (from 0) --png writes")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--gltf", opts.gltfPath,
                   "Write a model, animation (.mad) or cinematic (.nis) file as glTF 2.0 binary (.glb)");
    app.add_option("--render", opts.renderPath, "Write a shaded, textured picture of a model file to this PNG file");
    app.add_option("--lod", opts.renderLod, "--render: the level of detail drawn (from 0)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--view", opts.renderView, "--render: where the model is seen from")
        ->check(CLI::IsMember({"front", "side", "top", "three-quarter"}));
    // --size is taken as text and checked by parseSize after parsing. When it is left out, the
    // 640x480 defaults in InspectOptions stay.
    std::string size;
    app.add_option("--size", size, "--render: picture size WxH (default 640x480)");
    app.add_flag("--collision", opts.renderCollision, "--render: draw the collision hulls over the model");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return vl2::inspect::kExitUnsupported;
    }
    // "800x600" sets 800 and 600. "0x600", "800" or "800x" fail with this message.
    if (!size.empty() && !vl2::inspect::parseSize(size, opts.renderWidth, opts.renderHeight)) {
        std::cerr << "vl2inspect: --size " << size << ": expected WxH, each 1 to " << vl2::inspect::kMaxRenderSide
                  << '\n';
        return vl2::inspect::kExitUnsupported;
    }
    const int status = vl2::inspect::inspectFile(path, opts, std::cout, std::cerr);
    // stdout is flushed before returning, so the whole report is out before the process ends with
    // the status.
    std::cout.flush();
    return status;
}
