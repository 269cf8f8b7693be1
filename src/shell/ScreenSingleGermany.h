#pragma once
// Screen 10: the set "Single Missions - Future - Germany".
#include "shell/ScreenSingle.h"

class ScreenSingleGermany : public ScreenSingle {
public:
    explicit ScreenSingleGermany(ShellWnd& shell);
};
