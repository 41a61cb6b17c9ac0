/*
 * Registers advSubdivide and then ordSelection when the plugin loads, returning at once if the
 * first fails. On unload it tries to deregister both even if one fails, reports each failure, and
 * returns the second's status if it failed, otherwise the first's.
 */
#include "MeshEditCommands.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor MeshEditTools", "1.0", "Any");
    MStatus status = plugin.registerCommand("advSubdivide", vl2mesh::AdvSubdivide::creator);
    if (status != MStatus::kSuccess) {
        status.perror("registerCommand advSubdivide");
        return status;
    }
    status = plugin.registerCommand("ordSelection", vl2mesh::OrdSelection::creator);
    if (status != MStatus::kSuccess) status.perror("registerCommand ordSelection");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterCommand("advSubdivide");
    if (status != MStatus::kSuccess) status.perror("deregisterCommand advSubdivide");
    MStatus second = plugin.deregisterCommand("ordSelection");
    if (second != MStatus::kSuccess) {
        second.perror("deregisterCommand ordSelection");
        status = second;
    }
    return status;
}
