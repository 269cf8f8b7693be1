#pragma once
// The multiplayer connection screen (26, 27). Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenMPConn : public ScreenBase {
public:
    ScreenMPConn(ShellWnd& shell, int id);
};
