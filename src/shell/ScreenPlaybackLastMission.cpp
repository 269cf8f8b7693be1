/*
 * Opens the last mission's recording once, at the first update, before the base playback's own
 * update runs.
 */
#include "shell/ScreenPlaybackLastMission.h"

ScreenPlaybackLastMission::ScreenPlaybackLastMission(ShellWnd& shell) : ScreenPlayback(shell) {}

void ScreenPlaybackLastMission::update() {
    // The flag is cleared before the load, so a recording is requested once per screen object,
    // whatever the load does. While it is still set, pendingLastMission() reports true.
    if (_lastMission) {
        _lastMission = false;
        loadRecording(kRecording);
    }
    ScreenPlayback::update();
}
