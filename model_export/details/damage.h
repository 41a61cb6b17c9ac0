#pragma once
// Damage points: the joints whose names begin with "Damage" (any letter case),
// listed by name in one DAMG chunk. Their places come with the hierarchy.

namespace vl2 {

class ChunkWriter;

// Writes nothing when the scene has no damage joint.
void writeDamagePoints(ChunkWriter& out);

// Whether a joint name marks a damage point.
bool isDamagePointName(const char* name);

}  // namespace vl2
