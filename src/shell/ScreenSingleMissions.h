#pragma once
// Screen 9: the set "Single Missions - Single".
#include "shell/ScreenSingle.h"

class ScreenSingleMissions : public ScreenSingle {
public:
    explicit ScreenSingleMissions(ShellWnd& shell);
};
