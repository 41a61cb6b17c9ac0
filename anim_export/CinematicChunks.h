#pragma once
// Chunk writers of the cinematic file. Each logs its heading, counts what it
// writes and writes nothing when the count is 0.
#include <chunk/ChunkWriter.h>

#include <maya/MDoubleArray.h>
#include <maya/MString.h>

#include <vector>

namespace vl2 {

void writeNurbsChunk(ChunkWriter& writer);
void writePathChunk(ChunkWriter& writer);

// Arc length of every knot interval of a curve, in knot order, measured
// through temporary subCurve and curveInfo nodes that are deleted again.
// `intervals` is how many lengths to take (0 still makes and removes the
// nodes). `curveName` names the curve shape for connectAttr.
std::vector<double> measureSpanLengths(const MString& curveName, const MDoubleArray& knots, unsigned int intervals);

}  // namespace vl2
