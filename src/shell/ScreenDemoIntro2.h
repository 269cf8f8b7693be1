#pragma once
// The demo screen the program opens on. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenDemoIntro2 : public ScreenBase {
public:
    explicit ScreenDemoIntro2(ShellWnd& shell);
};
