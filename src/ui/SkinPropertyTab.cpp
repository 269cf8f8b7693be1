/*
 * Shows one whole-control picture per tab and turns clicks into selections. A click is tested
 * against the tab masks, and the tab it hits becomes current, is painted and is reported to the
 * notify window. Mouse moves go through the same hit test to choose the tooltip text. The style
 * supplies pictures, masks, texts and the control's rectangle, so it is set before the window is
 * created.
 */
#include "ui/SkinPropertyTab.h"

#include <memory>

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

SkinPropertyTab::~SkinPropertyTab() {
    destroy();
    dropStyle();
}

// Frees only a style that create loaded; one handed to createWithStyle stays the caller's. Pointer
// and flag are cleared together, so a second call finds nothing to delete.
void SkinPropertyTab::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

bool SkinPropertyTab::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix,
                             const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    auto style = std::make_unique<PropertyTabStyle>();
    style->load(cache, prefix, iniFile, section);
    dropStyle();
    _style = style.release();
    _ownsStyle = true;
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE, _style->rect)) {
        dropStyle();
        return false;
    }
    paint();
    return true;
}

bool SkinPropertyTab::createWithStyle(ui::Handle parent, int id, PropertyTabStyle* style) {
    if (window() || !style) return false;
    dropStyle();
    _style = style;
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE, _style->rect)) return false;
    paint();
    return true;
}

int SkinPropertyTab::hitTest(int x, int y) const {
    if (!_style) return -1;
    for (int i = 0; i < _style->total; ++i) {
        const SkinBitmap& m = _style->masks[size_t(i)];
        if (m && m.colourAt(x, y) == 0) return i;
    }
    return -1;
}

void SkinPropertyTab::paint() {
    if (!window() || !_style || _current < 0 || _current >= _style->total) return;
    g2::DC* dc = windowDC();
    if (dc) drawSlice(*dc, _style->images[size_t(_current)], 0, 0, _style->rect.width(), _style->rect.height());
}

bool SkinPropertyTab::setCurTab(int tab, bool doNotify) {
    if (!_style || tab < 0 || tab >= _style->total || !_style->images[size_t(tab)]) return false;
    _current = tab;
    paint();
    // The tab travels in the high word: tab 2 is sent as 0x20000.
    if (doNotify) notify(skin::kTabNotify, uintptr_t(uint32_t(_current)) << 16);
    return true;
}

void SkinPropertyTab::updateTip() {
    const ui::Point c = cursorInClient();
    const int tab = hitTest(c.x, c.y);
    if (tab < 0) setToolTipText(nullptr);
    else setToolTipText(_style->tipTexts[size_t(tab)].c_str());
}

intptr_t SkinPropertyTab::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
        case int(ui::WM_PAINT): paint(); return 0;
        case int(ui::WM_ERASEBKGND): return 0;
        case int(ui::WM_LBUTTONDOWN): {
            // The casts keep the sign, so a coordinate word of 0xFFFF is read as -1 and not 65535.
            const int tab = hitTest(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
            if (tab < 0) return 0;
            // Only a change of tab is heard, but a click on the current tab still notifies again.
            if (tab != _current) play(_style->wavDown);
            setCurTab(tab, true);
            return 0;
        }
        case int(ui::WM_MOUSEMOVE):
        case int(skin::kMouseLeft):
            if (_style) updateTip();
            return 0;
        case int(ui::WM_DESTROY):
            _toolTip.hide();
            // A borrowed style is merely forgotten. Painting and hit testing check the pointer, so
            // they do nothing from here on.
            if (_ownsStyle) dropStyle();
            _style = nullptr;
            _notifyWnd = nullptr;
            return 0;
        default: return DefWindowProc(message, wParam, lParam);
    }
}
