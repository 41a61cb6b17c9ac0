#pragma once
// The table of chunk decoders. A decoder turns the contents of one kind of
// chunk into named fields. To add one: write a DecodeFn (see the existing
// ones in decoders_*.cpp) and add its entry to the table in DecoderTable.cpp.

#include "chunkread/ChunkReader.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace vl2::chunkread {

// A problem inside a chunk's contents; the offset is the file offset of the
// byte that could not be decoded.
class DecodeError : public std::runtime_error {
public:
    DecodeError(std::uint64_t offset, const std::string& message) : std::runtime_error(message), offset_(offset) {}
    std::uint64_t offset() const { return offset_; }

private:
    std::uint64_t offset_;
};

// Bounded little-endian reading of contents. Every read checks the bytes left
// first and throws DecodeError when they do not suffice.
class ByteCursor {
public:
    ByteCursor(const std::uint8_t* data, std::uint64_t size, std::uint64_t fileOffset)
        : data_(data), size_(size), base_(fileOffset) {}

    std::uint64_t remaining() const { return size_ - pos_; }
    std::uint64_t position() const { return pos_; }
    std::uint64_t fileOffset() const { return base_ + pos_; }
    bool atEnd() const { return pos_ == size_; }

    void need(std::uint64_t bytes, const char* what) const;
    // count items of at least bytesEach bytes must fit: checked before any
    // container is sized from a count read out of the file.
    void needItems(std::uint64_t count, std::uint64_t bytesEach, const char* what) const;

    std::uint8_t u8(const char* what = "byte");
    std::uint16_t u16(const char* what = "16-bit value");
    std::uint32_t u32(const char* what = "32-bit value");
    float f32(const char* what = "float");
    double f64(const char* what = "double");
    std::string chars(std::uint64_t count, const char* what = "characters");
    // 32-bit length, then that many characters.
    std::string string(const char* what = "string");
    void skip(std::uint64_t count, const char* what = "bytes");
    const std::uint8_t* here() const { return data_ + pos_; }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t base_;
    std::uint64_t pos_ = 0;
};

class Parser;
class ListBudget;

// What a decoder works with: the contents, the chunk and its parent, the
// fields to fill, and (for layouts that end in sub-chunks) child parsing.
class DecodeContext {
public:
    DecodeContext(ByteCursor& in, Chunk& chunk, const Chunk* parent, Parser& parser, int depth)
        : in(in), chunk(chunk), parent(parent), parser_(parser), depth_(depth) {}

    ByteCursor& in;
    Chunk& chunk;
    const Chunk* parent; // nullptr at top level

    Value& fields() { return chunk.fields; }
    // Parses the rest of the contents as sub-chunks into chunk.children.
    // Returns false when they are not well formed (problems are recorded).
    bool parseChildren();
    // The file's list budget, shared by all its chunks.
    ListBudget& listBudget();

private:
    Parser& parser_;
    int depth_;
};

// A decoded number takes about a hundred bytes against its two or four in the
// file, so a file lists the numbers of its long tables (indices, grid cells)
// up to about a million in all; past that a table keeps its counts and a
// summary, and every number is still read and checked. The budget is the
// file's, not each chunk's: many chunks just under the cap would otherwise
// list many millions between them.
constexpr std::uint64_t kListedNumbers = 1u << 20;

// The numbers the file's tables have taken, against kListedNumbers: a table is
// listed while it and the tables before it fit.
class ListBudget {
public:
    bool take(std::uint64_t count)
    {
        used_ += count;
        listed_ = listed_ && used_ <= kListedNumbers;
        return listed_;
    }

private:
    std::uint64_t used_ = 0;
    bool listed_ = true;
};

// In place of an index table left unlisted: the mark and its highest index.
inline void addUnlistedIndices(Value& record, std::int64_t highest)
{
    record.add("indicesListed", Value::integer(0));
    record.add("highestIndex", Value::integer(highest));
}

using DecodeFn = void (*)(DecodeContext& ctx);

// How a chunk's contents are laid out.
enum class Contents {
    Chunks, // a sequence of sub-chunks (the decoder, if any, runs after them)
    Data,   // raw data read by the decoder; bytes it leaves are a problem
};

struct DecoderEntry {
    ChunkKind kind;
    const char* id;          // four characters
    const char* parent;      // identifier of the enclosing chunk; nullptr = anywhere
    std::uint32_t version;   // NRML version; 0 = any
    Contents contents;
    DecodeFn decode;         // may be nullptr (pure container)
    const char* description;
};

// The table, and its lookup: the most specific entry (parent and version
// given beat wildcards) for this chunk, or nullptr.
const DecoderEntry* decoderTable(std::size_t& count);
const DecoderEntry* findDecoder(ChunkKind kind, std::uint32_t id, const Chunk* parent, std::uint32_t version);

// Decoders, grouped by the part of the file they read.
namespace decoders {

// 16-bit indices, three per triangle, each below `limit`: the count (and,
// when asked, the triangle count), then the indices while the file's budget
// lasts, else only their highest. `beyond` words the error for an index at or
// past the limit, from its position in the table and its value.
void triangleIndices(DecodeContext& ctx, std::uint32_t limit, bool withTriangleCount,
                     const std::function<std::string(std::uint32_t position, std::uint16_t index)>& beyond);

void version(DecodeContext& ctx);
void name(DecodeContext& ctx);
void badData(DecodeContext& ctx);
void messageText(DecodeContext& ctx);
void owner(DecodeContext& ctx);
void hierarchy(DecodeContext& ctx);
void simpleMesh(DecodeContext& ctx);
void basicMesh(DecodeContext& ctx);
void multiMesh(DecodeContext& ctx);
void progressiveMesh(DecodeContext& ctx);
void material(DecodeContext& ctx);
void lights(DecodeContext& ctx);
void texture(DecodeContext& ctx);
// Animation (MAD) and cinematic (NIS) files.
void animInfo(DecodeContext& ctx);
void stringTable(DecodeContext& ctx);
void markers(DecodeContext& ctx);
void animCurves(DecodeContext& ctx);
void animFile(DecodeContext& ctx);
void cinematicInfo(DecodeContext& ctx);
void cinematicCurves(DecodeContext& ctx);
void nurbsCurves(DecodeContext& ctx);
void motionPaths(DecodeContext& ctx);
void collisionMesh(DecodeContext& ctx);
void box(DecodeContext& ctx);
void sphere(DecodeContext& ctx);
void collisionTriangles(DecodeContext& ctx);
void boundingVolume(DecodeContext& ctx);
void damagePoints(DecodeContext& ctx);
void dockingPaths(DecodeContext& ctx);
void starField(DecodeContext& ctx);
void leaders(DecodeContext& ctx);
void followers(DecodeContext& ctx);
void cameras(DecodeContext& ctx);
void marker(DecodeContext& ctx);
void markerHead(DecodeContext& ctx);
void markerCurve(DecodeContext& ctx);
void navLights(DecodeContext& ctx);
void engineShape(DecodeContext& ctx);
void engineBurn(DecodeContext& ctx);
void engineGlow(DecodeContext& ctx);
void engineGlowInfo(DecodeContext& ctx);
// Per-mesh bounds and goblins.
void boundsRecord(DecodeContext& ctx);
void boundsDescription(DecodeContext& ctx);
void boundsTriangles(DecodeContext& ctx);
void boundsNormals(DecodeContext& ctx);
void subdivision(DecodeContext& ctx);
void goblinGroup(DecodeContext& ctx);
} // namespace decoders

} // namespace vl2::chunkread
