/*
 * The walk keeps a stack of the ends of the forms it has entered and reads each header against the
 * innermost end. It then either skips the chunk or bounds pos_ and limit_ to it for its handler.
 * Handlers read through readU32, readF32 and skip, which check remaining(), so pos_ never passes
 * limit_. fail keeps the first message, so a handler's specific problem survives the generic one
 * that walk adds afterwards.
 */
#include "ChunkWalker.h"

#include <cstring>

namespace vl2probe {

std::string fourCCText(std::uint32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Bytes outside printable ASCII show as '?'.
        const char c = char((id >> shift) & 0xff);
        s += c >= 32 && c < 127 ? c : '?';
    }
    return s;
}

void ChunkWalker::addHandler(std::uint32_t type, std::uint32_t id, ChunkHandler handler, void* user) {
    for (Entry& e : handlers_)
        if (e.type == type && e.id == id) {
            e.handler = handler;
            e.user = user;
            return;
        }
    handlers_.push_back(Entry{type, id, handler, user});
}

bool ChunkWalker::fail(const std::string& why) {
    if (problem_.empty()) problem_ = why;
    return false;
}

std::uint32_t ChunkWalker::bigEndianAt(std::size_t at) const {
    return std::uint32_t(data_[at]) << 24 | std::uint32_t(data_[at + 1]) << 16 | std::uint32_t(data_[at + 2]) << 8 |
           std::uint32_t(data_[at + 3]);
}

bool ChunkWalker::readHeader(ChunkHeader& h, std::size_t parentEnd) {
    const std::size_t at = pos_;
    // A header is a 4-byte word and a 4-byte big-endian size; walk reads a header only while pos_
    // is below parentEnd, so this subtraction cannot wrap.
    if (parentEnd - at < 8)
        return fail("chunk header at offset " + std::to_string(at) + " runs past the end of its container");
    const std::uint32_t word = bigEndianAt(at);
    const std::uint32_t size = bigEndianAt(at + 4);
    const std::size_t after = at + 8;
    const std::size_t left = parentEnd - after;
    std::size_t extra = 0;  // header words counted in the size
    // A FORM's size counts its 4-byte identifier, and an NRML's size counts its identifier and
    // version.
    if (word == kForm) extra = 4;
    else if (word == kNrml) extra = 8;
    if (size < extra || left < extra)
        return fail("chunk " + fourCCText(word) + " at offset " + std::to_string(at) + " is too short for its header");
    h.type = extra ? word : kPlain;
    h.id = extra ? bigEndianAt(after) : word;
    h.version = word == kNrml ? bigEndianAt(after + 4) : 0;
    // Example: a FORM at offset 0 claiming 0xfffffff0 bytes in a 12-byte file has 4 bytes left and
    // fails here.
    if (size > left)
        return fail("chunk " + fourCCText(h.id) + " at offset " + std::to_string(at) + " claims " + std::to_string(size) +
                    " bytes, but its container has " + std::to_string(left) + " left");
    h.contentStart = after + extra;
    h.end = after + size;
    return true;
}

bool ChunkWalker::walk(std::size_t offset) {
    if (offset > size_) return fail("walk starts past the end of the data");
    pos_ = offset;
    limit_ = size_;
    std::vector<std::size_t> ends;  // ends of the containers walked into, innermost last
    for (;;) {
        while (!ends.empty() && pos_ >= ends.back()) ends.pop_back();
        if (pos_ >= size_) break;
        const std::size_t parentEnd = ends.empty() ? size_ : ends.back();
        ChunkHeader h;
        if (!readHeader(h, parentEnd)) return false;
        const Entry* found = nullptr;
        for (const Entry& e : handlers_)
            if (e.type == h.type && e.id == h.id) found = &e;
        if (!found) {
            pos_ = h.end;
            continue;
        }
        // Copied: the handler may register further handlers.
        const Entry entry = *found;
        pos_ = h.contentStart;
        limit_ = h.end;
        // A handler that registers a new key can make handlers_ reallocate, which is why entry was
        // copied first.
        const bool ok = entry.handler(*this, h, entry.user);
        // Outside a handler, limit_ is the end of the data.
        limit_ = size_;
        if (!ok) return fail("chunk " + fourCCText(h.id) + " could not be read");
        if (h.type == kPlain) pos_ = h.end;  // whatever the handler left unread
        else ends.push_back(h.end);          // its children follow where the handler stopped
    }
    return true;
}

bool ChunkWalker::readU32(std::uint32_t& v) {
    if (remaining() < 4) return fail("chunk ends inside a value at offset " + std::to_string(pos_));
    const std::uint8_t* p = data_ + pos_;
    // Little-endian, so the bytes 01 00 00 00 give 1.
    v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    pos_ += 4;
    return true;
}

bool ChunkWalker::readF32(float& v) {
    std::uint32_t bits;
    if (!readU32(bits)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool ChunkWalker::skip(std::size_t count) {
    // Comparing against remaining() instead of adding count to pos_ keeps a huge count, such as a
    // length of 0xffffffff, from wrapping.
    if (remaining() < count)
        return fail("chunk holds " + std::to_string(remaining()) + " more bytes at offset " + std::to_string(pos_) +
                    ", " + std::to_string(count) + " wanted");
    pos_ += count;
    return true;
}

}  // namespace vl2probe
