#pragma once
// Screen 20, the mission map while the flight runs: the planning map's screen with its planning
// turned off (no loadout, recording or waypoint editing); a double click visits the selected
// object, and the game's pause steers Visit, Fly and the navigation bar's main button.
#include "shell/ScreenTSD.h"

class ScreenTSDView : public ScreenTSD {
public:
    explicit ScreenTSDView(ShellWnd& shell);
    bool activate() override;
    bool onButton(int id, int code) override { return ScreenTSD::onButton(id, code); }
    // The shell's question before it toggles the pause: the screen follows, and the pause goes
    // ahead (true).
    bool onPauseChanged(bool paused);
    // The pause key: value 1 pauses, 0 resumes.
    virtual bool onPauseKey(int value) { return onPauseChanged(value != 0); }
};
