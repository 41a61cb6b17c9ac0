// The viewport drawing interface shape UIs use: views, draw requests and
// infos, materials and picks.
#include "view/draw_state.h"

#include <maya/M3dView.h>
#include <maya/MDrawInfo.h>
#include <maya/MDrawRequest.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMaterial.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MSelectInfo.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <GL/gl.h>

using host::view::drawState;

namespace {

// Only the handle whose id matches the draw under way may draw. Id 0 never matches, so
// default-built handles and those from active3dView outside a draw always fail. A handle kept from
// an earlier snapshot fails too, because each renderView draw takes a fresh id.
bool drawing(int viewId) {
    const host::view::DrawState& s = drawState();
    return s.active && viewId != 0 && viewId == s.viewId;
}

// Returns the value even on failure and sets the status only when one is given. So
// colorAtIndex(32, ...) still yields a colour, but reports kFailure.
template <typename T>
T reply(MStatus* status, bool ok, T value) {
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kFailure;
    return value;
}

}  // namespace

// ---- M3dView

M3dView M3dView::active3dView(MStatus* status) {
    const host::view::DrawState& s = drawState();
    // Outside a draw the handle gets id 0, so every drawing call on it fails, as the view tests
    // expect.
    return reply(status, s.active, M3dView(s.active ? s.viewId : 0));
}

// Only a check: renderView keeps the offscreen context current for the whole draw, so there is
// nothing to bind here.
MStatus M3dView::beginGL() { return drawing(id_) ? MStatus::kSuccess : MStatus::kFailure; }
MStatus M3dView::endGL() {
    if (!drawing(id_)) return MStatus::kFailure;
    glFlush();
    return MStatus::kSuccess;
}

MStatus M3dView::drawText(const MString& text, const MPoint& position, TextPosition textPosition) {
    if (!drawing(id_)) return MStatus::kFailure;
    // A point clipped out of the view leaves the raster position invalid; the text is then
    // skipped, yet the call still reports success.
    glRasterPos3d(position.x, position.y, position.z);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return MStatus::kSuccess;  // the point is outside the view: nothing to show
    // kCenter maps to align 1 and kRight to 2; any other position draws left-aligned (0).
    host::view::drawBitmapText(text.asChar(), textPosition == kCenter ? 1 : textPosition == kRight ? 2 : 0);
    return MStatus::kSuccess;
}

MColor M3dView::colorAtIndex(unsigned int index, ColorTable table, MStatus* status) {
    // Answers whether or not a draw is under way. Indexes of 32 and above still return whatever
    // paletteColour gives, but with kFailure.
    return reply(status, index < host::view::kPaletteSize, host::view::paletteColour(index, table));
}

MStatus M3dView::setDrawColor(unsigned int index, ColorTable table) {
    // The range check comes before the drawing check. Outside a draw, index 40 gives
    // kInvalidParameter while index 5 gives kFailure.
    if (index >= host::view::kPaletteSize) return MStatus::kInvalidParameter;
    return setDrawColor(host::view::paletteColour(index, table));
}

MStatus M3dView::setDrawColor(const MColor& color) {
    if (!drawing(id_)) return MStatus::kFailure;
    glColor4f(color.r, color.g, color.b, color.a);
    return MStatus::kSuccess;
}

// Outside a draw both sizes are 0, with kFailure.
int M3dView::portWidth(MStatus* status) const { return reply(status, drawing(id_), drawing(id_) ? drawState().width : 0); }
int M3dView::portHeight(MStatus* status) const { return reply(status, drawing(id_), drawing(id_) ? drawState().height : 0); }
MStatus M3dView::getCamera(MDagPath& camera) const {
    if (!drawing(id_)) return MStatus::kFailure;
    camera = drawState().camera;
    return MStatus::kSuccess;
}
M3dView::DisplayStyle M3dView::displayStyle(MStatus* status) const {
    // The style is returned even when this handle is not drawing. It is then whatever the last
    // draw left in the shared state (wireframe before any draw), and only the status shows the
    // failure.
    return reply(status, drawing(id_), drawState().style);
}
// Follows that same style, so it can be true outside a draw; callers must check the status.
bool M3dView::isShadeActive(MStatus* status) const {
    const DisplayStyle s = displayStyle(status);
    return s == kFlatShaded || s == kGouraudShaded;
}
// Snapshots are drawn on demand, so a refresh has nothing to do.
MStatus M3dView::refresh(bool, bool) { return MStatus::kSuccess; }

// ---- MDrawRequest, MDrawInfo

