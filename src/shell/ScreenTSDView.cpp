#include "shell/ScreenTSDView.h"

ScreenTSDView::ScreenTSDView(ShellWnd& shell) : ScreenTSD(shell, 20) {}
