/*
 * Reads a chunked binary file into a tree of Chunk records and reports anything malformed as a
 * list of problems tagged with file offsets, instead of stopping at the first error. readChunkFile
 * loads the bytes within size limits and hands them to parseChunkBytes, which runs a Parser over
 * the whole buffer as one top-level sequence. Parser::parseSequence calls parseOne for each chunk
 * in turn. parseOne checks the big-endian header, and decodeContents then picks a table decoder
 * through findDecoder. A FORM or other container has its sub-chunks parsed before its decoder
 * runs, so the decoder can see them. The ChunkFile lookups then walk the finished tree by name.
 */
#include "chunkread/ChunkReader.h"

#include "chunkread/Decoders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>

namespace vl2::chunkread {

namespace {

constexpr std::uint32_t kForm = 0x464F524Du; // "FORM"
constexpr std::uint32_t kNrml = 0x4E524D4Cu; // "NRML"

// Reads four bytes with the most significant byte first, so bytes 00 00 01 02 give 258. The caller
// must already know that four bytes remain at p.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Accepts a word only if all four bytes are printable ASCII from 0x20 to 0x7E. Space padding
// passes, but zero or control bytes fail. The parser uses this as its test of whether a position
// holds a chunk header at all.
bool printableId(std::uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (id >> shift) & 0xFFu;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

std::string hexBytes(const std::uint8_t* p, std::size_t n)
{
    std::string out;
    // Two hex digits plus the terminator; %02X of a byte never needs more.
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        // A space goes only between bytes, so {0x01, 0xAB} gives "01 AB".
        if (i != 0)
            out += ' ';
        out += buf;
    }
    return out;
}

// Names the enclosing chunk for problem messages; a null parent means the top-level sequence.
std::string where(const Chunk* parent)
{
    if (parent == nullptr)
        return "the file";
    return "'" + parent->name + "' (offset " + std::to_string(parent->offset) + ")";
}

// Matches path parts level by level. The part at `level` must equal the chunk's four-character
// name, trailing spaces included, or be "*". A match on the last part is recorded; otherwise the
// search descends into that chunk's children with the next part. For example, {"HVMD", "*"} yields
// every child of each top-level HVMD in file order.
void collect(const std::vector<Chunk>& chunks, const std::vector<std::string_view>& parts, std::size_t level,
             std::vector<const Chunk*>& out, bool firstOnly)
{
    for (const Chunk& chunk : chunks) {
        // The check sits at the top of the loop so that, once a deeper call has found a result,
        // every enclosing level also stops.
        if (firstOnly && !out.empty())
            return;
        if (parts[level] != "*" && parts[level] != chunk.name)
            continue;
        if (level + 1 == parts.size())
            out.push_back(&chunk);
        else
            collect(chunk.children, parts, level + 1, out, firstOnly);
    }
}

// Preorder search at any depth: a chunk is listed before its descendants, and a match does not
// stop the descent, so nested chunks with the same name all appear.
void collectDeep(const std::vector<Chunk>& chunks, std::string_view id, std::vector<const Chunk*>& out)
{
    for (const Chunk& chunk : chunks) {
        if (chunk.name == id)
            out.push_back(&chunk);
        collectDeep(chunk.children, id, out);
    }
}

// Empty parts from leading, trailing or doubled slashes are dropped. Tracing "/HVMD//SIMP/" gives
// {"HVMD", "SIMP"}, and both "" and "/" give no parts.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0)
            parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

// Counts each chunk once, at its own level, over the whole tree.
std::size_t countChunks(const std::vector<Chunk>& chunks)
{
    std::size_t n = chunks.size();
    for (const Chunk& chunk : chunks)
        n += countChunks(chunk.children);
    return n;
}

} // namespace

// Walks the bytes of one file; owns the problem list while parsing.
class Parser {
public:
    // Holds references only, so the bytes, options and problem list must outlive the parser.
    // parseChunkBytes keeps the first and last in the ChunkFile it returns.
    Parser(const std::vector<std::uint8_t>& bytes, const ReadOptions& options, std::vector<Problem>& problems)
        : bytes_(bytes), options_(options), problems_(problems) {}

    // `fieldsRead`: a decoder reads the children's fields after the sequence.
    bool parseSequence(std::uint64_t begin, std::uint64_t end, const Chunk* parent, int depth, std::vector<Chunk>& out,
                       bool fieldsRead = false);

