// Decoders of the detail sections: collision meshes, the bounding volume,
// damage points and docking paths.
#include "chunkread/Decoders.h"

#include <cmath>

namespace vl2::chunkread::decoders {

namespace {

// Reads count consecutive 32-bit floats, in file order, into a list, labelling each read with
// what.
Value floats(ByteCursor& in, int count, const char* what)
{
    Value list = Value::list();
    for (int i = 0; i < count; ++i)
        list.push(Value::real(in.f32(what)));
    return list;
}

// Reinterprets the unsigned 32-bit value as signed, so 0xFFFFFFFF reads as -1.
std::int32_t i32(ByteCursor& in, const char* what)
{
    return static_cast<std::int32_t>(in.u32(what));
}

} // namespace

// COLD: the joint's name, then BBOX, BSPH and TRIS in that order.
void collisionMesh(DecodeContext& ctx)
{
    ctx.fields().add("joint", Value::string(ctx.in.string("joint name")));
    // Taken after the joint name, so errors about the child count point at where the children
    // begin.
    const std::uint64_t childrenAt = ctx.in.fileOffset();
    // When parseChildren reports false, the decoder stops without checking the children.
    if (!ctx.parseChildren())
        return;
    static const char* const order[] = {"BBOX", "BSPH", "TRIS"};
    const std::vector<Chunk>& children = ctx.chunk.children;
    // There must be exactly three children, each plain and named in the order given by order.
    if (children.size() != 3)
        throw DecodeError(childrenAt, "a collision mesh holds BBOX, BSPH and TRIS, not " +
                                          std::to_string(children.size()) + " chunk(s)");
    for (std::size_t i = 0; i < 3; ++i)
        if (children[i].kind != ChunkKind::Plain || children[i].name != order[i])
            throw DecodeError(children[i].offset, "chunk " + std::to_string(i) + " of a collision mesh is '" +
                                                      children[i].name + "', not " + order[i]);
}

void box(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint64_t at = in.fileOffset();
    Value minimum = floats(in, 3, "box minimum");
    Value maximum = floats(in, 3, "box maximum");
    // Written as a negated <=, so a NaN on either side also fails; equal minimum and maximum are
    // allowed.
    for (std::size_t a = 0; a < 3; ++a)
        if (!(minimum[a].asDouble() <= maximum[a].asDouble()))
            throw DecodeError(at, "box minimum is not below its maximum on axis " + std::to_string(a));
    ctx.fields().add("min", std::move(minimum));
    ctx.fields().add("max", std::move(maximum));
}

void sphere(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("centre", floats(in, 3, "sphere centre"));
    const std::uint64_t at = in.fileOffset();
    const float radius = in.f32("sphere radius");
    // The negated >= rejects NaN as well as negative values; a radius of 0 passes.
    if (!(radius >= 0.0f))
        throw DecodeError(at, "sphere radius is negative or not a number");
    ctx.fields().add("radius", Value::real(radius));
}

// TRIS of a collision mesh: positions, then 16-bit indices into them.
void collisionTriangles(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t vertexCount = in.u32("vertex count");
    // Each vertex is three 32-bit floats, 12 bytes.
    in.needItems(vertexCount, 12, "vertices");
    ctx.fields().add("vertexCount", Value::integer(vertexCount));
    Value& vertices = ctx.fields().add("vertices", Value::list());
    for (std::uint32_t i = 0; i < vertexCount; ++i)
        vertices.push(floats(in, 3, "vertex"));
    // The vertices just read bound the indices; false leaves out the triangleCount field, and the
    // message ignores the position.
    triangleIndices(ctx, vertexCount, false, [&](std::uint32_t, std::uint16_t index) {
        return "index " + std::to_string(index) + " is not below the " + std::to_string(vertexCount) + " vertices";
    });
}

// BNDV: names, the box as eight corners (0 the minimum, 6 the maximum), then
// a list of extra records that the exporter leaves empty.
void boundingVolume(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    const std::uint32_t pointCount = in.u32("point count");
    in.needItems(pointCount, 12, "points");
    ctx.fields().add("pointCount", Value::integer(pointCount));
    Value points = Value::list();
    for (std::uint32_t i = 0; i < pointCount; ++i)
        points.push(floats(in, 3, "point"));
    // Index 6 exists only from seven points on, so fewer points give no min or max fields.
    if (pointCount >= 7) {
        // Both corners are copied before points is moved into the fields on the next step; moving
        // first would leave nothing to copy.
        ctx.fields().add("min", Value(points[0]));
        ctx.fields().add("max", Value(points[6]));
    }
    ctx.fields().add("points", std::move(points));
    const std::uint32_t recordCount = in.u32("record count");
    // The smallest record is 20 bytes: a three-float point (12), a value (4) and an item count
    // (4).
    in.needItems(recordCount, 12 + 4 + 4, "records");
    ctx.fields().add("recordCount", Value::integer(recordCount));
    Value& records = ctx.fields().add("records", Value::list());
    for (std::uint32_t i = 0; i < recordCount; ++i) {
        Value record = Value::record();
        record.add("point", floats(in, 3, "record point"));
        record.add("value", Value::integer(in.u32("record value")));
        const std::uint32_t count = in.u32("record item count");
        // Each record's items are four bytes each and are checked against the remaining data
        // before they are read.
        in.needItems(count, 4, "record items");
        Value items = Value::list();
        for (std::uint32_t k = 0; k < count; ++k)
            items.push(Value::integer(in.u32("record item")));
        record.add("items", std::move(items));
        records.push(std::move(record));
    }
}

void damagePoints(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("damage point count");
    // Eight bytes per point is the smallest size, taking an empty string as four bytes plus the
    // 32-bit value.
    in.needItems(count, 8, "damage points");
    ctx.fields().add("count", Value::integer(count));
    Value& points = ctx.fields().add("points", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value point = Value::record();
        point.add("name", Value::string(in.string("damage point name")));
        point.add("value", Value::integer(in.u32("damage point value")));
        points.push(std::move(point));
    }
}

void dockingPaths(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint64_t countAt = in.fileOffset();
    const std::int32_t count = i32(in, "path count");
    // Rejecting negatives here keeps the later conversion to uint64 from turning -1 into a huge
    // count.
    if (count < 0)
        throw DecodeError(countAt, "path count " + std::to_string(count) + " is negative");
    // Smallest record: four empty strings and eight 32-bit fields.
    in.needItems(std::uint64_t(count), 4 * 4 + 8 * 4, "paths");
    ctx.fields().add("count", Value::integer(count));
    Value& paths = ctx.fields().add("paths", Value::list());
    for (std::int32_t p = 0; p < count; ++p) {
        Value path = Value::record();
        path.add("name", Value::string(in.string("path name")));
        path.add("parent", Value::string(in.string("parent name")));
        const std::uint64_t layoutAt = in.fileOffset();
        const std::int32_t coordinates = i32(in, "coordinate count");
        // Both counts are read before either is checked, so the error reports the pair.
        const std::int32_t fields = i32(in, "point field count");
        // The point records below are laid out for exactly these counts.
        if (coordinates != 6 || fields != 10)
            throw DecodeError(layoutAt, "point layout of " + std::to_string(coordinates) + " coordinates and " +
                                            std::to_string(fields) + " fields, not 6 and 10");
        path.add("exitPath", Value::integer(i32(in, "exitPath")));
        path.add("latchPath", Value::integer(i32(in, "latchPath")));
        path.add("tolerance", Value::real(in.f32("tolerance")));
        path.add("shipTypes", Value::string(in.string("ship types")));
        path.add("useAnimation", Value::integer(i32(in, "useAnimation")));
        path.add("linkedPathNames", Value::string(in.string("linked path names")));
        const std::uint64_t pointsAt = in.fileOffset();
        const std::int32_t pointCount = i32(in, "point count");
        // A negative point count is refused before the unsigned conversion on the next line.
        if (pointCount < 0)
            throw DecodeError(pointsAt, "point count " + std::to_string(pointCount) + " is negative");
        // 64 bytes per point: six floats of position and rotation, four scalar fields and six
        // flags, 16 fields of four bytes in all.
        in.needItems(std::uint64_t(pointCount), 16 * 4, "points");
        path.add("pointCount", Value::integer(pointCount));
        Value points = Value::list();
        for (std::int32_t i = 0; i < pointCount; ++i) {
            Value point = Value::record();
            point.add("position", floats(in, 3, "point position"));
            point.add("rotation", floats(in, 3, "point rotation"));
            point.add("useRotation", Value::integer(i32(in, "useRotation")));
            point.add("pointTolerance", Value::real(in.f32("pointTolerance")));
            point.add("dropFocus", Value::integer(i32(in, "dropFocus")));
            point.add("maxSpeed", Value::real(in.f32("maxSpeed")));
            // The flags are read in array order, each as a signed 32-bit value stored under its
            // own name.
            static const char* const flags[] = {"checkRotation", "forceCloseBehaviour", "playerIsInControl",
                                                "queueOrigin",   "useClipPlane",        "clearReservation"};
            for (const char* flag : flags)
                point.add(flag, Value::integer(i32(in, flag)));
            points.push(std::move(point));
        }
        path.add("points", std::move(points));
        paths.push(std::move(path));
    }
}

} // namespace vl2::chunkread::decoders

