/*
 * Gives plug-ins global services: running MEL through the host interpreter and converting its
 * result, printing messages, and setting the current time. Every executeCommand overload goes
 * through run, which echoes the command when asked, keeps the call's changes off the undo queue
 * when undo is off, and maps an interpreter failure to kFailure. Result arguments are written only
 * on success, and array results are cleared first. The host always reports batch mode and a fixed
 * version string.
 */
#include <maya/MGlobal.h>

#include "mel/interpreter.h"
#include "plugins/plugin_object.h"
#include "scene/core/scene.h"

#include <maya/MTime.h>

#include <optional>

using host::mel::interpreter;

namespace {
// Runs MEL; the interpreter has already printed any error. With the undo
// switch off, what the commands change stays off the undo queue.
MStatus run(const MString& command, bool displayEnabled, bool undoEnabled, host::mel::Value* out) {
    if (displayEnabled) interpreter().print(command.str() + "\n");
    // The guard lives in this optional until run returns, so undo recording stays off for the
    // whole execution and on every return path.
    std::optional<host::plugins::UndoRecordingOff> noUndo;
    if (!undoEnabled) noUndo.emplace();
    host::mel::ExecResult r = interpreter().execute(command.str(), std::string(), true);
    if (!r.ok) return MStatus::kFailure;
    if (out) *out = r.value;
    return MStatus::kSuccess;
}
}  // namespace

MGlobal::MMayaState MGlobal::mayaState(MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return kBatch;
}

MString MGlobal::mayaVersion() { return "5.0"; }
int MGlobal::apiVersion() { return MAYA_API_VERSION; }

MStatus MGlobal::executeCommand(const MString& command, bool displayEnabled, bool undoEnabled) {
    return run(command, displayEnabled, undoEnabled, nullptr);
}

MStatus MGlobal::executeCommand(const MString& command, int& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) result = v.asInt();
    return st;
}

MStatus MGlobal::executeCommand(const MString& command, double& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) result = v.asFloat();
    return st;
}

MStatus MGlobal::executeCommand(const MString& command, MString& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) result = MString(v.asString());
    return st;
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) {
        // Cleared before filling, so a command that returns no value yields an empty array and
        // nothing is left from an earlier call.
        result.clear();
        if (!v.isNone())
            for (const std::string& s : v.asStringArray()) result.append(MString(s));
    }
    return st;
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) {
        result.clear();
        if (!v.isNone())
            for (int i : v.asIntArray()) result.append(i);
    }
    return st;
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled, bool undoEnabled) {
    host::mel::Value v;
    MStatus st = run(command, displayEnabled, undoEnabled, &v);
    if (!st.error()) {
        result.clear();
        if (!v.isNone())
            for (double d : v.asFloatArray()) result.append(d);
    }
    return st;
}

MStatus MGlobal::executeCommandOnIdle(const MString& command, bool displayEnabled) {
    if (displayEnabled) interpreter().print(command.str() + "\n");
    // The command runs later, and success is returned at once, so errors in the command never
    // reach this caller.
    interpreter().evalDeferred(command.str());
    return MStatus::kSuccess;
}

MStatus MGlobal::sourceFile(const MString& fileName) {
    // Only the ok flag of the interpreter's result decides the status.
    return interpreter().sourceFile(fileName.str(), true).ok ? MStatus::kSuccess : MStatus::kFailure;
}

void MGlobal::displayInfo(const MString& text) { interpreter().print(text.str() + "\n"); }
void MGlobal::displayWarning(const MString& text) { interpreter().warning(text.str()); }
void MGlobal::displayError(const MString& text) { interpreter().error(text.str()); }

MStatus MGlobal::viewFrame(const MTime& time) {
    // The time is converted to seconds, the same unit the frame overload passes to setCurrentTime.
    host::scene::scene().setCurrentTime(time.as(MTime::kSeconds));
    return MStatus::kSuccess;
}

MStatus MGlobal::viewFrame(double frame) {
    auto& s = host::scene::scene();
    // Frames become seconds through the scene's frame rate: frame 48 at 24 fps sets time 2.0.
    s.setCurrentTime(frame / s.fps());
    return MStatus::kSuccess;
}
