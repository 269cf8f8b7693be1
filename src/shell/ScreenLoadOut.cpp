#include "shell/ScreenLoadOut.h"

ScreenLoadOut::ScreenLoadOut(ShellWnd& shell) : ScreenBase(shell) { screenId = 21; }
