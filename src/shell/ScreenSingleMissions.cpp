/*
 * Passes 9 and 0 to setSet(); everything else is inherited from ScreenSingle.
 */
#include "shell/ScreenSingleMissions.h"

ScreenSingleMissions::ScreenSingleMissions(ShellWnd& shell) : ScreenSingle(shell) { setSet(9, 0); }
