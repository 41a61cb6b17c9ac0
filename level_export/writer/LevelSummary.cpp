// The end of a level script: the players table and the object counts, with
// the size limits the game can handle.
#include "LevelWriter.h"

#include <DerivedObjects.h>
#include <PlacedObjects.h>

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace vl2 {

namespace {
// Player slots are 0 to 5, and the players array passed in is indexed by slot.
constexpr int kSlots = 6;
constexpr int kMaxPebbles = 1000;
constexpr int kMaxClouds = 300;
constexpr double kMaxWorldBound = 90000;

// Event objects named "startpos<n>..." (any case, longer than eight
// characters) mark player n's start position.
int startPosSlot(const MString& name) {
    // For example, "StartPos2b" gives slot 2, since atoi stops at the first non-digit, while
    // "startposx" gives slot 0.
    if (name.length() <= 8 || ::strncasecmp(name.asChar(), "startpos", 8) != 0) return -1;
    return std::atoi(name.asChar() + 8);
}
}  // namespace

void writePlayers(ScriptFile& file, const LevelObjectRegistry& registry, const LevelPlayer players[6]) {
    int count[kSlots] = {};
    bool startPos[kSlots] = {};
    int highest = 0;
    // Kind 1 objects that are squadrons count toward their player's slot; player numbers outside 0
    // to 5 are ignored.
    for (const auto& object : registry.objects(1)) {
        const auto* squadron = dynamic_cast<const SquadronObject*>(object.get());
        if (!squadron) continue;
        const int p = squadron->playerNumber();
        if (p < 0 || p >= kSlots) continue;
        if (p > highest) highest = p;
        ++count[p];
    }
    // Start positions are found by object name among kinds 3, 2 and 4, and each one also marks its
    // slot as having a start position.
    for (int kind : {3, 2, 4}) {
        for (const auto& object : registry.objects(kind)) {
            const int p = startPosSlot(object->name());
            if (p < 0 || p >= kSlots) continue;
            if (p > highest) highest = p;
            ++count[p];
            startPos[p] = true;
        }
    }
    // maxPlayers is one past the highest slot seen, and is 1 when nothing was counted. Slots below
    // it with no count are forced to 1 so they still get a player entry. For example, squadrons
    // only for player 2 give maxPlayers 3 and entries for slots 0, 1 and 2.
    const int maxPlayers = highest + 1;
    for (int s = 0; s < maxPlayers; ++s)
        if (count[s] == 0) count[s] = 1;

    file.printf("\n--HeaderInfo: max number of players allowed on this level\n");
    file.echo("maxPlayers = %d;\n\n", maxPlayers);
    file.printf("--PlayerInfo: info on each possible player in this level\n");
    file.echo("player = {};\n");
    int written = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (count[s] == 0) continue;
        // A slot counted without player data gets an empty name and zeros.
        const LevelPlayer& p = players[s];
        file.echo("player[%d] = {\n\tid = %d,\n\tname = \"%s\",\n\tresources = %d,\n\traceID = %d,\n\tstartPos = %d\n}\n",
                  written++, s, luaText(p.name).c_str(), p.resources, p.raceID, startPos[s] ? 1 : 0);
        file.printf("\n");
    }
}

void writeCountsAndWarnings(ScriptFile& file, const LevelObjectRegistry& registry) {
    const LevelCounts& c = registry.counts();
    file.printf("\n\n-- **** Object Counts **** --\n\n");
    // The labels pair with these kind numbers: 11 pebbles, 8 asteroids, 10 dust clouds, 14
    // dust-cloud meshes, 16 nebula branches, 17 nebula mesh points and 15 nexuses.
    file.printf("\n--Pebbles: %i", c[11]);
    file.printf("\n--Asteroids: %i", c[8]);
    file.printf("\n--Dustclouds: %i", c[10]);
    file.printf("\n--DustcloudMeshes: %i", c[14]);
    file.printf("\n--NebulaBranches: %i", c[16]);
    file.printf("\n--NebulaMeshes - Total number of points: %i", c[17]);
    file.printf("\n--NebulaNexii %i\n\n", c[15]);

    const MString title("Level Size Warning:");
    if (c[11] > kMaxPebbles)
        showLevelWarning(title, MString(" Pebble max count exceeded ! Max is ") + MString("1000"));
    // A single mesh over the limit is named with its vertex count, so the
    // designer knows which one to thin out.
    for (int kind : {14, 20, 17}) {
        // Kinds 14, 20 and 17 are checked object by object. An object that is not a
        // CloudMeshObject, or that has at most 300 clouds, gives no warning.
        for (const auto& object : registry.objects(kind)) {
            const auto* mesh = dynamic_cast<const CloudMeshObject*>(object.get());
            if (!mesh || mesh->clouds.size() <= static_cast<size_t>(kMaxClouds)) continue;
            MString text(" Dustcloud/Nebula mesh ");
            text += mesh->meshName;
            text += " has ";
            text += static_cast<int>(mesh->clouds.size());
            text += " vertices ! Max is 300";
            showLevelWarning(title, text);
        }
    }
    // The totals share one warning, given when either the dust-cloud count or the nebula point
    // count passes 300.
    if (c[10] > kMaxClouds || c[17] > kMaxClouds)
        showLevelWarning(title, MString(" Dustcloud/Nebula max count exceeded ! Max is ") + MString("300"));
    for (const auto& object : registry.objects(18)) {
        const auto* bound = dynamic_cast<const WorldBoundObject*>(object.get());
        // Each world bound whose largest scale exceeds 90000 in magnitude warns separately, so two
        // oversized bounds give two warnings.
        if (bound && std::fabs(bound->largestScale()) > kMaxWorldBound)
            showLevelWarning(title, MString(" Max Worldbound dimension exceeded ! Max is ") + MString("90000"));
    }
}

}  // namespace vl2
