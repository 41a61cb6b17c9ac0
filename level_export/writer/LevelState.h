#pragma once
// What the level writer keeps while the plug-in stays loaded: the two
// switches that outlive a single export. Both are set at the start of every
// export.
#include <maya/MString.h>

namespace vl2 {

struct LevelSession {
    // Whether model-list lookups source the game's object script first
    // (turned off by the option "noSource").
    bool scriptSourcing = true;
    // The sound-effect path the next sound volume written announces.
    MString pendingSfxPath;
};

LevelSession& levelSession();

}  // namespace vl2
