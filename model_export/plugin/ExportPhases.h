#pragma once
// Wall time of each phase of one model export, so the slow phase of a big
// ship is visible. Off unless VL2_EXPORT_PHASES is set (to anything but
// "0"); then one line goes to stderr when the export ends:
//   export phases (ms): scene 12.0 meshes 80.1 textures 900.2 details 3.0 writing 1.2

namespace vl2 {

enum class ExportPhase { Scene, Meshes, Textures, Details, Writing, Count };

// Starts a new export's tally (all phases at 0).
void resetExportPhases();
// Adds the time from construction to destruction to one phase.
class PhaseTimer {
public:
    explicit PhaseTimer(ExportPhase phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    ExportPhase phase_;
    double start_;
};
// Writes the tally to stderr when VL2_EXPORT_PHASES asks for it.
void reportExportPhases();

}  // namespace vl2
