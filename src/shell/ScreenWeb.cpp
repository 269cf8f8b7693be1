#include "shell/ScreenWeb.h"

ScreenWeb::ScreenWeb(ShellWnd& shell) : ScreenBase(shell) { screenId = 28; }
