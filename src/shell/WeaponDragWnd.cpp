/*
 * Moves a popup picture with the mouse and reports the release point to the owning screen. Holding
 * the mouse capture is itself the drag state, with no separate flag: startDrag takes it, moves and
 * the release are ignored without it, and the release gives it up.
 */
#include "shell/WeaponDragWnd.h"

#include <algorithm>

#include "platform/video/cursor.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ShellServices.h"

namespace ui = plat::ui;

WeaponDragWnd::WeaponDragWnd(ScreenLoadOut& owner, ui::Handle parent) : _owner(owner) {
    ui::CreateParams p;
    p.title = "WeaponDrag";
    p.style = ui::WS_POPUP;
    p.parent = parent;
    p.topmost = true;
    createWindow(p);
}

WeaponDragWnd::~WeaponDragWnd() {
    if (dragging()) ui::releaseCapture();
    destroy();
}

bool WeaponDragWnd::startDrag(int left, int top, int right, int bottom, int hotX, int hotY, int origin,
                              const LoadoutWeaponInfo& weapon) {
    (void)origin;
    if (!window()) return false;
    // Shown without activation, so the window that was active stays active.
    ui::setPos(window(), nullptr, left, top, right - left, bottom - top, ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE);
    _pos = {left, top};
    _hot = {hotX, hotY};
    ui::setCursor(_owner.grabCursor());
    ui::setCapture(window());
    setPicture(shellServices().dataRoot() + weapon.iconFile);
    _name = weapon.name;
    _description = weapon.description;
    _owner.showDescription(_description);
    return true;
}

void WeaponDragWnd::onMouseMove(ui::Point screen) {
    if (!dragging()) return;
    // The hot spot keeps the same point of the picture under the cursor: cursor (300, 200) with
    // hot spot (12, 8) puts the corner at (288, 192). A negative result becomes 0.
    const ui::Point next{std::max(0, screen.x - _hot.x), std::max(0, screen.y - _hot.y)};
    const ui::Rect r = ui::getWindowRect(window());
    ui::setPos(window(), nullptr, next.x, next.y, r.width(), r.height(), ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE);
    _pos = next;
    ui::gdiChanged();
}

void WeaponDragWnd::onButtonUp(ui::Point screen) {
    if (!dragging()) return;
    // Capture and popup go before the owner is told, so dragging() is already false inside
    // dropWeapon, while the weapon's name can still be read.
    ui::releaseCapture();
    ui::show(window(), ui::SW_HIDE);
    _owner.showDescription(_owner.selectedWeaponDescription());
    _owner.dropWeapon(screen.x, screen.y);
}

intptr_t WeaponDragWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The casts keep the sign: under capture the mouse can be left of or above the window, and
    // 0xFFF6 must read as -10.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
        case int(ui::WM_MOUSEMOVE):
            ui::setCursor(_owner.grabCursor());
            onMouseMove(ui::clientToScreen(window(), ui::Point{x, y}));
            return 0;
        case int(ui::WM_LBUTTONUP): onButtonUp(ui::clientToScreen(window(), ui::Point{x, y})); return 0;
        default: return PictureWnd::onMessage(message, wParam, lParam);
    }
}
