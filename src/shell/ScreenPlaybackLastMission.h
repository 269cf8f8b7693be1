#pragma once
// The replay of the last mission (the debriefing's Playback): the playback screen, which opens
// the last mission's recording at its first update.
#include "shell/ScreenPlayback.h"

class ScreenPlaybackLastMission : public ScreenPlayback {
public:
    static constexpr const char* kRecording = "resource\\recorder\\lastMission.rec";
    explicit ScreenPlaybackLastMission(ShellWnd& shell);
    void update() override;
    bool pendingLastMission() const { return _lastMission; }

private:
    bool _lastMission = true;
};
