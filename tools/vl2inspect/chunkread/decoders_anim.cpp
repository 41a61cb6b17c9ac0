// Decoders of the animation file (FORM "MAD ") and the cinematic file
// (FORM "NIS "). The animation file's records name things by offsets into
// its string table and curves by their position in CURV; both are resolved
// here and every reference outside its table is a problem.
#include "chunkread/Decoders.h"

#include <map>
#include <string>

namespace vl2::chunkread::decoders {

namespace {

// A curve key: time, value, in- and out-tangent.
constexpr std::uint64_t kKeyBytes = 8 + 8 + 4 * 4;

const char* infinityName(std::uint32_t type)
{
    switch (type) {
    case 0: return "constant";
    case 1: return "linear";
    case 3: return "cycle";
    case 4: return "cycleRelative";
    case 5: return "oscillate";
    default: return "unknown";
    }
}

const char* curveFormName(std::uint32_t form)
{
    switch (form) {
    case 1: return "open";
    case 2: return "closed";
    case 3: return "periodic";
    default: return "unknown";
    }
}

// The string table of the enclosing animation file, by offset. `available`
// is false when the file has no decoded STRI before the chunk being read.
struct StringTable {
    bool available = false;
    std::uint64_t size = 0;
    std::map<std::uint32_t, std::string> byOffset;
};

StringTable stringTableOf(const Chunk* parent)
{
    StringTable t;
    const Chunk* stri = parent != nullptr ? parent->child("STRI") : nullptr;
    if (stri == nullptr || !stri->decoded)
        return t;
    const Value* strings = stri->field("strings");
    if (strings == nullptr)
        return t;
    t.available = true;
    t.size = stri->dataSize;
    for (const Value& s : strings->items())
        t.byOffset[static_cast<std::uint32_t>(s.field("offset")->asInt())] = s.field("text")->asString();
    return t;
}

// The text at an offset; a reference that is not the start of a string is a
// problem. Without a table nothing can be checked and the text is left out.
void resolve(const StringTable& table, Value& record, const char* field, std::uint32_t offset, std::uint64_t at,
             const std::string& what)
{
    if (!table.available)
        return;
    const auto it = table.byOffset.find(offset);
    if (it == table.byOffset.end())
        throw DecodeError(at, what + ": string offset " + std::to_string(offset) +
                                  " is not the start of a string in STRI (" + std::to_string(table.size) +
                                  " byte(s))");
    record.add(field, Value::string(it->second));
}

std::uint64_t infoCount(const Chunk* info, const char* field)
{
    const Value* v = info != nullptr && info->decoded ? info->field(field) : nullptr;
    return v != nullptr ? static_cast<std::uint64_t>(v->asInt()) : 0;
}

// One curve record; the name is an offset (animation file) or inline text
// (cinematic file).
Value curveRecord(ByteCursor& in, const StringTable* table, std::size_t index)
{
    Value c = Value::record();
    const std::uint64_t at = in.fileOffset();
    if (table != nullptr) {
        const std::uint32_t offset = in.u32("curve name offset");
        c.add("nameOffset", Value::integer(offset));
        resolve(*table, c, "name", offset, at, "curve " + std::to_string(index));
    } else {
        c.add("name", Value::string(in.string("curve name")));
    }
    const std::uint32_t count = in.u32("key count");
    in.needItems(count, kKeyBytes, "keys");
    Value& keys = c.add("keys", Value::list());
    for (std::uint32_t k = 0; k < count; ++k) {
        Value key = Value::record();
        key.add("time", Value::real(in.f64("key time")));
        key.add("value", Value::real(in.f64("key value")));
        Value& inT = key.add("inTangent", Value::list());
        inT.push(Value::real(in.f32("in-tangent x")));
        inT.push(Value::real(in.f32("in-tangent y")));
        Value& outT = key.add("outTangent", Value::list());
        outT.push(Value::real(in.f32("out-tangent x")));
        outT.push(Value::real(in.f32("out-tangent y")));
        keys.push(std::move(key));
    }
    const std::uint32_t pre = in.u32("pre-infinity type");
    const std::uint32_t post = in.u32("post-infinity type");
    c.add("preInfinity", Value::integer(pre));
    c.add("preInfinityName", Value::string(infinityName(pre)));
    c.add("postInfinity", Value::integer(post));
    c.add("postInfinityName", Value::string(infinityName(post)));
    return c;
}

} // namespace

// INFO of the animation file: five counts.
void animInfo(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("fps", Value::integer(in.u32("frames per second")));
    ctx.fields().add("markers", Value::integer(in.u32("marker count")));
    ctx.fields().add("curves", Value::integer(in.u32("curve count")));
    ctx.fields().add("mappings", Value::integer(in.u32("mapping count")));
    ctx.fields().add("mappedCurves", Value::integer(in.u32("mapped-curve count")));
}

// STRI: zero-terminated texts back to back.
void stringTable(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    Value& list = ctx.fields().add("strings", Value::list());
    std::uint64_t count = 0;
    while (!in.atEnd()) {
        const std::uint64_t start = in.position();
        const std::uint64_t at = in.fileOffset();
        const std::uint8_t* p = in.here();
        std::uint64_t n = 0;
        while (n < in.remaining() && p[n] != 0)
            ++n;
        if (n == in.remaining())
            throw DecodeError(at, "string at table offset " + std::to_string(start) + " is not terminated by a zero byte");
        Value s = Value::record();
        s.add("offset", Value::integer(static_cast<std::int64_t>(start)));
        s.add("text", Value::string(in.chars(n, "string")));
        in.skip(1, "terminator");
        list.push(std::move(s));
        ++count;
    }
    ctx.fields().add("count", Value::integer(static_cast<std::int64_t>(count)));
}

// MARK: records to the end of the chunk; names resolved through STRI, curve
// indices checked against INFO's curve count.
void markers(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const StringTable table = stringTableOf(ctx.parent);
    const Chunk* info = ctx.parent != nullptr ? ctx.parent->child("INFO") : nullptr;
    const bool haveInfo = info != nullptr && info->decoded;
    const std::uint64_t curveCount = infoCount(info, "curves");
    Value& list = ctx.fields().add("markers", Value::list());
    while (!in.atEnd()) {
        const std::size_t index = list.size();
        const std::string what = "marker " + std::to_string(index);
        Value m = Value::record();
        const std::uint64_t at = in.fileOffset();
        const std::uint32_t nameOffset = in.u32("marker name offset");
        m.add("nameOffset", Value::integer(nameOffset));
        resolve(table, m, "name", nameOffset, at, what);
        m.add("start", Value::real(in.f32("start time")));
        m.add("end", Value::real(in.f32("end time")));
        m.add("innerStart", Value::real(in.f32("inner start time")));
        m.add("innerEnd", Value::real(in.f32("inner end time")));
        const std::uint32_t mappingCount = in.u32("mapping count");
        // Smallest mapping: name offset and an index count of 0.
        in.needItems(mappingCount, 8, "mappings");
        Value& mappings = m.add("mappings", Value::list());
        for (std::uint32_t j = 0; j < mappingCount; ++j) {
            Value map = Value::record();
            const std::uint64_t jat = in.fileOffset();
            const std::uint32_t jointOffset = in.u32("joint name offset");
            map.add("jointOffset", Value::integer(jointOffset));
            resolve(table, map, "joint", jointOffset, jat, what + " mapping " + std::to_string(j));
            const std::uint32_t n = in.u32("curve index count");
            in.needItems(n, 4, "curve indices");
            Value& curves = map.add("curves", Value::list());
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint64_t kat = in.fileOffset();
                const std::uint32_t c = in.u32("curve index");
                if (haveInfo && c >= curveCount)
                    throw DecodeError(kat, what + " mapping " + std::to_string(j) + ": curve index " +
                                               std::to_string(c) + " is outside the " + std::to_string(curveCount) +
                                               " curve(s) of the file");
                curves.push(Value::integer(c));
            }
            mappings.push(std::move(map));
        }
        list.push(std::move(m));
    }
}

