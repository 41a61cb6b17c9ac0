// Decoders of the per-mesh bounds records (BSRM) and goblin groups (GOBG).
#include "chunkread/Decoders.h"

#include <string>

namespace vl2::chunkread::decoders {

namespace {

Value vectors(ByteCursor& in, std::uint32_t count, const char* what)
{
    in.needItems(count, 12, what);
    Value list = Value::list();
    for (std::uint32_t i = 0; i < count; ++i) {
        Value v = Value::list();
        for (int k = 0; k < 3; ++k)
            v.push(Value::real(in.f32(what)));
        list.push(std::move(v));
    }
    return list;
}

// A table of vectors, then 16-bit indices into it, three per triangle.
void indexedTable(DecodeContext& ctx, const char* table, const char* countName)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32(countName);
    ctx.fields().add(countName, Value::integer(count));
    ctx.fields().add(table, vectors(in, count, table));
    triangleIndices(ctx, count, true, [&](std::uint32_t position, std::uint16_t index) {
        return "index " + std::to_string(position) + " is " + std::to_string(index) + ", beyond the " +
               std::to_string(count) + " entries of the " + table;
    });
}

} // namespace

// BSRM: DESC, BBOX, BSPH, TRIS, VNRM and SSUB in this order; the grid's
// triangle numbers and the normal indices must match the triangles.
void boundsRecord(DecodeContext& ctx)
{
    static const char* const order[] = {"DESC", "BBOX", "BSPH", "TRIS", "VNRM", "SSUB"};
    const std::vector<Chunk>& children = ctx.chunk.children;
    if (children.size() != 6)
        throw DecodeError(ctx.chunk.dataOffset, "a bounds record holds DESC, BBOX, BSPH, TRIS, VNRM and SSUB, not " +
                                                    std::to_string(children.size()) + " chunk(s)");
    for (std::size_t i = 0; i < 6; ++i)
        if (children[i].kind != ChunkKind::Nrml || children[i].name != order[i])
            throw DecodeError(children[i].offset, "chunk " + std::to_string(i) + " of a bounds record is '" +
                                                      children[i].name + "', not " + order[i]);
    const Value* triangles = children[3].field("triangleCount");
    const Value* normalTriangles = children[4].field("triangleCount");
    const Value* highest = children[5].field("highestTriangle");
    if (triangles != nullptr && normalTriangles != nullptr && triangles->asInt() != normalTriangles->asInt())
        throw DecodeError(children[4].dataOffset, "VNRM indexes " + std::to_string(normalTriangles->asInt()) +
                                                      " triangles, TRIS " + std::to_string(triangles->asInt()));
    if (triangles != nullptr && highest != nullptr && highest->asInt() >= triangles->asInt())
        throw DecodeError(children[5].dataOffset, "SSUB lists triangle " + std::to_string(highest->asInt()) +
                                                      " of a mesh with " + std::to_string(triangles->asInt()) +
                                                      " triangles");
}

void boundsDescription(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("mesh name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    const std::uint32_t value = in.u32("kind");
    ctx.fields().add("value", Value::integer(static_cast<std::int32_t>(value)));
    ctx.fields().add("kind", Value::string(value == 1 ? "mesh" : value == 0 ? "goblins" : "unknown"));
}

void boundsTriangles(DecodeContext& ctx)
{
    indexedTable(ctx, "positions", "positionCount");
}

void boundsNormals(DecodeContext& ctx)
{
    indexedTable(ctx, "normals", "normalCount");
}

// SSUB: the grid's cell counts, then per cell its triangle numbers; besides
// the cells, a summary of how full they are.
void subdivision(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    std::uint32_t n[3];
    std::uint64_t cellCount = 1;
    static const char* const axis[] = {"nx", "ny", "nz"};
    for (int a = 0; a < 3; ++a) {
        const std::uint64_t at = in.fileOffset();
        n[a] = in.u32(axis[a]);
        if (n[a] == 0)
            throw DecodeError(at, std::string("cell count ") + axis[a] + " is 0");
        cellCount *= n[a];
        // Every cell takes at least its 4-byte count: checked before the
        // next product so that it cannot overflow.
        in.needItems(cellCount, 4, "cells");
        ctx.fields().add(axis[a], Value::integer(n[a]));
    }
    ctx.fields().add("cellCount", Value::integer(static_cast<std::int64_t>(cellCount)));
    // The lists stop when the file's list budget is spent; the summary and
    // checks cover every cell.
    ListBudget& budget = ctx.listBudget();
    Value cells = Value::list();
    bool listed = true;
    std::uint64_t entries = 0, empty = 0, fullest = 0, fullestCount = 0;
    std::int64_t highest = -1;
    for (std::uint64_t c = 0; c < cellCount; ++c) {
        const std::uint32_t count = in.u32("cell triangle count");
        in.needItems(count, 2, "cell triangles");
        // A cell's own list counts too: empty cells are not free.
        listed = budget.take(std::uint64_t(count) + 1);
        Value cell = Value::list();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint16_t t = in.u16("triangle number");
            if (t > highest)
                highest = t;
            if (listed)
                cell.push(Value::integer(t));
        }
        if (listed)
            cells.push(std::move(cell));
        entries += count;
        if (count == 0)
            ++empty;
        if (count > fullestCount) {
            fullestCount = count;
            fullest = c;
        }
    }
    ctx.fields().add("entries", Value::integer(static_cast<std::int64_t>(entries)));
    ctx.fields().add("emptyCells", Value::integer(static_cast<std::int64_t>(empty)));
    Value top = Value::record();
    top.add("cell", Value::integer(static_cast<std::int64_t>(fullest)));
    top.add("x", Value::integer(static_cast<std::int64_t>(fullest % n[0])));
    top.add("y", Value::integer(static_cast<std::int64_t>(fullest / n[0] % n[1])));
    top.add("z", Value::integer(static_cast<std::int64_t>(fullest / n[0] / n[1])));
    top.add("count", Value::integer(static_cast<std::int64_t>(fullestCount)));
    ctx.fields().add("fullestCell", std::move(top));
    ctx.fields().add("highestTriangle", Value::integer(highest));
    ctx.fields().add("cellsListed", Value::integer(listed ? 1 : 0));
    if (listed)
        ctx.fields().add("cells", std::move(cells));
}

// GOBG: the group's name and parent, then its basic mesh (none when the
// group's geometry could not be built).
void goblinGroup(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint64_t nameAt = in.fileOffset();
    const std::string name = in.string("group name");
    const std::string parent = in.string("parent name");
    ctx.fields().add("name", Value::string(name));
    ctx.fields().add("parent", Value::string(parent));
    if (name != parent + "_goblins")
        throw DecodeError(nameAt, "goblin group '" + name + "' is not named after its parent '" + parent + "'");
    if (!ctx.parseChildren())
        return;
    const std::vector<Chunk>& children = ctx.chunk.children;
    if (children.size() > 1 || (children.size() == 1 && (children[0].kind != ChunkKind::Nrml ||
                                                          children[0].name != "BMSH")))
        throw DecodeError(ctx.chunk.dataOffset, "a goblin group holds at most one BMSH");
    ctx.fields().add("hasMesh", Value::integer(children.empty() ? 0 : 1));
}

} // namespace vl2::chunkread::decoders
