/*
 * Relays SIGINT, SIGTERM and SIGHUP to the recorded child, keeping the child's pid and the last
 * signal in atomics that the handler and setSignalChild share.
 */
#include "child_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace vl2build {

namespace {
std::atomic<pid_t> gChild{0};
std::atomic<int> gSignal{0};

void passOn(int sig) {
    gSignal = sig;
    const pid_t c = gChild;
    if (c > 0) ::kill(c, sig);
}
}  // namespace

void relaySignalsToChild() {
    struct sigaction sa {};
    sa.sa_handler = passOn;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void setSignalChild(pid_t pid) {
    gChild = pid;
    const int sig = gSignal;
    // A signal caught before the child was set is resent to it here.
    if (pid > 0 && sig) ::kill(pid, sig);
}

int receivedSignal() { return gSignal; }

}  // namespace vl2build