// CURV: curve records to the end of the chunk, names through STRI.
void animCurves(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const StringTable table = stringTableOf(ctx.parent);
    Value& list = ctx.fields().add("curves", Value::list());
    while (!in.atEnd())
        list.push(curveRecord(in, &table, list.size()));
}

// The whole animation file, once its chunks are read: INFO's counts agree
// with the records, and every mapping's curves are named from CURV.
void animFile(DecodeContext& ctx)
{
    Chunk& file = ctx.chunk;
    const Chunk* info = file.child("INFO");
    if (info == nullptr || !info->decoded)
        return; // missing or broken INFO is a problem of its own
    const std::uint64_t at = file.offset;
    const Chunk* curv = file.child("CURV");
    const Value* curveList = curv != nullptr && curv->decoded ? curv->field("curves") : nullptr;
    const std::uint64_t curves = infoCount(info, "curves");
    if (curv != nullptr && curveList != nullptr && curveList->size() != curves)
        throw DecodeError(curv->offset, "CURV holds " + std::to_string(curveList->size()) + " curve(s), INFO counts " +
                                            std::to_string(curves));
    if (curv == nullptr && curves != 0)
        throw DecodeError(at, "INFO counts " + std::to_string(curves) + " curve(s) but the file has no CURV chunk");

    Chunk* mark = nullptr;
    for (Chunk& c : file.children)
        if (c.name == "MARK")
            mark = &c;
    const std::uint64_t markerCount = infoCount(info, "markers");
    if (mark == nullptr) {
        if (markerCount != 0)
            throw DecodeError(at, "INFO counts " + std::to_string(markerCount) +
                                      " marker(s) but the file has no MARK chunk");
        return;
    }
    Value* markerList = mark->decoded ? mark->fields.mutableField("markers") : nullptr;
    if (markerList == nullptr)
        return;
    if (markerList->size() != markerCount)
        throw DecodeError(mark->offset, "MARK holds " + std::to_string(markerList->size()) +
                                            " marker(s), INFO counts " + std::to_string(markerCount));
    std::uint64_t mappings = 0, mapped = 0;
    for (Value& m : markerList->mutableItems()) {
        Value* maps = m.mutableField("mappings");
        for (Value& map : maps->mutableItems()) {
            ++mappings;
            Value names = Value::list();
            for (const Value& index : map.field("curves")->items()) {
                ++mapped;
                const Value* name = curveList != nullptr ? (*curveList)[static_cast<std::size_t>(index.asInt())].field("name")
                                                         : nullptr;
                names.push(name != nullptr ? *name : Value::string(""));
            }
            map.add("curveNames", std::move(names));
        }
    }
    if (mappings != infoCount(info, "mappings") || mapped != infoCount(info, "mappedCurves"))
        throw DecodeError(mark->offset, "MARK holds " + std::to_string(mappings) + " mapping(s) of " +
                                            std::to_string(mapped) + " curve(s), INFO counts " +
                                            std::to_string(infoCount(info, "mappings")) + " of " +
                                            std::to_string(infoCount(info, "mappedCurves")));
}

