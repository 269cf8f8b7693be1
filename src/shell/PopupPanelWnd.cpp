/*
 * Runs a popup window together with the button that opens it. The button reports to the popup,
 * whose onMessage calls show when it becomes checked; Escape, Alt or losing activation calls hide.
 * While the popup is up the button is disabled, and hide enables and unchecks it again. Other
 * controls' notifications go on to onControl. Derived panels change the look by overriding paint,
 * which repaint calls with a window DC.
 */
#include "shell/PopupPanelWnd.h"

#include "shell/ShellServices.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
constexpr int kEscape = 27, kAlt = 18;
}

intptr_t PopupPanelWnd::Opener::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    // The button's base class never sees the enable change that show and hide cause, so it can't
    // react to it.
    if (message == int(ui::WM_ENABLE)) return 0;
    return SkinButton::onMessage(message, wParam, lParam);
}

// Inside a destructor this runs this class's destroy, not an override; it does nothing when the
// window is already gone.
PopupPanelWnd::~PopupPanelWnd() { destroy(); }

bool PopupPanelWnd::create(ui::Handle owner, const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const std::string back = skin::readValue(iniFile, section, "BackBmp", 260);
    // The background is loaded before the window is created because the window takes its size from
    // it.
    if (!back.empty()) _background.load(cache, root + back);
    readIniPoint(_popupPoint, iniFile, section, "PopupPoint");
    ui::CreateParams p;
    p.style = ui::WS_POPUP;
    p.parent = owner;
    p.rect = ui::Rect{0, 0, _background.width(), _background.height()};
    if (!createWindow(p)) return false;
    _owner = owner;
    const std::string button = skin::readValue(iniFile, section, "Button", 260);
    if (_opener.create(owner, kOpenerId, cache, root, iniFile, button)) {
        // The button is a child of the owner, so its notifications have to be directed to the
        // popup explicitly.
        _opener.setNotifyWnd(window());
        ui::show(_opener.window(), ui::SW_HIDE);
    }
    return true;
}

bool PopupPanelWnd::destroy() {
    if (!window()) return false;
    _opener.destroy();
    _background.release();
    destroyWindow();
    return true;
}

bool PopupPanelWnd::isShown() const { return window() && ui::isVisible(window()); }

bool PopupPanelWnd::show() {
    if (!window() || ui::isVisible(window())) return false;
    if (_opener.window()) ui::enable(_opener.window(), false);
    ui::Point at{0, 0};
    if (_opener.window()) {
        // The popup is placed in screen coordinates, offset from the button's corner: a button at
        // (100, 50) with a PopupPoint of (0, 20) opens it at (100, 70). Without a button the
        // offset counts from the screen's origin.
        const ui::Rect r = ui::getWindowRect(_opener.window());
        at = ui::Point{r.left, r.top};
    }
    ui::setPos(window(), nullptr, at.x + _popupPoint.x, at.y + _popupPoint.y, 0, 0,
               ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    ui::show(window(), ui::SW_SHOW);
    ui::setActiveWindow(window());
    repaint();
    return true;
}

bool PopupPanelWnd::hide(bool focusToParent) {
    // A repeated call finds the window hidden and changes nothing.
    if (!window() || !ui::isVisible(window())) return false;
    ui::show(window(), ui::SW_HIDE);
    // Activation goes back to the owner only if the popup still has it, so a window the user has
    // switched to keeps it.
    if (ui::getActiveWindow() == window()) ui::setActiveWindow(_owner);
    if (_opener.window()) {
        ui::enable(_opener.window(), true);
        _opener.setCheck(0, false);
    }
    if (focusToParent && _owner) ui::setFocus(_owner);
    return true;
}

void PopupPanelWnd::setAvailable(bool available) {
    if (!window()) return;
    if (available) {
        _opener.enable(false);
    } else {
        _opener.enable(true);
        hide(true);
    }
}

void PopupPanelWnd::paint(g2::DC& dc) {
    if (_background) drawSlice(dc, _background, 0, 0, _background.width(), _background.height());
}

void PopupPanelWnd::repaint() {
    if (!window()) return;
    if (auto dc = g2::getWindowDC(window())) paint(*dc);
    ui::gdiChanged();
}

intptr_t PopupPanelWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ACTIVATE):
        // Focus is left alone here, as another window is just being activated.
        if ((uintptr_t(wParam) & 0xFFFF) == ui::WA_INACTIVE) hide(false);
        return 0;
    case int(ui::WM_KEYDOWN):
        if (wParam == kEscape) hide(true);
        return 0;
    // Alt arrives as a system key, not as WM_KEYDOWN.
    case int(ui::WM_SYSKEYDOWN):
        if (wParam == kAlt) hide(true);
        return 0;
    case int(ui::WM_PAINT): repaint(); return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    case int(skin::kButtonNotify): {
        const ui::Handle from = ui::Handle(lParam);
        const int id = ui::getId(from);
        const int code = int(uintptr_t(wParam) & 0xFFFF);
        if (_opener.window() && from == _opener.window()) {
            // The opener's other codes are swallowed and don't reach onControl.
            if (code == skin::kChecked) show();
            return 0;
        }
        onControl(id, code, from);
        return 0;
    }
    // Tab notifications carry their value in the high word, while buttons use the low word.
    case int(skin::kTabNotify): onControl(ui::getId(ui::Handle(lParam)), int(uintptr_t(wParam) >> 16), ui::Handle(lParam)); return 0;
    default: return defaultProc(message, wParam, lParam);
    }
}
