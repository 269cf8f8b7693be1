/*
 * Hosts a text view in a framed child window and passes window messages on to it. create builds
 * the window, skin, frame and view in that order and shows the window last; a failure after the
 * window exists is undone through destroy. The window's procedure keeps a pointer to this object,
 * so the object must stay at its address while the window is open.
 */
#include "CockpitRender/ObjectiveTitlePopup.h"

#include "app/AppValues.h"

namespace ui = plat::ui;

ObjectiveTitlePopup::~ObjectiveTitlePopup() { destroy(); }

bool ObjectiveTitlePopup::create(ui::Handle parent, const std::string& file, const ui::Rect& rect) {
    destroy();
    ui::CreateParams p;
    p.title = "ObjectiveTitlePopup";
    p.style = ui::WS_CHILD | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return onMessage(msg, wParam, lParam);
    };
    _parent = parent;
    _window = ui::createWindow(p);
    if (!_window) return false;
    _painter.load(appPaths().dataPath, BitmapCache::shared());
    _painter.loadTitle(appPaths().dataPath + "/DAT/Menu.ini", "TitleObjective");
    _frame.init(_window, &_painter);
    if (!_view.create(_window, ui::getClientRect(_window), kTextViewId) || !_view.load(file)) {
        destroy();
        return false;
    }
    ui::show(_window, ui::SW_SHOW);
    return true;
}

void ObjectiveTitlePopup::destroy() {
    _view.destroyWindow();
    if (!_window) return;
    ui::Handle w = _window;
    // Cleared before the call, so messages sent during destruction are not given to the default
    // procedure and a nested destroy stops early.
    _window = nullptr;
    ui::destroyWindow(w);
}

intptr_t ObjectiveTitlePopup::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case ui::WM_CLOSE:
        // Posted: the popup goes away after its own message has been handled.
        if (_parent) ui::post(_parent, 2026, 0, 0);
        return 0;
    case ui::WM_SIZE:
        // Width is in the low 16 bits and height in the next 16: 0x00C80140 is 320 x 200.
        if (_view.window()) _view.resize(int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
        return 0;
    case ui::WM_PAINT:
    case ui::WM_ERASEBKGND: return 0;
    default: return _window ? ui::defWindowProc(_window, message, wParam, lParam) : 0;
    }
}