// INFO of the cinematic file: frames per second and the playback range.
void cinematicInfo(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    ctx.fields().add("fps", Value::integer(in.u32("frames per second")));
    ctx.fields().add("startFrame", Value::integer(static_cast<std::int32_t>(in.u32("start frame"))));
    ctx.fields().add("endFrame", Value::integer(static_cast<std::int32_t>(in.u32("end frame"))));
}

// ANIM: count, then curve records with their names inline.
void cinematicCurves(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("curve count");
    // Smallest record: empty name, no keys, two infinity types.
    in.needItems(count, 16, "curves");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("curves", Value::list());
    for (std::uint32_t i = 0; i < count; ++i)
        list.push(curveRecord(in, nullptr, i));
}

// NURB: count, then per curve its path, degree, form, CVs and knots.
void nurbsCurves(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("curve count");
    // Smallest record: empty name, degree, form, no CVs, no knots.
    in.needItems(count, 20, "NURBS curves");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("curves", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value c = Value::record();
        c.add("name", Value::string(in.string("curve name")));
        c.add("degree", Value::integer(in.u32("degree")));
        const std::uint32_t form = in.u32("form");
        c.add("form", Value::integer(form));
        c.add("formName", Value::string(curveFormName(form)));
        const std::uint32_t cvs = in.u32("CV count");
        in.needItems(cvs, 32, "CVs");
        Value& points = c.add("cvs", Value::list());
        for (std::uint32_t k = 0; k < cvs; ++k) {
            Value p = Value::list();
            for (const char* what : {"CV x", "CV y", "CV z", "CV w"})
                p.push(Value::real(in.f64(what)));
            points.push(std::move(p));
        }
        const std::uint32_t knots = in.u32("knot count");
        in.needItems(knots, 8, "knots");
        Value& kv = c.add("knots", Value::list());
        for (std::uint32_t k = 0; k < knots; ++k)
            kv.push(Value::real(in.f64("knot")));
        list.push(std::move(c));
    }
}

