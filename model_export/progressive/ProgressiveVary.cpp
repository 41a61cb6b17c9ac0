// The VARY chunk: the 16-bit limits, the records, and the writer the
// Progressive format calls.
#include "ProgressiveMesh.h"
#include "ProgressiveMeshDetail.h"

#include <RenderMesh.h>  // MaterialRegistry
#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace vl2 {

bool ProgressiveMesh::fitsVary(const std::string& meshName) const
{
    // Face numbers share their 32 bits with the corner in the top four.
    if (outputFaces_.size() > 0x0FFFFFFFu) {
        logMessage(2, "progressive mesh %s has %zu faces; a VARY chunk numbers at most %u\n", meshName.c_str(),
                   outputFaces_.size(), 0x0FFFFFFFu);
        return false;
    }
    if (wedges_.size() <= kMaxVaryWedges)
        return true;
    logMessage(2, "progressive mesh %s needs %d wedges; a VARY chunk numbers at most %d\n", meshName.c_str(),
               int(wedges_.size()), int(kMaxVaryWedges));
    return false;
}

bool ProgressiveMesh::write(ChunkWriter& out, const std::string& meshName, const std::string& parentName)
{
    if (!fitsVary(meshName))
        return false;
    const std::size_t F = outputFaces_.size(), W = wedges_.size();

    // Removal keys: removed items by when they went, the rest after them in
    // ascending number; the file lists the largest key first, so the coarsest
    // mesh leads and each collapse retires the highest numbers still in use.
    std::vector<std::uint32_t> faceNumber(F), wedgeNumber(W);
    std::int64_t next = facesRemoved_;
    for (std::size_t f = 0; f < F; ++f) {
        const std::int64_t key = faceRemoval_[f] >= 0 ? faceRemoval_[f] : next++;
        faceNumber[f] = std::uint32_t(std::int64_t(F) - 1 - key);
    }
    next = wedgesRetired_;
    for (std::size_t w = 0; w < W; ++w) {
        const std::int64_t key = wedgeRemoval_[w] >= 0 ? wedgeRemoval_[w] : next++;
        wedgeNumber[w] = std::uint32_t(std::int64_t(W) - 1 - key);
    }
    std::vector<std::uint32_t> faceAt(F), wedgeAt(W);
    for (std::size_t f = 0; f < F; ++f)
        faceAt[faceNumber[f]] = std::uint32_t(f);
    for (std::size_t w = 0; w < W; ++w)
        wedgeAt[wedgeNumber[w]] = std::uint32_t(w);

    std::vector<std::uint8_t> data;
    data.reserve(20 + vertices_.size() * 12 + W * 28 + F * 28);
    putU32(data, std::uint32_t(vertices_.size()));
    putU32(data, std::uint32_t(W));
    putU32(data, std::uint32_t(F));
    putU32(data, std::uint32_t(collapses_.size()));
    putU32(data, 1);
    for (const Vertex& v : vertices_)
        for (float p : v.position)
            putF32(data, p);
    for (std::uint32_t w : wedgeAt) {
        const Wedge& wedge = wedges_[w];
        putU32(data, std::uint32_t(wedge.vertex));
        for (float n : wedge.normal)
            putF32(data, n);
        putF32(data, wedge.uv[0]);
        putF32(data, wedge.uv[1]);
        putU32(data, wedge.colour);
    }
    for (std::uint32_t f : faceAt) {
        const Face& face = outputFaces_[f];
        putU32(data, std::uint32_t(face.material));
        for (std::int32_t w : face.wedges)
            putU32(data, wedgeNumber[std::size_t(w)]);
        for (std::int32_t r : face.refs)
            putU32(data, r < 0 ? 0xFFFFFFFFu : faceNumber[std::size_t(r)]);
    }
    for (const std::vector<ProgressiveChange>& record : collapses_) {
        putU32(data, std::uint32_t(record.size()));
        for (const ProgressiveChange& c : record) {
            putU32(data, c.kind);
            const std::uint32_t corner = c.face & 0xF0000000u;
            putU32(data, faceNumber[c.face & 0x0FFFFFFFu] | corner);
            putU16(data, c.from < 0 ? 0xFFFF : std::uint16_t(wedgeNumber[std::size_t(c.from)]));
            putU16(data, c.to < 0 ? 0xFFFF : std::uint16_t(wedgeNumber[std::size_t(c.to)]));
        }
    }
    out.beginPlainChunk(fourCC("VARY"));
    bool ok = out.writeString(meshName) && out.writeString(parentName);
    ok = ok && out.writeBytes(data.data(), 1, data.size());
    out.endChunk();
    return ok && !out.failed();
}

bool writeProgressiveMesh(ChunkWriter* out, const OutputMesh& mesh, const MaterialRegistry* materials)
{
    if (mesh.levels.empty() || !mesh.levels[0])
        return false;
    ProgressiveMesh pm;
    if (!pm.load(*mesh.levels[0], materials))
        return false;
    // A VARY without faces would give the game an empty mesh in silence.
    if (pm.outputFaces().empty()) {
        logMessage(2, "Progressive mesh %s has no triangles\n", mesh.name.c_str());
        return false;
    }
    // Refuse before collapsing when the loaded wedges alone are too many.
    if (!pm.fitsVary(mesh.name))
        return false;
    if (!pm.simplify())
        return false;
    if (!out)
        return pm.fitsVary(mesh.name);
    return pm.write(*out, mesh.name, mesh.parentName);
}

} // namespace vl2
