// Writes the layered hull texture of the examples:
//   make_hull_texture OUT.psd [WIDTH HEIGHT]
#include "HullTexture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes the four hull layers to the path in the first argument, at 128 x 64 unless a width and
// height follow. Sizes must be whole decimal numbers from 1 to 30000. Wrong usage or a bad size
// exits with 2, an empty image or a failed save exits with 1, and success exits with 0.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: make_hull_texture OUT.psd [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = 128, height = 64;
    if (argc == 4) {
        char* end1 = nullptr;
        char* end2 = nullptr;
        const long w = std::strtol(argv[2], &end1, 10);
        const long h = std::strtol(argv[3], &end2, 10);
        if (*end1 != '\0' || *end2 != '\0' || w < 1 || h < 1 || w > 30000 || h > 30000) {
            std::fprintf(stderr, "make_hull_texture: bad size %s x %s (1..30000 each)\n", argv[2], argv[3]);
            return 2;
        }
        width = int(w);
        height = int(h);
    }
    const vl2::LayeredImage image = vl2::examples::makeLayeredTexture(width, height, vl2::examples::hullLayers());
    if (image.layerCount() == 0 || !image.save(argv[1])) {
        std::fprintf(stderr, "make_hull_texture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
