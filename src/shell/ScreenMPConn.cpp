#include "shell/ScreenMPConn.h"

ScreenMPConn::ScreenMPConn(ShellWnd& shell, int id) : ScreenBase(shell) { screenId = id; }
