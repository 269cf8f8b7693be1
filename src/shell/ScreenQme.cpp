#include "shell/ScreenQme.h"

ScreenQme::ScreenQme(ShellWnd& shell) : ScreenBase(shell) { screenId = 15; }
