/*
 * Registers the scaleFreezer command on load and deregisters it on unload, printing the failed
 * call's status and returning it to the host.
 */
#include "ScaleFreezer.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor Entertainment", "1.0", "Any");
    MStatus status = plugin.registerCommand("scaleFreezer", vl2freeze::ScaleFreezer::creator);
    if (status != MStatus::kSuccess) status.perror("registerCommand");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterCommand("scaleFreezer");
    if (status != MStatus::kSuccess) status.perror("deregisterCommand");
    return status;
}
