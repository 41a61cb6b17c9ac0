/*
 * Draws a camera's view of the scene into an offscreen OSMesa buffer that writes straight into the
 * caller's Image. renderView checks the size and camera, creates a context over the image's bytes,
 * and publishes the draw in the shared DrawState so that only M3dView handles with its id may
 * draw. It then sets the camera's projection and walks the DAG: the host draws visible,
 * non-intermediate meshes itself, and plug-in shapes draw through their UI's draw requests,
 * coloured by display status. ContextGuard clears the shared state and destroys the context on
 * every return after the context is made, so one draw runs at a time.
 */
#include "view/viewport.h"

#include "plugins/registry.h"
#include "view/draw_state.h"

#include <maya/MColorArray.h>
#include <maya/MDagPath.h>
#include <maya/MDrawInfo.h>
#include <maya/MDrawRequest.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MSelectionList.h>

#include <GL/osmesa.h>

#if defined(__SANITIZE_ADDRESS__)
#define VL2_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL2_LEAK_CHECKED 1
#endif
#endif
#ifdef VL2_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>

namespace host::view {
namespace {

// Multiplies onto the current matrix rather than replacing it, so callers first load the identity
// or push.
void loadMatrix(const MMatrix& m) {
    // Row vectors with translation in the last row: row by row, that is
    // OpenGL's column-major order.
    double flat[16];
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) flat[r * 4 + c] = m(r, c);
    glMultMatrixd(flat);
}

bool findCamera(const std::string& name, MDagPath& camera, std::string* error) {
    MSelectionList list;
    // The name may be a transform or a shape; either form is resolved here.
    if (list.add(MString(name.c_str())).error() || list.getDagPath(0, camera).error()) {
        *error = "No camera named '" + name + "'.";
        return false;
    }
    // A transform is replaced by its shape. If that step fails, the path is left without a camera
    // and the next check reports it.
    if (!camera.hasFn(MFn::kCamera)) camera.extendToShape();
    if (!camera.hasFn(MFn::kCamera)) {
        *error = "'" + name + "' is not a camera.";
        return false;
    }
    return true;
}

void setProjection(const MDagPath& cameraPath, int width, int height) {
    MFnCamera cam(cameraPath);
    const double nearD = cam.nearClippingPlane(), farD = cam.farClippingPlane();
    // Aspect is height over width, and the horizontal extent scales the vertical one. An ortho
    // width of 30 on a 300 x 300 view spans -15..15 both ways, so x = 5 lands at column 200.
    const double aspect = static_cast<double>(height) / width;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (cam.isOrtho()) {
        const double hw = cam.orthoWidth() / 2;
        glOrtho(-hw, hw, -hw * aspect, hw * aspect, nearD, farD);
    } else {
        // The half-width at the near plane comes from half the horizontal field of view.
        const double tx = nearD * std::tan(cam.horizontalFieldOfView() / 2);
        glFrustum(-tx, tx, -tx * aspect, tx * aspect, nearD, farD);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The inverse of the camera's world matrix turns world space into camera space. Object
    // matrices are multiplied onto it later.
    loadMatrix(cameraPath.inclusiveMatrixInverse());
}

// Selected last: lead; selected (itself or an ancestor): active; templated: template.
M3dView::DisplayStatus statusOf(const MDagPath& path, const MSelectionList& active) {
    const unsigned n = active.length();
    // Walks from the shape up through its ancestors, and the first level that is selected or
    // templated decides. Selection is checked before template at each level, so a selected,
    // templated node is active. With "plane other" selected, plane is not last, so it is active
    // rather than lead.
    for (MDagPath p = path; p.length() > 0; p.pop()) {
        for (unsigned i = 0; i < n; ++i) {
            MDagPath sel;
            // Items with no DAG path are skipped.
            if (active.getDagPath(i, sel).error() || !(sel == p)) continue;
            return i + 1 == n ? M3dView::kLead : M3dView::kActive;
        }
        MPlug templ = MFnDagNode(p).findPlug("template");
        if (!templ.isNull() && templ.asBool()) return M3dView::kTemplate;
    }
    return M3dView::kDormant;
}

// These indexes are fixed palette entries, so the colours are the ones the tests read back through
// colorAtIndex.
MColor statusColour(M3dView::DisplayStatus status) {
    switch (status) {
    case M3dView::kLead: return paletteColour(18, M3dView::kActiveColors);
    case M3dView::kActive: return paletteColour(15, M3dView::kActiveColors);
    case M3dView::kTemplate: return paletteColour(8, M3dView::kDormantColors);
    default: return paletteColour(4, M3dView::kDormantColors);
    }
}

void drawMesh(const MDagPath& path, M3dView::DisplayStyle style, M3dView::DisplayStatus status) {
    MFnMesh mesh(path);
    MPointArray points;
    // A mesh whose points cannot be read draws nothing.
    if (mesh.getPoints(points).error()) return;
    const bool shaded = style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;
    const MColor wire = statusColour(status);
    MColor diffuse(0.5f, 0.5f, 0.5f);
    MColorArray corners;
    if (shaded) {
        const MColor unset(-1, -1, -1, -1);
        // Corners without a colour come back as the -1 marker. Coloured corners override the
        // material's diffuse colour, which stays mid grey when the material cannot be evaluated.
        mesh.getFaceVertexColors(corners, nullptr, &unset);
        M3dView view = M3dView::active3dView();
        MMaterial m = materialOf(path);
        if (!m.evaluateMaterial(view, path).error()) m.getDiffuse(diffuse);
    }
    // Counts face vertices across all faces in order, as the running index into corners.
    unsigned corner = 0;
    const int polygons = mesh.numPolygons();
    for (int f = 0; f < polygons; ++f) {
        MIntArray ids;
        mesh.getPolygonVertices(f, ids);
        if (shaded) {
            glBegin(GL_POLYGON);
            for (unsigned k = 0; k < ids.length(); ++k, ++corner) {
                // Corners past the end of the array, or marked unset, take the diffuse colour.
                const MColor c = corner < corners.length() && corners[corner].r >= 0 ? corners[corner] : diffuse;
                glColor3f(c.r, c.g, c.b);
                const MPoint& pt = points[unsigned(ids[k])];
                glVertex3d(pt.x, pt.y, pt.z);
            }
            glEnd();
        } else {
            // Each face is outlined in the status colour with no fill, so the inside stays
            // background.
            glColor3f(wire.r, wire.g, wire.b);
            glBegin(GL_LINE_LOOP);
            for (unsigned k = 0; k < ids.length(); ++k) {
                const MPoint& pt = points[unsigned(ids[k])];
                glVertex3d(pt.x, pt.y, pt.z);
            }
            glEnd();
        }
    }
}

// A plug-in shape draws itself: the host collects its UI's requests and has
// the UI draw each one in the request's colour or material.
void drawPluginShape(const MDagPath& path, M3dView& view, M3dView::DisplayStyle style,
                     M3dView::DisplayStatus status) {
    MFnDagNode fn(path);
    // The node must be a MPxSurfaceShape and its type must have a registered UI creator; otherwise
    // the shape is silently skipped.
    auto* shape = dynamic_cast<MPxSurfaceShape*>(fn.userNode());
    host::plugins::CreatorFn creator = host::plugins::Registry::instance().shapeUiCreator(fn.typeId().id());
    if (!shape || !creator) return;
    // A fresh UI is made for each shape in each snapshot and freed when this function returns.
    std::unique_ptr<MPxSurfaceShapeUI> ui(static_cast<MPxSurfaceShapeUI*>(creator()));
    if (!ui) return;
    ui->setSurfaceShape(shape);
    MDrawInfo info(path, view, style, status);
    MDrawRequestQueue queue;
    ui->getDrawRequests(info, false, queue);
    // Shaded requests first, so that wireframe drawn on shaded shows on top.
    std::vector<MDrawRequest> requests;
    while (!queue.isEmpty()) requests.push_back(queue.remove());
    auto isShaded = [](const MDrawRequest& r) {
        return r.displayStyle() == M3dView::kFlatShaded || r.displayStyle() == M3dView::kGouraudShaded;
    };
    // Stable, so each group keeps the order the UI queued its requests in.
    std::stable_partition(requests.begin(), requests.end(), isShaded);
    for (const MDrawRequest& request : requests) {
        const bool shaded = isShaded(request);
        MMaterial material = request.material();
        // The empty branch means the material has set the colour. Other requests, and shaded ones
        // whose material fails, use the request's colour or else the status colour, drawn opaque.
        if (shaded && request.hasMaterial() && !material.setMaterial(path, request.isTransparent()).error()) {
        } else {
            const MColor c = request.hasColor() ? request.color() : statusColour(status);
            glColor4f(c.r, c.g, c.b, 1.0f);
        }
        // Attribute changes a UI makes cannot leak into the next request or shape.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        ui->draw(request, view);
        glPopAttrib();
    }
}

// Mesa keeps a small record per offscreen buffer for the life of the
// process; the leak checker is told not to count what OSMesa allocates.
struct MesaAllocations {
#ifdef VL2_LEAK_CHECKED
    // Leak detection stays off for as long as the object lives.
    MesaAllocations() { __lsan_disable(); }
    ~MesaAllocations() { __lsan_enable(); }
#else
    MesaAllocations() {}
    ~MesaAllocations() {}
#endif
};

// Resets only active and viewId. Size, camera and style stay behind, which is what displayStyle
// reports outside a draw.
struct ContextGuard {
    OSMesaContext ctx = nullptr;
    ~ContextGuard() {
        DrawState& s = drawState();
        s.active = false;
        s.viewId = 0;
        if (ctx) {
            // Unbound first: Mesa releases the buffer it made for the
            // context only when the context stops being current.
            MesaAllocations mesa;
            OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
            OSMesaDestroyContext(ctx);
        }
    }
};

}  // namespace

bool renderView(const SnapshotOptions& options, Image& out, std::string* error) {
    std::string problem;
    // error may be null; messages then go to a local string.
    if (!error) error = &problem;
    if (options.width < 1 || options.height < 1 || options.width > kMaxSnapshotSide ||
        options.height > kMaxSnapshotSide) {
        *error = "The snapshot size must be 1 to " + std::to_string(kMaxSnapshotSide) + " pixels a side.";
        return false;
    }
    MDagPath camera;
    if (!findCamera(options.camera, camera, error)) return false;
    // Checked before anything is allocated. A draw started while another is under way is refused,
    // because only one DrawState exists.
    if (drawState().active) {
        *error = "A view is already being drawn.";
        return false;
    }

    out.width = options.width;
    out.height = options.height;
    // Zeroed, and sized exactly width x height x 4, because OSMesa renders straight into these
    // bytes.
    out.rgba.assign(std::size_t(out.width) * std::size_t(out.height) * 4, 0);
    ContextGuard guard;
    {
        MesaAllocations mesa;
        // RGBA with a 24-bit depth buffer and no stencil or accumulation buffer.
        guard.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (!guard.ctx || !OSMesaMakeCurrent(guard.ctx, out.rgba.data(), GL_UNSIGNED_BYTE, out.width, out.height)) {
            *error = "No offscreen OpenGL context could be made.";
            return false;
        }
        // Row 0 is the top row, matching Image's order and the row order writePng writes.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
    }

    // Ids start at 1 and only increase, so they never match the 0 that means no view.
    static int nextViewId = 0;
    DrawState& state = drawState();
    state.active = true;
    state.viewId = ++nextViewId;
    state.width = out.width;
    state.height = out.height;
    state.camera = camera;
    state.style = options.style;
    M3dView view(state.viewId);

    glViewport(0, 0, out.width, out.height);
    // The background is palette index 0 of the background table, the colour the tests expect
    // inside a wireframe.
    const MColor bg = paletteColour(0, M3dView::kBackgroundColor);
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // With LEQUAL, a later draw at equal depth replaces an earlier one, so wireframe drawn after
    // shaded stays visible.
    glDepthFunc(GL_LEQUAL);
    setProjection(camera, out.width, out.height);

    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
        MDagPath path;
        it.getPath(path);
        const bool plugin = path.hasFn(MFn::kPluginShape);
        if (!plugin && !path.hasFn(MFn::kMesh)) continue;
        MFnDagNode fn(path);
        // Visibility is asked of the whole path, so hiding the transform (as the test does with
        // plane.visibility) leaves its mesh out.
        if (fn.isIntermediateObject() || !path.isVisible()) continue;
        const M3dView::DisplayStatus status = statusOf(path, active);
        glPushMatrix();
        // The object's world matrix is composed onto the view matrix; popping restores the view
        // for the next shape.
        loadMatrix(path.inclusiveMatrix());
        if (plugin)
            drawPluginShape(path, view, options.style, status);
        else
            drawMesh(path, options.style, status);
        glPopMatrix();
    }
    // Waits until every drawn pixel is in out.rgba before the guard destroys the context.
    glFinish();
    return true;
}

}  // namespace host::view
