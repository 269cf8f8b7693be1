#include "shell/ScreenDemoIntro2.h"

ScreenDemoIntro2::ScreenDemoIntro2(ShellWnd& shell) : ScreenBase(shell) { screenId = 30; }
