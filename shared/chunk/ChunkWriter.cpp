/*
 * Implements the chunk writer. beginChunk writes a header with a zero size and records where the
 * chunk's data starts. The content writers append little-endian values. endChunk seeks back to
 * patch the big-endian size and then returns to the end of the file. Every failure passes through
 * fail(): only the first message is kept, and failed_ stays set until the next openFile, so later
 * calls keep returning false. closeFile flushes and closes, and folds an open chunk or an I/O
 * error into its result.
 */
#include "chunk/ChunkWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <sys/types.h>

namespace vl2 {

namespace {

// errno is read at once because building the string could change it. Callers set errno to 0 before
// the call they check, so an old code is not attached. The result looks like "write failed: "
// followed by the system's text.
std::string systemError(const char* what)
{
    const int err = errno;
    std::string text = what;
    if (err != 0) {
        text += ": ";
        text += std::strerror(err);
    }
    return text;
}

} // namespace

// The result of closeFile is dropped here, so a caller that needs to know about failure must call
// closeFile itself.
ChunkWriter::~ChunkWriter()
{
    if (file_ != nullptr)
        closeFile();
}

// The new stream is opened before the old one is closed, so a failed open leaves the current file
// and its state untouched. All per-file state is reset only after success.
bool ChunkWriter::openFile(const char* path)
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    if (file_ != nullptr)
        closeFile();
    file_ = file;
    depth_ = 0;
    failed_ = false;
    error_.clear();
    nonFinite_ = 0;
    return true;
}

// The first message wins, because later failures are often consequences of it.
void ChunkWriter::fail(const std::string& what)
{
    if (!failed_)
        error_ = what;
    failed_ = true;
}

// A zero-size write never touches the stream, so a null pointer with size 0 is fine. It still
// reports an earlier failure.
bool ChunkWriter::writeRaw(const void* data, std::size_t size)
{
    if (file_ == nullptr)
        return false;
    if (size == 0)
        return !failed_;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) {
        fail(systemError("write failed"));
        return false;
    }
    return !failed_;
}

// 0x01020304 goes out as the bytes 01 02 03 04. The fputc call is evaluated before && ok, so all
// four bytes are attempted even after one fails.
bool ChunkWriter::writeBigEndian32(std::uint32_t value, std::FILE* stream)
{
    if (stream == nullptr)
        return false;
    bool ok = true;
    for (int shift = 24; shift >= 0; shift -= 8)
        ok = std::fputc(static_cast<int>((value >> shift) & 0xFFu), stream) != EOF && ok;
    return ok;
}

// Callers check file_ first; writeBigEndian32 returns false for a null stream.
bool ChunkWriter::header32(std::uint32_t value)
{
    errno = 0;
    if (!writeBigEndian32(value, file_)) {
        fail(systemError("write failed"));
        return false;
    }
    return true;
}

// dataStart is the position plus 8, just behind the size word, for every kind. The size therefore
// also counts FORM's id and NRML's id and version: an empty FORM has size 4 and an empty NRML has
// size 8. Even when the position is unusable, the header is written and the depth rises, so every
// later endChunk still pairs with a record.
int ChunkWriter::beginChunk(std::uint32_t type, std::uint32_t id, std::uint32_t version)
{
    if (file_ == nullptr)
        return 0;
    // Slots are kept after endChunk and reused; the vector grows only when the writer goes deeper
    // than before.
    if (stack_.size() <= static_cast<std::size_t>(depth_))
        stack_.resize(static_cast<std::size_t>(depth_) + 1);
    ChunkRecord& record = stack_[static_cast<std::size_t>(depth_)];
    const off_t here = ftello(file_);
    // Offsets are 32-bit in the format: a file past 4 GiB cannot be described.
    if (here < 0)
        fail(systemError("cannot read file position"));
    else if (static_cast<std::uint64_t>(here) + 8 > std::numeric_limits<std::uint32_t>::max())
        fail("file too large for 32-bit chunk offsets");
    record.id = id;
    // Any type word other than FORM or NRML becomes a plain chunk.
    record.type = (type == kFormChunk || type == kNrmlChunk) ? type : kPlainChunk;
    record.dataStart = here < 0 ? 0 : static_cast<std::uint32_t>(here + 8);
    if (record.type != kPlainChunk) {
        header32(record.type);
        header32(0);
        header32(id);
        if (record.type == kNrmlChunk)
            header32(version);
    } else {
        header32(id);
        header32(0);
    }
    return ++depth_;
}

