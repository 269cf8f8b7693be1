#pragma once
// Screen 11: the set "Single Missions - Future - Grand Canyon".
#include "shell/ScreenSingle.h"

class ScreenSingleCanyon : public ScreenSingle {
public:
    explicit ScreenSingleCanyon(ShellWnd& shell);
};
