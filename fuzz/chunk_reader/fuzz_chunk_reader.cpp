// libFuzzer target: the chunk reader and every decoder of its table (model,
// animation and cinematic files). Any input parses without crashing, in both
// the full and the check-only mode, and both agree on whether it is sound;
// whatever parses renders as a tree and as JSON.
#include "chunkread/ChunkReader.h"
#include "chunkread/Render.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace cr = vl2::chunkread;
    const std::vector<std::uint8_t> bytes(data, data + size);

    cr::ReadOptions full;
    full.maxDecodedBytes = 1 << 20;
    const cr::ChunkFile a = cr::parseChunkBytes(bytes, full);

    cr::ReadOptions check;
    check.checkOnly = true;
    const cr::ChunkFile b = cr::parseChunkBytes(bytes, check);

    // Inputs under the decode limit are decoded whole in both modes.
    if (size < full.maxDecodedBytes && a.ok() != b.ok())
        std::abort();

    std::ostringstream out;
    cr::printTree(a, out);
    cr::RenderOptions all;
    all.full = true;
    cr::printTree(a, out, all);
    cr::writeJson(a, out);
    return 0;
}
