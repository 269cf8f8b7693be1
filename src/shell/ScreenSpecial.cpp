#include "shell/ScreenSpecial.h"

ScreenSpecial::ScreenSpecial(ShellWnd& shell) : ScreenBase(shell) { screenId = 13; }
