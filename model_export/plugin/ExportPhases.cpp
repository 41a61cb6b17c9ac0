/*
 * Adds up milliseconds per export phase in a file-local array. Each scoped PhaseTimer adds its
 * lifetime to one phase when destroyed. resetExportPhases zeroes the array before an export, and
 * reportExportPhases prints it afterwards only when the environment variable asks for it.
 */
#include "ExportPhases.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vl2 {

namespace {

double tally[int(ExportPhase::Count)] = {};

double nowMs()
{
    using Clock = std::chrono::steady_clock;
    // A steady clock, so a change to the system time during an export cannot make a phase
    // negative.
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void resetExportPhases()
{
    for (double& t : tally)
        t = 0.0;
}

PhaseTimer::PhaseTimer(ExportPhase phase) : phase_(phase), start_(nowMs()) {}

// Repeated or nested timers of one phase add up.
PhaseTimer::~PhaseTimer() { tally[int(phase_)] += nowMs() - start_; }

void reportExportPhases()
{
    const char* on = std::getenv("VL2_EXPORT_PHASES");
    if (on == nullptr || *on == '\0' || std::strcmp(on, "0") == 0)
        return;
    std::fprintf(stderr, "export phases (ms): scene %.1f meshes %.1f textures %.1f details %.1f writing %.1f\n",
                 tally[0], tally[1], tally[2], tally[3], tally[4]);
    std::fflush(stderr);
}

}  // namespace vl2
