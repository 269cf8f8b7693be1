#include "shell/ScreenTSD.h"

ScreenTSD::ScreenTSD(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }
