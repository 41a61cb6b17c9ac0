/*
 * Holds one LevelSession for the whole process, made on the first call.
 */
#include "LevelState.h"

namespace vl2 {

LevelSession& levelSession() {
    static LevelSession session;
    return session;
}

}  // namespace vl2
