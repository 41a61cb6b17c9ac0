#pragma once
// Effect markers: locators whose shape is named "Marker..." (any letter
// case), one MRKR form each with the rest placement and the driving curves.

namespace vl2 {

class ChunkWriter;

void writeEffectMarkers(ChunkWriter& out);

bool isMarkerName(const char* name);

}  // namespace vl2
