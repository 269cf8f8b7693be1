#pragma once
// The pilot records. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenPilotRecords : public ScreenBase {
public:
    explicit ScreenPilotRecords(ShellWnd& shell);
};
