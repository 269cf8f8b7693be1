/*
 * Offers two buttons, one navigating to the preferences and one asking the shell services to check
 * the demo mission; layout and background come from ScreenDemoIntro1.
 */
#include "shell/ScreenDemoIntro2.h"

#include "shell/ScreenDemoIntro1.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"

namespace ui = plat::ui;

ScreenDemoIntro2::ScreenDemoIntro2(ShellWnd& shell) : ScreenBase(shell) {
    screenId = 30;
    layoutPath = ScreenDemoIntro1::demoLayout();
    ScreenDemoIntro1::drawDemoBackground(shell, layoutPath, "ScreenDemoIntro2");
    const ui::Handle parent = static_cast<ui::Handle>(shell.hwnd());
    const std::string root = shellServices().dataRoot();
    _preferences.create(parent, kPreferencesId, BitmapCache::shared(), root, layoutPath, "Preferences");
    _fly.create(parent, kFlyId, BitmapCache::shared(), root, layoutPath, "Fly");
}

ScreenDemoIntro2::~ScreenDemoIntro2() {
    _fly.destroy();
    _preferences.destroy();
}

bool ScreenDemoIntro2::onButton(int id, int code) {
    // Clicks on the two known buttons return false; other codes and ids return true, the same
    // convention as in ScreenDemoIntro1.
    if (code != skin::kClicked) return true;
    if (id == kPreferencesId) {
        shell.navigation().navigateStart(3);
        return false;
    }
    if (id == kFlyId) {
        shellServices().checkMissionStatus(kDemoMission);
        return false;
    }
    return true;
}
