#include "shell/ScreenPilotRecords.h"

ScreenPilotRecords::ScreenPilotRecords(ShellWnd& shell) : ScreenBase(shell) { screenId = 17; }