// PATH: count, then per motion path its settings, drivers, time range, path
// curve and the arc length of each knot interval.
void motionPaths(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("path count");
    // Smallest record: name, flags, axes, four drivers, times, curve, count.
    in.needItems(count, 4 + 1 + 4 + 4 + 16 + 16 + 4 + 1 + 4, "motion paths");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("paths", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value p = Value::record();
        p.add("name", Value::string(in.string("path name")));
        p.add("follow", Value::integer(in.u8("follow")));
        p.add("followAxis", Value::integer(in.u32("follow axis")));
        p.add("upAxis", Value::integer(in.u32("up axis")));
        p.add("uValueDriver", Value::string(in.string("u-value driver")));
        p.add("frontTwistDriver", Value::string(in.string("front-twist driver")));
        p.add("upTwistDriver", Value::string(in.string("up-twist driver")));
        p.add("sideTwistDriver", Value::string(in.string("side-twist driver")));
        p.add("startTime", Value::real(in.f64("start time")));
        p.add("endTime", Value::real(in.f64("end time")));
        p.add("curve", Value::string(in.string("path curve")));
        p.add("parametricLength", Value::integer(in.u8("parametric length")));
        const std::uint32_t spans = in.u32("span count");
        in.needItems(spans, 8, "span lengths");
        Value& lengths = p.add("spanLengths", Value::list());
        for (std::uint32_t k = 0; k < spans; ++k)
            lengths.push(Value::real(in.f64("span length")));
        list.push(std::move(p));
    }
}

namespace {

// Rotation order stored as its letters from the most significant byte down,
// then a space; 0 when the host's order had no letters.
std::string rotationOrderName(std::uint32_t code)
{
    if (code == 0)
        return "none";
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((code >> shift) & 0xff);
    static const char* const known[] = {"XYZ ", "YZX ", "ZXY ", "XZY ", "YXZ ", "ZYX "};
    for (const char* k : known)
        if (text == k)
            return text.substr(0, 3);
    return "unknown";
}

void channelDrivers(ByteCursor& in, Value& record)
{
    Value& drivers = record.add("drivers", Value::list());
    for (const char* what : {"translateX driver", "translateY driver", "translateZ driver", "rotateX driver",
                             "rotateY driver", "rotateZ driver"})
        drivers.push(Value::string(in.string(what)));
}

void placement(ByteCursor& in, Value& record)
{
    Value& t = record.add("translation", Value::list());
    for (const char* what : {"translation x", "translation y", "translation z"})
        t.push(Value::real(in.f64(what)));
    Value& r = record.add("rotation", Value::list());
    for (const char* what : {"rotation x", "rotation y", "rotation z"})
        r.push(Value::real(in.f64(what)));
    const std::uint32_t order = in.u32("rotation order");
    record.add("rotationOrder", Value::integer(order));
    record.add("rotationOrderName", Value::string(rotationOrderName(order)));
}

} // namespace

// LEAD: count, then per leader its path, motion path, drivers and placement.
void leaders(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("leader count");
    // Smallest record: eight empty texts, six doubles, the order.
    in.needItems(count, 8 * 4 + 6 * 8 + 4, "leaders");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("leaders", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value l = Value::record();
        l.add("name", Value::string(in.string("leader name")));
        l.add("motionPath", Value::string(in.string("motion path")));
        channelDrivers(in, l);
        placement(in, l);
        list.push(std::move(l));
    }
}

// FOLW: count, then per follower its path, leader, ship type and name,
// drivers and placement.
void followers(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("follower count");
    in.needItems(count, 10 * 4 + 6 * 8 + 4, "followers");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("followers", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value f = Value::record();
        f.add("name", Value::string(in.string("follower name")));
        f.add("leader", Value::string(in.string("leader")));
        f.add("sobType", Value::string(in.string("ship type")));
        f.add("sobName", Value::string(in.string("ship name")));
        channelDrivers(in, f);
        placement(in, f);
        list.push(std::move(f));
    }
}

// CMRA: count, then per camera its shape, transform, aim set-up and optics.
void cameras(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("camera count");
    in.needItems(count, 5 * 4 + 5 * 8, "cameras");
    ctx.fields().add("count", Value::integer(count));
    Value& list = ctx.fields().add("cameras", Value::list());
    for (std::uint32_t i = 0; i < count; ++i) {
        Value c = Value::record();
        c.add("shape", Value::string(in.string("camera shape")));
        c.add("transform", Value::string(in.string("camera transform")));
        c.add("target", Value::string(in.string("aim target")));
        c.add("twistDriver", Value::string(in.string("twist driver")));
        c.add("focalLengthDriver", Value::string(in.string("focal-length driver")));
        c.add("focalLength", Value::real(in.f64("focal length")));
        c.add("horizontalSize", Value::real(in.f64("horizontal size")));
        c.add("verticalSize", Value::real(in.f64("vertical size")));
        c.add("near", Value::real(in.f64("near plane")));
        c.add("far", Value::real(in.f64("far plane")));
        list.push(std::move(c));
    }
}

} // namespace vl2::chunkread::decoders
