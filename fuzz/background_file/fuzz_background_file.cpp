// libFuzzer target: the background file reader of the import and the
// inspector's own reader. Both must refuse exactly the same inputs, never
// read past the end, and a file the import accepts must give a mesh whose
// corners name its vertices and whose points and colours are finite.
#include "BackdropMesh.h"
#include "BackgroundFile.h"
#include "btg_view.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_background_file: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vl2::backdrop::BackgroundFile file;
    std::string error;
    const bool accepted = vl2::backdrop::parseBackground(data, size, file, &error);
    const vl2::inspect::BtgSummary summary = vl2::inspect::readBtg(data, size);
    check(accepted == summary.ok(), "the two readers disagree about the file");
    if (!accepted) {
        check(!error.empty(), "a refusal without a message");
        return 0;
    }
    check(file.vertices.size() == summary.vertexCount, "vertex counts differ");
    check(file.triangles.size() == summary.triangleCount, "triangle counts differ");
    for (float multiplier : {1.0f, 2.0f, -1.0f}) {
        const vl2::backdrop::BackdropMesh mesh = vl2::backdrop::buildBackdropMesh(file, multiplier);
        check(mesh.points.size() == file.vertices.size(), "one point per vertex");
        check(mesh.connects.size() == 3 * file.triangles.size(), "three corners per triangle");
        for (int c : mesh.connects) check(c >= 0 && std::size_t(c) < mesh.points.size(), "corner out of range");
        for (const auto& p : mesh.points)
            check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]), "point not finite");
        for (const auto& c : mesh.colours)
            check(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]), "colour not finite");
    }
    return 0;
}
