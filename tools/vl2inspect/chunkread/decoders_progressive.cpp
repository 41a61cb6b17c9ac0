// Decoder of the progressive mesh chunk (VARY): the full mesh, then every
// edge collapse as a list of changes. The collapses are replayed while they
// are read, so a record that names a missing or already removed face, or a
// corner that does not hold the wedge it claims to replace, is reported at
// its offset, and so is a sequence that does not end at the coarsest mesh
// (the faces that lead the face list).
#include "chunkread/Decoders.h"

#include <string>
#include <vector>

namespace vl2::chunkread::decoders {

namespace {

// A removal change carries this value in both 16-bit wedge slots. The slots are read into 32-bit
// variables and compared against it.
constexpr std::uint32_t kNone16 = 0xFFFF;

// Reads count 32-bit floats in file order into a list.
Value floatList(ByteCursor& in, int count, const char* what)
{
    Value list = Value::list();
    for (int i = 0; i < count; ++i)
        list.push(Value::real(in.f32(what)));
    return list;
}

// Shortens the number-to-string conversions in the error messages below.
std::string text(std::uint64_t v) { return std::to_string(v); }

} // namespace

void progressiveMesh(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    Value& out = ctx.fields();
    out.add("name", Value::string(in.string("mesh name")));
    out.add("parent", Value::string(in.string("parent name")));
    const std::uint32_t V = in.u32("vertex count");
    const std::uint32_t W = in.u32("wedge count");
    const std::uint32_t F = in.u32("face count");
    const std::uint32_t C = in.u32("collapse count");
    out.add("vertexCount", Value::integer(V));
    out.add("wedgeCount", Value::integer(W));
    out.add("faceCount", Value::integer(F));
    out.add("collapseCount", Value::integer(C));
    out.add("format", Value::integer(in.u32("format word")));
    // Sizes first, so that no count out of the file sizes a container.
    in.needItems(V, 12, "positions");
    // Each wedge takes 28 bytes: a vertex index, three normal floats, two texture floats and a
    // colour word. The sums are computed in 64 bits so that large counts cannot wrap around.
    in.needItems(std::uint64_t(V) * 12 + std::uint64_t(W) * 28, 1, "positions and wedges");
    // Each face takes 28 bytes (material, three wedges, three references). Each collapse takes at
    // least its 4-byte change count. All of this is checked before any container is sized.
    in.needItems(std::uint64_t(V) * 12 + std::uint64_t(W) * 28 + std::uint64_t(F) * 28 + std::uint64_t(C) * 4, 1,
                 "positions, wedges, faces and collapse records");

    Value positions = Value::list();
    for (std::uint32_t i = 0; i < V; ++i)
        positions.push(floatList(in, 3, "position"));

    Value wedges = Value::list();
    for (std::uint32_t i = 0; i < W; ++i) {
        Value w = Value::record();
        const std::uint64_t at = in.fileOffset();
        const std::uint32_t vertex = in.u32("wedge vertex");
        // Wedges must name an existing position. Faces are checked against the wedge count the
        // same way below.
        if (vertex >= V)
            throw DecodeError(at, "wedge " + text(i) + " names vertex " + text(vertex) + " of " + text(V));
        w.add("vertex", Value::integer(vertex));
        w.add("normal", floatList(in, 3, "wedge normal"));
        w.add("uv", floatList(in, 2, "wedge texture coordinates"));
        w.add("colour", Value::integer(in.u32("wedge colour")));
        wedges.push(std::move(w));
    }

    // Corner wedges of every face, replayed through the collapses.
    std::vector<std::uint32_t> corners(std::size_t(F) * 3);
    // One flag per face. A removal clears it, and the final check compares the flags against the
    // coarsest mesh.
    std::vector<bool> alive(F, true);
    Value faces = Value::list();
    for (std::uint32_t i = 0; i < F; ++i) {
        Value f = Value::record();
        f.add("material", Value::integer(in.u32("face material")));
        Value ws = Value::list();
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t at = in.fileOffset();
            const std::uint32_t w = in.u32("face wedge");
            if (w >= W)
                throw DecodeError(at, "face " + text(i) + " names wedge " + text(w) + " of " + text(W));
            // This is the starting wedge of corner c of face i. Corner changes must find this
            // value, or a later one they set, in the slot.
            corners[std::size_t(i) * 3 + std::size_t(c)] = w;
            ws.push(Value::integer(w));
        }
        f.add("wedges", std::move(ws));
        Value refs = Value::list();
        for (int c = 0; c < 3; ++c)
            refs.push(Value::integer(std::int32_t(in.u32("face reference"))));
        f.add("refs", std::move(refs));
        faces.push(std::move(f));
    }

