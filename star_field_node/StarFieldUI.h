#pragma once
// The star field's viewport side: one request per draw whatever the style;
// the stars are drawn as points in their own colours and sizes.
#include <maya/MPxSurfaceShapeUI.h>

class StarFieldUI : public MPxSurfaceShapeUI {
public:
    static void* creator();

    void getDrawRequests(const MDrawInfo& info, bool objectAndActiveOnly, MDrawRequestQueue& queue) override;
    void draw(const MDrawRequest& request, M3dView& view) const override;
};