void MDrawRequest::setColor(short colorIndex, int colorTable) {
    // colorKind_ records which form the last setColor used: 1 is a palette index, 2 is a direct
    // colour. The later call wins.
    colorKind_ = 1;
    colorIndex_ = colorIndex;
    colorTable_ = colorTable;
}
void MDrawRequest::setColor(const MColor& color) {
    colorKind_ = 2;
    direct_ = color;
}
MColor MDrawRequest::color() const {
    if (colorKind_ == 2) return direct_;
    // A request with no colour set, or with a negative index, yields opaque black.
    if (colorKind_ == 1 && colorIndex_ >= 0)
        return host::view::paletteColour(static_cast<unsigned>(colorIndex_), static_cast<M3dView::ColorTable>(colorTable_));
    return MColor(0, 0, 0, 1);
}

// Carries over only the path, view, style and status; the shape UI adds its own colour or material
// to each request.
MDrawRequest MDrawInfo::getPrototype(const MPxSurfaceShapeUI&) const {
    MDrawRequest r;
    r.setMultiPath(path_);
    r.setView(view_);
    r.setDisplayStyle(style_);
    r.setDisplayStatus(status_);
    return r;
}

// ---- MMaterial

MMaterial MMaterial::defaultMaterial() {
    // If initialShadingGroup cannot be found, sg stays null, and evaluateMaterial on the result
    // fails.
    MSelectionList list;
    MObject sg;
    if (!MGlobal::getSelectionListByName("initialShadingGroup", list).error()) list.getDependNode(0, sg);
    return MMaterial(sg);
}

MStatus MMaterial::evaluateMaterial(M3dView&, const MDagPath&) {
    if (shadingEngine_.isNull()) return MStatus::kFailure;
    MPlugArray shaders;
    // Only the first shader connected into surfaceShader is read.
    MFnDependencyNode(shadingEngine_).findPlug("surfaceShader").connectedTo(shaders, true, false);
    if (shaders.length() == 0) return MStatus::kFailure;
    MFnDependencyNode shader(shaders[0].node());
    MPlug colour = shader.findPlug("color");
    MPlug transparency = shader.findPlug("transparency");
    // Shaders without a color plug are read through outColor. Either way the plug needs at least
    // three children.
    if (colour.isNull()) colour = shader.findPlug("outColor");
    if (colour.isNull() || colour.numChildren() < 3) return MStatus::kFailure;
    diffuse_ = MColor(colour.child(0).asFloat(), colour.child(1).asFloat(), colour.child(2).asFloat(), 1.0f);
    transparent_ = false;
    if (!transparency.isNull() && transparency.numChildren() >= 3) {
        // The three transparency channels are averaged. For example, (0.5, 0.5, 0.2) gives t =
        // 0.4, so alpha is 0.6 and the material counts as transparent.
        const float t = (transparency.child(0).asFloat() + transparency.child(1).asFloat() + transparency.child(2).asFloat()) / 3;
        transparent_ = t > 0;
        diffuse_.a = 1 - t;
    }
    // The getters below and setMaterial fail until an evaluation has succeeded.
    evaluated_ = true;
    return MStatus::kSuccess;
}

// No texture is applied; success only mirrors whether the material was evaluated.
MStatus MMaterial::evaluateTexture(MDrawData&) { return evaluated_ ? MStatus::kSuccess : MStatus::kFailure; }

MStatus MMaterial::setMaterial(const MDagPath&, bool hasTransparency) {
    if (!evaluated_) return MStatus::kFailure;
    // The material's alpha is used only when the caller asks for transparency; otherwise the
    // colour is drawn opaque.
    glColor4f(diffuse_.r, diffuse_.g, diffuse_.b, hasTransparency ? diffuse_.a : 1.0f);
    return MStatus::kSuccess;
}

MStatus MMaterial::getDiffuse(MColor& color) {
    if (!evaluated_) return MStatus::kFailure;
    color = diffuse_;
    return MStatus::kSuccess;
}

MStatus MMaterial::getHasTransparency(bool& hasTransparency) {
    if (!evaluated_) return MStatus::kFailure;
    hasTransparency = transparent_;
    return MStatus::kSuccess;
}

MMaterial MPxSurfaceShapeUI::material(MDagPath& path) const { return host::view::materialOf(path); }

MMaterial host::view::materialOf(const MDagPath& path) {
    MStringArray groups;
    // Shading groups are found by their connections to the shape's full path. When there are
    // several, the first listed is used.
    MGlobal::executeCommand("listConnections -type shadingEngine \"" + path.fullPathName() + "\"", groups);
    if (groups.length() == 0) return MMaterial::defaultMaterial();
    MSelectionList list;
    MObject sg;
    list.add(groups[0]);
    list.getDependNode(0, sg);
    return MMaterial(sg);
}

// ---- MSelectInfo

void MSelectInfo::addSelection(const MSelectionList& item, const MPoint& point, MSelectionList& list,
                               MPointArray& points, const MSelectionMask&, bool) {
    // Each call appends one point, whatever the merge adds to the list.
    list.merge(item);
    points.append(point);
}
