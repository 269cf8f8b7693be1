/*
 * Paints a background picture with two speeds written over it, in a child window as large as the
 * picture. Creation loads the picture and both text rectangles from one ini section; after that a
 * new speed and a paint message take the same path. Each paint builds the whole image off screen
 * and copies it in one step, so the numbers do not flicker.
 */
#include "shell/VideoControlWindow.h"

#include <cstdio>

#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

VideoControlWindow::~VideoControlWindow() {
    // The window is destroyed while the picture it paints from is still loaded.
    destroy();
    _look.clear();
}

bool VideoControlWindow::create(ui::Handle parent, BitmapCache* cache, const std::string& prefix,
                                const std::string& iniFile, const std::string& section) {
    if (window()) return false;
    // An earlier attempt can fail after loading, so its pictures and rectangle are dropped first.
    _look.clear();
    _look.rect = {};
    _look.load(cache, prefix, iniFile, section);
    readIniRect(_reverseRect, iniFile, section, "reverseSpeedRect");
    readIniRect(_directRect, iniFile, section, "directSpeedRect");
    if (!_look.bmpBack) return false;
    // Only the left and top of the loaded rectangle count: at (20, 30) a 200 x 40 picture gives
    // 20, 30, 220, 70.
    const ui::Rect r{_look.rect.left, _look.rect.top, _look.rect.left + _look.bmpBack.width(),
                     _look.rect.top + _look.bmpBack.height()};
    if (!createControlWindow(parent, 0, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, r)) return false;
    paintSpeeds();
    return true;
}

void VideoControlWindow::setSpeed(float value, bool forward) {
    (forward ? _forward : _reverse) = value;
    paintSpeeds();
}

void VideoControlWindow::paintSpeeds() {
    if (!window() || !_look.bmpBack) return;
    g2::DC* dc = windowDC();
    if (!dc) return;
    const int w = _look.bmpBack.width(), h = _look.bmpBack.height();
    static thread_local std::shared_ptr<g2::Bitmap> scratch;
    static thread_local std::unique_ptr<g2::DC> off;
    // The scratch bitmap is shared by the windows of this class on one thread and rebuilt only
    // when the picture size differs.
    if (!scratch || scratch->width() != w || scratch->height() != h) {
        scratch = std::make_shared<g2::Bitmap>(w, h, 24);
        off = g2::DC::forBitmap(scratch);
    }
    // Drawing the background again also wipes the previous numbers.
    drawSlice(*off, _look.bmpBack, 0, 0, w, h);
    static const g2::FontPtr font = g2::Font::create(-10, 400, false, "Arial");
    off->selectFont(font);
    off->setBkMode(g2::TRANSPARENT);
    off->setTextColour(g2::rgb(18, 22, 54));
    char text[32];
    std::snprintf(text, sizeof text, "%#.2f", double(_reverse));
    // A copy is passed because drawText can write to its rectangle, and the member is needed for
    // the next paint.
    ui::Rect r = _reverseRect;
    off->drawText(text, r, g2::DT_SINGLELINE | g2::DT_VCENTER);
    std::snprintf(text, sizeof text, "%#.2f", double(_forward));
    r = _directRect;
    off->drawText(text, r, g2::DT_SINGLELINE | g2::DT_VCENTER);
    dc->blit(0, 0, w, h, *scratch, 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}

intptr_t VideoControlWindow::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT): paintSpeeds(); return 0;
    case int(ui::WM_NCHITTEST): return ui::HTCLIENT;
    // Ignored, since the default handling of WM_CLOSE would destroy the window.
    case int(ui::WM_CLOSE): return 0;
    case int(ui::WM_DESTROY): return DefWindowProc(message, wParam, lParam);
    default: return DefWindowProc(message, wParam, lParam);
    }
}
