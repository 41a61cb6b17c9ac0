#pragma once
// The star-field section of background models: one STRF chunk per star-field
// node of the scene.
#include <maya/MObject.h>

namespace vl2 {

class ChunkWriter;

// Every visible star-field node, in depth-first order.
void writeStarFields(ChunkWriter& out);
// One STRF chunk for the node; nothing when it is not a star-field node.
void writeStarField(ChunkWriter& out, const MObject& node);

}  // namespace vl2
