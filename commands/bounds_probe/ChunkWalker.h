#pragma once
// A small reader of the chunk container for looking things up in model files:
// it walks the chunk headers from the start and hands the chunks a caller
// registered for to its handlers. Headers are big-endian, contents
// little-endian. Every read is checked against the end of the chunk being
// read and the walk refuses any chunk that does not fit its parent, so a
// truncated or hostile file ends the walk with a message, never a read past
// the buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2probe {

constexpr std::uint32_t fourCC(const char (&id)[5]) {
    return std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
           std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint32_t(std::uint8_t(id[3]));
}
constexpr std::uint32_t kForm = fourCC("FORM");
constexpr std::uint32_t kNrml = fourCC("NRML");
constexpr std::uint32_t kPlain = 0;  // type word of plain chunks

std::string fourCCText(std::uint32_t id);

struct ChunkHeader {
    std::uint32_t type = kPlain;  // kForm, kNrml or kPlain
    std::uint32_t id = 0;
    std::uint32_t version = 0;    // NRML only
    std::size_t contentStart = 0; // behind the header
    std::size_t end = 0;          // one past the chunk's last byte
};

class ChunkWalker;
// Returns false to stop the walk as failed (after setting a problem).
using ChunkHandler = bool (*)(ChunkWalker& walker, const ChunkHeader& chunk, void* user);

class ChunkWalker {
public:
    ChunkWalker(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Handlers are keyed by type word and identifier; registering the same key
    // again replaces the earlier handler.
    void addHandler(std::uint32_t type, std::uint32_t id, ChunkHandler handler, void* user);

    // Walks from `offset` to the end of the data. A FORM or NRML chunk with a
    // handler is walked into after its handler returns (from where the
    // handler left the position); a plain chunk continues at its end. Chunks
    // without a handler are skipped whole. False when the data is malformed
    // or a handler failed; problem() says why.
    bool walk(std::size_t offset = 0);

    // Reads inside the chunk a handler was given, little-endian; false (and
    // a problem) when the chunk has fewer bytes left.
    bool readU32(std::uint32_t& v);
    bool readF32(float& v);
    bool skip(std::size_t count);
    // Bytes left in the chunk being read.
    std::size_t remaining() const { return limit_ - pos_; }
    std::size_t position() const { return pos_; }

    bool fail(const std::string& why);
    const std::string& problem() const { return problem_; }

private:
    struct Entry {
        std::uint32_t type, id;
        ChunkHandler handler;
        void* user;
    };
    bool readHeader(ChunkHeader& h, std::size_t parentEnd);
    std::uint32_t bigEndianAt(std::size_t at) const;

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t limit_ = 0;
    std::vector<Entry> handlers_;
    std::string problem_;
};

}  // namespace vl2probe
