/*
 * Collects the joints whose names begin with "damage" in any letter case, walking all joints depth
 * first, and writes their names into one DAMG chunk. The walk finishes before the chunk opens,
 * because the chunk leads with the name count. A node whose type is not exactly a joint stops the
 * section before anything is written, and so does a scene with no matching joint.
 */
#include "damage.h"

#include <chunk/ChunkWriter.h>
#include <runlog/RunLog.h>

#include <maya/MFnIkJoint.h>
#include <maya/MItDag.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace vl2 {

bool isDamagePointName(const char* name) {
    static const char word[] = "damage";
    // Only the first six characters are compared, and a shorter name fails at its terminator:
    // "DAMAGE_L" and "damage" match, "Dam" does not.
    for (int i = 0; i < 6; ++i)
        if (name[i] == '\0' || std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
    return true;
}

void writeDamagePoints(ChunkWriter& out) {
    MStatus st;
    MItDag it(MItDag::kDepthFirst, MFn::kJoint, &st);
    std::vector<std::string> points;
    if (!st) {
        // The walk below then yields nothing and the section ends quietly.
        std::printf("Error defining DamagePoints : could not create DAG iterator.  Nothing written.\n");
    } else {
        for (int index = 0; !it.isDone(); it.next(), ++index) {
            const MObject item = it.item();
            // Types derived from joints carry other data: the section is left
            // out rather than written with a guess.
            if (item.apiType() != MFn::kJoint) {
                std::printf("Error defining DamagePoints : could not process node %d.  Nothing written.\n", index);
                std::fflush(stdout);
                // Returning here, before the chunk opens, leaves no partial DAMG chunk in the
                // file.
                return;
            }
            const std::string name = MFnIkJoint(item).name().str();
            if (isDamagePointName(name.c_str())) points.push_back(name);
        }
    }
    if (points.empty()) {
        std::printf("No DamagePoints detected\n");
        std::fflush(stdout);
        return;
    }
    out.beginPlainChunk(fourCC("DAMG"));
    std::printf("%u DamagePoints.\n", unsigned(points.size()));
    std::fflush(stdout);
    out.writeUInt32(std::uint32_t(points.size()));
    // Each entry is the joint name followed by a zero word.
    for (const std::string& name : points) {
        out.writeString(name);
        out.writeUInt32(0);
        logMessage(0, "  writing DamagePoint '%s'\n", name.c_str());
    }
    out.endChunk();
}

}  // namespace vl2
