/*
 * Registers the FlightManeuvers file translator when the plug-in loads and deregisters it by the
 * same name when it unloads; a failure is printed with perror and returned.
 */
#include "ManeuverTranslator.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor", "1.00", "Any");
    MStatus status = plugin.registerFileTranslator("FlightManeuvers", "vl2Translator.rgb",
                                                   vl2::ManeuverTranslator::creator, "", "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .lua");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterFileTranslator("FlightManeuvers");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .lua");
    return status;
}
