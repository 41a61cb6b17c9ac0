// viewSnapshot: a camera's view of the scene as a PNG file.
#include "view/viewport.h"

#include "mel/command.h"
#include "mel/interpreter.h"

#include <platform/platform.h>

namespace host::view {

using host::mel::ArgParser;
using host::mel::ArgType;
using host::mel::CommandContext;
using host::mel::CommandError;
using host::mel::Value;

namespace {

// Names must match exactly. "smooth" and "gouraud" both select Gouraud shading; any other name
// throws, listing the accepted ones.
M3dView::DisplayStyle styleNamed(const std::string& s) {
    if (s == "wireframe") return M3dView::kWireFrame;
    if (s == "flat") return M3dView::kFlatShaded;
    if (s == "smooth" || s == "gouraud") return M3dView::kGouraudShaded;
    if (s == "boundingBox") return M3dView::kBoundingBox;
    if (s == "points") return M3dView::kPoints;
    throw CommandError("viewSnapshot: unknown display style '" + s +
                       "' (wireframe, flat, smooth, boundingBox or points)");
}

Value viewSnapshot(CommandContext& ctx) {
    // Built once on first use. It takes exactly one object, the output file name.
    static const ArgParser parser = ArgParser("viewSnapshot")
                                        .flag("c", "camera", {ArgType::String})
                                        .flag("w", "width", {ArgType::Int})
                                        .flag("h", "height", {ArgType::Int})
                                        .flag("ds", "displayStyle", {ArgType::String})
                                        .objects(1, 1);
    auto a = parser.parse(ctx);
    // Flags left out keep the SnapshotOptions defaults: persp, 640 x 480, wireframe.
    SnapshotOptions o;
    if (a.isSet("c")) o.camera = a.flagString("c");
    if (a.isSet("w")) o.width = a.flagInt("w");
    if (a.isSet("h")) o.height = a.flagInt("h");
    if (a.isSet("ds")) o.style = styleNamed(a.flagString("ds"));
    // Separators are made native before the empty check, and the native path is what the command
    // returns.
    const std::string file = vl2platform::toNativeSeparators(a.objects().at(0).asString());
    if (file.empty()) throw CommandError("viewSnapshot: a file name is required");
    Image image;
    std::string error;
    // Writing happens only after rendering succeeds. Whichever step fails fills error, which
    // becomes the command's message.
    if (!renderView(o, image, &error) || !writePng(file, image, &error)) throw CommandError("viewSnapshot: " + error);
    return Value(file);
}

}  // namespace

void registerViewCommands(host::mel::Interpreter& interp) { interp.registerCommand("viewSnapshot", viewSnapshot); }

}  // namespace host::view
