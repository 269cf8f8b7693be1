#include "shell/ScreenSingle.h"

ScreenSingle::ScreenSingle(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }
