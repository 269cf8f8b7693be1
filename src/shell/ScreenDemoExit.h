#pragma once
// The demonstration's last screen (31): two closing pictures, then the end of the program.
#include "shell/ExitWnd.h"
#include "shell/ScreenBase.h"

class ScreenDemoExit : public ScreenBase {
public:
    static constexpr int kExitWndId = 2104;

    explicit ScreenDemoExit(ShellWnd& shell);
    ~ScreenDemoExit() override;
    void update() override;
    ExitWnd& exitWnd() { return _exitWnd; }

private:
    ExitWnd _exitWnd;
};
