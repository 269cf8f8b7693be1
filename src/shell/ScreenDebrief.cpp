#include "shell/ScreenDebrief.h"

ScreenDebrief::ScreenDebrief(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }
