#include "shell/ScreenQmeMultiplayer.h"

ScreenQmeMultiplayer::ScreenQmeMultiplayer(ShellWnd& shell) : ScreenQme(shell) {}
