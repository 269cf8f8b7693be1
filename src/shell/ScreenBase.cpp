/*
 * Resets the shell's overlay before a derived constructor sets its own.
 */
#include "shell/ScreenBase.h"

#include "shell/ShellWnd.h"

ScreenBase::ScreenBase(ShellWnd& s) : shell(s) { shell.drawOverlay(0, 0, nullptr); }
