#include "shell/ScreenAOW.h"

ScreenAOW::ScreenAOW(ShellWnd& shell) : ScreenBase(shell) { screenId = 14; }
