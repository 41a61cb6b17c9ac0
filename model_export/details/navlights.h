#pragma once
// Navigation lights: joints named "NavLight..." (any letter case), written as
// one NAVL chunk with a record per light.

namespace vl2 {

class ChunkWriter;

// Writes nothing (not even an empty chunk) when the scene has no light.
void writeNavLights(ChunkWriter& out);

bool isNavLightName(const char* name);

}  // namespace vl2
