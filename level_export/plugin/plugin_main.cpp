/*
 * Provides the plugin's entry points. Loading registers the level and formation translators under
 * the names level and lua, both with the same icon file; unloading deregisters them by those same
 * names. Each failed step is printed with perror and the next step still runs. The status returned
 * is that of the last call.
 */
#include "FormationTranslator.h"
#include "LevelTranslator.h"

#include <maya/MFnPlugin.h>

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Brightmoor", "1.10", "Any");
    MStatus status = plugin.registerFileTranslator("level", "vl2Translator.rgb", vl2::LevelTranslator::creator, "",
                                                   "", true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .level");
    status = plugin.registerFileTranslator("lua", "vl2Translator.rgb", vl2::FormationTranslator::creator, "", "",
                                           true);
    if (status != MStatus::kSuccess) status.perror("registerFileTranslator: .lua (formations)");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    // Deregistration goes by the name given at registration, so these strings must match the ones
    // in initializePlugin.
    MStatus status = plugin.deregisterFileTranslator("level");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .level");
    status = plugin.deregisterFileTranslator("lua");
    if (status != MStatus::kSuccess) status.perror("deregisterFileTranslator: .lua (formations)");
    return status;
}
