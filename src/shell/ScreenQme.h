#pragma once
// The quick mission editor. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenQme : public ScreenBase {
public:
    explicit ScreenQme(ShellWnd& shell);
    bool isReturnTarget() override { return true; }
    virtual void setMissionName(const std::string& name) { missionName = name; }
    std::string missionName;
};
