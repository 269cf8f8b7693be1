#pragma once
// The debriefing and its variant (22, 23). Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenDebrief : public ScreenBase {
public:
    ScreenDebrief(ShellWnd& shell, int id);
};
