/*
 * Registers BackdropTranslator under the name "BTG", with "vl2TranslatorOptsBTG" as its options
 * script, when the plug-in loads. It removes the translator on unload, and a failed registration
 * is printed and returned.
 */
#include "BackdropTranslator.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor Entertainment", "0.99", "3.0");
    MStatus status = plugin.registerFileTranslator("BTG", "", vl2::backdrop::BackdropTranslator::creator,
                                                   "vl2TranslatorOptsBTG", "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MStatus status;
    MFnPlugin plugin(obj, "Brightmoor Entertainment", "0.99", "3.0", &status);
    // Deregisters only if the plug-in object could be attached.
    if (status == MStatus::kSuccess) status = plugin.deregisterFileTranslator("BTG");
    return status;
}
