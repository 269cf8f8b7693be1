#pragma once
// The replay of the last mission. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenPlaybackLastMission : public ScreenBase {
public:
    explicit ScreenPlaybackLastMission(ShellWnd& shell);
    bool isReturnTarget() override { return true; }
};
