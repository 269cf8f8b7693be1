#pragma once
// The training mission sets 1 to 3. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenTraining : public ScreenBase {
public:
    ScreenTraining(ShellWnd& shell, int set);
    bool isReturnTarget() override { return true; }
};
