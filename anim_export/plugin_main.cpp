/*
 * Maya plug-in entry points that register and remove two file translators, nis and mad. A failed
 * call is printed and the other still runs; the status returned is the second call's.
 */
#include "AnimTranslators.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor", "1.00", "Any");
    MStatus status = plugin.registerFileTranslator("nis", "vl2Translator.rgb", vl2::NisTranslator::creator,
                                                   "vl2AnimWriterOpts", "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .nis");
    status = plugin.registerFileTranslator("mad", "vl2Translator.rgb", vl2::MadTranslator::creator, "", "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .mad");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterFileTranslator("nis");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .nis");
    status = plugin.deregisterFileTranslator("mad");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .mad");
    return status;
}