    // Recording a problem does not stop parsing; callers decide whether to go on.
    void problem(std::uint64_t offset, std::string message) { problems_.push_back({offset, std::move(message)}); }
    // A single budget per file, reached by decoders through DecodeContext::listBudget.
    ListBudget& listBudget() { return listBudget_; }

private:
    bool parseOne(std::uint64_t pos, std::uint64_t end, const Chunk* parent, int depth, Chunk& chunk);
    void decodeContents(Chunk& chunk, const Chunk* parent, int depth);

    const std::vector<std::uint8_t>& bytes_;
    const ReadOptions& options_;
    std::vector<Problem>& problems_;
    // Running total of the Data contents handed to decoders, compared with
    // options_.maxDecodedBytes.
    std::uint64_t decodedBytes_ = 0;
    ListBudget listBudget_;
};

namespace {

// Replaces the fields of the chunk and of all its descendants with empty records, keeping the
// tree's structure and offsets.
void dropFields(Chunk& chunk)
{
    chunk.fields = Value::record();
    for (Chunk& child : chunk.children)
        dropFields(child);
}

} // namespace

// The depth check comes first, so a sequence nested past maxDepth yields one problem and no
// chunks. On a false return, out keeps the chunks parsed before the bad header, and the chunk that
// failed is not added.
bool Parser::parseSequence(std::uint64_t begin, std::uint64_t end, const Chunk* parent, int depth,
                           std::vector<Chunk>& out, bool fieldsRead)
{
    if (depth > options_.maxDepth) {
        problem(begin, "chunks nested deeper than " + std::to_string(options_.maxDepth) + " levels");
        return false;
    }
    std::uint64_t pos = begin;
    while (pos < end) {
        Chunk chunk;
        if (!parseOne(pos, end, parent, depth, chunk))
            return false; // the rest of this sequence cannot be located
        pos = chunk.end();
        // fieldsRead is true when a parent's decoder will still read these children, so check-only
        // mode keeps their fields for it.
        if (options_.checkOnly && !fieldsRead)
            dropFields(chunk); // checked; nothing reads its values any more
        out.push_back(std::move(chunk));
    }
    return true;
}

// Checks run in this order: an 8-byte header fits, the identifier is printable, and the declared
// size fits in what remains. For FORM and NRML it also checks that the inner identifier, and for
// NRML the version, fit and are printable. Each failure records one problem and returns false. A
// decoder error does not make this return false.
bool Parser::parseOne(std::uint64_t pos, std::uint64_t end, const Chunk* parent, int depth, Chunk& chunk)
{
    const std::uint64_t remaining = end - pos;
    const std::uint8_t* p = bytes_.data() + pos;
    if (remaining < 8) {
        problem(pos, "truncated chunk header: " + std::to_string(remaining) + " byte(s) left in " + where(parent) +
                         ", a header needs 8");
        return false;
    }
    const std::uint32_t word = be32(p);
    if (!printableId(word)) {
        if (pos == 0)
            problem(pos, "not a chunk file: the first bytes " + hexBytes(p, 4) +
                             " are not a four-character chunk identifier");
        else
            problem(pos, "bytes " + hexBytes(p, 4) + " in " + where(parent) + " are not a chunk identifier");
        return false;
    }
    const std::uint32_t size = be32(p + 4);
    chunk.offset = pos;
    chunk.size = size;
    // remaining is at least 8 here, so the subtraction cannot wrap. For example, with 20 bytes
    // left, a declared size of 16 exceeds 12 and is refused.
    if (size > remaining - 8) {
        std::string what = "chunk '" + idToText(word) + "'";
        // When the inner identifier is readable the message names it, as in FORM 'HVMD', so a
        // truncated container is easier to place.
        if ((word == kForm || word == kNrml) && remaining >= 12 && printableId(be32(p + 8)))
            what = idToText(word) + " '" + idToText(be32(p + 8)) + "'";
        problem(pos, what + " declares size " + std::to_string(size) + " but only " +
                         std::to_string(remaining - 8) + " byte(s) remain in " + where(parent));
        return false;
    }
    std::uint64_t header = 8;
    if (word == kForm || word == kNrml) {
        // The inner identifier, and for NRML the version, are counted inside the declared size. An
        // NRML chunk of size 8 therefore has a 16-byte header and no data.
        const std::uint32_t need = word == kForm ? 4 : 8;
        if (size < need) {
            problem(pos, std::string(word == kForm ? "FORM" : "NRML") + " chunk has size " + std::to_string(size) +
                             ", too small for its " + (word == kForm ? "identifier" : "identifier and version") +
                             " (needs " + std::to_string(need) + ")");
            return false;
        }
        chunk.kind = word == kForm ? ChunkKind::Form : ChunkKind::Nrml;
        chunk.id = be32(p + 8);
        if (!printableId(chunk.id)) {
            problem(pos + 8, "bytes " + hexBytes(p + 8, 4) + " of the " + kindName(chunk.kind) +
                                 " chunk at offset " + std::to_string(pos) + " are not a chunk identifier");
            return false;
        }
        // The size check above ensures that bytes 8 to 15 lie inside this chunk and so inside the
        // buffer.
        if (chunk.kind == ChunkKind::Nrml)
            chunk.version = be32(p + 12);
        header += need;
    } else {
        chunk.kind = ChunkKind::Plain;
        chunk.id = word;
    }
    chunk.name = idToText(chunk.id);
    chunk.dataOffset = pos + header;
    // For example, a FORM of size 100 has a 12-byte header and 96 data bytes. A plain chunk of
    // size 100 keeps all 100.
    chunk.dataSize = std::uint64_t(size) + 8 - header;
    // The chunk is still a local of parseSequence here. Its address serves as the parent of its
    // sub-chunks while they are parsed and decoded, which lets a child's decoder look at earlier
    // siblings through parent->children.
    decodeContents(chunk, parent, depth);
    return true;
}

// Without a table entry, a FORM is treated as a sub-chunk sequence and every other kind as opaque
// data. Sub-chunks are parsed one level deeper before any decoder runs. A known container without
// a decode function counts as decoded; an unknown chunk does not.
void Parser::decodeContents(Chunk& chunk, const Chunk* parent, int depth)
{
    const DecoderEntry* entry = findDecoder(chunk.kind, chunk.id, parent, chunk.version);
    const Contents contents = entry != nullptr ? entry->contents
                              : chunk.kind == ChunkKind::Form ? Contents::Chunks
                                                              : Contents::Data;
    if (entry != nullptr)
        chunk.decoder = entry->description;

    if (contents == Contents::Chunks)
        parseSequence(chunk.dataOffset, chunk.end(), &chunk, depth + 1, chunk.children,
                      entry != nullptr && entry->decode != nullptr);
    if (entry == nullptr || entry->decode == nullptr) {
        chunk.decoded = entry != nullptr;
        return;
    }
    if (contents == Contents::Data) {
        // Check-only mode skips the limit. For example, with a limit of 1000 and 900 already
        // decoded, a 200-byte chunk is skipped with a note, decoded stays false, and the total
        // stays 900.
        if (!options_.checkOnly && decodedBytes_ + chunk.dataSize > options_.maxDecodedBytes) {
            chunk.decoder += " (not decoded: decode limit reached)";
            return;
        }
        decodedBytes_ += chunk.dataSize;
    }
    // Chunks contents get an empty cursor, so such a decoder works only from the children already
    // parsed.
    ByteCursor in(bytes_.data() + chunk.dataOffset, contents == Contents::Data ? chunk.dataSize : 0,
                  chunk.dataOffset);
    DecodeContext ctx(in, chunk, parent, *this, depth);
    try {
        entry->decode(ctx);
        // A Data decoder must consume every byte. Any bytes left become a DecodeError at the first
        // unread one. Layouts ending in sub-chunks consume their tail through parseChildren.
        if (!in.atEnd())
            throw DecodeError(in.fileOffset(), std::to_string(in.remaining()) + " byte(s) left after the decoded fields");
        chunk.decoded = true;
    } catch (const DecodeError& e) {
        problem(e.offset(), "in " + std::string(kindName(chunk.kind)) + " '" + chunk.name + "' at offset " +
                                std::to_string(chunk.offset) + ": " + e.what());
    }
}

ListBudget& DecodeContext::listBudget()
{
    return parser_.listBudget();
}

// Treats the cursor's unread bytes as a sub-chunk sequence. It skips them first so the decoder's
// end check passes. For example, with 40 data bytes of which 12 are read, children are parsed from
// dataOffset+12 to dataOffset+40.
bool DecodeContext::parseChildren()
{
    const std::uint64_t begin = in.fileOffset();
    const std::uint64_t end = begin + in.remaining();
    in.skip(in.remaining());
    return parser_.parseSequence(begin, end, &chunk, depth_ + 1, chunk.children, true);
}

const char* kindName(ChunkKind kind)
{
    switch (kind) {
    case ChunkKind::Form:
        return "FORM";
    case ChunkKind::Nrml:
        return "NRML";
    case ChunkKind::Plain:
        break;
    }
    return "plain";
}

// Packs the first four characters with the most significant byte first, padding short text with
// spaces and ignoring anything past four. So "MAD" gives the same value as "MAD ", matching the
// order be32 reads.
std::uint32_t idFromText(std::string_view text)
{
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id = (id << 8) | (i < text.size() ? std::uint8_t(text[i]) : std::uint8_t(' '));
    return id;
}

// Copies the four bytes back as characters unchanged, including any unprintable ones.
std::string idToText(std::uint32_t id)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((id >> (24 - 8 * i)) & 0xFFu);
    return text;
}