// Effect markers, navigation lights and engine decorations.
namespace vl2::chunkread::decoders {

namespace {

// Like floats but for 64-bit doubles, in file order.
Value doubles(ByteCursor& in, int count, const char* what)
{
    Value list = Value::list();
    for (int i = 0; i < count; ++i)
        list.push(Value::real(in.f64(what)));
    return list;
}

// Reads a count as signed and rejects negatives at the count's offset, so raw values of 2^31 and
// above fail. The value returned is never negative, so callers can widen it safely.
std::int32_t count32(ByteCursor& in, const char* what)
{
    const std::uint64_t at = in.fileOffset();
    const std::int32_t n = static_cast<std::int32_t>(in.u32(what));
    if (n < 0)
        throw DecodeError(at, std::string(what) + " " + std::to_string(n) + " is negative");
    return n;
}

} // namespace

// HEAD of a marker: names, key time range, rest translation and rotation.
void markerHead(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("marker name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    // The time range is stored as 32-bit floats, while the translation and rotation below are
    // 64-bit doubles.
    ctx.fields().add("start", Value::real(in.f32("start time")));
    ctx.fields().add("end", Value::real(in.f32("end time")));
    ctx.fields().add("translation", doubles(in, 3, "translation"));
    ctx.fields().add("rotation", doubles(in, 3, "rotation"));
}

// ANIM of a marker's KEYF: one curve with its keys in seconds.
void markerCurve(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("curve name")));
    const std::int32_t count = count32(in, "key count");
    // 32 bytes per key: time and value as two doubles (16), then two two-float tangents (16).
    in.needItems(std::uint64_t(count), 2 * 8 + 4 * 4, "keys");
    ctx.fields().add("keyCount", Value::integer(count));
    Value& keys = ctx.fields().add("keys", Value::list());
    for (std::int32_t k = 0; k < count; ++k) {
        Value key = Value::record();
        key.add("time", Value::real(in.f64("key time")));
        key.add("value", Value::real(in.f64("key value")));
        key.add("in", floats(in, 2, "in-tangent"));
        key.add("out", floats(in, 2, "out-tangent"));
        keys.push(std::move(key));
    }
    // The two infinity modes follow all the keys, so a wrong key count shifts them as well.
    ctx.fields().add("preInfinity", Value::integer(i32(in, "pre-infinity")));
    ctx.fields().add("postInfinity", Value::integer(i32(in, "post-infinity")));
}

