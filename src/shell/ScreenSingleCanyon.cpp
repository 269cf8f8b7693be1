/*
 * Passes 11 and 2 to setSet(); everything else is inherited from ScreenSingle.
 */
#include "shell/ScreenSingleCanyon.h"

ScreenSingleCanyon::ScreenSingleCanyon(ShellWnd& shell) : ScreenSingle(shell) { setSet(11, 2); }