bool ChunkWriter::writeBytes(const void* data, std::size_t elementSize, std::size_t count)
{
    if (file_ == nullptr)
        return false;
    // This checks that elementSize times count cannot wrap around size_t; for example, a count of
    // SIZE_MAX with elementSize 2 fails here. An elementSize or count of 0 writes nothing.
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize) {
        fail("write too large");
        return false;
    }
    const std::size_t size = elementSize * count;
    if (size != 0 && data == nullptr) {
        fail("write from a null buffer");
        return false;
    }
    return writeRaw(data, size);
}

// The bytes go out little-endian whatever the host order is: 0x11223344 is written as 44 33 22 11.
bool ChunkWriter::writeUInt32(std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return writeRaw(bytes, sizeof bytes);
}

bool ChunkWriter::writeUInt16(std::uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    return writeRaw(bytes, sizeof bytes);
}

bool ChunkWriter::writeUInt8(std::uint8_t value)
{
    return writeRaw(&value, 1);
}

// memcpy takes the bit pattern without breaking aliasing rules. A NaN is counted and then written
// as the bits of 0.0f.
bool ChunkWriter::writeFloat(float value)
{
    static_assert(sizeof(float) == 4, "IEEE 754 single precision expected");
    if (!std::isfinite(value)) {
        ++nonFinite_;
        value = 0.0f;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeUInt32(bits);
}

bool ChunkWriter::writeDouble(double value)
{
    static_assert(sizeof(double) == 8, "IEEE 754 double precision expected");
    if (!std::isfinite(value)) {
        ++nonFinite_;
        value = 0.0;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The low word goes first, so the 8 bytes come out little-endian. 2.5 is 0x4004000000000000,
    // written as 00 00 00 00 00 00 04 40. Both halves are attempted even if the first one fails.
    const bool low = writeUInt32(static_cast<std::uint32_t>(bits));
    return writeUInt32(static_cast<std::uint32_t>(bits >> 32)) && low;
}

bool ChunkWriter::writeString(const char* text)
{
    if (file_ == nullptr)
        return false;
    // A null text gives length 0. writeRaw with size 0 never reads the pointer.
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        fail("text too long for a 32-bit length");
        return false;
    }
    const bool ok = writeUInt32(static_cast<std::uint32_t>(length));
    return writeRaw(text, length) && ok;
}

bool ChunkWriter::writeString(const std::string& text)
{
    if (file_ == nullptr)
        return false;
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        fail("text too long for a 32-bit length");
        return false;
    }
    const bool ok = writeUInt32(static_cast<std::uint32_t>(text.size()));
    return writeRaw(text.data(), text.size()) && ok;
}

// The depth is lowered before any check, so the stack stays balanced even when patching fails.
std::uint32_t ChunkWriter::endChunk()
{
    if (depth_ == 0 || file_ == nullptr)
        return 0;
    --depth_;
    const ChunkRecord& record = stack_[static_cast<std::size_t>(depth_)];
    errno = 0;
    const off_t end = ftello(file_);
    if (end < 0) {
        fail(systemError("cannot read file position"));
        return record.id;
    }
    // size = end - dataStart. Example: a FORM opened at offset 0 has dataStart 8, and after its id
    // the end is 12, so the size is 4. The comparison in the condition rejects an end that lies
    // before dataStart, where the subtraction would have wrapped.
    const std::uint64_t size = static_cast<std::uint64_t>(end) - record.dataStart;
    if (static_cast<std::uint64_t>(end) < record.dataStart || size > std::numeric_limits<std::uint32_t>::max()) {
        fail("chunk too large for a 32-bit size");
        return record.id;
    }
    // The size word sits 4 bytes before dataStart. After patching, the writer seeks back to end so
    // the next write appends.
    if (fseeko(file_, static_cast<off_t>(record.dataStart) - 4, SEEK_SET) != 0) {
        fail(systemError("seek failed"));
        return record.id;
    }
    header32(static_cast<std::uint32_t>(size));
    errno = 0;
    if (fseeko(file_, end, SEEK_SET) != 0)
        fail(systemError("seek failed"));
    return record.id;
}

// The open-chunk check comes first. ferror after fflush catches buffered writes that fwrite
// accepted but the system later refused. fclose is always attempted and the stack is freed even
// after an earlier failure.
bool ChunkWriter::closeFile()
{
    if (file_ == nullptr)
        return false;
    const bool balanced = depth_ == 0;
    if (!balanced)
        fail("file closed with " + std::to_string(depth_) + " chunk(s) still open");
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0)
        fail(systemError("write failed"));
    errno = 0;
    if (std::fclose(file_) != 0)
        fail(systemError("close failed"));
    file_ = nullptr;
    stack_.clear();
    stack_.shrink_to_fit();
    depth_ = 0;
    return !failed_;
}

} // namespace vl2
