// The animation file: FORM "MAD " with NAME, VERS, INFO, the string table,
// the markers and the curves.
#include "AnimCurves.h"
#include "AnimTranslators.h"
#include "Markers.h"

#include <attr_helpers.h>
#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <cstdio>
#include <cstring>

namespace vl2 {

namespace {

// The NAME chunk takes this text without its terminator, whereas strings in STRI carry one.
const char kMadName[] = "Velmora2 MAD File";
constexpr std::uint32_t kMadVersion = 260;

// The terminator is written too, which is why every offset step in MARK and CURV is length + 1.
void writeText(ChunkWriter& w, const std::string& text) { w.writeBytes(text.c_str(), 1, text.size() + 1); }

// Marker names, then the joint names of each valid marker's mappings: the
// order the MARK records count their offsets in.
void writeMarkerStrings(ChunkWriter& w, const std::vector<Marker>& markers) {
    // This order must match the offset steps in writeMarkerChunk: each marker name, then the joint
    // names of its mappings.
    for (const Marker& m : markers) {
        writeText(w, m.name);
        for (const JointMapping& j : m.mappings) writeText(w, j.joint);
    }
}

void writeCurveStrings(ChunkWriter& w, const std::vector<MObject>& curves) {
    // With no curves, STRI ends after the marker strings.
    if (curves.empty()) {
        logMessage(0, "No AnimCurves defined.\n");
        return;
    }
    for (const MObject& c : curves) writeText(w, nodeName(c).str());
}

// offset counts bytes into STRI. Example: a marker "walk" at offset 0 with one joint "hip" writes
// 0, then 5, and returns 9.
std::int64_t writeMarkerChunk(ChunkWriter& w, const std::vector<Marker>& markers, std::int64_t offset) {
    logMessage(0, "--- MARK chunk ---\n");
    if (markers.empty()) {
        logMessage(0, "No markers defined.\n");
        return offset;
    }
    w.beginPlainChunk(fourCC("MARK"));
    logMessage(0, "%d marker%s found.\n", static_cast<int>(markers.size()), markers.size() == 1 ? "" : "s");
    for (const Marker& m : markers) {
        w.writeUInt32(static_cast<std::uint32_t>(offset));
        offset += static_cast<std::int64_t>(m.name.size()) + 1;
        logMessage(0, "%s: ", m.dagPath.c_str());
        // A marker without a range keeps its place with zero times and no
        // mappings, so the records after it still read as records.
        w.writeFloat(m.range.start);
        w.writeFloat(m.range.end);
        w.writeFloat(m.range.innerStart);
        w.writeFloat(m.range.innerEnd);
        // The mapping count is written before the mappings, and each mapping writes its joint
        // offset, its curve count and then its curve indices.
        w.writeUInt32(static_cast<std::uint32_t>(m.mappings.size()));
        for (const JointMapping& j : m.mappings) {
            w.writeUInt32(static_cast<std::uint32_t>(offset));
            offset += static_cast<std::int64_t>(j.joint.size()) + 1;
            w.writeUInt32(static_cast<std::uint32_t>(j.curves.size()));
            for (std::uint32_t index : j.curves) w.writeUInt32(index);
        }
        if (m.range.valid)
            logMessage(0, " %f-%f\n", m.range.start, m.range.end);
        else
            logMessage(0, " no time range\n");
    }
    w.endChunk();
    return offset;
}

}  // namespace

bool writeAnimationFile(const MString& path) {
    resetLog();
    logMessage(0, "\n\n---  Animation exporter v%s.  Exporting to %s.  ---\n", "1.04", path.asChar());
    ChunkWriter w;
    if (!w.openFile(path.str())) {
        logMessage(1, "Error: could not open '%s' for writing.\n", path.asChar());
        return false;
    }

    std::vector<MObject> curves;
    listAnimCurves(curves);
    const std::vector<Marker> markers = collectMarkers(curves);
    // These totals go into INFO, which comes before MARK, so they must be summed before the form
    // starts.
    std::uint32_t mappingCount = 0, mappedCurveCount = 0;
    for (const Marker& m : markers) {
        mappingCount += static_cast<std::uint32_t>(m.mappings.size());
        for (const JointMapping& j : m.mappings) mappedCurveCount += static_cast<std::uint32_t>(j.curves.size());
    }
    const std::uint32_t fps = framesPerSecond();

    w.beginForm(fourCC("MAD "));
    std::printf("name chunk: %s\n", kMadName);
    std::fflush(stdout);
    w.beginPlainChunk(fourCC("NAME"));
    w.writeBytes(kMadName, 1, std::strlen(kMadName));
    w.endChunk();
    logMessage(0, "version chunk: %x\n", kMadVersion);
    w.beginPlainChunk(fourCC("VERS"));
    w.writeUInt32(kMadVersion);
    w.endChunk();
    w.beginPlainChunk(fourCC("INFO"));
    logMessage(0, "Animation has %d fps.\n", static_cast<int>(fps));
    w.writeUInt32(fps);
    w.writeUInt32(static_cast<std::uint32_t>(markers.size()));
    // The curve count is given here because the CURV chunk does not repeat it.
    w.writeUInt32(static_cast<std::uint32_t>(curves.size()));
    w.writeUInt32(mappingCount);
    w.writeUInt32(mappedCurveCount);
    w.endChunk();

    w.beginPlainChunk(fourCC("STRI"));
    writeMarkerStrings(w, markers);
    writeCurveStrings(w, curves);
    w.endChunk();

    // The returned offset is where the first curve name starts in STRI, so CURV's name offsets
    // follow on from the marker strings.
    const std::int64_t offset = writeMarkerChunk(w, markers, 0);
    writeCurveChunk(w, fourCC("CURV"), offset);
    // This closes the MAD form opened above; every chunk between the two lies inside it.
    w.endChunk();

    reportNonFinite(w);
    if (!w.closeFile()) {
        logMessage(1, "Error: could not write '%s': %s\n", path.asChar(), w.errorText().c_str());
        // The partly written file is deleted so that only a complete file is left at the path.
        std::remove(path.asChar());
        return false;
    }
    return true;
}

}  // namespace vl2
