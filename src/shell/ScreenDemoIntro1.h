#pragma once
// The first demo screen. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenDemoIntro1 : public ScreenBase {
public:
    explicit ScreenDemoIntro1(ShellWnd& shell);
};
