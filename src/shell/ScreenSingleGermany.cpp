/*
 * Passes 10 and 1 to setSet(); everything else is inherited from ScreenSingle.
 */
#include "shell/ScreenSingleGermany.h"

ScreenSingleGermany::ScreenSingleGermany(ShellWnd& shell) : ScreenSingle(shell) { setSet(10, 1); }
