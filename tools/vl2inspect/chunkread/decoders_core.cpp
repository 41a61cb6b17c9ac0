// Decoders of the standard chunks and the INFO form.
#include "chunkread/Decoders.h"

namespace vl2::chunkread::decoders {

// Reads a 32-bit index count, then that many 16-bit indices, each of which must be below limit.
// The indices are stored only if the file's list budget allows; otherwise just the highest index
// is kept. The beyond callback builds the error text from the index's position and value. When
// withTriangleCount is set, the triangle count is also recorded, for example 9 indices give 3
// triangles.
void triangleIndices(DecodeContext& ctx, std::uint32_t limit, bool withTriangleCount,
                     const std::function<std::string(std::uint32_t position, std::uint16_t index)>& beyond)
{
    ByteCursor& in = ctx.in;
    const std::uint64_t countAt = in.fileOffset();
    const std::uint32_t indexCount = in.u32("index count");
    // A count such as 10 fails here before any index is read.
    if (indexCount % 3 != 0)
        throw DecodeError(countAt, "index count " + std::to_string(indexCount) + " is not three per triangle");
    // The two bytes per index are checked up front, so a huge count fails at once rather than
    // partway through the loop.
    in.needItems(indexCount, 2, "indices");
    ctx.fields().add("indexCount", Value::integer(indexCount));
    if (withTriangleCount)
        ctx.fields().add("triangleCount", Value::integer(indexCount / 3));
    // Asks the budget for one unit per index; the answer decides whether the indices are listed.
    const bool listed = ctx.listBudget().take(indexCount);
    // The pointer refers to the list just added to the fields, and stays null when the budget
    // refused.
    Value* indices = listed ? &ctx.fields().add("indices", Value::list()) : nullptr;
    std::uint16_t highest = 0;
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        const std::uint64_t at = in.fileOffset();
        const std::uint16_t index = in.u16("index");
        // With a limit of 0, any index at all is rejected.
        if (index >= limit)
            throw DecodeError(at, beyond(i, index));
        if (indices != nullptr)
            indices->push(Value::integer(index));
        else if (index > highest)
            highest = index;
    }
    if (!listed)
        addUnlistedIndices(ctx.fields(), highest);
}

void version(DecodeContext& ctx)
{
    ctx.fields().add("version", Value::integer(ctx.in.u32("version")));
}

void name(DecodeContext& ctx)
{
    // There is no length prefix: every byte left in the chunk becomes the name.
    ctx.fields().add("name", Value::string(ctx.in.chars(ctx.in.remaining())));
}

void badData(DecodeContext& ctx)
{
    ctx.fields().add("text", Value::string(ctx.in.chars(ctx.in.remaining())));
}

// WARN and ERRR: a 32-bit length, then the characters.
void messageText(DecodeContext& ctx)
{
    const std::uint64_t start = ctx.in.fileOffset();
    const std::uint32_t length = ctx.in.u32("text length");
    // The length must equal the remaining bytes exactly, so neither trailing bytes nor a short
    // text are accepted.
    if (length != ctx.in.remaining())
        throw DecodeError(start, "text length " + std::to_string(length) + " does not match the " +
                                     std::to_string(ctx.in.remaining()) + " byte(s) that follow");
    ctx.fields().add("length", Value::integer(length));
    ctx.fields().add("text", Value::string(ctx.in.chars(length, "text")));
}

// OWNR: the user-name service's count (terminator included), then the bytes.
void owner(DecodeContext& ctx)
{
    const std::uint64_t start = ctx.in.fileOffset();
    const std::uint32_t count = ctx.in.u32("user name count");
    // A count smaller than the remaining bytes is accepted; the bytes after the name are left
    // unread here.
    if (count > ctx.in.remaining())
        throw DecodeError(start, "user name count " + std::to_string(count) + " exceeds the " +
                                     std::to_string(ctx.in.remaining()) + " byte(s) that follow");
    std::string user = ctx.in.chars(count, "user name");
    // A count of 0 gives an empty user with no terminator check; otherwise the last byte read must
    // be zero and is dropped.
    if (!user.empty()) {
        if (user.back() != '\0')
            throw DecodeError(ctx.in.fileOffset() - 1, "user name is not terminated by a zero byte");
        user.pop_back();
    }
    ctx.fields().add("count", Value::integer(count));
    ctx.fields().add("user", Value::string(std::move(user)));
}

} // namespace vl2::chunkread::decoders