// MRKR: HEAD, then the KEYF form of its curves.
void marker(DecodeContext& ctx)
{
    const std::vector<Chunk>& children = ctx.chunk.children;
    // Only HEAD and KEYF are accepted, in that order; only KEYF's kind is checked.
    if (children.size() != 2 || children[0].name != "HEAD" || children[1].name != "KEYF" ||
        children[1].kind != ChunkKind::Form)
        throw DecodeError(ctx.chunk.dataOffset, "a marker holds HEAD and the form KEYF");
    // The curve count is the number of chunks inside KEYF.
    ctx.fields().add("curveCount", Value::integer(children[1].children.size()));
}

void navLights(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::int32_t count = count32(in, "light count");
    // Smallest record: two empty strings, nine 32-bit fields and two bytes.
    in.needItems(std::uint64_t(count), 4 + 4 * 4 + 4 * 4 + 4 * 5 + 2, "lights");
    ctx.fields().add("count", Value::integer(count));
    Value& lights = ctx.fields().add("lights", Value::list());
    for (std::int32_t i = 0; i < count; ++i) {
        Value l = Value::record();
        l.add("name", Value::string(in.string("light name")));
        l.add("section", Value::integer(i32(in, "section")));
        l.add("size", Value::real(in.f32("size")));
        l.add("phase", Value::real(in.f32("phase")));
        l.add("frequency", Value::real(in.f32("frequency")));
        l.add("style", Value::string(in.string("style")));
        l.add("colour", floats(in, 4, "colour"));
        l.add("distance", Value::real(in.f32("distance")));
        l.add("visibleSprite", Value::integer(in.u8("visibleSprite")));
        l.add("onlyCastLightOnFastVideoCards", Value::integer(in.u8("onlyCastLightOnFastVideoCards")));
        lights.push(std::move(l));
    }
}

