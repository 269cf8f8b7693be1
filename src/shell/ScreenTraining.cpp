#include "shell/ScreenTraining.h"

ScreenTraining::ScreenTraining(ShellWnd& shell, int set) : ScreenBase(shell) { screenId = set; }
