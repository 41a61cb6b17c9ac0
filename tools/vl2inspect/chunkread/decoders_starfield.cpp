// STRF: star count, then per star position, colour and size (7 floats).
// Shown as the count, the box of the positions and histograms of the colours
// and sizes; a million stars listed one by one would help nobody.
#include "chunkread/Decoders.h"

#include <algorithm>
#include <array>
#include <map>

namespace vl2::chunkread::decoders {

void starField(DecodeContext& ctx)
{
    ByteCursor& in = ctx.in;
    const std::uint32_t count = in.u32("star count");
    in.needItems(count, 7 * 4, "stars");
    std::array<float, 3> lo{0, 0, 0}, hi{0, 0, 0};
    std::map<std::array<float, 3>, std::int64_t> colours;
    std::map<float, std::int64_t> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<float, 3> p, c;
        for (float& v : p) v = in.f32("star position");
        for (float& v : c) v = in.f32("star colour");
        const float size = in.f32("star size");
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 0 ? p[k] : std::min(lo[k], p[k]);
            hi[k] = i == 0 ? p[k] : std::max(hi[k], p[k]);
        }
        ++colours[c];
        ++sizes[size];
    }
    Value& f = ctx.fields();
    f.add("count", Value::integer(count));
    auto vec = [](const std::array<float, 3>& v) {
        Value l = Value::list();
        for (float x : v) l.push(Value::real(x));
        return l;
    };
    f.add("min", vec(lo));
    f.add("max", vec(hi));
    Value& cl = f.add("colours", Value::list());
    for (const auto& [c, n] : colours) {
        Value r = Value::record();
        r.add("colour", vec(c));
        r.add("count", Value::integer(n));
        cl.push(std::move(r));
    }
    Value& sl = f.add("sizes", Value::list());
    for (const auto& [s, n] : sizes) {
        Value r = Value::record();
        r.add("size", Value::real(s));
        r.add("count", Value::integer(n));
        sl.push(std::move(r));
    }
}

} // namespace vl2::chunkread::decoders
