// The cinematic file: FORM "NIS " with NAME, VERS, INFO and the curve,
// NURBS curve, motion path, leader, follower and camera chunks.
#include "AnimCurves.h"
#include "AnimTranslators.h"
#include "CinematicChunks.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MAnimControl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vl2 {

namespace {
const char kNisName[] = "Velmora2 NIS File";
constexpr std::uint32_t kNisVersion = 256;

// Frames of the current unit cut toward zero, held inside the field's range.
std::int32_t wholeFrames(const MTime& t) {
    const double v = t.value();
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}
}  // namespace

bool writeCinematicFile(const MString& path) {
    resetLog();
    ChunkWriter w;
    if (!w.openFile(path.str())) {
        logMessage(1, "Error: could not open '%s' for writing.\n", path.asChar());
        return false;
    }
    w.beginForm(fourCC("NIS "));
    std::printf("name chunk: %s\n", kNisName);
    w.beginPlainChunk(fourCC("NAME"));
    w.writeBytes(kNisName, 1, std::strlen(kNisName));
    w.endChunk();
    std::printf("version chunk: %x\n", kNisVersion);
    w.beginPlainChunk(fourCC("VERS"));
    w.writeUInt32(kNisVersion);
    w.endChunk();
    w.beginPlainChunk(fourCC("INFO"));
    const std::uint32_t fps = framesPerSecond();
    std::printf("Animation has %d fps.\n", static_cast<int>(fps));
    w.writeUInt32(fps);
    // Frames of the current unit, cut toward zero.
    w.writeInt32(wholeFrames(MAnimControl::minTime()));
    w.writeInt32(wholeFrames(MAnimControl::maxTime()));
    w.endChunk();
    std::printf("\nMessages\n");
    std::printf("========\n");
    std::fflush(stdout);

    writeCurveChunk(w, fourCC("ANIM"), -1);
    writeNurbsChunk(w);
    writePathChunk(w);
    writeLeaderChunk(w);
    writeFollowerChunk(w);
    writeCameraChunk(w);
    w.endChunk();

    reportNonFinite(w);
    if (!w.closeFile()) {
        logMessage(1, "Error: could not write '%s': %s\n", path.asChar(), w.errorText().c_str());
        std::remove(path.asChar());
        return false;
    }
    return true;
}

}  // namespace vl2
