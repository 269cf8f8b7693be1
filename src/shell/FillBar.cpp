/*
 * Draws a horizontal bar whose full part grows with a value between two bounds taken from a style.
 * A style must be in place before the window can be made: one way in loads a style of its own, the
 * other relies on one set earlier. A new value is repainted at once through an off-screen buffer,
 * so the window receives one finished picture. The style may be owned or borrowed, and a flag kept
 * beside the pointer decides whether it is deleted.
 */
#include "shell/FillBar.h"

#include <algorithm>

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

FillBar::~FillBar() {
    destroy();
    dropStyle();
}

void FillBar::dropStyle() {
    if (_ownsStyle) delete _style;
    _style = nullptr;
    _ownsStyle = false;
}

// The style held so far is dropped first, so an owned style must not be passed in again.
void FillBar::setStyle(FillBarStyle* style, bool owned) {
    dropStyle();
    _style = style;
    _ownsStyle = owned;
}

bool FillBar::create(ui::Handle parent, int id, BitmapCache* cache, const std::string& prefix, const std::string& iniFile,
                     const std::string& section) {
    if (window()) return false;
    auto style = std::make_unique<FillBarStyle>();
    if (!style->load(cache, prefix, iniFile, section)) return false;
    setStyle(style.release(), true);
    _value = 0;
    if (!_style->tipSection.empty()) _toolTip.loadStyle(iniFile, _style->tipSection);
    return createWindow(parent, id);
}

bool FillBar::createWindow(ui::Handle parent, int id) {
    if (window() || !_style) return false;
    if (_style->highBound < _style->lowBound) {
        std::swap(_style->lowBound, _style->highBound);
        // The old value belonged to the reversed bounds, so the bar starts again at the lower one.
        _value = _style->lowBound;
    }
    if (!createControlWindow(parent, id, ui::WS_CHILD | ui::WS_VISIBLE, _style->rect)) return false;
    paint();
    return true;
}

int FillBar::setValue(int v) {
    const int previous = _value;
    // std::clamp needs an upper limit no smaller than the lower one, and a style that has not been
    // through createWindow may still have its bounds reversed.
    if (_style) v = std::clamp(v, _style->lowBound, std::max(_style->lowBound, _style->highBound));
    _value = v;
    if (window()) paint();
    return previous;
}

int FillBar::fillWidth(int cw) const {
    if (!_style) return 0;
    const int64_t span = int64_t(_style->highBound) - _style->lowBound;
    if (span <= 0) return 0;
    // Worked in 64 bits so the product cannot overflow: bounds 0 and 100, value 25 and 200 pixels
    // give 200 * 25 / 100 = 50.
    const int64_t x = int64_t(cw) * (int64_t(_value) - _style->lowBound) / span;
    return int(std::clamp<int64_t>(x, 0, cw));
}

void FillBar::paint() {
    if (!window() || !_style) return;
    const ui::Rect c = ui::getClientRect(window());
    const int w = c.width(), h = c.height();
    if (w <= 0 || h <= 0) return;
    if (!_buffer || _buffer->width() != w || _buffer->height() != h) {
        _buffer = std::make_shared<g2::Bitmap>(w, h, 24);
        _bufferDC = g2::DC::forBitmap(_buffer);
    }
    const int x = fillWidth(w);
    _bufferDC->fillRect({0, 0, w, h}, g2::Brush{0});
    const SkinBitmap& back = _style->bmpBack;
    const SkinBitmap& fill = _style->bmpBackFill;
    if (back && x < w) {
        // The source is shifted by x as well, so the empty picture stays still while the full one
        // grows over it.
        const ui::Rect r = back.getRect();
        _bufferDC->drawBitmap(x, 0, w - x, h, *back.bitmap(), r.left + x, r.top);
    }
    if (fill && x > 0) {
        const ui::Rect r = fill.getRect();
        _bufferDC->drawBitmap(0, 0, x, h, *fill.bitmap(), r.left, r.top);
    }
    if (g2::DC* dc = windowDC()) dc->drawBitmap(0, 0, w, h, *_buffer, 0, 0);
    ui::gdiChanged();
}

intptr_t FillBar::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    default: return SkinControl::onMessage(message, wParam, lParam);
    }
}
