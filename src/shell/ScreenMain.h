#pragma once
// The main menu. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenMain : public ScreenBase {
public:
    explicit ScreenMain(ShellWnd& shell);
    bool isReturnTarget() override { return true; }
};
