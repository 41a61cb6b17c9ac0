/*
 * Plug-in entry points that register the proxy node with its draw UI and remove it again by id,
 * printing any failure and returning it to the host.
 */
#include "ShipProxy.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Corvane - Example", "3.0", "Any");
    MStatus status = plugin.registerShape("ShipProxy", vl2::proxy::ShipProxy::id, vl2::proxy::ShipProxy::creator,
                                          vl2::proxy::ShipProxy::initialize, vl2::proxy::ShipProxyUI::creator);
    if (status != MStatus::kSuccess) status.perror("registerShape");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    // Afterwards the registry has no UI creator for the id, as the tests check.
    MStatus status = plugin.deregisterNode(vl2::proxy::ShipProxy::id);
    if (status != MStatus::kSuccess) status.perror("deregisterNode");
    return status;
}
