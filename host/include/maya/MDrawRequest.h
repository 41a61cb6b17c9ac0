#pragma once
#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MDrawData.h>
#include <maya/MMaterial.h>

#include <vector>

// One piece of drawing a shape UI asks for: what to draw (its draw data and
// token), in which style and colour. The host calls the UI's draw with it.
class MDrawRequest {
public:
    MDrawRequest() = default;

    MDrawData drawData() const { return data_; }
    void setDrawData(const MDrawData& data) { data_ = data; }
    int token() const { return token_; }
    void setToken(int token) { token_ = token; }

    M3dView::DisplayStyle displayStyle() const { return style_; }
    void setDisplayStyle(M3dView::DisplayStyle style) { style_ = style; }
    M3dView::DisplayStatus displayStatus() const { return status_; }
    void setDisplayStatus(M3dView::DisplayStatus status) { status_ = status; }

    // Colour by palette index and table, or given directly.
    void setColor(short colorIndex, int colorTable);
    void setColor(const MColor& color);
    short colorIndex() const { return colorIndex_; }
    int colorTable() const { return colorTable_; }
    bool hasColor() const { return colorKind_ != 0; }
    // The colour in RGB (a direct colour, or the palette's entry).
    MColor color() const;

    MMaterial material() const { return material_; }
    void setMaterial(const MMaterial& material) {
        material_ = material;
        hasMaterial_ = true;
    }
    bool hasMaterial() const { return hasMaterial_; }
    bool isTransparent() const { return transparent_; }
    void setIsTransparent(bool on) { transparent_ = on; }

    MDagPath multiPath() const { return path_; }
    void setMultiPath(const MDagPath& path) { path_ = path; }
    M3dView view() const { return view_; }
    void setView(const M3dView& view) { view_ = view; }

private:
    MDrawData data_;
    int token_ = 0;
    M3dView::DisplayStyle style_ = M3dView::kWireFrame;
    M3dView::DisplayStatus status_ = M3dView::kDormant;
    int colorKind_ = 0;  // 0 none, 1 palette, 2 direct
    short colorIndex_ = 0;
    int colorTable_ = 0;
    MColor direct_;
    MMaterial material_;
    bool hasMaterial_ = false;
    bool transparent_ = false;
    MDagPath path_;
    M3dView view_;
};

// The requests of one draw, in the order the UI queues them.
class MDrawRequestQueue {
public:
    void add(const MDrawRequest& request) { items_.push_back(request); }
    bool isEmpty() const { return items_.empty(); }
    unsigned size() const { return static_cast<unsigned>(items_.size()); }
    const MDrawRequest& at(unsigned i) const { return items_[i]; }
    MDrawRequest remove() {
        MDrawRequest r = items_.front();
        items_.erase(items_.begin());
        return r;
    }

private:
    std::vector<MDrawRequest> items_;
};
