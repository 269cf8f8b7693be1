#pragma once
// The demo's last screen: it ends the program. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenDemoExit : public ScreenBase {
public:
    explicit ScreenDemoExit(ShellWnd& shell);
    bool activate() override;
};
