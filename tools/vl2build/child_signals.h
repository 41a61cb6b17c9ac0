#pragma once
// vl2build waits on one child at a time (ninja, or srun in a cluster task).
// An interrupt, terminate or hang-up is passed on to that child so that it
// stops its own work cleanly, and remembered so the caller can say why it
// stopped.
#include <sys/types.h>

namespace vl2build {

// Relays SIGINT, SIGTERM and SIGHUP from now on.
void relaySignalsToChild();
// The child to relay to (0: none). A signal that came before it started is
// passed on at once.
void setSignalChild(pid_t pid);
// The last signal received, 0 when none came.
int receivedSignal();

}  // namespace vl2build
