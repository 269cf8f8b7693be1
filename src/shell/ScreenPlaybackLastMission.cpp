#include "shell/ScreenPlaybackLastMission.h"

ScreenPlaybackLastMission::ScreenPlaybackLastMission(ShellWnd& shell) : ScreenBase(shell) { screenId = 24; }