    Value collapses = Value::list();
    std::uint64_t removals = 0, cornerChanges = 0;
    // Each collapse is a change count followed by that many 12-byte changes: kind, packed face,
    // old wedge, new wedge.
    for (std::uint32_t r = 0; r < C; ++r) {
        const std::uint32_t n = in.u32("change count");
        in.needItems(n, 12, "changes");
        Value changes = Value::list();
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint64_t at = in.fileOffset();
            const std::uint32_t kind = in.u32("change kind");
            const std::uint32_t packed = in.u32("change face");
            const std::uint32_t from = in.u16("old wedge");
            const std::uint32_t to = in.u16("new wedge");
            // The low 28 bits hold the face and the top 4 bits the corner. For example, packed
            // 0x20000005 gives face 5, corner 2.
            const std::uint32_t face = packed & 0x0FFFFFFFu;
            const std::uint32_t corner = packed >> 28;
            const std::string where = "collapse " + text(r) + " change " + text(k) + ": ";
            if (kind > 1)
                throw DecodeError(at, where + "unknown change kind " + text(kind));
            if (face >= F)
                throw DecodeError(at, where + "face " + text(face) + " of " + text(F));
            // This check applies to both kinds, so a corner of a removed face cannot be moved
            // either.
            if (!alive[face])
                throw DecodeError(at, where + "face " + text(face) + " was already removed");
            Value change = Value::record();
            change.add("kind", Value::integer(kind));
            if (kind == 0) {
                // A removal must carry corner 0 and 0xFFFF in both wedge slots.
                if (corner != 0 || from != kNone16 || to != kNone16)
                    throw DecodeError(at, where + "a face removal carries a corner or wedges");
                alive[face] = false;
                ++removals;
                change.add("change", Value::string("remove face"));
                change.add("face", Value::integer(face));
            } else {
                // The 4 bits allow corners up to 15, but a face has only corners 0 to 2.
                if (corner > 2)
                    throw DecodeError(at, where + "corner " + text(corner));
                std::uint32_t& slot = corners[std::size_t(face) * 3 + corner];
                // The old wedge must be the one the replay currently holds, which includes earlier
                // changes to this same corner.
                if (from != slot)
                    throw DecodeError(at, where + "face " + text(face) + " corner " + text(corner) + " holds wedge " +
                                              text(slot) + ", not " + text(from));
                if (to >= W)
                    throw DecodeError(at, where + "new wedge " + text(to) + " of " + text(W));
                // Later changes to this corner are compared against the new wedge.
                slot = to;
                ++cornerChanges;
                change.add("change", Value::string("move corner"));
                change.add("face", Value::integer(face));
                change.add("corner", Value::integer(corner));
                change.add("from", Value::integer(from));
                change.add("to", Value::integer(to));
            }
            changes.push(std::move(change));
        }
        Value record = Value::record();
        record.add("changeCount", Value::integer(n));
        record.add("changes", std::move(changes));
        collapses.push(std::move(record));
    }
    // The coarsest mesh is the faces that lead the list: exactly those remain.
    const std::uint64_t remaining = F - removals;
    // Each removal clears a distinct live face, so removals never exceed F. For example, with F =
    // 10 and 4 removals, faces 0 to 5 must still be live and faces 6 to 9 removed.
    for (std::uint32_t i = 0; i < F; ++i)
        if (alive[i] != (i < remaining))
            throw DecodeError(in.fileOffset(), "after every collapse face " + text(i) +
                                                   (alive[i] ? " remains" : " is removed") +
                                                   ", but the coarsest mesh is the first " + text(remaining) +
                                                   " faces");

    out.add("faceRemovals", Value::integer(std::int64_t(removals)));
    out.add("cornerChanges", Value::integer(std::int64_t(cornerChanges)));
    // This copies the first and last collapse records, or an empty Value when there are none. It
    // must happen before collapses is moved out below.
    out.add("firstCollapse", C > 0 ? collapses[0] : Value());
    out.add("lastCollapse", C > 0 ? collapses[C - 1] : Value());
    out.add("positions", std::move(positions));
    out.add("wedges", std::move(wedges));
    out.add("faces", std::move(faces));
    out.add("collapses", std::move(collapses));
}

} // namespace vl2::chunkread::decoders