// Looks only at direct children and returns the first match in file order.
const Chunk* Chunk::child(std::string_view id) const
{
    for (const Chunk& c : children)
        if (c.name == id)
            return &c;
    return nullptr;
}

std::vector<const Chunk*> Chunk::childrenWithId(std::string_view id) const
{
    std::vector<const Chunk*> out;
    for (const Chunk& c : children)
        if (c.name == id)
            out.push_back(&c);
    return out;
}

// One line per problem, in the order recorded.
std::string ChunkFile::problemText() const
{
    std::ostringstream out;
    for (const Problem& p : problems)
        out << "offset " << p.offset << ": " << p.message << '\n';
    return out.str();
}

// Returns the first match in depth-first file order, or nullptr for an empty path or no match.
const Chunk* ChunkFile::find(std::string_view path) const
{
    const std::vector<std::string_view> parts = splitPath(path);
    if (parts.empty())
        return nullptr;
    std::vector<const Chunk*> out;
    collect(chunks, parts, 0, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<const Chunk*> ChunkFile::findAll(std::string_view path) const
{
    const std::vector<std::string_view> parts = splitPath(path);
    std::vector<const Chunk*> out;
    if (!parts.empty())
        collect(chunks, parts, 0, out, false);
    return out;
}

std::vector<const Chunk*> ChunkFile::findDeep(std::string_view id) const
{
    std::vector<const Chunk*> out;
    collectDeep(chunks, id, out);
    return out;
}

std::size_t ChunkFile::chunkCount() const
{
    return countChunks(chunks);
}

// fileSize is set before the bytes are moved. Parse problems never throw; a ChunkFile always comes
// back, and callers must inspect its problems. An empty buffer yields a single problem and no
// chunks.
ChunkFile parseChunkBytes(std::vector<std::uint8_t> bytes, const ReadOptions& options)
{
    ChunkFile file;
    file.fileSize = bytes.size();
    file.bytes = std::move(bytes);
    if (file.bytes.empty()) {
        file.problems.push_back({0, "the file is empty: no chunks"});
        return file;
    }
    Parser parser(file.bytes, options, file.problems);
    parser.parseSequence(0, file.bytes.size(), nullptr, 0, file.chunks);
    return file;
}

// Any failure to open or read returns a ChunkFile holding just the path and one problem. For a
// regular file the size limit is checked from fstat before reading anything; other files are
// limited while being read.
ChunkFile readChunkFile(const std::string& path, const ReadOptions& options)
{
    ChunkFile failed;
    failed.path = path;
    // Cleared so that strerror reports the error set by fopen.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        failed.problems.push_back({0, "cannot open '" + path + "': " + std::strerror(errno)});
        return failed;
    }
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;
    struct stat info;
    if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > options.maxFileSize)
            tooLarge = true; // refused before reading a byte
        else
            bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    // Reads in 64 KiB blocks, and a short read ends the loop, whether at end of file or on an
    // error.
    std::vector<std::uint8_t> buffer(1 << 16);
    while (!tooLarge) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        // The limit is checked before appending. With a limit of 100000, 65536 bytes held and
        // another full block read, 131072 exceeds it and the file is refused.
        if (bytes.size() + n > options.maxFileSize) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
        if (n < buffer.size())
            break;
    }
    // ferror must be asked before fclose releases the stream.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) {
        failed.problems.push_back(
            {0, "'" + path + "' is larger than the " + std::to_string(options.maxFileSize) + " bytes this reader accepts"});
        return failed;
    }
    if (readError) {
        failed.problems.push_back({0, "cannot read '" + path + "'"});
        return failed;
    }
    // The path is set afterwards because parseChunkBytes sees only the bytes.
    ChunkFile file = parseChunkBytes(std::move(bytes), options);
    file.path = path;
    return file;
}

} // namespace vl2::chunkread
