#pragma once
// The quick mission editor shared by the players of a session. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenQme.h"

class ScreenQmeMultiplayer : public ScreenQme {
public:
    explicit ScreenQmeMultiplayer(ShellWnd& shell);
};
