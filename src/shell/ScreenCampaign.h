#pragma once
// The campaigns: History1, History2 (4, 5), Future1, Future2 (6, 7). Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenCampaign : public ScreenBase {
public:
    ScreenCampaign(ShellWnd& shell, int id);
    bool isReturnTarget() override { return true; }
};
