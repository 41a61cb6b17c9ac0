// The viewport's colour tables. Entries the shapes of the tool set use are
// fixed; the rest are spread evenly so that every index gives a colour.
#include "view/draw_state.h"

#include <cmath>

namespace host::view {

DrawState& drawState() {
    static DrawState s;
    return s;
}

namespace {

struct Entry {
    unsigned index;
    float r, g, b;
};

// Active objects are drawn in light colours, dormant ones in darker ones.
const Entry kActive[] = {{15, 1.0f, 1.0f, 1.0f}, {18, 0.26f, 1.0f, 0.64f}, {8, 0.8f, 0.4f, 1.0f},
                         {4, 1.0f, 0.6f, 0.2f}};
const Entry kDormant[] = {{17, 0.0f, 0.16f, 0.48f}, {18, 0.16f, 0.72f, 0.84f}, {8, 0.28f, 0.28f, 0.28f},
                          {4, 0.1f, 0.1f, 0.6f}};
const Entry kTemplate[] = {{4, 0.3f, 0.9f, 0.3f}, {8, 0.55f, 0.55f, 0.55f}};
const Entry kBackground[] = {{0, 0.63f, 0.63f, 0.63f}};

template <std::size_t N>
bool fixedEntry(const Entry (&table)[N], unsigned index, MColor& out) {
    for (const Entry& e : table)
        if (e.index == index) {
            out = MColor(e.r, e.g, e.b, 1.0f);
            return true;
        }
    return false;
}

// Any other index: a hue around the colour wheel, lighter for active colours.
MColor spread(unsigned index, float value) {
    const float h = static_cast<float>(index % kPaletteSize) / kPaletteSize * 6.0f;
    const float f = h - std::floor(h);
    const float p = value * 0.3f, q = value * (1 - 0.7f * f), t = value * (0.3f + 0.7f * f);
    switch (static_cast<int>(h) % 6) {
    case 0: return MColor(value, t, p);
    case 1: return MColor(q, value, p);
    case 2: return MColor(p, value, t);
    case 3: return MColor(p, q, value);
    case 4: return MColor(t, p, value);
    default: return MColor(value, p, q);
    }
}

}  // namespace

MColor paletteColour(unsigned index, M3dView::ColorTable table) {
    MColor c;
    switch (table) {
    case M3dView::kActiveColors: return fixedEntry(kActive, index, c) ? c : spread(index, 0.95f);
    case M3dView::kDormantColors: return fixedEntry(kDormant, index, c) ? c : spread(index, 0.55f);
    case M3dView::kTemplateColor: return fixedEntry(kTemplate, index, c) ? c : spread(index, 0.75f);
    case M3dView::kBackgroundColor: return fixedEntry(kBackground, index, c) ? c : spread(index, 0.4f);
    }
    return c;
}

}  // namespace host::view
