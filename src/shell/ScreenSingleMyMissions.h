#pragma once
// Screen 12: the player's own missions; at a session client the host's missions instead, by
// name only, in the plain look, nothing selected and the list disabled.
#include "shell/ScreenSingle.h"

class ScreenSingleMyMissions : public ScreenSingle {
public:
    explicit ScreenSingleMyMissions(ShellWnd& shell);
    bool fillList() override;
};
