/*
 * Registers the plug-in's three commands and its "psd" file translator when loaded, and removes
 * them when unloaded. Loading sources the blind-data script first, then stops at the first
 * registration that fails and returns that status. Unloading attempts every deregistration even
 * after a failure, prints each error, and returns the last failing status.
 */
#include "GoblinCommands.h"
#include "TileExport.h"
#include "TileTranslator.h"

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>

MStatus initializePlugin(MObject obj) {
    // The script is sourced before anything is registered, so if it can't be found the plug-in
    // fails to load with no commands in place. The export tests check for this message and a
    // failing batch exit.
    MStatus status = MGlobal::sourceFile("vl2blindData.mel");
    if (!status) {
        status.perror("Could not initialise blind data.");
        return status;
    }
    MFnPlugin plugin(obj, "Brightmoor", "1.10", "Any");
    status = plugin.registerCommand("goblin_uv", vl2tile::GoblinUvCommand::creator);
    if (!status) {
        status.perror("registerCommand goblin_uv");
        return status;
    }
    status = plugin.registerCommand("goblin_name", vl2tile::GoblinNameCommand::creator);
    if (!status) {
        status.perror("registerCommand goblin_name");
        return status;
    }
    status = plugin.registerCommand("exportTile", vl2tile::ExportTileCommand::creator);
    if (!status) {
        status.perror("registerCommand exportTile");
        return status;
    }
    // The translator is registered under the same "psd" name that defaultExtension reports and
    // that uninitializePlugin deregisters, so the two names must stay in step.
    status = plugin.registerFileTranslator("psd", "vl2Translator.rgb", vl2tile::TileTranslator::creator, "", "", true);
    if (!status) status.perror("registerFileTranslator");
    return status;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    MStatus result = MStatus::kSuccess;
    const char* commands[] = {"goblin_uv", "goblin_name", "exportTile"};
    // A failure does not end the loop: each remaining command is still deregistered, and `result`
    // keeps the last error seen.
    for (const char* name : commands) {
        MStatus status = plugin.deregisterCommand(name);
        if (!status) {
            status.perror(MString("deregisterCommand ") + name);
            result = status;
        }
    }
    MStatus status = plugin.deregisterFileTranslator("psd");
    if (!status) {
        status.perror("deregisterFileTranslator");
        result = status;
    }
    return result;
}