// ETSH: names, then faces until the chunk ends.
void engineShape(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("shape name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    Value faces = Value::list();
    // Faces are read until the chunk is used up, each prefixed by its own corner count. A count of
    // 0 gives an empty face.
    while (!in.atEnd()) {
        const std::int32_t corners = count32(in, "face vertex count");
        in.needItems(std::uint64_t(corners), 12, "face points");
        Value face = Value::list();
        for (std::int32_t k = 0; k < corners; ++k)
            face.push(floats(in, 3, "face point"));
        faces.push(std::move(face));
    }
    // The face count is not stored in the file; it is the number of faces read.
    ctx.fields().add("faceCount", Value::integer(faces.items().size()));
    ctx.fields().add("faces", std::move(faces));
}

void engineBurn(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("burn name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    const std::int32_t perFlame = count32(in, "samples per flame");
    const std::int32_t flames = count32(in, "flame count");
    // Both factors are below 2^31, so the 64-bit product cannot overflow. For example, 4 samples
    // per flame and 3 flames give 12 samples of 12 bytes each.
    const std::uint64_t total = std::uint64_t(perFlame) * std::uint64_t(flames);
    in.needItems(total, 12, "samples");
    ctx.fields().add("samplesPerFlame", Value::integer(perFlame));
    ctx.fields().add("flameCount", Value::integer(flames));
    Value& samples = ctx.fields().add("samples", Value::list());
    for (std::uint64_t i = 0; i < total; ++i)
        samples.push(floats(in, 3, "sample"));
}

// GLOW: INFO, then the glow's basic mesh.
void engineGlow(DecodeContext& ctx)
{
    const std::vector<Chunk>& children = ctx.chunk.children;
    // Only the two names are checked, not the chunk kinds.
    if (children.size() != 2 || children[0].name != "INFO" || children[1].name != "BMSH")
        throw DecodeError(ctx.chunk.dataOffset, "a glow holds INFO and BMSH");
}

void engineGlowInfo(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("name", Value::string(in.string("glow name")));
    ctx.fields().add("parent", Value::string(in.string("parent name")));
    // The level of detail is read as a signed 32-bit value.
    ctx.fields().add("lod", Value::integer(i32(in, "lod")));
}

} // namespace vl2::chunkread::decoders
