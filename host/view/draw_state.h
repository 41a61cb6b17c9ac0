#pragma once
// The one view being drawn in this process (the host draws one snapshot at a
// time on its main thread): what M3dView handles refer to while a shape UI
// draws.
#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MMaterial.h>

namespace host::view {

struct DrawState {
    bool active = false;  // a GL context is current and a draw is under way
    int viewId = 0;       // id of the view being drawn (0: none)
    int width = 0, height = 0;
    MDagPath camera;
    M3dView::DisplayStyle style = M3dView::kWireFrame;
};

DrawState& drawState();

// The host's colour palette: 32 entries per table.
MColor paletteColour(unsigned index, M3dView::ColorTable table);
constexpr unsigned kPaletteSize = 32;

// The material of the shading group a shape belongs to (the default one when none).
MMaterial materialOf(const MDagPath& path);

// Draws text at the current raster position, in the current colour, with
// the host's built-in bitmap font; `align` 0 left, 1 centre, 2 right.
void drawBitmapText(const char* text, int align);
// Width in pixels of text in that font.
int bitmapTextWidth(const char* text);

}  // namespace host::view
