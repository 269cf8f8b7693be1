#include "shell/ScreenDemoExit.h"

#include "shell/ShellServices.h"

ScreenDemoExit::ScreenDemoExit(ShellWnd& shell) : ScreenBase(shell) { screenId = 31; }

bool ScreenDemoExit::activate() {
    shellServices().exitProgram();
    return true;
}
