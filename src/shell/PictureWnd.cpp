/*
 * Keeps one bitmap, loaded from a file or copied from the caller, and draws it on each paint
 * message. Either setter may run before create: it returns false but keeps the picture for the
 * first paint.
 */
#include "shell/PictureWnd.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// The qualified call names this class's destroy outright, since a virtual call made in a
// destructor does not reach a derived class.
PictureWnd::~PictureWnd() { PictureWnd::destroy(); }

bool PictureWnd::create(ui::Handle parent, int left, int top, int right, int bottom, int id) {
    if (window()) return false;
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS;
    p.parent = parent;
    p.id = id;
    p.rect = ui::Rect{left, top, right, bottom};
    return createWindow(p);
}

bool PictureWnd::destroy() {
    _picture.reset();
    return destroyWindow();
}

bool PictureWnd::setPicture(const std::string& fileName) {
    // The old picture is dropped even when nothing loads; the window is then not repainted here,
    // and its next paint fills it with black.
    _picture = g2::loadBitmapFile(fileName);
    if (!window() || !_picture) return false;
    repaint();
    return true;
}

bool PictureWnd::setBitmap(const g2::Bitmap* bitmap) {
    _picture.reset();
    if (bitmap) _picture = std::make_shared<g2::Bitmap>(*bitmap);
    if (!window() || !_picture) return false;
    repaint();
    return true;
}

void PictureWnd::repaint() {
    if (window()) ui::updateNow(window(), true);
}

void PictureWnd::paint() {
    if (!window()) return;
    const ui::Rect c = ui::getClientRect(window());
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    // Without a picture the window shows nothing, not the last one it drew.
    if (_picture) dc->blit(0, 0, c.width(), c.height(), *_picture, 0, 0, g2::SRCCOPY);
    else dc->fillRect(c, g2::Brush{0});
    ui::gdiChanged();
}

intptr_t PictureWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    if (message == int(ui::WM_PAINT)) {
        paint();
        return 0;
    }
    return defaultProc(message, wParam, lParam);
}
