#pragma once
// The headless host's viewport: a camera's view of the scene drawn with
// OpenGL into an offscreen buffer (OSMesa, no display needed) and saved as
// PNG. Meshes are drawn by the host; plug-in shapes through their UIs.
#include <maya/M3dView.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host::mel { class Interpreter; }

namespace host::view {

struct SnapshotOptions {
    std::string camera = "persp";  // a camera's transform or shape
    int width = 640;
    int height = 480;
    M3dView::DisplayStyle style = M3dView::kWireFrame;
};

// RGBA, 8 bits a channel, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

constexpr int kMaxSnapshotSide = 8192;

bool renderView(const SnapshotOptions& options, Image& out, std::string* error);
bool writePng(const std::string& path, const Image& image, std::string* error);

// viewSnapshot [-camera C] [-width W] [-height H] [-displayStyle S] "file.png"
void registerViewCommands(host::mel::Interpreter& interp);

}  // namespace host::view
