#pragma once
// Docking paths: every mesh shape tagged "DockingPath" becomes one record of
// the DOCK chunk, its keyed transform giving the path's points.
#include <string>

namespace vl2 {

class ChunkWriter;

// Writes nothing (not even an empty chunk) when the scene has no path.
void writeDockingPaths(ChunkWriter& out);

// The accepted ship types of the fifteen accept flags, in table order,
// joined by ", "; empty with no flag set. `flags` holds 15 values.
std::string shipTypeList(const int* flags);

}  // namespace vl2
