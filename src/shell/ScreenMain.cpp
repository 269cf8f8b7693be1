#include "shell/ScreenMain.h"

ScreenMain::ScreenMain(ShellWnd& shell) : ScreenBase(shell) { screenId = 0; }
