/*
 * Gives a preferences page its child window and background slice. Creation reads the picture's
 * name from the page's own section of the layout file, loads it and opens the window inside the
 * owner's; the message handler then paints the slice at the corner. Destroying the window keeps
 * the slice loaded until the next creation or the destructor releases it.
 */
#include "shell/PrefPageWnd.h"

#include "platform/video/gfx2d.h"
#include "shell/ShellServices.h"
#include "ui/SkinControl.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

PrefPageWnd::~PrefPageWnd() {
    destroy();
    _background.release();
}

bool PrefPageWnd::load(AppWindow* owner, const std::string&) {
    _owner = owner;
    return true;
}

bool PrefPageWnd::create(AppWindow* owner, const ui::Rect& rect, const std::string& iniFile) {
    // Refused before anything changes, so a second call leaves the owner and the picture of the
    // open page alone.
    if (window()) return false;
    _owner = owner;
    // A missing key or picture leaves an empty slice: the page still works, painting nothing.
    const std::string bmp = skin::readValue(iniFile, _section, "bmp", 260);
    // Released even when no new name was read, or a page reopened with another layout would keep
    // its former picture.
    _background.release();
    if (!bmp.empty()) _background.load(BitmapCache::shared(), shellServices().dataRoot() + bmp);
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = prefpage::windowOf(owner);
    p.id = _windowId;
    return createWindow(p);
}

bool PrefPageWnd::destroy() {
    if (!window()) return false;
    destroyWindow();
    return true;
}

PrefControl* PrefPageWnd::item(int id) const {
    auto it = _items.find(id);
    return it == _items.end() ? nullptr : it->second;
}

void PrefPageWnd::paint() {
    auto dc = g2::getWindowDC(window());
    if (!dc || !_background) return;
    drawSlice(*dc, _background, 0, 0, _background.width(), _background.height());
    ui::gdiChanged();
}

intptr_t PrefPageWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    // The background is drawn by the paint handler only.
    case int(ui::WM_ERASEBKGND): return 0;
    case int(ui::WM_PAINT): paint(); return 0;
    // Slider notifications come through here too, possibly without a window; they get 0 then
    // instead of the default procedure.
    default: return window() ? defaultProc(message, wParam, lParam) : 0;
    }
}

namespace prefpage {
ui::Handle windowOf(const AppWindow* w) { return w ? w->window() : nullptr; }

void repaintAndFocus(ui::Handle page, ui::Handle focus) {
    if (page) ui::updateNow(page, true);
    if (focus) ui::setFocus(focus);
}
}  // namespace prefpage
