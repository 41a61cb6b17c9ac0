/*
 * Holds the static table that maps a chunk kind, an identifier, an optional parent identifier and
 * an optional NRML version to a contents layout, a decode function and a description. It also
 * chooses the entry for a given chunk. findDecoder scans every entry and drops those whose kind,
 * identifier, parent or version disagree. It scores the rest so that a parent match outweighs a
 * version match, and on a tie the earlier entry is kept. The same identifier may appear several
 * times, for example NAME as a FORM anywhere and as a plain chunk inside "MAD " or "NIS ".
 * decoderTable exposes the same array with its length.
 */
#include "chunkread/Decoders.h"

#include <cstring>

namespace vl2::chunkread {

namespace {

using K = ChunkKind;
using C = Contents;

// One line per chunk kind the inspector understands. Entries with a parent or
// a version are preferred over wildcard entries for the same identifier.
const DecoderEntry kTable[] = {
    // Standard chunks of every model file.
    {K::Form, "VERS", nullptr, 0, C::Data, decoders::version, "file version"},
    {K::Form, "NAME", nullptr, 0, C::Data, decoders::name, "file name"},
    {K::Plain, "BADD", nullptr, 0, C::Data, decoders::badData, "bad data report"},
    // Top-level sections.
    {K::Form, "HVMD", nullptr, 0, C::Chunks, nullptr, "model data"},
    {K::Form, "DTRM", nullptr, 0, C::Chunks, nullptr, "details"},
    {K::Form, "INFO", nullptr, 0, C::Chunks, nullptr, "export information"},
    {K::Plain, "WARN", "INFO", 0, C::Data, decoders::messageText, "warnings"},
    {K::Plain, "ERRR", "INFO", 0, C::Data, decoders::messageText, "errors"},
    {K::Plain, "OWNR", "INFO", 0, C::Data, decoders::owner, "owner"},
    // Skeleton and meshes.
    {K::Plain, "HIER", nullptr, 0, C::Data, decoders::hierarchy, "joint hierarchy"},
    {K::Plain, "SIMP", nullptr, 0, C::Data, decoders::simpleMesh, "simple mesh"},
    {K::Nrml, "BMSH", nullptr, 1400, C::Data, decoders::basicMesh, "basic mesh"},
    {K::Nrml, "MULT", nullptr, 1400, C::Data, decoders::multiMesh, "multi mesh"},
    {K::Plain, "VARY", nullptr, 0, C::Data, decoders::progressiveMesh, "progressive mesh"},
    // Materials, lights and textures.
    {K::Nrml, "STAT", nullptr, 1001, C::Data, decoders::material, "material"},
    {K::Plain, "LITE", nullptr, 0, C::Data, decoders::lights, "lights"},
    {K::Plain, "LMIP", nullptr, 0, C::Data, decoders::texture, "texture"},
    // Animation files: the string table first, then records that refer to it.
    {K::Form, "MAD ", nullptr, 0, C::Chunks, decoders::animFile, "animation file"},
    {K::Plain, "NAME", "MAD ", 0, C::Data, decoders::name, "file name"},
    {K::Plain, "VERS", "MAD ", 0, C::Data, decoders::version, "file version"},
    {K::Plain, "INFO", "MAD ", 0, C::Data, decoders::animInfo, "animation information"},
    {K::Plain, "STRI", "MAD ", 0, C::Data, decoders::stringTable, "string table"},
    {K::Plain, "MARK", "MAD ", 0, C::Data, decoders::markers, "markers"},
    {K::Plain, "CURV", "MAD ", 0, C::Data, decoders::animCurves, "animation curves"},
    // Cinematic files.
    {K::Form, "NIS ", nullptr, 0, C::Chunks, nullptr, "cinematic file"},
    {K::Plain, "NAME", "NIS ", 0, C::Data, decoders::name, "file name"},
    {K::Plain, "VERS", "NIS ", 0, C::Data, decoders::version, "file version"},
    {K::Plain, "INFO", "NIS ", 0, C::Data, decoders::cinematicInfo, "cinematic information"},
    {K::Plain, "ANIM", "NIS ", 0, C::Data, decoders::cinematicCurves, "animation curves"},
    {K::Plain, "NURB", "NIS ", 0, C::Data, decoders::nurbsCurves, "NURBS curves"},
    {K::Plain, "PATH", "NIS ", 0, C::Data, decoders::motionPaths, "motion paths"},
    // Detail sections.
    {K::Plain, "DAMG", nullptr, 0, C::Data, decoders::damagePoints, "damage points"},
    {K::Plain, "DOCK", nullptr, 0, C::Data, decoders::dockingPaths, "docking paths"},
    {K::Plain, "BNDV", nullptr, 0, C::Data, decoders::boundingVolume, "bounding volume"},
    {K::Form, "COLD", nullptr, 0, C::Data, decoders::collisionMesh, "collision mesh"},
    {K::Plain, "BBOX", "COLD", 0, C::Data, decoders::box, "box"},
    {K::Plain, "BSPH", "COLD", 0, C::Data, decoders::sphere, "sphere"},
    {K::Plain, "TRIS", "COLD", 0, C::Data, decoders::collisionTriangles, "collision triangles"},
    // Background details.
    {K::Nrml, "STRF", nullptr, 1000, C::Data, decoders::starField, "star field"},
    {K::Plain, "LEAD", "NIS ", 0, C::Data, decoders::leaders, "leaders"},
    {K::Plain, "FOLW", "NIS ", 0, C::Data, decoders::followers, "followers"},
    {K::Plain, "CMRA", "NIS ", 0, C::Data, decoders::cameras, "cameras"},
    {K::Form, "MRKR", nullptr, 0, C::Chunks, decoders::marker, "effect marker"},
    {K::Nrml, "HEAD", "MRKR", 1, C::Data, decoders::markerHead, "marker header"},
    {K::Form, "KEYF", "MRKR", 0, C::Chunks, nullptr, "marker curves"},
    {K::Nrml, "ANIM", "KEYF", 1, C::Data, decoders::markerCurve, "marker curve"},
    {K::Nrml, "NAVL", nullptr, 3, C::Data, decoders::navLights, "navigation lights"},
    {K::Plain, "ETSH", nullptr, 0, C::Data, decoders::engineShape, "engine shape"},
    {K::Plain, "BURN", nullptr, 0, C::Data, decoders::engineBurn, "engine burn"},
    {K::Form, "GLOW", nullptr, 0, C::Chunks, decoders::engineGlow, "engine glow"},
    {K::Nrml, "INFO", "GLOW", 1000, C::Data, decoders::engineGlowInfo, "engine glow information"},
    {K::Form, "BSRM", nullptr, 0, C::Chunks, decoders::boundsRecord, "mesh bounds"},
    {K::Nrml, "DESC", "BSRM", 1000, C::Data, decoders::boundsDescription, "bounds description"},
    {K::Nrml, "BBOX", "BSRM", 1000, C::Data, decoders::box, "box"},
    {K::Nrml, "BSPH", "BSRM", 1000, C::Data, decoders::sphere, "sphere"},
    {K::Nrml, "TRIS", "BSRM", 1000, C::Data, decoders::boundsTriangles, "bounds triangles"},
    {K::Nrml, "VNRM", "BSRM", 1000, C::Data, decoders::boundsNormals, "bounds normals"},
    {K::Nrml, "SSUB", "BSRM", 1000, C::Data, decoders::subdivision, "spatial subdivision"},
    {K::Nrml, "GOBG", nullptr, 1000, C::Data, decoders::goblinGroup, "goblin group"},
};

// Requires exactly four characters because idFromText pads shorter text with spaces and drops
// extra characters. A table entry written "MAD" would therefore never match a "MAD " chunk.
bool idIs(const char* text, std::uint32_t id)
{
    return std::strlen(text) == 4 && idFromText(text) == id;
}

} // namespace

// Sets count to the number of entries. The returned array is static and lives for the whole run.
const DecoderEntry* decoderTable(std::size_t& count)
{
    count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

// A matching parent adds 2 and a matching version adds 1, so parent plus version scores 3, parent
// alone 2, version alone 1 and a wildcard 0. For example, an NRML BBOX of version 1000 inside BSRM
// scores 3 on its BSRM entry. The same chunk inside COLD finds nothing, because the COLD entry is
// plain, and it returns nullptr.
const DecoderEntry* findDecoder(ChunkKind kind, std::uint32_t id, const Chunk* parent, std::uint32_t version)
{
    const DecoderEntry* best = nullptr;
    int bestScore = -1;
    for (const DecoderEntry& entry : kTable) {
        // Kinds must match exactly, so a plain NAME never takes the FORM NAME entry.
        if (entry.kind != kind || !idIs(entry.id, id))
            continue;
        int score = 0;
        if (entry.parent != nullptr) {
            // A top-level chunk has no parent and can never match an entry that names one.
            if (parent == nullptr || !idIs(entry.parent, parent->id))
                continue;
            score += 2;
        }
        // An entry version of 0 skips the comparison; any other value must equal the chunk's
        // version.
        if (entry.version != 0) {
            if (entry.version != version)
                continue;
            score += 1;
        }
        // The comparison is strict, so on equal scores the entry earlier in the table wins.
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    return best;
}

} // namespace vl2::chunkread
