#include "shell/ScreenDemoIntro1.h"

ScreenDemoIntro1::ScreenDemoIntro1(ShellWnd& shell) : ScreenBase(shell) { screenId = 29; }
