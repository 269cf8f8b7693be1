#pragma once
// The mission map while the flight runs: it decides the pause key. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenTSD.h"

class ScreenTSDView : public ScreenTSD {
public:
    explicit ScreenTSDView(ShellWnd& shell);
    // Whether the pause key may toggle the pause.
    virtual bool onPauseKey(int value) { return (void)value, true; }
};
