#pragma once
// Chunk writers of the cinematic file. Each logs its heading, counts what it
// writes and writes nothing when the count is 0.
#include <chunk/ChunkWriter.h>

#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <vector>

namespace vl2 {

void writeNurbsChunk(ChunkWriter& writer);
void writePathChunk(ChunkWriter& writer);
void writeLeaderChunk(ChunkWriter& writer);
void writeFollowerChunk(ChunkWriter& writer);
void writeCameraChunk(ChunkWriter& writer);

// Scene queries of the leader, follower and camera chunks.
// The motion path node moving a leader (through its rotate order, else
// through the adders feeding its translation), or "".
MString leaderMotionPath(const MObject& leader);
// The motion path feeding the addDoubleLinear node that drives `channel`.
MString adderMotionPath(const MObject& node, const char* channel);
// The nearest leader above a follower, or the null handle.
MObject leaderOf(const MObject& follower);
MString sobTypeOf(const MObject& follower);
MString sobNameOf(const MObject& follower);
bool isFollower(const MObject& node);
// A follower that the look-at node of a camera follower aims at.
bool isCameraTarget(const MObject& node);

// Arc length of every knot interval of a curve, in knot order, measured
// through temporary subCurve and curveInfo nodes that are deleted again.
// `intervals` is how many lengths to take (0 still makes and removes the
// nodes). `curveName` names the curve shape for connectAttr.
std::vector<double> measureSpanLengths(const MString& curveName, const MDoubleArray& knots, unsigned int intervals);

}  // namespace vl2
