#include "LevelTranslator.h"

#include <maya/MFnPlugin.h>

// The formation translator "lua" joins these two entry points when it is built.

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor", "1.10", "Any");
    MStatus status = plugin.registerFileTranslator("level", "vl2Translator.rgb", vl2::LevelTranslator::creator, "",
                                                   "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .level");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus status = plugin.deregisterFileTranslator("level");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .level");
    return status;
}
