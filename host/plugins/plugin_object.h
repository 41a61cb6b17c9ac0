#pragma once
#include "plugins/registry.h"
#include "scene/core/scene.h"

#include <maya/MObject.h>

#include <functional>

namespace host::plugins {

// What the MObject handed to initializePlugin/uninitializePlugin names.
struct PluginObject : host::scene::Object {
    explicit PluginObject(Plugin* p) : plugin(p) {}
    Plugin* plugin;
    MFn::Type apiType() const override { return MFn::kNamedObject; }
};

inline MObject makePluginObject(Plugin* p) { return MObject(std::make_shared<PluginObject>(p)); }

inline Plugin* pluginOf(const MObject& o) {
    auto* po = dynamic_cast<PluginObject*>(o.object().get());
    return po ? po->plugin : nullptr;
}

MStatus undoLast(std::string* error);
MStatus redoLast(std::string* error);
// Empties the undo and redo queues.
void flushUndoQueue();
// Puts an edit made by a host command on the same undo queue as plug-in
// commands, so "undo" takes back both in the order they were made.
void recordHostEdit(const std::string& command, std::function<MStatus()> undo, std::function<MStatus()> redo);

// While one lives, nothing enters the undo queue: neither host edits nor
// undoable plug-in commands. MEL run through MGlobal::executeCommand with
// its undo switch off runs under one, as in the host.
struct UndoRecordingOff {
    UndoRecordingOff();
    ~UndoRecordingOff();
    UndoRecordingOff(const UndoRecordingOff&) = delete;
    UndoRecordingOff& operator=(const UndoRecordingOff&) = delete;
};
bool undoRecording();
// The undo queue's own switch (undoInfo -state): while it is off nothing is
// recorded either. Turning it off with `flush` also empties the queues.
bool undoEnabled();
void setUndoEnabled(bool on, bool flush);

}  // namespace host::plugins
