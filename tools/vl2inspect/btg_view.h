#pragma once
// vl2inspect's view of background files (".btg"): the header, the counts
// checked against the file's size, the colour ranges of the vertices and the
// rotation. Its own reader, separate from the importer's.

#include "inspect_options.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vl2::inspect {

struct BtgRange {
    std::int64_t min = 0, max = 0;
};

struct BtgSummary {
    std::uint32_t version = 0;
    std::uint32_t vertexCount = 0, extraCount = 0, triangleCount = 0;
    std::int32_t columns = 0, rows = 0;
    std::int32_t background[3] = {0, 0, 0};
    BtgRange red, green, blue, alpha, brightness;  // over the vertices
    double columnMin = 0, columnMax = 0, rowMin = 0, rowMax = 0;
    std::uint64_t extraBytes = 0;      // the skipped records, all told
    std::uint32_t largestIndex = 0;    // of the triangles' corners
    bool hasRotation = false;
    float rotation = 0;
    std::uint64_t fileSize = 0, usedSize = 0;
    std::vector<std::string> problems;  // empty: the file is sound
    bool ok() const { return problems.empty(); }
};

BtgSummary readBtg(const std::uint8_t* data, std::size_t size);
// True for names ending in ".btg" in any case.
bool isBtgName(const std::string& path);
int inspectBtgFile(const std::string& path, const InspectOptions& opts, std::ostream& out, std::ostream& err);

}  // namespace vl2::inspect
