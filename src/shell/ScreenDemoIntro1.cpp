/*
 * Shows the first demo screen with its single button, and supplies the layout path and background
 * drawing that the other demo screens share.
 */
#include "shell/ScreenDemoIntro1.h"

#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

std::string ScreenDemoIntro1::demoLayout() { return shellServices().dataRoot() + "/DAT/ScreensDemo.ini"; }

void ScreenDemoIntro1::drawDemoBackground(ShellWnd& shell, const std::string& layout, const char* section) {
    const std::string back = skin::readValue(layout, section, "BackBmp", 260);
    ui::Point at;
    readIniPoint(at, layout, section, "backPoint");
    // The layout gives the picture relative to the data root. Without a BackBmp entry the overlay
    // call is still made, with a null file.
    const std::string file = shellServices().dataRoot() + back;
    shell.drawOverlay(at.x, at.y, back.empty() ? nullptr : file.c_str());
}

ScreenDemoIntro1::ScreenDemoIntro1(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 29;
    layoutPath = demoLayout();
    drawDemoBackground(shell, layoutPath, "ScreenDemoIntro1");
    _playDemo.create(static_cast<ui::Handle>(shell.hwnd()), kPlayDemoId, BitmapCache::shared(),
                     shellServices().dataRoot(), layoutPath, "PlayDemo");
}

ScreenDemoIntro1::~ScreenDemoIntro1() { _playDemo.destroy(); }

bool ScreenDemoIntro1::onButton(int id, int code) {
    // True means the event was not used here; only a click on the button returns false.
    if (code != skin::kClicked || id != kPlayDemoId) return true;
    shell.navigation().navigateStart(17);
    return false;
}
