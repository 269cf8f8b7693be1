/*
 * Draws the demo background, puts the exit window over it and keeps the keyboard focus on that
 * window for as long as the screen is updated.
 */
#include "shell/ScreenDemoExit.h"

#include "shell/ScreenDemoIntro1.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenDemoExit::ScreenDemoExit(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 31;
    layoutPath = ScreenDemoIntro1::demoLayout();
    const char* section = "ScreenDemoExit";
    ScreenDemoIntro1::drawDemoBackground(shell, layoutPath, section);
    ui::Rect r;
    readIniRect(r, layoutPath, section, "ExitWndRect");
    // The first picture and the focus are set only if the window was created; update makes the
    // same check through its handle.
    if (_exitWnd.create(static_cast<ui::Handle>(shell.hwnd()), r, kExitWndId, layoutPath, section)) {
        const std::string first = skin::readValue(layoutPath, section, "ExitBmp1Back", 260);
        if (!first.empty()) _exitWnd.setFirstPicture(shellServices().dataRoot() + first);
        ui::setFocus(_exitWnd.window());
    }
}

ScreenDemoExit::~ScreenDemoExit() { _exitWnd.destroy(); }

void ScreenDemoExit::update() {
    if (_exitWnd.window() && ui::getFocus() != _exitWnd.window()) ui::setFocus(_exitWnd.window());
}
