#pragma once
// The all-out-war lobby. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenAOW : public ScreenBase {
public:
    explicit ScreenAOW(ShellWnd& shell);
    bool isReturnTarget() override { return true; }
};
