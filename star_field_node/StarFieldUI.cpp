#include "StarFieldUI.h"

#include "StarFieldDraw.h"
#include "StarFieldMayaObj.h"

#include <GL/gl.h>

void* StarFieldUI::creator() { return new StarFieldUI; }

void StarFieldUI::getDrawRequests(const MDrawInfo& info, bool, MDrawRequestQueue& queue) {
    auto* shape = dynamic_cast<StarFieldMayaObj*>(surfaceShape());
    if (!shape) return;
    MDrawData data;
    getDrawData(&shape->geometry(), data);
    MDrawRequest request = info.getPrototype(*this);
    request.setDrawData(data);
    // Stars carry their own colours; the status colour only marks the request
    // the way the host expects for selection feedback.
    switch (info.displayStatus()) {
    case M3dView::kActive: request.setColor(15, M3dView::kActiveColors); break;
    case M3dView::kLead: request.setColor(4, M3dView::kTemplateColor); break;
    case M3dView::kTemplate: request.setColor(8, M3dView::kDormantColors); break;
    default: break;
    }
    queue.add(request);
}

void StarFieldUI::draw(const MDrawRequest& request, M3dView& view) const {
    const auto* field = static_cast<const StarField*>(request.drawData().geometry());
    if (!field) return;
    const std::vector<StarPointBatch> batches = starPointBatches(*field);
    if (batches.empty()) return;
    view.beginGL();
    // Points are self-coloured: no lighting or texturing from a shaded view,
    // and the caller's colour and point size come back afterwards.
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (const StarPointBatch& b : batches) {
        glPointSize(b.pointSize);
        glBegin(GL_POINTS);
        const std::size_t n = b.positions.size() / 3;
        for (std::size_t i = 0; i < n; ++i) {
            glColor3fv(&b.colors[3 * i]);
            glVertex3fv(&b.positions[3 * i]);
        }
        glEnd();
    }
    glPopAttrib();
    view.endGL();
}
