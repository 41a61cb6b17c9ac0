/*
 * Draws and picks the proxy shape in the viewport. getDrawRequests turns each draw call into one
 * or two queued requests that share the shape's geometry: plain wireframe gets a status colour,
 * shaded styles get the node's material, and a shaded view whose status is not Active, Hilite or
 * Dormant also gets a coloured wireframe request ahead of the shaded one. draw then renders every
 * request the same way. Each request becomes an outline box sized by the geometry and coloured by
 * the parent transform's name, with a front marker and an optional name label. select reports a
 * hit on the shape's own path at the origin whenever it is asked.
 */
#include "ShipProxy.h"

#include <maya/MFnDagNode.h>
#include <maya/MSelectionMask.h>

#include <GL/gl.h>

#include <cstdio>

namespace vl2::proxy {

// Registered as the UI creator in initializePlugin; the host and the tests build the shape's UI
// through it.
void* ShipProxyUI::creator() { return new ShipProxyUI; }

namespace {

// Wireframe colours by display status (palette index and table).
void setStatusColour(MDrawRequest& request, M3dView::DisplayStatus status) {
    // Statuses not listed leave the request without a colour; it is only called for wireframe
    // requests, the overlay and the plain wireframe style.
    switch (status) {
    case M3dView::kActive: request.setColor(15, M3dView::kActiveColors); break;
    case M3dView::kLead: request.setColor(4, M3dView::kTemplateColor); break;
    case M3dView::kDormant: request.setColor(17, M3dView::kDormantColors); break;
    case M3dView::kHilite: request.setColor(18, M3dView::kDormantColors); break;
    case M3dView::kTemplate: request.setColor(8, M3dView::kDormantColors); break;
    default: break;
    }
}

}  // namespace

// Tokens tell the requests apart: 3 for flat shading, 2 for Gouraud, 1 for the wireframe overlay,
// while plain wireframe keeps the prototype's token.
void ShipProxyUI::getDrawRequests(const MDrawInfo& info, bool, MDrawRequestQueue& queue) {
    auto* shape = static_cast<ShipProxy*>(surfaceShape());
    MDrawData data;
    // Every request queued here shares this one MDrawData, filled from the shape's geometry, which
    // draw reads back.
    getDrawData(shape->geometry(), data);
    MDrawRequest request = info.getPrototype(*this);
    request.setDrawData(data);

    const M3dView::DisplayStyle style = info.displayStyle();
    const M3dView::DisplayStatus status = info.displayStatus();
    if (style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded) {
        request.setToken(style == M3dView::kFlatShaded ? 3 : 2);
        MDagPath path = info.multiPath();
        M3dView view = info.view();
        MMaterial material = MPxSurfaceShapeUI::material(path);
        // A failed evaluation is only reported on stderr; the request still carries the material.
        if (material.evaluateMaterial(view, path).error()) std::fprintf(stderr, "Couldnt evaluate\n");
        if (material.materialIsTextured()) material.evaluateTexture(data);
        request.setMaterial(material);
        bool transparent = false;
        // Transparency is marked only when the query succeeds and reports it.
        if (!material.getHasTransparency(transparent).error() && transparent) request.setIsTransparent(true);
        // Selected and templated proxies get their status colour drawn over the shading.
        if (status != M3dView::kActive && status != M3dView::kHilite && status != M3dView::kDormant) {
            // The overlay is queued before the shaded request, so it comes first; for Active,
            // Hilite and Dormant, shaded views show no status colour at all.
            MDrawRequest wire = info.getPrototype(*this);
            wire.setDrawData(data);
            wire.setToken(1);
            wire.setDisplayStyle(M3dView::kWireFrame);
            setStatusColour(wire, status);
            queue.add(wire);
        }
    } else if (style == M3dView::kWireFrame) {
        setStatusColour(request, status);
    }
    queue.add(request);
}

void ShipProxyUI::draw(const MDrawRequest& request, M3dView& view) const {
    // A request without geometry draws nothing and leaves the GL state untouched.
    auto* geom = static_cast<ProxyGeometry*>(request.drawData().geometry());
    if (!geom) return;
    view.beginGL();
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    // GL_POLYGON_MODE yields the front and back modes. Both are put back at the end because every
    // face below is forced to outlines, whatever style the request has.
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    GLfloat saved[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, saved);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    // Half extents centre the box on the origin: a width of 4 gives x from -2 to 2.
    const double hw = geom->width / 2, hh = geom->height / 2, hd = geom->depth / 2;
    MDagPath path = request.multiPath();
    const MString parentName = MFnDagNode(path.transform()).name();
    // The colour is worked out again from the parent transform's name on every draw, so renaming
    // the parent changes it at the next redraw.
    nameColour(parentName.asChar(), geom->colour);
    geom->colourSet = true;

    glColor3d(geom->colour[0], geom->colour[1], geom->colour[2]);
    glBegin(GL_QUADS);
    // bottom, top
    glVertex3d(-hw, -hh, -hd); glVertex3d(hw, -hh, -hd); glVertex3d(hw, -hh, hd); glVertex3d(-hw, -hh, hd);
    glVertex3d(-hw, hh, -hd); glVertex3d(-hw, hh, hd); glVertex3d(hw, hh, hd); glVertex3d(hw, hh, -hd);
    // back, front
    glVertex3d(-hw, -hh, -hd); glVertex3d(-hw, hh, -hd); glVertex3d(hw, hh, -hd); glVertex3d(hw, -hh, -hd);
    glVertex3d(-hw, -hh, hd); glVertex3d(hw, -hh, hd); glVertex3d(hw, hh, hd); glVertex3d(-hw, hh, hd);
    // left, right
    glVertex3d(-hw, -hh, -hd); glVertex3d(-hw, -hh, hd); glVertex3d(-hw, hh, hd); glVertex3d(-hw, hh, -hd);
    glVertex3d(hw, -hh, -hd); glVertex3d(hw, hh, -hd); glVertex3d(hw, hh, hd); glVertex3d(hw, -hh, hd);
    glEnd();
    // Restoring the colour current on entry draws the marker and label in it instead of the name
    // colour.
    glColor4fv(saved);

    // The marker on the top face points to +z, the object's front.
    glBegin(GL_TRIANGLES);
    // The base spans the full width at z = -hd/2, and the tip reaches the front face: a depth of 4
    // puts the base at z -1 and the tip at z 2.
    glVertex3d(-hw, hh, -hd / 2);
    glVertex3d(hw, hh, -hd / 2);
    glVertex3d(0, hh, hd);
    glEnd();

    // Anchored at mid-height on the back right edge and left-aligned, so the text runs to the
    // right.
    if (geom->displayText) view.drawText(parentName, MPoint(hw, 0, -hd), M3dView::kLeft);

    glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
    view.endGL();
}

// Every call reports a hit under the object mask, whatever the pick region: the selected path,
// placed at the origin.
bool ShipProxyUI::select(MSelectInfo& selectInfo, MSelectionList& selectionList, MPointArray& worldSpaceSelectPts) const {
    MSelectionList item;
    item.add(selectInfo.selectPath());
    selectInfo.addSelection(item, MPoint(0, 0, 0), selectionList, worldSpaceSelectPts,
                            MSelectionMask(MSelectionMask::kSelectObjectsMask), false);
    return true;
}

}  // namespace vl2::proxy
