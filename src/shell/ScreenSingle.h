#pragma once
// The single missions and their four variants (8 to 12). Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenSingle : public ScreenBase {
public:
    ScreenSingle(ShellWnd& shell, int id);
    bool isReturnTarget() override { return true; }
};
