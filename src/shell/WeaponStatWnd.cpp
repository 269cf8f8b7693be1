/*
 * Puts the tab strip and the weapon table into the panel as child windows: a tab notification
 * reaches onMessage, which unpacks it and has onTab switch the table between its two views.
 */
#include "shell/WeaponStatWnd.h"

#include "shell/ShellServices.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

WeaponStatWnd::~WeaponStatWnd() { WeaponStatWnd::destroy(); }

bool WeaponStatWnd::create(ui::Handle parent, const ui::Rect& position, const std::string& iniFile) {
    // The panel comes first, because both children take its window as their parent.
    if (!PilotRecordPanel::create(parent, position, iniFile)) return false;
    ui::Rect r;
    readIniRect(r, iniFile, "WeaponTableWnd", "rect");
    _tabs.create(window(), kTabId, BitmapCache::shared(), shellServices().dataRoot(), iniFile, "PropertyTab");
    _table.create(window(), r, iniFile);
    return true;
}

bool WeaponStatWnd::destroy() {
    _tabs.destroy();
    _table.destroy();
    return PilotRecordPanel::destroy();
}

void WeaponStatWnd::onTab(int tab) {
    if (tab == 0) _table.setView(true);
    else if (tab == 1) _table.setView(false);
}

intptr_t WeaponStatWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(skin::kTabNotify)) {
        // The low word is the notification code, the high word the tab: 0x00010000 picks tab 1.
        if ((uintptr_t(wParam) & 0xFFFF) == 0) onTab(int(uintptr_t(wParam) >> 16));
        return 0;
    }
    return PilotRecordPanel::onMessage(message, wParam, lParam);
}
