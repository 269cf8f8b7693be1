#pragma once
// The mission map. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenTSD : public ScreenBase {
public:
    ScreenTSD(ShellWnd& shell, int id = 19);
    virtual void onMapDoubleClick() {}
};
