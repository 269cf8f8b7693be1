#pragma once
// The loadout of the flight. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenLoadOut : public ScreenBase {
public:
    explicit ScreenLoadOut(ShellWnd& shell);
};
