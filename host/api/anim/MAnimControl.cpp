/*
 * Converts between the scene's playback range, which is stored as plain frame numbers, and MTime
 * values, using the scene's frames per second for every conversion. Getters turn a stored frame
 * into seconds and hand it back in the UI unit. Setters turn any MTime into seconds and then into
 * frames. The current time is handled apart from this: it is kept in seconds and never passes
 * through the frame helpers. Only the paired setters check that start comes before end; the single
 * setters store whatever they are given.
 */
#include <maya/MAnimControl.h>
#include <maya/MTime.h>

#include "scene/core/scene.h"

using host::scene::scene;

// The playback range is kept in frames of the scene's time unit.
namespace {
// Returned in the UI unit, as the host does, so that value() is in frames.
MTime frames(double f) {
    // At 24 fps, frame 12 becomes 12 * (1/24) = 0.5 seconds before the unit is switched.
    MTime t(f * (1.0 / scene().fps()), MTime::kSeconds);
    t.setUnit(MTime::uiUnit());
    return t;
}
// The inverse of frames(): 2 seconds at 24 fps gives 48.
double asFrames(const MTime& t) { return t.as(MTime::kSeconds) * scene().fps(); }
}  // namespace

MTime MAnimControl::minTime() { return frames(scene().playback().min); }
MTime MAnimControl::maxTime() { return frames(scene().playback().max); }
MTime MAnimControl::animationStartTime() { return frames(scene().playback().animStart); }
MTime MAnimControl::animationEndTime() { return frames(scene().playback().animEnd); }

MStatus MAnimControl::setMinTime(const MTime& t) {
    scene().playback().min = asFrames(t);
    return MStatus::kSuccess;
}
MStatus MAnimControl::setMaxTime(const MTime& t) {
    scene().playback().max = asFrames(t);
    return MStatus::kSuccess;
}
MStatus MAnimControl::setMinMaxTime(const MTime& min, const MTime& max) {
    // The order is checked before either write, so a rejected pair leaves both bounds as they
    // were.
    if (asFrames(min) > asFrames(max)) return MStatus::kInvalidParameter;
    setMinTime(min);
    return setMaxTime(max);
}
MStatus MAnimControl::setAnimationStartTime(const MTime& t) {
    scene().playback().animStart = asFrames(t);
    return MStatus::kSuccess;
}
MStatus MAnimControl::setAnimationEndTime(const MTime& t) {
    scene().playback().animEnd = asFrames(t);
    return MStatus::kSuccess;
}
MStatus MAnimControl::setAnimationStartEndTime(const MTime& start, const MTime& end) {
    if (asFrames(start) > asFrames(end)) return MStatus::kInvalidParameter;
    setAnimationStartTime(start);
    return setAnimationEndTime(end);
}
// Returned in seconds rather than the UI unit, because the scene holds the current time in
// seconds.
MTime MAnimControl::currentTime() { return MTime(scene().currentTime(), MTime::kSeconds); }
MStatus MAnimControl::setCurrentTime(const MTime& t) {
    scene().setCurrentTime(t.as(MTime::kSeconds));
    return MStatus::kSuccess;
}
