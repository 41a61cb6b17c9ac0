/*
 * Registers the BoundsProbe command when the plug-in loads and deregisters it on unload; a failed
 * call prints its status and returns it to the host.
 */
#include "BoundsProbeCommand.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Corvane - Example", "3.0", "Any");
    MStatus status = plugin.registerCommand("BoundsProbe", vl2probe::BoundsProbeCommand::creator);
    if (status != MStatus::kSuccess) status.perror("registerCommand");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterCommand("BoundsProbe");
    if (status != MStatus::kSuccess) status.perror("deregisterCommand");
    return status;
}
