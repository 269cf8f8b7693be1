#include "shell/ScreenPlayback.h"

ScreenPlayback::ScreenPlayback(ShellWnd& shell, const std::string& recording) : ScreenBase(shell) { screenId = 25; this->recording = recording; }
