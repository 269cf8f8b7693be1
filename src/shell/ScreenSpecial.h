#pragma once
// The special missions of a session. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenSpecial : public ScreenBase {
public:
    explicit ScreenSpecial(ShellWnd& shell);
    bool isReturnTarget() override { return true; }
};
