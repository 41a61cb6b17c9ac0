/*
 * Implements the BoundsProbe command: doIt parses flag/value pairs, builds the model's path under
 * VL2_ROOT with modelPath, loads the whole file with readFile, hands the bytes to readBoundsBox
 * and writes the box's three spans to the node through setSize. Each failure reports an error and
 * returns before any attribute is set, so the node keeps its old values.
 */
#include "BoundsProbeCommand.h"

#include "BoundsReader.h"

#include <attr_helpers.h>
#include <platform/platform.h>

#include <maya/MArgList.h>
#include <maya/MGlobal.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vl2probe {

namespace {

// The whole file, or false when it cannot be opened or read.
bool readFile(const MString& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = vl2platform::openFile(path.asChar(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(length));
        // With length 0 nothing is read and 0 == 0 holds, so an empty file succeeds here and later
        // yields a zero box.
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

void setSize(const MString& node, const char* attribute, float value) {
    MString cmd = MString("setAttr \"") + vl2::melQuoted(node) + "." + attribute + "\" ";
    cmd += value;
    // The command is neither echoed nor put on the undo queue.
    MGlobal::executeCommand(cmd, false, false);
}

}  // namespace

void* BoundsProbeCommand::creator() { return new BoundsProbeCommand; }

MString modelPath(const MString& root, const MString& model, const MString& directory) {
    // The literal "None" is the default that selects the Ship folder; any other directory is
    // joined verbatim with no separator added, so R, M and "sub" give RsubM\M.vlm.
    if (directory == "None") return root + "\\data\\Ship\\" + model + "\\" + model + ".vlm";
    return root + directory + model + "\\" + model + ".vlm";
}

MStatus BoundsProbeCommand::doIt(const MArgList& args) {
    MString node, model, directory = "None";
    // Arguments are read as flag/value pairs; a flag whose value cannot be read as a string leaves
    // its target unchanged.
    for (unsigned i = 0; i < args.length(); i += 2) {
        const MString flag = args.asString(i);
        MString* target = flag == "-n" ? &node : flag == "-f" ? &model : flag == "-d" ? &directory : nullptr;
        if (!target) {
            displayError("Invalid flag: " + flag);
            return MStatus::kFailure;
        }
        MStatus status;
        const MString value = args.asString(i + 1, &status);
        if (!status.error()) *target = value;
    }

    const char* root = std::getenv("VL2_ROOT");
    if (!root) {
        displayError("BoundsProbe: VL2_ROOT is not set, so the model files cannot be found.");
        return MStatus::kFailure;
    }
    const MString path = modelPath(root, model, directory);
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes)) {
        displayError("BoundsProbe: cannot read the model file " + path);
        return MStatus::kFailure;
    }
    BoundsBox box;
    std::string problem;
    if (!readBoundsBox(bytes.data(), bytes.size(), box, &problem)) {
        displayError("BoundsProbe: " + path + " is not a readable model file: " + MString(problem.c_str()));
        return MStatus::kFailure;
    }
    // Spans along x, y and z: a box from (-1,-2,-3) to (1,2,3) gives width 2, height 4 and depth
    // 6.
    setSize(node, "width", box.maximum[0] - box.minimum[0]);
    setSize(node, "height", box.maximum[1] - box.minimum[1]);
    setSize(node, "depth", box.maximum[2] - box.minimum[2]);
    return MStatus::kSuccess;
}

}  // namespace vl2probe
