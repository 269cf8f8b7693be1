#pragma once
// The web page. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenWeb : public ScreenBase {
public:
    explicit ScreenWeb(ShellWnd& shell);
};
